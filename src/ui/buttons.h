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

// Owner-drawn faces, and the held-button state they feed.
LRESULT on_draw_item(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_left_button_down(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_mouse_move(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The first thing of every tick: the held command acts once while its button is pressed.
void held_button_step();

// The record button's face on deck 2, redrawn so that no face redraw hides the record state.
void draw_record_face();

}  // namespace ui
