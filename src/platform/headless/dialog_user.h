// The scripted user of a dialog in the headless backend: looks at the controls and acts on
// them as a person would with the mouse and keyboard, through the same user actions the
// desktop's widgets use. Each action runs what it causes before it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace platform {

class DialogUser {
 public:
  DialogUser(HeadlessBackend& backend, HWND dialog) : backend_(backend), dialog_(dialog) {}

  HWND dialog() const { return dialog_; }
  HWND item(int id) const { return GetDlgItem(dialog_, id); }
  int template_id() const;
  std::string caption() const;
  bool open() const;  // not yet ended

  // ---- looking ----
  std::string text(int id) const;
  bool checked(int id) const;
  bool visible(int id) const;
  bool enabled(int id) const;
  bool focused(int id) const;
  std::vector<std::string> items(int id) const;  // list or combo box lines
  std::vector<int> selection(int id) const;      // selected lines of a list box
  int caret(int id) const;
  int current(int id) const;  // the selected line of a single-selection list or a combo box

  // ---- acting ----
  void click(int id);
  void type(int id, const std::string& text);  // replaces the edit's text
  void click_item(int id, int index);
  void double_click_item(int id, int index);
  void choose(int id, int index);  // opens the combo box, picks the line, closes it
  void focus(int id);
  void enter();
  void escape();
  void close();
  void wait(std::uint32_t ms);

  HeadlessBackend& backend() { return backend_; }

 private:
  dialogs::Control* control(int id) const;
  void pump();

  HeadlessBackend& backend_;
  HWND dialog_;
};

}  // namespace platform
