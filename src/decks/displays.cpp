// The wave decks' displays: the turning reels, or the file's name, format, length and position,
// and the progress bar under each display window. Drawn straight onto the console window.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "decks/decks.h"
#include "decks/drawing.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "ui/bitmaps.h"

namespace decks {
namespace {

constexpr int first_reel_frame = 247;  // 247 to 250
constexpr int reel_frames = 4;
constexpr int reel_width = 60;
constexpr int reel_height = 43;
constexpr int half_reel = 30;
constexpr int line_height = 14;

int panel_top() { return console().ui.tops.wave; }

// Nothing is drawn while the wave panel is hidden: its place belongs to the panel below.
bool shown(const WaveDeck& deck) { return deck.has_file() && console().shell.panels.wave; }

// One frame of the reels: deck 1 shows a cut reel at its left edge and a whole one right of
// the middle, deck 2 the mirror picture.
void reel_step(HDC dc, const WaveDeck& deck) {
  // The reel frame is shared by both wave decks and moves one step on each call, cycling 0, 1, 2,
  // 3, 0; from frame 3 the next is (3 + 1) % 4 = 0, bitmap 247. Two decks drawn in one pass each
  // advance it.
  int& frame = console().decks.reel_frame;
  frame = (frame + 1) % reel_frames;
  const int id = first_reel_frame + frame;
  const int x = deck.display.x;
  const int top = panel_top() + deck.display.y;
  if (deck.number == 1) {
    // Deck 1 copies 30 columns from column 29 of the 60-wide reel to its left edge, then the whole
    // reel 52 pixels in. Deck 2 puts the whole reel 15 in, then the reel's first 30 columns flush
    // against its right edge (x + 96 for a width of 126).
    copy_part(dc, id, x, top, half_reel - 1, half_reel, reel_height);
    copy_part(dc, id, x + 52, top, 0, reel_width, reel_height);
  } else {
    copy_part(dc, id, x + 15, top, 0, reel_width, reel_height);
    copy_part(dc, id, x + deck.display.width - half_reel, top, 0, half_reel, reel_height);
  }
}

void draw_bar(HDC dc, const WaveDeck& deck, long position) {
  const Rect& bar = deck.bar;
  const bool is_recording = deck.state == recording;
  const int top = panel_top() + bar.y;
  // Cyan marks the played part. The rest is black, or red while recording; bar_split puts a
  // recording's split at the left edge, so the whole bar shows red.
  const int split = bar_split(bar, position, deck.length, is_recording);
  // Each part is filled only when it has width, so a split at either end draws one colour.
  if (bar.x < split) fill(dc, {bar.x, top, split, top + bar.height}, cyan);
  if (split < bar.x + bar.width)
    fill(dc, {split, top, bar.x + bar.width, top + bar.height}, is_recording ? red : black);
}

}  // namespace

void read_wave_format(WaveDeck& deck) {
  // Every reading reports its result into the same last_error_wave.
  MCIERROR& error = console().decks.last_error_wave;
  deck.channels = static_cast<int>(status_number(deck.alias, "channels", &error));
  deck.samples_per_second = static_cast<int>(status_number(deck.alias, "samplespersec", &error));
  deck.bytes_per_second = static_cast<int>(status_number(deck.alias, "bytespersec", &error));
  deck.bits_per_sample = static_cast<int>(status_number(deck.alias, "bitspersample", &error));
  read_wave_length(deck);
}

void read_wave_length(WaveDeck& deck) {
  // The length is never kept below 0. Only the split fields are capped, so they fit the display.
  // For example, 125432 ms gives 2 minutes, 5 seconds and 432 milliseconds.
  deck.length = std::max(0L, status_number(deck.alias, "length", &console().decks.last_error_wave));
  const long long shown = std::min(deck.length, most_wave_time);
  deck.length_minutes = static_cast<int>(shown / 60000);
  deck.length_seconds = static_cast<int>(shown / 1000 % 60);
  deck.length_milliseconds = static_cast<int>(shown % 1000);
}

void wave_length_text(long long ms, char* out, std::size_t size) {
  // For example, 83456 ms shows "01:23.456" and -5 shows "00:00.000". Minutes past 99 take three
  // digits, up to "999:59.999".
  const long long at = std::clamp<long long>(ms, 0, most_wave_time);
  std::snprintf(out, size, "%02lld:%02lld.%03lld", at / 60000, at / 1000 % 60, at % 1000);
}

void wave_position_text(long long ms, char* out, std::size_t size) {
  const long long at = std::clamp<long long>(ms, 0, most_wave_time);
  // Milliseconds are dropped, so 83456 ms shows "01:23".
  std::snprintf(out, size, "%02lld:%02lld", at / 60000, at / 1000 % 60);
}

void format_line(const WaveDeck& deck, char* out, std::size_t size) {
  // A rate of 44100 gives "44.100" and 8000 gives " 8.000". Any channel count but 2 reads as Mono.
  std::snprintf(out, size, "%s %6.3fKHz %d-bits", deck.channels == 2 ? "Stereo" : "Mono",
                deck.samples_per_second * 0.001, deck.bits_per_sample);
}

int bar_split(const Rect& bar, long position, long length, bool is_recording) {
  // With no length, while recording, or at the start, the bar is all unplayed. At or past the end
  // it is all played.
  if (length <= 0 || is_recording || position <= 0) return bar.x;
  if (position >= length) return bar.x + bar.width;
  // The product is taken in 64 bits. For example, width 113, position 30000 and length 120000 give
  // 28 (28.25 cut down).
  const long long played = static_cast<long long>(bar.width) * position / length;
  return bar.x + static_cast<int>(played);
}

void redraw_format(WaveDeck& deck) {
  if (!shown(deck)) return;
  WindowDc dc;
  // Without information only the reels are shown, advanced one step.
  if (!deck.show_information) {
    reel_step(dc, deck);
    return;
  }
  const int left = deck.display.x;
  const int right = left + deck.display.width;
  const int middle = (left + right) / 2;
  const int top = panel_top() + deck.display.y;
  const bool first = deck.number == 1;
  // Deck 1's text hangs from the display's left edge and deck 2's from its right, so the two decks
  // mirror each other.
  const Text style{console().shell.fonts.wave, yellow, first ? TA_LEFT : TA_RIGHT, first ? left : right};
  draw_text(dc, style, {left, top, right, top + line_height}, deck.path.data() + deck.name_offset);
  char line[64];
  format_line(deck, line, sizeof line);
  draw_text(dc, style, {left, top + line_height, right, top + 2 * line_height}, line);
  wave_length_text(deck.length, line, sizeof line);
  // The length takes the half of the third line toward the deck's outer side. update_wave_position
  // writes the position into the other half.
  const RECT half = first ? RECT{left, top + 28, middle, top + 42}
                          : RECT{middle, top + 28, right, top + 42};
  draw_text(dc, style, half, line);
}

void update_wave_position(WaveDeck& deck) {
  if (!shown(deck)) return;
  // The position is read in both modes, because the bar under the reels needs it too.
  const long position = status_number(deck.alias, "position", &console().decks.last_error_wave);
  WindowDc dc;
  if (!deck.show_information) {
    reel_step(dc, deck);
  } else {
    const int left = deck.display.x;
    const int right = left + deck.display.width;
    const int middle = left + deck.display.width / 2;
    const int top = panel_top() + deck.display.y;
    char text[32];
    wave_position_text(position, text, sizeof text);
    if (deck.number == 1)
      draw_text(dc, {console().shell.fonts.wave, cyan, TA_RIGHT, right},
                {middle, top + 28, right, top + 42}, text);
    else
      draw_text(dc, {console().shell.fonts.wave, cyan, TA_LEFT, left},
                {left, top + 28, middle, top + 42}, text);
  }
  draw_bar(dc, deck, position);
}

void black_out(WaveDeck& deck, bool with_bar) {
  // Only the panel is checked, so an empty deck is blacked out too.
  if (!console().shell.panels.wave) return;
  WindowDc dc;
  const int top = panel_top();
  ui::clear_rect(dc, deck.display.x, top + deck.display.y, deck.display.width,
                 deck.display.height);
  if (with_bar) ui::clear_rect(dc, deck.bar.x, top + deck.bar.y, deck.bar.width, deck.bar.height);
}

LRESULT on_show_information(HWND, UINT, WPARAM wparam, LPARAM) {
  const int id = static_cast<int>(LOWORD(wparam));
  WaveDeck& deck = wave_deck(
      id == cmd::deck2_show_information || id == cmd::deck2_information ? 2 : 1);
  deck.show_information = !deck.show_information;
  // The display is cleared (but not the bar) before the new mode draws. For an empty deck, the
  // redraws then stop at shown().
  black_out(deck, false);
  redraw_format(deck);
  update_wave_position(deck);
  return 0;
}

void paint_wave_panel() {
  if (!console().shell.panels.wave) return;
  auto& d = console().decks;
  // Each deck's redraw steps the shared reel frame, so one paint advances it twice.
  for (WaveDeck* deck : {&d.deck1, &d.deck2}) {
    redraw_format(*deck);
    update_wave_position(*deck);
  }
  redraw_lamps();
}

}  // namespace decks
