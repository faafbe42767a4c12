// Saving keeps every sample exactly, whatever the file's sample format, and a save never lands
// on the recording's own working file.
#include "mci/wave_fixture.h"

namespace {

using WaveSave = WaveFixture;

std::vector<std::filesystem::path> recordings(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ignored;
  for (auto& e : std::filesystem::directory_iterator(folder / "recordings", ignored)) out.push_back(e.path());
  return out;
}

// Values no 16- or 24-bit file can hold, and some beyond full scale, which a float file keeps.
double odd_sample(std::int64_t i, int c) { return 1.7 * std::sin(0.013 * static_cast<double>(i) + c) + 1e-7 * c; }

std::string make_float_wav(const std::string& p, int subformat, std::int64_t frames) {
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | subformat;
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr);
  std::vector<double> v;
  for (std::int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) v.push_back(odd_sample(i, c));
  sf_writef_double(f, v.data(), frames);
  sf_close(f);
  return p;
}

std::vector<double> read_doubles(const std::string& p, SF_INFO* info) {
  SNDFILE* f = sf_open(p.c_str(), SFM_READ, info);
  if (!f) return {};
  std::vector<double> v(static_cast<std::size_t>(info->frames * info->channels));
  sf_readf_double(f, v.data(), info->frames);
  sf_close(f);
  return v;
}

TEST_F(WaveSave, FloatingPointFilesSaveExactlyAroundARecording) {
  struct Case {
    int subformat;
    const char* bits;
  };
  for (const Case& c : {Case{SF_FORMAT_FLOAT, "32"}, Case{SF_FORMAT_DOUBLE, "64"}}) {
    SCOPED_TRACE(c.bits);
    const std::string in = make_float_wav(path("in.wav"), c.subformat, 22050);
    SF_INFO original_info{};
    const std::vector<double> original = read_doubles(in, &original_info);
    ASSERT_EQ(send("open \"" + in + "\" type waveaudio alias tape2"), 0u);
    EXPECT_EQ(status("tape2", "bitspersample"), c.bits);
    // A quarter second recorded into the middle.
    ASSERT_EQ(send("seek tape2 to 500"), 0u);
    ASSERT_EQ(send("record tape2"), 0u);
    output_->supply_input(std::vector<float>(static_cast<std::size_t>(rate / 4) * 2, 0.25f));
    advance(250);
    ASSERT_EQ(send("stop tape2"), 0u);
    ASSERT_EQ(send("save tape2 \"" + path("out.wav") + "\""), 0u);
    ASSERT_EQ(send("close tape2"), 0u);

    SF_INFO info{};
    const std::vector<double> saved = read_doubles(path("out.wav"), &info);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | c.subformat);
    // A quarter second, give or take the resampler's last frame.
    const std::int64_t inserted = info.frames - 22050;
    ASSERT_NEAR(inserted, 22050 / 4, 1);
    std::size_t wrong = 0;
    for (std::int64_t i = 0; i < info.frames; ++i) {
      for (int ch = 0; ch < 2; ++ch) {
        const double got = saved[static_cast<std::size_t>(i * 2 + ch)];
        if (i < 11025) wrong += got != original[static_cast<std::size_t>(i * 2 + ch)];
        else if (i < 11025 + inserted) wrong += std::abs(got - 0.25) > 0.05 && i > 11025 + 64 && i < 11025 + inserted - 64;
        else wrong += got != original[static_cast<std::size_t>((i - inserted) * 2 + ch)];
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST_F(WaveSave, ASaveOntoTheRecordingsOwnWorkingFileIsRefused) {
  ASSERT_EQ(send("open new type waveaudio alias tape2 buffer 4"), 0u);
  ASSERT_EQ(send("record tape2"), 0u);
  output_->supply_input(std::vector<float>(static_cast<std::size_t>(rate) * 2, 0.5f));
  advance(600);
  auto files = recordings(folder_);
  ASSERT_EQ(files.size(), 1u);
  const std::string working = files[0].string();
  // While it records, and once it is a piece of the device's content.
  EXPECT_EQ(send("save tape2 \"" + working + "\""), MCIERR_SAVE_ONTO_RECORDING);
  ASSERT_EQ(send("stop tape2"), 0u);
  const auto size_before = std::filesystem::file_size(working);
  EXPECT_EQ(send("save tape2 \"" + working + "\""), MCIERR_SAVE_ONTO_RECORDING);
  EXPECT_EQ(std::filesystem::file_size(working), size_before);
  // Another name saves, and the device still holds its whole recording.
  ASSERT_EQ(send("save tape2 \"" + path("kept.wav") + "\""), 0u);
  EXPECT_EQ(status("tape2", "length"), "600");
  ASSERT_EQ(send("close tape2"), 0u);
  SF_INFO info{};
  read_wav(path("kept.wav"), &info);
  EXPECT_EQ(info.frames, 11025 * 6 / 10);  // a new recording's own format
}

}  // namespace
