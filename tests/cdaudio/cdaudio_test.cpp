// The CD audio device on a BIN/CUE image of tones: the table of contents in TMSF and MSF,
// play ranges that yield the track's own samples with their notices on time, pause and
// resume, the simulated tray, and discs that cannot be played.
#include <algorithm>

#include "cdaudio/cd_fixture.h"

namespace {

// Track 1: 3 s 10 sectors, track 2: 2 s 37 sectors, track 3: 4 s.
const std::vector<ImageTrack> three_tracks{{235}, {187}, {300}};

using CdAudio = CdFixture;

// At 75 sectors a second, 235 sectors are 3 s 10, 187 are 2 s 37 and 300 are 4 s. The disc totals
// 722 sectors, 9 s 47.
TEST_F(CdAudio, TheTableOfContentsInTmsfAndMsf) {
  use_disc(make_image("disc", three_tracks));
  ASSERT_EQ(send("open cdaudio"), 0u);
  EXPECT_EQ(status("mode"), "stopped");
  EXPECT_EQ(status("media present"), "true");
  EXPECT_EQ(status("number of tracks"), "3");
  std::string can_eject;
  ASSERT_EQ(send("capability cdaudio can eject", &can_eject), 0u);
  EXPECT_EQ(can_eject, "true");

  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_TMSF;
  // In TMSF, a track's length comes back packed as MSF.
  ASSERT_EQ(mciSendCommandA(id(), MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set)), 0u);
  const struct {
    int track;
    DWORD length;
  } lengths[] = {{1, MCI_MAKE_MSF(0, 3, 10)}, {2, MCI_MAKE_MSF(0, 2, 37)}, {3, MCI_MAKE_MSF(0, 4, 0)}};
  for (const auto& l : lengths) EXPECT_EQ(status_value(MCI_STATUS_LENGTH, MCI_TRACK, l.track), l.length) << l.track;
  EXPECT_EQ(status("length track 2"), "00:02:37");
  EXPECT_EQ(status("length"), "00:09:47");
  EXPECT_EQ(status_value(MCI_STATUS_POSITION), MCI_MAKE_TMSF(1, 0, 0, 0));
  EXPECT_EQ(status_value(MCI_STATUS_POSITION, MCI_STATUS_START), MCI_MAKE_TMSF(1, 0, 0, 0));
  EXPECT_EQ(status_value(MCI_CDA_STATUS_TYPE_TRACK, MCI_TRACK, 3), MCI_CDA_TRACK_AUDIO);

  // In TMSF a bare number names a track.
  ASSERT_EQ(send("seek cdaudio to 3"), 0u);
  EXPECT_EQ(status("position"), "03:00:00:00");
  EXPECT_EQ(status("current track"), "3");
  ASSERT_EQ(send("seek cdaudio to 2:0:1:5"), 0u);
  EXPECT_EQ(status_value(MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 1, 5));
  ASSERT_EQ(mciSendCommandA(id(), MCI_SEEK, MCI_SEEK_TO_START, 0), 0u);
  EXPECT_EQ(status("position"), "01:00:00:00");
  EXPECT_EQ(send("seek cdaudio to 4"), MCIERR_OUTOFRANGE);
  // Track 3 is 4 s long, so 3:0:4:1 lies one sector past its end.
  EXPECT_EQ(send("seek cdaudio to 3:0:4:1"), MCIERR_OUTOFRANGE);  // past the last track's end

  ASSERT_EQ(send("set cdaudio time format msf"), 0u);
  ASSERT_EQ(send("seek cdaudio to 3"), MCIERR_OUTOFRANGE);  // in MSF, "3" is minute 3
  // 0:7:47 is 7 × 75 + 47 = 572 sectors. Less the 150 sectors before the disc starts, that is 422
  // = 235 + 187, the first sector of track 3.
  ASSERT_EQ(send("seek cdaudio to 0:7:47"), 0u);           // 422 sectors after the disc's 2-second start
  EXPECT_EQ(status("current track"), "3");
  EXPECT_EQ(status("position"), "00:07:47");
}

