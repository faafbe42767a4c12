// The deck model: the current wave deck and the transport target, the MCI sends the decks share,
// loading the next item of a play list, closing a wave deck, and the deck error box.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decks/decks.h"
#include "decks/recorder.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/shell.h"

namespace decks {
namespace {

// The section of the list files whose keys are the positions "0", "1" and so on, plus
// TotalListItems.
constexpr const char* list_section = "Templist";
// The default returned for a missing key. An item whose text equals it is treated as missing too.
constexpr const char* missing_item = "No Title";
constexpr std::size_t reply_size = 50;

// The list file in the settings folder ("wavelist.ini", "midilist.ini").
std::string list_file(const char* name) {
  char folder[path_buffer] = "";
  GetWindowsDirectoryA(folder, sizeof folder);
  return std::string(folder) + "/" + name;
}

void copy_path(std::array<char, path_buffer>& to, const char* from) {
  std::snprintf(to.data(), to.size(), "%s", from);
}

// Reads the list item under `position` into `item`; false when the list ends or the item is
// missing. Past the end, the position goes back to 0 and `past_end` is set.
bool read_list_item(const char* file_name, int position, int* count, bool* past_end,
                    char* item, std::size_t size) {
  const std::string file = list_file(file_name);
  *past_end = false;
  *count = static_cast<int>(GetPrivateProfileIntA(list_section, "TotalListItems", 0, file.c_str()));
  // An empty or absent list returns false without setting past_end, so callers leave the position
  // as it is.
  if (*count <= 0) return false;
  if (position >= *count || position < 0) {
    *past_end = true;
    return false;
  }
  char key[16];
  std::snprintf(key, sizeof key, "%d", position);
  GetPrivateProfileStringA(list_section, key, missing_item, item, static_cast<DWORD>(size),
                           file.c_str());
  return std::strcmp(item, missing_item) != 0;
}

}  // namespace

WaveDeck& wave_deck(int number) {
  auto& d = console().decks;
  // Any number other than 2 selects deck 1.
  return number == 2 ? d.deck2 : d.deck1;
}

void make_current(WaveDeck& deck) {
  console().decks.current_wave_deck = deck.number;
  redraw_lamps();
}

WaveDeck& transport_target() {
  auto& d = console().decks;
  // While deck 2 records or stands by to record, transport commands act on deck 1.
  if (d.deck2.state == recording || d.record_standby) return d.deck1;
  return wave_deck(d.current_wave_deck);
}

MCIERROR send(const char* format, const char* alias, HWND callback) {
  char command[128];
  // format must hold exactly one %s for the alias; the command is cut to 128 characters.
  std::snprintf(command, sizeof command, format, alias);
  return mciSendStringA(command, nullptr, 0, callback);
}

int name_offset_of(const char* path) {
  // Offset just past the last '/', or 0 when there is none: "a/b.wav" gives 2. Backslashes are not
  // looked for.
  const char* slash = std::strrchr(path, '/');
  return slash ? static_cast<int>(slash - path + 1) : 0;
}

std::string open_command(const char* path, const char* type, const char* alias, const char* extra) {
  std::string command = "open \"";
  command += path;
  command += "\" type ";
  command += type;
  command += " alias ";
  command += alias;
  if (extra) {
    command += ' ';
    command += extra;
  }
  return command;
}

MCIERROR open_file(const char* path, const char* type, const char* alias, const char* extra) {
  MCIERROR error = mciSendStringA(open_command(path, type, alias, extra).c_str(), nullptr, 0, nullptr);
  // The time format is set only after the open succeeds; the first error met is returned.
  if (!error) error = send("set %s time format milliseconds", alias);
  return error;
}

bool load_wave(WaveDeck& deck, const char* path, int name_at) {
  auto& d = console().decks;
  // The path is copied first, so a failed open has to clear it again below.
  copy_path(deck.path, path);
  if (const MCIERROR error = open_file(deck.path.data(), "waveaudio", deck.alias)) {
    // The old file is closed already: the deck is left empty rather than showing a file it
    // does not hold.
    mci_error_box(error);
    // Needed when the open succeeded but setting the time format failed, which left the device
    // open.
    d.last_error_wave = send("close %s", deck.alias);  // when only the time format failed
    deck.path[0] = '\0';
    deck.device_id = 0;
    deck.state = stopped;
    black_out(deck, true);
    return false;
  }
  deck.name_offset = name_at;
  deck.device_id = mciGetDeviceIDA(deck.alias);
  deck.state = stopped;
  deck.modified = 0;
  if (deck.number == 2) redraw_record_face();
  read_wave_format(deck);
  redraw_format(deck);
  update_wave_position(deck);
  // A loaded wave deck becomes the current deck; load_midi has no such step.
  make_current(deck);
  return true;
}

bool load_midi(const char* path, int name_at) {
  auto& d = console().decks;
  MidiDeck& midi = d.midi;
  copy_path(midi.path, path);
  if (const MCIERROR error = open_file(midi.path.data(), "sequencer", midi.alias)) {
    mci_error_box(error);
    d.last_error_midi = send("close %s", midi.alias);
    midi.path[0] = '\0';
    midi.device_id = 0;
    midi.state = stopped;
    redraw_midi_display();
    return false;
  }
  midi.name_offset = name_at;
  midi.device_id = mciGetDeviceIDA(midi.alias);
  midi.state = stopped;
  read_midi_length();
  redraw_midi_information();
  update_midi_position();
  return true;
}

long status_number(const char* alias, const char* item, MCIERROR* error) {
  char command[128];
  std::snprintf(command, sizeof command, "status %s %s", alias, item);
  char reply[reply_size] = "";
  *error = mciSendStringA(command, reply, sizeof reply, nullptr);
  // A failed or non-numeric reply gives 0; the caller learns of the failure only through *error.
  return std::strtol(reply, nullptr, 10);
}

void list_item_load(WaveDeck& deck) {
  auto& d = console().decks;
  int& advance = deck.number == 1 ? d.list_advance_deck1 : d.list_advance_deck2;
  char item[path_buffer];
  bool past_end = false;
  // A missing item returns without moving the position or changing the advance flag.
  if (!read_list_item("wavelist.ini", d.wave_list_position, &d.wave_list_count, &past_end, item,
                      sizeof item)) {
    if (past_end) {
      d.wave_list_position = 0;
      // With auto repeat, Play is posted and starts again from item 0. Otherwise the deck stops
      // advancing through the list.
      if (deck.auto_repeat)
        PostMessageA(console().shell.window, WM_COMMAND, cmd::wave_play, 0);
      else
        advance = 0;
    }
    return;
  }
  if (deck.has_file()) {
    // An unsaved recording is asked about, as Open does; one nobody answers for is kept.
    if (deck.modified && ask_to_save(true)) {
      close_keeping_recording(deck);
    } else {
      d.last_error_wave = send("stop %s", deck.alias);
      d.last_error_wave = send("close %s", deck.alias);
    }
  }
  // A failed load leaves the advance flag as it was; load_wave has shown the error and emptied the
  // deck.
  if (!load_wave(deck, item, name_offset_of(item))) return;
  advance = 1;
  if (deck.number == 2 && d.record_standby) leave_record_standby();
  wave_play_pause();
}

void midi_list_item_load() {
  auto& d = console().decks;
  auto& midi = d.midi;
  char item[path_buffer];
  bool past_end = false;
  if (!read_list_item("midilist.ini", midi.list_position, &midi.list_count, &past_end, item,
                      sizeof item)) {
    if (past_end) {
      midi.list_position = 0;
      if (midi.auto_repeat)
        PostMessageA(console().shell.window, WM_COMMAND, cmd::midi_play, 0);
      else
        midi.list_advance = 0;
    }
    return;
  }
  HWND window = console().shell.window;
  if (midi.has_file()) {
    d.last_error_midi = send("stop %s", midi.alias, window);
    d.last_error_midi = send("close %s", midi.alias, window);
  }
  if (!load_midi(item, name_offset_of(item))) return;
  // Playback starts before the advance flag is set.
  midi_start();
  midi.list_advance = 1;
}

void wave_close(WaveDeck& deck) {
  auto& d = console().decks;
  // Record standby is left even when deck 2 holds no file.
  if (deck.number == 2 && d.record_standby) leave_record_standby();
  if (!deck.has_file()) return;
  // The answer to the save question does not stop the close.
  if (deck.modified) ask_to_save();
  d.last_error_wave = send("stop %s", deck.alias);
  d.last_error_wave = send("close %s", deck.alias);
  deck.path[0] = '\0';
  deck.device_id = 0;
  deck.state = stopped;
  if (deck.number == 2) redraw_record_face();  // a recording ends with its file
  black_out(deck, true);
  (deck.number == 1 ? d.list_play_deck1 : d.list_play_deck2) = 0;
}

void leave_record_standby() {
  console().decks.record_standby = 0;
  KillTimer(console().shell.window, shell::blink_timer_id);
  redraw_lamps();
}

void deck_error_box(MCIERROR code) {
  char text[128] = "";
  mciGetErrorStringA(code, text, sizeof text);
  // The MCI error text is cut to 128 characters.
  MessageBoxA(console().shell.window, text, "MCI error", MB_OK);
}

void close_all_decks() {
  auto& d = console().decks;
  // Closes deck 1, then deck 2, then the MIDI deck; a modified wave deck asks about saving first.
  if (d.deck1.has_file()) wave_close(d.deck1);
  if (d.deck2.has_file()) wave_close(d.deck2);
  if (d.midi.has_file()) midi_close();
}

}  // namespace decks
