// Cue sheets: the text that lays a disc out over data files (a raw image, or an album rip as
// one sound file for the disc or one a track). Read here, checked whole, and laid out as the
// disc's sectors: no image library sees a sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mci {

struct CueFile {
  std::string name;  // as the sheet writes it
  std::string path;  // resolved against the sheet's folder
  bool binary = false;       // raw sectors (BINARY, MOTOROLA); else a sound file
  bool big_endian = false;   // MOTOROLA
};

struct CueTrack {
  int number = 0;
  std::size_t file = 0;  // into CueSheet::files
  bool audio = true;
  int sector_bytes = 2352;  // in a raw image: 2048 or 2336 for some data modes
  // Times in the file, in sectors (1/75 s): INDEX 00 (-1 when none) and INDEX 01.
  std::int64_t index0 = -1;
  std::int64_t index1 = 0;
  std::int64_t pregap = 0;   // silence before the track, not in any file (PREGAP)
  std::int64_t postgap = 0;  // silence after it (POSTGAP)
  std::string title;
  std::string performer;
  std::int64_t first_index() const { return index0 >= 0 ? index0 : index1; }
};

struct CueSheet {
  std::vector<CueFile> files;
  std::vector<CueTrack> tracks;
  std::string title;
  std::string performer;
  std::string catalog;
};

// Reads a sheet. False with a reason (in English, naming the line) when it does not hold
// together: a TRACK before any FILE, track numbers outside 1..99 or not one after another,
// index numbers outside 0..99 or out of order, times out of range or running backwards within
// a file, a track without INDEX 01, a file without tracks. `folder` resolves relative names.
bool parse_cue(const std::string& text, const std::string& folder, CueSheet* sheet, std::string* why);

// One stretch of the disc laid out from a sheet: silence, or sectors of one file.
struct CuePiece {
  std::int64_t start = 0;    // first sector on the disc (LSN)
  std::int64_t sectors = 0;
  int file = -1;             // -1: silence
  std::int64_t at = 0;       // in the file: the first sector's place (sectors of that file)
  std::int64_t byte_offset = 0;  // raw images: where that sector starts in the file
  int sector_bytes = 2352;
};

struct CueLayout {
  std::vector<CuePiece> pieces;     // in order, back to back from sector 0
  std::vector<std::int64_t> starts;  // each track's INDEX 01 on the disc
  std::int64_t leadout = 0;
};

// Lays the sheet out, given each file's length: in bytes for a raw image, in CD frames
// (1/44100 s) for a sound file. False with a reason when an index lies past its file's end or
// a track would hold no sector.
bool lay_out(const CueSheet& sheet, const std::vector<std::int64_t>& file_lengths, CueLayout* layout, std::string* why);

}  // namespace mci
