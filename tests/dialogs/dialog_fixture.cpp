/*
 * Gives each dialog test a headless backend and a visible owner window, and runs dialog templates
 * through one recording procedure. That procedure reaches the fixture through a file-level pointer
 * that the constructor sets and the destructor clears, so it serves one fixture at a time. run
 * stores the init action and queues the script before it opens the dialog with parameter 1234,
 * which WM_INITDIALOG records.
 */
#include "dialog_fixture.h"

#include "platform/layer.h"

namespace {
DialogTest* current = nullptr;
std::function<void(HWND)> init_action;

INT_PTR CALLBACK recording_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      current->init_param = lparam;
      if (init_action) init_action(dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wparam), code = HIWORD(wparam);
      // A handler that returns true takes the command over: it is not recorded, and OK or Cancel
      // no longer ends the dialog.
      if (current->on_command && current->on_command(dialog, id, code)) return TRUE;
      current->notices.push_back({id, code});
      if (id == IDOK || id == IDCANCEL) EndDialog(dialog, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

LRESULT CALLBACK owner_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

DialogTest::DialogTest() : backend(platform::install_headless_backend()) {
  current = this;
  WNDCLASSA wc{};
  wc.lpfnWndProc = owner_proc;
  wc.lpszClassName = "DialogTestOwner";
  RegisterClassA(&wc);
  owner = CreateWindowExA(0, "DialogTestOwner", "owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                          nullptr, nullptr, nullptr, nullptr);
}

DialogTest::~DialogTest() {
  platform::reset();
  current = nullptr;
  init_action = nullptr;
}

INT_PTR DialogTest::run(int id, std::function<void(platform::DialogUser&)> script,
                        std::function<void(HWND)> on_init) {
  init_action = std::move(on_init);
  if (script) backend.dialog_scripts.push_back(std::move(script));
  return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(id), owner, recording_proc, 1234);
}
