// The command-string interpreter: reading commands, the device table and the notice books,
// against a small driver of the test's own whose ranges end when the test says.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless_backend.h"
#include "platform/mci/command.h"
#include "platform/mci/driver.h"
#include "platform/mci/system.h"
#include "platform/win32.h"

namespace {

using mci::Request;
using mci::Word;

// ---- reading commands ------------------------------------------------------------------------

struct SplitCase {
  const char* command;
  // Zero means the string was accepted.
  MCIERROR expected;
};

class SplitCommand : public ::testing::TestWithParam<SplitCase> {};

// Each row is a whole command string; the rejected rows cover a quote inside a quoted name, text
// or a keyword right after a closing quote, a newline or tab inside quotes, and a quote inside an
// unquoted word.
TEST_P(SplitCommand, RefusesWhatAFileNameCouldHaveInjected) {
  mci::Words words;
  EXPECT_EQ(mci::split_command(GetParam().command, &words), GetParam().expected) << GetParam().command;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommand,
    ::testing::Values(SplitCase{"open \"/a b/c.wav\" type waveaudio alias tape1", 0},
                      SplitCase{"play tape1 notify", 0},
                      SplitCase{"", MCIERR_MISSING_COMMAND_STRING},
                      SplitCase{"play", MCIERR_MISSING_DEVICE_NAME},
                      SplitCase{"open \"/a.wav type waveaudio", MCIERR_NO_CLOSING_QUOTE},
                      SplitCase{"open \"/a\"b.wav\" type waveaudio alias tape1", MCIERR_UNSAFE_FILE_NAME},
                      SplitCase{"open \"/a\" notify \"b.wav\" type waveaudio", MCIERR_UNSAFE_FILE_NAME},
                      SplitCase{"open \"/a\"x type waveaudio", MCIERR_UNSAFE_FILE_NAME},
                      SplitCase{"open \"/a\nb.wav\" type waveaudio", MCIERR_UNSAFE_FILE_NAME},
                      SplitCase{"open \"/a\tb.wav\" type waveaudio", MCIERR_UNSAFE_FILE_NAME},
                      SplitCase{"save tape2 /x/a\"b.wav", MCIERR_UNSAFE_FILE_NAME},
                      SplitCase{"open ab\"c type waveaudio", MCIERR_UNSAFE_FILE_NAME}));

TEST(SplitCommandWords, AnUnquotedSavePathRunsToTheEnd) {
  mci::Words words;
  // After the device name, save takes the rest of the line as one argument, spaces and all.
  ASSERT_EQ(mci::split_command("save tape2 /home/me/my take notify.wav", &words), 0u);
  ASSERT_EQ(words.args.size(), 1u);
  EXPECT_EQ(words.args[0].text, "/home/me/my take notify.wav");
  Request r;
  ASSERT_EQ(mci::parse_arguments(MCI_SAVE, words.args, 0, &r), 0u);
  EXPECT_EQ(r.flags, MCI_SAVE_FILE);  // "notify" is part of the name, not a keyword
}

// One row of parse_arguments input and outcome; flags, from, to and item are compared only when
// expected is zero.
struct ArgsCase {
  UINT message;
  std::vector<std::string> words;
  DWORD time_format;
  MCIERROR expected;
  DWORD flags;
  DWORD from, to, item;
};

class ParseArguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ParseArguments, Table) {
  const ArgsCase& c = GetParam();
  std::vector<Word> args;
  // Each word is built from plain text with its second member false.
  for (const auto& w : c.words) args.push_back({w, false});
  Request r;
  ASSERT_EQ(mci::parse_arguments(c.message, args, c.time_format, &r), c.expected);
  // On an error only the code matters; the Request's fields are not checked.
  if (c.expected) return;
  EXPECT_EQ(r.flags, c.flags);
  EXPECT_EQ(r.from, c.from);
  EXPECT_EQ(r.to, c.to);
  EXPECT_EQ(r.item, c.item);
}

