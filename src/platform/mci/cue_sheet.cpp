/*
 * Reads cue sheet text into a CueSheet of files and tracks, failing with a line-numbered reason
 * when the sheet does not hold together, then lays a parsed sheet out as disc sectors. The caller
 * runs parse_cue first, measures every file the sheet names, and passes those lengths to lay_out.
 * lay_out's result is a run of back-to-back pieces, each either silence or one file's sectors of a
 * single sector size, plus each track's INDEX 01 sector and the leadout. The unnamed helpers split
 * sheet lines into words and read its times and numbers.
 */
#include "platform/mci/cue_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace mci {

namespace {

// A sector is 1/75 s, so at 44100 CD frames a second it holds 44100 / 75 = 588 frames; sound file
// lengths are turned into sectors with this.
constexpr std::int64_t sectors_per_second = 75;
constexpr int frames_per_sector = 588;
// A file longer than this (in minutes of sectors) is no disc's: it stops times and sums from
// growing without bound.
constexpr std::int64_t longest_minutes = 999;

// Keywords, file types and track modes are compared in upper case, so the sheet's case does not
// matter.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only spaces and tabs count as blanks; an all-blank string gives an empty one.
std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The next word of `rest` (a quoted string is one word, without its quotes); `rest` moves on.
bool next_word(std::string& rest, std::string* word) {
  // An unclosed quote returns false with `rest` still non-empty; parse_cue tells that apart from a
  // blank line by trimming `rest` again.
  rest = trim(rest);
  if (rest.empty()) return false;
  if (rest[0] == '"') {
    const std::size_t close = rest.find('"', 1);
    if (close == std::string::npos) return false;
    *word = rest.substr(1, close - 1);
    rest = rest.substr(close + 1);
    return true;
  }
  // An unquoted word runs to the first blank; when there is none the rest of the line is used up.
  const std::size_t end = rest.find_first_of(" \t");
  *word = rest.substr(0, end);
  rest = end == std::string::npos ? std::string{} : rest.substr(end);
  return true;
}

// "mm:ss:ff" in sectors.
bool parse_time(const std::string& text, std::int64_t* sectors) {
  // The leading digit and the 12-character bound narrow what sscanf sees; exactly 3 conversions
  // are required, so any character after the frames fills `tail` and refuses the time. Example:
  // "01:02:03" is (1 * 60 + 2) * 75 + 3 = 4653 sectors.
  int m = 0, s = 0, f = 0;
  char tail = 0;
  if (text.empty() || text.size() > 12 || !std::isdigit(static_cast<unsigned char>(text[0])) ||
      std::sscanf(text.c_str(), "%d:%d:%d%c", &m, &s, &f, &tail) != 3)
    return false;
  if (m < 0 || m > longest_minutes || s < 0 || s > 59 || f < 0 || f >= sectors_per_second) return false;
  *sectors = (std::int64_t{m} * 60 + s) * sectors_per_second + f;
  return true;
}

// At most three digits, so stoi cannot overflow; the result is 0..999 and callers check their own
// range.
bool parse_number(const std::string& text, int* n) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *n = std::stoi(text);
  return true;
}

// Any mode not named here, known or not, is taken as 2352-byte sectors.
int data_sector_bytes(const std::string& mode) {
  if (mode == "MODE1/2048") return 2048;
  if (mode == "MODE2/2336" || mode == "CDI/2336") return 2336;
  return 2352;  // AUDIO, MODE1/2352, MODE2/2352, CDI/2352, CDG (its subcodes are not kept)
}

// Empty names, names starting with '/' and an empty folder keep the name as it stands.
std::string resolve(const std::string& folder, const std::string& name) {
  if (name.empty() || name[0] == '/' || folder.empty()) return name;
  return folder + "/" + name;
}

}  // namespace

