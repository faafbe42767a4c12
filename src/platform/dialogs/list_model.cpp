/*
 * Keeps a list box's lines in a vector, together with the caret, anchor and top indexes and two
 * revision counters, and applies the list box's rules as lines are added, removed, found and
 * selected. Each change to the lines bumps the content revision, and each change to selection,
 * caret or top bumps the state revision, so a view can tell what to redraw by comparing counters.
 * Sorted adding and searching both order lines with compare_lines, without regard to case.
 */
#include "platform/dialogs/list_model.h"

#include <algorithm>
#include <cctype>

namespace platform::dialogs {

// Lowers each byte as an unsigned char, so bytes above 127 are not sign-extended; when one line is
// a prefix of the other the shorter sorts first, e.g. "abc" against "ABCd" gives -1 and "Abc"
// against "aBC" gives 0.
int compare_lines(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i]));
    int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int ListModel::add(std::string text) {
  int index = count();
  if (sorted_) {
    // After the lines that sort before it or equal it: equal lines keep their order of adding.
    auto at = std::upper_bound(items_.begin(), items_.end(), text,
                               [](const std::string& t, const Item& i) {
                                 return compare_lines(t, i.text) < 0;
                               });
    // With lines "a", "b", "B", "c", adding "b" gives index 3: upper_bound passes both equal
    // lines.
    index = static_cast<int>(at - items_.begin());
  }
  return insert(index, std::move(text));
}

int ListModel::insert(int index, std::string text) {
  if (index == -1) index = count();
  if (index < 0 || index > count()) return static_cast<int>(LB_ERR);
  Item item;
  item.text = std::move(text);
  items_.insert(items_.begin() + index, std::move(item));
  // The caret keeps its index, as the list box does, except that the first line takes it.
  if (count() == 1) caret_ = 0;
  // The anchor moves down with its line when the new line goes at or above it; -1 stays -1, since
  // index is at least 0 here.
  if (anchor_ >= index) ++anchor_;
  touch_content();
  touch_state();
  return index;
}

int ListModel::remove(int index) {
  if (!valid(index)) return static_cast<int>(LB_ERR);
  items_.erase(items_.begin() + index);
  fix_after_removal(index);
  touch_content();
  touch_state();
  return count();
}

void ListModel::fix_after_removal(int index) {
  if (caret_ >= count()) caret_ = std::max(count() - 1, 0);
  if (anchor_ == index) anchor_ = -1;
  else if (anchor_ > index) --anchor_;
  if (top_ >= count()) top_ = std::max(count() - 1, 0);
}

void ListModel::clear() {
  items_.clear();
  caret_ = 0;
  anchor_ = -1;
  top_ = 0;
  touch_content();
  touch_state();
}

int ListModel::find(int start, std::string_view text, bool exact) const {
  int n = count();
  if (n == 0) return static_cast<int>(LB_ERR);
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    // Wraps modulo n, so `start` itself is tried last: with 3 lines and start 1 the order is 2, 0,
    // 1.
    int i = (start + k) % n;
    const std::string& line = item(i).text;
    if (exact) {
      if (compare_lines(line, text) == 0) return i;
    } else if (line.size() >= text.size() && compare_lines(std::string_view(line).substr(0, text.size()), text) == 0) {
      return i;
    }
  }
  return static_cast<int>(LB_ERR);
}

int ListModel::current() const {
  if (multiple()) return count() ? caret_ : -1;
  for (int i = 0; i < count(); ++i)
    if (item(i).selected) return i;
  return -1;
}

bool ListModel::set_current(int index) {
  // In multiple modes the selection goes through set_selected, and a none list keeps no selection;
  // -1 clears every line but leaves the caret where it was.
  if (multiple() || selection_ == Selection::none) return false;
  if (index != -1 && !valid(index)) return false;
  for (auto& i : items_) i.selected = false;
  if (index >= 0) {
    item(index).selected = true;
    caret_ = index;
  }
  touch_state();
  return true;
}

bool ListModel::set_selected(int index, bool on) {
  if (!multiple()) return false;
  if (index == -1) {
    // Index -1 changes every line but moves neither caret nor anchor; deselecting one line leaves
    // them too.
    for (auto& i : items_) i.selected = on;
  } else {
    if (!valid(index)) return false;
    item(index).selected = on;
    if (on) {
      caret_ = index;
      anchor_ = index;
    }
  }
  touch_state();
  return true;
}

int ListModel::selected_count() const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                        [](const Item& i) { return i.selected; }));
}

std::vector<int> ListModel::selected_items() const {
  std::vector<int> out;
  for (int i = 0; i < count(); ++i)
    if (item(i).selected) out.push_back(i);
  return out;
}

bool ListModel::set_caret(int index) {
  if (!valid(index)) return false;
  caret_ = index;
  touch_state();
  return true;
}

bool ListModel::set_top(int index) {
  if (!valid(index)) return false;
  top_ = index;
  touch_state();
  return true;
}

}  // namespace platform::dialogs
