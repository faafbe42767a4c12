// The media decks' operations: the deck model (current wave deck, transport target, list item
// load, close, the error boxes), the wave player's commands, and the deck displays.
#pragma once

#include <string>

#include "decks/deck_state.h"
#include "platform/win32.h"

namespace decks {

// ---- deck model (deck_model.cpp) -------------------------------------------------------------
WaveDeck& wave_deck(int number);  // 1 or 2
// Makes the deck the current wave deck and redraws the deck-selection lamps.
void make_current(WaveDeck& deck);
// Deck 1 while deck 2 records or stands by to record; otherwise the current wave deck.
WaveDeck& transport_target();
// Sends a command string with the deck's alias in place of the %s; no reply.
MCIERROR send(const char* format, const char* alias, HWND callback = nullptr);
// "open "<path>" type <type> alias <alias>", then `extra` after a blank when given. The path
// always stands in double quotes, so a name with blanks opens whole; the device refuses a name
// that a double quote or a control character could break out of, so it never adds keywords.
std::string open_command(const char* path, const char* type, const char* alias,
                         const char* extra = nullptr);
// Opens the file under the alias with the device `type` ("waveaudio", "sequencer") and sets
// its time format to milliseconds; the first error, 0 when both worked. A deck that gets an
// error closes the alias itself (the open may have worked when only the time format failed).
MCIERROR open_file(const char* path, const char* type, const char* alias, const char* extra = nullptr);
// Where the name of a path starts: the characters of its directory part, up to and including
// the last "/".
int name_offset_of(const char* path);
// Opens `path` into the wave deck, whose old file is closed already, and shows it stopped, as
// the current wave deck, its name starting at `name_at`. A file that cannot be opened gets the
// MCI error box and leaves the deck empty, not showing a file it does not hold; false then.
bool load_wave(WaveDeck& deck, const char* path, int name_at);
// The same for the MIDI deck.
bool load_midi(const char* path, int name_at);
// "status <alias> <item>" read as a decimal integer (its leading digits; 0 without any).
long status_number(const char* alias, const char* item, MCIERROR* error);
// The longest times the displays' digits hold: a wave deck's minutes go to 999
// ("999:59.999"), the MIDI deck's hours to 99 ("99:59:59"). A longer time shows as these.
constexpr long long most_wave_time = 999LL * 60000 + 59999;
constexpr long long most_midi_time = 99LL * 3600000 + 3599999;
// Loads the working list's item at the wave list position into the deck and plays it.
void list_item_load(WaveDeck& deck);
// The same for the MIDI deck, at its own list position; it starts with midi_start().
void midi_list_item_load();
// Closes the deck's file (asking to save a modified recording first); the display goes black.
void wave_close(WaveDeck& deck);
// Leaves deck 2's record standby: the blink timer stops and the lamps are redrawn.
void leave_record_standby();
// The wave decks' own report of a failed play or record ("MCI error").
void deck_error_box(MCIERROR code);
// The report of a failed open ("MCI Error"; open_media.cpp).
void mci_error_box(MCIERROR code);
// Shutdown: closes deck 1, deck 2 and the MIDI deck when they hold a file, in that order.
void close_all_decks();

// The recorder's and the MIDI deck's (recorder.cpp, midi_deck.cpp).
// Asks whether deck 2's unsaved recording is to be saved; the answer never stops the caller.
// With `may_keep` (list play moving on, which nobody may be there to answer) the question
// also offers Cancel: Cancel, or no answer, keeps the recording for the next start to offer,
// and the result is true; the caller then closes the deck with close_keeping_recording.
bool ask_to_save(bool may_keep = false);
// Stops and closes deck 2's device, its unsaved recording kept where the next start finds it.
void close_keeping_recording(WaveDeck& deck);
// Starts the MIDI deck playing its file (the MIDI deck's play).
void midi_start();
// Closes the MIDI deck's file (command 113).
void midi_close();

// ---- file dialogs (file_dialog.cpp) ----------------------------------------------------------
// The filter of a deck's file dialog: the string `id`, then the other sound formats' string
// when `with_sound_files`; as the dialog wants it, each description and pattern ended by a NUL
// (a string's last character is its separator).
void load_filter(int id, bool with_sound_files, char* out, int size);
struct FileQuestion {
  bool save;                        // the save dialog, else the open dialog
  const char* filter;               // from load_filter
  const char* initial_dir;          // null or empty: the dialog's own
  DWORD flags;                      // OFN_*
  const char* default_extension;    // null: none
};
// The dialog over the console's window. `path` (room for `size`) holds the name it starts with
// and gets the chosen path, `name_at` where its name starts; false when it was cancelled.
bool ask_for_path(const FileQuestion& question, char* path, DWORD size, WORD* name_at);

// ---- wave player (wave_player.cpp) -----------------------------------------------------------
// Plays or pauses the transport target, stopping the other wave deck first.
void wave_play_pause();
// Moves the deck to `target` milliseconds, clamped to its file, as its held step buttons do: a
// playing deck plays on from there. The position reached; -1 without a file or while recording.
long wave_wind_to(WaveDeck& deck, long target);
// The same for the MIDI deck (midi_deck.cpp); -1 without a file.
long midi_wind_to(long target);
// Redraws the deck-selection lamps, flipping the blink phase (only while the wave panel is on).
void redraw_lamps();

// Command rows. Each returns 0.
LRESULT on_wave_play(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);    // 7003, F11
LRESULT on_wave_stop(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);    // 7002, F12
LRESULT on_switch_deck(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);  // 7022
LRESULT on_select_deck(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);  // 7025, 7026
LRESULT on_wave_close(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);   // 104, 106
// Held rows: one step of 1/50 of the length per tick (7004 back, 7005 forward).
LRESULT on_wave_step(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// WM_TIMER: the blink timer's tick redraws the lamps.
LRESULT on_timer(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// ---- wave displays (displays.cpp) ------------------------------------------------------------
// Reads channels, rate, bytes per second and bits per sample, then the length.
void read_wave_format(WaveDeck& deck);
void read_wave_length(WaveDeck& deck);
// The reels (one animation step) or the name, format line and length.
void redraw_format(WaveDeck& deck);
// The reels or the position text, then the progress bar. The tick calls it for running decks.
void update_wave_position(WaveDeck& deck);
// Blacks out the display window, and the progress bar with it when `with_bar`.
void black_out(WaveDeck& deck, bool with_bar);
// The format line: "Stereo 44.100KHz 16-bits".
void format_line(const WaveDeck& deck, char* out, std::size_t size);
// Times as the displays show them, held to what their digits hold (see most_wave_time and
// most_midi_time; below 0 shows as 0): a wave deck's length "mm:ss.mmm" and position "mm:ss",
// the MIDI deck's "hh:mm:ss".
void wave_length_text(long long ms, char* out, std::size_t size);
void wave_position_text(long long ms, char* out, std::size_t size);
void midi_time_text(long long ms, char* out, std::size_t size);
// Where the progress bar splits between played and unplayed, in 64 bits (no overflow past
// ten hours).
int bar_split(const Rect& bar, long position, long length, bool recording);
// 110/111 (menu) and 7023/7024 (click on the display window).
LRESULT on_show_information(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The panel painting's share: both decks' format display and position, and the lamps.
void paint_wave_panel();

// ---- MIDI display (midi_display.cpp) ---------------------------------------------------------
void read_midi_length();
// Background, information, position.
void redraw_midi_display();
void redraw_midi_background();
void redraw_midi_information();
// The keyboard, or the position text and bar. The tick calls it while the MIDI deck plays.
void update_midi_position();
void draw_midi_position_text(long position);
void draw_midi_bar(long position);
// The panel painting's share.
void paint_midi_panel();

}  // namespace decks
