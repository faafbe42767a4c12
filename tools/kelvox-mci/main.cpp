// kelvox-mci: reads MCI command strings, one a line, from its arguments or else from standard
// input, sends each to the same drivers and devices the console uses, and prints its result
// code, its reply and every notice that arrives. "sleep N" lets N milliseconds pass while
// notices are printed. Lines starting with '#' are comments. The exit status is 0 when every
// command succeeded, 1 otherwise.
//
//   kelvox-mci 'open "/music/a.wav" type waveaudio alias a' 'play a notify' 'sleep 3000' 'close a'
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "platform/win32.h"

namespace {

// Notices are posted to this handle and read back off the queue; no window is needed.
HWND notice_window() { return reinterpret_cast<HWND>(std::uintptr_t{0x4B4D}); }

const char* notice_name(WPARAM code) {
  switch (code) {
    case MCI_NOTIFY_SUCCESSFUL: return "successful";
    case MCI_NOTIFY_SUPERSEDED: return "superseded";
    case MCI_NOTIFY_ABORTED: return "aborted";
    case MCI_NOTIFY_FAILURE: return "failure";
    default: return "unknown";
  }
}

void print_notices() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE))
    std::printf("notice %s, device %ld\n", notice_name(msg.wParam), static_cast<long>(msg.lParam & 0xFFFF));
  std::fflush(stdout);
}

void sleep_ms(std::uint32_t ms) {
  platform::Backend& clock = platform::backend();
  const std::uint32_t until = clock.now_ms() + ms;
  while (static_cast<std::int32_t>(until - clock.now_ms()) > 0) {
    clock.wait_until(until);  // returns early when a notice is posted
    print_notices();
  }
}

// Runs one line; false when it failed.
bool run(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || line[first] == '#') return true;
  const std::string command = line.substr(first);
  if (command.rfind("sleep", 0) == 0 && (command.size() == 5 || command[5] == ' ')) {
    char* end = nullptr;
    const unsigned long ms = std::strtoul(command.c_str() + 5, &end, 10);
    if (end == command.c_str() + 5 || *end != '\0' || ms > 24ul * 3600 * 1000) {
      std::printf("> %s\n! bad sleep: give milliseconds\n", command.c_str());
      return false;
    }
    sleep_ms(static_cast<std::uint32_t>(ms));
    return true;
  }
  char reply[512] = "";
  const MCIERROR error = mciSendStringA(command.c_str(), reply, sizeof reply, notice_window());
  std::printf("> %s\n", command.c_str());
  if (error == 0) {
    std::printf("= 0%s%s\n", reply[0] ? " " : "", reply);
  } else {
    char text[256] = "";
    if (!mciGetErrorStringA(error, text, sizeof text)) std::snprintf(text, sizeof text, "unknown error");
    std::printf("! %lu %s\n", static_cast<unsigned long>(error), text);
  }
  print_notices();
  return error == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool ok = true;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) ok = run(argv[i]) && ok;
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ok = run(line) && ok;
    }
  }
  mci::close_all();
  print_notices();
  audio::engine().let_sound_end();
  audio::engine().shutdown();
  return ok ? 0 : 1;
}
