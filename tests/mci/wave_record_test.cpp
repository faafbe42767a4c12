// Recording through the manual device's input: a new recording in the console's format,
// insertion into a file, saving, the temporary file on disk, and a disk that fills up.
#include <signal.h>
#include <sys/resource.h>

#include "mci/wave_fixture.h"

namespace {

using WaveRecord = WaveFixture;

// `frames` frames of the test signal as the input delivers it (stereo floats).
std::vector<float> input_signal(std::int64_t first, std::int64_t frames) {
  // Both channels are interleaved frame by frame and scaled by 1/32768, so a 16-bit recording of
  // this input gives back test_sample exactly.
  std::vector<float> v;
  for (std::int64_t i = first; i < first + frames; ++i)
    for (int c = 0; c < 2; ++c) v.push_back(test_sample(i, c) / 32768.0f);
  return v;
}

// Sets a new recording's format. The derived fields follow the PCM rule: 44100 Hz, 16 bits and 2
// channels give 176400 bytes per second and a block of 4, while 11025 Hz, 8 bits and 1 channel
// give 11025 and 1.
void set_new_format(MCIDEVICEID id, int rate, int bits, int channels) {
  MCI_WAVE_SET_PARMS p{};
  p.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
  p.wFormatTag = WAVE_FORMAT_PCM;
  p.nChannels = static_cast<WORD>(channels);
  p.nSamplesPerSec = static_cast<DWORD>(rate);
  p.nAvgBytesPerSec = static_cast<DWORD>(bits / 8 * rate * channels);
  p.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  p.wBitsPerSample = static_cast<WORD>(bits);
  ASSERT_EQ(mciSendCommandA(id, MCI_SET, 0x3E0400, reinterpret_cast<DWORD_PTR>(&p)), 0u);
}

// The error_code overload makes a missing folder yield an empty list instead of throwing, which
// the emptiness checks below rely on.
std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ignored;
  for (auto& e : std::filesystem::directory_iterator(folder, ignored)) out.push_back(e.path());
  return out;
}

TEST_F(WaveRecord, RecordsTheInputAndSavesItExactly) {
  ASSERT_EQ(send("open new type waveaudio alias tape2 buffer 4"), 0u);
  set_new_format(mciGetDeviceIDA("tape2"), 44100, 16, 2);
  EXPECT_EQ(status("tape2", "bytespersec"), "176400");
  EXPECT_EQ(status("tape2", "alignment"), "4");
  ASSERT_EQ(send("cue tape2 input wait"), 0u);
  ASSERT_EQ(send("record tape2"), 0u);
  // One second of input is queued before time moves. advance(1000) then lets the device take all
  // of it, so the position and the length both read 1000.
  output_->supply_input(input_signal(0, rate));
  advance(1000);
  EXPECT_EQ(status("tape2", "mode"), "recording");
  EXPECT_EQ(status("tape2", "position"), "1000");
  ASSERT_EQ(send("stop tape2"), 0u);
  EXPECT_EQ(status("tape2", "length"), "1000");

  // The blank in the name must survive the quoted form.
  const std::string saved = path("take one.wav");
  ASSERT_EQ(send("save tape2 \"" + saved + "\""), 0u);
  SF_INFO info{};
  const std::vector<short> data = read_wav(saved, &info);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_EQ(info.frames, rate);
  std::size_t wrong = 0;
  // A mismatch on either channel counts, so the saved file must match bit for bit, with no gain or
  // dither.
  for (std::int64_t i = 0; i < rate; ++i)
    for (int c = 0; c < 2; ++c) wrong += data[static_cast<std::size_t>(i * 2 + c)] != test_sample(i, c);
  EXPECT_EQ(wrong, 0u);
  // The unquoted form saves a name with blanks whole.
  const std::string again = path("take two.wav");
  ASSERT_EQ(send("save tape2 " + again), 0u);
  EXPECT_EQ(read_wav(again), data);
}

