// The mixer API of the multimedia system: the calls, structures and constants the console's
// mixer uses. Included through platform/win32.h.
#pragma once

// A control of an open mixer changed; wParam is the mixer handle, lParam the control id.
constexpr UINT MM_MIXM_LINE_CHANGE = 0x3D0;
constexpr UINT MM_MIXM_CONTROL_CHANGE = 0x3D1;
