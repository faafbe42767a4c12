// What an assistive tool reads of the face beyond the buttons' names: checks, the displays'
// texts and announcements (describe.cpp).
#pragma once

#include "platform/win32.h"

namespace ui {

// The displays that have a text window over them, in the order of their rows.
enum class Display { mixer_channel, midi, deck1, deck2, cd_state, cd_digits, cd_title };
constexpr int display_count = 7;

// True when an assistive tool reads the windows; everything below does nothing otherwise.
bool reader_listens();
// Makes, moves or destroys the displays' text windows with the panels.
void place_displays();
// Brings the names, checks and texts up to date (after a command, a notice, a tick).
void describe_face();
// A button that switches something: a toggle for the tools.
bool switches(int id);
// Its check (BST_CHECKED or BST_UNCHECKED), or -1 for a button that switches nothing.
int check_of(int id);
// Names that follow the current deck or the selected channel, and the toggles' checks
// (keyboard.cpp).
void name_and_check_buttons();
// What the CD panel's display draws, as it draws it.
void show_cd_digits(int track, int minutes, int seconds, bool dashes);
void show_cd_title(const char* text);
void show_cd_state(int state);  // decks::playing, paused or stopped

}  // namespace ui
