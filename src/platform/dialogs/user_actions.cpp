// What the user does to a dialog's controls, shared by the desktop's widgets and the scripted
// user of tests: the control's record changes at once, and what the control tells its dialog
// is posted, as the mouse and keyboard messages behind it would be.
#include <algorithm>

#include "platform/core/internal.h"
#include "platform/dialogs/dialogs_internal.h"

namespace platform::dialogs {
namespace {

// Posted, not sent, so the dialog handles the notice after the action returns, as with real input;
// a control without a parent tells no one.
void post_notice(const Control& c, WORD code) {
  HWND parent = GetParent(c.hwnd);
  if (parent)
    PostMessageA(parent, WM_COMMAND, MAKEWPARAM(c.id, code), reinterpret_cast<LPARAM>(c.hwnd));
}

// A control the user can reach: shown and enabled, in an open dialog.
Control* usable(HWND hwnd) {
  // Null for anything that is not a control record, is hidden or disabled, or sits in a dialog
  // already ended; a parent with no dialog record does not stop it.
  Control* c = control_of(hwnd);
  if (!c || !IsWindowVisible(hwnd) || !window_enabled(hwnd)) return nullptr;
  Dialog* d = dialog_of(GetParent(hwnd));
  if (d && d->ended) return nullptr;
  return c;
}

bool list_notifies(const Control& c) { return (c.style & LBS_NOTIFY) != 0; }

std::string cut_to(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t n = limit;
  // Never in the middle of a UTF-8 sequence.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace

void apply_click(Control& c) {
  if (!c.automatic) return;
  if (c.kind == ControlKind::check_box) {
    // An indeterminate box becomes checked, since only BST_CHECKED turns to unchecked.
    c.check = c.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    ++c.text_revision;
    return;
  }
  if (c.kind != ControlKind::radio_button) return;
  // The group runs from the last control at or before this one that starts a group up to the
  // next one that starts a group.
  core::Window* self = core::window_from(c.hwnd);
  if (!self || !self->parent) return;
  const auto& siblings = self->parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), self);
  auto first = at;
  while (first != siblings.begin() && !((*first)->style & WS_GROUP)) --first;
  auto last = at + 1;
  while (last != siblings.end() && !((*last)->style & WS_GROUP)) ++last;
  for (auto it = first; it != last; ++it) {
    Control* other = control_of(core::handle_of(*it));
    // Only other automatic radio buttons in the range are cleared, and each revision is bumped
    // only on a real change, so views redraw just what changed.
    if (!other || other == &c || other->kind != ControlKind::radio_button || !other->automatic) continue;
    if (other->check != BST_UNCHECKED) {
      other->check = BST_UNCHECKED;
      ++other->text_revision;
    }
  }
  if (c.check != BST_CHECKED) {
    c.check = BST_CHECKED;
    ++c.text_revision;
  }
}

void set_dropped(Control& c, bool open, bool posted) {
  if (c.kind != ControlKind::combo_box || c.dropped == open) return;
  c.dropped = open;
  ++c.text_revision;
  // `posted` queues the notice as user input would; otherwise notify_parent delivers it.
  if (posted) post_notice(c, open ? CBN_DROPDOWN : CBN_CLOSEUP);
  else notify_parent(c, open ? CBN_DROPDOWN : CBN_CLOSEUP);
}

void user_focus(HWND control) {
  // Queued only when the control can be reached and is not focused already, so repeated actions do
  // not pile up focus changes.
  if (usable(control) && GetFocus() != control) PostMessageA(control, user_focus_message, 0, 0);
}

void user_click(HWND button) {
  Control* c = usable(button);
  if (!c) return;
  if (c->kind == ControlKind::static_text || c->kind == ControlKind::group_box) return;
  user_focus(button);
  apply_click(*c);
  post_notice(*c, BN_CLICKED);
}

void user_set_text(HWND edit, const std::string& text) {
  Control* c = usable(edit);
  if (!c || c->kind != ControlKind::edit || (c->style & ES_READONLY)) return;
  std::string cut = cut_to(text, c->limit);
  // Text equal to what is there changes nothing and posts nothing, not even a focus change.
  if (cut == c->text) return;
  user_focus(edit);
  c->text = cut;
  c->selection_start = c->selection_end = static_cast<int>(cut.size());
  ++c->text_revision;
  post_notice(*c, EN_UPDATE);
  post_notice(*c, EN_CHANGE);
  // With a limit of 5, "abcdefg" is stored as "abcde" and EN_MAXTEXT follows EN_UPDATE and
  // EN_CHANGE.
  if (cut.size() < text.size()) post_notice(*c, EN_MAXTEXT);
}

void user_click_item(HWND list, int index) {
  Control* c = usable(list);
  if (!c || c->kind != ControlKind::list_box) return;
  ListModel& l = c->list;
  user_focus(list);
  // An index off the list changes nothing, yet the notice below is still posted when the list has
  // lines.
  if (l.valid(index)) {
    switch (l.selection_mode()) {
      case ListModel::Selection::single:
        l.set_current(index);
        break;
      case ListModel::Selection::multiple:
        l.set_selected(index, !l.selected(index));
        l.set_caret(index);
        break;
      case ListModel::Selection::extended:
        // A plain click in extended mode leaves only this line selected; set_selected puts both
        // caret and anchor on it.
        l.set_selected(-1, false);
        l.set_selected(index, true);
        break;
      case ListModel::Selection::none:
        l.set_caret(index);
        break;
    }
  }
  // The list box tells of every click that lets go over it, changed or not.
  if (list_notifies(*c) && l.count()) post_notice(*c, LBN_SELCHANGE);
}

void user_set_selection(HWND list, const std::vector<int>& selected, int caret) {
  Control* c = usable(list);
  if (!c || c->kind != ControlKind::list_box) return;
  ListModel& l = c->list;
  if (l.multiple()) {
    l.set_selected(-1, false);
    // set_selected skips indexes off the list, and a caret off the list leaves the caret where it
    // was.
    for (int i : selected) l.set_selected(i, true);
    l.set_caret(caret);
  } else if (l.selection_mode() == ListModel::Selection::single) {
    // A single-selection list takes only the first index given, an empty vector clearing it; a
    // list with no selection changes nothing but still notifies.
    l.set_current(selected.empty() ? -1 : selected.front());
    if (!selected.empty()) l.set_caret(selected.front());
  }
  if (list_notifies(*c) && l.count()) post_notice(*c, LBN_SELCHANGE);
}

void user_set_caret(HWND list, int caret) {
  Control* c = usable(list);
  if (c && c->kind == ControlKind::list_box) c->list.set_caret(caret);
}

void user_double_click_item(HWND list) {
  Control* c = usable(list);
  // Only posts the notice; the selection stays as the clicks before it left it.
  if (c && c->kind == ControlKind::list_box && list_notifies(*c)) post_notice(*c, LBN_DBLCLK);
}

void user_choose(HWND combo, int index) {
  Control* c = usable(combo);
  if (!c || c->kind != ControlKind::combo_box || !c->list.valid(index)) return;
  user_focus(combo);
  // Read before set_current, so CBN_SELCHANGE goes out only when the chosen line differs, while
  // CBN_SELENDOK goes out every time.
  bool changed = c->list.current() != index;
  c->list.set_current(index);
  c->text = c->list.item(index).text;
  ++c->text_revision;
  if (changed) post_notice(*c, CBN_SELCHANGE);
  post_notice(*c, CBN_SELENDOK);
}

void user_drop(HWND combo, bool open) {
  Control* c = usable(combo);
  if (!c) return;
  if (open) user_focus(combo);
  set_dropped(*c, open, true);
}

void user_enter(HWND dialog) {
  Dialog* d = dialog_of(dialog);
  if (!d || d->ended) return;
  LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  // DM_GETDEFID answers DC_HASDEFID in the high word with the default id in the low word; any
  // other answer falls back to IDOK.
  int id = HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID ? LOWORD(static_cast<std::uintptr_t>(def)) : IDOK;
  HWND button = GetDlgItem(dialog, id);
  // A disabled default button makes Enter do nothing; a missing one still posts the command, with
  // a null control handle.
  if (button && !window_enabled(button)) return;
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void user_escape(HWND dialog) {
  Dialog* d = dialog_of(dialog);
  if (!d || d->ended) return;
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  // Posted even when the dialog has no Cancel button, with a null handle then.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

void user_close(HWND dialog) {
  Dialog* d = dialog_of(dialog);
  if (!d || d->ended) return;
  PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace platform::dialogs
