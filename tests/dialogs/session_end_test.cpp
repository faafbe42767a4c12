// The end of the session as the layer delivers it: a signal makes every question answer itself,
// every modal loop give way, and then the windows are told the session ends.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "dialog_fixture.h"
#include "platform/layer.h"

namespace {

std::vector<UINT>* heard = nullptr;

LRESULT CALLBACK listening_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (heard && (message == WM_QUERYENDSESSION || message == WM_ENDSESSION)) {
    heard->push_back(message);
    if (message == WM_ENDSESSION) {
      EXPECT_EQ(wparam, static_cast<WPARAM>(TRUE));
    }
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class SessionEnd : public DialogTest {
 protected:
  SessionEnd() {
    heard = &messages;
    WNDCLASSA wc{};
    wc.lpfnWndProc = listening_proc;
    wc.lpszClassName = "SessionEndListener";
    RegisterClassA(&wc);
    listener = CreateWindowExA(0, "SessionEndListener", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::signal(sig, SIG_DFL);
    platform::watch_end_signals();
  }
  ~SessionEnd() override { heard = nullptr; }

  std::vector<UINT> messages;
  HWND listener = nullptr;
};

TEST_F(SessionEnd, QuestionsAnswerThemselvesDialogsCancelAndThenTheWindowsAreTold) {
  EXPECT_FALSE(platform::session_ending());
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_TRUE(platform::session_ending());

  // Nothing is shown; each box answers the way out that commits to nothing.
  struct Box {
    UINT type;
    int answer;
  };
  for (Box b : {Box{MB_OK, IDOK}, Box{MB_OKCANCEL, IDCANCEL}, Box{MB_YESNO, IDNO},
                Box{MB_YESNOCANCEL, IDCANCEL}})
    EXPECT_EQ(MessageBoxA(owner, "Save the recording?", "Sound Player", b.type), b.answer) << b.type;
  EXPECT_TRUE(backend.message_boxes.empty());

  // A dialog does not wait for its user: the script that would have pressed OK never runs.
  EXPECT_EQ(run(213, [](platform::DialogUser& u) { u.enter(); }), IDCANCEL);
  EXPECT_EQ(backend.dialog_scripts.size(), 1u);
  EXPECT_TRUE(messages.empty()) << "told while a modal loop ran";

  // The main loop tells every window, once; a program that took no notice quits all the same.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) DispatchMessageA(&msg);
  EXPECT_EQ(messages, (std::vector<UINT>{WM_QUERYENDSESSION, WM_ENDSESSION}));
  int code = -1;
  EXPECT_TRUE(platform::quit_posted(&code) || msg.message == WM_QUIT);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 0u);
  PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(SessionEnd, ASignalDuringADialogEndsItAsCancelled) {
  // The user is looking at the dialog when the session ends. The loop gives way before the
  // dialog's own close (which would end it with 99) is even dispatched.
  on_command = [](HWND d, int id, int) {
    if (id != IDCANCEL) return false;
    EndDialog(d, 99);
    return true;
  };
  EXPECT_EQ(run(213, [](platform::DialogUser&) { raise(SIGINT); }), IDCANCEL);
  EXPECT_TRUE(messages.empty());
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) DispatchMessageA(&msg);
  EXPECT_EQ(messages, (std::vector<UINT>{WM_QUERYENDSESSION, WM_ENDSESSION}));
}

TEST(SessionEndSignals, ASecondSignalEndsTheProcessAtOnce) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(sig, SIG_DFL);  // as a program started from a terminal has it
      platform::watch_end_signals();
      raise(sig);  // the first is noted for the message loop, which never runs here
      if (!platform::session_ending()) _exit(3);
      raise(sig);  // the second does not wait for it
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
  }
}

}  // namespace
