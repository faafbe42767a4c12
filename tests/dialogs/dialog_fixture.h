// A headless backend with an owner window for dialogs, and a dialog procedure that records
// what its dialog tells it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/dialog_user.h"
#include "platform/win32.h"

struct Notice {
  int id;
  int code;
  bool operator==(const Notice& o) const { return id == o.id && code == o.code; }
};
inline std::ostream& operator<<(std::ostream& os, const Notice& n) {
  return os << "{" << n.id << ", " << n.code << "}";
}

class DialogTest : public ::testing::Test {
 protected:
  DialogTest();
  ~DialogTest() override;

  // Runs dialog `id` with the recording procedure; `on_init` runs in WM_INITDIALOG and
  // `script` acts as the user. Returns DialogBoxParamA's result.
  INT_PTR run(int id, std::function<void(platform::DialogUser&)> script,
              std::function<void(HWND)> on_init = nullptr);

 public:  // for the recording procedure
  platform::HeadlessBackend& backend;
  HWND owner = nullptr;
  // WM_COMMAND notices the dialog procedure got, in order (ids and codes).
  std::vector<Notice> notices;
  // Run in the dialog procedure for every WM_COMMAND before it is recorded; return true to
  // report it handled.
  std::function<bool(HWND, int id, int code)> on_command;
  LPARAM init_param = 0;
};
