// The disc database: one section of kelvox.ini per described disc, named by the disc id,
// holding its title, a description per track and its program list.
#pragma once

#include <string>
#include <vector>

#include "cd/cd.h"

namespace cd {

// ---- the arithmetic and the texts ------------------------------------------------------------
// The disc id of a disc whose tracks 1..n have these lengths (frames left out): track count,
// total minutes and seconds, first track, last track.
std::string make_disc_id(const std::vector<Length>& lengths);
// The program stored under "LIST": its count, then its entries, each number after one space.
std::string format_program(const TrackList& program);
// Reads a "LIST" value back into `program` (ended by -1): the first number is the count of
// entries; numbers outside 1..track_count are dropped; at most 128 entries are kept.
void parse_program(const char* text, int track_count, TrackList& program);
// A track's line in the dialogs: "%02d  [%02d:%02d]  " and its description.
std::string track_line(int track, Length length, const std::string& description);
constexpr int track_line_prefix = 13;  // the length of "00  [00:00]  "
// The track number a line starts with (0 when it has none).
int track_of_line(const char* line);
// "Total :  [%d:%d]" with minutes and seconds unpadded.
std::string total_text(int minutes, int seconds);
// Carries whole minutes out of the seconds.
void normalise(int& minutes, int& seconds);

// ---- the disc in the drive ------------------------------------------------------------------
// The disc's CD-Text title (track 0) or a track's CD-Text title; empty when it has none.
std::string cd_text_title(int track);

// ---- the database -----------------------------------------------------------------------------
// GetPrivateProfileStringA from the disc's section, empty by default.
void read_title(char* buffer, int size);
void read_track_description(int track, char* buffer, int size);
// The longest stored text, which sizes every reader's buffer (0 when absent).
int read_length();
// Writes "TRACKS", "TITLE", one "TRACK%02d" per track and "LENGTH". False when a write failed.
bool save_title_record(const std::string& title, const std::vector<std::string>& descriptions);
// Writes "LIST" from the CD player's program list, when the disc is known.
void save_program_list();
// What the panel's title line shows, in the given MCI mode, for a disc the database does not
// know: its CD-Text title when stopped, the current track's while playing or paused, nothing
// while the door is open (or when the disc has no CD-Text).
std::string cd_text_line(DWORD mode);

}  // namespace cd
