// The wave decks as players: play/pause, stop, the held steps, the deck switch, close, and the
// deck-selection lamps with the blink of record standby.
#include <cstdio>

#include "decks/decks.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/shell.h"
#include "ui/bitmaps.h"

namespace decks {
namespace {

// Each lamp has one of these three bitmaps drawn at one of two x positions, 12 by 4 pixels.
constexpr int lamp_lit = 187;
constexpr int lamp_unlit = 188;
constexpr int lamp_standby = 259;
constexpr int lamp_width = 12;
constexpr int lamp_height = 4;
// Lamp rows are measured from the wave panel's top, so the lamps move with the panel when the
// panels above it are shown or hidden.
constexpr int lamp_y = 40;
constexpr int deck1_lamp_x = 156;
constexpr int deck2_lamp_x = 201;
// A held button crosses the whole file in this many steps.
constexpr long steps_per_file = 50;

// Stops the other wave deck when it plays or stands paused.
void stop_other(WaveDeck& other, int& list_advance) {
  // A stopped or recording deck is left alone. The list advance flag the caller passes in is
  // cleared only when a stop is actually sent.
  if (other.state != playing && other.state != paused) return;
  console().decks.last_error_wave = send("stop %s", other.alias);
  other.state = stopped;
  list_advance = 0;
}

// The position comes from the device, and the step is a fiftieth of the length. For example, a
// 100000 ms file moves 2000 ms per press. A file shorter than 50 units gets a step of 0 and does
// not move.
void step(bool forward) {
  auto& d = console().decks;
  WaveDeck& deck = transport_target();
  if (!deck.has_file()) return;
  const long position = status_number(deck.alias, "position", &d.last_error_wave);
  const long step = deck.length / steps_per_file;
  wave_wind_to(deck, forward ? position + step : position - step);
}

}  // namespace

// Returns the clamped target, or -1 when there is no file or deck 2 is recording. For example,
// 65000 on a 60000 ms file seeks to 60000. A playing deck is started again after the seek, while a
// paused deck comes back stopped.
long wave_wind_to(WaveDeck& deck, long target) {
  auto& d = console().decks;
  if (!deck.has_file() || deck.state == recording) return -1;
  const bool was_playing = deck.state == playing;
  deck.state = stopped;
  if (target < 0) target = 0;
  if (target > deck.length) target = deck.length;
  char command[64];
  std::snprintf(command, sizeof command, "seek %s to %ld", deck.alias, target);
  d.last_error_wave = mciSendStringA(command, nullptr, 0, nullptr);
  update_wave_position(deck);
  if (was_playing) {
    d.last_error_wave = send("play %s notify", deck.alias, console().shell.window);
    deck.state = playing;
  }
  return target;
}

// The other deck is stopped first. While deck 2 records or stands by, play always goes to deck 1,
// which becomes current. A playing deck pauses, and a stopped or paused deck plays from its
// position.
void wave_play_pause() {
  auto& d = console().decks;
  if (d.current_wave_deck == 1) stop_other(d.deck2, d.list_advance_deck2);
  if (d.current_wave_deck == 2) stop_other(d.deck1, d.list_advance_deck1);
  WaveDeck* deck = &wave_deck(d.current_wave_deck);
  if (d.deck2.state == recording || d.record_standby) {
    deck = &d.deck1;
    make_current(d.deck1);
  }
  if (!deck->has_file()) return;
  if (deck->state == playing) {
    d.last_error_wave = send("pause %s", deck->alias);
    deck->state = paused;
    return;
  }
  deck->state = playing;
  const MCIERROR error = send("play %s notify", deck->alias, console().shell.window);
  // The state stays playing, so the tick keeps showing the position until stop.
  if (error) deck_error_box(error);
}

// With list play on and the deck neither playing nor paused, the press loads the list item instead
// of toggling.
LRESULT on_wave_play(HWND, UINT, WPARAM, LPARAM) {
  auto& d = console().decks;
  WaveDeck& current = wave_deck(d.current_wave_deck);
  const int list_play = current.number == 1 ? d.list_play_deck1 : d.list_play_deck2;
  if (list_play && current.state != playing && current.state != paused)
    list_item_load(current);
  else
    wave_play_pause();
  return 0;
}

// Stops and rewinds the transport target. The list position and advance flag are cleared only for
// the current deck's list play.
LRESULT on_wave_stop(HWND, UINT, WPARAM, LPARAM) {
  auto& d = console().decks;
  WaveDeck& deck = transport_target();
  if (!deck.has_file()) return 0;
  d.last_error_wave = send("stop %s", deck.alias);
  d.last_error_wave = send("seek %s to start", deck.alias);
  deck.state = stopped;
  update_wave_position(deck);
  if (d.current_wave_deck == 1 && d.list_play_deck1) {
    d.wave_list_position = 0;
    d.list_advance_deck1 = 0;
  }
  if (d.current_wave_deck == 2 && d.list_play_deck2) {
    d.wave_list_position = 0;
    d.list_advance_deck2 = 0;
  }
  return 0;
}

LRESULT on_switch_deck(HWND, UINT, WPARAM, LPARAM) {
  make_current(wave_deck(console().decks.current_wave_deck == 1 ? 2 : 1));
  return 0;
}

LRESULT on_select_deck(HWND, UINT, WPARAM wparam, LPARAM) {
  make_current(wave_deck(LOWORD(wparam) == cmd::wave_deck2 ? 2 : 1));
  return 0;
}

LRESULT on_wave_close(HWND, UINT, WPARAM wparam, LPARAM) {
  wave_close(wave_deck(LOWORD(wparam) == cmd::deck2_close ? 2 : 1));
  return 0;
}

LRESULT on_wave_step(HWND, UINT, WPARAM wparam, LPARAM) {
  step(LOWORD(wparam) == cmd::wave_step_forward);
  return 0;
}

// Each call flips the blink phase, so with the 300 ms blink timer the standby lamp covers deck 2's
// lamp on every other tick. Calls from elsewhere, such as the mixer commands, flip it as well.
void redraw_lamps() {
  auto& d = console().decks;
  if (!console().shell.panels.wave) return;
  d.blink_phase = !d.blink_phase;
  const int top = console().ui.tops.wave + lamp_y;
  const bool first = d.current_wave_deck == 1;
  ui::copy_bitmap_to_window(first ? lamp_lit : lamp_unlit, deck1_lamp_x, top, lamp_width,
                            lamp_height);
  ui::copy_bitmap_to_window(first ? lamp_unlit : lamp_lit, deck2_lamp_x, top, lamp_width,
                            lamp_height);
  if (d.record_standby && d.blink_phase)
    ui::copy_bitmap_to_window(lamp_standby, deck2_lamp_x, top, lamp_width, lamp_height);
}

// Other timer ids are ignored here.
LRESULT on_timer(HWND, UINT, WPARAM wparam, LPARAM) {
  if (wparam == shell::blink_timer_id) redraw_lamps();
  return 0;
}

}  // namespace decks
