// The tick timer, the routing of MCI completion notices, and the wave decks' pop-up menus.
#pragma once

#include "platform/win32.h"

namespace shell {

// The tick timer's callback: every 250 ms while something on the console moves by itself (a
// deck plays or records, a button is held, the CD player watches a drive). It stops itself
// when nothing does.
void tick(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
// Sets the tick going again after a message to the console's window, which may have started
// something (WM_DEVICECHANGE among them: the CD player looks for a drive on the next tick).
void wake_tick(HWND hwnd, UINT message);

LRESULT on_mci_notify(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_deck_menu(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_auto_repeat(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace shell
