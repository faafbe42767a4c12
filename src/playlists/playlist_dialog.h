// The playlist dialog of the three decks (commands 119, 120 and 121): the open-file dialog on
// template 1536 with a hook that keeps the working list, saves, loads and deletes named
// playlists, and confirms the list for the deck (OK), confirms and plays it (Play) or cancels.
#pragma once

#include <array>

#include "platform/win32.h"
#include "playlists/playlist_files.h"

namespace playlists {

// The command rows 119, 120 and 121: run the dialog modally; the result is 0.
LRESULT on_playlist(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// ---- shared by the dialog's two files ----------------------------------------------------------

// Controls of template 1536 that the hook handles.
namespace control {
constexpr int selected = 1001;      // the working list's file names
constexpr int file_list = 1120;     // the common dialog's files of the current folder
constexpr int folder_list = 1121;   // the common dialog's folder tree
constexpr int playlist_box = 1046;  // named playlists
constexpr int add = 1036;
constexpr int remove = 1048;
constexpr int add_all = 1053;
constexpr int clear_all = 1054;
constexpr int play = 1039;
constexpr int save_as = 1049;
constexpr int delete_playlist = 1047;
constexpr int name_edit = 1050;  // in the name dialog (270)
}  // namespace control

// What the dialog does for each deck.
struct DeckRow {
  int command;
  int deck;  // 1 and 2: the wave decks; 0: the MIDI deck
  int filter;
  Files (*files)();
  int play_command;
};

// The working list: up to 128 paths in one block of slots. Removing an entry moves slot
// references, never strings.
struct WorkingList {
  HGLOBAL block = nullptr;
  char* base = nullptr;
  std::array<char*, max_items> slots{};
  int count = 0;
};

struct Dialog {
  const DeckRow* deck = nullptr;
  Files files;
  WorkingList list;
  int known_playlists = 0;  // names in the working file's "Playlist" section
  char name[name_size] = "";
  bool closing = false;  // confirmed or cancelled: the dialog only waits for its end
};

// Empties the slots in use and frees the block.
void free_working_list(WorkingList& list);
// Tells the user that `file` could not be written, and that the playlists are as they were.
void not_written(HWND dialog, const std::string& file);
// OK (play false) and Play.
void confirm(HWND dialog, Dialog& d, bool play);
void cancel(HWND dialog, Dialog& d);

}  // namespace playlists
