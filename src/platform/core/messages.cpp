// The message queue, timers, sending and posting, the quit message and accelerators.
#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

#include "platform/core/internal.h"
#include "platform/resources.h"

namespace platform::core {
namespace {

// `due` is an absolute tick from now_ms and is compared by signed difference, so it stays correct
// across the 32-bit millisecond wraparound. A non-null proc travels in WM_TIMER's lParam.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  std::uint32_t due;
};

// The mutex covers posted, quit and quit_code. Timers and next_timer_id are unguarded, so only the
// message-loop thread may touch them.
struct Queue {
  std::mutex mutex;  // posted messages come from audio threads too
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;  // message-loop thread only
  UINT_PTR next_timer_id = 1;
};

Queue& queue() {
  static Queue q;
  return q;
}

// A null filter matches everything. Otherwise hwnd matches when it is the filter or one of its
// descendants, so a dialog's filter takes its buttons' messages. A dead or null hwnd never matches
// a non-null filter.
bool matches(HWND filter, HWND hwnd) {
  if (!filter) return true;
  Window* w = window_from(hwnd);
  while (w) {
    if (handle_of(w) == filter) return true;
    w = w->parent;
  }
  return false;
}

// Finds a window that needs painting, parents before their children.
Window* find_paint(Window* w, HWND filter) {
  // A hidden window hides its whole subtree from painting.
  if (!w->visible) return nullptr;
  if (w->needs_paint && matches(filter, handle_of(w))) return w;
  for (Window* c : w->children)
    if (Window* found = find_paint(c, filter)) return found;
  return nullptr;
}

}  // namespace

// The `&& hwnd` keeps a null handle from wiping the thread timers and thread messages.
void forget_window_timers_and_messages(HWND hwnd) {
  auto& q = queue();
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                [&](const Timer& t) { return t.hwnd == hwnd && hwnd; }),
                 q.timers.end());
  std::lock_guard lock(q.mutex);
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(),
                                [&](const MSG& m) { return m.hwnd == hwnd && hwnd; }),
                 q.posted.end());
}

void reset_queue() {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  q.posted.clear();
  q.quit = false;
  q.quit_code = 0;
  q.timers.clear();
  q.next_timer_id = 1;
}

}  // namespace platform::core

using namespace platform::core;

DWORD GetTickCount() { return platform::backend().now_ms(); }

// Calls the procedure directly on the calling thread, without queueing. An unknown window or one
// with no procedure yields 0.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = window_from(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, message, wparam, lparam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

// Succeeds even for a dead or null handle; DispatchMessageA later drops a message whose window is
// gone. The wake lets a backend blocked in wait_until return.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& q = queue();
  {
    std::lock_guard lock(q.mutex);
    q.posted.push_back(MSG{hwnd, message, wparam, lparam, 0, POINT{0, 0}});
  }
  platform::backend().wake();
  return TRUE;
}

// Only sets a flag: PeekMessageA makes WM_QUIT once no matching posted message remains. A second
// call overwrites the code.
void PostQuitMessage(int exit_code) {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  q.quit = true;
  q.quit_code = exit_code;
}

// Priority runs posted messages in FIFO order, then quit, then painting, then timers. A filter of
// 0,0 takes every message.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  auto& q = queue();
  auto in_range = [&](UINT m) {
    return (filter_min == 0 && filter_max == 0) || (m >= filter_min && m <= filter_max);
  };
  // Session end is delivered only by peeks that remove, which is what a loop actually consuming
  // messages does.
  if (remove & PM_REMOVE) deliver_session_end();
  std::uint32_t now = platform::backend().now_ms();
  {
    std::lock_guard lock(q.mutex);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!in_range(it->message) || !matches(hwnd, it->hwnd)) continue;
      *msg = *it;
      msg->time = now;
      if (remove & PM_REMOVE) q.posted.erase(it);
      return TRUE;
    }
    if (q.quit && in_range(WM_QUIT)) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, now, POINT{0, 0}};
      if (remove & PM_REMOVE) q.quit = false;
      return TRUE;
    }
  }
  if (in_range(WM_PAINT)) {
    for (Window* top : top_level_windows()) {
      if (Window* w = find_paint(top, hwnd)) {
        *msg = MSG{handle_of(w), WM_PAINT, 0, 0, now, POINT{0, 0}};
        // Paint messages are never removed here. They keep coming until DispatchMessageA or
        // validation clears needs_paint.
        return TRUE;  // WM_PAINT stays until the window is validated
      }
    }
  }
  if (in_range(WM_TIMER)) {
    Timer* due = nullptr;
    for (Timer& t : q.timers)
      if (static_cast<std::int32_t>(now - t.due) >= 0 && matches(hwnd, t.hwnd) &&
          (!due || static_cast<std::int32_t>(t.due - due->due) < 0))
        due = &t;
    if (due) {
      *msg = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), now,
                 POINT{0, 0}};
      // The next due time counts from now rather than from the old due time, so a late timer fires
      // once instead of in a burst catching up.
      if (remove & PM_REMOVE) due->due = now + due->elapse;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  for (;;) {
    if (PeekMessageA(msg, hwnd, filter_min, filter_max, PM_REMOVE))
      return msg->message == WM_QUIT ? FALSE : TRUE;
    // With nothing ready it sleeps until the earliest timer, or indefinitely when there is none,
    // unless PostMessageA wakes it.
    platform::backend().wait_until(platform::next_timer_due());
  }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  // A timer with a callback runs it directly, bypassing the window procedure; the fourth argument
  // is the current tick.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  Window* w = window_from(msg->hwnd);
  if (!w) return 0;
  LRESULT result = w->proc ? w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
  // window_from is checked again because the procedure may have destroyed the window; w is then
  // left untouched.
  if (msg->message == WM_PAINT && window_from(msg->hwnd) && w->needs_paint) {
    // A window procedure that did not validate its window would be sent WM_PAINT forever.
    w->needs_paint = false;
  }
  return result;
}

