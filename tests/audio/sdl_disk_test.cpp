// End to end through SDL's real audio path: its disk driver writes what we play to a file.
// The driver runs without real-time pacing: the engine then waits for the voices to be fed, so
// the sound comes out whole, with no gap of silence where the feeding thread was behind.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include "support/midi_writer.h"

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
    unsetenv("SDL_AUDIO_FREQUENCY");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // Opens a device with `open` and plays `alias` to its end, into the disk driver unpaced.
  void play_unpaced(const std::string& open, const std::string& alias) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out().c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_EQ(mciSendStringA(open.c_str(), nullptr, 0, nullptr), 0u);
    ASSERT_EQ(mciSendStringA(("play " + alias + " wait").c_str(), nullptr, 0, nullptr), 0u);
  }
  std::string out() const { return (folder_ / "out.raw").string(); }
  // The stereo frames written from the first sound to the last (silent frames in between kept).
  std::vector<float> sound_written() const {
    std::ifstream raw(out(), std::ios::binary);
    std::vector<float> all;
    float frame[2];
    while (raw.read(reinterpret_cast<char*>(frame), sizeof frame)) all.insert(all.end(), frame, frame + 2);
    std::size_t first = 0, last = all.size();
    while (first < all.size() && all[first] == 0.0f && all[first + 1] == 0.0f) first += 2;
    while (last > first && all[last - 2] == 0.0f && all[last - 1] == 0.0f) last -= 2;
    return {all.begin() + static_cast<std::ptrdiff_t>(first), all.begin() + static_cast<std::ptrdiff_t>(last)};
  }
  std::filesystem::path folder_;
};

// The longest run of frames of exact silence.
std::size_t longest_silence(const std::vector<float>& stereo) {
  std::size_t run = 0, longest = 0;
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
    run = stereo[i] == 0.0f && stereo[i + 1] == 0.0f ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST_F(SdlDisk, PlaysAFileThroughTheDiskDriverWholeAtTheRateAskedFor) {
  // SDL's disk driver has no rate of its own: 48 kHz, or the rate SDL_AUDIO_FREQUENCY asks for.
  const struct {
    const char* asked;
    int rate;
  } cases[] = {{nullptr, 48000}, {"44100", 44100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    if (c.asked) setenv("SDL_AUDIO_FREQUENCY", c.asked, 1);
    // Three seconds of a tone that never crosses zero at the output's rate: silence in the output
    // can only be a gap, and any resampling would change the samples.
    const std::string in = (folder_ / "in.wav").string();
    SF_INFO info{};
    info.samplerate = c.rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> tone(static_cast<std::size_t>(c.rate) * 3 * 2);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f + 0.2f * std::sin(0.02f * static_cast<float>(i / 2));
    SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
    sf_writef_float(f, tone.data(), static_cast<sf_count_t>(tone.size() / 2));
    sf_close(f);

    play_unpaced("open \"" + in + "\" type waveaudio alias tape1", "tape1");
    char position[32];
    ASSERT_EQ(mciSendStringA("status tape1 position", position, sizeof position, nullptr), 0u);
    EXPECT_STREQ(position, "3000");
    ASSERT_EQ(mciSendStringA("close tape1", nullptr, 0, nullptr), 0u);
    audio::engine().shutdown();
    EXPECT_EQ(audio::engine().output_format().rate, c.rate);
    EXPECT_TRUE(sound_written() == tone) << "longest gap: " << longest_silence(sound_written()) << " frames";
  }
}

// The last sound ends and nothing answers: the output waits a moment for an answer, napping,
// while the service thread sleeps between a round for each nap. Handing the lock to and fro
// instead runs thousands of rounds in that moment, which on one core take the render's time.
TEST_F(SdlDisk, AnEndNobodyAnswersLeavesTheServiceThreadMostlyAsleep) {
  struct Rounds final : audio::Client {
    std::atomic<int> count{0};
    void service() override { ++count; }
  } rounds;
  const std::string in = (folder_ / "short.wav").string();
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::vector<short> tone(48000 / 2 * 2, 8000);
  SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
  sf_writef_short(f, tone.data(), static_cast<sf_count_t>(tone.size() / 2));
  sf_close(f);

  audio::engine().add_client(&rounds);
  play_unpaced("open \"" + in + "\" type waveaudio alias tape1", "tape1");
  // The wait for an answer is over within this.
  const int at_end = rounds.count.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int after = rounds.count.load() - at_end;
  audio::engine().remove_client(&rounds);
  ASSERT_EQ(mciSendStringA("close tape1", nullptr, 0, nullptr), 0u);
  EXPECT_LT(after, 200) << "service rounds while the output waited for an answer";
}

TEST_F(SdlDisk, TheSynthesizerIsHeardWithoutAGapWhenNothingPacesTheOutput) {
  // Four seconds of an organ chord: more than the synthesizer renders ahead before play returns.
  TrackWriter t;
  t.program(0, 19).note(0, 3840, 60).note(0, 3840, 64).note(0, 3840, 67);
  const std::vector<std::uint8_t> song = midi_file(0, 480, {t});
  const std::string in = (folder_ / "chord.mid").string();
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));

  play_unpaced("open \"" + in + "\" type sequencer alias song", "song");
  ASSERT_EQ(mciSendStringA("close song", nullptr, 0, nullptr), 0u);
  audio::engine().shutdown();
  const std::vector<float> sound = sound_written();
  EXPECT_GE(sound.size() / 2, 4u * 48000);
  EXPECT_LT(longest_silence(sound), 64u);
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
