// What the desktop hands a program: dropped files (WM_DROPFILES and the Drag calls), media keys
// and the desktop's media controls (WM_APPCOMMAND), data from another instance (WM_COPYDATA),
// the command line split into arguments, and the media session through which the desktop shows
// what plays.
#pragma once

constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_APPCOMMAND = 0x0319;
// Sent (not posted) while files are dragged over a window that accepts files, so that the drag
// shows whether they may be dropped at that point: wParam is the drop as WM_DROPFILES would
// bring it (the sender frees it; the window must not call DragFinish). TRUE: the window would
// take at least one of the files there.
constexpr UINT WM_QUERYDROPFILES = 0x0345;
// Sent to every top-level window when the system's devices change: a drive plugged in or
// taken away (wParam DBT_DEVNODES_CHANGED).
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr WPARAM DBT_DEVNODES_CHANGED = 0x0007;

// ---- dropped files -------------------------------------------------------------------------
// A window that accepts files receives WM_DROPFILES with the drop in wParam.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFFFFFF: the number of files. With a null buffer: the length of file `index`'s
// path without the terminating zero. Otherwise copies at most size - 1 characters and returns
// how many were copied.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point in the client coordinates of the window that received it; TRUE when it lies
// in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the drop; every WM_DROPFILES handler calls it.
void DragFinish(HDROP drop);

// ---- application commands ------------------------------------------------------------------
constexpr short APPCOMMAND_MEDIA_NEXTTRACK = 11;
constexpr short APPCOMMAND_MEDIA_PREVIOUSTRACK = 12;
constexpr short APPCOMMAND_MEDIA_STOP = 13;
constexpr short APPCOMMAND_MEDIA_PLAY_PAUSE = 14;
constexpr short APPCOMMAND_MEDIA_PLAY = 46;
constexpr short APPCOMMAND_MEDIA_PAUSE = 47;
constexpr WORD FAPPCOMMAND_KEY = 0;
constexpr WORD FAPPCOMMAND_MASK = 0xF000;
inline short GET_APPCOMMAND_LPARAM(LPARAM l) {
  return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)) & ~FAPPCOMMAND_MASK);
}

// ---- data from another instance ------------------------------------------------------------
using ULONG_PTR = std::uintptr_t;
struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  LPVOID lpData;
};
// dwData of the WM_COPYDATA that carries a second instance's command line (lpData, a
// zero-terminated string as the program's own command line would be).
constexpr ULONG_PTR COPYDATA_COMMAND_LINE = 0x434D444C;  // "CMDL"

// Splits a command line into its arguments by the usual rules (blanks separate, double quotes
// group, a backslash before a quote escapes it). The array and its strings are one block that
// LocalFree releases. Null when the memory runs out.
LPSTR* CommandLineToArgvA(LPCSTR command_line, int* count);

// ---- the media session ---------------------------------------------------------------------
// The desktop's media controls (the panel's player applet, media keys outside the window) act on
// the window of the session: each request arrives there as WM_APPCOMMAND, and a second instance's
// command line as WM_COPYDATA. The program tells the session what plays whenever it changes.
constexpr DWORD MEDIASESSION_STOPPED = 0;
constexpr DWORD MEDIASESSION_PLAYING = 1;
constexpr DWORD MEDIASESSION_PAUSED = 2;
struct MEDIASESSIONINFOA {
  DWORD dwStatus;      // MEDIASESSION_ value
  LPCSTR pszTitle;     // what plays: a track's title or a file's name; may be null
  LPCSTR pszAlbum;     // a disc's title; may be null
  DWORD dwLengthMs;    // 0 when unknown
  DWORD dwTrack;       // the item within its source: a CD track, a list item from 1; 0 for one file
  BOOL fCanGoNext;
  BOOL fCanGoPrevious;
  DWORD dwSource;      // which of the program's players plays it (the program's own numbers)
  BOOL fCanSeek;       // MEDIASESSION_SETPOSITION moves the item's position
};
// Sent (not posted) to the session's window when the desktop's media controls ask what only the
// program knows at that moment, or move it: wParam is one of these, lParam its argument.
constexpr UINT WM_MEDIASESSION = 0x0346;
constexpr WPARAM MEDIASESSION_GETPOSITION = 1;  // the result: milliseconds into the item, -1 if none
constexpr WPARAM MEDIASESSION_SETPOSITION = 2;  // lParam: milliseconds into the item; the result:
                                                // the position reached, -1 when it cannot move
constexpr WPARAM MEDIASESSION_GETVOLUME = 3;    // the result: the volume, 0 to 65535; -1 if none
constexpr WPARAM MEDIASESSION_SETVOLUME = 4;    // lParam: 0 to 65535; the result as for GETVOLUME
// Makes `hwnd` the window of the session (the first call registers the session with the desktop)
// and publishes `info`. FALSE when the desktop has no media session service (nothing else
// changes then).
BOOL SetMediaSessionInfoA(HWND hwnd, const MEDIASESSIONINFOA* info);
