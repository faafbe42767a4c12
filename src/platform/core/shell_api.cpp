// What the desktop hands a program: dropped files, application commands, a second instance's
// command line, and the media session the program describes.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/core/internal.h"
#include "platform/layer.h"

// The payload behind an HDROP: the dropped paths and the client point they were dropped at.
struct HDROP__ {
  std::vector<std::string> files;
  POINT point;
};

namespace platform {
namespace {

// The top-level windows that called DragAcceptFiles with a nonzero flag; only these are offered
// drops.
std::set<HWND>& accepting_windows() {
  static std::set<HWND> windows;
  return windows;
}

MediaSession& session() {
  static MediaSession s;
  return s;
}

}  // namespace

bool accepts_files(HWND top) {
  return IsWindow(top) && accepting_windows().count(top) != 0;
}

// The payload is heap-allocated and travels in WM_DROPFILES's wParam; DragFinish deletes it. If
// the post fails it is deleted here and false is returned.
bool drop_files(HWND top, int client_x, int client_y, const std::vector<std::string>& paths) {
  if (!accepts_files(top) || paths.empty()) return false;
  auto* drop = new HDROP__{paths, POINT{client_x, client_y}};
  if (!PostMessageA(top, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
    delete drop;
    return false;
  }
  return true;
}

// Unlike drop_files, this sends synchronously, with a payload on the stack that lives only for the
// call; a nonzero answer means the window would take the files.
bool would_take_files(HWND top, int client_x, int client_y, const std::vector<std::string>& paths) {
  if (!accepts_files(top) || paths.empty()) return false;
  HDROP__ drop{paths, POINT{client_x, client_y}};
  return SendMessageA(top, WM_QUERYDROPFILES, reinterpret_cast<WPARAM>(&drop), 0) != 0;
}

// Posted, not sent, to each top-level window, so the windows see it when the loop next runs.
void device_nodes_changed() {
  for (core::Window* top : core::top_level_windows())
    PostMessageA(core::handle_of(top), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
}

// FAPPCOMMAND_KEY is OR-ed into the command's high word, so the device reads as a keyboard.
void app_command(HWND hwnd, short command) {
  // As a key delivers it: the window in wParam, the command and the device in lParam's high word.
  PostMessageA(hwnd, WM_APPCOMMAND, reinterpret_cast<WPARAM>(hwnd),
               MAKELPARAM(0, static_cast<WORD>(command) | FAPPCOMMAND_KEY));
}

const MediaSession& media_session() { return session(); }

// -1 when no live window has described a session through SetMediaSessionInfoA.
LRESULT media_session_request(WPARAM request, LPARAM value) {
  if (!IsWindow(session().window)) return -1;
  return SendMessageA(session().window, WM_MEDIASESSION, request, value);
}

// The line is copied into a local string so the COPYDATASTRUCT can point at writable characters;
// the size counts the terminator. True means it was sent, whatever the window answered.
bool deliver_command_line(const std::string& command_line) {
  HWND target = session().window;
  if (!IsWindow(target)) return false;
  std::string data = command_line;
  COPYDATASTRUCT copy{COPYDATA_COMMAND_LINE, static_cast<DWORD>(data.size() + 1), data.data()};
  SendMessageA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  return true;
}

// Every argument is quoted and separated by one space, so CommandLineToArgvA gives the same list
// back; for example a\"b becomes "a\\\"b", three backslashes before the quote.
std::string join_command_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& a : arguments) {
    if (!line.empty()) line += ' ';
    line += '"';
    std::size_t backslashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote escaped; elsewhere they stand.
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      // A run of backslashes is only counted until the next character shows whether it precedes a
      // quote.
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');  // before the closing quote
    line += '"';
  }
  return line;
}

namespace core {
// Forgets every drop registration and the described media session, including its window.
void reset_shell_api() {
  accepting_windows().clear();
  session() = MediaSession{};
}
}  // namespace core

}  // namespace platform

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!IsWindow(hwnd)) return;
  if (accept) platform::accepting_windows().insert(hwnd);
  else platform::accepting_windows().erase(hwnd);
}

// An index of 0xFFFFFFFF gives the file count; a null buffer gives the path's length without the
// terminator; otherwise at most size - 1 characters are copied, and their count is returned.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  if (!drop) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->files.size());
  if (index >= drop->files.size()) return 0;
  const std::string& path = drop->files[index];
  if (!buffer) return static_cast<UINT>(path.size());
  if (size == 0) return 0;
  std::size_t n = std::min<std::size_t>(path.size(), size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  if (!drop || !point) return FALSE;
  *point = drop->point;
  // The point is written either way; TRUE only when both coordinates are non-negative.
  return point->x >= 0 && point->y >= 0;
}

void DragFinish(HDROP drop) { delete drop; }

// Spaces and tabs separate arguments outside quotes; a quote toggles quoting and is dropped; n
// backslashes before a quote give n / 2 backslashes, plus a literal quote when n is odd; elsewhere
// backslashes stand as they are.
LPSTR* CommandLineToArgvA(LPCSTR command_line, int* count) {
  std::vector<std::string> args;
  const char* p = command_line ? command_line : "";
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    // Trailing blanks end the loop without adding an empty argument.
    if (!*p) break;
    std::string arg;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        std::size_t n = 0;
        while (*p == '\\') ++n, ++p;
        // For example, three backslashes then a quote give one backslash and a literal quote; two
        // give one backslash, and the quote toggles quoting.
        if (*p == '"') {
          arg.append(n / 2, '\\');
          if (n % 2) arg += *p++;  // an escaped quote
        } else {
          arg.append(n, '\\');
        }
        continue;
      }
      if (*p == '"') {
        quoted = !quoted;
        ++p;
        continue;
      }
      arg += *p++;
    }
    args.push_back(std::move(arg));
  }
  // One block: the pointer array, then the strings.
  std::size_t bytes = (args.size() + 1) * sizeof(LPSTR);
  // For arguments "ab" and "c": three pointers, the last null, then 3 + 2 bytes of text, all in a
  // single LocalAlloc block.
  for (const auto& a : args) bytes += a.size() + 1;
  auto* block = static_cast<LPSTR*>(LocalAlloc(0, bytes));
  if (!block) return nullptr;
  // The text begins right after the pointer array, including its null terminator slot.
  char* text = reinterpret_cast<char*>(block + args.size() + 1);
  for (std::size_t i = 0; i < args.size(); ++i) {
    block[i] = text;
    std::memcpy(text, args[i].c_str(), args[i].size() + 1);
    text += args[i].size() + 1;
  }
  block[args.size()] = nullptr;
  if (count) *count = static_cast<int>(args.size());
  return block;
}

// Only one session is kept: each call replaces every field and makes hwnd the window that requests
// and command lines go to.
BOOL SetMediaSessionInfoA(HWND hwnd, const MEDIASESSIONINFOA* info) {
  if (!IsWindow(hwnd) || !info) return FALSE;
  auto& s = platform::session();
  s.window = hwnd;
  s.status = info->dwStatus;
  s.title = info->pszTitle ? info->pszTitle : "";
  s.album = info->pszAlbum ? info->pszAlbum : "";
  s.length_ms = info->dwLengthMs;
  s.track = info->dwTrack;
  s.can_next = info->fCanGoNext != 0;
  s.can_previous = info->fCanGoPrevious != 0;
  s.source = info->dwSource;
  s.can_seek = info->fCanSeek != 0;
  // The result is whatever the backend reports about taking the new description.
  return platform::backend().media_session_changed(s) ? TRUE : FALSE;
}
