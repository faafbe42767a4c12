// The program: the console on the desktop backend.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/desktop/desktop_backend.h"
#include "platform/mci/driver.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  // The options are read before anything reaches for a display or the session bus: --help and
  // --version work anywhere, and a mistyped option opens nothing.
  const shell::Options options = shell::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (options.action == shell::Options::help || options.action == shell::Options::version) {
    std::fputs(options.message.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (options.action == shell::Options::error) {
    std::fputs(options.message.c_str(), stderr);
    return shell::options_error_exit_code;
  }
  // The toolkit gets the program's name alone: a file named like one of its own options stays a
  // file. What it is given must live as long as it does.
  static int toolkit_argc = 1;
  platform::install_desktop_backend(toolkit_argc, argv);
  // One console a session: when one runs already, it gets this start's files (possibly none)
  // and comes to the front; this process then ends.
  if (platform::hand_to_running_console(options.files)) {
    platform::install_backend(nullptr);
    return 0;
  }
  std::string command_line = platform::join_command_line(options.files);
  int code = shell::win_main(GetModuleHandleA(nullptr), nullptr, command_line.data(),
                             SW_SHOWNORMAL);
  // Devices the console left open, the sound device, then the windows and the application,
  // in that order, before static teardown.
  mci::close_all();
  audio::engine().let_sound_end();
  audio::engine().shutdown();
  platform::reset();
  platform::install_backend(nullptr);
  return code;
}
