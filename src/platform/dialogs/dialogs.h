// The dialog manager as the backends see it: who shows dialogs (the presenter), what a dialog
// and its controls hold, the user's actions on them, and the modal loop. The console uses the
// Windows calls of platform/win32_dialogs.h instead.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs/controls.h"
#include "platform/win32.h"

class QFont;

namespace platform::dialogs {

// Pixels per 4 horizontal and per 8 vertical dialog units: the average character width and
// the height of the dialog's font.
struct BaseUnits {
  int x = 6;
  int y = 13;
};
BaseUnits base_units(const char* face, int points);
// The font a dialog's controls are drawn with (a metric-compatible stand-in for its face).
QFont dialog_font(const char* face, int points);

// A plain open or save dialog as asked for, and the answer.
struct FileRequest {
  enum class Mode { open, save } mode = Mode::open;
  HWND owner = nullptr;
  std::string title;  // empty: the dialog's own ("Open", "Save As")
  struct Filter {
    std::string description;
    std::string patterns;  // "*.mid;*.rmi"
  };
  std::vector<Filter> filters;
  int filter_index = 0;     // 0-based
  std::string folder;       // where it starts
  std::string file_name;    // the name it starts with
  DWORD flags = 0;          // OFN_
};
struct FileAnswer {
  std::string path;  // absolute
  int filter_index = 0;
};

// Shows dialogs: the desktop backend with widgets, the headless backend to a scripted user.
// The backend is the presenter when it implements this interface; otherwise the one installed
// here, else nobody (every dialog is cancelled, no file is chosen).
class Presenter {
 public:
  virtual ~Presenter() = default;
  // A modal dialog was made, with its controls, and is about to run.
  virtual void dialog_opened(HWND) {}
  // The dialog ended and is about to be destroyed.
  virtual void dialog_closed(HWND) {}
  // Records may have changed: bring what is shown up to date.
  virtual void sync() {}
  // The modal loop of `dialog` has nothing to do. A presenter that acts for the user does so
  // here and returns true; one that waits for a person returns false.
  virtual bool dialog_idle(HWND dialog);
  // A plain open or save dialog: false when cancelled.
  virtual bool choose_file(const FileRequest&, FileAnswer*) { return false; }
};
Presenter& presenter();
void install_presenter(std::unique_ptr<Presenter> p);

// ---- dialogs and controls, for views -------------------------------------------------------------
struct DialogInfo {
  int template_id = 0;
  std::string caption;
  const char* font_face = "";
  int font_points = 8;
  BaseUnits units;
  HWND owner = nullptr;
  bool ended = false;
};
bool dialog_info(HWND dialog, DialogInfo* out);
// The open modal dialogs, the innermost last.
std::vector<HWND> open_dialogs();
// A dialog's controls in template order (its tab order).
std::vector<HWND> dialog_controls(HWND dialog);
// Place and size of a window relative to its parent's client area (a dialog: on the screen,
// its client area).
RECT control_rect(HWND control);
RECT dialog_client_rect(HWND dialog);
bool window_enabled(HWND hwnd);

// ---- the user's actions (a view or a scripted user) -------------------------------------------------
// Each changes the control's record at once and posts what the control tells its dialog, as
// the mouse or the keyboard would.
void user_click(HWND button);
void user_set_text(HWND edit, const std::string& text);
// A click on a list line: selects it (single), toggles it (multiple) or selects only it
// (extended); the caret goes there.
void user_click_item(HWND list, int index);
// A view's own selection after the user changed it.
void user_set_selection(HWND list, const std::vector<int>& selected, int caret);
void user_set_caret(HWND list, int caret);
// The second click of a double click on a list line (the first was user_click_item).
void user_double_click_item(HWND list);
void user_choose(HWND combo, int index);
void user_drop(HWND combo, bool open);
void user_focus(HWND control);
void user_enter(HWND dialog);   // the Enter key: the default button
void user_escape(HWND dialog);  // the Escape key: IDCANCEL
void user_close(HWND dialog);   // the window's close button

// ---- the modal loop ---------------------------------------------------------------------------------
// Dispatches posted messages and due timers, waiting between them, until `done` is true (or
// WM_QUIT comes, which is posted again). `dialog`, when given, is the dialog the loop belongs
// to, for the presenter's idle turn.
void run_modal_loop(const std::function<bool()>& done, HWND dialog = nullptr);
// Dispatches what is queued now while `dialog` is open.
void pump_dialog(HWND dialog);

}  // namespace platform::dialogs