TEST_F(CdAudio, APlayedRangeYieldsTheTracksOwnSamplesAndEndsOnTime) {
  use_disc(make_image("disc", three_tracks));
  ASSERT_EQ(send("open cdaudio"), 0u);
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  // Unit gain keeps the output equal to the track's samples for plays_track.
  audio::engine().set_gain(audio::Group::cd, 1.0f, 1.0f);
  // The range is 1 s, 75 sectors. At 500 ms, 37.5 sectors have played, and the position shows 37.
  // No notice comes by 990 ms, and it has come by 1010 ms.
  ASSERT_EQ(send("play cdaudio from 2:0:0 to 2:0:1 notify"), 0u);
  advance(500);
  EXPECT_EQ(status("mode"), "playing");
  EXPECT_EQ(status_value(MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 0, 37));  // 37.5 sectors in
  advance(490);
  EXPECT_TRUE(notices.empty());
  advance(20);
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_SUCCESSFUL, lid()}}));
  EXPECT_EQ(status("mode"), "stopped");
  EXPECT_EQ(status("position"), "02:00:01:00");

  const std::vector<float> out = output_->take_output();
  // 44100 frames of track 2 from its start. Output is interleaved stereo, so silence begins at
  // 44100 × 2 floats.
  EXPECT_TRUE(plays_track(out, 0, 44100, 2, 0));
  EXPECT_TRUE(std::all_of(out.begin() + 44100 * 2, out.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(CdAudio, PauseKeepsThePlaceAndPlayGoesOnFromIt) {
  use_disc(make_image("disc", three_tracks));
  ASSERT_EQ(send("open cdaudio"), 0u);
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  // The range is 2 s, 88200 frames. Pausing at 500 ms leaves 22050 played, and the 200 ms pause
  // adds 8820 frames of silence.
  ASSERT_EQ(send("play cdaudio from 3:0:0 to 3:0:2 notify"), 0u);
  advance(500);
  ASSERT_EQ(send("pause cdaudio"), 0u);
  EXPECT_EQ(status("mode"), "paused");  // the drive stops where it is, and reads paused
  advance(200);
  EXPECT_EQ(status_value(MCI_STATUS_POSITION), MCI_MAKE_TMSF(3, 0, 0, 37));
  ASSERT_EQ(send("play cdaudio to 3:0:2 notify"), 0u);  // as the console resumes
  // 1500 ms of the range remain. At 1499 ms only the first play's abort has been sent, and 2 ms
  // later the range ends with success.
  advance(1499);
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_ABORTED, lid()}}));  // the pause ended the first notice
  advance(2);
  EXPECT_EQ(notices.back(), (Notice{MCI_NOTIFY_SUCCESSFUL, lid()}));

  const std::vector<float> out = output_->take_output();
  const std::size_t half = 22050;
  EXPECT_TRUE(plays_track(out, 0, half, 3, 0));
  EXPECT_TRUE(std::all_of(out.begin() + half * 2, out.begin() + (half + 8820) * 2, [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(plays_track(out, half + 8820, 88200 - half, 3, half)) << "goes on from the very sample";

  // Stop cuts a range short, and says so.
  ASSERT_EQ(send("play cdaudio from 1:0:0 to 1:0:3 notify"), 0u);
  // 100 ms is 7.5 sectors, so stop leaves the position at sector 7.
  advance(100);
  ASSERT_EQ(send("stop cdaudio"), 0u);
  advance(100);
  EXPECT_EQ(notices.back(), (Notice{MCI_NOTIFY_ABORTED, lid()}));
  EXPECT_EQ(status("mode"), "stopped");
  EXPECT_EQ(status_value(MCI_STATUS_POSITION), MCI_MAKE_TMSF(1, 0, 0, 7));
}

TEST_F(CdAudio, TheImagesTrayOpensAndClosesOnAnotherDisc) {
  use_disc(make_image("disc", three_tracks));
  ASSERT_EQ(send("open cdaudio"), 0u);
  ASSERT_EQ(send("play cdaudio notify"), 0u);
  advance(100);
  // Opening the door ends the play under way with an abort notice, and the disc reads as absent.
  ASSERT_EQ(send("set cdaudio door open"), 0u);
  advance(10);
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_ABORTED, lid()}}));
  EXPECT_EQ(status("mode"), "open");
  EXPECT_EQ(status("media present"), "false");
  EXPECT_EQ(send("status cdaudio number of tracks"), MCIERR_DEVICE_NOT_READY);
  EXPECT_EQ(send("play cdaudio"), MCIERR_DEVICE_NOT_READY);
  output_->take_output();
  // The output is cleared first, so only the 200 ms with the tray open are checked for silence.
  advance(200);
  const std::vector<float> out = output_->take_output();
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));

  // While the tray is open the user puts in another disc.
  use_disc(make_image("other", {{150}, {75}}));
  ASSERT_EQ(send("set cdaudio door closed"), 0u);
  EXPECT_EQ(status("mode"), "stopped");
  EXPECT_EQ(status("media present"), "true");
  EXPECT_EQ(status("number of tracks"), "2");
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  // The range ends 10 sectors into track 2, well inside the 200 ms advance.
  ASSERT_EQ(send("play cdaudio from 2:0:0 to 2:0:0:10 notify"), 0u);
  advance(200);
  EXPECT_EQ(notices.back(), (Notice{MCI_NOTIFY_SUCCESSFUL, lid()}));
  EXPECT_TRUE(plays_track(output_->take_output(), 0, 10 * sector_frames, 2, 0));
}

