// End to end through SDL's real audio path: its disk driver writes what we play to a file.
// The driver runs without real-time pacing, so the test takes the non-silent frames of that
// file (gaps where the feeding thread fell behind are allowed: they never move the position).
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio/engine.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "platform/plain/plain_backend.h"
#include "platform/win32.h"

namespace {

class SdlDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvox-sdl-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    platform::install_backend(std::make_unique<platform::PlainBackend>());
    mci::close_all();
    audio::use_system_device();
    for (int g = 0; g < audio::group_count; ++g) audio::engine().set_gain(static_cast<audio::Group>(g), 1, 1);
  }
  void TearDown() override {
    mci::close_all();
    audio::engine().shutdown();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path folder_;
};

TEST_F(SdlDisk, PlaysAFileThroughTheDiskDriver) {
  // A tone that never crosses zero, so that silence in the output can only be a gap.
  const std::string in = (folder_ / "in.wav").string();
  SF_INFO info{};
  info.samplerate = 48000;  // the rate we ask SDL for: no resampling on the way
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  std::vector<float> tone(48000 / 4 * 2);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f + 0.2f * std::sin(0.02f * static_cast<float>(i / 2));
  SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
  sf_writef_float(f, tone.data(), static_cast<sf_count_t>(tone.size() / 2));
  sf_close(f);

  const std::string out = (folder_ / "out.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);

  ASSERT_EQ(mciSendStringA(("open \"" + in + "\" type waveaudio alias tape1").c_str(), nullptr, 0, nullptr), 0u);
  ASSERT_EQ(mciSendStringA("play tape1 wait", nullptr, 0, nullptr), 0u);
  char position[32];
  ASSERT_EQ(mciSendStringA("status tape1 position", position, sizeof position, nullptr), 0u);
  EXPECT_STREQ(position, "250");
  ASSERT_EQ(mciSendStringA("close tape1", nullptr, 0, nullptr), 0u);
  audio::engine().shutdown();

  std::ifstream raw(out, std::ios::binary);
  std::vector<float> played;
  float frame[2];
  while (raw.read(reinterpret_cast<char*>(frame), sizeof frame))
    if (frame[0] != 0.0f || frame[1] != 0.0f) played.insert(played.end(), frame, frame + 2);
  EXPECT_EQ(played, tone);
}

TEST_F(SdlDisk, WithoutASoundDevicePlayFailsWithAnMciError) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const std::string in = (folder_ / "in.wav").string();
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
  short s[800] = {};
  sf_writef_short(f, s, 800);
  sf_close(f);
  ASSERT_EQ(mciSendStringA(("open \"" + in + "\" type waveaudio alias tape1").c_str(), nullptr, 0, nullptr), 0u);
  EXPECT_EQ(mciSendStringA("play tape1 notify", nullptr, 0, nullptr), MCIERR_WAVE_OUTPUTSUNSUITABLE);
  EXPECT_EQ(mciSendStringA("record tape1", nullptr, 0, nullptr), MCIERR_WAVE_INPUTSUNSUITABLE);
  char mode[32];
  ASSERT_EQ(mciSendStringA("status tape1 mode", mode, sizeof mode, nullptr), 0u);
  EXPECT_STREQ(mode, "stopped");
}

}  // namespace
