// The panels' owner-drawn child buttons, their faces, the hot spots the console hit-tests
// itself, and the held buttons that act once per tick.
#pragma once

#include "platform/win32.h"

namespace ui {

// Creates the buttons of the shown panels (start-up). False on the first failure.
bool create_child_buttons();
// After a panel switch: destroys, moves or creates the media panels' groups and moves the close
// button. False when a group could not be created (the re-lay stops there).
bool relay_child_buttons();

// A hot spot's answer to a client point.
struct Hit {
  int command;
  int parameter;
};
bool hit_test(int x, int y, Hit* hit);
// The hot spots in scan order: row `row`'s panel (0 mixer, 1 MIDI, 2 wave, 3 CD), what it
// sends and its client rectangle. False when the row does not answer (its panel is off).
int hot_spot_count();
bool hot_spot_place(int row, int* panel, Hit* hit, RECT* area);

// ---- the keyboard's way round the face (keyboard.cpp) -----------------------------------------
// Each hot spot has a stand-in: a child button that takes the focus in the hot spot's place,
// paints nothing and lets the mouse through; pressed, it does what a click on the hot spot does.
// Made, moved and destroyed with the panels, and put in the order Tab walks.
void place_stand_ins();
// A stand-in's command: the hot spot's command and parameter. False for any other id.
bool stand_in_hit(int id, Hit* hit);
// The window style and name of a face button or stand-in.
DWORD tab_stop_style(int id);
const char* name_of(int id);
// Shift+F10 or the menu key: the menu of the deck (or MIDI panel) that has the focus.
LRESULT on_context_menu(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The focus mark on a button or stand-in, when the owner-draw state asks for one.
void draw_focus_mark(const DRAWITEMSTRUCT& item);

// Owner-drawn faces, and the held-button state they feed.
LRESULT on_draw_item(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_left_button_down(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_mouse_move(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The first thing of every tick: the held command acts once while its button is pressed.
void held_button_step();

// The record button's face on deck 2, redrawn so that no face redraw hides the record state.
void draw_record_face();

}  // namespace ui