TEST_F(CdAudio, PlaysAtTheEnginesRate) {
  // At 48 kHz the position still counts in sectors: 37.5 after 500 ms shows 37, and the 1 s range
  // has ended by 1020 ms.
  start(48000);
  use_disc(make_image("disc", three_tracks));
  ASSERT_EQ(send("open cdaudio"), 0u);
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  ASSERT_EQ(send("play cdaudio from 1:0:1 to 1:0:2 notify"), 0u);
  advance(500);
  EXPECT_EQ(status_value(MCI_STATUS_POSITION), MCI_MAKE_TMSF(1, 0, 1, 37));
  advance(520);
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_SUCCESSFUL, lid()}}));
  const std::vector<float> out = output_->take_output();
  // The tone at 48 kHz: the same loudness as the track's own samples.
  double energy = 0;
  // Both sides skip the first and last tenth of the second. Output frames 4800 to 43200 at 48 kHz
  // are set against track 1's frames 4410 to 39690 of its second second at 44.1 kHz, and their
  // mean energy per sample must agree within 2%.
  for (std::size_t i = 4800 * 2; i < 43200 * 2; ++i) energy += out[i] * out[i];
  double expected = 0;
  for (std::int64_t i = 44100 + 4410; i < 44100 + 39690; ++i)
    for (int c = 0; c < 2; ++c) expected += std::pow(cd_sample(1, i, c) / 32768.0, 2);
  EXPECT_NEAR(energy / (38400 * 2), expected / (35280 * 2), expected / (35280 * 2) * 0.02);
}

