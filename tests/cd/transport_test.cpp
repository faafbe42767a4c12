// The CD transport on a disc image, worked through the panel's buttons on the virtual clock:
// tracks that follow one another through the end-of-play notice, the repeat modes, Previous
// and Next, Pause, the held Rewind and Fast forward, and plays the device refuses.
#include "cd/player_fixture.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace {

// Track 1: 8 s and 40 sectors, track 2: 1 s and 20 sectors, track 3: 2 s. The lengths in whole
// seconds (the digits, the database) leave the fractions out; the ranges played do not.
const std::vector<ImageTrack> three_tracks{{640}, {95}, {150}};
constexpr std::size_t second = 44100;
constexpr std::size_t track_one = 640 * cd_sector_frames;
constexpr std::size_t track_two = 95 * cd_sector_frames;

TEST_F(CdPlayer, TracksFollowOneAnotherWithTheirOwnSound) {
  start_with(three_tracks);
  EXPECT_TRUE(digits_show(1, 0, 0));
  EXPECT_TRUE(play_state_lamp_shows(139));
  EXPECT_EQ(grid(), "ryy             ");
  played();

  click_button(cmd::cd_play);
  EXPECT_EQ(device_mode(), "playing");
  EXPECT_TRUE(play_state_lamp_shows(128));
  advance(1300);
  EXPECT_TRUE(digits_show(1, 0, 1));
  advance(7500);  // track 1 ends at 8.53 s; track 2 starts through the notice
  EXPECT_EQ(player().order_position, 1);
  EXPECT_TRUE(digits_show(2, 0, 0));
  EXPECT_EQ(grid(), "yry             ");
  advance(1700);
  EXPECT_EQ(player().order_position, 2);

  const std::vector<float> out = played();
  EXPECT_TRUE(plays_track(out, 0, track_one, 1, 0)) << "track 1 to its last frame";
  const std::size_t two = first_sound(out, track_one);
  EXPECT_EQ(two, track_one) << "the next track follows the last frame of the one before";
  EXPECT_TRUE(plays_track(out, two, track_two, 2, 0)) << "track 2 to its last frame";
  EXPECT_TRUE(plays_track(out, first_sound(out, two + track_two), second / 10, 3, 0));
}

struct RepeatCase {
  int repeat_mode;
  int position_after;
  const char* mode_after;
  int track_heard;  // 0: silence
};

