// The sound device goes away while a deck plays, as a headset pulled out: with another device
// left the sound moves there and goes on; with none the deck stops cleanly, and the next Play
// tries the device again.
#include <fstream>

#include "decks/deck_fixture.h"
#include "decks/decks.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/midi_writer.h"

namespace {

TEST_F(Decks, PlaybackMovesToTheDefaultOutputOrStopsWhenThereIsNone) {
  open_through_menu(1, make_sound("tone.wav", 5000));
  const auto& deck1 = decks().deck1;
  click_button(cmd::wave_play);
  h.advance(500);

  output->unplug_output(true);  // another output takes its place
  EXPECT_GT(loudest_in(500), 0.3f);
  EXPECT_EQ(deck1.state, decks::playing);
  EXPECT_NEAR(position("tape1"), 1000, 60);

  output->unplug_output(false);  // nothing left to play on
  h.advance(300);
  EXPECT_EQ(deck1.state, decks::stopped);
  const long stopped_at = position("tape1");
  EXPECT_NEAR(stopped_at, 1000, 150);  // where it was heard last, not rewound
  EXPECT_TRUE(h.backend().message_boxes.empty());

  output->plug_output();
  click_button(cmd::wave_play);  // tries the device again, and goes on from where it stopped
  EXPECT_EQ(deck1.state, decks::playing);
  EXPECT_GT(loudest_in(300), 0.3f);
  EXPECT_NEAR(position("tape1"), stopped_at + 300, 60);

  output->unplug_output(false);
  h.advance(300);
  click_button(cmd::wave_play);  // no device at all: the deck's error box, and nothing plays
  EXPECT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_LT(loudest_in(300), 0.01f);
}

TEST_F(Decks, TheMidiDeckStopsWhenTheOutputGoesAway) {
  WritePrivateProfileStringA("Devices", "SoundFont", "/usr/share/sounds/sf2/TimGM6mb.sf2", "kelvox.ini");
  TrackWriter track;
  track.program(0, 0);
  for (std::uint32_t at = 0; at < 8000; at += 500) track.note(at, at + 400, 60);  // 4 notes a second
  track.end(8000);
  const auto bytes = midi_file(0, 1000, {track});  // 4 s at 2 ticks a millisecond
  const std::string path = media("song.mid");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  h.backend().file_answers.push_back(path);
  SendMessageA(h.window(), WM_COMMAND, cmd::midi_open, 0);
  h.pump();
  ASSERT_TRUE(decks().midi.has_file());
  SendMessageA(h.window(), WM_COMMAND, cmd::midi_play, 0);
  h.advance(500);
  ASSERT_EQ(decks().midi.state, decks::playing);

  output->unplug_output(false);
  h.advance(300);
  EXPECT_EQ(decks().midi.state, decks::stopped);
  output->plug_output();
  SendMessageA(h.window(), WM_COMMAND, cmd::midi_play, 0);
  h.pump();
  EXPECT_EQ(decks().midi.state, decks::playing);
  EXPECT_GT(loudest_in(300), 0.01f);
}

}  // namespace
