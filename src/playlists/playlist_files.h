// The playlist files: for each kind of media a playlist file that keeps the named playlists
// and the working list a deck plays, and a working file that holds the named playlists while
// the playlist dialog is open, so that the dialog can be cancelled without touching the
// playlist file. This is the one place that knows their layout:
//
//   [Templist]          TotalListItems=k, then 0 .. k-1 = full paths (absent when k is 0)
//   [Settings]          CurrentPlaylist=name selected at the last OK or Play
//   [Playlist]          TotalPlaylist=n, then 1 .. n = names in the dialog's box order
//   [<name>]            TotalListItems=m, then 0 .. m-1 = full paths
//
// The working file has the same sections but no "Templist".
#pragma once

#include <climits>
#include <span>
#include <string>
#include <vector>

namespace playlists {

constexpr int max_items = 128;        // files in the working list and in each named playlist
constexpr int path_size = PATH_MAX;   // a path and its NUL
constexpr int name_size = 128;        // a playlist name and its NUL
// Named playlists the dialog shows and takes: what its box shows at once. A file that holds
// more (edited by hand) keeps the others; the dialog neither shows nor drops them.
constexpr int max_playlists = 128;
constexpr const char* no_title = "No Title";  // what a missing name or item reads as
constexpr const char* working_list = "Templist";

// The two files of one kind of media.
struct Files {
  std::string list;     // wavelist.ini or midilist.ini in the Windows directory
  std::string working;  // wavetemp.ini or miditemp.ini
};
Files wave_files();
Files midi_files();

// The file-name part of a path: the text after the last slash, or the whole path.
const char* file_name_part(const char* path);

// Builds the working file from the playlist file's named playlists (the first max_playlists
// of those whose names it holds); with none (no "Playlist" section, or a "TotalPlaylist" of 0
// or less) the working file stays absent. False, with no working file, when it could not be
// written.
bool make_working_file(const Files& files);
// The names "1" to n of the working file's "Playlist" section, a missing one as "No Title".
std::vector<std::string> load_playlist_names(const Files& files);
// The section's items "0" to count-1, at most max_items of them, from `file`.
std::vector<std::string> load_list(const std::string& file, const char* section);

// Why a name cannot be a playlist's: empty, one of the files' own sections, or holding a
// character that would end or break a section name or line. Null when it can be one.
const char* refused_name_reason(const char* name);
// Writes the working list as the playlist `name` into the working file, replacing any old
// playlist of that name. `is_new` appends the name to "Playlist" as key `number`; the name
// becomes the working file's "CurrentPlaylist". False when the working file could not be
// written.
bool save_playlist(const Files& files, const char* name, bool is_new, int number,
                   std::span<const char* const> items);
// Writes the playlist file anew: the working list as "Templist", then the box's playlists in
// its order with their files from the working file. `selected` is the box's selection (-1:
// none, which names the first entry as current). Playlists of the old file beyond the first
// max_playlists (which the dialog never showed) follow the box's. The new file replaces the
// old one whole, so a failure or a crash part way leaves the old one; false when the new file
// could not be written (the old one is then as it was).
bool rebuild_playlist_file(const Files& files, std::span<const char* const> items,
                           const std::vector<std::string>& box, int selected);
void remove_working_file(const Files& files);

}  // namespace playlists
