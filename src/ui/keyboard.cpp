// The face from the keyboard: the order Tab walks, the names of the buttons, the hot spots'
// stand-ins, the focus mark and the deck menus that Shift+F10 and the menu key open. Moving
// the focus, pressing with Space or Enter and hiding the mark until the keyboard is used are
// the platform's; this file adds only what is the console's own.
#include <array>
#include <cstdio>
#include <span>

#include "shell/commands.h"
#include "shell/console.h"
#include "ui/buttons.h"
#include "ui/describe.h"

namespace ui {
namespace {

// Stand-in ids: the first plus the hot spot's row.
constexpr int deck1_slot = stand_in_first + 0;
constexpr int deck1_display = stand_in_first + 1;
constexpr int deck2_slot = stand_in_first + 2;
constexpr int deck2_display = stand_in_first + 3;
constexpr int midi_note = stand_in_first + 4;
constexpr int midi_display = stand_in_first + 5;
constexpr int first_channel = stand_in_first + 6;  // master, MIDI, wave, CD, line-in, microphone

// The walk, panel by panel, top to bottom and left to right within each: the mixer's window
// button and channel labels, its switch column, then its channel buttons; each deck's slot and
// display before the transport; the CD's mode buttons before its transport. The first of each
// panel starts a group, which the arrows go round.
constexpr int mixer_walk[] = {
    cmd::minimize,      first_channel + 0,  first_channel + 1, first_channel + 2,
    first_channel + 3,  first_channel + 4,  first_channel + 5, cmd::mixer_3d,
    cmd::midi_panel,    cmd::wave_panel,    cmd::cd_panel,     cmd::mixer_mute,
    cmd::balance_left,  cmd::volume_up,     cmd::volume_down,  cmd::balance_right,
    cmd::channel_previous, cmd::channel_next,
};
constexpr int midi_walk[] = {
    midi_display,        midi_note,              cmd::midi_stop,        cmd::midi_pause,
    cmd::midi_play,      cmd::midi_step_back,    cmd::midi_step_forward, cmd::midi_volume_down,
    cmd::midi_volume_up,
};
constexpr int wave_walk[] = {
    deck1_slot,          deck1_display,          deck2_slot,            deck2_display,
    cmd::sync_record,    cmd::recording_volume,  cmd::wave_step_back,   cmd::wave_step_forward,
    cmd::wave_volume_down, cmd::wave_volume_up,  cmd::wave_switch_deck, cmd::wave_record,
    cmd::wave_stop,      cmd::wave_play,
};
constexpr int cd_walk[] = {
    cmd::cd_edit,        cmd::cd_program,        cmd::cd_random,        cmd::cd_repeat,
    cmd::cd_previous,    cmd::cd_next,           cmd::cd_rewind,        cmd::cd_fast_forward,
    cmd::cd_volume_down, cmd::cd_volume_up,      cmd::cd_eject,         cmd::cd_stop,
    cmd::cd_pause,       cmd::cd_play,
};
constexpr int foot_walk[] = {cmd::close};
constexpr std::span<const int> walk[] = {mixer_walk, midi_walk, wave_walk, cd_walk, foot_walk};

// Names as a person hears them. A name with %s takes the current wave deck ("Deck 1") or the
// selected mixer channel ("Wave"): the button acts on that one.
struct Name {
  int id;
  const char* text;
};
constexpr Name names[] = {
    {cmd::minimize, "Minimize"},
    {cmd::close, "Close"},
    {cmd::mixer_3d, "3D effect"},
    {cmd::midi_panel, "MIDI panel on"},
    {cmd::wave_panel, "Wave panel on"},
    {cmd::cd_panel, "CD panel on"},
    {cmd::mixer_mute, "Mixer: %s mute"},
    {cmd::volume_up, "Mixer: %s volume up"},
    {cmd::volume_down, "Mixer: %s volume down"},
    {cmd::balance_left, "Mixer: %s balance left"},
    {cmd::balance_right, "Mixer: %s balance right"},
    {cmd::channel_previous, "Mixer: Previous channel"},
    {cmd::channel_next, "Mixer: Next channel"},
    {first_channel + 0, "Mixer: Master channel"},
    {first_channel + 1, "Mixer: MIDI channel"},
    {first_channel + 2, "Mixer: Wave channel"},
    {first_channel + 3, "Mixer: CD channel"},
    {first_channel + 4, "Mixer: Line-in channel"},
    {first_channel + 5, "Mixer: Microphone channel"},
    {midi_display, "MIDI: Show information"},
    {midi_note, "MIDI: Menu"},
    {cmd::midi_stop, "MIDI: Stop"},
    {cmd::midi_pause, "MIDI: Pause"},
    {cmd::midi_play, "MIDI: Play"},
    {cmd::midi_step_back, "MIDI: Rewind"},
    {cmd::midi_step_forward, "MIDI: Fast forward"},
    {cmd::midi_volume_down, "MIDI: Volume down"},
    {cmd::midi_volume_up, "MIDI: Volume up"},
    {deck1_slot, "Deck 1: Menu"},
    {deck1_display, "Deck 1: Show information"},
    {deck2_slot, "Deck 2: Menu"},
    {deck2_display, "Deck 2: Show information"},
    {cmd::sync_record, "Deck 2: Sync record"},
    {cmd::recording_volume, "Deck 2: Recording volume"},
    {cmd::wave_step_back, "%s: Rewind"},
    {cmd::wave_step_forward, "%s: Fast forward"},
    {cmd::wave_volume_down, "Wave: Volume down"},
    {cmd::wave_volume_up, "Wave: Volume up"},
    {cmd::wave_switch_deck, "Wave: Switch deck"},
    {cmd::wave_record, "Deck 2: Record"},
    {cmd::wave_stop, "%s: Stop"},
    {cmd::wave_play, "%s: Play"},
    {cmd::cd_edit, "CD: Edit"},
    {cmd::cd_program, "CD: Program"},
    {cmd::cd_random, "CD: Random"},
    {cmd::cd_repeat, "CD: Repeat"},
    {cmd::cd_previous, "CD: Previous track"},
    {cmd::cd_next, "CD: Next track"},
    {cmd::cd_rewind, "CD: Rewind"},
    {cmd::cd_fast_forward, "CD: Fast forward"},
    {cmd::cd_volume_down, "CD: Volume down"},
    {cmd::cd_volume_up, "CD: Volume up"},
    {cmd::cd_eject, "CD: Eject"},
    {cmd::cd_stop, "CD: Stop"},
    {cmd::cd_pause, "CD: Pause"},
    {cmd::cd_play, "CD: Play"},
};

constexpr const char* channel_names[] = {"Master", "MIDI", "Wave", "CD", "Line-in", "Microphone"};

bool starts_group(int id) {
  for (std::span<const int> panel : walk)
    if (panel.front() == id) return true;
  return false;
}

bool is_stand_in(int id) { return id >= stand_in_first && id < stand_in_first + stand_in_count; }

HWND window_of(int id) {
  if (is_stand_in(id)) return console().ui.stand_ins[static_cast<std::size_t>(id - stand_in_first)];
  auto& b = console().ui.buttons;
  for (const ButtonRow* row : {&b.minimize, &b.close})
    if (row->command == id) return row->window;
  for (std::span<ButtonRow> group : {std::span<ButtonRow>(b.mixer), std::span<ButtonRow>(b.midi),
                                     std::span<ButtonRow>(b.wave), std::span<ButtonRow>(b.cd)})
    for (const ButtonRow& row : group)
      if (row.command == id) return row.window;
  return nullptr;
}

// Puts the face's windows in the order of the walk.
void order_tab_stops() {
  HWND previous = HWND_TOP;
  for (std::span<const int> panel : walk)
    for (int id : panel) {
      HWND w = window_of(id);
      if (!w) continue;
      SetWindowPos(w, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      previous = w;
    }
}

// The menu Shift+F10 opens from a control of the wave or MIDI panel: its deck's.
int menu_for(int id) {
  switch (id) {
    case deck1_slot:
    case deck1_display:
      return cmd::deck1_menu;
    case deck2_slot:
    case deck2_display:
    case cmd::wave_record:
    case cmd::sync_record:
    case cmd::recording_volume:
      return cmd::deck2_menu;
    case midi_note:
    case midi_display:
      return cmd::midi_menu;
    default:
      break;
  }
  for (int w : wave_walk)
    if (w == id) return console().decks.current_wave_deck == 2 ? cmd::deck2_menu : cmd::deck1_menu;
  for (int m : midi_walk)
    if (m == id) return cmd::midi_menu;
  return 0;
}

}  // namespace

DWORD tab_stop_style(int id) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
  if (switches(id)) style |= BS_PUSHLIKE;  // it carries a check
  return starts_group(id) ? style | WS_GROUP : style;
}

const char* name_of(int id) {
  static char text[64];
  for (const Name& n : names) {
    if (n.id != id) continue;
    const auto& c = console();
    const char* wave_deck = c.decks.current_wave_deck == 2 ? "Deck 2" : "Deck 1";
    const char* channel = channel_names[static_cast<std::size_t>(c.mixer.selected) % 6];
    const bool by_deck = id == cmd::wave_step_back || id == cmd::wave_step_forward ||
                         id == cmd::wave_stop || id == cmd::wave_play;
    std::snprintf(text, sizeof text, n.text, by_deck ? wave_deck : channel);
    return text;
  }
  return "";
}

void place_stand_ins() {
  auto& ui = console().ui;
  for (int row = 0; row < stand_in_count; ++row) {
    HWND& w = ui.stand_ins[static_cast<std::size_t>(row)];
    int panel;
    Hit hit;
    RECT area;
    if (!hot_spot_place(row, &panel, &hit, &area)) {
      if (w) DestroyWindow(w);
      w = nullptr;
      continue;
    }
    const int id = stand_in_first + row;
    if (w) {
      SetWindowPos(w, nullptr, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      continue;
    }
    w = CreateWindowExA(WS_EX_TRANSPARENT, "BUTTON", name_of(id), tab_stop_style(id), area.left,
                        area.top, area.right - area.left, area.bottom - area.top,
                        console().shell.window,
                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                        console().shell.instance, nullptr);
  }
  order_tab_stops();
  place_displays();
}

void name_and_check_buttons() {
  for (std::span<const int> panel : walk)
    for (int id : panel) {
      HWND w = window_of(id);
      if (!w) continue;
      SetWindowTextA(w, name_of(id));
      if (const int check = check_of(id); check >= 0) SendMessageA(w, BM_SETCHECK, static_cast<WPARAM>(check), 0);
    }
}

bool stand_in_hit(int id, Hit* hit) {
  if (!is_stand_in(id)) return false;
  int panel;
  RECT area;
  return hot_spot_place(id - stand_in_first, &panel, hit, &area);
}

LRESULT on_context_menu(HWND hwnd, UINT, WPARAM wparam, LPARAM lparam) {
  // Only the keyboard's request (no point): a right click on the face stays as it was.
  if (lparam != -1) return 0;
  const int menu = menu_for(GetDlgCtrlID(reinterpret_cast<HWND>(wparam)));
  if (menu) PostMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(menu), 0);
  return 0;
}

void draw_focus_mark(const DRAWITEMSTRUCT& item) {
  if (!(item.itemState & ODS_FOCUS) || (item.itemState & ODS_NOFOCUSRECT)) return;
  RECT r = item.rcItem;
  // Inside the face's raised edge where there is room; a thin slot is marked whole.
  const int inset = (r.right - r.left >= 12 && r.bottom - r.top >= 12) ? 2 : 0;
  r.left += inset;
  r.top += inset;
  r.right -= inset;
  r.bottom -= inset;
  DrawFocusRect(item.hDC, &r);
}

}  // namespace ui
