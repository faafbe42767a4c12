// Finding the disc and following it: start-up without a disc, Eject twice, the door opened by
// hand, another image named in the settings; and what the display shows meanwhile.
#include <sys/stat.h>

#include <fstream>

#include "cd/player_fixture.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace {

const std::vector<ImageTrack> three_tracks{{150}, {150}, {150}};

TEST_F(CdPlayer, WithoutADiscOnlyEjectAndPlayAnswer) {
  start_with({});
  EXPECT_FALSE(player().disc_present);
  EXPECT_TRUE(digits_show(88, 88, 88));
  for (int command : {cmd::cd_stop, cmd::cd_pause, cmd::cd_previous, cmd::cd_next}) click_button(command);
  EXPECT_TRUE(h.backend().message_boxes.empty());
  click_button(cmd::cd_play);
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_EQ(h.backend().message_boxes[0].text, "Audio CD not ready or not present.");
  EXPECT_EQ(h.backend().message_boxes[0].owner, h.window());
  click_button(cmd::cd_eject);  // no device at all
  ASSERT_EQ(h.backend().message_boxes.size(), 2u);
  EXPECT_EQ(h.backend().message_boxes[1].text, "The CD audio device can not eject the media.");

  // The device is tried again on every tick: the disc is found once it is there.
  write_disc("none", three_tracks);
  advance(250);
  EXPECT_TRUE(player().disc_present);
  EXPECT_EQ(player().track_count, 3);
  EXPECT_TRUE(digits_show(1, 0, 0));
  EXPECT_EQ(grid(), "ryy             ");
}

// Without a drive the tick sleeps; a drive that comes (the desktop reports its devices changed)
// is looked for at once, and from then on its door is watched.
TEST_F(CdPlayer, ADriveThatComesLaterIsFoundWhenTheDevicesChange) {
  start_with({});
  advance(500);
  EXPECT_EQ(console().shell.tick_timer, 0u);
  use_disc(write_disc("later", three_tracks));
  platform::device_nodes_changed();
  advance(250);
  EXPECT_TRUE(player().disc_present);
  EXPECT_TRUE(digits_show(1, 0, 0));
  advance(1000);
  EXPECT_NE(console().shell.tick_timer, 0u);
}

TEST_F(CdPlayer, EjectOpensAndClosesTheDoor) {
  start_with(three_tracks);
  click_button(cmd::cd_play);
  advance(1000);
  click_button(cmd::cd_eject);
  EXPECT_EQ(device_mode(), "open");
  EXPECT_FALSE(player().disc_present);
  EXPECT_EQ(player().track_count, 0);
  EXPECT_EQ(player().normal_order[0], -1);
  EXPECT_TRUE(player().door_opened);
  EXPECT_TRUE(play_state_lamp_shows(139));
  EXPECT_EQ(grid(), "                ");
  advance(250);
  EXPECT_TRUE(digits_show(88, 88, 88));
  click_button(cmd::cd_play);
  EXPECT_EQ(h.backend().message_boxes.size(), 1u);

  click_button(cmd::cd_eject);
  EXPECT_FALSE(player().door_opened);
  advance(250);
  EXPECT_TRUE(player().disc_present);
  EXPECT_EQ(device_mode(), "stopped");
  EXPECT_TRUE(digits_show(1, 0, 0));
  EXPECT_EQ(grid(), "ryy             ");
}

TEST_F(CdPlayer, TheDoorOpenedByHandAndAnotherImageReset) {
  start_with(three_tracks);
  click_button(cmd::cd_next);
  click_button(cmd::cd_play);
  advance(500);
  ASSERT_EQ(mciSendStringA("set cdaudio door open", nullptr, 0, nullptr), 0u);  // another program
  advance(250);
  EXPECT_FALSE(player().disc_present);
  EXPECT_EQ(grid(), "                ");
  EXPECT_TRUE(play_state_lamp_shows(139));
  advance(250);
  EXPECT_TRUE(digits_show(88, 88, 88));
  click_button(cmd::cd_eject);  // the door is open: Eject closes it
  advance(250);
  EXPECT_TRUE(player().disc_present);
  EXPECT_EQ(player().order_position, 0);

  // Naming another image in the settings is a change of disc.
  use_disc(write_disc("other", {{75}, {75}, {75}, {75}, {75}}));
  advance(250);
  EXPECT_FALSE(player().disc_present);
  advance(500);
  EXPECT_TRUE(player().disc_present);
  EXPECT_EQ(player().track_count, 5);
  EXPECT_EQ(grid(), "ryyyy           ");
}

TEST_F(CdPlayer, TheGridPagesBySixteen) {
  std::vector<ImageTrack> twenty(20, ImageTrack{75});
  start_with(twenty);
  EXPECT_EQ(grid(), "ryyyyyyyyyyyyyyy");
  for (int i = 0; i < 17; ++i) click_button(cmd::cd_next);
  EXPECT_EQ(player().order_position, 17);
  EXPECT_EQ(grid(), "yryy            ");
  EXPECT_TRUE(digits_show(18, 0, 0));
}

