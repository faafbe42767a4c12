// How the playlist dialog ends: OK and Play confirm the working list for the deck, write the
// playlist file anew and load the list's first file into the deck, in list play; Play then
// starts it. Cancel leaves the playlist file and the deck's file as they were.
#include <cstring>
#include <string>
#include <vector>

#include "decks/decks.h"
#include "playlists/playlist_dialog.h"
#include "shell/console.h"

namespace playlists {
namespace {

std::vector<std::string> box_entries(HWND dialog) {
  std::vector<std::string> names;
  int count = static_cast<int>(SendDlgItemMessageA(dialog, control::playlist_box, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    LRESULT length = SendDlgItemMessageA(dialog, control::playlist_box, CB_GETLBTEXTLEN, i, 0);
    std::string name(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, '\0');
    SendDlgItemMessageA(dialog, control::playlist_box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name.data()));
    name.resize(std::strlen(name.c_str()));
    names.push_back(name);
  }
  return names;
}

// Stops and closes a wave deck's file; the path empties. An unsaved recording in deck 2 may
// be saved first.
void close_wave_file(decks::WaveDeck& deck) {
  auto& d = console().decks;
  if (deck.modified) decks::ask_to_save();
  d.last_error_wave = decks::send("stop %s", deck.alias);
  d.last_error_wave = decks::send("close %s", deck.alias);
  deck.path[0] = '\0';
  deck.device_id = 0;
  deck.state = decks::stopped;
}

void close_midi_file() {
  auto& d = console().decks;
  HWND window = console().shell.window;
  d.last_error_midi = decks::send("stop %s", d.midi.alias, window);
  d.last_error_midi = decks::send("close %s", d.midi.alias, window);
  d.midi.path[0] = '\0';
  d.midi.device_id = 0;
  d.midi.state = decks::stopped;
}

// Loads the list's first file into the deck. False after the MCI error box when it cannot be
// opened; the deck is then left empty.
bool load_first_item(int deck_number, const char* item) {
  auto& d = console().decks;
  if (deck_number == 0) return decks::load_midi(item, decks::name_offset_of(item));
  decks::WaveDeck& deck = decks::wave_deck(deck_number);
  if (!decks::load_wave(deck, item, decks::name_offset_of(item))) return false;
  // One wave deck plays the list: the other one's file closes.
  decks::WaveDeck& other = decks::wave_deck(deck_number == 1 ? 2 : 1);
  if (other.has_file()) close_wave_file(other);
  if (deck_number == 2 && d.record_standby) decks::leave_record_standby();
  return true;
}

void end_dialog(HWND dialog, Dialog& d) {
  free_working_list(d.list);
  remove_working_file(d.files);
  d.closing = true;
  PostMessageA(dialog, WM_COMMAND, IDABORT, 0);
}

}  // namespace

void confirm(HWND dialog, Dialog& d, bool play) {
  auto& decks_state = console().decks;
  const int deck = d.deck->deck;
  std::vector<const char*> items(d.list.slots.begin(), d.list.slots.begin() + d.list.count);
  int selected = static_cast<int>(SendDlgItemMessageA(dialog, control::playlist_box, CB_GETCURSEL, 0, 0));
  // A file that could not be written leaves the old one, and the dialog stays open for another
  // try or Cancel; the deck keeps its file.
  if (!rebuild_playlist_file(d.files, items, box_entries(dialog), selected))
    return not_written(dialog, d.files.list);

  if (deck == 0 ? decks_state.midi.has_file() : decks::wave_deck(deck).has_file()) {
    if (deck == 0)
      close_midi_file();
    else
      close_wave_file(decks::wave_deck(deck));
  }
  const int count = static_cast<int>(
      GetPrivateProfileIntA(working_list, "TotalListItems", 0, d.files.list.c_str()));
  if (count >= 1) {
    if (deck == 1) {
      decks_state.list_play_deck1 = 1;
      decks_state.list_advance_deck1 = 0;
    } else if (deck == 2) {
      decks_state.list_play_deck2 = 1;
      decks_state.list_advance_deck2 = 0;
    } else {
      decks_state.list_play_midi = 1;
      decks_state.midi.list_advance = 0;
    }
    if (deck == 0)
      decks_state.midi.list_position = 0;
    else
      decks_state.wave_list_position = 0;
    char item[path_size];
    GetPrivateProfileStringA(working_list, "0", no_title, item, sizeof item, d.files.list.c_str());
    // The dialog stays open when the first file cannot be opened.
    if (std::strcmp(item, no_title) != 0 && !load_first_item(deck, item)) return;
  }
  end_dialog(dialog, d);
  if (play && count >= 1) {
    if (deck != 0) decks::make_current(decks::wave_deck(deck));
    PostMessageA(console().shell.window, WM_COMMAND, static_cast<WPARAM>(d.deck->play_command), 0);
  }
}

void not_written(HWND dialog, const std::string& file) {
  const std::string text = file + " could not be written (the disk may be full). The playlists are as they were.";
  MessageBoxA(dialog, text.c_str(), "Playlist", MB_OK | MB_ICONEXCLAMATION);
}

void cancel(HWND dialog, Dialog& d) {
  auto& decks_state = console().decks;
  (d.deck->deck == 1   ? decks_state.list_play_deck1
   : d.deck->deck == 2 ? decks_state.list_play_deck2
                       : decks_state.list_play_midi) = 0;
  end_dialog(dialog, d);
}

}  // namespace playlists
