// The program: the console on the desktop backend.
#include "platform/audio/engine.h"
#include "platform/desktop/desktop_backend.h"
#include "platform/mci/driver.h"
#include "shell/shell.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  platform::install_desktop_backend(argc, argv);
  // Files named on the command line ("Open With" in a file manager) go to the console that runs
  // already, if there is one; this process then ends.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && platform::hand_to_running_console(arguments)) {
    platform::install_backend(nullptr);
    return 0;
  }
  std::string command_line = platform::join_command_line(arguments);
  int code = shell::win_main(GetModuleHandleA(nullptr), nullptr, command_line.data(),
                             SW_SHOWNORMAL);
  // Devices the console left open, the sound device, then the windows and the application,
  // in that order, before static teardown.
  mci::close_all();
  audio::engine().shutdown();
  platform::reset();
  platform::install_backend(nullptr);
  return code;
}
