// Operations of the recorder and the MIDI deck that the deck model calls before those parts are
// built. Each one moves to its own part when that part is written.
#include "decks/decks.h"
#include "shell/console.h"

namespace decks {

// The save question belongs to the recorder; until it exists a recording is closed unsaved.
void ask_to_save() {}

// The MIDI deck's play belongs to the MIDI deck; until it exists a list item only loads.
void midi_start() {}

// The MIDI deck's close: the device is closed and the deck emptied, so that shutdown leaves no
// device open. The MIDI deck replaces it with its own close.
void midi_close() {
  auto& d = console().decks;
  HWND window = console().shell.window;
  d.last_error_midi = send("stop %s", d.midi.alias, window);
  d.last_error_midi = send("close %s", d.midi.alias, window);
  d.midi.path[0] = '\0';
  d.midi.device_id = 0;
  d.midi.state = stopped;
  d.list_play_midi = 0;
  redraw_midi_display();
}

}  // namespace decks
