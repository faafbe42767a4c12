// Playing wave files through the manual audio device: the samples that come out, positions
// and lengths, pause, seek, resampling, and the notices of every kind.
#include <algorithm>

#include "mci/wave_fixture.h"

namespace {

using WavePlay = WaveFixture;

TEST_F(WavePlay, PlaysTheFileSampleForSampleAtTheWaveGain) {
  const std::string file = make_wav("tone.wav", rate, 2, 22050);
  audio::engine().set_gain(audio::Group::wave, 0.5f, 0.25f);
  ASSERT_EQ(send("open \"" + file + "\" type waveaudio alias tape1"), 0u);
  ASSERT_EQ(send("set tape1 time format milliseconds"), 0u);
  ASSERT_EQ(send("play tape1 notify"), 0u);
  advance(600);

  const std::vector<float> out = output_->take_output();
  ASSERT_GE(out.size(), 22050u * 2);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < 22050; ++i) {
    if (out[i * 2] != test_sample(static_cast<std::int64_t>(i), 0) / 32768.0f * 0.5f) ++wrong;
    if (out[i * 2 + 1] != test_sample(static_cast<std::int64_t>(i), 1) / 32768.0f * 0.25f) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_TRUE(std::all_of(out.begin() + 22050 * 2, out.end(), [](float v) { return v == 0.0f; }));
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(mciGetDeviceIDA("tape1"))}}));
  EXPECT_EQ(status("tape1", "position"), "500");
}

TEST_F(WavePlay, PositionLengthPauseAndSeekInMilliseconds) {
  const std::string file = make_wav("long.wav", rate, 2, rate * 5 / 2);
  ASSERT_EQ(send("open \"" + file + "\" type waveaudio alias tape1"), 0u);
  ASSERT_EQ(send("set tape1 time format milliseconds"), 0u);
  EXPECT_EQ(status("tape1", "length"), "2500");
  EXPECT_EQ(status("tape1", "channels"), "2");
  EXPECT_EQ(status("tape1", "samplespersec"), "44100");
  EXPECT_EQ(status("tape1", "bytespersec"), "176400");
  EXPECT_EQ(status("tape1", "bitspersample"), "16");
  EXPECT_EQ(status("tape1", "mode"), "stopped");

  ASSERT_EQ(send("play tape1 notify"), 0u);
  advance(1000);
  EXPECT_EQ(status("tape1", "position"), "1000");
  EXPECT_EQ(status("tape1", "mode"), "playing");
  ASSERT_EQ(send("pause tape1"), 0u);
  advance(500);
  EXPECT_EQ(status("tape1", "position"), "1000");
  EXPECT_EQ(status("tape1", "mode"), "paused");
  ASSERT_EQ(send("resume tape1"), 0u);
  advance(250);
  EXPECT_EQ(status("tape1", "position"), "1250");
  ASSERT_EQ(send("stop tape1"), 0u);
  EXPECT_EQ(status("tape1", "position"), "1250");  // stop keeps the place

  ASSERT_EQ(send("seek tape1 to 1234"), 0u);
  EXPECT_EQ(status("tape1", "position"), "1234");
  ASSERT_EQ(send("seek tape1 to 2500"), 0u);
  EXPECT_EQ(status("tape1", "position"), "2500");
  EXPECT_EQ(send("seek tape1 to 2501"), MCIERR_OUTOFRANGE);
  ASSERT_EQ(send("seek tape1 to start"), 0u);
  EXPECT_EQ(status("tape1", "position"), "0");

  advance(0);  // the aborted notice of the first play arrives
  notices.clear();
  ASSERT_EQ(send("play tape1 from 2000 to 2200 notify"), 0u);
  advance(150);
  EXPECT_TRUE(notices.empty());
  advance(100);
  EXPECT_EQ(status("tape1", "position"), "2200");
  EXPECT_EQ(status("tape1", "mode"), "stopped");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code, MCI_NOTIFY_SUCCESSFUL);

  ASSERT_EQ(send("set tape1 time format samples"), 0u);
  EXPECT_EQ(status("tape1", "length"), "110250");
  EXPECT_EQ(status("tape1", "time format"), "samples");
}

// Each row: what runs after "play tape1 notify" has started, and the notices expected (the
// first play's, then the later command's).
struct NoticeCase {
  const char* name;
  std::vector<std::string> then;
  std::vector<WPARAM> expected;
  friend void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }
};