// "record to N wait" records exactly up to N and returns when it is there; "delete from A to
// B" cuts that stretch out of what is saved.
TEST_F(WaveRecord, AFixedLengthRecordingAndACut) {
  ASSERT_EQ(send("open new type waveaudio alias tape2 buffer 4"), 0u);
  set_new_format(mciGetDeviceIDA("tape2"), 44100, 16, 2);
  output_->supply_input(input_signal(0, rate * 2));
  // The input holds 2 s, so the device must stop itself at 1000 ms. "wait" makes the send return
  // only then, with no advance.
  ASSERT_EQ(send("record tape2 to 1000 wait"), 0u);
  EXPECT_EQ(status("tape2", "mode"), "stopped");
  EXPECT_EQ(status("tape2", "length"), "1000");
  ASSERT_EQ(send("save tape2 \"" + path("whole.wav") + "\""), 0u);
  std::vector<short> whole = read_wav(path("whole.wav"));
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(rate) * 2);
  std::size_t wrong = 0;
  for (std::int64_t i = 0; i < rate; ++i)
    for (int c = 0; c < 2; ++c) wrong += whole[static_cast<std::size_t>(i * 2 + c)] != test_sample(i, c);
  EXPECT_EQ(wrong, 0u);

  // 200 to 300 ms are frames 8820 to 13230 at 44100 Hz, which leaves 900 ms.
  ASSERT_EQ(send("delete tape2 from 200 to 300"), 0u);
  EXPECT_EQ(status("tape2", "length"), "900");
  // After the cut the length is 900, so a range ending at 950 lies past the end. The save below
  // shows the content was left as it was.
  EXPECT_EQ(send("delete tape2 from 800 to 950"), MCIERR_OUTOFRANGE);
  ASSERT_EQ(send("save tape2 \"" + path("cut.wav") + "\""), 0u);
  // Each frame is two interleaved samples: keep frames before 8820 and from 13230 on.
  std::vector<short> expected(whole.begin(), whole.begin() + 8820 * 2);
  expected.insert(expected.end(), whole.begin() + 13230 * 2, whole.end());
  EXPECT_EQ(read_wav(path("cut.wav")), expected);

  // A recording "to" a position with notify ends there and says so.
  ASSERT_EQ(send("seek tape2 to end"), 0u);
  // From the end at 900 ms to 1100 takes 200 ms of the input that is left. 300 ms of time reach
  // past that, and the success notice must be the only one.
  ASSERT_EQ(send("record tape2 to 1100 notify"), 0u);
  advance(300);
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(mciGetDeviceIDA("tape2"))}}));
  EXPECT_EQ(status("tape2", "length"), "1100");
}

TEST_F(WaveRecord, ANewRecordingInAnotherFormatIsConverted) {
  ASSERT_EQ(send("open new type waveaudio alias tape2 buffer 4"), 0u);
  set_new_format(mciGetDeviceIDA("tape2"), 11025, 8, 1);
  EXPECT_EQ(status("tape2", "bytespersec"), "11025");
  ASSERT_EQ(send("record tape2"), 0u);
  // Half a second of 44100 Hz stereo goes into an 11025 Hz 8-bit mono recording, so the lengths
  // are checked with room for the conversion.
  output_->supply_input(input_signal(0, rate / 2));
  advance(500);
  ASSERT_EQ(send("stop tape2"), 0u);
  EXPECT_NEAR(status_number("tape2", "length"), 500, 2);
  ASSERT_EQ(send("save tape2 \"" + path("small.wav") + "\""), 0u);
  SF_INFO info{};
  read_wav(path("small.wav"), &info);
  EXPECT_EQ(info.samplerate, 11025);
  EXPECT_EQ(info.channels, 1);
  // 8-bit WAV data is unsigned, which libsndfile reports as PCM_U8.
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
  EXPECT_NEAR(static_cast<double>(info.frames), 11025 / 2.0, 20);
}

TEST_F(WaveRecord, RecordingInsertsAtThePosition) {
  const std::string file = make_wav("base.wav", rate, 2, rate);
  ASSERT_EQ(send("open \"" + file + "\" type waveaudio alias tape2"), 0u);
  ASSERT_EQ(send("seek tape2 to 500"), 0u);
  ASSERT_EQ(send("record tape2"), 0u);
  // A constant 0.25 becomes 0.25 × 32768 = 8192 in 16 bits, the value expected for the inserted
  // quarter second.
  output_->supply_input(std::vector<float>(static_cast<std::size_t>(rate / 4) * 2, 0.25f));
  advance(250);
  ASSERT_EQ(send("stop tape2"), 0u);
  // Recording inserts rather than overwrites: 1000 + 250 ms. The position ends after the insert,
  // at 500 + 250.
  EXPECT_EQ(status("tape2", "length"), "1250");
  EXPECT_EQ(status("tape2", "position"), "750");
  ASSERT_EQ(send("save tape2 \"" + path("out.wav") + "\""), 0u);

  const std::vector<short> data = read_wav(path("out.wav"));
  ASSERT_EQ(data.size(), static_cast<std::size_t>(rate + rate / 4) * 2);
  std::size_t wrong = 0;
  for (std::int64_t i = 0; i < rate + rate / 4; ++i) {
    for (int c = 0; c < 2; ++c) {
      // Frames below 22050 are the original start, frames 22050 to 33075 are the insert, and later
      // frames are the original shifted by 11025.
      short want = i < rate / 2 ? test_sample(i, c) : i < rate * 3 / 4 ? short{8192} : test_sample(i - rate / 4, c);
      wrong += data[static_cast<std::size_t>(i * 2 + c)] != want;
    }
  }
  EXPECT_EQ(wrong, 0u);
  // The new content plays: from the start to the end, through the inserted part.
  notices.clear();
  ASSERT_EQ(send("play tape2 from 0 notify"), 0u);
  // 1300 ms covers all 1250 ms of content.
  advance(1300);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code, MCI_NOTIFY_SUCCESSFUL);
}

