// The command strings as Windows answers them: one row a case, run in order through the
// interpreter on real devices (a wave file, a new recording, a MIDI file and a disc image made
// here), each row with Windows' result code, reply and notices. A row where we answer
// differently on purpose carries the reason and our own answer; the test fails on any other
// row that disagrees, and prints how many rows agree with Windows.
#include <sndfile.h>

#include <cstring>
#include <regex>

#include "cdaudio/cd_fixture.h"
#include "support/midi_writer.h"

namespace {

struct Answer {
  MCIERROR code = 0;
  // Exact text, "*" for any, or "~" and a regular expression. {dir}, {wav} and {mid} stand
  // for the test's folder and files.
  const char* reply = "";
  std::vector<WPARAM> notices = {};
};

struct Row {
  // A command string, or "advance N": N ms of virtual time pass (the answer is the notices).
  const char* command;
  Answer windows;
  // A kept difference: why, and what we answer instead.
  const char* differs = nullptr;
  Answer ours = {};
};

constexpr WPARAM ok = MCI_NOTIFY_SUCCESSFUL;
constexpr WPARAM superseded = MCI_NOTIFY_SUPERSEDED;
constexpr WPARAM aborted = MCI_NOTIFY_ABORTED;

// Nothing open yet: the interpreter's own commands, opening, and malformed commands.
const std::vector<Row> interpreter_rows = {
    {"close all notify", {0, "", {}}},
    {"sysinfo all quantity", {0, "3"}},
    {"sysinfo all quantity open", {0, "0"}},
    {"sysinfo waveaudio quantity", {0, "1"}},
    {"sysinfo all name 1", {0, "cdaudio"}},
    {"sysinfo all name 3", {0, "waveaudio"}},
    {"sysinfo all name 4", {MCIERR_OUTOFRANGE}},
    {"sysinfo sequencer name 1", {0, "sequencer"}},
    {"sysinfo nosuchtype quantity", {MCIERR_DEVICE_TYPE_REQUIRED}},
    {"sysinfo videodisc quantity", {0, "0"}},
    {"sysinfo vcr quantity open", {0, "0"}},
    {"sysinfo vcr name 1", {MCIERR_OUTOFRANGE}},
    {"sysinfo all installname", {MCIERR_CANNOT_USE_ALL}},
    {"sysinfo nosuchdevice installname", {MCIERR_INVALID_DEVICE_NAME}},
    {"", {MCIERR_MISSING_COMMAND_STRING}},
    {"open", {MCIERR_MISSING_DEVICE_NAME}},
    {"open notify", {MCIERR_INVALID_DEVICE_NAME}},
    {"open new", {MCIERR_NEW_REQUIRES_ALIAS}},
    {"open new type waveaudio", {MCIERR_NEW_REQUIRES_ALIAS}},
    {"open new type waveaudio alias r shareable", {MCIERR_UNSUPPORTED_FUNCTION}},
    {"open all", {MCIERR_CANNOT_USE_ALL}},
    {"open all type waveaudio", {MCIERR_CANNOT_USE_ALL}},
    {"open nosuchtype alias x", {MCIERR_INVALID_DEVICE_NAME}},
    {"open {wav} type nosuchtype alias x", {MCIERR_INVALID_DEVICE_NAME}},
    {"open {dir}/song.xyz alias x", {MCIERR_EXTENSION_NOT_FOUND}},
    {"open {dir}/missing.wav alias x", {MCIERR_FILE_NOT_FOUND}},
    {"open \"{dir}/a\tb.wav\" alias x", {MCIERR_FILE_NOT_FOUND},
     "a control character in a name could start another command where commands are read a line "
     "at a time: the name is refused before any file is looked for",
     {MCIERR_UNSAFE_FILE_NAME}},
    {"open sequencer alias s", {0, "1"},
     "a sequencer without a file has nothing to play or to time: it needs the file at once",
     {MCIERR_FILENAME_REQUIRED}},
    {"open {wav} alias x wobble", {MCIERR_UNRECOGNIZED_KEYWORD}},
    {"open {wav} alias", {MCIERR_MISSING_STRING_ARGUMENT}},
    {"dance x", {MCIERR_UNRECOGNIZED_COMMAND}},
    {"play nobody", {MCIERR_INVALID_DEVICE_NAME}},
    {"status all mode", {MCIERR_CANNOT_USE_ALL}},
    {"cue all", {MCIERR_UNRECOGNIZED_COMMAND}},
    {"delete all", {MCIERR_UNRECOGNIZED_COMMAND}},
    {"stop all", {0, ""}},
    // Auto-open: the file is opened for the command and closed after it.
    {"status {wav} length", {0, "1000"}},
    {"capability waveaudio can play", {0, "true"}},
    {"capability sequencer can record", {0, "false"}},
    {"capability sequencer device type", {0, "sequencer"}},
    // Nobody could be told when an auto-opened device is done: notify is refused.
    {"play {wav} notify", {MCIERR_NOTIFY_ON_AUTO_OPEN, "", {}}},
    {"status {wav} length notify", {MCIERR_NOTIFY_ON_AUTO_OPEN, "", {}}},
    {"status {wav} length wobble notify", {MCIERR_BAD_CONSTANT, "", {}}},
    {"sysinfo all quantity open", {0, "0"}},
    {"open waveaudio!{wav} alias w", {0, "1"}},
    {"open {wav} type waveaudio alias w", {MCIERR_DUPLICATE_ALIAS}},
    {"sysinfo all quantity open", {0, "1"}},
    {"sysinfo waveaudio quantity open", {0, "1"}},
    {"sysinfo waveaudio name 1 open", {0, "w"}},
    {"sysinfo w installname", {0, "waveaudio"}},
    {"sysinfo w quantity", {MCIERR_DEVICE_TYPE_REQUIRED}},
    {"sysinfo w name 1 open", {MCIERR_DEVICE_TYPE_REQUIRED}},
    {"info w file", {0, "{wav}"}},
    {"open tone.wav alias relative", {0, "2"}},
    {"info relative file", {0, "{wav}"}},
    {"open waveaudio alias bare", {0, "3"}},
    {"capability bare can record", {0, "true"}},
    {"info bare file", {MCIERR_NONAPPLICABLE_FUNCTION}},
    {"sound SystemAsterisk", {0, ""}},
    {"close all", {0, ""}},
    {"sysinfo all quantity open", {0, "0"}},
};

// A wave file of 1000 ms (44.1 kHz, 16-bit stereo) as `w`.
const std::vector<Row> wave_rows = {
    {"open {wav} type waveaudio alias w", {0, "1"}},
    {"set w time format milliseconds", {0, ""}},
    {"status w mode", {0, "stopped"}},
    {"pause w", {MCIERR_NONAPPLICABLE_FUNCTION}},
    {"resume w", {MCIERR_NONAPPLICABLE_FUNCTION}},
    {"status w mode", {0, "stopped"}},
    {"status w 4", {0, "stopped"}},
    {"status w length", {0, "1000"}},
    {"status w position start", {0, "0"}},
    {"status w start position", {0, "0"}},
    {"status w position length", {MCIERR_FLAGS_NOT_COMPATIBLE}},
    {"status w", {MCIERR_MISSING_PARAMETER}},
    {"status w track", {MCIERR_BAD_INTEGER}},
    {"status w length track", {MCIERR_BAD_INTEGER}},
    {"status w wobble", {MCIERR_BAD_CONSTANT}},
    {"status w 0x4", {MCIERR_BAD_CONSTANT}},
    {"status w length track 1", {0, "1000"}},
    {"status w length track 2", {MCIERR_OUTOFRANGE}},
    {"status w position track 1", {0, "0"}},
    {"status w position start track 1", {MCIERR_FLAGS_NOT_COMPATIBLE}},
    {"set w time format ms time format samples", {MCIERR_FLAGS_NOT_COMPATIBLE}},
    {"set w time format fortnights", {MCIERR_BAD_TIME_FORMAT}},
    {"set w time format tmsf", {MCIERR_BAD_TIME_FORMAT}},
    {"seek w", {MCIERR_MISSING_PARAMETER}},
    {"seek w to 0:256", {MCIERR_BAD_INTEGER}},
    {"seek w to 0:1", {0, ""}},
    {"status w position", {0, "256"}},
    {"seek w to :1", {0, ""}},
    {"status w position", {0, "256"}},
    {"seek w to 250::", {0, ""}},
    {"status w position", {0, "250"}},
    {"seek w to ::", {MCIERR_BAD_INTEGER}},
    {"seek w to 2000", {MCIERR_OUTOFRANGE}},
    {"seek w to start", {0, ""}},
    {"play w from", {MCIERR_BAD_INTEGER}},
    {"play w from x", {MCIERR_BAD_INTEGER}},
    {"play w loudly", {MCIERR_UNRECOGNIZED_KEYWORD}},
    {"play w notify notify", {MCIERR_DUPLICATE_FLAGS}},
    {"play w from 0 to 300 notify", {0, ""}},
    {"advance 500", {0, "", {ok}}},
    {"status w position", {0, "300"}},
    {"play w from 0 notify", {0, ""}},
    {"play w from 0 notify", {0, "", {aborted}}},  // cut short, though the new one asks too
    {"play w from 5000 notify", {MCIERR_OUTOFRANGE, "", {}}},  // refused: no notice, the range goes on
    {"pause w", {0, "", {aborted}}},
    {"status w mode", {0, "paused"}},
    {"resume w", {0, ""}},
    {"status w mode", {0, "playing"}},
    {"stop w", {0, "", {}}},
    // A cued device waits ready, reported paused; the cue's notice ends with what comes next.
    {"cue w output notify", {0, "", {}}},
    {"status w mode", {0, "paused"}},
    {"pause w", {MCIERR_NONAPPLICABLE_FUNCTION}},
    {"cue w input", {MCIERR_NONAPPLICABLE_FUNCTION}},
    {"capability w inputs", {0, "1"}},
    {"capability w outputs", {0, "1"}},
    {"capability w can record", {0, "true"}},
    {"capability w 4", {0, "waveaudio"}},
    {"info w file", {0, "{wav}"}},
    {"play all", {0, "", {aborted}}},
    {"status w mode", {0, "playing"}},
    {"pause all", {0, ""}},
    {"status w mode", {0, "paused"}},
    {"stop all", {0, ""}},
    {"status w mode", {0, "stopped"}},
    {"delete w from 100 to 200", {0, ""}},
    {"status w length", {0, "900"}},
    {"delete w from 0 to 5000", {MCIERR_OUTOFRANGE}},
    // A notify query leaves the play going and takes its notice's place.
    {"play w from 0 notify", {0, ""}},
    {"status w mode notify", {0, "playing", {superseded, ok}}},
    {"stop w", {0, "", {}}},
    // A range that has ended has sent its notice; a later play has nothing to cut.
    {"play w from 800 notify", {0, ""}},
    {"advance 300", {0, "", {ok}}},
    {"play w from 0 to 100 notify", {0, "", {}}},
    {"advance 200", {0, "", {ok}}},
    {"close w notify", {0, "", {ok}}},
};

// A new recording as `r` (11.025 kHz, 8-bit mono) from the manual device's input.
const std::vector<Row> recording_rows = {
    {"open new type waveaudio alias r buffer 4", {0, "1"}},
    {"info r file", {MCIERR_NONAPPLICABLE_FUNCTION}},  // no name until it is saved
    {"set r time format milliseconds", {0, ""}},
    {"record r to 500 wait", {0, ""}},
    {"status r length", {0, "500"}},
    {"status r mode", {0, "stopped"}},
    {"status r position", {0, "500"}},
    {"delete r from 100 to 200", {0, ""}},
    {"status r length", {0, "400"}},
    {"pause r", {MCIERR_NONAPPLICABLE_FUNCTION}},
    {"record r notify", {0, ""}},
    {"advance 100", {0, "", {}}},
    {"stop r", {0, "", {aborted}}},
    {"record r to 200 notify", {MCIERR_OUTOFRANGE}},
    {"save r {dir}/take.wav", {0, ""}},
    {"info r file", {0, "{dir}/take.wav"}},
    {"save r {dir}/my take.wav", {MCIERR_UNRECOGNIZED_KEYWORD},
     "an unquoted path runs to the end of the command, so a name with blanks is saved whole and "
     "none of its words can be taken for a keyword",
     {0, ""}},
    {"record r notify", {0, ""}},
    {"advance 100", {0, "", {}}},
    {"pause r", {0, "", {aborted}}},
    {"status r mode", {0, "paused"}},
    {"stop r", {0, "", {}}},
    {"close r", {0, ""}},
};

// A MIDI file of 2000 ms as `m`.
const std::vector<Row> sequencer_rows = {
    {"open {mid} type sequencer alias m", {0, "1"}},
    {"status m length", {0, "2000"}},
    {"play m notify", {0, ""}},
    {"advance 100", {0, "", {}}},
    {"pause m", {0, "", {aborted}}},
    {"status m mode", {0, "paused"}},
    {"resume m", {0, ""}},
    {"status m mode", {0, "playing"}},
    {"advance 2200", {0, "", {}}},  // the resumed range ends with no notice left to send
    {"status m mode", {0, "stopped"}},
    {"status m 4", {0, "stopped"}},
    {"capability m inputs", {MCIERR_UNRECOGNIZED_KEYWORD}},
    {"capability m can record", {0, "false"}},
    {"status m position track 2", {MCIERR_OUTOFRANGE}},
    {"status m position start track 1", {MCIERR_FLAGS_NOT_COMPATIBLE}},
    {"status m length track", {MCIERR_BAD_INTEGER}},
    {"info m file", {0, "{mid}"}},
    {"seek m to 0:256", {MCIERR_BAD_INTEGER}},
    {"play m from 1500 notify", {0, ""}},
    {"advance 700", {0, "", {ok}}},
    {"play m from 3000", {MCIERR_OUTOFRANGE}},
    {"seek m to start", {0, ""}},
    {"play m notify", {0, ""}},
    {"play m from 100 notify", {0, "", {aborted}}},
    {"stop m", {0, "", {aborted}}},
    {"close m", {0, ""}},
};

// A disc image: track 1 audio (2 s), track 2 audio (3 s), track 3 data.
const std::vector<Row> cd_rows = {
    {"open cdaudio", {0, "1"}},
    {"status cdaudio number of tracks", {0, "3"}},
    {"status cdaudio type track 1", {0, "audio"}},
    {"status cdaudio type track 3", {0, "other"}},
    {"status cdaudio type track 9", {MCIERR_OUTOFRANGE}},
    {"status cdaudio length track 4", {MCIERR_OUTOFRANGE}},
    {"status cdaudio position track 0", {MCIERR_OUTOFRANGE}},
    // Milliseconds count from the disc's MSF origin: the first track starts at 2 seconds.
    {"set cdaudio time format milliseconds", {0, ""}},
    {"status cdaudio position start", {0, "2000"}},
    {"status cdaudio position track 2", {0, "4000"}},
    {"status cdaudio length", {0, "7000"}},
    {"seek cdaudio to 0", {MCIERR_OUTOFRANGE}},
    {"set cdaudio time format tmsf", {0, ""}},
    {"status cdaudio position start", {0, "01:00:00:00"}},
    {"status cdaudio start position", {0, "01:00:00:00"}},
    {"status cdaudio position start track 1", {MCIERR_FLAGS_NOT_COMPATIBLE}},
    {"status cdaudio length track 2", {0, "00:03:00"}},
    {"play cdaudio from 3", {MCIERR_HARDWARE}},
    {"info cdaudio identity", {0, "~^[0-9A-F]{8}$"}},
    {"info cdaudio upc", {MCIERR_NO_IDENTITY}},
    // The CD device has no resume: a pause stops where it is, and a play goes on from there.
    {"resume cdaudio", {MCIERR_UNSUPPORTED_FUNCTION}},
    {"play cdaudio from 1 to 2 notify", {0, ""}},
    {"advance 200", {0, "", {}}},
    {"pause cdaudio", {0, "", {aborted}}},
    {"status cdaudio mode", {0, "stopped"},
     "the console shows the track's description while the CD is paused and the disc title while "
     "it is stopped, and tells the two apart by the mode: a paused drive reads paused until the "
     "next command moves it",
     {0, "paused"}},
    {"resume cdaudio", {MCIERR_UNSUPPORTED_FUNCTION}},
    {"status cdaudio mode", {0, "stopped"},
     "as above: a refused resume leaves the drive paused",
     {0, "paused"}},
    {"stop cdaudio", {0, ""}},
    {"status cdaudio mode", {0, "stopped"}},
    {"play cdaudio to 2 notify", {0, ""}},
    {"status cdaudio mode", {0, "playing"}},
    {"advance 2000", {0, "", {ok}}},
    {"status cdaudio mode", {0, "stopped"}},
    {"set cdaudio video on", {0, ""}},
    {"set cdaudio video", {MCIERR_MISSING_PARAMETER}},
    {"set cdaudio audio all off", {0, ""}},
    {"set cdaudio audio left on", {0, ""}},
    {"set cdaudio audio all on", {0, ""}},
    {"capability cdaudio can eject", {0, "true"}},
    {"capability cdaudio inputs", {MCIERR_UNRECOGNIZED_KEYWORD}},
    {"seek cdaudio to 2", {0, ""}},
    {"status cdaudio current track", {0, "2"}},
    {"play cdaudio notify", {0, ""}},
    {"advance 3200", {0, "", {ok}}},
    {"status cdaudio position", {0, "03:00:00:00"}},  // the range stops where the data track starts
    {"play cdaudio from 1 notify", {0, ""}},
    {"play cdaudio from 2 notify", {0, "", {aborted}}},
    {"stop cdaudio", {0, "", {aborted}}},
    {"close cdaudio", {0, ""}},
};

class WindowsAnswers : public CdFixture {
 public:
  void SetUp() override {
    CdFixture::SetUp();
    WritePrivateProfileStringA("Devices", "SoundFont", "/usr/share/sounds/sf2/TimGM6mb.sf2", "kelvox.ini");
    mci::set_recording_folder(path("recordings"));
    wav_ = make_tone(path("tone.wav"));
    TrackWriter t;
    t.tempo(0, 500000).note(0, 960, 60).end(1920);  // 480 ticks a quarter: 2000 ms
    mid_ = path("song.mid");
    const auto bytes = midi_file(0, 480, {t});
    std::ofstream(mid_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    use_disc(make_image("disc", {{150}, {225}, {150, false}}));
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);  // for the relative file name
  }
  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    mci::set_recording_folder("");
    CdFixture::TearDown();
  }