class WaveNotices : public WaveFixture, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(WaveNotices, OnePendingNoticePerDeviceAndItsFate) {
  const std::string file = make_wav("n.wav", rate, 1, rate / 2);
  ASSERT_EQ(send("open \"" + file + "\" type waveaudio alias tape1"), 0u);
  const LPARAM id = static_cast<LPARAM>(mciGetDeviceIDA("tape1"));
  ASSERT_EQ(send("play tape1 notify"), 0u);
  advance(100);
  for (const auto& c : GetParam().then) send(c);
  advance(1000);  // anything still playing has ended
  std::vector<WPARAM> codes;
  for (const Notice& n : notices) {
    codes.push_back(n.code);
    EXPECT_EQ(n.device, id);
  }
  EXPECT_EQ(codes, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaveNotices,
    ::testing::Values(
        NoticeCase{"Ends", {}, {MCI_NOTIFY_SUCCESSFUL}},
        NoticeCase{"Stop", {"stop tape1"}, {MCI_NOTIFY_ABORTED}},
        NoticeCase{"Seek", {"seek tape1 to start"}, {MCI_NOTIFY_ABORTED}},
        NoticeCase{"PlayWithoutNotify", {"play tape1"}, {MCI_NOTIFY_ABORTED}},
        NoticeCase{"PlayWithNotify", {"play tape1 notify"}, {MCI_NOTIFY_ABORTED, MCI_NOTIFY_SUCCESSFUL}},
        // A pause ends the notice of the range it holds, as on every device.
        NoticeCase{"PauseThenPlayNotify", {"pause tape1", "play tape1 notify"}, {MCI_NOTIFY_ABORTED, MCI_NOTIFY_SUCCESSFUL}},
        NoticeCase{"PauseAndResume", {"pause tape1", "resume tape1"}, {MCI_NOTIFY_ABORTED}},
        NoticeCase{"StatusWithNotify", {"status tape1 position notify"}, {MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_SUCCESSFUL}},
        NoticeCase{"FailingCommandSendsNone", {"play tape1 from 99999 notify"}, {MCI_NOTIFY_SUCCESSFUL}},
        NoticeCase{"Close", {"close tape1"}, {MCI_NOTIFY_ABORTED}}),
    [](const auto& info) { return std::string(info.param.name); });

// Files at other rates play at the device's rate: as long as they last, at their pitch.
class WaveResampled : public WaveFixture, public ::testing::WithParamInterface<int> {};

TEST_P(WaveResampled, PlaysForItsLengthAtItsPitch) {
  const int file_rate = GetParam();
  SF_INFO info{};
  info.samplerate = file_rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  const std::string p = path("r.wav");
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  std::vector<short> tone(static_cast<std::size_t>(file_rate) / 2);  // half a second of 441 Hz
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<short>(std::lround(16000 * std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / file_rate)));
  sf_writef_short(f, tone.data(), static_cast<sf_count_t>(tone.size()));
  sf_close(f);

