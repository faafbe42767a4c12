// The desktop backend's window under Qt's offscreen platform: how the pointer's presses and
// releases reach the program, and when a window drag may begin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "platform/desktop/desktop_backend.h"
#include "platform/desktop/dialog_view.h"
#include "platform/layer.h"

namespace {

std::vector<UINT> heard;  // the mouse messages the window procedure got, in order

// As the console's face: a press anywhere moves the window, through the caption's road.
LRESULT CALLBACK face_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      heard.push_back(message);
      if (message == WM_LBUTTONDOWN) DefWindowProcA(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, lparam);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

void run_posted() {
  QCoreApplication::processEvents();
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

void send_mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST(DesktopWindow, APressAndItsReleaseInOneBatchReachTheProgramInOrderAndLeaveNoDrag) {
  static int argc = 1;
  static char name[] = "test_desktop_window";
  static char* argv[] = {name, nullptr};
  platform::install_desktop_backend(argc, argv);
  WNDCLASSA wc{};
  wc.lpfnWndProc = face_proc;
  wc.lpszClassName = "Face";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND window = CreateWindowExA(0, "Face", "Face", WS_POPUP | WS_BORDER, 100, 100, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  QWidget* face = platform::face_widget(window);
  ASSERT_NE(face, nullptr);
  run_posted();
  const QPoint placed = face->pos();

  // A tap: the press and the release both arrive before the program runs.
  send_mouse(face, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  send_mouse(face, QEvent::MouseButtonRelease, QPoint(20, 20), Qt::LeftButton, Qt::NoButton);
  heard.clear();
  run_posted();
  EXPECT_EQ(heard, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // No drag is left behind: the pointer moves on without the window, and the program hears it.
  QCursor::setPos(face->mapToGlobal(QPoint(90, 70)));
  send_mouse(face, QEvent::MouseMove, QPoint(90, 70), Qt::NoButton, Qt::NoButton);
  run_posted();
  EXPECT_EQ(face->pos(), placed);
  EXPECT_EQ(heard.back(), static_cast<UINT>(WM_MOUSEMOVE));

  // A press that is still down when the program hears it does begin the drag (offscreen has
  // no window manager: the window follows the pointer), and its release ends it.
  QCursor::setPos(face->mapToGlobal(QPoint(20, 20)));
  send_mouse(face, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  run_posted();
  QCursor::setPos(QCursor::pos() + QPoint(30, 10));
  send_mouse(face, QEvent::MouseMove, QPoint(50, 30), Qt::NoButton, Qt::LeftButton);
  run_posted();
  EXPECT_EQ(face->pos(), placed + QPoint(30, 10));
  send_mouse(face, QEvent::MouseButtonRelease, QPoint(50, 30), Qt::LeftButton, Qt::NoButton);
  run_posted();
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(QPoint(r.left, r.top), placed + QPoint(30, 10));  // the program knows where it went

  DestroyWindow(window);
  platform::reset();
  platform::install_backend(nullptr);
}

}  // namespace
