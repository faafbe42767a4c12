// The tick timer and the routing of MCI completion notices to the device they belong to.
#include "shell/tick.h"

#include <cstdio>

#include "cd/cd.h"
#include "decks/decks.h"
#include "platform/win32.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/desktop.h"
#include "shell/shell.h"
#include "ui/buttons.h"
#include "ui/describe.h"

namespace shell {
namespace {

unsigned send(const char* format, const char* alias, HWND callback = nullptr) {
  char command[128];
  std::snprintf(command, sizeof command, format, alias);
  return mciSendStringA(command, nullptr, 0, callback);
}

// End of play of a wave deck: back to the start, and again when it repeats on its own.
void wave_deck_ended(HWND hwnd, decks::WaveDeck& deck, int list_play) {
  auto& d = console().decks;
  d.last_error_end_of_play = send("seek %s to start", deck.alias);
  deck.state = decks::stopped;
  decks::update_wave_position(deck);
  if (deck.auto_repeat && !list_play) {
    d.last_error_end_of_play = send("play %s notify", deck.alias, hwnd);
    deck.state = decks::playing;
  }
  // The list moves on by the current wave deck's flags, whichever deck ended.
  if ((d.list_play_deck1 && d.list_advance_deck1 && d.current_wave_deck == 1) ||
      (d.list_play_deck2 && d.list_advance_deck2 && d.current_wave_deck == 2)) {
    ++d.wave_list_position;
    PostMessageA(hwnd, WM_COMMAND, cmd::wave_play, 0);
  }
}

// What the tick follows: a held button's steps, the positions of what plays or records, and
// the CD player's disc and door while it has a drive. With none of them there is nothing to
// follow, and the console does not wake four times a second to find that out.
bool tick_needed() {
  const auto& c = console();
  const auto& d = c.decks;
  return c.ui.repeat || d.midi.state == decks::playing || d.deck1.state == decks::playing ||
         d.deck2.state == decks::playing || d.deck2.state == decks::recording ||
         (c.shell.panels.cd && c.cd.device_open);
}

}  // namespace

void wake_tick(HWND hwnd, UINT message) {
  auto& s = console().shell;
  if (s.tick_timer || hwnd != s.window || !IsWindow(hwnd)) return;
  switch (message) {
    case WM_TIMER:
    case WM_PAINT:
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_ENDSESSION:
      return;
    default:
      break;
  }
  s.tick_timer = SetTimer(hwnd, tick_timer_id, tick_period_ms, tick);
}

void tick(HWND hwnd, UINT, UINT_PTR, DWORD) {
  const auto& panels = console().shell.panels;
  auto& d = console().decks;
  if (console().ui.repeat) ui::held_button_step();
  if (panels.midi && d.midi.state == decks::playing) decks::update_midi_position();
  if (panels.wave) {
    if (d.deck1.state == decks::playing) decks::update_wave_position(d.deck1);
    if (d.deck2.state == decks::playing || d.deck2.state == decks::recording)
      decks::update_wave_position(d.deck2);
  }
  if (panels.cd) cd::tick();
  report_media_session();
  ui::describe_face();
  if (!tick_needed()) {
    KillTimer(hwnd, tick_timer_id);
    console().shell.tick_timer = 0;
  }
}

LRESULT on_mci_notify(HWND hwnd, UINT, WPARAM wparam, LPARAM lparam) {
  unsigned id = LOWORD(static_cast<std::uintptr_t>(lparam));
  if (id == 0) return 0;  // no device has id 0; a closed deck keeps 0
  if (wparam == MCI_NOTIFY_FAILURE) {
    device_failed(hwnd, id);
    return 0;
  }
  if (wparam != MCI_NOTIFY_SUCCESSFUL) return 0;  // cut short: nothing follows
  auto& d = console().decks;
  if (id == d.midi.device_id) {
    d.last_error_end_of_play = send("seek %s to start", d.midi.alias);
    d.midi.state = decks::stopped;
    decks::update_midi_position();
    if (d.midi.auto_repeat && !d.list_play_midi) {
      d.last_error_end_of_play = send("play %s notify", d.midi.alias, hwnd);
      d.midi.state = decks::playing;
    }
    if (d.list_play_midi && d.midi.list_advance) {
      ++d.midi.list_position;
      PostMessageA(hwnd, WM_COMMAND, cmd::midi_play, 0);
    }
  }
  if (id == d.deck1.device_id) wave_deck_ended(hwnd, d.deck1, d.list_play_deck1);
  else if (id == d.deck2.device_id) wave_deck_ended(hwnd, d.deck2, d.list_play_deck2);
  if (id == console().cd.device_id) cd::end_of_play(hwnd);
  return 0;
}

}  // namespace shell