struct LampCase {
  int play_mode, repeat_mode, play_mode_bitmap, repeat_bitmap;
};

TEST_F(CdPlayer, TheModeLampsAfterAPaint) {
  start_with(three_tracks);
  for (const LampCase& c : {LampCase{0, 0, 140, 141}, LampCase{1, 1, 126, 138}, LampCase{2, 2, 125, 127}}) {
    console().cd.play_mode = c.play_mode;
    console().cd.repeat_mode = c.repeat_mode;
    InvalidateRect(h.window(), nullptr, FALSE);
    h.pump();
    EXPECT_TRUE(play_mode_lamp_shows(c.play_mode_bitmap)) << c.play_mode;
    EXPECT_TRUE(repeat_lamp_shows(c.repeat_bitmap)) << c.repeat_mode;
    EXPECT_TRUE(digits_show(1, 0, 0));
  }
}

// The title line: the title of a known disc while stopped, the track's description while
// playing or paused, nothing for an unknown disc.
TEST_F(CdPlayer, TheTitleLine) {
  start_with(three_tracks);
  const int top = cd_top();
  auto yellow_in_title = [&] {
    int count = 0;
    for (int y = top + 73; y < top + 86; ++y)
      for (int x = 61; x < 261; ++x) {
        const QRgb c = h.pixel(x, y);
        if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60) ++count;
      }
    return count;
  };
  EXPECT_EQ(yellow_in_title(), 0);
  h.set_setting("01-0006-0002-0002", "TITLE", "A long title of a known disc");
  h.set_setting("01-0006-0002-0002", "TRACK01", "One");
  h.set_setting("01-0006-0002-0002", "LENGTH", "28");
  std::snprintf(console().cd.disc_id, sizeof console().cd.disc_id, "%s", "01-0006-0002-0002");
  console().cd.disc_known = 1;
  InvalidateRect(h.window(), nullptr, FALSE);
  h.pump();
  const int title = yellow_in_title();
  EXPECT_GT(title, 0);
  click_button(cmd::cd_play);
  const int description = yellow_in_title();
  EXPECT_GT(description, 0);
  EXPECT_LT(description, title);
  click_button(cmd::cd_pause);
  EXPECT_EQ(yellow_in_title(), description);
  click_button(cmd::cd_stop);
  EXPECT_EQ(yellow_in_title(), title);
}

TEST_F(CdPlayer, AltF4AfterAClickOnAPanelButtonClosesTheConsole) {
  start_with(three_tracks);
  click_button(cmd::cd_stop);
  h.key(VK_F4, FALT);
  int code = -1;
  EXPECT_TRUE(h.quit(&code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(IsWindow(h.window()));
}

}  // namespace

namespace {

// An album rip named in the settings whose file is missing: the console tells which file, once,
// and shows dashes until the file is there; then the rip is the disc.
TEST_F(CdPlayer, ARipWithAMissingFileNamesIt) {
  const std::string sheet = (h.settings_folder() / "album.cue").string();
  std::ofstream(sheet) << "TITLE \"Album\"\nFILE \"first.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                          "FILE \"Second side.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n";
  write_disc("first", {{150}});
  mci::close_all();
  device_ = audio::use_manual_device(44100, 2);
  use_disc(sheet);
  ASSERT_TRUE(h.start());
  h.pump();
  advance(600);
  EXPECT_FALSE(player().disc_present);
  EXPECT_TRUE(digits_show(88, 88, 88));
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_NE(h.backend().message_boxes[0].text.find("\"Second side.bin\""), std::string::npos)
      << h.backend().message_boxes[0].text;
  EXPECT_EQ(h.backend().message_boxes[0].caption, "MCI Error");

  write_disc("Second side", {{75}});
  PostMessageA(h.window(), WM_MOUSEMOVE, 0, 0);  // the console looks again once it is used
  advance(250);
  EXPECT_TRUE(player().disc_present);
  EXPECT_EQ(player().track_count, 2);
  EXPECT_EQ(h.backend().message_boxes.size(), 1u) << "told once";
}

// A pipe named as the disc would hold whoever opens it: the console starts, and shows dashes.
TEST_F(CdPlayer, APipeNamedAsTheDiscIsRefusedAndTheWindowComesUp) {
  const std::string pipe = (h.settings_folder() / "disc.cue").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  mci::close_all();
  device_ = audio::use_manual_device(44100, 2);
  use_disc(pipe);
  ASSERT_TRUE(h.start());
  h.pump();
  EXPECT_TRUE(IsWindowVisible(h.window()));
  EXPECT_FALSE(player().disc_present);
  EXPECT_TRUE(digits_show(88, 88, 88));
}

}  // namespace
