// Fuzzes the profile functions with arbitrary settings files. Each input is a write request
// (section, key and value, each prefixed by a length byte) followed by the file's text. The
// target reads every section, key and value through the public functions, then makes the
// write, and stops on anything that breaks the functions' promises: a count that does not match
// what was copied, a write that changed other sections or did not read back, or a refused
// write that touched the file.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/layer.h"
#include "platform/profile/ini_text.h"
#include "platform/win32.h"

namespace {

using fuzz::check;

// The settings file, in a scratch folder that is the settings folder for the run.
const std::string& file_path() {
  static const std::string path = [] {
    const std::string& folder = fuzz::scratch_folder("kelvox-fuzz");
    platform::set_settings_folder(folder);
    return folder + "/fuzz.ini";
  }();
  return path;
}

std::string file_contents() {
  std::ifstream in(file_path(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits a list of NUL-ended names, checking that it ends with a second NUL where promised.
std::vector<std::string> names_in(const char* list, DWORD count) {
  std::vector<std::string> names;
  for (DWORD at = 0; at < count;) {
    names.emplace_back(list + at);
    at += static_cast<DWORD>(names.back().size()) + 1;
  }
  check(list[count] == '\0', "name list ends with a NUL");
  return names;
}

std::vector<std::string> list(const char* section) {
  static char buffer[1 << 16];
  const DWORD count = GetPrivateProfileStringA(section, nullptr, "", buffer, sizeof buffer, "fuzz.ini");
  check(count <= sizeof buffer - 2, "list count within the buffer");
  return names_in(buffer, count);
}

// Every section with its keys, as a reader sees the file.
std::vector<std::vector<std::string>> read_everything() {
  std::vector<std::vector<std::string>> all;
  for (const std::string& section : list(nullptr)) {
    std::vector<std::string> entry{section};
    for (const std::string& key : list(section.c_str())) {
      char value[256];
      const DWORD count =
          GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, sizeof value, "fuzz.ini");
      check(count == std::strlen(value), "count is the length copied");
      char small[4];
      const DWORD cut =
          GetPrivateProfileStringA(section.c_str(), key.c_str(), "", small, sizeof small, "fuzz.ini");
      check(cut == std::min<DWORD>(count, 3) && std::strncmp(small, value, cut) == 0,
            "a small buffer gets the start of the value");
      GetPrivateProfileIntA(section.c_str(), key.c_str(), 0, "fuzz.ini");
      entry.push_back(key + "=" + value);
    }
    all.push_back(entry);
  }
  char small[5];
  const DWORD count = GetPrivateProfileStringA(nullptr, nullptr, "", small, sizeof small, "fuzz.ini");
  // A NUL at the count and a second one next to it: before it when the last name is whole,
  // after it when the last name was cut (the count is then the size less two).
  check(count <= sizeof small - 1 && small[count] == '\0' &&
            ((count > 0 && small[count - 1] == '\0') ||
             (count == sizeof small - 2 && small[count + 1] == '\0') ||
             (count == 0 && small[1] == '\0')),
        "small name list");
  return all;
}

// A field of the write request: a length byte and that many bytes (cut at a NUL, as a C string
// would be).
std::string take_field(const uint8_t*& data, size_t& size) {
  if (size == 0) return {};
  const size_t length = std::min<size_t>(data[0] % 24, size - 1);
  std::string field(reinterpret_cast<const char*>(data + 1), length);
  data += 1 + length;
  size -= 1 + length;
  return field.substr(0, field.find('\0'));
}

std::string as_read(std::string value) {
  const std::string_view trimmed = platform::profile::trim_blanks(value);
  if (trimmed.size() >= 2 && (trimmed.front() == '"' || trimmed.front() == '\'') &&
      trimmed.back() == trimmed.front())
    return std::string(trimmed.substr(1, trimmed.size() - 2));
  return std::string(trimmed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string section = take_field(data, size);
  const std::string key = take_field(data, size);
  const std::string value = take_field(data, size);
  fuzz::write_file(file_path(), data, size);
  const auto before = read_everything();
  const std::string text_before = file_contents();

  const BOOL written = WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), "fuzz.ini");
  const auto after = read_everything();
  if (!written) {
    check(file_contents() == text_before, "a refused write leaves the file");
    return 0;
  }
  char back[256];
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "\x01", back, sizeof back, "fuzz.ini");
  if (value.size() < sizeof back) check(back == as_read(value), "a written value reads back");

  // Every other section reads as before; the written one is where it was or new at the end.
  const std::string_view wanted = platform::profile::trim_blanks(section);
  size_t b = 0;
  for (size_t a = 0; a < after.size(); ++a) {
    if (platform::profile::same_name(after[a][0], wanted)) {
      if (b < before.size() && platform::profile::same_name(before[b][0], wanted)) ++b;
      continue;
    }
    check(b < before.size() && before[b] == after[a], "other sections unchanged");
    ++b;
  }
  check(b == before.size(), "no section lost");
  return 0;
}
