// The control window procedures: static, edit, button (push, default, check box, radio
// button, group box), list box and drop-down list combo box, each over its record.
#include "platform/dialogs/controls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/core/internal.h"
#include "platform/dialogs/dialogs_internal.h"

namespace platform::dialogs {
namespace {

// Holds the record of every control window, keyed by its handle. A record lives from a successful
// create_control until its window receives WM_DESTROY, and any other handle looks up as null
// through control_of.
std::map<HWND, std::unique_ptr<Control>>& records() {
  static std::map<HWND, std::unique_ptr<Control>> r;
  return r;
}

// Copies text into the caller's buffer of `size` bytes as WM_GETTEXT does: at most size - 1
// characters, then a NUL, answering the count without the NUL. For example, "Cancel" into a 4-byte
// buffer gives "Can" and 3. A null buffer or a zero size copies nothing and answers 0.
LRESULT copy_text(const std::string& text, WPARAM size, LPARAM out) {
  auto* buffer = reinterpret_cast<char*>(out);
  if (!buffer || size == 0) return 0;
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// A null pointer reads as empty text, so every string-taking message below accepts a null lParam.
std::string text_of(LPARAM l) {
  auto* s = reinterpret_cast<const char*>(l);
  return s ? std::string(s) : std::string();
}

// The notification sent to the parent when the control gains the focus. Every button kind,
// including check boxes and radio buttons, uses BN_SETFOCUS. Only asked for when
// sends_focus_notices is true.
WORD setfocus_code(const Control& c) {
  switch (c.kind) {
    case ControlKind::edit: return EN_SETFOCUS;
    case ControlKind::list_box: return LBN_SETFOCUS;
    case ControlKind::combo_box: return CBN_SETFOCUS;
    default: return BN_SETFOCUS;
  }
}

// The counterpart of setfocus_code for losing the focus, with the same kind-to-code mapping.
WORD killfocus_code(const Control& c) {
  switch (c.kind) {
    case ControlKind::edit: return EN_KILLFOCUS;
    case ControlKind::list_box: return LBN_KILLFOCUS;
    case ControlKind::combo_box: return CBN_KILLFOCUS;
    default: return BN_KILLFOCUS;
  }
}

// Edits and combo boxes always report focus changes. List boxes report them only with LBS_NOTIFY,
// and statics and group boxes never do. The remaining button kinds report them only with
// BS_NOTIFY.
bool sends_focus_notices(const Control& c) {
  switch (c.kind) {
    case ControlKind::edit:
    case ControlKind::combo_box:
      return true;
    case ControlKind::list_box:
      return (c.style & LBS_NOTIFY) != 0;
    case ControlKind::static_text:
    case ControlKind::group_box:
      return false;
    default:
      return (c.style & BS_NOTIFY) != 0;
  }
}

// Reached only for messages from BM_GETCHECK to BM_CLICK. Only check boxes and radio buttons keep
// a check state; push buttons and group boxes answer 0 to BM_GETCHECK and ignore BM_SETCHECK.
LRESULT button_message(Control& c, UINT message, WPARAM wparam) {
  switch (message) {
    case BM_GETCHECK:
      return (c.kind == ControlKind::check_box || c.kind == ControlKind::radio_button) ? c.check : 0;
    case BM_SETCHECK:
      if (c.kind == ControlKind::check_box || c.kind == ControlKind::radio_button) {
        int check = static_cast<int>(wparam);
        // The revision moves only on a real change, so a view redraws only when the check actually
        // differs.
        if (c.check != check) {
          c.check = check;
          ++c.text_revision;
        }
      }
      return 0;
    case BM_CLICK:
      // A click on a hidden or disabled button does nothing. Otherwise apply_click runs before
      // BN_CLICKED is sent, so the parent's handler sees the state that apply_click left.
      if (IsWindowVisible(c.hwnd) && !(core::window_from(c.hwnd)->style & WS_DISABLED)) {
        apply_click(c);
        notify_parent(c, BN_CLICKED);
      }
      return 0;
    default:
      return 0;
  }
}

// Handles a one-line edit, reached for EM_GETSEL to EM_GETLIMITTEXT. `length` is the current text
// size, used to clamp every position.
LRESULT edit_message(Control& c, UINT message, WPARAM wparam, LPARAM lparam) {
  int length = static_cast<int>(c.text.size());
  switch (message) {
    case EM_LIMITTEXT:
      // A zero wParam stores the large default instead of zero, so zero never forbids all typing.
      c.limit = wparam ? wparam : 0x7FFFFFFE;
      ++c.text_revision;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(c.limit);
    case EM_GETLINECOUNT:
      return 1;
    case EM_LINELENGTH:
      // One line: its length; -1 asks for the characters that are not selected.
      if (static_cast<LPARAM>(wparam) == -1) return length - (c.selection_end - c.selection_start);
      return length;
    case EM_GETLINE: {
      // The buffer's first word holds its size; the line is copied without a terminating NUL.
      auto* buffer = reinterpret_cast<char*>(lparam);
      if (!buffer) return 0;
      WORD size;
      // The size is read with memcpy because the caller's buffer need not be aligned for a WORD.
      // For example, size 3 over "hello" copies "hel" and answers 3.
      std::memcpy(&size, buffer, sizeof size);
      std::size_t n = std::min<std::size_t>(size, c.text.size());
      std::memcpy(buffer, c.text.data(), n);
      return static_cast<LRESULT>(n);
    }
    case EM_SETSEL: {
      // wParam goes through LPARAM so that a -1 passed in it stays -1 rather than becoming a large
      // unsigned value.
      int start = static_cast<int>(static_cast<LPARAM>(wparam));
      int end = static_cast<int>(lparam);
      // A start of -1 drops the selection, leaving the caret at the old end, clamped into the
      // text.
      if (start == -1) {
        c.selection_start = c.selection_end = std::clamp(c.selection_end, 0, length);
      } else {
        // A negative end means the end of the text; both ends are then clamped and ordered. For
        // example, (5, 1) on "hello world" selects 1..5.
        if (end < 0) end = length;
        start = std::clamp(start, 0, length);
        end = std::clamp(end, 0, length);
        c.selection_start = std::min(start, end);
        c.selection_end = std::max(start, end);
      }
      ++c.text_revision;
      return 0;
    }
    case EM_GETSEL: {
      // Either out pointer may be null. The answer packs both positions into two 16-bit halves, so
      // positions above 65535 are cut in the return value only.
      if (auto* s = reinterpret_cast<DWORD*>(wparam)) *s = static_cast<DWORD>(c.selection_start);
      if (auto* e = reinterpret_cast<DWORD*>(lparam)) *e = static_cast<DWORD>(c.selection_end);
      return static_cast<LRESULT>(MAKELPARAM(c.selection_start, c.selection_end));
    }
    case EM_REPLACESEL: {
      // The new text is the text before the selection, then the inserted text, then the text after
      // it, with the caret placed after the insertion. For example, "hello" with 1..3 selected and
      // "XY" gives "hXYlo" with the caret at 3.
      std::string text = c.text.substr(0, static_cast<std::size_t>(c.selection_start)) + text_of(lparam);
      int caret = static_cast<int>(text.size());
      text += c.text.substr(static_cast<std::size_t>(c.selection_end));
      // A result longer than the limit changes nothing and sends no notification.
      if (text.size() > c.limit) return 0;
      c.text = std::move(text);
      c.selection_start = c.selection_end = caret;
      ++c.text_revision;
      // EN_UPDATE goes before EN_CHANGE, and both follow the stored change, so the parent reads
      // the new text.
      notify_parent(c, EN_UPDATE);
      notify_parent(c, EN_CHANGE);
      return 0;
    }
    default:
      return 0;
  }
}

// Reached for LB_ADDSTRING to LB_FINDSTRINGEXACT. ListModel keeps the items, selection, caret,
// anchor and top line. `index` passes through LPARAM so that -1 stays -1.
LRESULT list_message(Control& c, UINT message, WPARAM wparam, LPARAM lparam) {
  ListModel& l = c.list;
  int index = static_cast<int>(static_cast<LPARAM>(wparam));
  switch (message) {
    case LB_ADDSTRING:
      return l.add(text_of(lparam));
    case LB_INSERTSTRING:
      return l.insert(index, text_of(lparam));
    case LB_DELETESTRING:
      return l.remove(index);
    case LB_RESETCONTENT:
      l.clear();
      return 0;
    case LB_GETCOUNT:
      return l.count();
    case LB_GETTEXT:
      // The caller's buffer must hold the item's text and its NUL, which is LB_GETTEXTLEN plus
      // one.
      if (!l.valid(index) || !lparam) return LB_ERR;
      std::strcpy(reinterpret_cast<char*>(lparam), l.item(index).text.c_str());
      return static_cast<LRESULT>(l.item(index).text.size());
    case LB_GETTEXTLEN:
      return l.valid(index) ? static_cast<LRESULT>(l.item(index).text.size()) : LB_ERR;
    case LB_SETSEL:
      // wParam selects or deselects, lParam is the line (-1: all of them).
      return l.set_selected(static_cast<int>(lparam), wparam != 0) ? LB_OKAY : LB_ERR;
    case LB_SETCURSEL:
      // An index of -1 clears the current line and still answers LB_ERR, as a list box does.
      if (!l.set_current(index)) return LB_ERR;
      return index == -1 ? LB_ERR : index;
    case LB_GETSEL:
      return l.valid(index) ? (l.selected(index) ? 1 : 0) : LB_ERR;
    case LB_GETCURSEL:
      return l.current() >= 0 ? l.current() : LB_ERR;
    case LB_GETSELCOUNT:
      // Only lists the model reports as multiple give a count; single-selection lists answer
      // LB_ERR.
      return l.multiple() ? l.selected_count() : LB_ERR;
    case LB_GETSELITEMS: {
      if (!l.multiple()) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lparam);
      std::vector<int> selected = l.selected_items();
      // Here wParam is the buffer's capacity. For example, with 5 lines selected and room for 3,
      // the first 3 indexes are written and 3 is answered. A null buffer answers LB_ERR.
      int n = std::min(static_cast<int>(selected.size()), index);
      for (int i = 0; i < n && out; ++i) out[i] = selected[static_cast<std::size_t>(i)];
      return out ? n : LB_ERR;
    }
    case LB_SETCARETINDEX:
      return l.set_caret(index) ? LB_OKAY : LB_ERR;
    case LB_GETCARETINDEX:
      return l.caret();
    case LB_SETANCHORINDEX:
      if (!l.valid(index)) return LB_ERR;
      l.set_anchor(index);
      return LB_OKAY;
    case LB_GETANCHORINDEX:
      return l.anchor();
    case LB_FINDSTRING:
      return l.find(index, text_of(lparam), false);
    case LB_FINDSTRINGEXACT:
      return l.find(index, text_of(lparam), true);
    case LB_SELECTSTRING: {
      // Refused in multiple-selection lists. Otherwise it searches by prefix from `index` and
      // makes the found line current.
      if (l.multiple()) return LB_ERR;
      int found = l.find(index, text_of(lparam), false);
      if (found < 0) return LB_ERR;
      l.set_current(found);
      return found;
    }
    case LB_GETTOPINDEX:
      return l.top();
    case LB_SETTOPINDEX:
      return l.set_top(index) ? LB_OKAY : LB_ERR;
    case LB_GETITEMDATA:
      return l.valid(index) ? l.item(index).data : LB_ERR;
    case LB_SETITEMDATA:
      if (!l.valid(index)) return LB_ERR;
      l.item(index).data = lparam;
      return LB_OKAY;
    default:
      return 0;
  }
}

LRESULT combo_message(Control& c, UINT message, WPARAM wparam, LPARAM lparam) {
  ListModel& l = c.list;
  int index = static_cast<int>(static_cast<LPARAM>(wparam));
  // Keeps the combo's shown text equal to the current item's text, or empty when none is current.
  // It must run after anything that can move or remove the current item, and it moves the revision
  // only on a change.
  auto selection_text = [&] {
    std::string shown = l.current() >= 0 ? l.item(l.current()).text : std::string();
    if (shown != c.text) {
      c.text = shown;
      ++c.text_revision;
    }
  };
  switch (message) {
    case CB_ADDSTRING:
      return l.add(text_of(lparam));
    case CB_INSERTSTRING:
      return l.insert(index, text_of(lparam));
    case CB_DELETESTRING: {
      // A removal can shift or drop the current item, so the shown text is refreshed. The answer
      // is remove's own.
      LRESULT left = l.remove(index);
      selection_text();
      return left;
    }
    case CB_RESETCONTENT:
      l.clear();
      selection_text();
      return CB_OKAY;
    case CB_GETCOUNT:
      return l.count();
    case CB_GETLBTEXT:
      if (!l.valid(index) || !lparam) return CB_ERR;
      std::strcpy(reinterpret_cast<char*>(lparam), l.item(index).text.c_str());
      return static_cast<LRESULT>(l.item(index).text.size());
    case CB_GETLBTEXTLEN:
      return l.valid(index) ? static_cast<LRESULT>(l.item(index).text.size()) : CB_ERR;
    case CB_GETCURSEL:
      return l.current() >= 0 ? l.current() : CB_ERR;
    case CB_SETCURSEL:
      // An index past the end, or -1, clears the selection and answers CB_ERR.
      if (!l.valid(index)) {
        l.set_current(-1);
        selection_text();
        return CB_ERR;
      }
      l.set_current(index);
      selection_text();
      return index;
    case CB_FINDSTRING:
      return l.find(index, text_of(lparam), false);
    case CB_FINDSTRINGEXACT:
      return l.find(index, text_of(lparam), true);
    case CB_SELECTSTRING: {
      int found = l.find(index, text_of(lparam), false);
      if (found < 0) return CB_ERR;
      l.set_current(found);
      selection_text();
      return found;
    }
    case CB_GETITEMDATA:
      return l.valid(index) ? l.item(index).data : CB_ERR;
    case CB_SETITEMDATA:
      if (!l.valid(index)) return CB_ERR;
      l.item(index).data = lparam;
      return CB_OKAY;
    case CB_SHOWDROPDOWN:
      set_dropped(c, wparam != 0, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c.dropped ? TRUE : FALSE;
    default:
      return 0;
  }
}

// One procedure serves every control class. Shared messages come first, then each kind's message
// range, then the focus request and WM_CLOSE. A window without a record, including one still
// inside CreateWindowExA, goes to DefWindowProcA.
LRESULT control_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Control* c = control_of(hwnd);
  if (!c) return DefWindowProcA(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      // Erasing frees the record, so `c` must not be touched afterwards; the case returns at once.
      records().erase(hwnd);
      return 0;
    case WM_PAINT:
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_SETTEXT:
      // List boxes and combo boxes refuse WM_SETTEXT with CB_ERR, because their text follows their
      // list.
      if (c->kind == ControlKind::combo_box || c->kind == ControlKind::list_box) return CB_ERR;
      set_control_text(*c, text_of(lparam));
      if (c->kind == ControlKind::edit) {
        // An edit's new text leaves the caret at the start and notifies EN_UPDATE, then EN_CHANGE.
        // Other kinds get only the revision bump inside set_control_text.
        c->selection_start = c->selection_end = 0;
        notify_parent(*c, EN_UPDATE);
        notify_parent(*c, EN_CHANGE);
      }
      return TRUE;
    case WM_GETTEXT:
      // A list box has no text of its own: it answers an empty string and a length of 0.
      return copy_text(c->kind == ControlKind::list_box ? std::string() : c->text, wparam, lparam);
    case WM_GETTEXTLENGTH:
      return c->kind == ControlKind::list_box ? 0 : static_cast<LRESULT>(c->text.size());
    case WM_SETFOCUS:
      // A posted WM_SETFOCUS tells a control it has the focus when it has not: the view moves
      // the keyboard focus there, so that what the control draws as focused is what is.
      if (GetFocus() != hwnd) {
        c->focus_wanted = true;
        ++c->text_revision;
      }
      if (sends_focus_notices(*c)) notify_parent(*c, setfocus_code(*c));
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus first closes an open drop-down list, then notifies.
      if (c->kind == ControlKind::combo_box && c->dropped) set_dropped(*c, false, false);
      if (sends_focus_notices(*c)) notify_parent(*c, killfocus_code(*c));
      return 0;
    default:
      break;
  }
  switch (c->kind) {
    case ControlKind::push_button:
    case ControlKind::check_box:
    case ControlKind::radio_button:
    case ControlKind::group_box:
      // Group boxes take button messages too and answer 0 to BM_GETCHECK. A message outside its
      // kind's range falls through to the checks below.
      if (message >= BM_GETCHECK && message <= BM_CLICK) return button_message(*c, message, wparam);
      break;
    case ControlKind::edit:
      if (message >= EM_GETSEL && message <= EM_GETLIMITTEXT)
        return edit_message(*c, message, wparam, lparam);
      break;
    case ControlKind::list_box:
      if (message >= LB_ADDSTRING && message <= LB_FINDSTRINGEXACT)
        return list_message(*c, message, wparam, lparam);
      break;
    case ControlKind::combo_box:
      if (message >= CB_ADDSTRING && message <= CB_FINDSTRINGEXACT)
        return combo_message(*c, message, wparam, lparam);
      break;
    case ControlKind::static_text:
      break;
  }
  // The layer's focus request moves the keyboard focus to this control.
  if (message == user_focus_message) {
    SetFocus(hwnd);
    return 0;
  }
  if (message == WM_CLOSE) return 0;  // a control does not close; its dialog does
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Reads the type bits of a BUTTON style. It sets *automatic for auto check boxes and radio
// buttons, and *default_button for a default push button. Three-state styles become plain check
// boxes, and any other type gives a push button. Both pointers must be valid; they are only ever
// set, never cleared.
ControlKind button_kind(DWORD style, bool* automatic, bool* default_button) {
  switch (style & BS_TYPEMASK) {
    case BS_DEFPUSHBUTTON:
      *default_button = true;
      return ControlKind::push_button;
    case BS_AUTOCHECKBOX:
    case 0x6:  // auto three-state
      *automatic = true;
      return ControlKind::check_box;
    case BS_CHECKBOX:
    case 0x5:  // three-state
      return ControlKind::check_box;
    case BS_AUTORADIOBUTTON:
      *automatic = true;
      return ControlKind::radio_button;
    case BS_RADIOBUTTON:
      return ControlKind::radio_button;
    case BS_GROUPBOX:
      return ControlKind::group_box;
    default:
      return ControlKind::push_button;
  }
}

// Registers STATIC, EDIT, LISTBOX and COMBOBOX on each control creation. BUTTON is left out
// because its class belongs to the console; a dialog button instead gets control_proc set on its
// window after creation.
void register_classes() {
  for (const char* name : {"STATIC", "EDIT", "LISTBOX", "COMBOBOX"}) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = control_proc;
    wc.lpszClassName = name;
    RegisterClassA(&wc);  // fails harmlessly when it is already there
  }
}

}  // namespace

Control* control_of(HWND hwnd) {
  auto it = records().find(hwnd);
  return it == records().end() ? nullptr : it->second.get();
}

// The class name is compared in upper case, so "edit" also works. An unknown class returns null
// before any window is made. The record is stored only after CreateWindowExA succeeds, so messages
// during creation find no record.
HWND create_control(HWND dialog, const char* class_name, const char* text, int id, DWORD style,
                    const RECT& r) {
  register_classes();
  std::string cls(class_name ? class_name : "");
  std::transform(cls.begin(), cls.end(), cls.begin(), [](unsigned char ch) { return std::toupper(ch); });
  auto record = std::make_unique<Control>();
  if (cls == "BUTTON") {
    record->kind = button_kind(style, &record->automatic, &record->default_button);
  } else if (cls == "STATIC") {
    record->kind = ControlKind::static_text;
  } else if (cls == "EDIT") {
    record->kind = ControlKind::edit;
  } else if (cls == "LISTBOX") {
    record->kind = ControlKind::list_box;
    // LBS_NOSEL takes priority over LBS_EXTENDEDSEL, which takes priority over LBS_MULTIPLESEL.
    // For example, LBS_EXTENDEDSEL | LBS_MULTIPLESEL gives extended selection.
    ListModel::Selection mode = ListModel::Selection::single;
    if (style & LBS_NOSEL) mode = ListModel::Selection::none;
    else if (style & LBS_EXTENDEDSEL) mode = ListModel::Selection::extended;
    else if (style & LBS_MULTIPLESEL) mode = ListModel::Selection::multiple;
    record->list = ListModel((style & LBS_SORT) != 0, mode);
  } else if (cls == "COMBOBOX") {
    record->kind = ControlKind::combo_box;
    record->list = ListModel((style & CBS_SORT) != 0, ListModel::Selection::single);
  } else {
    return nullptr;
  }
  HWND hwnd = CreateWindowExA(0, cls.c_str(), text ? text : "", style | WS_CHILD, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, dialog,
                              reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(static_cast<WORD>(id))),
                              nullptr, nullptr);
  if (!hwnd) return nullptr;
  // The BUTTON class is the console's owner-drawn button; a dialog's buttons are ours.
  core::window_from(hwnd)->proc = control_proc;
  record->hwnd = hwnd;
  record->id = static_cast<WORD>(id);
  record->style = style;
  // A list box or combo box starts with empty text; a combo box's text then follows its selection.
  if (record->kind != ControlKind::list_box && record->kind != ControlKind::combo_box)
    record->text = text ? text : "";
  records()[hwnd] = std::move(record);
  return hwnd;
}

// SendMessageA runs the parent's handler before this returns. A control without a parent notifies
// nobody.
void notify_parent(Control& c, WORD code) {
  HWND parent = GetParent(c.hwnd);
  if (!parent) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(c.id, code), reinterpret_cast<LPARAM>(c.hwnd));
}

// Sends no notification itself; WM_SETTEXT adds the edit notifications around it.
void set_control_text(Control& c, std::string text) {
  c.text = std::move(text);
  ++c.text_revision;
}

}  // namespace platform::dialogs
