// The playlist files and the working file, read and written with the profile functions.
#include "playlists/playlist_files.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32.h"
#include "platform/win32_files.h"

namespace playlists {
namespace {

constexpr const char* settings = "Settings";
constexpr const char* playlist = "Playlist";
constexpr const char* total_playlists = "TotalPlaylist";
constexpr const char* total_items = "TotalListItems";
constexpr const char* current_playlist = "CurrentPlaylist";

std::string in_windows_directory(const char* name) {
  char folder[path_size];
  UINT length = GetWindowsDirectoryA(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) folder[0] = '\0';
  return std::string(folder) + "/" + name;
}

std::string number(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  return text;
}

// A count as the files hold it, cut to what a list may hold.
int read_count(const char* section, const char* key, const std::string& file) {
  int count = static_cast<int>(GetPrivateProfileIntA(section, key, 0, file.c_str()));
  return std::clamp(count, 0, max_items);
}

// A section's entries, written in one go: one write of the file for the whole section.
class Section {
 public:
  void add(const std::string& key, std::string_view value) {
    entries_ += key;
    entries_ += '=';
    entries_ += value;
    entries_ += '\0';
  }
  // Writes the section's entries in place of whatever it held. False when the file could not
  // be written.
  bool write(const char* section, const std::string& file) const {
    std::string list = entries_ + '\0';
    return WritePrivateProfileSectionA(section, list.c_str(), file.c_str()) != FALSE;
  }

