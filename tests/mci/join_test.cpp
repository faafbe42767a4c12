// What plays next follows the last frame of what ended: a list of wave files played one after
// another as the console plays them (the end notice, then close, open and play the next), on
// the manual audio device, straight and behind a sound server's queue. The output holds the
// files' samples back to back.
#include "mci/wave_fixture.h"

namespace {

constexpr double tone_hz = 440.0;
constexpr double amplitude = 0.3;

// A piece of one continuous tone: `frames` frames at `file_rate` from second `from` on.
void write_tone(const std::string& path, int file_rate, double from, std::int64_t frames) {
  SF_INFO info{};
  info.samplerate = file_rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<short> s(static_cast<std::size_t>(frames) * 2);
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = from + static_cast<double>(i) / file_rate;
    s[static_cast<std::size_t>(i) * 2] = s[static_cast<std::size_t>(i) * 2 + 1] =
        static_cast<short>(std::lround(32767 * amplitude * std::sin(2 * M_PI * tone_hz * t)));
  }
  sf_writef_short(f, s.data(), frames);
  sf_close(f);
}

// The parameter: the frames of the output's queue (0: what renders is heard at once).
class Joins : public WaveFixture, public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    if (GetParam() > 0) {
      mci::close_all();
      output_ = audio::use_manual_device(rate, 2, GetParam());
    }
  }

  // Plays the files in turn, each started when the notice of the one before arrives; returns
  // what the engine played.
  std::vector<float> play_list(const std::vector<std::string>& files) {
    output_->take_output();
    for (const std::string& file : files) {
      EXPECT_EQ(send("open \"" + file + "\" alias tape1"), 0u);
      const std::size_t before = notices.size();
      EXPECT_EQ(send("play tape1 notify"), 0u);
      for (int i = 0; i < 1000 && notices.size() == before; ++i) advance(7);
      EXPECT_EQ(send("close tape1"), 0u);
    }
    advance(300);
    return output_->take_output();
  }
};

TEST_P(Joins, AListOfWaveFilesPlaysBackToBack) {
  const std::int64_t a = 22050, b = 13230;  // 0.5 s and 0.3 s
  write_tone(path("a.wav"), 44100, 0.0, a);
  write_tone(path("b.wav"), 44100, 0.5, b);
  write_tone(path("c.wav"), 22050, 0.8, 8820);  // 0.4 s at half the rate
  const std::vector<float> out = play_list({path("a.wav"), path("b.wav"), path("c.wav")});

  std::size_t first = 0;
  while (first < out.size() / 2 && out[first * 2] == 0.0f) ++first;
  ASSERT_GT(first, 0u);
  --first;  // the tone starts at 0: its first sample is silent
  // The first two files, sample for sample, with nothing between.
  for (std::int64_t i = 0; i < a + b; ++i) {
    const double t = static_cast<double>(i) / 44100;
    const float want = static_cast<float>(std::lround(32767 * amplitude * std::sin(2 * M_PI * tone_hz * t))) / 32768.0f;
    ASSERT_EQ(out[(first + static_cast<std::size_t>(i)) * 2], want) << "frame " << i;
  }
  // The third, converted: it follows without a click (no step larger than the tone's own, but
  // for the converter's start, which overshoots it by about a sixth) and lasts its length.
  const double own_step = 2 * M_PI * tone_hz / 44100 * amplitude;
  const std::size_t join = first + static_cast<std::size_t>(a + b);
  for (std::size_t i = join - 50; i < join + 200; ++i)
    EXPECT_LE(std::abs(out[(i + 1) * 2] - out[i * 2]), own_step * 1.25) << "frame " << i - first;
  std::size_t last = out.size() / 2;
  while (last > join && std::abs(out[(last - 1) * 2]) < 1e-4f) --last;
  EXPECT_NEAR(static_cast<double>(last - join), 0.4 * 44100, 30.0);
}

// A caller that starts nothing next: the notice comes at most a moment before the listener
// hears the last frame, and a close right after it keeps what is still queued.
TEST_P(Joins, TheNoticeComesOnTimeAndACloseKeepsTheTail) {
  const std::int64_t frames = 22050;
  write_tone(path("a.wav"), 44100, 0.0, frames);
  output_->take_output();
  ASSERT_EQ(send("open \"" + path("a.wav") + "\" alias tape1"), 0u);
  ASSERT_EQ(send("play tape1 notify"), 0u);
  int ms = 0;
  for (; ms < 2000 && notices.empty(); ++ms) advance(1);
  EXPECT_EQ(send("close tape1"), 0u);
  advance(300);
  // Heard at 500 ms and the queue's time after the play.
  const int heard_ms = 500 + static_cast<int>(GetParam() * 1000 / rate);
  EXPECT_LE(ms, heard_ms + 1);
  EXPECT_GE(ms, heard_ms - 50);
  const std::vector<float> out = output_->take_output();
  std::size_t loud = 0;
  for (std::size_t i = 0; i < out.size() / 2; ++i) loud += out[i * 2] != 0.0f;
  EXPECT_GE(loud, static_cast<std::size_t>(frames) - 10) << "the tail was cut";
}

INSTANTIATE_TEST_SUITE_P(Outputs, Joins, ::testing::Values(0, 4410), [](const auto& info) {
  return info.param == 0 ? std::string("Straight") : std::string("BehindAQueue");
});

}  // namespace
