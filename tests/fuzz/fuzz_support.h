// What the fuzz targets share: stopping on a broken promise, and a scratch folder for the
// inputs that a reader takes only as a file.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

// Stops the run, naming the promise, when it does not hold: the fuzzer keeps the input.
inline void check(bool promise, const char* what) {
  if (!promise) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// A folder of this run's own, "<prefix>-XXXXXX", made at the first call (later calls get the same
// one) and removed with everything in it when the run ends; on tmpfs when there is one, since
// every input is written there first.
inline const std::string& scratch_folder(const char* prefix) {
  static const std::string folder = [prefix] {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  static const bool removed_at_exit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)removed_at_exit;
  return folder;
}

// Writes the bytes as the whole file at `path`.
inline void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz
