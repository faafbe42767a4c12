// The MIDI deck: play, pause, stop and close of the sequencer device `mymidi`, its menu, auto
// repeat, the show-information toggle, and the held steps that move 1/100 of the file a tick.
#include "decks/midi_deck.h"

#include <cstdio>

#include "decks/decks.h"
#include "res/resources.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace decks {
namespace {

// The menu opens just below the note-symbol button.
constexpr int menu_anchor_x = 299;
// The anchor is measured from the MIDI panel's top, then turned into screen coordinates.
constexpr int menu_anchor_y = 47;
// A held step crosses the whole file in this many ticks.
constexpr long steps_per_file = 100;

MidiDeck& midi() { return console().decks.midi; }

}  // namespace

// The step is length / 100, cut down, so a file under 100 ms does not move. For a length of
// 180000, the step is 1800: forward from 179000 stops at 180000, and back from 1000 stops at 0.
long midi_step_target(long position, long length, bool forward) {
  const long step = length / steps_per_file;
  if (forward) return position + step > length ? length : position + step;
  return position - step < 0 ? 0 : position - step;
}

void midi_start() {
  MidiDeck& m = midi();
  if (!m.has_file()) return;
  // The notice goes to the console window. The deck counts as playing only when the device takes
  // the command; otherwise the error box shows and the state stays.
  if (const MCIERROR error = send("play %s notify", m.alias, console().shell.window)) {
    mci_error_box(error);
    return;
  }
  m.state = playing;
}

void midi_close() {
  auto& d = console().decks;
  MidiDeck& m = d.midi;
  if (!m.has_file()) return;
  HWND window = console().shell.window;
  // The stop result is overwritten by the close result.
  d.last_error_midi = send("stop %s", m.alias, window);
  d.last_error_midi = send("close %s", m.alias, window);
  m.state = stopped;
  // The path is emptied before the redraw, so only the background is drawn, and list play ends.
  m.path[0] = '\0';
  m.device_id = 0;
  redraw_midi_display();
  d.list_play_midi = 0;
}

LRESULT on_midi_play(HWND, UINT, WPARAM, LPARAM) {
  // Without list play, or while paused, the current file plays or resumes. Under list play, a
  // stopped or playing deck loads the item at its list position.
  if (!console().decks.list_play_midi || midi().state == paused)
    midi_start();
  else
    midi_list_item_load();
  return 0;
}

LRESULT on_midi_pause(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& d = console().decks;
  MidiDeck& m = d.midi;
  if (!m.has_file()) return 0;
  if (m.state != playing) {
    // The message is posted, so it runs after this handler returns and takes on_midi_play's choice
    // between resuming and loading a list item.
    PostMessageA(hwnd, WM_COMMAND, cmd::midi_play, 0);  // starts or resumes it
    return 0;
  }
  d.last_error_midi = send("pause %s", m.alias, hwnd);
  // The deck is marked paused whatever the device answered.
  m.state = paused;
  return 0;
}

LRESULT on_midi_stop(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& d = console().decks;
  MidiDeck& m = d.midi;
  if (!m.has_file()) return 0;
  d.last_error_midi = send("stop %s", m.alias, hwnd);
  // The seek is sent without a window, so it brings no notice.
  d.last_error_midi = send("seek %s to start", m.alias);
  m.state = stopped;
  // In picture mode, a stopped deck shows the keyboard's still frame.
  update_midi_position();
  if (d.list_play_midi) {
    // Under list play, stopping goes back to the first item.
    m.list_position = 0;
    m.list_advance = 0;
  }
  return 0;
}

LRESULT on_midi_close(HWND, UINT, WPARAM, LPARAM) {
  midi_close();
  return 0;
}

LRESULT on_midi_menu(HWND hwnd, UINT, WPARAM, LPARAM) {
  const MidiDeck& m = midi();
  // The menu is loaded for each opening and destroyed after its choice, so its check marks always
  // mirror the current flags.
  HMENU menu = LoadMenuA(console().shell.instance, MAKEINTRESOURCEA(res::menu_midi));
  HMENU sub = GetSubMenu(menu, 0);
  CheckMenuItem(sub, cmd::midi_auto_repeat, m.auto_repeat ? MF_CHECKED : MF_UNCHECKED);
  CheckMenuItem(sub, cmd::midi_show_information, m.show_information ? MF_CHECKED : MF_UNCHECKED);
  POINT anchor{menu_anchor_x, console().ui.tops.midi + menu_anchor_y};
  ClientToScreen(hwnd, &anchor);
  TrackPopupMenu(sub, TPM_LEFTALIGN | TPM_RIGHTBUTTON, anchor.x, anchor.y, 0, hwnd, nullptr);
  DestroyMenu(menu);
  return 0;
}

LRESULT on_midi_auto_repeat(HWND, UINT, WPARAM, LPARAM) {
  midi().auto_repeat = !midi().auto_repeat;
  return 0;
}

LRESULT on_midi_information(HWND, UINT, WPARAM, LPARAM) {
  midi().show_information = !midi().show_information;
  redraw_midi_display();
  return 0;
}

LRESULT on_midi_step(HWND, UINT, WPARAM wparam, LPARAM) {
  auto& d = console().decks;
  MidiDeck& m = d.midi;
  if (!m.has_file()) return 0;
  MCIERROR error = 0;
  // The position's result lands in a local first and is then kept as the MIDI deck's error.
  const long position = status_number(m.alias, "position", &error);
  d.last_error_midi = error;
  // Only the forward id steps forward; every other id steps back.
  midi_wind_to(midi_step_target(position, m.length, LOWORD(wparam) == cmd::midi_step_forward));
  return 0;
}

long midi_wind_to(long target) {
  auto& d = console().decks;
  MidiDeck& m = d.midi;
  if (!m.has_file()) return -1;
  const HWND hwnd = console().shell.window;
  // A paused deck counts as not playing, so after the seek it ends stopped, not paused.
  const bool was_playing = m.state == playing;
  m.state = stopped;
  // The target is clamped into the file: -50 becomes 0, and anything past the length becomes the
  // length.
  if (target < 0) target = 0;
  if (target > m.length) target = m.length;
  char command[64];
  std::snprintf(command, sizeof command, "seek %s to %ld", m.alias, target);
  d.last_error_midi = mciSendStringA(command, nullptr, 0, nullptr);
  // Stepping always shows the numbers, and they stay.
  if (!m.show_information) {
    m.show_information = 1;
    redraw_midi_display();
  }
  // The target itself is drawn, not a position read back from the device.
  draw_midi_position_text(target);
  draw_midi_bar(target);
  if (was_playing) {
    // Play resumes with notify, so the end-of-play notice still comes to the window.
    d.last_error_midi = send("play %s notify", m.alias, hwnd);
    m.state = playing;
  }
  return target;
}

}  // namespace decks
