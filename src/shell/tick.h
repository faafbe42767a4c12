// The tick timer, the routing of MCI completion notices, and the wave decks' pop-up menus.
#pragma once

#include "platform/win32.h"

namespace shell {

// The tick timer's callback: every 250 ms while the console runs.
void tick(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

LRESULT on_mci_notify(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_deck_menu(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_auto_repeat(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace shell
