// Deck 2 as a recorder: the Attribute dialog and its settings, a new recording in record
// standby, the record toggle and its face, Save and the save question, REC.INPUT, SYNC REC,
// and a recording left behind by a crash offered back at start-up.
#pragma once

#include "platform/win32.h"

namespace decks {

// The recording format the Attribute dialog keeps in the settings file.
struct RecordingFormat {
  int rate_id;      // 1009 to 1012
  int size_id;      // 1014, 1015
  int channels_id;  // 1016, 1017
};
struct WaveFormatValues {
  int samples_per_second, bits_per_sample, channels, bytes_per_second, block_align;
};
// The format a choice gives; `user_rate` is the rate of "User Define:" (1012).
WaveFormatValues recording_format_values(const RecordingFormat& format, int user_rate);
// The rate typed into "User Define:" in kHz, as samples per second; 0 when it is no number.
// Read the same in every locale.
int user_defined_rate(const char* text);

INT_PTR CALLBACK attribute_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Deck 2 gets a new, empty device in `format` and waits to record with its lamp blinking.
void new_recording(const WaveFormatValues& format);
// The record button's face: lit while deck 2 records (only while the wave panel is shown).
void redraw_record_face();
// Offers back, one by one, the recordings a crash or a kill left behind; the first kept one is
// loaded into deck 2 as an unsaved recording, a refused one is deleted.
void offer_lost_recordings();

// Command rows; each returns 0.
LRESULT on_new(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);               // 107
LRESULT on_record(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);            // 7001
LRESULT on_save(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);              // 116
LRESULT on_recording_volume(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);  // 7027
LRESULT on_sync_record(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);       // 7028

}  // namespace decks