  static std::string make_tone(const std::string& p) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    std::vector<short> frames(44100 * 2);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<short>(8000 * std::sin(0.01 * static_cast<double>(i / 2)));
    sf_writef_short(f, frames.data(), 44100);
    sf_close(f);
    return p;
  }

  std::string expand(std::string text) const {
    const std::pair<const char*, std::string> names[] = {{"{dir}", folder_.string()}, {"{wav}", wav_}, {"{mid}", mid_}};
    for (const auto& [name, value] : names)
      for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, std::strlen(name), value);
    return text;
  }

  bool reply_matches(const char* expected, const std::string& got) const {
    const std::string e = expand(expected);
    if (e == "*") return true;
    if (!e.empty() && e[0] == '~') return std::regex_search(got, std::regex(e.substr(1)));
    return e == got;
  }

  static std::string describe(MCIERROR code, const std::string& reply, const std::vector<WPARAM>& codes) {
    std::string s = std::to_string(code) + " \"" + reply + "\" notices {";
    for (WPARAM c : codes) s += " " + std::to_string(c);
    return s + " }";
  }

  // Runs the rows; counts those that agree with Windows.
  void run(const std::string& scenario, const std::vector<Row>& rows) {
    mci::close_all();
    advance(0);
    notices.clear();
    for (const Row& row : rows) {
      const std::string command = expand(row.command);
      MCIERROR code = 0;
      std::string reply;
      if (command.rfind("advance ", 0) == 0) {
        advance(static_cast<std::uint32_t>(std::stoul(command.substr(8))));
      } else {
        code = send(command, &reply);
        advance(0);
      }
      std::vector<WPARAM> codes;
      for (const Notice& n : notices) codes.push_back(n.code);
      notices.clear();
      auto same = [&](const Answer& a) { return a.code == code && reply_matches(a.reply, reply) && a.notices == codes; };
      ++total_;
      if (same(row.windows)) {
        ++agree_;
        EXPECT_EQ(row.differs, nullptr) << scenario << ": '" << command << "' now agrees with Windows";
      } else if (row.differs) {
        EXPECT_TRUE(same(row.ours)) << scenario << ": '" << command << "' (a kept difference) answers "
                                    << describe(code, reply, codes);
      } else {
        ADD_FAILURE() << scenario << ": '" << command << "' answers " << describe(code, reply, codes)
                      << ", Windows " << describe(row.windows.code, expand(row.windows.reply), row.windows.notices);
      }
    }
  }

  int agree_ = 0;
  int total_ = 0;

 private:
  std::string wav_;
  std::string mid_;
  std::filesystem::path previous_dir_;
};

