// KERNEL: whole-section profile writes and moving a file, which only the playlist files use;
// kept apart from platform/win32.h so that the rest of the program does not depend on them.
#pragma once

#include "platform/win32.h"

// Replaces a section's entries with `entries` ("key=value", each ended by a NUL, the list by a
// second NUL) in one write of the file: the section's old lines go and the section is written
// anew at the end of the file (an empty list leaves no section). Refused whole, writing
// nothing, when an entry lacks its '=' or would be refused by WritePrivateProfileStringA.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR file);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
// Moves a file, with the profile functions' names (a bare name is in the settings folder,
// backslashes separate folders). With MOVEFILE_REPLACE_EXISTING an existing target is
// replaced in one step under its profile lock (through a link, which stays), so that a reader
// sees the old file or the new one; without it an existing target makes the call fail.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
