// The entry point, the console window's procedure and its two dispatch tables, and the
// orderly shutdown.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace shell {

constexpr const char* class_name = "Kelvox";
constexpr const char* window_title = "Sound Player";
constexpr DWORD window_style = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int window_width = 579;  // the 577-pixel panels and the border
constexpr UINT_PTR tick_timer_id = 100;
constexpr UINT tick_period_ms = 250;
constexpr UINT_PTR blink_timer_id = 101;
constexpr const char* settings_file = "kelvox.ini";

// What the program's own arguments ask for: the console with files to open, the usage or the
// version on standard output, or an error (an option the program does not know).
struct Options {
  enum Action { run, help, version, error };
  Action action = run;
  std::vector<std::string> files;
  std::string message;  // the usage, the version, or a one-line error
};
// Reads the arguments after the program's name. "--" ends the options: every word after it is
// a file, even one that begins with '-'. A lone "-" is a file name too.
Options parse_options(const std::vector<std::string>& arguments);
// The exit code of an option error.
constexpr int options_error_exit_code = 2;

// The whole program: start-up, the message loop, and the WM_QUIT code (0 when start-up fails).
int win_main(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
// Start-up up to the message loop. False when the entry point must return 0 at once.
bool start(HINSTANCE instance, int show);
// One turn of the message loop for a message that GetMessageA returned.
void dispatch(MSG& msg);
// The message loop; returns the WM_QUIT code.
int run_message_loop();

LRESULT window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Shutdown, first half: WM_CLOSE and the close button.
LRESULT on_close(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The settings file's panel switches and levels.
void read_panel_switches();
void write_settings();

}  // namespace shell
