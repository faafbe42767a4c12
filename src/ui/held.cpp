// Held buttons: they act once per tick while pressed, never on a click.
#include <array>

#include "cd/cd.h"
#include "decks/decks.h"
#include "decks/midi_deck.h"
#include "mixer/mixer.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/shell.h"
#include "ui/buttons.h"
#include "ui/buttons_internal.h"

namespace ui {
namespace {

using Operation = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct HeldRow {
  int command;
  Operation operation;
};

const std::array<HeldRow, 14> held_rows{{
    {cmd::balance_left, mixer::held_balance_step},   // balance step to the left, selected channel
    {cmd::balance_right, mixer::held_balance_step},  // balance step to the right, selected channel
    {cmd::midi_step_back, decks::on_midi_step},     // MIDI deck step back
    {cmd::midi_step_forward, decks::on_midi_step},  // MIDI deck step forward
    {cmd::midi_volume_down, mixer::held_volume_step<mixer::midi, mixer::Direction::down>},  // volume down, MIDI channel
    {cmd::midi_volume_up, mixer::held_volume_step<mixer::midi, mixer::Direction::up>},    // volume up, MIDI channel
    {cmd::wave_step_back, decks::on_wave_step},     // wave step back
    {cmd::wave_step_forward, decks::on_wave_step},  // wave step forward
    {cmd::wave_volume_down, mixer::held_volume_step<mixer::wave, mixer::Direction::down>},  // volume down, wave channel
    {cmd::wave_volume_up, mixer::held_volume_step<mixer::wave, mixer::Direction::up>},    // volume up, wave channel
    {cmd::cd_rewind, cd::on_rewind},              // CD back 5 seconds while playing
    {cmd::cd_fast_forward, cd::on_fast_forward},  // CD forward 5 seconds while playing
    {cmd::cd_volume_down, mixer::held_volume_step<mixer::cd, mixer::Direction::down>},    // volume down, CD channel
    {cmd::cd_volume_up, mixer::held_volume_step<mixer::cd, mixer::Direction::up>},      // volume up, CD channel
}};

const HeldRow* held_row(int command) {
  for (const HeldRow& r : held_rows)
    if (r.command == command) return &r;
  return nullptr;
}

}  // namespace

void feed_held_state(int command, unsigned action, unsigned state) {
  auto& ui = console().ui;
  if (action == ODA_DRAWENTIRE) return;
  if (held_row(command) && action == ODA_SELECT) {
    if (state & ODS_SELECTED) {
      ui.repeat = 1;
      ui.held_command = command;
    } else {
      ui.repeat = 0;
    }
    return;
  }
  ui.repeat = 0;  // a focus change, or any other button pressed or released
}

void held_button_step() {
  auto& ui = console().ui;
  if (!ui.repeat) return;
  const HeldRow* row = held_row(ui.held_command);
  if (!row) return;
  row->operation(console().shell.window, WM_COMMAND, static_cast<WPARAM>(ui.held_command), 0);
}

}  // namespace ui
