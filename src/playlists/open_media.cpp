// "&Open..." of the three decks: pick a file in the open dialog, starting in the last folder
// used, close what the deck held, open the file under the deck's alias, and show it. Also the
// MCI error box that every failed open reports through.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "decks/decks.h"
#include "decks/recorder.h"
#include "playlists/open_media.h"
#include "res/resources.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/shell.h"

namespace playlists {
namespace {

constexpr const char* directory_section = "Directory";
constexpr const char* last_dir_key = "LastDir";
// Room for the wave filter and the extra sound-file type after it.
constexpr int filter_buffer = 512;

struct Target {
  int command;
  int filter;
};

constexpr Target targets[] = {
    {cmd::deck1_open, res::string_wave_filter},
    {cmd::deck2_open, res::string_wave_filter},
    {cmd::midi_open, res::string_midi_filter},
};

// The path the user picked and where its name starts; false when the dialog was cancelled.
bool choose_file(int filter_id, bool wave, const char* initial_dir, char* path, WORD* name_at) {
  char filter[filter_buffer] = "";
  decks::load_filter(filter_id, wave, filter, sizeof filter - 1);
  path[0] = '\0';
  return decks::ask_for_path({false, filter, initial_dir, OFN_OVERWRITEPROMPT, nullptr}, path,
                             decks::path_buffer, name_at);
}

void open_wave(decks::WaveDeck& deck, const char* path, int name_at) {
  auto& d = console().decks;
  if (deck.has_file()) {
    // Another file replaces deck 2's recording: it may be saved first.
    if (deck.modified) decks::ask_to_save();
    d.last_error_wave = decks::send("stop %s", deck.alias);
    d.last_error_wave = decks::send("close %s", deck.alias);
  }
  if (!decks::load_wave(deck, path, name_at)) return;
  if (deck.number == 1) {
    d.list_play_deck1 = 0;
    d.list_advance_deck1 = 0;
  } else {
    d.list_play_deck2 = 0;
    d.list_advance_deck2 = 0;
    if (d.record_standby) decks::leave_record_standby();
  }
}

void open_midi(const char* path, int name_at) {
  auto& d = console().decks;
  decks::MidiDeck& midi = d.midi;
  HWND window = console().shell.window;
  if (midi.has_file()) {
    d.last_error_midi = decks::send("stop %s", midi.alias, window);
    d.last_error_midi = decks::send("close %s", midi.alias, window);
  }
  if (!decks::load_midi(path, name_at)) return;
  d.list_play_midi = 0;
}

}  // namespace

LRESULT on_open(HWND, UINT, WPARAM wparam, LPARAM) {
  const int id = static_cast<int>(LOWORD(wparam));
  const Target* target = nullptr;
  for (const Target& t : targets)
    if (t.command == id) target = &t;
  if (!target) return 0;
  const bool midi = id == cmd::midi_open;

  char last_dir[decks::path_buffer] = "";
  GetPrivateProfileStringA(directory_section, last_dir_key, "", last_dir, sizeof last_dir,
                           shell::settings_file);
  char path[decks::path_buffer];
  WORD name_at = 0;
  if (!choose_file(target->filter, !midi, last_dir, path, &name_at)) return 0;
  const std::string directory(path, std::min<std::size_t>(name_at, std::strlen(path)));
  WritePrivateProfileStringA(directory_section, last_dir_key, directory.c_str(),
                             shell::settings_file);

  if (midi)
    open_midi(path, name_at);
  else
    open_wave(decks::wave_deck(id == cmd::deck2_open ? 2 : 1), path, name_at);
  return 0;
}

bool open_wave_file(int number, const char* path) {
  decks::WaveDeck& deck = decks::wave_deck(number);
  open_wave(deck, path, decks::name_offset_of(path));
  return deck.has_file() && std::strcmp(deck.path.data(), path) == 0;
}

bool open_midi_file(const char* path) {
  open_midi(path, decks::name_offset_of(path));
  const decks::MidiDeck& midi = console().decks.midi;
  return midi.has_file() && std::strcmp(midi.path.data(), path) == 0;
}

namespace {
OpenBatch* open_batch = nullptr;  // the innermost batch that lives, if any
constexpr std::size_t listed_failures = 10;
}  // namespace

OpenBatch::OpenBatch() : outer_(open_batch) { open_batch = this; }

OpenBatch::~OpenBatch() { open_batch = outer_; }

void OpenBatch::failed(const char* path, const char* reason) {
  ++count_;
  if (failures_.size() < listed_failures) failures_.push_back({path, reason ? reason : last_error_});
  last_error_.clear();
}

void OpenBatch::report() {
  // The box is shown with no batch in the way.
  OpenBatch* saved = open_batch;
  open_batch = outer_;
  HWND window = console().shell.window;
  if (count_ == 1) {
    MessageBoxA(window, failures_[0].reason.c_str(), "MCI Error", MB_ICONEXCLAMATION | MB_OK);
  } else if (count_ > 1) {
    std::string text = std::to_string(count_) + " files could not be opened:\n";
    for (const Failure& f : failures_) text += "\n" + f.path + (f.reason.empty() ? "" : "\n    " + f.reason);
    if (count_ > failures_.size()) text += "\n\nand " + std::to_string(count_ - failures_.size()) + " more";
    MessageBoxA(window, text.c_str(), "MCI Error", MB_ICONEXCLAMATION | MB_OK);
  }
  open_batch = saved;
  failures_.clear();
  count_ = 0;
}

}  // namespace playlists

namespace decks {

void mci_error_box(MCIERROR code) {
  char text[256];
  if (!mciGetErrorStringA(code, text, sizeof text)) std::snprintf(text, sizeof text, "Unknow Error");
  if (playlists::open_batch) return playlists::open_batch->error_shown(text);
  MessageBoxA(console().shell.window, text, "MCI Error", MB_ICONEXCLAMATION | MB_OK);
}

}  // namespace decks
