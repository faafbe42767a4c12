// The last-error code: one per thread, as each thread's calls leave their own.

#include "platform/win32.h"

namespace {
thread_local DWORD last_error = 0;
}  // namespace

DWORD GetLastError() { return last_error; }

void SetLastError(DWORD error) { last_error = error; }
