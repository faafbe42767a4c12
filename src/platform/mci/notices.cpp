// The notice books: which window waits for which range of a device. Drivers report from any
// thread; the posted MM_MCINOTIFY reaches the window through its message queue.
#include "platform/mci/driver.h"

namespace mci {

void Notices::post_locked(WPARAM code) {
  if (has_pending_ && pending_) PostMessageA(pending_, MM_MCINOTIFY, code, static_cast<LPARAM>(id_));
  has_pending_ = false;
  pending_ = nullptr;
}

void Notices::defer() {
  std::lock_guard lock(mutex_);
  if (!running_) return;
  running_deferred_ = true;
  if (!running_notify_) return;
  // A range that is still pending here was not cut by this command: the new notice replaces it.
  post_locked(MCI_NOTIFY_SUPERSEDED);
  pending_ = running_callback_;
  has_pending_ = true;
}

void Notices::ended() {
  std::lock_guard lock(mutex_);
  post_locked(MCI_NOTIFY_SUCCESSFUL);
}

// A range that a command cuts short is aborted, whether or not that command asks for a notice
// of its own: superseded is only for a range that goes on while a later notice replaces its.
void Notices::aborted() {
  std::lock_guard lock(mutex_);
  post_locked(MCI_NOTIFY_ABORTED);
}

void Notices::failed() {
  std::lock_guard lock(mutex_);
  post_locked(MCI_NOTIFY_FAILURE);
}

bool Notices::pending() const {
  std::lock_guard lock(mutex_);
  return has_pending_;
}

void Notices::begin(bool notify, HWND callback) {
  std::lock_guard lock(mutex_);
  running_ = true;
  running_notify_ = notify;
  running_callback_ = callback;
  running_deferred_ = false;
}

void Notices::end(MCIERROR result) {
  std::lock_guard lock(mutex_);
  const bool notify = running_notify_;
  const bool deferred = running_deferred_;
  running_ = false;
  running_notify_ = false;
  running_deferred_ = false;
  if (!notify) return;
  if (result != 0) {
    // A command that failed sends no notice; a range it had already taken over is dropped.
    if (deferred) {
      has_pending_ = false;
      pending_ = nullptr;
    }
    return;
  }
  if (deferred) return;  // its range reports when it ends
  post_locked(MCI_NOTIFY_SUPERSEDED);
  if (running_callback_)
    PostMessageA(running_callback_, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id_));
}

}  // namespace mci
