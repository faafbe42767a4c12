// The dialog manager's records, shared by its parts (controls, user actions, the common
// dialogs). Not for the console.
#pragma once

#include <functional>
#include <string>

#include "platform/dialogs/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources.h"

namespace platform::dialogs {

struct Dialog {
  HWND hwnd = nullptr;
  const DialogResource* resource = nullptr;
  DLGPROC proc = nullptr;
  HWND owner = nullptr;
  BaseUnits units;
  int default_id = IDOK;
  bool ended = false;
  INT_PTR result = 0;
  int unattended_closes = 0;  // how often it was closed because nobody was there to answer
};

Dialog* dialog_of(HWND hwnd);

// A message a control gets from a user action that gives it the keyboard focus; it takes the
// focus when the message is dispatched, so that the focus notices come in queue order.
constexpr UINT user_focus_message = 0xC101;

// What a click does to a button's state: an auto check box toggles, an auto radio button is
// checked and the other auto radio buttons of its group are cleared.
void apply_click(Control& c);
// Opens or closes a combo box's list, telling the parent (posted for a user action).
void set_dropped(Control& c, bool open, bool posted);

// Finds a dialog template of the program's resources by id (MAKEINTRESOURCEA).
const DialogResource* find_dialog_resource(LPCSTR name);
// Makes the dialog and its controls, sends WM_INITDIALOG, runs the modal loop and destroys the
// dialog; returns EndDialog's result.
INT_PTR run_dialog(const DialogResource& resource, HWND owner, DLGPROC proc, LPARAM param);

}  // namespace platform::dialogs
