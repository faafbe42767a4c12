// A device closed because the session ends keeps what it recorded and nobody saved: the
// finished pieces and the one still recording stay on disk, whole WAV files, for the next
// start to offer back. Without the session's end, closing discards them as before.
#include <signal.h>

#include "mci/wave_fixture.h"
#include "platform/layer.h"

namespace {

using WaveSessionEnd = WaveFixture;

std::vector<float> stereo_input(std::int64_t frames) {
  std::vector<float> v;
  for (std::int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) v.push_back(test_sample(i, c) / 32768.0f);
  return v;
}

std::vector<std::filesystem::path> recordings_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ignored;
  for (auto& e : std::filesystem::directory_iterator(folder, ignored)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(WaveSessionEnd, ClosingAtTheEndOfTheSessionKeepsTheUnsavedRecording) {
  for (bool ending : {false, true}) {
    SCOPED_TRACE(ending ? "session ending" : "plain close");
    ASSERT_EQ(send("open new type waveaudio alias tape2 buffer 4"), 0u);
    ASSERT_EQ(send("record tape2"), 0u);
    output_->supply_input(stereo_input(rate));
    advance(1000);
    ASSERT_EQ(send("stop tape2"), 0u);
    ASSERT_EQ(send("record tape2"), 0u);  // a second take, still running at the end
    output_->supply_input(stereo_input(rate / 2));
    advance(500);
    ASSERT_EQ(recordings_in(folder_ / "recordings").size(), 2u);
    if (ending) {
      ::signal(SIGTERM, SIG_DFL);
      platform::watch_end_signals();
      ASSERT_EQ(raise(SIGTERM), 0);
    }
    ASSERT_EQ(send("close tape2"), 0u);
    const auto kept = recordings_in(folder_ / "recordings");
    if (!ending) {
      EXPECT_TRUE(kept.empty());
      continue;
    }
    ASSERT_EQ(kept.size(), 2u);
    double seconds = 0;
    for (const auto& file : kept) {
      SF_INFO info{};
      read_wav(file.string(), &info);
      ASSERT_GT(info.frames, 0) << file;
      seconds += static_cast<double>(info.frames) / info.samplerate;
    }
    EXPECT_NEAR(seconds, 1.5, 0.1);
  }
}

}  // namespace
