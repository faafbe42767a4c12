// Starts a program under X and measures, from outside, what a person waits for and what the
// program costs while it waits for them:
//   watch_window [--idle SECONDS] -- PROGRAM [ARGS...]
// prints "map_ms=M" (from exec to its first top-level window being mapped) and, with --idle,
// "idle_cpu_percent=C rss_kb=R" (the CPU of all its threads over SECONDS after a settling second,
// and its resident memory at the end). The program is then ended.
#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds on the CPU of every thread of `pid` so far.
long long cpu_ns(pid_t pid) {
  long long sum = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    long long ns = 0;
    if (in >> ns) sum += ns;
  }
  closedir(dir);
  return sum;
}

long rss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

void end(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  double idle = 0;
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--idle") == 0) {
    idle = std::atof(argv[i + 1]);
    i += 2;
  }
  if (i < argc && std::strcmp(argv[i], "--") == 0) ++i;
  if (i >= argc) {
    std::fprintf(stderr, "usage: watch_window [--idle SECONDS] -- PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "watch_window: no X display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[i], argv + i);
    _exit(127);
  }
  // Wait for the map, ten seconds at most.
  const int fd = ConnectionNumber(display);
  bool mapped = false;
  while (!mapped && Clock::now() - start < std::chrono::seconds(10)) {
    while (!mapped && XPending(display)) {
      XEvent ev;
      XNextEvent(display, &ev);
      if (ev.type == MapNotify && !ev.xmap.override_redirect) mapped = true;
    }
    if (mapped) break;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 20000};
    select(fd + 1, &set, nullptr, nullptr, &tv);
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "watch_window: %s ended before it showed a window\n", argv[i]);
      return 1;
    }
  }
  const double map_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!mapped) {
    end(pid);
    std::fprintf(stderr, "watch_window: no window within 10 s\n");
    return 1;
  }
  std::printf("map_ms=%.1f", map_ms);
  if (idle > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long long before = cpu_ns(pid);
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idle));
    const long long after = cpu_ns(pid);
    const double wall_ns = std::chrono::duration<double, std::nano>(Clock::now() - from).count();
    std::printf(" idle_cpu_percent=%.4f rss_kb=%ld", 100.0 * static_cast<double>(after - before) / wall_ns, rss_kb(pid));
  }
  std::printf("\n");
  end(pid);
  XCloseDisplay(display);
  return 0;
}
