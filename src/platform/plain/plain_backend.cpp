/*
 * Backs command-line tools: time counts milliseconds from the object's construction, waits block
 * on a condition variable until a deadline or a wake, and message boxes print to standard error
 * and answer at once.
 */
#include "platform/plain/plain_backend.h"

#include <cstdio>

namespace platform {

std::uint32_t PlainBackend::now_ms() {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start_)
                                        .count());
}

void PlainBackend::wait_until(std::uint32_t deadline_ms) {
  std::unique_lock lock(mutex_);
  std::uint32_t now = now_ms();
  // No timer: wait for a post, but look again now and then.
  std::uint32_t wait = deadline_ms == UINT32_MAX ? 1000 : (deadline_ms > now ? deadline_ms - now : 0);
  woken_.wait_for(lock, std::chrono::milliseconds(wait), [&] { return wake_pending_; });
  // Cleared after either outcome, so a wake posted while nobody waits ends the next wait once, not
  // every wait after it.
  wake_pending_ = false;
}

void PlainBackend::wake() {
  {
    std::lock_guard lock(mutex_);
    wake_pending_ = true;
  }
  woken_.notify_all();
}

int PlainBackend::message_box(HWND, const std::string& text, const std::string& caption,
                              UINT type) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    default:
      return IDOK;
  }
}

}  // namespace platform
