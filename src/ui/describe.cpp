// The face for a person who reads it with an assistive tool: the buttons that switch something
// carry their check, the names that depend on the current deck or the selected channel follow
// it, and each display has a text window over it whose text is what it shows, written out. A
// change a sighted person would notice (a track changing, a deck starting or stopping, a
// recording starting) is announced. None of this runs while no tool listens.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cd/cd.h"
#include "mixer/levels.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "ui/buttons.h"
#include "ui/describe.h"

namespace ui {
namespace {

enum Panel { mixer_panel, midi_panel, wave_panel, cd_panel };

struct DisplayRow {
  Display display;
  Panel panel;
  int x, y, width, height;  // relative to the panel top
};

// Over what each display shows.
constexpr std::array<DisplayRow, display_count> display_rows{{
    {Display::mixer_channel, mixer_panel, 380, 40, 140, 14},
    {Display::midi, midi_panel, 38, 5, 242, 43},
    {Display::deck1, wave_panel, 48, 45, 126, 43},
    {Display::deck2, wave_panel, 193, 45, 126, 43},
    {Display::cd_state, cd_panel, 72, 18, 16, 14},
    {Display::cd_digits, cd_panel, 62, 47, 141, 23},
    {Display::cd_title, cd_panel, 61, 73, 200, 13},
}};

constexpr const char* channel_names[] = {"Master", "MIDI", "Wave", "CD", "Line-in", "Microphone"};

bool panel_on(Panel p) {
  const auto& s = console().shell.panels;
  return p == mixer_panel || (p == midi_panel && s.midi) || (p == wave_panel && s.wave) ||
         (p == cd_panel && s.cd);
}

int panel_top(Panel p) {
  const auto& t = console().ui.tops;
  return p == midi_panel ? t.midi : p == wave_panel ? t.wave : p == cd_panel ? t.cd : t.mixer;
}

HWND window_of(Display d) { return console().ui.displays[static_cast<std::size_t>(d)]; }

// Sets a display's text; the layer tells the tool only when it changed.
void set_text(Display d, const char* text) {
  if (HWND w = window_of(d)) SetWindowTextA(w, text);
}

void announce(Display d) {
  if (HWND w = window_of(d)) NotifyWinEvent(EVENT_SYSTEM_ALERT, w, OBJID_CLIENT, CHILDID_SELF);
}

const char* state_word(int state) {
  switch (state) {
    case decks::playing: return "playing";
    case decks::paused: return "paused";
    case decks::recording: return "recording";
    default: return "stopped";
  }
}

// "m:ss" of a time in milliseconds.
void clock_text(long ms, char* out, std::size_t size) {
  if (ms < 0) ms = 0;
  std::snprintf(out, size, "%ld:%02ld", ms / 60000, (ms / 1000) % 60);
}

long status_position(const char* alias) {
  char command[64], answer[32] = "";
  std::snprintf(command, sizeof command, "status %s position", alias);
  if (mciSendStringA(command, answer, sizeof answer, nullptr) != 0) return 0;
  return std::strtol(answer, nullptr, 10);
}

// "Deck 1: song.wav, playing, 0:03 of 1:20", or "Deck 1: empty".
void describe_deck(Display d, const char* label, const char* path, int name_offset, const char* alias,
                   int state, long length, int& spoken_state) {
  char text[512];
  if (!path[0]) {
    std::snprintf(text, sizeof text, "%s: empty", label);
  } else {
    char at[32], whole[32];
    clock_text(status_position(alias), at, sizeof at);
    clock_text(length, whole, sizeof whole);
    std::snprintf(text, sizeof text, "%s: %s, %s, %s of %s", label, path + name_offset, state_word(state), at, whole);
  }
  set_text(d, text);
  if (spoken_state != state) {
    const bool first = spoken_state < 0;
    spoken_state = state;
    if (!first) announce(d);
  }
}

void describe_mixer() {
  const auto& m = console().mixer;
  const mixer::Channel& c = m.channels[static_cast<std::size_t>(m.selected)];
  const unsigned range = c.maximum_left > c.minimum_left ? c.maximum_left - c.minimum_left : 1;
  const unsigned percent = (c.value_left - c.minimum_left) * 100 / range;
  const int balance = mixer::marker_position(c);
  char side[24];
  if (balance == 0) std::snprintf(side, sizeof side, "centre");
  else std::snprintf(side, sizeof side, "%d %s", balance < 0 ? -balance : balance, balance < 0 ? "left" : "right");
  char text[128];
  std::snprintf(text, sizeof text, "Mixer: %s channel, volume %u%%%s, balance %s",
                channel_names[static_cast<std::size_t>(m.selected) % 6], percent, c.mute ? ", muted" : "", side);
  set_text(Display::mixer_channel, text);
}

// Buttons that switch something, and whether each is on.
struct Check {
  int command;
  bool (*on)();
};
const Check checks[] = {
    {cmd::midi_panel, [] { return console().shell.panels.midi != 0; }},
    {cmd::wave_panel, [] { return console().shell.panels.wave != 0; }},
    {cmd::cd_panel, [] { return console().shell.panels.cd != 0; }},
    {cmd::mixer_mute, [] { const auto& m = console().mixer; return m.channels[static_cast<std::size_t>(m.selected)].mute != 0; }},
    {cmd::mixer_3d, [] { return console().mixer.three_d_on != 0; }},
    {cmd::cd_program, [] { return console().cd.play_mode == cd::play_program; }},
    {cmd::cd_random, [] { return console().cd.play_mode == cd::play_shuffle; }},
    {cmd::cd_repeat, [] { return console().cd.repeat_mode != cd::repeat_off; }},
    {stand_in_first + 1, [] { return console().decks.deck1.show_information != 0; }},
    {stand_in_first + 3, [] { return console().decks.deck2.show_information != 0; }},
    {stand_in_first + 5, [] { return console().decks.midi.show_information != 0; }},
};

}  // namespace

bool switches(int id) { return check_of(id) >= 0; }

int check_of(int id) {
  for (const Check& c : checks)
    if (c.command == id) return c.on() ? BST_CHECKED : BST_UNCHECKED;
  return -1;
}

bool reader_listens() {
  BOOL on = FALSE;
  return SystemParametersInfoA(SPI_GETSCREENREADER, 0, &on, 0) && on;
}

void place_displays() {
  auto& ui = console().ui;
  for (const DisplayRow& row : display_rows) {
    HWND& w = ui.displays[static_cast<std::size_t>(row.display)];
    if (!panel_on(row.panel)) {
      if (w) DestroyWindow(w);
      w = nullptr;
      continue;
    }
    const int top = panel_top(row.panel) + row.y;
    if (w) {
      SetWindowPos(w, nullptr, row.x, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      continue;
    }
    // A text over the display: it paints nothing and lets the mouse through.
    w = CreateWindowExA(WS_EX_TRANSPARENT, "STATIC", "", WS_CHILD | WS_VISIBLE, row.x, top, row.width,
                        row.height, console().shell.window, nullptr, console().shell.instance, nullptr);
  }
  if (reader_listens()) describe_face();
}

void describe_face() {
  if (!reader_listens()) return;
  name_and_check_buttons();
  auto& d = console().decks;
  auto& spoken = console().ui.spoken;
  describe_mixer();
  // The CD's changes are announced once the command, notice or tick that made them is done, so
  // that the lamp's passing state while one track follows another is not. A new track says more
  // than the lamp: when both changed, the track is announced.
  const bool track_changed = spoken.cd_track_shown != spoken.cd_track;
  const bool state_changed = spoken.cd_state_shown != spoken.cd_state;
  if (track_changed && spoken.cd_track >= 0 && spoken.cd_track_shown > 0) announce(Display::cd_digits);
  else if (state_changed && spoken.cd_state >= 0) announce(Display::cd_state);
  spoken.cd_track = spoken.cd_track_shown;
  spoken.cd_state = spoken.cd_state_shown;
  if (window_of(Display::deck1))
    describe_deck(Display::deck1, "Deck 1", d.deck1.path.data(), d.deck1.name_offset, d.deck1.alias,
                  d.deck1.state, d.deck1.length, spoken.deck1);
  if (window_of(Display::deck2))
    describe_deck(Display::deck2, "Deck 2", d.deck2.path.data(), d.deck2.name_offset, d.deck2.alias,
                  d.deck2.state, d.deck2.length, spoken.deck2);
  if (window_of(Display::midi))
    describe_deck(Display::midi, "MIDI", d.midi.path.data(), d.midi.name_offset, d.midi.alias, d.midi.state,
                  d.midi.length, spoken.midi);
}

void show_cd_digits(int track, int minutes, int seconds, bool dashes) {
  if (!window_of(Display::cd_digits) || !reader_listens()) return;
  char text[64];
  if (dashes) std::snprintf(text, sizeof text, "CD: no disc");
  else std::snprintf(text, sizeof text, "Track %d, %d:%02d", track, minutes, seconds);
  set_text(Display::cd_digits, text);
  console().ui.spoken.cd_track_shown = dashes ? 0 : track;
}

void show_cd_title(const char* text) {
  if (!window_of(Display::cd_title) || !reader_listens()) return;
  set_text(Display::cd_title, text);
}

void show_cd_state(int state) {
  if (!window_of(Display::cd_state) || !reader_listens()) return;
  char text[32];
  std::snprintf(text, sizeof text, "CD: %s", state_word(state));
  set_text(Display::cd_state, text);
  console().ui.spoken.cd_state_shown = state;
}

}  // namespace ui