// Colon fields pack low byte first: "1:2" is 1 | 2<<8 = 0x201, "1::2" is 1 | 0<<8 | 2<<16 =
// 0x20001, ":1" is 0 | 1<<8 = 256, and "250::" stays 250. A plain number such as "7" passes
// unchanged even in TMSF, and the rows are named by their index so a failure points at its
// position.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseArguments,
    ::testing::Values(
        ArgsCase{MCI_PLAY, {"from", "3:0:0", "to", "3:4:5", "notify"}, MCI_FORMAT_TMSF, 0,
                 MCI_FROM | MCI_TO | MCI_NOTIFY, MCI_MAKE_TMSF(3, 0, 0, 0), MCI_MAKE_TMSF(3, 4, 5, 0), 0},
        ArgsCase{MCI_PLAY, {"to", "3:4:5"}, MCI_FORMAT_TMSF, 0, MCI_TO, 0, MCI_MAKE_TMSF(3, 4, 5, 0), 0},
        ArgsCase{MCI_PLAY, {"from", "1000", "to", "2000"}, MCI_FORMAT_MILLISECONDS, 0, MCI_FROM | MCI_TO, 1000, 2000, 0},
        // The colon form packs a byte a field in any time format; a field past 255 is refused.
        ArgsCase{MCI_PLAY, {"from", "1:2"}, MCI_FORMAT_MILLISECONDS, 0, MCI_FROM, 0x201, 0, 0},
        ArgsCase{MCI_PLAY, {"from", "0:256"}, MCI_FORMAT_TMSF, MCIERR_BAD_INTEGER, 0, 0, 0, 0},
        ArgsCase{MCI_PLAY, {"from", "1:2:3:4:5"}, MCI_FORMAT_TMSF, MCIERR_BAD_INTEGER, 0, 0, 0, 0},
        // An empty field is 0, but a number needs a digit.
        ArgsCase{MCI_PLAY, {"from", "1::2"}, MCI_FORMAT_TMSF, 0, MCI_FROM, 0x20001, 0, 0},
        ArgsCase{MCI_PLAY, {"from", ":1"}, MCI_FORMAT_MILLISECONDS, 0, MCI_FROM, 256, 0, 0},
        ArgsCase{MCI_PLAY, {"from", "250::"}, MCI_FORMAT_MILLISECONDS, 0, MCI_FROM, 250, 0, 0},
        ArgsCase{MCI_PLAY, {"from", "::"}, MCI_FORMAT_MILLISECONDS, MCIERR_BAD_INTEGER, 0, 0, 0, 0},
        ArgsCase{MCI_PLAY, {"from", "0x10"}, MCI_FORMAT_MILLISECONDS, MCIERR_BAD_INTEGER, 0, 0, 0, 0},
        ArgsCase{MCI_PLAY, {"from", "-5"}, MCI_FORMAT_MILLISECONDS, MCIERR_BAD_INTEGER, 0, 0, 0, 0},
        ArgsCase{MCI_PLAY, {"from", "99999999999"}, MCI_FORMAT_MILLISECONDS, MCIERR_BAD_INTEGER, 0, 0, 0, 0},
        ArgsCase{MCI_PLAY, {"from"}, MCI_FORMAT_MILLISECONDS, MCIERR_BAD_INTEGER, 0, 0, 0, 0},
        ArgsCase{MCI_STATUS, {"length", "track"}, 0, MCIERR_BAD_INTEGER, 0, 0, 0, 0},
        // A word where a query's item belongs that no device knows, or a number in hex.
        ArgsCase{MCI_STATUS, {"wobble"}, 0, MCIERR_BAD_CONSTANT, 0, 0, 0, 0},
        ArgsCase{MCI_STATUS, {"0x4"}, 0, MCIERR_BAD_CONSTANT, 0, 0, 0, 0},
        ArgsCase{MCI_SET, {"time", "format"}, 0, MCIERR_MISSING_PARAMETER, 0, 0, 0, 0},
        ArgsCase{MCI_SET, {"video", "on"}, 0, 0, MCI_SET_VIDEO | MCI_SET_ON, 0, 0, 0},
        ArgsCase{MCI_PLAY, {"notify", "notify"}, 0, MCIERR_DUPLICATE_FLAGS, 0, 0, 0, 0},
        ArgsCase{MCI_PLAY, {"loudly"}, 0, MCIERR_UNRECOGNIZED_KEYWORD, 0, 0, 0, 0},
        ArgsCase{MCI_SEEK, {"to", "start"}, 0, 0, MCI_SEEK_TO_START, 0, 0, 0},
        ArgsCase{MCI_SEEK, {"to", "7"}, MCI_FORMAT_TMSF, 0, MCI_TO, 0, 7, 0},
        ArgsCase{MCI_SEEK, {}, 0, MCIERR_MISSING_PARAMETER, 0, 0, 0, 0},
        ArgsCase{MCI_STATUS, {"position"}, 0, 0, MCI_STATUS_ITEM, 0, 0, MCI_STATUS_POSITION},
        ArgsCase{MCI_STATUS, {"start", "position"}, 0, 0, MCI_STATUS_ITEM | MCI_STATUS_START, 0, 0, MCI_STATUS_POSITION},
        ArgsCase{MCI_STATUS, {"position", "start"}, 0, 0, MCI_STATUS_ITEM | MCI_STATUS_START, 0, 0, MCI_STATUS_POSITION},
        ArgsCase{MCI_STATUS, {"4"}, 0, 0, MCI_STATUS_ITEM, 0, 0, MCI_STATUS_MODE},
        ArgsCase{MCI_STATUS, {"4", "mode"}, 0, MCIERR_FLAGS_NOT_COMPATIBLE, 0, 0, 0, 0},
        ArgsCase{MCI_SET, {"time", "format", "ms", "time", "format", "tmsf"}, 0, MCIERR_FLAGS_NOT_COMPATIBLE, 0, 0, 0, 0},
        ArgsCase{MCI_SET, {"audio", "left", "off"}, 0, 0, MCI_SET_AUDIO | MCI_SET_OFF, 0, 0, MCI_SET_AUDIO_LEFT},
        ArgsCase{MCI_SET, {"audio", "all", "on", "off"}, 0, MCIERR_FLAGS_NOT_COMPATIBLE, 0, 0, 0, 0},
        ArgsCase{MCI_STATUS, {"media", "present"}, 0, 0, MCI_STATUS_ITEM, 0, 0, MCI_STATUS_MEDIA_PRESENT},
        ArgsCase{MCI_STATUS, {"length", "mode"}, 0, MCIERR_FLAGS_NOT_COMPATIBLE, 0, 0, 0, 0},
        ArgsCase{MCI_STATUS, {}, 0, MCIERR_MISSING_PARAMETER, 0, 0, 0, 0},
        ArgsCase{MCI_SET, {"time", "format", "tmsf"}, 0, 0, MCI_SET_TIME_FORMAT, 0, 0, 0},
        ArgsCase{MCI_SET, {"time", "format", "fortnights"}, 0, MCIERR_BAD_TIME_FORMAT, 0, 0, 0, 0},
        ArgsCase{MCI_SET, {"door", "open"}, 0, 0, MCI_SET_DOOR_OPEN, 0, 0, 0},
        ArgsCase{MCI_CUE, {"input", "wait"}, 0, 0, MCI_WAVE_INPUT | MCI_WAIT, 0, 0, 0},
        ArgsCase{MCI_GETDEVCAPS, {"can", "eject"}, 0, 0, MCI_GETDEVCAPS_ITEM, 0, 0, MCI_GETDEVCAPS_CAN_EJECT}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST(FormatReply, ShowsEachKindAsTheCommandStringsDo) {
  using K = mci::Reply::Kind;
  // Each kind has its own text; a mode becomes a word, not a number.
  EXPECT_EQ(mci::format_reply({K::mode, MCI_MODE_PLAY, ""}, 0), "playing");
  EXPECT_EQ(mci::format_reply({K::boolean, TRUE, ""}, 0), "true");
  EXPECT_EQ(mci::format_reply({K::time, 83456, ""}, MCI_FORMAT_MILLISECONDS), "83456");
  // TMSF prints its four bytes from the low one up, two digits each: MCI_MAKE_TMSF(2, 3, 4, 5)
  // gives "02:03:04:05".
  EXPECT_EQ(mci::format_reply({K::time, MCI_MAKE_TMSF(2, 3, 4, 5), ""}, MCI_FORMAT_TMSF), "02:03:04:05");
  // A length is printed as three MSF fields even while the time format is TMSF.
  EXPECT_EQ(mci::format_reply({K::length, MCI_MAKE_MSF(3, 4, 5), ""}, MCI_FORMAT_TMSF), "03:04:05");
  EXPECT_EQ(mci::format_reply({K::time_format, MCI_FORMAT_MILLISECONDS, ""}, 0), "milliseconds");
}

TEST(ErrorStrings, EveryCodeWeReturnHasATextThatFitsTheConsolesBuffer) {
  const MCIERROR codes[] = {
      MCIERR_INVALID_DEVICE_ID, MCIERR_UNRECOGNIZED_KEYWORD, MCIERR_UNRECOGNIZED_COMMAND,
      MCIERR_INVALID_DEVICE_NAME, MCIERR_DEVICE_OPEN, MCIERR_CANNOT_LOAD_DRIVER,
      MCIERR_MISSING_COMMAND_STRING, MCIERR_PARAM_OVERFLOW, MCIERR_MISSING_STRING_ARGUMENT,
      MCIERR_BAD_INTEGER, MCIERR_MISSING_PARAMETER, MCIERR_UNSUPPORTED_FUNCTION, MCIERR_FILE_NOT_FOUND,
      MCIERR_CANNOT_USE_ALL, MCIERR_EXTENSION_NOT_FOUND, MCIERR_OUTOFRANGE, MCIERR_FLAGS_NOT_COMPATIBLE,
      MCIERR_FILE_NOT_SAVED, MCIERR_DEVICE_TYPE_REQUIRED, MCIERR_DUPLICATE_ALIAS, MCIERR_MISSING_DEVICE_NAME,
      MCIERR_BAD_TIME_FORMAT, MCIERR_NO_CLOSING_QUOTE, MCIERR_DUPLICATE_FLAGS, MCIERR_INVALID_FILE,
      MCIERR_NULL_PARAMETER_BLOCK, MCIERR_NEW_REQUIRES_ALIAS, MCIERR_NONAPPLICABLE_FUNCTION,
      MCIERR_FILENAME_REQUIRED, MCIERR_EXTRA_CHARACTERS, MCIERR_WAVE_INPUTSINUSE,
      MCIERR_WAVE_OUTPUTSUNSUITABLE, MCIERR_WAVE_INPUTSUNSUITABLE, MCIERR_FILE_READ, MCIERR_FILE_WRITE,
      MCIERR_UNSAFE_FILE_NAME, MCIERR_RECORDING_WRITE, MCIERR_BAD_CONSTANT, MCIERR_NOTIFY_ON_AUTO_OPEN};
  for (MCIERROR code : codes) {
    // The 512-byte buffer is larger than the 128-character limit checked below, so an over-long
    // text shows up in full rather than cut short.
    char text[512];
    ASSERT_TRUE(mciGetErrorStringA(code, text, sizeof text)) << code;
    EXPECT_LT(std::strlen(text), 128u) << code << ": " << text;
  }
  char text[16];
  // A code outside the table returns FALSE.
  EXPECT_FALSE(mciGetErrorStringA(12345, text, sizeof text));
}

// ---- the device table and the notices --------------------------------------------------------

// A driver whose play ranges end only when the test ends them.
class TestDevice : public mci::Device {
 public:
  explicit TestDevice(mci::Notices* n) : notices(n) {}
  // A play past 1000 fails before it touches the notices, so an earlier range keeps its pending
  // notice; otherwise aborted() ends the previous range first, and defer() leaves the new notice
  // pending until the test calls ended().
  MCIERROR execute(const Request& r, mci::Reply& reply) override {
    switch (r.message) {
      case MCI_PLAY:
        if ((r.flags & MCI_FROM) && r.from > 1000) return MCIERR_OUTOFRANGE;
        notices->aborted();
        playing = true;
        notices->defer();
        return 0;
      case MCI_STOP:
        // Stop aborts only while a range is playing; otherwise there is nothing pending to end.
        if (playing) notices->aborted();
        playing = false;
        return 0;
      case MCI_STATUS:
        // Status answers any item with the mode, which is all these tests ask for.
        reply.kind = mci::Reply::Kind::mode;
        reply.value = playing ? MCI_MODE_PLAY : MCI_MODE_STOP;
        return 0;
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }
  DWORD time_format() const override { return MCI_FORMAT_MILLISECONDS; }
  DWORD device_type() const override { return 0; }
  mci::Notices* notices;
  bool playing = false;
};

class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    // Notices are posted to the headless backend's queue, and close_all clears devices left by
    // earlier tests so ids start again at 1.
    backend_ = &platform::install_headless_backend();
    mci::close_all();
    // The factory keeps a pointer to the newest device in last, so tests can end its ranges
    // directly; "tst" is the extension that finds this driver for files.
    mci::register_driver("testdev", [this](const mci::OpenRequest& r, MCIERROR*) {
      auto d = std::make_unique<TestDevice>(r.notices);
      last = d.get();
      return d;
    }, {"tst"});
  }
  void TearDown() override {
    mci::close_all();
    // The factory captures this fixture, so it must not stay registered once the fixture is gone.
    mci::unregister_driver("testdev");
  }

  // Drains the backend queue, keeping only MM_MCINOTIFY messages as (status, device id) pairs;
  // each call sees only what was posted since the last one.
  std::vector<std::pair<WPARAM, LPARAM>> take_notices() {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    backend_->pump([&](MSG& m) {
      if (m.message == MM_MCINOTIFY) out.push_back({m.wParam, m.lParam});
    });
    return out;
  }
  // Every command goes out with the 64-byte reply buffer and the same window handle, so notify has
  // somewhere to post.
  MCIERROR send(const char* command) { return mciSendStringA(command, reply, sizeof reply, window); }

  platform::HeadlessBackend* backend_ = nullptr;
  TestDevice* last = nullptr;
  char reply[64] = "";
  HWND window = reinterpret_cast<HWND>(std::uintptr_t{0x77});
};

