/*
 * Runs the test backend's virtual clock and its scripted answers. The clock changes only through
 * move_clock, which tells the clock listeners; wait_until lets time pass when a loop runs dry, and
 * advance walks to a target while stopping at each due timer. Message boxes and pop-up menus are
 * recorded first, then answered from their queues in order, with a default once a queue is empty.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>

namespace platform {

void HeadlessBackend::move_clock(std::uint32_t to) {
  // An unchanged time notifies no listener, so a step to the current time is silent.
  if (to == now_) return;
  now_ = to;
  notify_clock_listeners(now_);
}

void HeadlessBackend::wait_until(std::uint32_t deadline_ms) {
  // Nothing is due and nothing queued: let the virtual time run to the next timer (or a little
  // further when there is none, so that a waiting loop still sees time pass).
  std::uint32_t to = deadline_ms == UINT32_MAX ? now_ + 10 : std::max(deadline_ms, now_);
  move_clock(to);
}

void HeadlessBackend::pump(const Dispatcher& dispatch) { run_due_timers_and_messages(dispatch); }

void HeadlessBackend::advance(std::uint32_t ms, const Dispatcher& dispatch) {
  std::uint32_t target = now_ + ms;
  pump(dispatch);
  for (;;) {
    std::uint32_t due = next_timer_due();
    std::uint32_t step = (due == UINT32_MAX || static_cast<std::int32_t>(due - target) > 0) ? target : due;
    // A timer already overdue is run at the current time, so the clock never goes back.
    if (static_cast<std::int32_t>(step - now_) < 0) step = now_;
    move_clock(step);
    pump(dispatch);
    if (step == target) break;
  }
}

int HeadlessBackend::message_box(HWND owner, const std::string& text, const std::string& caption,
                                 UINT type) {
  message_boxes.push_back({owner, text, caption, type});
  if (!message_box_answers.empty()) {
    int answer = message_box_answers.front();
    message_box_answers.pop_front();
    return answer;
  }
  // The low four bits of type pick the buttons: yes/no boxes answer IDYES, the rest IDOK.
  switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    default:
      return IDOK;
  }
}

int HeadlessBackend::track_popup_menu(const PopupMenu& menu) {
  menus_shown.push_back(menu);
  if (menu_answers.empty()) return 0;
  int answer = menu_answers.front();
  menu_answers.pop_front();
  return answer;
}

HeadlessBackend& install_headless_backend() {
  reset();
  auto backend = std::make_unique<HeadlessBackend>();
  // The reference is taken before ownership moves into install_backend.
  HeadlessBackend& ref = *backend;
  install_backend(std::move(backend));
  return ref;
}

}  // namespace platform
