// The disc database: the disc id, the "LIST" value, the title record and the texts the
// dialogs and the title line read back.
#include "cd/database.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/win32.h"
#include "shell/console.h"

namespace cd {
namespace {

constexpr const char* database_file = "kelvox.ini";

// atoi's reading (blanks skipped, a sign, digits) without its undefined overflow: a number too
// large for an int reads as INT_MAX or INT_MIN, which no range check accepts as a track.
int read_int(const char* text) {
  const long v = std::strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

void track_key(int track, char (&key)[16]) { std::snprintf(key, sizeof key, "TRACK%02d", track); }

// A value of the disc's section read whole, however long it is.
std::string read_whole(const char* key, const char* fallback) {
  std::vector<char> buffer(512);
  for (;;) {
    const DWORD n = GetPrivateProfileStringA(console().cd.disc_id, key, fallback, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), database_file);
    if (n + 1 < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string make_disc_id(const std::vector<Length>& lengths) {
  const int count = static_cast<int>(lengths.size());
  int minutes = 0;
  int seconds = 0;
  for (const Length& l : lengths) {
    minutes += l.minutes;
    seconds += l.seconds;
  }
  const Length first = count ? lengths.front() : Length{};
  const Length last = count ? lengths.back() : Length{};
  char id[disc_id_room];
  std::snprintf(id, sizeof id, "%02d-%02d%02d-%02d%02d-%02d%02d", count, minutes + seconds / 60,
                seconds % 60, first.minutes, first.seconds, last.minutes, last.seconds);
  return id;
}

std::string format_program(const TrackList& program) {
  const int n = entries(program);
  std::string text = " " + std::to_string(n);
  for (int i = 0; i < n; ++i) text += " " + std::to_string(program[i]);
  return text;
}

void parse_program(const char* text, int track_count, TrackList& program) {
  int kept = 0;
  const int count = read_int(text);
  const char* p = text;
  // Each turn steps over the number read last (the count, the first time) and reads the one
  // after it; the scan ends with the text, with the count, or when the list is full.
  for (int appended = 0; appended < count && kept < track_list_room;) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
    if (!*p) break;
    const int v = read_int(p);
    if (v >= 1 && v <= track_count) {
      program[kept++] = v;
      ++appended;
    }
  }
  program[kept] = -1;
}

std::string track_line(int track, Length length, const std::string& description) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%02d  [%02d:%02d]  ", track, length.minutes, length.seconds);
  return prefix + description;
}

int track_of_line(const char* line) { return read_int(line); }

std::string total_text(int minutes, int seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "Total :  [%d:%d]", minutes, seconds);
  return text;
}

void normalise(int& minutes, int& seconds) {
  minutes += seconds / 60;
  seconds %= 60;
}

std::string cd_text_title(int track) {
  char command[64];
  if (track > 0) std::snprintf(command, sizeof command, "info cdaudio title track %d", track);
  else std::snprintf(command, sizeof command, "info cdaudio title");
  char text[256] = "";
  if (mciSendStringA(command, text, sizeof text, nullptr) != 0) return {};
  return text;
}

void look_up_disc() {
  auto& player = console().cd;
  const int count = player.track_count;
  std::vector<Length> lengths;
  lengths.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int t = 1; t <= count; ++t) lengths.push_back(track_length(t));
  const std::string id = make_disc_id(lengths);
  std::snprintf(player.disc_id, sizeof player.disc_id, "%s", id.c_str());
  const int stored = static_cast<int>(GetPrivateProfileIntA(player.disc_id, "TRACKS", 0, database_file));
  if (stored != count) {
    player.disc_known = 0;
    empty_list(player.program);
    return;
  }
  player.disc_known = 1;
  // The whole value: a long program comes back whole, never cut inside a number.
  parse_program(read_whole("LIST", "0").c_str(), count, player.program);
}

void read_title(char* buffer, int size) {
  GetPrivateProfileStringA(console().cd.disc_id, "TITLE", "", buffer, static_cast<DWORD>(size), database_file);
}

void read_track_description(int track, char* buffer, int size) {
  char key[16];
  track_key(track, key);
  GetPrivateProfileStringA(console().cd.disc_id, key, "", buffer, static_cast<DWORD>(size), database_file);
}

int read_length() {
  return static_cast<int>(GetPrivateProfileIntA(console().cd.disc_id, "LENGTH", 0, database_file));
}

bool save_title_record(const std::string& title, const std::vector<std::string>& descriptions) {
  const char* section = console().cd.disc_id;
  const int count = console().cd.track_count;
  bool written = WritePrivateProfileStringA(section, "TRACKS", std::to_string(count).c_str(), database_file);
  written = WritePrivateProfileStringA(section, "TITLE", title.c_str(), database_file) && written;
  std::size_t longest = title.size();
  for (int t = 1; t <= count; ++t) {
    const std::string empty;
    const std::string& text = t <= static_cast<int>(descriptions.size()) ? descriptions[t - 1] : empty;
    char key[16];
    track_key(t, key);
    written = WritePrivateProfileStringA(section, key, text.c_str(), database_file) && written;
    longest = std::max(longest, text.size());
  }
  return WritePrivateProfileStringA(section, "LENGTH", std::to_string(longest).c_str(), database_file) && written;
}

void save_program_list() {
  const auto& player = console().cd;
  if (!player.disc_known) return;
  WritePrivateProfileStringA(player.disc_id, "LIST", format_program(player.program).c_str(), database_file);
}

std::string cd_text_line(DWORD mode) {
  if (mode == MCI_MODE_OPEN || !console().cd.disc_present) return {};
  if (mode != MCI_MODE_PLAY && mode != MCI_MODE_PAUSE) return cd_text_title(0);
  const int track = current_track();
  return track > 0 ? cd_text_title(track) : std::string{};
}

}  // namespace cd
