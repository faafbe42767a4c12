// Message boxes: the backend shows them (a drive or a driver may report through one too, in a
// process that has no window of its own).
#include "platform/layer.h"
#include "platform/win32.h"

namespace {

// What a box answers when nobody can: the way out that commits to nothing.
int unanswered(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // Once the session is ending nobody is there to answer: the box is not shown, and one that
  // was up when the end came counts as unanswered.
  if (platform::session_ending()) return unanswered(type);
  int answer = platform::backend().message_box(owner, text ? text : "", caption ? caption : "Error", type);
  return platform::session_ending() ? unanswered(type) : answer;
}

