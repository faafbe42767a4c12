// The dialog controls of the layer: each control window has a record with its state (text,
// check, list), which its window procedure keeps by the rules of the Windows messages. The
// backends show these records and act on them as the user; the console only sends messages.
#pragma once

#include <string>

#include "platform/dialogs/list_model.h"
#include "platform/win32.h"

namespace platform::dialogs {

enum class ControlKind { static_text, edit, push_button, check_box, radio_button, group_box,
                         list_box, combo_box };

struct Control {
  HWND hwnd = nullptr;
  ControlKind kind = ControlKind::static_text;
  int id = 0;
  DWORD style = 0;
  bool automatic = false;  // auto check box, auto radio button
  bool default_button = false;
  std::string text;        // static, edit and button text; a combo box shows its selection
  int check = BST_UNCHECKED;
  std::size_t limit = 30000;  // edit: at most this many characters
  int selection_start = 0;    // edit: the selected characters
  int selection_end = 0;
  ListModel list;             // list box, and the list of a combo box
  bool dropped = false;       // combo box: its list is open
  // The control was told it has the focus (WM_SETFOCUS) without holding it: a view moves the
  // keyboard focus there.
  bool focus_wanted = false;
  unsigned text_revision = 0;   // text or check changed
};

// The record of a control window, or null.
Control* control_of(HWND hwnd);
// Makes a control window of the class `class_name` ("STATIC", "EDIT", "BUTTON", "LISTBOX",
// "COMBOBOX") in a dialog, as a dialog template item describes it (rectangle in pixels).
HWND create_control(HWND dialog, const char* class_name, const char* text, int id, DWORD style,
                    const RECT& pixels);
// Sends WM_COMMAND with a control's notification code to its parent.
void notify_parent(Control& c, WORD code);
// Sets a control's text as the program would (WM_SETTEXT), telling the view.
void set_control_text(Control& c, std::string text);

}  // namespace platform::dialogs