TEST_F(Interpreter, AliasesIdsAndClosing) {
  ASSERT_EQ(send("open testdev alias one"), 0u);
  EXPECT_STREQ(reply, "1");
  ASSERT_EQ(send("open \"/x/song.tst\" alias two"), 0u);
  EXPECT_EQ(mciGetDeviceIDA("one"), 1u);
  // Alias lookup ignores case.
  EXPECT_EQ(mciGetDeviceIDA("TWO"), 2u);
  EXPECT_EQ(send("open testdev alias one"), MCIERR_DUPLICATE_ALIAS);
  EXPECT_EQ(send("open new type testdev"), MCIERR_NEW_REQUIRES_ALIAS);
  EXPECT_EQ(send("open \"/x/a.unknown\" alias three"), MCIERR_EXTENSION_NOT_FOUND);
  EXPECT_EQ(send("open nosuchtype alias three"), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_EQ(send("play nobody"), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_EQ(send("dance one"), MCIERR_UNRECOGNIZED_COMMAND);
  ASSERT_EQ(send("close one"), 0u);
  EXPECT_EQ(mciGetDeviceIDA("one"), 0u);
  // Ids are reused lowest first, so the reopened alias gets 1 again while "two" still holds 2.
  ASSERT_EQ(send("open testdev alias one"), 0u);  // the alias and the lowest id are free again
  EXPECT_EQ(mciGetDeviceIDA("one"), 1u);
  // A device opened by its type is found by it.
  ASSERT_EQ(send("open testdev"), 0u);
  // The type name serves as the alias, and the next free id is 3; a second open by the same type
  // is refused.
  EXPECT_EQ(mciGetDeviceIDA("testdev"), 3u);
  EXPECT_EQ(send("open testdev"), MCIERR_DEVICE_OPEN);
  EXPECT_EQ(send("status all mode"), MCIERR_CANNOT_USE_ALL);
  ASSERT_EQ(send("close all"), 0u);
  EXPECT_EQ(mciGetDeviceIDA("two"), 0u);
}

TEST_F(Interpreter, ReplyBufferTooSmall) {
  ASSERT_EQ(send("open testdev alias one"), 0u);
  char small[4];
  // "stopped" plus its terminator needs 8 bytes, so a 4-byte buffer overflows, while a null buffer
  // of length 0 asks for no reply and succeeds.
  EXPECT_EQ(mciSendStringA("status one mode", small, sizeof small, nullptr), MCIERR_PARAM_OVERFLOW);
  EXPECT_EQ(mciSendStringA("status one mode", nullptr, 0, nullptr), 0u);
  ASSERT_EQ(send("status one mode"), 0u);
  EXPECT_STREQ(reply, "stopped");
}

TEST_F(Interpreter, NoticesFollowTheRanges) {
  ASSERT_EQ(send("open testdev alias one"), 0u);
  const LPARAM id = 1;
  using N = std::vector<std::pair<WPARAM, LPARAM>>;

  ASSERT_EQ(send("play one notify"), 0u);
  // The range is still playing, so no notice is posted until ended() is called.
  EXPECT_EQ(take_notices(), N{});
  last->notices->ended();
  EXPECT_EQ(take_notices(), (N{{MCI_NOTIFY_SUCCESSFUL, id}}));
  last->notices->ended();  // nothing pending any more
  EXPECT_EQ(take_notices(), N{});

  // A new play cuts the range: aborted, though the new one asks for a notice too.
  ASSERT_EQ(send("play one notify"), 0u);
  ASSERT_EQ(send("play one notify"), 0u);
  EXPECT_EQ(take_notices(), (N{{MCI_NOTIFY_ABORTED, id}}));
  // A query with notify leaves the range playing; its notice takes the range's place.
  ASSERT_EQ(send("status one mode notify"), 0u);
  // The pending play notice is superseded first, then the query's own success follows in the same
  // drain.
  EXPECT_EQ(take_notices(), (N{{MCI_NOTIFY_SUPERSEDED, id}, {MCI_NOTIFY_SUCCESSFUL, id}}));
  ASSERT_EQ(send("play one notify"), 0u);
  ASSERT_EQ(send("stop one"), 0u);
  EXPECT_EQ(take_notices(), (N{{MCI_NOTIFY_ABORTED, id}}));

  ASSERT_EQ(send("play one notify"), 0u);
  // The failing play returns before deferring, so the first range's notice stays pending.
  EXPECT_EQ(send("play one from 5000 notify"), MCIERR_OUTOFRANGE);  // fails: no notice
  EXPECT_EQ(take_notices(), N{});
  last->notices->ended();  // the first range still owns the notice
  EXPECT_EQ(take_notices(), (N{{MCI_NOTIFY_SUCCESSFUL, id}}));

  ASSERT_EQ(send("stop one notify"), 0u);  // a command that completes at once
  // Nothing is playing, so stop completes at once and its notice is posted straight away.
  EXPECT_EQ(take_notices(), (N{{MCI_NOTIFY_SUCCESSFUL, id}}));
  ASSERT_EQ(send("play one notify"), 0u);
  ASSERT_EQ(send("close one"), 0u);
  // Closing the device aborts the pending play notice.
  EXPECT_EQ(take_notices(), (N{{MCI_NOTIFY_ABORTED, id}}));
}

}  // namespace