  ASSERT_EQ(send("open \"" + p + "\" type waveaudio alias tape1"), 0u);
  EXPECT_EQ(status_number("tape1", "samplespersec"), file_rate);
  ASSERT_EQ(send("play tape1 notify"), 0u);
  advance(700);
  EXPECT_EQ(status("tape1", "position"), status("tape1", "length"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code, MCI_NOTIFY_SUCCESSFUL);

  const std::vector<float> out = output_->take_output();
  std::size_t last_loud = 0;
  int crossings = 0;
  for (std::size_t i = 1; i < out.size() / 2; ++i) {
    if (std::fabs(out[i * 2]) > 0.05f) last_loud = i;
    if ((out[(i - 1) * 2] < 0) != (out[i * 2] < 0) && i < 22050) ++crossings;
    EXPECT_EQ(out[i * 2], out[i * 2 + 1]);  // mono goes to both sides
  }
  EXPECT_NEAR(static_cast<double>(last_loud), 22050.0, 60.0);
  EXPECT_NEAR(crossings, 441, 3);  // 441 Hz over half a second: 441 sign changes
}

INSTANTIATE_TEST_SUITE_P(Rates, WaveResampled, ::testing::Values(11025, 22050, 48000));

TEST_F(WavePlay, AFileShorterThanItsHeaderPlaysToWhereItsDataEnds) {
  const std::string file = make_wav("cut.wav", rate, 1, rate);
  std::filesystem::resize_file(file, 44 + rate);  // half of the data is gone
  ASSERT_EQ(send("open \"" + file + "\" type waveaudio alias tape1"), 0u);
  ASSERT_EQ(send("play tape1 notify"), 0u);
  advance(1200);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code, MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(status("tape1", "mode"), "stopped");
}

TEST_F(WavePlay, CommandMessagesReadTheSameDevice) {
  const std::string file = make_wav("m.wav", rate, 2, rate);
  ASSERT_EQ(send("open \"" + file + "\" type waveaudio alias tape1"), 0u);
  const MCIDEVICEID id = mciGetDeviceIDA("tape1");
  MCI_SEEK_PARMS seek{0, 250};
  ASSERT_EQ(mciSendCommandA(id, MCI_SEEK, MCI_TO, reinterpret_cast<DWORD_PTR>(&seek)), 0u);
  MCI_STATUS_PARMS st{};
  st.dwItem = MCI_STATUS_POSITION;
  ASSERT_EQ(mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&st)), 0u);
  EXPECT_EQ(st.dwReturn, 250u);
  st.dwItem = MCI_STATUS_MODE;
  ASSERT_EQ(mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&st)), 0u);
  EXPECT_EQ(st.dwReturn, MCI_MODE_STOP);
  EXPECT_EQ(mciSendCommandA(id, MCI_SEEK, MCI_SEEK_TO_START, 0), 0u);  // no parameter block
  EXPECT_EQ(mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, 0), MCIERR_NULL_PARAMETER_BLOCK);
  MCI_GETDEVCAPS_PARMS caps{};
  caps.dwItem = MCI_GETDEVCAPS_CAN_EJECT;
  ASSERT_EQ(mciSendCommandA(id, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM, reinterpret_cast<DWORD_PTR>(&caps)), 0u);
  EXPECT_EQ(caps.dwReturn, 0u);
  EXPECT_EQ(mciSendCommandA(id + 1, MCI_STOP, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

}  // namespace

// Behind a sound server's queue (100 ms here) the end of a range is noticed when its last frame
// is heard, and a pause stops the sound at once and resumes from the last frame heard: the
// listener hears every frame of the file once, in order.
TEST_F(WavePlay, BehindAServerQueueNothingIsLostOrNoticedEarly) {
  mci::close_all();
  output_ = audio::use_manual_device(rate, 2, rate / 10);
  const std::string file = make_wav("second.wav", rate, 2, rate);
  ASSERT_EQ(send("open \"" + file + "\" type waveaudio alias tape1"), 0u);
  ASSERT_EQ(send("play tape1 notify"), 0u);
  advance(500);
  EXPECT_EQ(status("tape1", "position"), "400");  // 100 ms are still on their way
  ASSERT_EQ(send("pause tape1"), 0u);
  EXPECT_EQ(status("tape1", "position"), "400");
  advance(300);
  // The pause ended the play's notice; the resumed range is followed by its mode.
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_ABORTED, static_cast<LPARAM>(mciGetDeviceIDA("tape1"))}}));
  notices.clear();
  ASSERT_EQ(send("resume tape1"), 0u);
  advance(650);  // all mixed at 1400 ms, heard at 1500 ms
  EXPECT_EQ(status("tape1", "mode"), "playing");
  EXPECT_EQ(status("tape1", "position"), "950");
  advance(60);
  EXPECT_EQ(status("tape1", "mode"), "stopped");
  EXPECT_EQ(status("tape1", "position"), "1000");
  EXPECT_TRUE(notices.empty());

  // Heard: 400 ms of the file, the pause less what its resume dropped, the other 600 ms.
  const std::vector<float> out = output_->take_output();
  const std::size_t before = rate * 4 / 10, pause = rate * 3 / 10 - rate / 10;
  ASSERT_GE(out.size() / 2, before + pause + (rate - before));
  std::size_t wrong = 0;
  for (std::size_t f = 0; f < static_cast<std::size_t>(rate); ++f) {
    const std::size_t at = f < before ? f : f + pause;
    for (int c = 0; c < 2; ++c)
      if (out[at * 2 + c] != test_sample(static_cast<std::int64_t>(f), c) / 32768.0f) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  for (std::size_t f = before; f < before + pause; ++f) EXPECT_EQ(out[f * 2], 0.0f) << f;
}