 private:
  std::string entries_;
};

// A list section: its count and its items "0" to count-1.
bool write_list(const char* section, std::span<const char* const> items, const std::string& file) {
  Section list;
  list.add(total_items, number(static_cast<int>(items.size())));
  for (std::size_t i = 0; i < items.size(); ++i) list.add(number(static_cast<int>(i)), items[i]);
  return list.write(section, file);
}

// Copies a named playlist's count and items from one file to another.
bool copy_list(const char* section, const std::string& from, const std::string& to) {
  std::vector<std::string> items = load_list(from, section);
  std::vector<const char*> refs;
  for (const std::string& item : items) refs.push_back(item.c_str());
  return write_list(section, refs, to);
}

// The names of the named playlists that the file holds, in key order: the keys "1" to
// "TotalPlaylist" that are there with a name. A key the file lacks is no playlist (a count
// edited by hand may promise more), so nothing is made up for it.
std::vector<std::string> stored_names(const std::string& file) {
  std::vector<std::string> names;
  const int total = static_cast<int>(GetPrivateProfileIntA(playlist, total_playlists, 0, file.c_str()));
  if (total <= 0) return names;
  // The keys are listed in one read of the file, however large the count.
  std::vector<char> keys(1 << 16);
  for (;;) {
    const DWORD got = GetPrivateProfileStringA(playlist, nullptr, "", keys.data(),
                                               static_cast<DWORD>(keys.size()), file.c_str());
    if (got + 2 < keys.size() || keys.size() >= (64u << 20)) break;
    keys.resize(keys.size() * 2);
  }
  std::vector<int> numbers;
  for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
    char* end = nullptr;
    const long n = std::strtol(key, &end, 10);
    if (*end == '\0' && end != key && key[0] != '+' && key[0] != '-' && n >= 1 && n <= total)
      numbers.push_back(static_cast<int>(n));
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  char name[name_size];
  for (int n : numbers) {
    GetPrivateProfileStringA(playlist, number(n).c_str(), "", name, sizeof name, file.c_str());
    if (name[0]) names.push_back(name);
  }
  return names;
}

bool same_playlist(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

void delete_file(const std::string& file) {
  OFSTRUCT info;
  OpenFile(file.c_str(), &info, OF_DELETE);  // a missing file is no error
}

}  // namespace

Files wave_files() { return {in_windows_directory("wavelist.ini"), in_windows_directory("wavetemp.ini")}; }
Files midi_files() { return {in_windows_directory("midilist.ini"), in_windows_directory("miditemp.ini")}; }

const char* file_name_part(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

bool make_working_file(const Files& files) {
  delete_file(files.working);
  std::vector<std::string> sections = stored_names(files.list);
  if (sections.empty()) return true;
  // The dialog shows what its box can show at once; the rest stay in the playlist file.
  if (sections.size() > static_cast<std::size_t>(max_playlists)) sections.resize(max_playlists);
  char text[name_size];
  Section names, current;
  names.add(total_playlists, number(static_cast<int>(sections.size())));
  GetPrivateProfileStringA(settings, current_playlist, no_title, text, sizeof text, files.list.c_str());
  current.add(current_playlist, text);
  for (std::size_t i = 0; i < sections.size(); ++i) names.add(number(static_cast<int>(i + 1)), sections[i]);
  bool written = names.write(playlist, files.working) && current.write(settings, files.working);
  for (const std::string& section : sections)
    written = written && copy_list(section.c_str(), files.list, files.working);
  if (!written) delete_file(files.working);
  return written;
}

std::vector<std::string> load_playlist_names(const Files& files) {
  std::vector<std::string> names;
  int n = static_cast<int>(GetPrivateProfileIntA(playlist, total_playlists, 0, files.working.c_str()));
  n = std::min(n, max_playlists);
  char name[name_size];
  for (int i = 1; i <= n; ++i) {
    GetPrivateProfileStringA(playlist, number(i).c_str(), no_title, name, sizeof name, files.working.c_str());
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> load_list(const std::string& file, const char* section) {
  std::vector<std::string> items;
  int count = read_count(section, total_items, file);
  char path[path_size];
  for (int i = 0; i < count; ++i) {
    GetPrivateProfileStringA(section, number(i).c_str(), no_title, path, sizeof path, file.c_str());
    items.push_back(path);
  }
  return items;
}

const char* refused_name_reason(const char* name) {
  std::string_view text = name;
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return "Please enter a name for the playlist.";
  for (const char* own : {working_list, settings, playlist}) {
    std::string_view trimmed = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (trimmed.size() == std::strlen(own) && strncasecmp(trimmed.data(), own, trimmed.size()) == 0)
      return "The names Templist, Settings and Playlist are kept for the playlist file, please "
             "choose another name.";
  }
  if (text.find_first_of("[]=\"\r\n") != std::string_view::npos)
    return "A playlist name can not hold the characters [ ] = \" or a line break, please choose "
           "another name.";
  return nullptr;
}

bool save_playlist(const Files& files, const char* name, bool is_new, int number_of_name,
                   std::span<const char* const> items) {
  const char* working = files.working.c_str();
  // The list first: a name is never listed without its files.
  // The section is written whole, so no item of an older, longer list stays behind.
  bool written = write_list(name, items, files.working);
  if (written && is_new)
    written = WritePrivateProfileStringA(playlist, number(number_of_name).c_str(), name, working) &&
              WritePrivateProfileStringA(playlist, total_playlists, number(number_of_name).c_str(), working);
  return written && WritePrivateProfileStringA(settings, current_playlist, name, working);
}

bool rebuild_playlist_file(const Files& files, std::span<const char* const> items,
                           const std::vector<std::string>& box, int selected) {
  // Playlists beyond what the dialog showed were never in its box: they are kept as they are.
  std::vector<std::string> kept = stored_names(files.list);
  kept.erase(kept.begin(), kept.begin() + std::min<std::size_t>(kept.size(), max_playlists));
  std::erase_if(kept, [&](const std::string& name) {
    return std::any_of(box.begin(), box.end(), [&](const std::string& b) { return same_playlist(b, name); });
  });
  // The new file is written beside the old one and then takes its place; until it is whole,
  // the old one stays as it was.
  const std::string staging = files.list + ".new";
  delete_file(staging);
  bool written = true;
  if (!items.empty()) written = write_list(working_list, items, staging);
  if (written && (!box.empty() || !kept.empty())) {
    bool none = selected < 0 || selected >= static_cast<int>(box.size());
    Section current, names;
    current.add(current_playlist, box.empty() ? kept[0] : box[none ? 0 : static_cast<std::size_t>(selected)]);
    names.add(total_playlists, number(static_cast<int>(box.size() + kept.size())));
    for (std::size_t i = 0; i < box.size(); ++i) names.add(number(static_cast<int>(i + 1)), box[i]);
    for (std::size_t i = 0; i < kept.size(); ++i)
      names.add(number(static_cast<int>(box.size() + i + 1)), kept[i]);
    written = current.write(settings, staging) && names.write(playlist, staging);
    for (const std::string& name : box)
      written = written && copy_list(name.c_str(), files.working, staging);
    for (const std::string& name : kept) written = written && copy_list(name.c_str(), files.list, staging);
  }
  if (!written) {
    delete_file(staging);
    return false;
  }
  OFSTRUCT info;
  if (items.empty() && box.empty() && kept.empty()) {
    // Nothing to keep: the file goes.
    delete_file(staging);
    return OpenFile(files.list.c_str(), &info, OF_DELETE) != HFILE_ERROR ||
           OpenFile(files.list.c_str(), &info, OF_EXIST) == HFILE_ERROR;
  }
  if (MoveFileExA(staging.c_str(), files.list.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  delete_file(staging);
  return false;
}

void remove_working_file(const Files& files) { delete_file(files.working); }

}  // namespace playlists
