// The MIDI deck's display: a keyboard that plays while the deck runs, or the file's name,
// length and position with a framed progress bar.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "decks/decks.h"
#include "decks/drawing.h"
#include "shell/console.h"
#include "ui/bitmaps.h"

namespace decks {
namespace {

// Bitmap 235 is used with information shown and 236 otherwise, both drawn at the same place.
constexpr int background_information = 235;
constexpr int background_picture = 236;
constexpr int background_x = 38;
constexpr int background_y = 5;
constexpr int background_width = 242;
constexpr int background_height = 43;
// keyboard_frame runs 1 to 7, and is added to the still frame's id.
constexpr int keyboard_still = 237;  // frames 238 to 244 follow it
constexpr int keyboard_frames = 7;
constexpr int keyboard_x = 86;
constexpr int keyboard_y = 18;
constexpr int keyboard_width = 34;
constexpr int keyboard_height = 17;
constexpr int line_height = 13;
// Names shorter than this are centred; longer ones start at the left edge and are cut.
constexpr std::size_t centred_name_length = 21;

struct Layout {
  int left, mid, right, top;
};

// The left half holds the name and length. The right half holds the bar on its first line and the
// position on its second. With the display {45, 14, 225, 27}, mid is 45 + 112 = 157.
Layout layout() {
  const MidiDeck& midi = console().decks.midi;
  const int left = midi.display.x;
  return {left, left + midi.display.width / 2, left + midi.display.width,
          console().ui.tops.midi + midi.display.y};
}

// Nothing is drawn while the MIDI panel is hidden: its place belongs to the panel below.
bool panel_shown() { return console().shell.panels.midi != 0; }

}  // namespace

void read_midi_length() {
  auto& d = console().decks;
  MidiDeck& midi = d.midi;
  // Like a wave deck's length: never below 0, with the split fields capped. For example, 3725500
  // ms gives 1 hour, 2 minutes, 5 seconds and 500 ms.
  midi.length = std::max(0L, status_number(midi.alias, "length", &d.last_error_midi));
  const long long shown = std::min(midi.length, most_midi_time);
  midi.length_hours = static_cast<int>(shown / 3600000);
  midi.length_minutes = static_cast<int>(shown / 60000 % 60);
  midi.length_seconds = static_cast<int>(shown / 1000 % 60);
  midi.length_milliseconds = static_cast<int>(shown % 1000);
}

void redraw_midi_display() {
  // The background goes first, since it covers the area that the information and position are
  // drawn on.
  redraw_midi_background();
  redraw_midi_information();
  update_midi_position();
}

void redraw_midi_background() {
  if (!panel_shown()) return;
  WindowDc dc;
  // The background is drawn even without a file, so an empty deck shows only its background.
  ui::copy_bitmap(dc, console().decks.midi.show_information ? background_information
                                                            : background_picture,
                  background_x, console().ui.tops.midi + background_y, background_width,
                  background_height);
}

void redraw_midi_information() {
  const MidiDeck& midi = console().decks.midi;
  if (!midi.has_file() || !panel_shown()) return;
  WindowDc dc;
  if (!midi.show_information) {
    // In picture mode, the keyboard's still frame stands in for the text.
    ui::copy_bitmap(dc, keyboard_still, keyboard_x, console().ui.tops.midi + keyboard_y,
                    keyboard_width, keyboard_height);
    return;
  }
  const Layout l = layout();
  const HFONT font = console().shell.fonts.midi;
  const char* name = midi.path.data() + midi.name_offset;
  // Only the part after the directory is measured and drawn.
  const Text name_style = std::strlen(name) < centred_name_length
                              ? Text{font, yellow, TA_CENTER, (l.left + l.mid) / 2}
                              : Text{font, yellow, TA_LEFT, l.left};
  draw_text(dc, name_style, {l.left, l.top, l.mid, l.top + line_height}, name);
  char length[32];
  midi_time_text(midi.length, length, sizeof length);
  draw_text(dc, {font, yellow, TA_CENTER, (l.left + l.mid) / 2},
            {l.left, l.top + line_height, l.mid, l.top + 2 * line_height}, length);
}

void update_midi_position() {
  auto& d = console().decks;
  MidiDeck& midi = d.midi;
  if (!midi.has_file() || !panel_shown()) return;
  if (midi.show_information) {
    // With information shown, the position's text and bar are drawn and the keyboard does not
    // move.
    const long position = status_number(midi.alias, "position", &d.last_error_midi);
    draw_midi_position_text(position);
    draw_midi_bar(position);
    return;
  }
  int id = keyboard_still;
  if (midi.state != stopped) {
    // Any state but stopped animates, paused included. The frame cycles 1 to 7: from 7, 7 % 7 + 1
    // = 1, and the first step from 0 gives 1.
    d.keyboard_frame = d.keyboard_frame % keyboard_frames + 1;
    id = keyboard_still + d.keyboard_frame;
  }
  WindowDc dc;
  ui::copy_bitmap(dc, id, keyboard_x, console().ui.tops.midi + keyboard_y, keyboard_width,
                  keyboard_height);
}

void draw_midi_position_text(long position) {
  if (!panel_shown()) return;
  const Layout l = layout();
  char text[32];
  midi_time_text(position, text, sizeof text);
  WindowDc dc;
  draw_text(dc, {console().shell.fonts.midi, cyan, TA_CENTER, (l.mid + l.right) / 2},
            {l.mid, l.top + line_height, l.right, l.top + 2 * line_height}, text);
}

void draw_midi_bar(long position) {
  if (!panel_shown()) return;
  const MidiDeck& midi = console().decks.midi;
  const Layout l = layout();
  // With the display {45, 14, 225, 27}, the bar starts at x 161, 104 wide and 27 / 2 - 8 = 5 high,
  // 4 pixels below the top.
  const Rect bar{l.mid + 4, l.top + 4, midi.display.width / 2 - 8, midi.display.height / 2 - 8};
  WindowDc dc;
  HPEN pen = CreatePen(PS_SOLID, 1, cyan);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // The null brush leaves only the cyan outline, one pixel outside the bar. The pen is made for
  // each call and deleted after the old objects go back.
  Rectangle(dc, bar.x - 1, bar.y - 1, bar.x + bar.width + 1, bar.y + bar.height + 1);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  // The MIDI deck never records, so the split follows only the position.
  const int split = bar_split(bar, position, midi.length, false);
  if (bar.x < split) fill(dc, {bar.x, bar.y, split, bar.y + bar.height}, cyan);
  if (split < bar.x + bar.width) fill(dc, {split, bar.y, bar.x + bar.width, bar.y + bar.height}, black);
}

void paint_midi_panel() { redraw_midi_display(); }

void midi_time_text(long long ms, char* out, std::size_t size) {
  const long long at = std::clamp<long long>(ms, 0, most_midi_time);
  // For example, 3725500 ms shows "01:02:05". The hours are capped at 99 and the milliseconds are
  // dropped.
  std::snprintf(out, size, "%02lld:%02lld:%02lld", at / 3600000, at / 60000 % 60, at / 1000 % 60);
}

}  // namespace decks
