// The Windows vocabulary the console is written in: types, constants and the USER, GDI and
// KERNEL calls it makes, with the Windows values. Implemented by our own layer on Linux.
// Only what the console uses is declared here.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- basic types -------------------------------------------------------------------------
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using INT = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using COLORREF = DWORD;
using ATOM = WORD;

#define DECLARE_KELVOX_HANDLE(name) \
  struct name##__;                  \
  using name = name##__*
DECLARE_KELVOX_HANDLE(HWND);
DECLARE_KELVOX_HANDLE(HINSTANCE);
DECLARE_KELVOX_HANDLE(HDC);
DECLARE_KELVOX_HANDLE(HMENU);
DECLARE_KELVOX_HANDLE(HACCEL);
DECLARE_KELVOX_HANDLE(HCURSOR);
DECLARE_KELVOX_HANDLE(HICON);
DECLARE_KELVOX_HANDLE(HGDIOBJ);  // base of every GDI object handle
DECLARE_KELVOX_HANDLE(HDROP);
#undef DECLARE_KELVOX_HANDLE
// GDI object handles are all HGDIOBJ underneath, as SelectObject and DeleteObject take any.
using HBITMAP = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HPEN = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPALETTE = HGDIOBJ;
using HGLOBAL = void*;
using HLOCAL = void*;
using HMODULE = HINSTANCE;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

#define WINAPI
#define CALLBACK

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using DLGPROC = std::intptr_t (*)(HWND, UINT, WPARAM, LPARAM);

inline WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
inline LPCSTR MAKEINTRESOURCEA(int id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
  return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}
// Signed client coordinates of a mouse message.
inline int GET_X_LPARAM(LPARAM l) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))); }
inline int GET_Y_LPARAM(LPARAM l) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l))); }
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct POINT {
  LONG x;
  LONG y;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

#include "platform/win32_user.h"
#include "platform/win32_gdi.h"
#include "platform/win32_kernel.h"
#include "platform/mmsystem.h"
#include "platform/mmsystem_mixer.h"
#include "platform/win32_dialogs.h"
#include "platform/win32_shell.h"
