/*
 * Backs the file dialogs with POSIX paths: it turns the mount table into drive roots, lists a
 * folder's subfolders and the files matching a filter's patterns, and splits OPENFILENAME's filter
 * string into description and pattern pairs. It also normalizes and joins folders and fills
 * OPENFILENAME's result fields. One process-wide remembered folder carries the start folder from
 * one dialog to the next, and one process-wide error value is what CommDlgExtendedError returns.
 */
#include "platform/dialogs/folders.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/dialogs/list_model.h"

namespace fs = std::filesystem;

namespace platform::dialogs {
namespace {

// Mount points are written with octal escapes for blanks, tabs, newlines and backslashes.
std::string unescape_mount(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // For example "/media/My\040Disk" becomes "/media/My Disk". A backslash not followed by three
    // octal digits is kept as it is.
    if (s[i] == '\\' && i + 3 < s.size()) {
      std::string digits = s.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Matches the folder itself or anything inside it, so "/run/media/x" is under "/run" but
// "/runtime" is not.
bool under(const std::string& path, const char* folder) {
  std::size_t n = std::strlen(folder);
  return path.compare(0, n, folder) == 0 && (path.size() == n || path[n] == '/');
}

bool network_type(const std::string& type) {
  static const std::set<std::string> types{"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p",
                                           "fuse.sshfs", "fuse.rclone", "davfs"};
  return types.count(type) > 0;
}

DWORD& dialog_error() {
  static DWORD e = 0;
  return e;
}

std::string& remembered_folder() {
  static std::string f;
  return f;
}

}  // namespace

// Keeps mount points backed by a /dev device or a network file system, and drops the root,
// relative points and system trees. Removable media under /run/media are kept. The result is
// sorted and has no duplicates.
std::vector<std::string> drive_roots_from(const std::string& mounts_text) {
  std::vector<std::string> out;
  std::istringstream lines(mounts_text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = unescape_mount(point);
    if (point == "/" || point.empty() || point[0] != '/') continue;
    if (device.rfind("/dev/", 0) != 0 && !network_type(type)) continue;
    if (under(point, "/proc") || under(point, "/sys") || under(point, "/dev") ||
        under(point, "/boot") || under(point, "/snap") ||
        (under(point, "/run") && !under(point, "/run/media")))
      continue;
    out.push_back(point);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> drive_roots() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  text << in.rdbuf();
  // "/" always comes first. A mount point is added only if it is a directory at the moment it is
  // checked.
  std::vector<std::string> out{"/"};
  for (const std::string& p : drive_roots_from(text.str())) {
    std::error_code e;
    if (fs::is_directory(p, e)) out.push_back(p);
  }
  return out;
}

// The patterns are split on ';' and stripped of blanks, so "*.mid; *.rmi" tests "*.mid" and
// "*.rmi". Matching ignores case, and with FNM_PERIOD a leading dot must be matched literally. An
// empty patterns string matches no file.
bool matches_patterns(const std::string& name, const std::string& patterns) {
  std::size_t start = 0;
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(start, end - start);
    p.erase(0, p.find_first_not_of(' '));
    p.erase(p.find_last_not_of(' ') + 1);
    // fnmatch would read "*.*" as needing a dot, which would leave out names like "README".
    if (p == "*.*") p = "*";  // every file, with an extension or without
    if (!p.empty() && fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) return true;
    start = end + 1;
  }
  return false;
}

// If the folder cannot be opened, this returns false and leaves out untouched. An error partway
// through stops the listing but still returns true, with what was read so far, sorted.
bool list_folder(const std::string& folder, const std::string& patterns, FolderListing* out) {
  std::error_code e;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, e);
  if (e) return false;
  out->folders.clear();
  out->files.clear();
  for (; it != fs::directory_iterator(); it.increment(e)) {
    if (e) break;
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden
    std::error_code ignored;
    if (it->is_directory(ignored)) out->folders.push_back(name);
    else if (it->is_regular_file(ignored) && matches_patterns(name, patterns)) out->files.push_back(name);
  }
  auto by_name = [](const std::string& a, const std::string& b) { return compare_lines(a, b) < 0; };
  std::sort(out->folders.begin(), out->folders.end(), by_name);
  std::sort(out->files.begin(), out->files.end(), by_name);
  return true;
}

// The filter is a run of NUL-ended strings in description and pattern pairs, closed by an empty
// string: "Midi\0*.mid\0All\0*.*\0\0" gives two filters.
std::vector<FileRequest::Filter> parse_filter(const char* filter) {
  std::vector<FileRequest::Filter> out;
  if (!filter) return out;
  const char* p = filter;
  while (*p) {
    std::string description = p;
    p += description.size() + 1;
    if (!*p) break;  // a description without its patterns ends the list
    std::string patterns = p;
    p += patterns.size() + 1;
    out.push_back({description, patterns});
  }
  return out;
}

// A relative path is resolved against the current directory, and trailing slashes are dropped
// except for the root itself: "/home/a/" becomes "/home/a".
std::string normal_folder(const std::string& path) {
  fs::path p(path.empty() ? "." : path);
  if (p.is_relative()) {
    std::error_code e;
    p = fs::current_path(e) / p;
  }
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "/" : s;
}

// "/home/a/x" gives "/home/a". Both "/x" and a path without a slash give "/".
std::string parent_folder(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string dialog_start_folder() {
  if (!remembered_folder().empty()) return remembered_folder();
  return normal_folder(".");
}

void remember_dialog_folder(const std::string& folder) { remembered_folder() = normal_folder(folder); }

void set_dialog_error(DWORD error) { dialog_error() = error; }

bool fill_file_result(OPENFILENAMEA* ofn, const std::string& path) {
  // nMaxFile counts the terminator too, so a 20-character path needs 21.
  if (!ofn->lpstrFile || ofn->nMaxFile < path.size() + 1) {
    // The size it would take goes into the buffer's first two bytes.
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
      WORD needed = static_cast<WORD>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
    }
    set_dialog_error(FNERR_BUFFERTOOSMALL);
    return false;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  std::size_t slash = path.find_last_of('/');
  std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.find_last_of('.');
  ofn->nFileOffset = static_cast<WORD>(name_at);
  // nFileExtension is the index just after the last dot in the name part, or 0 when the name has
  // no dot: "/a.b/tune" gets 0.
  ofn->nFileExtension = (dot == std::string::npos || dot < name_at) ? 0 : static_cast<WORD>(dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::string name = path.substr(name_at);
    // The title is cut to fit nMaxFileTitle, terminator included.
    std::size_t n = std::min<std::size_t>(name.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, name.data(), n);
    ofn->lpstrFileTitle[n] = '\0';
  }
  return true;
}

}  // namespace platform::dialogs

DWORD CommDlgExtendedError() { return platform::dialogs::dialog_error(); }