bool parse_cue(const std::string& text, const std::string& folder, CueSheet* sheet, std::string* why) {
  *sheet = {};
  auto fail = [&](int line, const std::string& what) {
    *why = "line " + std::to_string(line) + ": " + what;
    return false;
  };
  // A UTF-8 byte order mark at the start is skipped.
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int line_number = 0;
  // Runs parallel to sheet->files: whether each file has received a track so far.
  std::vector<bool> file_has_track;
  // An INDEX 00 written in a file before the one that holds the track's INDEX 01 (a rip with one
  // file a track, the gap kept at the end of the track before).
  int last_index = -1;
  std::int64_t last_time = -1;  // the last index time in the current file
  bool have_index1 = false;
  while (at < text.size()) {
    // Lines end at CR, LF or CR LF; the pair counts as one break, so line numbers stay right.
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string rest = text.substr(at, end - at);
    at = end + 1;
    if (end < text.size() && text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    ++line_number;
    std::string keyword;
    if (!next_word(rest, &keyword)) {
      if (!trim(rest).empty()) return fail(line_number, "an unclosed quote");
      continue;
    }
    keyword = upper(keyword);
    // The last track so far, which INDEX, gaps, TITLE and PERFORMER lines apply to; null before
    // the first TRACK.
    CueTrack* track = sheet->tracks.empty() ? nullptr : &sheet->tracks.back();
    if (keyword == "REM" || keyword == "FLAGS" || keyword == "ISRC" || keyword == "SONGWRITER" ||
        keyword == "CDTEXTFILE" || keyword == "COMPOSER" || keyword == "ARRANGER" || keyword == "MESSAGE")
      continue;
    if (keyword == "FILE") {
      // A FILE may come before the track's INDEX 01 only if the track already has INDEX 00, its
      // gap then lying in the file before.
      if (track && !have_index1 && track->index0 < 0) return fail(line_number, "a track without INDEX 01 before a FILE");
      // FILE "name" TYPE, or FILE name with blanks TYPE: the type is the last word.
      rest = trim(rest);
      // The type is the last blank-separated word, so an unquoted name may hold blanks: "FILE My
      // Song.wav WAVE" gives the name "My Song.wav".
      const std::size_t type_at = rest.find_last_of(" \t");
      if (type_at == std::string::npos) return fail(line_number, "FILE needs a name and a type");
      const std::string type = upper(trim(rest.substr(type_at + 1)));
      std::string name = trim(rest.substr(0, type_at));
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
      else if (name.find('"') != std::string::npos) return fail(line_number, "a file name with a stray quote");
      if (name.empty()) return fail(line_number, "FILE needs a name");
      if (name.find('\0') != std::string::npos) return fail(line_number, "a file name with a NUL");
      // The file before must have a track unless the current track's INDEX 01 is still to come.
      if (!file_has_track.empty() && !file_has_track.back() && !(track && track->index0 >= 0 && !have_index1))
        return fail(line_number, "a FILE without tracks");
      CueFile f;
      f.name = name;
      f.path = resolve(folder, name);
      f.binary = type == "BINARY" || type == "MOTOROLA";
      f.big_endian = type == "MOTOROLA";
      if (!f.binary && type != "WAVE" && type != "MP3" && type != "AIFF" && type != "FLAC" && type != "OGG" &&
          type != "OPUS")
        return fail(line_number, "FILE of an unknown type " + type);
      sheet->files.push_back(f);
      file_has_track.push_back(false);
      // Index times only need to rise within one file, so the bound starts over with each FILE.
      last_time = -1;
      continue;
    }
    if (keyword == "TRACK") {
      if (sheet->files.empty()) return fail(line_number, "TRACK before any FILE");
      // Each track must have its INDEX 01 before the next TRACK line.
      if (track && !have_index1) return fail(line_number, "a track without INDEX 01");
      std::string number, mode;
      int n = 0;
      if (!next_word(rest, &number) || !next_word(rest, &mode) || !parse_number(number, &n))
        return fail(line_number, "TRACK needs a number and a mode");
      if (n < 1 || n > 99) return fail(line_number, "track number out of 1..99");
      if (track && n != track->number + 1) return fail(line_number, "track numbers not one after another");
      if (sheet->tracks.size() >= 99) return fail(line_number, "more than 99 tracks");
      mode = upper(mode);
      CueTrack t;
      t.number = n;
      // The current file is provisional: an INDEX 01 under a later FILE moves the track there.
      t.file = sheet->files.size() - 1;
      t.audio = mode == "AUDIO";
      t.sector_bytes = data_sector_bytes(mode);
      if (!sheet->files.back().binary && !t.audio) return fail(line_number, "a data track in a sound file");
      sheet->tracks.push_back(t);
      file_has_track.back() = true;
      // Index numbers are checked for order within each track, so their bound resets here.
      last_index = -1;
      have_index1 = false;
      continue;
    }
    if (keyword == "INDEX") {
      if (!track) return fail(line_number, "INDEX outside a track");
      std::string number, time;
      int n = 0;
      std::int64_t t = 0;
      if (!next_word(rest, &number) || !next_word(rest, &time) || !parse_number(number, &n) || !parse_time(time, &t))
        return fail(line_number, "INDEX needs a number and a time mm:ss:ff");
      // parse_number allows up to 999, so the 0..99 range is enforced here.
      if (n > 99) return fail(line_number, "index number out of 0..99");
      if (n <= last_index) return fail(line_number, "index numbers out of order");
      if (n >= 2 && !have_index1) return fail(line_number, "an index after 1 without INDEX 01");
      // last_time spans tracks within a file, so times must not fall even across a TRACK line.
      if (t < last_time) return fail(line_number, "index times running backwards");
      if (n == 0) {
        track->index0 = t;
      } else if (n == 1) {
        // The track lives in the file that holds its INDEX 01.
        if (track->file != sheet->files.size() - 1) {
          // The moved track keeps no INDEX 00: its gap stays as the end of the file before, and
          // the track before keeps it.
          track->file = sheet->files.size() - 1;
          if (!sheet->files.back().binary && !track->audio) return fail(line_number, "a data track in a sound file");
          track->index0 = -1;  // its gap lies at the end of the file before
        }
        track->index1 = t;
        have_index1 = true;
        file_has_track.back() = true;
      }
      last_index = n;
      last_time = t;
      continue;
    }
    if (keyword == "PREGAP" || keyword == "POSTGAP") {
      std::string time;
      std::int64_t t = 0;
      if (!track) return fail(line_number, keyword + " outside a track");
      if (!next_word(rest, &time) || !parse_time(time, &t)) return fail(line_number, keyword + " needs a time");
      if (keyword == "PREGAP") {
        // PREGAP must come before any INDEX of its track; POSTGAP only after INDEX 01.
        if (last_index >= 0) return fail(line_number, "PREGAP after an index");
        track->pregap = t;
      } else {
        if (!have_index1) return fail(line_number, "POSTGAP before INDEX 01");
        track->postgap = t;
      }
      continue;
    }
    if (keyword == "TITLE" || keyword == "PERFORMER") {
      std::string value;
      // A missing or unclosed value clears the field. Before any TRACK, TITLE and PERFORMER apply
      // to the whole sheet.
      if (!next_word(rest, &value)) value.clear();
      std::string& into = track ? (keyword == "TITLE" ? track->title : track->performer)
                                : (keyword == "TITLE" ? sheet->title : sheet->performer);
      into = value;
      continue;
    }
    if (keyword == "CATALOG") {
      std::string value;
      // Only a 13-digit value is kept; anything else is dropped without failing.
      if (next_word(rest, &value) && value.size() == 13 && value.find_first_not_of("0123456789") == std::string::npos &&
          value != std::string(13, '0'))
        sheet->catalog = value;
      continue;
    }
    return fail(line_number, "unknown command " + keyword);
  }
  // These end checks report the last line of the sheet.
  if (sheet->tracks.empty()) return fail(line_number, "no track");
  if (!have_index1) return fail(line_number, "a track without INDEX 01");
  // A file that no track's INDEX 01 lands in fails even if it holds a gap, for example a first
  // file holding only track 1's INDEX 00.
  for (std::size_t f = 0; f < file_has_track.size(); ++f) {
    bool used = false;
    for (const CueTrack& t : sheet->tracks) used = used || t.file == f;
    if (!used) return fail(line_number, "FILE \"" + sheet->files[f].name + "\" holds no track");
  }
  return true;
}

bool lay_out(const CueSheet& sheet, const std::vector<std::int64_t>& file_lengths, CueLayout* layout, std::string* why) {
  *layout = {};
  const std::size_t file_count = sheet.files.size();
  // file_lengths must pair one to one with sheet.files.
  if (file_lengths.size() != file_count) {
    *why = "file lengths missing";
    return false;
  }
  // Where a track's first index lies: a gap may sit at the end of the file before its own.
  struct Place {
    std::size_t file;
    std::int64_t time;
  };
  auto first_place = [&](std::size_t k) {
    const CueTrack& t = sheet.tracks[k];
    if (t.index0 >= 0) return Place{t.file, t.index0};
    // An INDEX 00 written before the FILE of its INDEX 01 was dropped by the parser: the gap is
    // simply the end of the file before, which the track before keeps.
    return Place{t.file, t.index1};
  };
  // Each file's length in sectors and, for raw images, where its track regions start in bytes.
  std::vector<std::int64_t> sectors(file_count, 0);
  // Raw images: region starts (file time) with their sector size and byte offset.
  struct Region {
    std::int64_t time;
    int bytes;
    std::int64_t offset;
  };
  // For each raw image, a region starts where a track's first index lies, carrying that track's
  // sector size and the byte offset where the region begins.
  std::vector<std::vector<Region>> regions(file_count);
  for (std::size_t f = 0; f < file_count; ++f) {
    const std::int64_t length = file_lengths[f];
    if (length < 0) {
      *why = "\"" + sheet.files[f].name + "\" cannot be read";
      return false;
    }
    if (!sheet.files[f].binary) {
      // Sound lengths are CD frames rounded up to whole sectors: 44100 frames give 75 sectors,
      // 1000 frames give 2.
      sectors[f] = (length + frames_per_sector - 1) / frames_per_sector;
      continue;
    }
    std::vector<Region>& r = regions[f];
    for (std::size_t k = 0; k < sheet.tracks.size(); ++k)
      if (sheet.tracks[k].file == f) {
        const std::int64_t time = first_place(k).time;
        // The first region starts at file time 0 and byte 0 with the first track's sector size.
        if (r.empty()) r.push_back({0, sheet.tracks[k].sector_bytes, 0});
        const Region& last = r.back();
        // Offsets add up region by region: after a 2048-byte region at time 0, a track at time 100
        // starts at byte 100 * 2048 = 204800.
        const std::int64_t offset = last.offset + (time - last.time) * last.bytes;
        // Two tracks starting at the same time share one region, which takes the later track's
        // sector size.
        if (time == last.time) r.back().bytes = sheet.tracks[k].sector_bytes;
        else r.push_back({time, sheet.tracks[k].sector_bytes, offset});
      }
    const Region& last = r.back();
    if (length < last.offset) {
      *why = "\"" + sheet.files[f].name + "\" ends before its last track";
      return false;
    }
    // A partial last sector counts: last region at time 100, offset 204800, 2352-byte sectors and
    // 204800 + 2352 * 10 + 1 bytes give 100 + 11 = 111 sectors.
    sectors[f] = last.time + (length - last.offset + last.bytes - 1) / last.bytes;
  }
  // Silence the sheet inserts (PREGAP, POSTGAP), by file and place in the file.
  std::vector<std::multimap<std::int64_t, std::int64_t>> silences(file_count);
  for (std::size_t k = 0; k < sheet.tracks.size(); ++k) {
    const CueTrack& t = sheet.tracks[k];
    const Place first = first_place(k);
    if (first.time > sectors[first.file] || t.index1 > sectors[t.file]) {
      *why = "track " + std::to_string(t.number) + " starts past the end of \"" + sheet.files[t.file].name + "\"";
      return false;
    }
    if (t.pregap > 0) silences[first.file].emplace(first.time, t.pregap);
    if (t.postgap > 0) {
      std::int64_t time = sectors[t.file];
      // A POSTGAP goes where the next track begins if that is in the same file, else at the file's
      // end.
      if (k + 1 < sheet.tracks.size() && first_place(k + 1).file == t.file) time = first_place(k + 1).time;
      silences[t.file].emplace(time, t.postgap);
    }
  }
  std::int64_t lsn = 0;
  // The disc sector where each file's run begins, before any silence placed at its time 0; track
  // starts are counted from it.
  std::vector<std::int64_t> base(file_count, 0);
  for (std::size_t f = 0; f < file_count; ++f) {
    base[f] = lsn;
    std::int64_t cursor = 0;
    auto add_file_piece = [&](std::int64_t until) {
      // Split raw images at their regions, so that each piece has one sector size.
      while (cursor < until) {
        std::int64_t stop = until;
        // A piece starts as 2352-byte sound sectors at byte 0; raw images overwrite both from
        // their region.
        CuePiece p{lsn, 0, static_cast<int>(f), cursor, 0, 2352};
        if (sheet.files[f].binary) {
          const std::vector<Region>& r = regions[f];
          std::size_t i = 0;
          while (i + 1 < r.size() && r[i + 1].time <= cursor) ++i;
          if (i + 1 < r.size()) stop = std::min(stop, r[i + 1].time);
          p.sector_bytes = r[i].bytes;
          p.byte_offset = r[i].offset + (cursor - r[i].time) * r[i].bytes;
        }
        p.sectors = stop - cursor;
        layout->pieces.push_back(p);
        lsn += p.sectors;
        cursor = stop;
      }
    };
    // Each silence follows the file's sectors up to its time, then takes its own piece with file
    // -1.
    for (const auto& [time, length] : silences[f]) {
      add_file_piece(time);
      layout->pieces.push_back({lsn, length, -1, 0, 0, 2352});
      lsn += length;
    }
    add_file_piece(sectors[f]);
  }
  layout->leadout = lsn;
  for (std::size_t k = 0; k < sheet.tracks.size(); ++k) {
    const CueTrack& t = sheet.tracks[k];
    // A track starts at its file's base plus INDEX 01, pushed back by every silence at or before
    // that time. Example: base 0, a 150-sector PREGAP at time 0 and INDEX 01 at 0 give a start of
    // 150.
    std::int64_t start = base[t.file] + t.index1;
    for (const auto& [time, length] : silences[t.file])
      if (time <= t.index1) start += length;
    // Starts must rise strictly, and the last one must lie before the leadout, so every track
    // holds at least one sector.
    if (!layout->starts.empty() && start <= layout->starts.back()) {
      *why = "track " + std::to_string(t.number) + " holds no sector";
      return false;
    }
    layout->starts.push_back(start);
  }
  if (layout->starts.back() >= layout->leadout) {
    *why = "the last track holds no sector";
    return false;
  }
  return true;
}

}  // namespace mci
