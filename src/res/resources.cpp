// The resource script: the embedded bitmaps, icon and cursor, and the accelerator table,
// string table and menus.
#include "res/resources.h"

#include "platform/resources.h"

namespace res::embedded {
// These tables and counts are defined elsewhere; each table is read only together with its count
// in program_resources.
extern const platform::FileResource bitmaps_table[];
extern const std::size_t bitmaps_count;
extern const platform::FileResource icons_table[];
extern const std::size_t icons_count;
extern const platform::FileResource cursors_table[];
extern const std::size_t cursors_count;
}  // namespace res::embedded

namespace res {
// The dialog table and its count, given external linkage where they are defined.
extern const platform::DialogResource dialog_table[];
extern const std::size_t dialog_count;
}  // namespace res

namespace {

using Item = platform::MenuItemResource;

// F11 plays the current wave deck, F12 stops it.
const ACCEL console_accelerators[] = {
    {FVIRTKEY, VK_F11, 7003},
    {FVIRTKEY, VK_F12, 7002},
};

// Keys 7003 and 7002 are cmd::wave_play and cmd::wave_stop, so F11 and F12 reach the window as the
// same WM_COMMAND as the wave panel's buttons.
const platform::AcceleratorResource accelerators[] = {
    {res::accelerators_console, console_accelerators},
};

// Each filter is a description and a pattern list, each ended by "|", with the patterns split by
// ";". The sound filter's patterns add .aif, .aifc, .snd and .oga to the kinds its description
// names.
const platform::StringResource strings[] = {
    {res::string_wave_filter, "Wave Files(*.wav)|*.wav|"},
    {res::string_midi_filter, "MIDI Files(*.mid; *.rmi)|*.mid;*.rmi|"},
    {res::string_sound_filter,
     "Sound Files(*.wav; *.aiff; *.au; *.flac; *.ogg; *.opus; *.mp3)|"
     "*.wav;*.aif;*.aiff;*.aifc;*.au;*.snd;*.flac;*.ogg;*.oga;*.opus;*.mp3|"},
};

// Two pop-ups in order: deck 1's is sub-menu 0 and deck 2's sub-menu 1, which is how on_deck_menu
// picks them. Each pop-up closes with an end row, and only deck 2's has New and Save.
const Item deck_menus[] = {
    {Item::popup, 0, "TAPE1MENU"},
    {Item::item, 103, "&Open..."},
    {Item::item, 104, "&Close"},
    {Item::item, 108, "&Auto repeat"},
    {Item::item, 110, "Show &Information"},
    {Item::item, 119, "&Playlist..."},
    {Item::end, 0, nullptr},
    {Item::popup, 0, "TAPE2MENU"},
    {Item::item, 107, "&New..."},
    {Item::item, 105, "&Open..."},
    {Item::item, 116, "&Save..."},
    {Item::item, 106, "&Close"},
    {Item::item, 109, "&Auto repeat"},
    {Item::item, 111, "Show &Information"},
    {Item::item, 120, "&Playlist..."},
    {Item::end, 0, nullptr},
};

const Item midi_menu[] = {
    {Item::popup, 0, "MIDI"},
    {Item::item, 112, "&Open..."},
    {Item::item, 113, "&Close"},
    {Item::item, 114, "&Auto repeat"},
    {Item::item, 115, "Show &Information"},
    {Item::item, 121, "&Playlist..."},
    {Item::end, 0, nullptr},
};

// Pairs each menu id from res with its rows.
const platform::MenuResource menus[] = {
    {res::menu_decks, deck_menus},
    {res::menu_midi, midi_menu},
};

}  // namespace

namespace platform {

// Built once, on the first call, as a function-local static; the tables defined elsewhere are
// paired with their counts, and the local arrays are passed whole.
const ResourceScript& program_resources() {
  static const ResourceScript script{
      {res::embedded::bitmaps_table, res::embedded::bitmaps_count},
      {res::embedded::icons_table, res::embedded::icons_count},
      {res::embedded::cursors_table, res::embedded::cursors_count},
      accelerators,
      strings,
      menus,
      {res::dialog_table, res::dialog_count},
  };
  // A reference to the one static script, so every call sees the same tables.
  return script;
}

}  // namespace platform
