// KERNEL: profile (INI) functions, the Windows directory, memory blocks, files and processes.
// Included through platform/win32.h.
#pragma once

// ---- profile functions --------------------------------------------------------------------
// A bare file name means a file in the Windows directory (the settings folder). A null section
// lists the section names, a null key lists the section's keys (each ended by a NUL, the list
// by a second NUL). WritePrivateProfileStringA with a null value deletes the key, with a null
// key the whole section. Backslashes in a file name separate folders. A write whose section,
// key or value could add or change other lines of the file (a line break in any of them, '='
// in a key or a key starting with '[' or ';', ']' in a section) fails and writes nothing.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR out,
                               DWORD size, LPCSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// The settings folder: $XDG_CONFIG_HOME/kelvox, else ~/.config/kelvox; made on first use.
// Returns the length copied (without the NUL), or the size needed when out is too small.
UINT GetWindowsDirectoryA(LPSTR out, UINT size);

// ---- memory blocks -----------------------------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
LPVOID LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
HLOCAL LocalFree(HLOCAL block);

// ---- errors, files and processes ------------------------------------------------------------
DWORD GetLastError();
void SetLastError(DWORD error);

constexpr UINT OF_READWRITE = 0x00000002;
constexpr UINT OF_SHARE_EXCLUSIVE = 0x00000010;
constexpr UINT OF_CREATE = 0x00001000;
constexpr UINT OF_DELETE = 0x00000200;
constexpr UINT OF_EXIST = 0x00004000;
using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;
struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  WORD Reserved1;
  WORD Reserved2;
  char szPathName[128];
};
// OF_DELETE deletes the file and OF_EXIST asks whether it is there. The one open the console
// makes is OF_CREATE | OF_READWRITE | OF_SHARE_EXCLUSIVE: the file (made when missing, left
// as it is when there) is held for this process alone until _lclose or the process ends;
// while another process holds it the open fails with ERROR_SHARING_VIOLATION.
HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style);
HFILE _lclose(HFILE file);
constexpr DWORD ERROR_SHARING_VIOLATION = 32;

// Starts a program without a shell; returns a value above 31 on success.
UINT WinExec(LPCSTR command_line, UINT show);

// ---- resources -----------------------------------------------------------------------------
HINSTANCE GetModuleHandleA(LPCSTR module);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR out, int size);
