// A recording left behind by a console that was killed is offered back at the next start.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "platform/mci/lost_recordings.h"
#include "recorder/recorder_fixture.h"

namespace {

// A recording as a killed console leaves it: a WAV in the recordings folder whose header is
// older than its sound.
std::string leave_recording(const std::filesystem::path& folder, const char* name, long frames) {
  std::filesystem::create_directories(folder);
  const std::string p = (folder / name).string();
  SF_INFO info{44100, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 0};
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  std::vector<short> v(static_cast<std::size_t>(frames) * 2, 1000);
  sf_writef_short(f, v.data(), frames);
  sf_close(f);
  std::fstream patch(p, std::ios::in | std::ios::out | std::ios::binary);
  patch.seekp(40);
  patch.write("\0\0\0\0", 4);  // the last header written said: no sound yet
  return p;
}

TEST_F(Recorder, ALostRecordingKeptBecomesDeck2sUnsavedRecording) {
  const std::string lost = leave_recording(recordings(), "recording-k1ll3d.wav", 44100 * 65);
  h.backend().message_box_answers = {IDYES};
  start();
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  const auto& box = h.backend().message_boxes[0];
  EXPECT_EQ(box.text.rfind("A recording of 1:05 made on ", 0), 0u) << box.text;
  EXPECT_NE(box.text.find("Keep it?"), std::string::npos);
  EXPECT_STREQ(decks().deck2.path.data(), "UNTITLED.WAV");
  EXPECT_EQ(decks().deck2.modified, 1);
  EXPECT_EQ(decks().deck2.length, 65000);

  h.backend().message_box_answers = {IDYES};
  h.backend().file_answers = {media("rescued.wav")};
  command(cmd::deck2_close);
  EXPECT_EQ(h.backend().message_boxes.back().caption, "Verify");
  SF_INFO info{};
  read_wav(media("rescued.wav"), &info);
  EXPECT_EQ(info.frames, 44100 * 65);
  EXPECT_FALSE(std::filesystem::exists(lost));
}

TEST_F(Recorder, ALostRecordingNotKeptIsDeleted) {
  const std::string lost = leave_recording(recordings(), "recording-n0t3pt.wav", 4410);
  h.backend().message_box_answers = {IDNO};
  start();
  EXPECT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(lost));
  EXPECT_FALSE(decks().deck2.has_file());
}

TEST_F(Recorder, ARecordingAnotherConsoleHoldsIsNotOffered) {
  const std::string held = leave_recording(recordings(), "recording-h3ld00.wav", 4410);
  const int fd = ::open(held.c_str(), O_RDONLY);
  ASSERT_TRUE(mci::lock_working_file(fd));
  start();
  EXPECT_TRUE(h.backend().message_boxes.empty());
  ::close(fd);
  EXPECT_TRUE(std::filesystem::exists(held));
}

}  // namespace