class CdRepeat : public CdPlayer, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(CdRepeat, TheEndOfTheLastEntry) {
  const RepeatCase& c = GetParam();
  start_with(three_tracks);
  click_button(cmd::cd_next);
  click_button(cmd::cd_next);
  EXPECT_EQ(device_mode(), "stopped");
  EXPECT_TRUE(digits_show(3, 0, 0)) << "Next only moves the parking place";
  console().cd.repeat_mode = c.repeat_mode;
  click_button(cmd::cd_play);
  advance(2300);  // the entry ends at 2 s
  EXPECT_EQ(player().order_position, c.position_after);
  EXPECT_EQ(device_mode(), c.mode_after);
  if (c.track_heard) {
    EXPECT_TRUE(digits_show(c.track_heard, 0, 0));
  } else {
    played();
    advance(500);
    const std::vector<float> out = played();
    EXPECT_EQ(first_sound(out, 0), out.size() / 2) << "silence";
    EXPECT_TRUE(digits_show(1, 0, 0));
    EXPECT_TRUE(play_state_lamp_shows(139));
    EXPECT_EQ(grid(), "ryy             ");
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CdRepeat,
                         ::testing::Values(RepeatCase{0, 0, "stopped", 0}, RepeatCase{1, 2, "playing", 3},
                                           RepeatCase{2, 0, "playing", 1}));

TEST_F(CdPlayer, PreviousAndNext) {
  start_with(three_tracks);
  click_button(cmd::cd_play);
  advance(1000);
  click_button(cmd::cd_previous);  // within three seconds of the first entry: the last one
  EXPECT_EQ(player().order_position, 2);
  EXPECT_EQ(device_mode(), "playing");
  EXPECT_TRUE(digits_show(3, 0, 0));
  click_button(cmd::cd_next);  // wraps, with repeat off
  EXPECT_EQ(player().order_position, 0);
  EXPECT_EQ(device_mode(), "playing");
  advance(3300);
  played();
  click_button(cmd::cd_previous);  // three seconds in: the same entry again
  EXPECT_EQ(player().order_position, 0);
  advance(500);
  EXPECT_TRUE(plays_track(played(), 0, second / 4, 1, 0));

  click_button(cmd::cd_stop);
  EXPECT_EQ(device_mode(), "stopped");
  click_button(cmd::cd_next);
  EXPECT_EQ(device_mode(), "stopped");
  EXPECT_TRUE(digits_show(2, 0, 0));
  click_button(cmd::cd_previous);  // at 0:00 of the second entry: the first
  EXPECT_TRUE(digits_show(1, 0, 0));
  EXPECT_EQ(grid(), "ryy             ");
}

TEST_F(CdPlayer, PauseAndResumeToTheEndOfTheSameTrack) {
  start_with(three_tracks);
  click_button(cmd::cd_pause);  // neither playing nor paused: nothing
  EXPECT_EQ(device_mode(), "stopped");
  EXPECT_FALSE(player().pause);
  played();
  click_button(cmd::cd_play);
  advance(1000);
  click_button(cmd::cd_play);  // already playing: nothing
  click_button(cmd::cd_pause);
  EXPECT_EQ(device_mode(), "paused");
  EXPECT_TRUE(play_state_lamp_shows(129));
  advance(1000);
  click_button(cmd::cd_pause);  // pressed again: resumes
  h.pump();
  EXPECT_EQ(device_mode(), "playing");
  EXPECT_FALSE(player().pause);
  advance(7700);
  EXPECT_EQ(player().order_position, 1) << "the track played to its end";

  const std::vector<float> out = played();
  EXPECT_TRUE(plays_track(out, 0, second, 1, 0));
  const std::size_t resumed = first_sound(out, second);
  EXPECT_TRUE(plays_track(out, resumed, track_one - second, 1, second)) << "goes on from where it paused to the last frame";
}

TEST_F(CdPlayer, RewindAndFastForwardStayInTheTrack) {
  start_with(three_tracks);
  click_button(cmd::cd_fast_forward);  // not playing: nothing
  click_button(cmd::cd_play);
  advance(1000);
  press_button(cmd::cd_fast_forward);
  advance(250);  // one step: 0:01 -> 0:06
  release_button(cmd::cd_fast_forward);
  EXPECT_TRUE(digits_show(1, 0, 6));
  press_button(cmd::cd_rewind);
  advance(250);  // 0:06 -> 0:01
  release_button(cmd::cd_rewind);
  EXPECT_TRUE(digits_show(1, 0, 1));
  press_button(cmd::cd_rewind);
  advance(250);  // within the first five seconds: the track's start
  release_button(cmd::cd_rewind);
  EXPECT_TRUE(digits_show(1, 0, 0));
  EXPECT_EQ(player().order_position, 0);

  advance(6000);
  played();
  press_button(cmd::cd_fast_forward);
  advance(250);  // two seconds before the end: the fraction after 0:08, then the next track
  release_button(cmd::cd_fast_forward);
  advance(600);
  EXPECT_EQ(player().order_position, 1);
  EXPECT_EQ(device_mode(), "playing");
  const std::vector<float> out = played();
  const std::size_t tail = 40 * cd_sector_frames;
  const std::size_t at = first_sound(out, 0);
  std::size_t from = at;
  // The step's range starts at 0:08, however much of the step's tick had played before it.
  while (from < out.size() / 2 && !plays_track(out, from, tail, 1, 8 * second)) ++from;
  EXPECT_LT(from, out.size() / 2) << "the last 40 sectors of track 1 were played whole";
}

struct RefusedCase {
  std::vector<ImageTrack> tracks;
  int repeat_mode;
  int position_after;
  const char* mode_after;
};

class CdRefused : public CdPlayer, public ::testing::WithParamInterface<RefusedCase> {};

// A track the device will not play (a data track) is passed over like a track that ended; in
// repeat-one mode the drive parks at it; a disc with nothing playable ends playback.
TEST_P(CdRefused, APlayTheDeviceRefuses) {
  const RefusedCase& c = GetParam();
  start_with(c.tracks);
  console().cd.repeat_mode = c.repeat_mode;
  click_button(cmd::cd_next);
  click_button(cmd::cd_play);
  advance(500);
  EXPECT_EQ(player().order_position, c.position_after);
  EXPECT_EQ(device_mode(), c.mode_after);
  EXPECT_TRUE(h.backend().message_boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CdRefused,
                         ::testing::Values(RefusedCase{{{150}, {150, false}, {150}}, 0, 2, "playing"},
                                           RefusedCase{{{150}, {150, false}, {150}}, 1, 1, "stopped"},
                                           RefusedCase{{{150, false}, {150, false}}, 2, 0, "stopped"}));

// The sound device goes away mid-track with none to take its place: the player stops cleanly
// on the track it played, and the next Play tries the device again.
TEST_F(CdPlayer, StopsWhenTheSoundDeviceGoesAwayAndPlaysWhenItIsBack) {
  start_with(three_tracks);
  click_button(cmd::cd_play);
  advance(1300);
  device_->unplug_output(false);
  advance(500);
  EXPECT_EQ(device_mode(), "stopped");
  EXPECT_TRUE(play_state_lamp_shows(139));
  EXPECT_EQ(player().order_position, 0);
  EXPECT_TRUE(digits_show(1, 0, 0));

  device_->plug_output();
  played();
  click_button(cmd::cd_play);
  EXPECT_EQ(device_mode(), "playing");
  advance(500);
  EXPECT_TRUE(plays_track(played(), 0, second / 4, 1, 0)) << "track 1 again, from its start";
}

}  // namespace
