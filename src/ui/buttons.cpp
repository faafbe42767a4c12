// The child buttons: their groups, the face table, creating and re-laying them, and drawing
// their faces.
#include "ui/buttons.h"

#include <array>
#include <span>

#include "shell/commands.h"
#include "shell/console.h"
#include "ui/bitmaps.h"
#include "ui/buttons_internal.h"

namespace ui {
namespace {

// One button's looks: the bitmap resource ids of its up and down faces and its size in pixels,
// found by its command id.
struct Face {
  int command;
  int up;
  int down;
  int width;
  int height;
};

// Every button's faces: up and down bitmaps, and the size of both the face and the window.
constexpr std::array<Face, 45> faces{{
    {cmd::minimize,          144, 145, 19, 13},
    {cmd::close,             110, 111, 28, 15},
    {cmd::midi_panel,        154, 155, 22, 15},
    {cmd::wave_panel,        152, 153, 22, 15},
    {cmd::cd_panel,          150, 151, 22, 15},
    {cmd::mixer_mute,        164, 165, 22, 15},
    {cmd::mixer_3d,          264, 265, 22, 15},
    {cmd::volume_up,         156, 160, 32, 16},
    {cmd::volume_down,       157, 161, 31, 16},
    {cmd::balance_left,      158, 162, 33, 16},
    {cmd::balance_right,     159, 163, 33, 16},
    {cmd::channel_previous,  167, 168, 37, 15},
    {cmd::channel_next,      169, 170, 36, 15},
    {cmd::midi_menu,         214, 215, 35, 25},
    {cmd::midi_stop,         216, 217, 31, 25},
    {cmd::midi_pause,        218, 219, 31, 25},
    {cmd::midi_play,         220, 221, 33, 25},
    {cmd::midi_step_back,    222, 223, 29, 17},
    {cmd::midi_step_forward, 224, 225, 26, 17},
    {cmd::midi_volume_down,  226, 227, 26, 17},
    {cmd::midi_volume_up,    228, 229, 28, 17},
    {cmd::wave_record,       171, 172, 30, 15},
    {cmd::wave_stop,         173, 174, 26, 15},
    {cmd::wave_play,         175, 176, 51, 15},
    {cmd::wave_step_back,    177, 178, 28, 15},
    {cmd::wave_step_forward, 179, 180, 26, 15},
    {cmd::wave_volume_down,  181, 182, 25, 15},
    {cmd::wave_volume_up,    183, 184, 28, 15},
    {cmd::wave_switch_deck,  299, 300, 21, 16},
    {cmd::recording_volume,  301, 302, 21, 16},
    {cmd::sync_record,       253, 254, 79, 14},
    {cmd::cd_play,           102, 103, 51, 27},
    {cmd::cd_stop,           104, 105, 51, 27},
    {cmd::cd_pause,          106, 107, 52, 27},
    {cmd::cd_eject,          108, 109, 55, 27},
    {cmd::cd_previous,       113, 114, 21, 16},
    {cmd::cd_next,           113, 114, 21, 16},
    {cmd::cd_rewind,         113, 114, 21, 16},
    {cmd::cd_fast_forward,   113, 114, 21, 16},
    {cmd::cd_volume_down,    113, 114, 21, 16},
    {cmd::cd_volume_up,      113, 114, 21, 16},
    {cmd::cd_edit,           130, 131, 53, 25},
    {cmd::cd_program,        132, 133, 51, 25},
    {cmd::cd_random,         135, 134, 51, 25},
    {cmd::cd_repeat,         136, 137, 53, 25},
}};

// The record face drawn over deck 2 sits at (370, 90) from the wave panel's top and has the
// wave_record face's size. Resource 171 is that button's up face, and 260 is the face shown while
// deck 2 records.
constexpr int record_face_x = 370;
constexpr int record_face_y = 90;
constexpr int record_face_width = 30;
constexpr int record_face_height = 15;
constexpr int record_face_up = 171;
constexpr int record_face_recording = 260;

const Face* face_of(int command) {
  for (const Face& f : faces)
    if (f.command == command) return &f;
  return nullptr;
}

// The command id goes in as the control id, so WM_COMMAND's low word and DRAWITEMSTRUCT's CtlID
// both carry it back. The row's y is counted from its panel's top.
HWND create_button(const ButtonRow& row, int top) {
  const auto& s = console().shell;
  // The window text is the button's name, which the desktop's assistive tools read; a tab
  // stop, so that the keyboard reaches it.
  return CreateWindowExA(0, "BUTTON", name_of(row.command), tab_stop_style(row.command), row.x,
                         top + row.y, row.width, row.height, s.window,
                         reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(row.command)),
                         s.instance, nullptr);
}

// Creates a group's rows in order; a group that exists already succeeds at once.
bool create_group(std::span<ButtonRow> group, int top) {
  // Whether a group exists is read from its first row alone. On a failure, the rows made before it
  // keep their windows.
  if (group.front().window) return true;
  for (ButtonRow& row : group) {
    row.window = create_button(row, top);
    if (!row.window) return false;
  }
  return true;
}

void destroy_group(std::span<ButtonRow> group) {
  // A group whose first row has no window is taken as already gone.
  if (!group.front().window) return;
  for (ButtonRow& row : group) {
    DestroyWindow(row.window);
    row.window = nullptr;
  }
}

void move_group(std::span<ButtonRow> group, int top) {
  // Only the position changes: SWP_NOSIZE keeps each button's size, and SWP_NOZORDER keeps its
  // place in the order Tab walks.
  for (ButtonRow& row : group)
    SetWindowPos(row.window, nullptr, row.x, top + row.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void move_close_button() {
  auto& b = console().ui.buttons;
  // The close button is placed close_button_rise from the foot's current top, which is read again
  // on every call.
  SetWindowPos(b.close.window, nullptr, b.close.x, console().ui.tops.foot + close_button_rise, 0,
               0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

bool create_child_buttons() {
  auto& b = console().ui.buttons;
  const auto& panels = console().shell.panels;
  const auto& tops = console().ui.tops;
  // The mixer layout is set from three_d_available before the mixer group is made.
  b.set_mixer_layout(console().mixer.three_d_available != 0);
  // Groups are made from the top down: minimize, the mixer, the shown media panels, then close.
  // The first failure returns false and leaves the buttons made so far in place.
  if (!create_group(std::span(&b.minimize, 1), tops.mixer)) return false;
  if (!create_group(b.mixer_group(), tops.mixer)) return false;
  if (panels.midi && !create_group(b.midi, tops.midi)) return false;
  if (panels.wave && !create_group(b.wave, tops.wave)) return false;
  if (panels.cd && !create_group(b.cd, tops.cd)) return false;
  if (!create_group(std::span(&b.close, 1), tops.foot + close_button_rise)) return false;
  place_stand_ins();
  return true;
}

bool relay_child_buttons() {
  auto& b = console().ui.buttons;
  const auto& panels = console().shell.panels;
  const auto& tops = console().ui.tops;
  struct Group {
    std::span<ButtonRow> rows;
    int on;
    int top;
  };
  // Only the three media panels change; minimize and the mixer group stay as they are. A panel
  // that is off is destroyed, one that is on with windows moves to its new top, and one that is on
  // without windows is created. For example, switching the wave panel off and the CD panel on
  // destroys the wave row and creates the CD row.
  const Group groups[] = {{b.midi, panels.midi, tops.midi},
                          {b.wave, panels.wave, tops.wave},
                          {b.cd, panels.cd, tops.cd}};
  for (const Group& g : groups) {
    if (!g.on) destroy_group(g.rows);
    else if (g.rows.front().window) move_group(g.rows, g.top);
    else if (!create_group(g.rows, g.top)) return false;
  }
  // Reached only once every group has been handled without a failure.
  move_close_button();
  place_stand_ins();
  return true;
}

LRESULT on_draw_item(HWND, UINT, WPARAM, LPARAM lparam) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
  // The control id is the command id given at creation.
  const Face* face = face_of(static_cast<int>(item->CtlID));
  if (!face) {
    draw_focus_mark(*item);  // a hot spot's stand-in: the mark is all it draws
    return TRUE;
  }
  // The down face shows only for a selection change while the button is pressed; a full redraw or
  // a focus change draws the up face.
  bool down = item->itemAction == ODA_SELECT && (item->itemState & ODS_SELECTED);
  copy_bitmap(item->hDC, down ? face->down : face->up, 0, 0, face->width, face->height);
  feed_held_state(static_cast<int>(item->CtlID), item->itemAction, item->itemState);
  // A button redraw may paint over the record face, so that face is drawn again after every button
  // redraw while the wave panel is shown.
  if (console().shell.panels.wave) draw_record_face();
  // The focus mark is drawn last so that nothing drawn after it covers it.
  draw_focus_mark(*item);
  return TRUE;
}

void draw_record_face() {
  int face = console().decks.deck2.state == decks::recording ? record_face_recording
                                                             : record_face_up;
  copy_bitmap_to_window(face, record_face_x, console().ui.tops.wave + record_face_y,
                        record_face_width, record_face_height);
  // The record button keeps its focus mark under the face drawn over it.
  HWND record = console().ui.buttons.wave[0].window;
  // The record face is drawn on the window DC over the button, so a focused record button gets its
  // mark drawn again on its own DC.
  if (record && GetFocus() == record) {
    DRAWITEMSTRUCT item{};
    // The window's UI state decides whether the mark is hidden: with UISF_HIDEFOCUS set, the item
    // also carries ODS_NOFOCUSRECT.
    item.itemState = ODS_FOCUS | (SendMessageA(console().shell.window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS
                                      ? ODS_NOFOCUSRECT : 0);
    item.hDC = GetDC(record);
    GetClientRect(record, &item.rcItem);
    draw_focus_mark(item);
    ReleaseDC(record, item.hDC);
  }
}

}  // namespace ui
