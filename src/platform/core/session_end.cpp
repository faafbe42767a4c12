// The end of the session: SIGTERM (a logout, a service manager), SIGINT (Ctrl+C in a terminal)
// and SIGHUP (the terminal went away) become what a program is told when the desktop session
// ends. The signal handler only sets a flag and writes a byte to a pipe that wakes the event
// loop; the message loop then sends WM_QUERYENDSESSION and WM_ENDSESSION to every top-level
// window, once no modal loop is running (each gives way as soon as the session is ending).
// A second signal ends the process at once, for someone whose shutdown hangs.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/core/internal.h"

namespace platform {
namespace {

// Touched by the signal handler: lock-free atomics and a file descriptor only.
std::atomic<int> signals_seen{0};
std::atomic<int> wake_write_end{-1};
int wake_read_end = -1;
bool delivered = false;
int modal_loops = 0;

constexpr int end_signals[] = {SIGTERM, SIGINT, SIGHUP};

void on_end_signal(int sig) {
  if (signals_seen.fetch_add(1) > 0) {
    // Asked twice: no more waiting for the orderly end.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  const int saved = errno;
  const int fd = wake_write_end.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

int watch_end_signals() {
  if (wake_read_end < 0) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    wake_read_end = ends[0];
    wake_write_end = ends[1];
  }
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : end_signals) {
    // A signal ignored when the program started stays ignored (nohup, a background job).
    struct sigaction before {};
    if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
  return wake_read_end;
}

void drain_end_signal_pipe() {
  if (wake_read_end < 0) return;
  char bytes[16];
  while (::read(wake_read_end, bytes, sizeof bytes) > 0) {
  }
}

bool session_ending() { return signals_seen.load() > 0; }

bool end_session_now() {
  int none = 0;
  signals_seen.compare_exchange_strong(none, 1);
  core::deliver_session_end();
  return delivered;
}

namespace core {

void reset_session_end() {
  signals_seen = 0;
  delivered = false;
  modal_loops = 0;
  drain_end_signal_pipe();
}

ModalLoop::ModalLoop() { ++modal_loops; }
ModalLoop::~ModalLoop() { --modal_loops; }

void deliver_session_end() {
  if (delivered || modal_loops > 0 || !session_ending()) return;
  delivered = true;
  // The ending is not up for a vote: every window is asked, and told, whatever it answers.
  constexpr LPARAM how = static_cast<LPARAM>(ENDSESSION_CLOSEAPP | ENDSESSION_CRITICAL);
  std::vector<HWND> tops;
  for (Window* w : top_level_windows()) tops.push_back(handle_of(w));
  for (HWND hwnd : tops) SendMessageA(hwnd, WM_QUERYENDSESSION, 0, how);  // gone: sends nothing
  for (HWND hwnd : tops) SendMessageA(hwnd, WM_ENDSESSION, TRUE, how);
  // A program whose windows took no notice ends all the same, as it would after WM_ENDSESSION.
  if (!quit_posted(nullptr)) PostQuitMessage(0);
}

}  // namespace core
}  // namespace platform
