// Running dialogs: results, keys, nesting, dialog units, and the console's timers and posted
// messages going on under a modal dialog.
#include "dialog_fixture.h"
#include "platform/dialogs/dialogs.h"

using platform::DialogUser;

namespace {

// These are shared with the callbacks below and outlive each test, so the timer test resets both
// before it starts.
int ticks = 0;
std::vector<UINT> owner_messages;

void CALLBACK count_tick(HWND, UINT, UINT_PTR, DWORD) { ++ticks; }

LRESULT CALLBACK console_like_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER || message == WM_COMMAND) owner_messages.push_back(message);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

TEST_F(DialogTest, ResultIsWhatEndDialogGaveAndInitGetsTheParameter) {
  // Button 1002 ends the dialog with 77 and is reported as handled, so the recording procedure
  // neither records it nor ends the dialog with the id.
  on_command = [](HWND d, int id, int) {
    if (id == 1002) EndDialog(d, 77);
    return id == 1002;
  };
  EXPECT_EQ(run(143, [](DialogUser& u) { u.click(1002); }), 77);
  EXPECT_EQ(init_param, 1234);
  ASSERT_EQ(backend.dialogs_shown.size(), 1u);
  EXPECT_EQ(backend.dialogs_shown[0].template_id, 143);
  EXPECT_EQ(backend.dialogs_shown[0].caption, "Edit Program List");
  EXPECT_EQ(backend.dialogs_shown[0].owner, owner);
  EXPECT_FALSE(backend.dialogs_shown[0].left_open);
  // A template id the resources do not have makes DialogBoxParamA return -1.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), owner, nullptr, 0), -1);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels) {
  EXPECT_EQ(run(234, [](DialogUser& u) { u.enter(); }), IDOK);
  EXPECT_EQ(run(234, [](DialogUser& u) { u.escape(); }), IDCANCEL);
}

TEST_F(DialogTest, DialogNobodyEndsIsClosedAndMarkedLeftOpen) {
  // No script ends this dialog and every command is swallowed, so the backend closes it itself:
  // the result is IDCANCEL and the record is marked left_open.
  on_command = [](HWND, int, int) { return true; };  // a procedure that ignores even Cancel
  EXPECT_EQ(run(234, nullptr), IDCANCEL);
  ASSERT_EQ(backend.dialogs_shown.size(), 1u);
  EXPECT_TRUE(backend.dialogs_shown[0].left_open);
}

TEST_F(DialogTest, DialogOpenedFromADialogTakesTheNextScript) {
  std::vector<int> order;
  on_command = [&](HWND d, int id, int) {
    if (id != 1018) return false;
    // "Edit Title" opens the title dialog over the editor.
    DLGPROC title = [](HWND d2, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      // The title dialog ends with 5 on OK and reports every WM_COMMAND as handled.
      if (m == WM_COMMAND && LOWORD(w) == IDOK) EndDialog(d2, 5);
      return m == WM_COMMAND;
    };
    order.push_back(static_cast<int>(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(233), d, title, 0)));
    return true;
  };
  // Scripts are taken in queue order. The editor takes the first one, the title dialog opened
  // inside its click takes the second, and the one run adds goes third and stays unused.
  backend.dialog_scripts.push_back([&](DialogUser& u) {
    order.push_back(u.template_id());
    u.click(1018);
    order.push_back(u.open() ? 1 : 0);
  });
  backend.dialog_scripts.push_back([&](DialogUser& u) {
    order.push_back(u.template_id());
    u.enter();
  });
  // The editor's script returns with the editor open: it is closed. The script queued last
  // was never needed.
  EXPECT_EQ(run(143, [](DialogUser& u) { u.enter(); }), IDCANCEL);
  // Traced: 143 comes from the editor's script, 233 from the title script, 5 is the nested
  // DialogBoxParamA's result, and 1 means the editor was still open after the click.
  EXPECT_EQ(order, (std::vector<int>{143, 233, 5, 1}));
  EXPECT_EQ(backend.dialog_scripts.size(), 1u);
  ASSERT_EQ(backend.dialogs_shown.size(), 2u);
  EXPECT_EQ(backend.dialogs_shown[1].template_id, 233);
  EXPECT_TRUE(backend.dialogs_shown[0].left_open);
  EXPECT_FALSE(backend.dialogs_shown[1].left_open);
}

TEST_F(DialogTest, TimersAndPostedMessagesKeepRunningUnderAModalDialog) {
  ticks = 0;
  owner_messages.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = console_like_proc;
  wc.lpszClassName = "ConsoleLike";
  RegisterClassA(&wc);
  HWND console = CreateWindowExA(0, "ConsoleLike", "console", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
  // Over the 1000 ms wait, the 250 ms tick fires at 250, 500, 750 and 1000 (4 ticks), and the 300
  // ms blink at 300, 600 and 900 (3 WM_TIMER).
  SetTimer(console, 100, 250, count_tick);  // the tick, with its own callback
  SetTimer(console, 101, 300, nullptr);     // the blink, as WM_TIMER
  run(234, [&](DialogUser& u) {
    // This is posted from inside the modal dialog and still reaches the console once, during the
    // wait.
    PostMessageA(console, WM_COMMAND, 7003, 0);
    u.wait(1000);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(std::count(owner_messages.begin(), owner_messages.end(), WM_TIMER), 3);
    EXPECT_EQ(std::count(owner_messages.begin(), owner_messages.end(), WM_COMMAND), 1);
    EXPECT_TRUE(u.open());
    u.escape();
  });
}

TEST_F(DialogTest, ControlsArePlacedInDialogUnitsOfTheDialogFont) {
  run(143, [](DialogUser& u) {
    platform::dialogs::DialogInfo info;
    ASSERT_TRUE(platform::dialogs::dialog_info(u.dialog(), &info));
    EXPECT_GE(info.units.x, 5);  // an 8-point sans serif
    EXPECT_LE(info.units.x, 7);
    EXPECT_GE(info.units.y, 12);
    EXPECT_LE(info.units.y, 15);
    // The button's rectangle in dialog units; MapDialogRect turns it into pixels with the dialog
    // font's units.
    RECT r{106, 36, 106 + 42, 36 + 15};  // "Add->"
    ASSERT_TRUE(MapDialogRect(u.dialog(), &r));
    RECT add = platform::dialogs::control_rect(u.item(1002));
    EXPECT_EQ(add.left, r.left);
    EXPECT_EQ(add.top, r.top);
    EXPECT_EQ(add.right, r.right);
    EXPECT_EQ(add.bottom, r.bottom);
    // Horizontal units become pixels as (du * units.x + 2) / 4, rounded. With units.x = 6, left is
    // (636 + 2) / 4 = 159, and the 256-unit client is (1536 + 2) / 4 = 384 pixels wide.
    EXPECT_EQ(add.left, (106 * info.units.x + 2) / 4);
    RECT client = platform::dialogs::dialog_client_rect(u.dialog());
    EXPECT_EQ(client.right - client.left, (256 * info.units.x + 2) / 4);
    u.escape();
  });
}
