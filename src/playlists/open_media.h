// "&Open..." of the three decks (commands 103, 105 and 112).
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace playlists {

LRESULT on_open(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The same load without the dialog, for a file named elsewhere (dropped on the window, or named
// on the command line): into wave deck `number` (1 or 2), or into the MIDI deck. "LastDir" is
// left as it is. True when the deck holds the file afterwards.
bool open_wave_file(int number, const char* path);
bool open_midi_file(const char* path);

// Files opened in one go (named on a command line, handed over by another start or the media
// session, dropped on the window): while one lives, a failed open is not shown in an MCI error
// box of its own; report() shows one box for them all, listing the first ten and how many more.
// One failure alone is shown as before, in the MCI error box with the device's own text.
class OpenBatch {
 public:
  OpenBatch();
  ~OpenBatch();
  OpenBatch(const OpenBatch&) = delete;
  OpenBatch& operator=(const OpenBatch&) = delete;

  // The open of `path` failed: for the reason the last MCI error box would have given, or for
  // `reason` when given.
  void failed(const char* path, const char* reason = nullptr);
  // Shows the box, when anything failed, and forgets the failures.
  void report();

  // What mci_error_box does while a batch lives.
  void error_shown(const char* text) { last_error_ = text; }

 private:
  struct Failure {
    std::string path;
    std::string reason;
  };
  std::vector<Failure> failures_;
  std::size_t count_ = 0;  // all failures; failures_ keeps the first ten
  std::string last_error_;
  OpenBatch* outer_ = nullptr;
};

}  // namespace playlists
