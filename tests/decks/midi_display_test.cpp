// The MIDI deck's display: its file opened through "&Open...", its length in hours, minutes and
// seconds, and its name centred or, when long, cut at the middle.
#include <fstream>

#include "decks/deck_fixture.h"
#include "decks/decks.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/midi_writer.h"

namespace {

class MidiDisplay : public Decks {
 protected:
  void SetUp() override {
    Decks::SetUp();
    WritePrivateProfileStringA("Devices", "SoundFont", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                               "kelvox.ini");
  }

  // A MIDI file of `ms` milliseconds (120 beats a minute, 2 ticks a millisecond).
  std::string make_midi(const std::string& name, std::uint32_t ms) {
    TrackWriter track;
    track.note(0, 200, 60).end(ms * 2);
    const auto bytes = midi_file(0, 1000, {track});
    const std::string p = media(name);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  void open_midi(const std::string& path) {
    h.backend().file_answers.push_back(path);
    SendMessageA(h.window(), WM_COMMAND, cmd::midi_open, 0);
    h.pump();
  }

  // The leftmost column of line 1 (the name) that shows yellow, or -1.
  int first_yellow_of_name() {
    const auto& midi = decks().midi;
    const int top = console().ui.tops.midi + midi.display.y;
    for (int x = midi.display.x; x < midi.display.x + midi.display.width / 2; ++x)
      for (int y = top; y < top + 13; ++y)
        if (h.pixel(x, y) == 0xFFFFFF00u) return x;
    return -1;
  }
};

TEST_F(MidiDisplay, OpenReadsTheLengthInHoursMinutesAndSeconds) {
  open_midi(make_midi("long.mid", 3725000));
  const auto& midi = decks().midi;
  ASSERT_TRUE(midi.has_file());
  EXPECT_EQ(midi.device_id, mciGetDeviceIDA("mymidi"));
  EXPECT_EQ(midi.state, decks::stopped);
  EXPECT_EQ(midi.length, 3725000);
  EXPECT_EQ(midi.length_hours, 1);
  EXPECT_EQ(midi.length_minutes, 2);
  EXPECT_EQ(midi.length_seconds, 5);
  EXPECT_EQ(std::string(midi.path.data() + midi.name_offset), "long.mid");
  EXPECT_EQ(decks().deck1.device_id, 0u);  // no wave deck is touched
  EXPECT_TRUE(h.backend().message_boxes.empty());
  // Picture mode shows the still keyboard.
  EXPECT_TRUE(h.shows_bitmap(237, 86, console().ui.tops.midi + 18));
}

TEST_F(MidiDisplay, ANameOfTwentyCharactersIsCentredALongerOneStartsAtTheLeft) {
  const int left = decks().midi.display.x;
  decks().midi.show_information = 1;
  open_midi(make_midi("iiiiiiiiiiiiiiii.mid", 1000));  // 20 characters
  const int centred = first_yellow_of_name();
  EXPECT_GT(centred, left + 10);
  open_midi(make_midi("iiiiiiiiiiiiiiiii.mid", 1000));  // 21
  decks::redraw_midi_display();
  EXPECT_GE(first_yellow_of_name(), left);
  EXPECT_LE(first_yellow_of_name(), left + 2);
}

}  // namespace