TEST_F(WaveRecord, TheRecordingIsAValidWavOnDiskWhileItRuns) {
  ASSERT_EQ(send("open new type waveaudio alias tape2 buffer 4"), 0u);
  set_new_format(mciGetDeviceIDA("tape2"), 44100, 16, 2);
  ASSERT_EQ(send("record tape2"), 0u);
  output_->supply_input(input_signal(0, rate * 2));
  advance(1600);
  // This is the recordings folder that WaveFixture::SetUp set, and the running recording must keep
  // exactly one working file there.
  const auto files = files_in(folder_ / "recordings");
  ASSERT_EQ(files.size(), 1u);
  SF_INFO info{};
  const std::vector<short> data = read_wav(files[0].string(), &info);
  EXPECT_GE(info.frames, rate);  // at most the last second is missing
  EXPECT_LE(info.frames, rate * 16 / 10);

  // A save during the recording takes what is there and the recording goes on.
  ASSERT_EQ(send("save tape2 \"" + path("so-far.wav") + "\""), 0u);
  SF_INFO saved{};
  read_wav(path("so-far.wav"), &saved);
  // The save holds all 1.6 s recorded so far, 70560 frames, even when the working file lags
  // behind.
  EXPECT_EQ(saved.frames, rate * 16 / 10);
  EXPECT_EQ(status("tape2", "mode"), "recording");

  // Closing without saving discards the recording.
  ASSERT_EQ(send("close tape2"), 0u);
  // files_in also gives an empty list if the folder itself is gone.
  EXPECT_TRUE(files_in(folder_ / "recordings").empty());
}

// The disk fills up: a file-size limit makes every write past it fail, as a full disk would.
TEST_F(WaveRecord, AFullDiskStopsTheRecordingAndKeepsWhatWasRecorded) {
  ASSERT_EQ(send("open new type waveaudio alias tape2 buffer 4"), 0u);
  set_new_format(mciGetDeviceIDA("tape2"), 44100, 16, 2);
  ASSERT_EQ(send("record tape2 notify"), 0u);
  output_->supply_input(input_signal(0, rate * 3));
  advance(500);

  // The old limit and the old SIGXFSZ handler are kept so that both are restored after the 2 s.
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  auto* old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = old;
  limited.rlim_cur = 200 * 1024;  // about 1.16 s of this format
  setrlimit(RLIMIT_FSIZE, &limited);
  advance(2000);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(status("tape2", "mode"), "stopped");
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().code, MCI_NOTIFY_FAILURE);
  // The limit of 204800 bytes stops the working file near 1.16 s, so the length must land between
  // 1000 and 1200 ms.
  const long length = status_number("tape2", "length");
  EXPECT_GT(length, 1000);
  EXPECT_LT(length, 1200);
  ASSERT_EQ(send("save tape2 \"" + path("rescued.wav") + "\""), 0u);
  SF_INFO info{};
  const std::vector<short> data = read_wav(path("rescued.wav"), &info);
  // 44.1 frames per millisecond; 45 frames allow about a millisecond of rounding.
  EXPECT_NEAR(static_cast<double>(info.frames), length * 44.1, 45);
  // Index 1000 is channel 0 of frame 500, so the rescued data starts at the recording's first
  // frame.
  EXPECT_EQ(data[1000], test_sample(500, 0));
}

TEST_F(WaveRecord, AFailedSaveWritesNothingAndLeavesNoTemporaryFile) {
  ASSERT_EQ(send("open new type waveaudio alias tape2 buffer 4"), 0u);
  ASSERT_EQ(send("record tape2"), 0u);
  output_->supply_input(input_signal(0, rate / 10));
  advance(100);
  ASSERT_EQ(send("stop tape2"), 0u);
  // A folder that does not exist gives FILE_NOT_SAVED. A quote or a newline in the name is
  // refused, whether the name is quoted or not.
  EXPECT_EQ(send("save tape2 \"" + path("no/such/folder/x.wav") + "\""), MCIERR_FILE_NOT_SAVED);
  EXPECT_EQ(send("save tape2 " + path("bad\"name.wav")), MCIERR_UNSAFE_FILE_NAME);
  EXPECT_EQ(send("save tape2 \"" + path("a\nb.wav") + "\""), MCIERR_UNSAFE_FILE_NAME);
  // Afterwards the fixture's folder must hold only the recordings folder: no partial target and no
  // temporary copy.
  for (const auto& f : files_in(folder_)) EXPECT_EQ(f.filename(), "recordings") << f;
}

}  // namespace
