// The system error codes that the layer's KERNEL calls leave for GetLastError, with their
// Windows values. For the layer's own use; the console reads none of them by name.
#pragma once

#include "platform/win32.h"

namespace platform::kernel {

constexpr DWORD error_success = 0;
constexpr DWORD error_file_not_found = 2;
constexpr DWORD error_access_denied = 5;
constexpr DWORD error_invalid_handle = 6;
constexpr DWORD error_not_enough_memory = 8;
constexpr DWORD error_sharing_violation = 32;
constexpr DWORD error_invalid_parameter = 87;
constexpr DWORD error_not_locked = 158;
constexpr DWORD error_already_exists = 183;

}  // namespace platform::kernel
