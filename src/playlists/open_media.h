// "&Open..." of the three decks (commands 103, 105 and 112).
#pragma once

#include "platform/win32.h"

namespace playlists {

LRESULT on_open(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace playlists
