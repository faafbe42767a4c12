// Start-up in order, and the message loop.
#include "cd/cd.h"
#include "decks/recorder.h"
#include "mixer/mixer.h"
#include "res/resources.h"
#include "shell/console.h"
#include "shell/desktop.h"
#include "shell/shell.h"
#include "shell/tick.h"
#include "ui/buttons.h"
#include "ui/panels.h"

namespace shell {
namespace {

bool register_class(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, res::icon_console);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = class_name;
  return RegisterClassA(&wc) != 0;
}

HWND create_window(HINSTANCE instance) {
  int height = ui::client_height() + 2;
  int x = (GetSystemMetrics(SM_CXSCREEN) - window_width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  return CreateWindowExA(0, class_name, window_title, window_style, x, y, window_width, height,
                         nullptr, nullptr, instance, nullptr);
}

HACCEL& accelerators() {
  static HACCEL table = nullptr;
  return table;
}

constexpr const char* version = KELVOX_VERSION;

constexpr const char* usage_text =
    "Usage: kelvox [OPTION]... [--] [FILE]...\n"
    "Play audio CDs, wave and MIDI files, record sound and set the mixer.\n"
    "\n"
    "Sound files go to the wave decks (the first to deck 1, the second to deck 2), a MIDI file to\n"
    "the MIDI deck; the first file loaded starts playing. When a console already runs in this\n"
    "session, the files are handed to it and it comes to the front.\n"
    "\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n"
    "  --               end of options: every word after it is a file\n"
    "\n"
    "Settings are kept in $XDG_CONFIG_HOME/kelvox (~/.config/kelvox). See kelvox(1).\n";

}  // namespace

Options parse_options(const std::vector<std::string>& arguments) {
  Options options;
  bool options_end = false;
  for (const std::string& word : arguments) {
    if (options_end || word.size() < 2 || word[0] != '-') {
      options.files.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
    } else if (word == "-h" || word == "--help") {
      if (options.action == Options::run) options.action = Options::help;
    } else if (word == "-V" || word == "--version") {
      if (options.action == Options::run) options.action = Options::version;
    } else {
      // The first unknown option is the one reported, whatever else was asked.
      options.action = Options::error;
      options.message = "kelvox: unknown option '" + word + "' (try 'kelvox --help')\n";
      options.files.clear();
      return options;
    }
  }
  if (options.action == Options::help) options.message = usage_text;
  if (options.action == Options::version) options.message = std::string("kelvox ") + version + "\n";
  if (options.action != Options::run) options.files.clear();
  return options;
}

bool start(HINSTANCE instance, int show) {
  auto& s = console().shell;
  console().mixer.three_d_available = 1;
  read_panel_switches();
  if (!register_class(instance)) return false;
  s.instance = instance;
  if (!create_window(instance)) return false;
  HWND window = s.window;
  ui::compute_panel_tops();
  // The window goes up first: nothing is drawn before the first paint, so the palette, the
  // mixer, the buttons, the timer and the disc are ready by then all the same, and the desktop
  // shows the window without waiting for them.
  ShowWindow(window, show);
  if (s.palette_pending) {
    s.palette_pending = 0;
    ui::build_palette();
  }
  if (!mixer::open()) {
    MessageBoxA(nullptr, "Mixer device can not be opened. Program terminated.", nullptr, MB_OK);
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  if (!ui::create_child_buttons()) PostMessageA(window, WM_CLOSE, 0, 0);
  s.tick_timer = SetTimer(window, tick_timer_id, tick_period_ms, tick);
  if (!s.tick_timer) {
    MessageBoxA(nullptr, "Set Timer failure. Program terminated.", nullptr, MB_OK);
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  cd::detect_disc();
  UpdateWindow(window);
  // The keyboard starts on the first button of the walk; its mark shows once the keyboard is used.
  SetFocus(GetNextDlgTabItem(window, nullptr, FALSE));
  // The desktop's session bus is reached once the window is up: it is not needed to draw it.
  join_desktop(window);
  decks::offer_lost_recordings();
  accelerators() = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(res::accelerators_console));
  return true;
}

void dispatch(MSG& msg) {
  HWND window = console().shell.window;
  if (TranslateAcceleratorA(window, accelerators(), &msg)) return;
  // Tab, Shift+Tab and the arrows move about the face's buttons as in a dialog.
  if (IsDialogMessageA(window, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

int run_message_loop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0)) dispatch(msg);
  DestroyAcceleratorTable(accelerators());
  accelerators() = nullptr;
  return static_cast<int>(msg.wParam);
}

int win_main(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
  if (!start(instance, show)) return 0;
  open_command_line(command_line);
  return run_message_loop();
}

}  // namespace shell
