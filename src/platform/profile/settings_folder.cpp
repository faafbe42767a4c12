// The settings folder, which stands for the Windows directory: where the console's settings
// file and playlist files live. $XDG_CONFIG_HOME/kelvox, else ~/.config/kelvox; tests point it
// at a folder of their own.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/layer.h"
#include "platform/profile/profile_file.h"

namespace {

std::mutex override_mutex;
std::string override_folder;

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
    return entry->pw_dir;
  return ".";  // no home at all: the folder the program runs in
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// mkdir -p with mode 0700 for every folder it makes.
bool make_folders(const std::string& path) {
  struct stat st {};
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    const std::string part = path.substr(0, end);
    if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace platform {

void set_settings_folder(const std::string& path) {
  std::lock_guard lock(override_mutex);
  override_folder = path.empty() ? std::string() : without_trailing_slashes(path);
}

std::string settings_folder() {
  {
    std::lock_guard lock(override_mutex);
    if (!override_folder.empty()) return override_folder;
  }
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    return without_trailing_slashes(config) + "/kelvox";
  return without_trailing_slashes(home_folder()) + "/.config/kelvox";
}

}  // namespace platform

namespace platform::profile {

bool make_settings_folder(std::string& folder) {
  folder = platform::settings_folder();
  return make_folders(folder);
}

}  // namespace platform::profile

UINT GetWindowsDirectoryA(LPSTR out, UINT size) {
  std::string folder;
  platform::profile::make_settings_folder(folder);
  const UINT length = static_cast<UINT>(folder.size());
  if (!out || size <= length) {
    // Too small: the size needed, with an empty string rather than a cut path.
    if (out && size > 0) out[0] = '\0';
    return length + 1;
  }
  std::memcpy(out, folder.data(), folder.size());
  out[length] = '\0';
  return length;
}
