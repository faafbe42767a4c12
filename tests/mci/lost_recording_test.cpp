// A recording whose process is killed stays on disk as a valid WAV that the next start finds,
// never while its console still runs, and a device can take it over.
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "mci/wave_fixture.h"
#include "platform/mci/lost_recordings.h"

namespace {

using LostRecording = WaveFixture;

constexpr const char* child_folder_variable = "KELVOX_TEST_RECORDING_CHILD";

std::vector<float> ramp(std::int64_t frames) {
  std::vector<float> v;
  for (std::int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) v.push_back(test_sample(i, c) / 32768.0f);
  return v;
}

// Run in a child process (the same test program, started again): records 1.3 seconds into
// the folder it is given, says so, and waits to be killed.
TEST_F(LostRecording, ChildRecords) {
  const char* folder = std::getenv(child_folder_variable);
  if (!folder) GTEST_SKIP() << "run by RecordingOfAKilledProcessIsOfferedBack";
  mci::set_recording_folder(folder);
  ASSERT_EQ(send("open new type waveaudio alias tape2 buffer 4"), 0u);
  MCI_WAVE_SET_PARMS p{};
  p.nChannels = 2;
  p.nSamplesPerSec = 44100;
  p.nAvgBytesPerSec = 176400;
  p.nBlockAlign = 4;
  p.wBitsPerSample = 16;
  ASSERT_EQ(mciSendCommandA(mciGetDeviceIDA("tape2"), MCI_SET, 0x3E0400, reinterpret_cast<DWORD_PTR>(&p)), 0u);
  ASSERT_EQ(send("record tape2"), 0u);
  output_->supply_input(ramp(rate * 2));
  advance(1300);
  std::ofstream(std::string(folder) + "/ready") << "1";
  while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST_F(LostRecording, RecordingOfAKilledProcessIsOfferedBack) {
  const std::string folder = (folder_ / "recordings").string();
  std::filesystem::create_directories(folder);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv(child_folder_variable, folder.c_str(), 1);
    execl("/proc/self/exe", "child", "--gtest_filter=LostRecording.ChildRecords", static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto ready = folder_ / "recordings" / "ready";
  for (int i = 0; i < 3000 && !std::filesystem::exists(ready); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(ready));
  std::filesystem::remove(ready);

  // While its console runs, the recording is nobody's to offer or delete.
  WAVELOSTRECORDINGA found[4]{};
  EXPECT_EQ(waveFindLostRecordingsA(found, 4), 0u);

  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  ASSERT_EQ(waveFindLostRecordingsA(found, 4), 1u);
  // At most the last half second is lost.
  EXPECT_GE(found[0].dwLength, 800u);
  EXPECT_LE(found[0].dwLength, 1300u);
  EXPECT_LE(std::abs(static_cast<long>(found[0].dwMadeTime) - static_cast<long>(std::time(nullptr))), 60);
  // A valid WAV holding exactly what was recorded.
  SF_INFO info{};
  const std::vector<short> data = read_wav(found[0].szPath, &info);
  ASSERT_EQ(info.frames, static_cast<sf_count_t>(found[0].dwLength) * 441 / 10);
  std::size_t wrong = 0;
  for (std::int64_t i = 0; i < info.frames; ++i) wrong += data[static_cast<std::size_t>(i * 2)] != test_sample(i, 0);
  EXPECT_EQ(wrong, 0u);

  // Taken over, it is this device's unsaved recording: held (so not offered again), and
  // deleted when the device closes without a save.
  const std::string lost = found[0].szPath;
  ASSERT_EQ(send("open \"" + lost + "\" type waveaudio alias tape2 recovered"), 0u);
  EXPECT_EQ(status_number("tape2", "length"), static_cast<long>(found[0].dwLength));
  EXPECT_EQ(waveFindLostRecordingsA(found, 4), 0u);
  EXPECT_EQ(waveDeleteLostRecordingA(lost.c_str()), FALSE);
  ASSERT_EQ(send("save tape2 \"" + path("rescued.wav") + "\""), 0u);
  ASSERT_EQ(send("close tape2"), 0u);
  EXPECT_FALSE(std::filesystem::exists(lost));
  EXPECT_EQ(read_wav(path("rescued.wav")), data);
}

TEST_F(LostRecording, AnExitThatKeepsRecordingsLeavesThemForTheNextStart) {
  ASSERT_EQ(send("open new type waveaudio alias tape2 buffer 4"), 0u);
  ASSERT_EQ(send("record tape2"), 0u);
  output_->supply_input(ramp(rate));
  advance(400);
  ASSERT_EQ(send("stop tape2"), 0u);
  ASSERT_EQ(send("record tape2"), 0u);  // a second take, still running at the exit
  output_->supply_input(ramp(rate));
  advance(300);
  mci::keep_recordings_on_close(true);
  mci::close_all();
  mci::keep_recordings_on_close(false);
  WAVELOSTRECORDINGA found[4]{};
  ASSERT_EQ(waveFindLostRecordingsA(found, 4), 2u);
  EXPECT_NEAR(found[0].dwLength + found[1].dwLength, 700, 2);
  EXPECT_EQ(waveDeleteLostRecordingA(found[0].szPath), TRUE);
  EXPECT_EQ(waveFindLostRecordingsA(found, 4), 1u);
}

TEST_F(LostRecording, OnlyWorkingFilesOfTheRecordingsFolderCanBeTakenOver) {
  const std::string ordinary = make_wav("recording-abcdef.wav", rate, 2, rate / 10);
  EXPECT_EQ(send("open \"" + ordinary + "\" type waveaudio alias tape2 recovered"), MCIERR_FILE_NOT_FOUND);
  EXPECT_EQ(waveDeleteLostRecordingA(ordinary.c_str()), FALSE);
  EXPECT_TRUE(std::filesystem::exists(ordinary));
  // A torn file is mended: a header older than the sound, and half a frame at the end.
  std::filesystem::create_directories(folder_ / "recordings");
  const std::string torn = (folder_ / "recordings" / "recording-torn01.wav").string();
  std::filesystem::copy_file(make_wav("t.wav", rate, 2, rate / 2), torn);
  {
    std::fstream f(torn, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(40);
    const char small[4] = {0x10, 0, 0, 0};  // the data chunk claims 4 frames
    f.write(small, 4);
    f.seekp(0, std::ios::end);
    f.write("\x01\x02", 2);
  }
  WAVELOSTRECORDINGA found[2]{};
  ASSERT_EQ(waveFindLostRecordingsA(found, 2), 1u);
  EXPECT_EQ(found[0].dwLength, 500u);
  SF_INFO info{};
  read_wav(torn, &info);
  EXPECT_EQ(info.frames, rate / 2);
  EXPECT_EQ(std::filesystem::file_size(torn), 44u + static_cast<unsigned>(rate / 2) * 4);
}

}  // namespace