TEST_F(WindowsAnswers, TheTableAgreesExceptForTheKeptDifferences) {
  run("interpreter", interpreter_rows);
  run("waveaudio", wave_rows);
  run("recording", recording_rows);
  run("sequencer", sequencer_rows);
  run("cdaudio", cd_rows);
  std::printf("MCI answers agreeing with Windows: %d of %d (%.1f %%)\n", agree_, total_, 100.0 * agree_ / total_);
}

// "set cdaudio audio left off": the left channel is silent, the right plays the track's own.
TEST_F(WindowsAnswers, TheCdsChannelsAreSilencedAndHeardAgain) {
  ASSERT_EQ(send("open cdaudio"), 0u);
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  ASSERT_EQ(send("set cdaudio audio left off"), 0u);
  ASSERT_EQ(send("play cdaudio from 1:0:0 to 1:0:1"), 0u);
  advance(500);
  ASSERT_EQ(send("set cdaudio audio left on"), 0u);  // while playing
  ASSERT_EQ(send("set cdaudio audio right off"), 0u);
  advance(600);
  const std::vector<float> out = output_->take_output();
  ASSERT_GE(out.size(), 44100u * 2);
  auto heard = [&](std::size_t from, std::size_t to, int c) {
    std::size_t wrong = 0;
    for (std::size_t i = from; i < to; ++i)
      wrong += std::lround(out[i * 2 + static_cast<std::size_t>(c)] * 32768.0f) != cd_sample(1, static_cast<std::int64_t>(i), c);
    return wrong == 0;
  };
  auto silent = [&](std::size_t from, std::size_t to, int c) {
    for (std::size_t i = from; i < to; ++i)
      if (out[i * 2 + static_cast<std::size_t>(c)] != 0.0f) return false;
    return true;
  };
  EXPECT_TRUE(silent(0, 22050, 0));
  EXPECT_TRUE(heard(0, 22050, 1));
  // The switch takes effect within one period of the engine.
  EXPECT_TRUE(heard(23100, 44100, 0));
  EXPECT_TRUE(silent(23100, 44100, 1));
}

// "sound" plays a short chime through the output, and "wait" returns when it is over.
TEST_F(WindowsAnswers, SoundPlaysAChime) {
  ASSERT_EQ(send("sound SystemAsterisk wait"), 0u);
  advance(10);
  const std::vector<float> out = output_->take_output();
  float peak = 0.0f;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.1f);
  EXPECT_GE(out.size(), static_cast<std::size_t>(0.3 * 44100) * 2);  // the wait let the chime play out
  EXPECT_EQ(send("sound SystemAsterisk loudly"), MCIERR_UNRECOGNIZED_KEYWORD);
}

}  // namespace