TEST_F(CdAudio, DiscsThatCannotBePlayedGiveClearErrors) {
  const std::string good = make_image("disc", three_tracks);
  // The sheet names lonely.bin, which is never written.
  std::ofstream(path("lonely.cue")) << "FILE \"lonely.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  std::ofstream(path("noise.cue")) << "\x01\x02 this is not a sheet\nTRACK banana\n";
  // noise.bin exists, so the error for noise.cue comes from the sheet itself.
  std::filesystem::copy_file(path("disc.bin"), path("noise.bin"));
  std::ofstream(path("disc.iso")) << "nothing";
  const struct {
    const char* name;
    std::string setting;
    MCIERROR error;
  } cases[] = {
      {"a sheet whose data is missing", path("lonely.cue"), MCIERR_FILE_NOT_FOUND},
      {"no image at all", path("gone.cue"), MCIERR_FILE_NOT_FOUND},
      {"a sheet of noise", path("noise.cue"), MCIERR_INVALID_FILE},
      {"not an image of a disc", path("disc.iso"), MCIERR_INVALID_FILE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    use_disc(c.setting);
    EXPECT_EQ(send("open cdaudio"), c.error);
    // A failed open leaves no device behind.
    EXPECT_EQ(id(), 0u);
  }
  // The good image still opens after the failures.
  use_disc(good);
  EXPECT_EQ(send("open cdaudio"), 0u);
}

TEST_F(CdAudio, OnlyAudioTracksPlay) {
  // The false in the second entry makes track 2 a data track.
  use_disc(make_image("mixed", {{150}, {75, false}}));
  ASSERT_EQ(send("open cdaudio"), 0u);
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  EXPECT_EQ(status_value(MCI_CDA_STATUS_TYPE_TRACK, MCI_TRACK, 2), MCI_CDA_TRACK_OTHER);
  EXPECT_EQ(send("play cdaudio from 2:0:0"), MCIERR_HARDWARE);
  // A range into the data track ends where the data starts.
  ASSERT_EQ(send("play cdaudio from 1:0:1 notify"), 0u);
  advance(1010);
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_SUCCESSFUL, lid()}}));
  EXPECT_EQ(status("position"), "02:00:00:00");
}

TEST_F(CdAudio, ADiscThatGoesAwayWhilePlayingEndsTheRangeWithAFailure) {
  use_disc(make_image("disc", {{75}, {750}}));
  ASSERT_EQ(send("open cdaudio"), 0u);
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  ASSERT_EQ(send("play cdaudio from 2:0:0 to 2:0:10 notify"), 0u);
  advance(200);
  // The image loses most of the track under the player.
  std::filesystem::resize_file(path("disc.bin"), std::uintmax_t{75 + 75} * 2352);
  advance(6000);
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_FAILURE, lid()}}));
  EXPECT_EQ(status("mode"), "stopped");
}

TEST(CdProbe, WithoutASettingOrADriveOpenFailsAtOnce) {
  bool drive = false;
  // A real drive would be found at open, and the expected error would not come.
  for (const char* d : {"/dev/cdrom", "/dev/sr0", "/dev/sr1", "/dev/sr2", "/dev/sr3"}) drive |= std::filesystem::exists(d);
  if (drive) GTEST_SKIP() << "this machine has a CD drive";
  platform::install_headless_backend();
  mci::close_all();
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvox-cd-XXXXXX").string();
  // The test builds its own settings folder, since it does not use the fixture.
  const std::string folder = mkdtemp(pattern.data());
  platform::set_settings_folder(folder);
  WritePrivateProfileStringA("Kelvo", "CDAudioOn", "YES", "kelvox.ini");
  // Audio is switched on, but neither a CD setting nor a drive exists, so the device is not
  // installed and has no ID.
  EXPECT_EQ(mciSendStringA("open cdaudio", nullptr, 0, nullptr), MCIERR_DEVICE_NOT_INSTALLED);
  EXPECT_EQ(mciGetDeviceIDA("cdaudio"), 0u);
  // Asked again with nothing changed, the answer is the same; an image named in the settings
  // since is found at the next open.
  EXPECT_EQ(mciSendStringA("open cdaudio", nullptr, 0, nullptr), MCIERR_DEVICE_NOT_INSTALLED);
  const std::string sheet = write_cd_image(folder, "disc", {{75}});
  // The image named after two failed opens is found by the next one.
  WritePrivateProfileStringA("Devices", "CD", sheet.c_str(), "kelvox.ini");
  EXPECT_EQ(mciSendStringA("open cdaudio", nullptr, 0, nullptr), 0u);
  // The device is closed and the settings folder reset before the folder is removed.
  mci::close_all();
  platform::set_settings_folder("");
  std::filesystem::remove_all(folder);
}

}  // namespace
