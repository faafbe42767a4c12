// The program: the console on the desktop backend.
#include "platform/desktop/desktop_backend.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  platform::install_desktop_backend(argc, argv);
  return shell::win_main(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
