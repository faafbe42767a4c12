// The items, selection and caret of a list box (and of a combo box's list), with the rules of
// the LB_ messages: sorted insertion, single or multiple selection, a caret that stays at its
// index when lines come and go. Shared by both backends; no toolkit in here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

namespace platform::dialogs {

class ListModel {
 public:
  enum class Selection { single, multiple, extended, none };

  struct Item {
    std::string text;
    bool selected = false;
    LPARAM data = 0;
    // How a view shows the line (a folder tree indents its levels); no effect on the model.
    int indent = 0;
    enum class Icon { none, open_folder, folder, drive, file } icon = Icon::none;
  };

  ListModel() = default;
  ListModel(bool sorted, Selection selection) : sorted_(sorted), selection_(selection) {}

  bool sorted() const { return sorted_; }
  Selection selection_mode() const { return selection_; }
  bool multiple() const { return selection_ == Selection::multiple || selection_ == Selection::extended; }

  int count() const { return static_cast<int>(items_.size()); }
  bool valid(int index) const { return index >= 0 && index < count(); }
  const Item& item(int index) const { return items_[static_cast<std::size_t>(index)]; }
  Item& item(int index) { return items_[static_cast<std::size_t>(index)]; }
  const std::vector<Item>& items() const { return items_; }

  // Adds a line at its sorted place (sorted list) or at the end; returns its index.
  int add(std::string text);
  // Inserts a line at `index` (-1: at the end), never sorted; LB_ERR when index is past the end.
  int insert(int index, std::string text);
  // Deletes a line; returns the number left, or LB_ERR.
  int remove(int index);
  void clear();

  // The first line after `start` (-1: from the top) whose text equals `text` (exact) or begins
  // with it, without regard to case, searching round to `start`; LB_ERR when none does.
  int find(int start, std::string_view text, bool exact) const;

  // Single selection: the selected line or -1. With multiple selection, the caret line.
  int current() const;
  // Single selection: selects a line (-1 selects none) and puts the caret on it.
  bool set_current(int index);
  bool selected(int index) const { return valid(index) && item(index).selected; }
  // Multiple selection: selects or deselects a line, or every line with index -1. Selecting a
  // line puts the caret on it.
  bool set_selected(int index, bool on);
  int selected_count() const;
  std::vector<int> selected_items() const;

  int caret() const { return caret_; }
  bool set_caret(int index);
  int anchor() const { return anchor_; }
  void set_anchor(int index) { anchor_ = index; }
  int top() const { return top_; }
  bool set_top(int index);

  // Counts every change a view shows: lines (content) and selection or caret (state).
  unsigned content_revision() const { return content_revision_; }
  unsigned state_revision() const { return state_revision_; }
  void touch_content() { ++content_revision_; }
  void touch_state() { ++state_revision_; }

 private:
  void fix_after_removal(int index);

  bool sorted_ = false;
  Selection selection_ = Selection::single;
  std::vector<Item> items_;
  int caret_ = 0;
  int anchor_ = -1;
  int top_ = 0;
  unsigned content_revision_ = 0;
  unsigned state_revision_ = 0;
};

// Compares two lines as a sorted list orders them: without regard to case.
int compare_lines(std::string_view a, std::string_view b);

}  // namespace platform::dialogs
