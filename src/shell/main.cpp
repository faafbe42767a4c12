// The program: the console on the desktop backend.
#include "platform/audio/engine.h"
#include "platform/desktop/desktop_backend.h"
#include "platform/mci/driver.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  platform::install_desktop_backend(argc, argv);
  int code = shell::win_main(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  // Devices the console left open, the sound device, then the windows and the application,
  // in that order, before static teardown.
  mci::close_all();
  audio::engine().shutdown();
  platform::reset();
  platform::install_backend(nullptr);
  return code;
}
