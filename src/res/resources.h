// Ids of the console's resources that are not bitmaps.
#pragma once

namespace res {

constexpr int accelerators_console = 269;
constexpr int cursor_hand = 275;
constexpr int menu_decks = 186;  // sub-menu 0: deck 1, sub-menu 1: deck 2
constexpr int menu_midi = 230;
constexpr int string_wave_filter = 1001;
constexpr int string_midi_filter = 1002;
// Every format the wave decks read besides wave files, offered after 1001.
constexpr int string_sound_filter = 1003;
constexpr const char* icon_console = "KELVOICON";

}  // namespace res
