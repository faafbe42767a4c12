// The media decks' process-wide records: deck 1 and deck 2 (wave players; deck 2 also records)
// and the MIDI deck, and the state the wave decks share.
#pragma once

#include <array>
#include <climits>

namespace decks {

// Transport states.
constexpr int stopped = 0;
constexpr int playing = 1;
constexpr int paused = 2;
constexpr int recording = 3;  // deck 2 only

// Paths are held whole, as deep as the file system allows.
constexpr int path_buffer = PATH_MAX;

struct Rect {
  int x, y, width, height;
};

struct WaveDeck {
  int number;
  std::array<char, path_buffer> path{};  // empty: the deck holds no file
  const char* alias;
  int name_offset = 0;  // characters of the directory part of the path
  Rect display;         // the deck's black screen, relative to the wave panel top
  Rect bar;             // the progress bar under it
  int channels = 0;
  int bits_per_sample = 0;
  int bytes_per_second = 0;
  int samples_per_second = 0;
  long long length = 0;  // milliseconds, as the device gives it (never below 0)
  int length_minutes = 0;
  int length_seconds = 0;
  int length_milliseconds = 0;
  int state = stopped;
  unsigned device_id = 0;  // 0 when closed; end-of-play notices are matched against it
  int auto_repeat = 0;
  int modified = 0;  // deck 2's recording is not saved
  int show_information = 0;

  bool has_file() const { return path[0] != '\0'; }
};

struct MidiDeck {
  std::array<char, path_buffer> path{};
  const char* alias = "mymidi";
  int name_offset = 0;
  Rect display{45, 14, 225, 27};  // relative to the MIDI panel top
  long long length = 0;           // milliseconds, as the device gives it (never below 0)
  int length_hours = 0;
  int length_minutes = 0;
  int length_seconds = 0;
  int length_milliseconds = 0;
  int state = stopped;
  int auto_repeat = 0;
  int show_information = 0;
  unsigned device_id = 0;
  int list_position = 0;
  int list_advance = 0;
  int list_count = 0;

  bool has_file() const { return path[0] != '\0'; }
};

struct State {
  WaveDeck deck1{1, {}, "tape1", 0, {48, 45, 126, 43}, {54, 95, 113, 3}};
  WaveDeck deck2{2, {}, "tape2", 0, {193, 45, 126, 43}, {200, 95, 113, 3}};
  MidiDeck midi;
  int current_wave_deck = 1;
  int record_standby = 0;
  int list_play_deck1 = 0;
  int list_play_deck2 = 0;
  int list_play_midi = 0;
  int list_advance_deck1 = 0;
  int list_advance_deck2 = 0;
  int wave_list_position = 0;
  int wave_list_count = 0;
  // Results of MCI commands whose failure is not reported.
  unsigned last_error_wave = 0;
  unsigned last_error_midi = 0;
  unsigned last_error_end_of_play = 0;
  // Displays: flipped on every redraw of the deck-selection lamps; the reel frame (0 to 3,
  // shared by both wave decks); the keyboard frame of the MIDI deck (1 to 7).
  int blink_phase = 0;
  int reel_frame = 0;
  int keyboard_frame = 0;
};

}  // namespace decks
