// What the program list editor shares with the title dialogs it opens: the working text
// buffer, and the dialogs' ids.
#pragma once

#include <string>

#include "platform/win32.h"

namespace cd {

namespace dlg {
// Program list editor (143).
constexpr int editor = 143;
constexpr int title_label = 1023;
constexpr int available_label = 1007;
constexpr int available = 1000;
constexpr int selected_label = 65535;
constexpr int selected = 1001;
constexpr int add = 1002;
constexpr int remove = 1003;
constexpr int up = 1004;
constexpr int down = 1005;
constexpr int program = 1006;
constexpr int available_total = 1008;
constexpr int selected_total = 1009;
constexpr int edit_title = 1018;
// Title dialog (233).
constexpr int title_dialog = 233;
constexpr int title = 1019;
constexpr int tracks = 1020;
// Track description dialog (234).
constexpr int description_dialog = 234;
constexpr int description = 1021;
constexpr int track_label = 1022;
}  // namespace dlg

constexpr int max_program = 128;
constexpr const char* allocation_failed = "Allocate memory failed. Can't save the title information.";

// One text buffer from the global heap, shared by the three dialogs while the editor is open.
// When it cannot grow, the old one stays and `failed` is set until the editor opens again.
struct WorkBuffer {
  HGLOBAL block = nullptr;
  char* text = nullptr;
  int size = 0;
  bool failed = false;

  // Makes room for `bytes`; false (with the message shown, owned by `owner`) when it cannot.
  bool reserve(int bytes, HWND owner);
  void release();
};
WorkBuffer& work_buffer();

// A list line's text through the working buffer; false when the buffer could not grow.
bool read_line(HWND dialog, int list, int index, std::string* out);
// A track's line as the dialogs show it: its number and length, and its stored description
// when the disc is known, else `fallback`.
std::string dialog_track_line(int track, const std::string& fallback = {});
// Centres a dialog on the screen.
void centre(HWND dialog);
// True (after telling the person) when `text` holds a line break, which a stored title or
// description cannot carry.
bool refuse_line_break(HWND dialog, const std::string& text, const char* what);

// Runs the title dialog over the editor; true when it ended with OK.
bool run_title_dialog(HWND editor);

}  // namespace cd
