// GetPrivateProfileStringA, GetPrivateProfileIntA, WritePrivateProfileStringA and OpenFile over
// our own INI engine. Every call reads the file afresh (other processes write it too); a file
// of a few hundred kilobytes parses in well under a millisecond, so nothing is cached.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/error_codes.h"
#include "platform/profile/ini_text.h"
#include "platform/profile/profile_file.h"
#include "platform/win32.h"
#include "platform/win32_files.h"

namespace {

using namespace platform::profile;
using namespace platform::kernel;

// Text that reaches the caller ends where a NUL byte in the file would end it for a C reader.
std::string_view up_to_nul(std::string_view text) {
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

// At most size - 1 characters and a NUL; the count copied.
DWORD copy_text(std::string_view text, LPSTR out, DWORD size) {
  const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
  std::memmove(out, text.data(), count);  // the default may lie inside `out`
  out[count] = '\0';
  return static_cast<DWORD>(count);
}

// Names each ended by a NUL, the list by a second NUL. When they do not all fit, the last name
// that fits in part is cut, two NULs end the buffer and the result is size - 2. A name with a
// NUL byte in it is left out: no caller could ask for it, and cut short it would name another.
DWORD copy_names(const std::vector<std::string_view>& names, LPSTR out, DWORD size) {
  if (size == 1) {
    out[0] = '\0';
    return 0;
  }
  std::size_t at = 0;
  for (std::string_view name : names) {
    if (name.empty() || name.find('\0') != std::string_view::npos) continue;
    if (at + name.size() + 2 > size) {  // the name, its NUL and the list's NUL
      at = std::min<std::size_t>(at, size - 2);
      std::memcpy(out + at, name.data(), size - 2 - at);
      out[size - 2] = '\0';
      out[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(out + at, name.data(), name.size());
    at += name.size();
    out[at++] = '\0';
  }
  out[at] = '\0';
  if (at == 0) out[1] = '\0';  // an empty list is two NULs
  return static_cast<DWORD>(at);
}

// The default loses its trailing blanks, as the caller is warned it will.
std::string_view default_text(LPCSTR default_value) {
  std::string_view text = default_value ? default_value : "";
  while (!text.empty() && trim_blanks(text.substr(text.size() - 1)).empty()) text.remove_suffix(1);
  return text;
}

// The file's text, empty when it is missing or unreadable (which leaves "file not found").
std::string read_profile(LPCSTR file) {
  std::string text;
  const std::optional<std::string> path = resolve_path(file, false);
  if (!path || read_text(*path, text) != ReadResult::ok) SetLastError(error_file_not_found);
  return text;
}

int digit_value(char c, UINT base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value >= 0 && static_cast<UINT>(value) < base ? value : -1;
}

// A number as the profile functions read it: an optional sign, then decimal digits, or "0x" and
// hexadecimal digits, up to the first other character ("55zz" is 55, "zz" is 0). It wraps
// around as 32-bit arithmetic does.
UINT profile_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  UINT base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  UINT number = 0;
  for (char c : text) {
    const int value = digit_value(c, base);
    if (value < 0) break;
    number = number * base + static_cast<UINT>(value);
  }
  return negative ? 0u - number : number;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR out,
                               DWORD size, LPCSTR file) {
  if (!out || size == 0) return 0;
  // The default is taken before the file is read, in case `out` holds it.
  const std::string fallback(default_text(default_value));
  const std::string text = read_profile(file);
  if (!section) return copy_names(section_names(text), out, size);
  if (!key) return copy_names(key_names(text, section), out, size);
  if (const auto value = find_value(text, section, key)) return copy_text(up_to_nul(*value), out, size);
  return copy_text(fallback, out, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
  if (!section || !key) return static_cast<UINT>(default_value);
  const std::string text = read_profile(file);
  const auto value = find_value(text, section, key);
  // A key with an empty value counts as missing.
  if (!value || up_to_nul(*value).empty()) return static_cast<UINT>(default_value);
  return profile_number(up_to_nul(*value));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  // A null section (with everything else null, the "flush the cache" call) writes nothing.
  if (!section) return FALSE;
  // Names and values that would add or change other lines of the file are refused whole.
  if (!valid_section_name(section) || (key && !valid_key_name(key)) ||
      (key && value && !valid_value(value))) {
    SetLastError(error_invalid_parameter);
    return FALSE;
  }
  const std::optional<std::string> path = resolve_path(file, true);
  if (!path) {
    SetLastError(error_invalid_parameter);
    return FALSE;
  }
  const std::string section_name(section);
  const std::string key_name(key ? key : "");
  const std::string value_text(value ? value : "");
  Edit edit;
  if (!key)
    edit = [&](std::string_view text) { return without_section(text, section_name); };
  else if (!value)
    edit = [&](std::string_view text) { return without_key(text, section_name, key_name); };
  else
    edit = [&](std::string_view text) { return with_value(text, section_name, key_name, value_text); };
  if (!edit_file(*path, edit)) {
    SetLastError(error_access_denied);
    return FALSE;
  }
  return TRUE;
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR file) {
  if (!section || !entries || !valid_section_name(section)) {
    SetLastError(error_invalid_parameter);
    return FALSE;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const char* entry = entries; *entry; entry += std::strlen(entry) + 1) {
    const std::string_view line = entry;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !valid_key_name(line.substr(0, equals)) ||
        !valid_value(line.substr(equals + 1))) {
      SetLastError(error_invalid_parameter);
      return FALSE;
    }
    pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  const std::optional<std::string> path = resolve_path(file, true);
  if (!path) {
    SetLastError(error_invalid_parameter);
    return FALSE;
  }
  const std::string section_name(section);
  const Edit edit = [&](std::string_view text) -> std::optional<std::string> {
    std::string result(text);
    if (auto without = without_section(result, section_name)) result = *without;
    for (const auto& [key, value] : pairs)
      if (auto added = with_value(result, section_name, key, value)) result = *added;
    return result;
  };
  if (!edit_file(*path, edit)) {
    SetLastError(error_access_denied);
    return FALSE;
  }
  return TRUE;
}

HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style) {
  const std::optional<std::string> resolved = resolve_path(path, false);
  if (info) {
    *info = OFSTRUCT{};
    info->cBytes = sizeof(OFSTRUCT);
    info->fFixedDisk = 1;
    if (resolved) {
      const std::size_t count = std::min(resolved->size(), sizeof(info->szPathName) - 1);
      std::memcpy(info->szPathName, resolved->data(), count);
    }
  }
  auto fail = [&](DWORD error) {
    if (info) info->nErrCode = static_cast<WORD>(error);
    SetLastError(error);
    return HFILE_ERROR;
  };
  if (!resolved) return fail(error_file_not_found);
  if (style & OF_DELETE) {
    if (remove_file(*resolved)) return 1;
    return fail(errno == ENOENT || errno == ENOTDIR ? error_file_not_found : error_access_denied);
  }
  if (style & OF_EXIST) {
    if (::access(resolved->c_str(), F_OK) == 0) return 1;
    return fail(error_file_not_found);
  }
  if (style == (OF_CREATE | OF_READWRITE | OF_SHARE_EXCLUSIVE)) {
    // A hold on the file, not its contents: an advisory lock that another process's exclusive
    // open meets, and that goes with the descriptor (or the process).
    resolve_path(path, true);  // makes the settings folder
    const int fd = ::open(resolved->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail(error_access_denied);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return fail(errno == EWOULDBLOCK ? error_sharing_violation : error_access_denied);
    }
    return fd;
  }
  // Opening a file for reading or writing is not something the console does.
  return fail(error_invalid_parameter);
}

HFILE _lclose(HFILE file) {
  if (file < 0 || ::close(file) != 0) return HFILE_ERROR;
  return 0;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  const std::optional<std::string> source = resolve_path(from, false);
  const std::optional<std::string> target = resolve_path(to, false);
  if (!source || !target) {
    SetLastError(error_invalid_parameter);
    return FALSE;
  }
  if (move_file(*source, *target, (flags & MOVEFILE_REPLACE_EXISTING) != 0)) return TRUE;
  SetLastError(errno == ENOENT || errno == ENOTDIR ? error_file_not_found
               : errno == EEXIST                  ? error_already_exists
                                                   : error_access_denied);
  return FALSE;
}
