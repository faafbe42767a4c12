// Dialogs from templates: making a dialog and its controls, the dialog window's default
// handling, the modal loop, and the USER calls on dialogs and their items.
#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>

#include "platform/core/internal.h"
#include "platform/dialogs/dialogs_internal.h"

namespace platform::gdi {
// Called by dialog_font before any QFont is made, so the toolkit application exists for font
// measuring.
void ensure_gui_application();
}

namespace platform::dialogs {
namespace {

// The window class of every dialog, registered again by each run_dialog.
constexpr const char* dialog_class = "#32770";

// The record pointers are added at WM_CREATE and removed by forget. The Dialog objects themselves
// are owned by run_dialog, so each pointer is valid only while its run_dialog call runs.
struct OpenDialogs {
  std::map<HWND, Dialog*> by_window;
  std::vector<HWND> order;  // innermost last
};

OpenDialogs& open() {
  static OpenDialogs d;
  return d;
}

// Filled by install_presenter and used only when the backend is not itself a Presenter.
std::unique_ptr<Presenter>& installed_presenter() {
  static std::unique_ptr<Presenter> p;
  return p;
}

// For example, mul_div(7, 6, 4) takes 42, adds 2 and divides by 4, giving 11 for 10.5. mul_div(-7,
// 6, 4) gives -11.
int mul_div(int value, int numerator, int denominator) {
  // Rounded to the nearest, halves away from zero, as MulDiv does.
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// The dialog fonts of the templates ("MS Sans Serif", "Helv") resolve to the metric-compatible
// sans serif that the GDI uses for "Arial".
QString family_of(const char* face) {
  (void)face;
  // Every face maps to this one family; the face argument is ignored.
  return QStringLiteral("Liberation Sans");
}

// Runs when the dialog procedure returned FALSE for a message.
LRESULT dialog_default(Dialog& d, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND hwnd = d.hwnd;
  switch (message) {
    case WM_CLOSE: {
      // Closing a dialog is its Cancel, unless a Cancel button is there and disabled.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (!cancel || window_enabled(cancel))
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_PAINT:
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case DM_GETDEFID:
      // DC_HASDEFID goes in the high word even when no default id was set and the id is 0.
      return MAKELPARAM(d.default_id, DC_HASDEFID);
    case DM_SETDEFID:
      d.default_id = static_cast<int>(wparam);
      return TRUE;
    case WM_SETTEXT:
      // The caption is kept on the core window; null text empties it.
      if (core::Window* w = core::window_from(hwnd)) w->title = lparam ? reinterpret_cast<const char*>(lparam) : "";
      return TRUE;
    case WM_GETTEXT: {
      core::Window* w = core::window_from(hwnd);
      auto* out = reinterpret_cast<char*>(lparam);
      if (!w || !out || wparam == 0) return 0;
      // Truncates and terminates the same way copy_text does for a control.
      std::size_t n = std::min<std::size_t>(w->title.size(), wparam - 1);
      std::memcpy(out, w->title.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_COMMAND:
    // Unhandled commands and destruction are swallowed rather than passed to DefWindowProcA.
    case WM_DESTROY:
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// At WM_CREATE, run_dialog's Dialog arrives as the create parameter and is bound to the handle;
// from then on dialog_of finds it. For WM_INITDIALOG the procedure's own answer is returned, where
// nonzero asks for the focus to be set. For other messages a nonzero answer means handled and
// returns 0; otherwise default handling runs.
LRESULT dialog_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
    auto* d = static_cast<Dialog*>(cs->lpCreateParams);
    d->hwnd = hwnd;
    open().by_window[hwnd] = d;
    open().order.push_back(hwnd);
    return 0;
  }
  Dialog* d = dialog_of(hwnd);
  if (!d) return DefWindowProcA(hwnd, message, wparam, lparam);
  INT_PTR handled = d->proc ? d->proc(hwnd, message, wparam, lparam) : FALSE;
  if (message == WM_INITDIALOG) return handled;
  if (handled) return 0;
  d = dialog_of(hwnd);  // the procedure may have destroyed it
  return d ? dialog_default(*d, message, wparam, lparam) : 0;
}

void register_dialog_class() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = dialog_window_proc;
  wc.lpszClassName = dialog_class;
  RegisterClassA(&wc);  // fails harmlessly when it is already there
}

// One horizontal dialog unit is a quarter of the horizontal base unit, and one vertical unit an
// eighth of the vertical one. For example, with base units 6 by 13, x = 10 and cx = 50 give left
// 15 and width 75. The right edge is left plus the rounded width, so the width does not depend on
// how x rounded.
RECT to_pixels(const BaseUnits& u, int x, int y, int cx, int cy) {
  int left = mul_div(x, u.x, 4), top = mul_div(y, u.y, 8);
  return RECT{left, top, left + mul_div(cx, u.x, 4), top + mul_div(cy, u.y, 8)};
}

// Takes the first child, in the dialog's child order, that is visible, enabled and has WS_TABSTOP.
HWND first_tab_stop(HWND dialog) {
  for (HWND c : dialog_controls(dialog)) {
    core::Window* w = core::window_from(c);
    if (w && w->visible && (w->style & WS_TABSTOP) && !(w->style & WS_DISABLED)) return c;
  }
  return nullptr;
}

// Drops the handle from both the map and the order, keeping the two in step.
void forget(HWND hwnd) {
  auto& o = open();
  o.by_window.erase(hwnd);
  o.order.erase(std::remove(o.order.begin(), o.order.end(), hwnd), o.order.end());
}

}  // namespace

// ---- the presenter ---------------------------------------------------------------------------

bool Presenter::dialog_idle(HWND dialog) {
  // Nobody is there to answer: the dialog is closed as its window's close button would, and
  // ended outright if it will not close.
  Dialog* d = dialog_of(dialog);
  if (!d || d->ended) return false;
  // The first idle pass closes the dialog, and any later pass ends it with IDCANCEL, so a
  // procedure that ignores the close still ends. Answering true makes the loop look again instead
  // of waiting.
  if (d->unattended_closes++ == 0) user_close(dialog);
  else EndDialog(dialog, IDCANCEL);
  return true;
}

Presenter& presenter() {
  // Prefers a backend that is itself a Presenter, then an installed one, then a plain Presenter.
  if (auto* p = dynamic_cast<Presenter*>(&backend())) return *p;
  if (installed_presenter()) return *installed_presenter();
  static Presenter nobody;
  return nobody;
}

void install_presenter(std::unique_ptr<Presenter> p) { installed_presenter() = std::move(p); }

// ---- fonts and units ---------------------------------------------------------------------------

QFont dialog_font(const char* face, int points) {
  gdi::ensure_gui_application();
  QFont font(family_of(face));
  // Converts points to pixels at 96 per inch: 8 points give mul_div(8, 96, 72) = 11. Zero or
  // negative points use 8.
  font.setPixelSize(mul_div(points > 0 ? points : 8, 96, 72));
  return font;
}

BaseUnits base_units(const char* face, int points) {
  // Keyed by face and points, with a null face keyed as an empty one; the cache is never cleared.
  static std::map<std::pair<std::string, int>, BaseUnits> cache;
  auto key = std::make_pair(std::string(face ? face : ""), points);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  QFontMetrics metrics(dialog_font(face, points));
  // The average width of the 52 letters, rounded, as the dialog manager measures a font.
  int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // width / 26 is twice the average letter width; adding 1 and halving rounds it. For example, 312
  // pixels give 12 and then 6, and 338 give 13 and then 7. A zero result in either dimension falls
  // back to the default BaseUnits.
  BaseUnits u{(width / 26 + 1) / 2, metrics.height()};
  if (u.x <= 0 || u.y <= 0) u = BaseUnits{};
  cache[key] = u;
  return u;
}

// ---- the records -----------------------------------------------------------------------------

Dialog* dialog_of(HWND hwnd) {
  auto it = open().by_window.find(hwnd);
  // Also null when the window is already gone, even if its record is still mapped.
  return it == open().by_window.end() || !core::window_from(hwnd) ? nullptr : it->second;
}

bool dialog_info(HWND dialog, DialogInfo* out) {
  Dialog* d = dialog_of(dialog);
  if (!d || !out) return false;
  // A dialog without a resource reports id 0, an empty face and 8 points.
  out->template_id = d->resource ? d->resource->id : 0;
  out->caption = core::window_from(dialog)->title;
  out->font_face = d->resource && d->resource->font_face ? d->resource->font_face : "";
  out->font_points = d->resource ? d->resource->font_points : 8;
  out->units = d->units;
  out->owner = d->owner;
  out->ended = d->ended;
  return true;
}

std::vector<HWND> open_dialogs() {
  std::vector<HWND> out;
  // Goes in creation order, innermost last, and skips dialogs whose window is gone.
  for (HWND h : open().order)
    if (dialog_of(h)) out.push_back(h);
  return out;
}

std::vector<HWND> dialog_controls(HWND dialog) {
  std::vector<HWND> out;
  if (core::Window* w = core::window_from(dialog))
    for (core::Window* c : w->children) out.push_back(core::handle_of(c));
  return out;
}

RECT control_rect(HWND control) {
  core::Window* w = core::window_from(control);
  if (!w) return RECT{};
  // A window without a parent, such as the dialog itself, gives its client rectangle instead.
  if (!w->parent) return dialog_client_rect(control);
  return w->rect;
}

RECT dialog_client_rect(HWND dialog) {
  core::Window* w = core::window_from(dialog);
  if (!w) return RECT{};
  POINT origin = client_origin(dialog);
  QRect c = core::client_in_top(w);
  return RECT{origin.x, origin.y, origin.x + c.width(), origin.y + c.height()};
}

bool window_enabled(HWND hwnd) {
  core::Window* w = core::window_from(hwnd);
  return w && !(w->style & WS_DISABLED);
}

const DialogResource* find_dialog_resource(LPCSTR name) {
  if (!name) return nullptr;
  for (const auto& d : program_resources().dialogs) {
    // An integer name is matched against the id. A string name matches the decimal id with or
    // without a leading '#', so both "101" and "#101" find id 101.
    if (IS_INTRESOURCE(name)) {
      if (d.id == LOWORD(reinterpret_cast<std::uintptr_t>(name))) return &d;
    } else if (std::to_string(d.id) == name || (name[0] == '#' && std::to_string(d.id) == name + 1)) {
      return &d;
    }
  }
  return nullptr;
}

// ---- running a dialog ----------------------------------------------------------------------------

INT_PTR run_dialog(const DialogResource& r, HWND owner, DLGPROC proc, LPARAM param) {
  // Answers -1 when the dialog window cannot be made; otherwise it answers the result given to
  // EndDialog.
  register_dialog_class();
  auto d = std::make_unique<Dialog>();
  d->resource = &r;
  d->proc = proc;
  d->owner = owner;
  d->units = base_units(r.font_face, r.font_points);
  RECT client = to_pixels(d->units, r.x, r.y, r.cx, r.cy);
  // WS_BORDER adds one pixel on each side, because the template gives the client size.
  int border = (r.style & WS_BORDER) ? 1 : 0;
  int width = client.right - client.left + 2 * border;
  int height = client.bottom - client.top + 2 * border;
  // The template places the dialog relative to its owner's client area, or on the screen.
  POINT at{client.left, client.top};
  if (owner && !(r.style & DS_ABSALIGN)) ClientToScreen(owner, &at);
  // DS_CENTER replaces any template position. Either way the position is then clamped onto the
  // screen, and a dialog larger than the screen is placed at 0.
  if (r.style & DS_CENTER) {
    at.x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    at.y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  at.x = std::clamp<LONG>(at.x, 0, std::max(GetSystemMetrics(SM_CXSCREEN) - width, 0));
  at.y = std::clamp<LONG>(at.y, 0, std::max(GetSystemMetrics(SM_CYSCREEN) - height, 0));
  HWND previous_focus = GetFocus();
  // Created as a hidden popup; the presenter shows it after WM_INITDIALOG.
  DWORD style = (r.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
  HWND hwnd = CreateWindowExA(0, dialog_class, r.caption ? r.caption : "", style, at.x, at.y,
                              width, height, owner, nullptr, nullptr, d.get());
  if (!hwnd) return -1;
  for (const auto& item : r.items) {
    RECT pixels = to_pixels(d->units, item.x, item.y, item.cx, item.cy);
    // Items whose control cannot be made are skipped. The default id comes from the last default
    // push button. This comparison is case-sensitive, while create_control accepts any case.
    if (!create_control(hwnd, item.class_name, item.text, item.id, item.style, pixels)) continue;
    if (std::strcmp(item.class_name, "BUTTON") == 0 && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      d->default_id = item.id;
  }
  HWND first = first_tab_stop(hwnd);
  // WM_INITDIALOG receives the first tab stop in wParam. A nonzero answer moves the focus there if
  // that window still exists.
  if (SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first &&
      IsWindow(first))
    SetFocus(first);
  Dialog* dialog = d.get();
  INT_PTR result = 0;
  // The procedure may have destroyed the dialog during WM_INITDIALOG; its result is then whatever
  // EndDialog stored, or 0.
  if (IsWindow(hwnd)) {
    // Shown by the presenter, not as a face of the desktop backend.
    core::window_from(hwnd)->visible = !dialog->ended;
    presenter().dialog_opened(hwnd);
    run_modal_loop([dialog] { return dialog->ended; }, hwnd);
    presenter().dialog_closed(hwnd);
    result = dialog->result;
    DestroyWindow(hwnd);
  } else {
    result = dialog->result;
  }
  // Runs before `d` is freed at return, so dialog_of can no longer reach a dead record.
  forget(hwnd);
  // The focus goes back where it was in the owner, or to the owner itself.
  core::Window* before = core::window_from(previous_focus);
  // Restores the earlier focus only when that window sits under the owner's top level, or when
  // there is no owner; otherwise the focus goes to the owner.
  if (before && (!owner || core::top_level_of(before) == core::window_from(owner))) SetFocus(previous_focus);
  else if (owner && IsWindow(owner)) SetFocus(owner);
  presenter().sync();
  return result;
}

// On each pass the loop checks `done`, then whether the session is ending. It dispatches one
// message if one is waiting; with none, it syncs the presenter, gives the dialog an idle pass, and
// sleeps until the next timer.
void run_modal_loop(const std::function<bool()>& done, HWND dialog) {
  core::ModalLoop modal;
  for (;;) {
    if (done()) return;
    if (session_ending()) {
      // Nobody is there to answer: the dialog is cancelled and the main loop ends the session.
      if (dialog) EndDialog(dialog, IDCANCEL);
      return;
    }
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The quit is posted again so the enclosing loop sees it too.
      if (msg.message == WM_QUIT) {
        // The program is ending: every modal loop gives way to the main one.
        PostQuitMessage(static_cast<int>(msg.wParam));
        if (dialog) EndDialog(dialog, 0);
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    presenter().sync();
    if (dialog && presenter().dialog_idle(dialog)) continue;
    if (done()) return;
    // EndDialog wakes the backend, so an ending dialog does not wait for a timer.
    backend().wait_until(next_timer_due());
  }
}

// Dispatches only messages already queued, up to 100000, and never waits. It stops on an empty
// queue or when the dialog is gone or ended.
void pump_dialog(HWND dialog) {
  for (int i = 0; i < 100000; ++i) {
    Dialog* d = dialog_of(dialog);
    if (!d || d->ended) return;
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      EndDialog(dialog, 0);
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace platform::dialogs

using namespace platform::dialogs;

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM param) {
  const platform::DialogResource* r = find_dialog_resource(template_name);
  // An unknown template answers -1 without making a window.
  if (!r) return -1;
  return run_dialog(*r, owner, proc, param);
}

// Only marks the dialog ended and returns to its caller. run_dialog's loop then sees it and
// destroys the window.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  Dialog* d = dialog_of(dialog);
  if (!d) return FALSE;
  d->ended = true;
  d->result = result;
  // Hidden at once; destroyed when its modal loop has returned.
  platform::core::window_from(dialog)->visible = false;
  platform::backend().wake();
  return TRUE;
}

// Compares the low 16 bits of each id, as create_control stores them, and answers the first child
// that matches.
HWND GetDlgItem(HWND dialog, int id) {
  platform::core::Window* w = platform::core::window_from(dialog);
  if (!w) return nullptr;
  for (platform::core::Window* c : w->children)
    if (static_cast<WORD>(c->id) == static_cast<WORD>(id)) return platform::core::handle_of(c);
  return nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND item = GetDlgItem(dialog, id);
  // A missing item answers 0 without sending anything.
  return item ? SendMessageA(item, message, wparam, lparam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  return SendMessageA(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  // The buffer is emptied first, so a missing item leaves an empty string.
  out[0] = '\0';
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  return static_cast<UINT>(SendMessageA(item, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out)));
}

BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
  if (!platform::core::window_from(dialog)) return FALSE;
  // Every id from first to last, inclusive, is set; ids without an item are skipped quietly. When
  // first is greater than last, nothing changes and TRUE is still answered.
  for (int id = first_id; id <= last_id; ++id)
    SendDlgItemMessageA(dialog, id, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  // A missing item answers 0, which reads as unchecked.
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  Dialog* d = dialog_of(dialog);
  if (!d || !rect) return FALSE;
  *rect = RECT{mul_div(rect->left, d->units.x, 4), mul_div(rect->top, d->units.y, 8),
               mul_div(rect->right, d->units.x, 4), mul_div(rect->bottom, d->units.y, 8)};
  return TRUE;
}
