// Files that are not sound, or not what they claim, and names that could change a command:
// a clear MCI error, no device left open, nothing written.
#include <sys/stat.h>

#include <climits>
#include <fstream>

#include "mci/wave_fixture.h"

namespace {

// One row of the table below: `name` becomes the test's suffix, `make` builds the bad input inside
// the fixture's folder and returns the path to open, and `expected` is the error the open must
// give.
struct BadFile {
  const char* name;
  std::function<std::string(WaveFixture&)> make;  // returns the path to open
  MCIERROR expected;
};

// Adds writers for files that libsndfile would not make. The table's lambdas receive a
// WaveFixture& and cast it down to reach these, which holds because every row runs on this
// fixture.
class WaveBadInput : public WaveFixture, public ::testing::WithParamInterface<BadFile> {
 public:
  // Writes a WAV header by hand, with the given fields.
  std::string header_file(const std::string& name, std::uint16_t channels, std::uint32_t rate_field,
                          std::uint16_t bits) {
    const std::string p = path(name);
    std::ofstream f(p, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size counts what follows its own field: 4 bytes of WAVE, 24 of the fmt chunk, 8 of
    // the data chunk's header, then the 400 data bytes.
    u32(36 + 400);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(channels);
    u32(rate_field);
    // Byte rate and block align are derived from the given fields. For example, 44100 Hz, 2
    // channels and 16 bits give 176400 and 4, and a channel count of 0 makes both 0.
    u32(rate_field * channels * bits / 8);
    u16(static_cast<std::uint16_t>(channels * bits / 8));
    u16(bits);
    f.write("data", 4);
    u32(400);
    // The promised 400 data bytes are really there, so only the format fields make the file bad.
    f.write(std::string(400, '\x10').data(), 400);
    return p;
  }
  // An empty `content` leaves a file of zero bytes.
  std::string text_file(const std::string& name, const std::string& content) {
    std::ofstream(path(name)) << content;
    return path(name);
  }
};

TEST_P(WaveBadInput, IsRefusedWithAClearError) {
  const std::string p = GetParam().make(*this);
  // The folder's entries are counted before the open, so any file that a refused open leaves
  // behind raises the count.
  const auto before = std::distance(std::filesystem::directory_iterator(folder_), {});
  EXPECT_EQ(send("open \"" + p + "\" type waveaudio alias tape1"), GetParam().expected);
  EXPECT_EQ(mciGetDeviceIDA("tape1"), 0u);
  char text[128];
  // A true return means the expected code has text to show.
  EXPECT_TRUE(mciGetErrorStringA(GetParam().expected, text, sizeof text));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WaveBadInput,
    ::testing::Values(
        BadFile{"Missing", [](WaveFixture& f) { return f.path("nothing.wav"); }, MCIERR_FILE_NOT_FOUND},
        BadFile{"Empty", [](WaveFixture& f) { return static_cast<WaveBadInput&>(f).text_file("empty.wav", ""); },
                MCIERR_INVALID_FILE},
        BadFile{"Text", [](WaveFixture& f) { return static_cast<WaveBadInput&>(f).text_file("t.wav", "not a sound\n"); },
                MCIERR_INVALID_FILE},
        BadFile{"TruncatedHeader",
                [](WaveFixture& f) {
                  // 20 bytes keep RIFF, its size, WAVE, the fmt tag and the fmt size, and end
                  // before the first format field.
                  const std::string p = f.make_wav("h.wav", 44100, 2, 100);
                  std::filesystem::resize_file(p, 20);
                  return p;
                },
                MCIERR_INVALID_FILE},
        BadFile{"NoChannels", [](WaveFixture& f) { return static_cast<WaveBadInput&>(f).header_file("c0.wav", 0, 44100, 16); },
                MCIERR_INVALID_FILE},
        BadFile{"GigahertzRate",
                [](WaveFixture& f) { return static_cast<WaveBadInput&>(f).header_file("g.wav", 1, 1000000000u, 8); },
                MCIERR_INVALID_FILE},
        BadFile{"Folder", [](WaveFixture& f) { return f.path(""); }, MCIERR_INVALID_FILE},
        BadFile{"NameWithQuote", [](WaveFixture& f) { return f.make_wav("a\"b.wav", 44100, 1, 10); },
                MCIERR_UNSAFE_FILE_NAME},
        BadFile{"NameWithNewline", [](WaveFixture& f) { return f.make_wav("a\nb.wav", 44100, 1, 10); },
                MCIERR_UNSAFE_FILE_NAME},
        // A pipe is refused at once, never waited on (nothing writes to it).
        BadFile{"Pipe",
                [](WaveFixture& f) {
                  // A named pipe that nothing writes to: a plain read-open of it waits for a
                  // writer, so this row only finishes if the open does not.
                  const std::string p = f.path("pipe.wav");
                  ::mkfifo(p.c_str(), 0600);
                  return p;
                },
                MCIERR_INVALID_FILE},
        // Longer than any path the system takes: said so, not called damaged.
        BadFile{"PathBeyondTheSystem",
                [](WaveFixture& f) {
                  // Directories of 200 characters are appended until the string passes PATH_MAX.
                  // None are created, so the refusal has to come from the length, not from a
                  // missing file.
                  std::string p = f.path("");
                  while (p.size() <= PATH_MAX) p += std::string(200, 'd') + "/";
                  return p + "x.wav";
                },
                MCIERR_PATH_TOO_LONG}),
    [](const auto& info) { return std::string(info.param.name); });

// make_wav writes this file for real, so the refusal comes from the name alone. Both aliases are
// checked, so no device opened under either one.
TEST_F(WaveFixture, ANameWithQuotesCannotAddKeywords) {
  // The name closes the quote and goes on with keywords of its own.
  const std::string p = make_wav("x.wav\" alias evil notify \"y.wav", 44100, 1, 10);
  EXPECT_EQ(send("open \"" + p + "\" type waveaudio alias tape1"), MCIERR_UNSAFE_FILE_NAME);
  EXPECT_EQ(mciGetDeviceIDA("evil"), 0u);
  EXPECT_EQ(mciGetDeviceIDA("tape1"), 0u);
}

// Every path the decks take opens, however far past the sound-file library's own limit on a
// name (1,024 characters).
TEST_F(WaveFixture, AFileAtALongPathOpens) {
  // One second at 22050 Hz reads as a length of 1000 in the device's default time format.
  const std::string made = make_wav("tone.wav", 22050, 1, 22050);
  for (std::size_t length : {1100u, 3000u}) {
    std::string folder = path("");
    while (folder.size() + 210 < length) folder += std::string(200, 'd') + "/";
    // The 9 characters left over are "/tone.wav". The loop stops once fewer than 210 characters
    // remain, so this last component has at most 201 characters while the whole path reaches
    // exactly `length`.
    folder += std::string(length - folder.size() - 9, 'e');
    std::filesystem::create_directories(folder);
    const std::string p = folder + "/tone.wav";
    ASSERT_EQ(p.size(), length);
    std::filesystem::copy_file(made, p);
    ASSERT_EQ(send("open \"" + p + "\" type waveaudio alias tape1"), 0u) << length;
    EXPECT_EQ(status("tape1", "length"), "1000");
    ASSERT_EQ(send("close tape1"), 0u);
  }
}

TEST_F(WaveFixture, AnOtherFormatThatTheLibraryReadsPlays) {
  // The device reports the file's own rate of 22050, not the engine's 44100.
  const std::string p = make_wav("tone.flac", 22050, 1, 22050, SF_FORMAT_PCM_16, SF_FORMAT_FLAC);
  ASSERT_EQ(send("open \"" + p + "\" type waveaudio alias tape1"), 0u);
  EXPECT_EQ(status("tape1", "length"), "1000");
  EXPECT_EQ(status("tape1", "samplespersec"), "22050");
  ASSERT_EQ(send("close tape1"), 0u);
  ASSERT_EQ(send("open \"" + p + "\" alias tape1"), 0u);  // the type from the extension
}

}  // namespace