// The interval is at least 10 ms. Window timers are keyed by hwnd and id, and reusing a pair
// restarts it with the new settings. A timer with no window ignores the id given and takes 0x7001,
// 0x7002 and so on.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  auto& q = queue();
  if (hwnd && !window_from(hwnd)) return 0;
  elapse_ms = std::max<UINT>(elapse_ms, 10);
  std::uint32_t due = platform::backend().now_ms() + elapse_ms;
  if (hwnd) {
    for (Timer& t : q.timers)
      if (t.hwnd == hwnd && t.id == id) {
        t = Timer{hwnd, id, elapse_ms, proc, due};
        return id;
      }
  } else {
    id = q.next_timer_id++ + 0x7000;
  }
  q.timers.push_back(Timer{hwnd, id, elapse_ms, proc, due});
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& q = queue();
  auto it = std::find_if(q.timers.begin(), q.timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q.timers.end()) return FALSE;
  q.timers.erase(it);
  return TRUE;
}

// ---- accelerators ------------------------------------------------------------------------------
namespace {
struct AcceleratorTable {
  std::vector<ACCEL> entries;
};
// Every table loaded and not yet destroyed: reset() frees them, and a handle that is not one of
// them translates nothing.
std::set<AcceleratorTable*>& accelerator_tables() {
  static std::set<AcceleratorTable*> tables;
  return tables;
}
}  // namespace

namespace platform::core {
void reset_accelerators() {
  for (AcceleratorTable* t : accelerator_tables()) delete t;
  accelerator_tables().clear();
}
}  // namespace platform::core

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = LOWORD(reinterpret_cast<std::uintptr_t>(name));
  for (const auto& table : platform::program_resources().accelerators)
    if (table.id == id) {
      auto* t = new AcceleratorTable{{table.entries.begin(), table.entries.end()}};
      accelerator_tables().insert(t);
      return reinterpret_cast<HACCEL>(t);
    }
  return nullptr;
}

// Only a handle still in the set is freed, so a second destroy returns FALSE.
BOOL DestroyAcceleratorTable(HACCEL table) {
  auto* t = reinterpret_cast<AcceleratorTable*>(table);
  if (!accelerator_tables().erase(t)) return FALSE;
  delete t;
  return TRUE;
}

namespace platform::core {
unsigned& key_modifiers() {
  static unsigned modifiers = 0;
  return modifiers;
}
}  // namespace platform::core

// Only virtual-key entries count, and modifiers must match exactly: a Ctrl+S entry does not fire
// on Ctrl+Shift+S. The first match sends WM_COMMAND synchronously with 1 in the high word and the
// command in the low word.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, const MSG* msg) {
  if (!table || !msg || !hwnd) return 0;
  if (!accelerator_tables().count(reinterpret_cast<AcceleratorTable*>(table))) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  if (!matches(hwnd, msg->hwnd)) return 0;
  unsigned held = key_modifiers() & (FSHIFT | FCONTROL | FALT);
  for (const ACCEL& a : reinterpret_cast<AcceleratorTable*>(table)->entries) {
    if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
    if ((a.fVirt & (FSHIFT | FCONTROL | FALT)) != held) continue;
    SendMessageA(hwnd, WM_COMMAND, (1u << 16) | a.cmd, 0);
    return 1;
  }
  return 0;
}

// ---- the layer's own interface ---------------------------------------------------------------------
namespace platform {

std::uint32_t next_timer_due() {
  std::uint32_t best = UINT32_MAX;
  std::uint32_t now = backend().now_ms();
  for (const auto& t : core::queue().timers) {
    // An overdue timer counts as due now, so the wait returns at once; with no timers the result
    // is UINT32_MAX.
    std::uint32_t due = static_cast<std::int32_t>(t.due - now) < 0 ? now : t.due;
    best = std::min(best, due);
  }
  return best;
}

// Dispatches everything ready, stopping at the first empty peek or at WM_QUIT.
void run_due_timers_and_messages(const Dispatcher& dispatch) {
  MSG msg;
  // Bounded, so that a window that keeps posting to itself cannot hang a test.
  for (int i = 0; i < 100000; ++i) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
      // The removing peek cleared the quit flag; posting it again restores the flag.
      PostQuitMessage(static_cast<int>(msg.wParam));  // keep it visible to quit_posted
      return;
    }
    dispatch(msg);
  }
}

// Reads the quit flag without consuming it, and leaves exit_code untouched when no quit is
// pending.
bool quit_posted(int* exit_code) {
  auto& q = core::queue();
  std::lock_guard lock(q.mutex);
  if (q.quit && exit_code) *exit_code = q.quit_code;
  return q.quit;
}

}  // namespace platform
