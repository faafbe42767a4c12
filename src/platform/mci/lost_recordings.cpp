/*
 * Recordings' working files are kept in one folder, and an exclusive non-blocking flock marks a
 * file that some process still holds. Any file that can be locked counts as left behind.
 * repair_wav rewrites a WAV's sizes to match the whole frames actually on disk. Listing, taking
 * over and deleting each lock the file first and then repair or unlink it. keep_on_close is the
 * one piece of shared state: recordings_kept_on_close reads it, and keep_recordings_on_close and
 * waveCloseKeepingRecordingA set it.
 */
#include "platform/mci/lost_recordings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "platform/win32.h"

namespace mci {

namespace {

// Set for good by keep_recordings_on_close, or only for the length of one close by
// waveCloseKeepingRecordingA.
std::atomic<bool> keep_on_close{false};

// A file that holds no sound yet may be one another console has only just made and not yet
// locked; only an older one is taken for a leftover.
constexpr std::time_t settle_seconds = 60;

// p[3] is widened to 32 bits before its shift of 24, because a promoted int shifted into the sign
// bit would overflow. For example, the bytes 10 00 00 00 give 16.
std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Writes the low byte first, which is the order le32 reads back.
void put_le32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// pread leaves the file offset alone. A short read, such as one at the end of the file, counts as
// a failure just like an error does.
bool read_at(int fd, void* buffer, std::size_t size, off_t at) {
  return ::pread(fd, buffer, size, at) == static_cast<ssize_t>(size);
}

// The name must be strictly longer than prefix plus suffix, so "recording-.wav" itself is
// rejected. It must also contain no slash.
bool is_working_file_name(const std::string& name) {
  const std::string prefix = working_file_prefix, suffix = working_file_suffix;
  return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         name.find('/') == std::string::npos;
}

// Returns an empty string when realpath fails, for example on a missing folder. Because symlinks
// are resolved, two spellings of one folder compare equal.
std::string real_folder(const std::string& folder) {
  char resolved[PATH_MAX];
  return ::realpath(folder.c_str(), resolved) ? resolved : std::string();
}

// Is `path` a working file directly in the recordings folder?
bool in_recordings_folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || !is_working_file_name(path.substr(slash + 1))) return false;
  const std::string folder = real_folder(recording_folder());
  // Only the parent folder is resolved, and a path such as "/x" gives "/". An unresolvable
  // recordings folder makes every path fail.
  return !folder.empty() && real_folder(path.substr(0, slash == 0 ? 1 : slash)) == folder;
}

}  // namespace

// With LOCK_NB the call fails at once when another open file holds the lock, instead of waiting
// for it.
bool lock_working_file(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool repair_wav(int fd, long long* frames_out, int* rate_out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  unsigned char riff[12];
  if (!read_at(fd, riff, sizeof riff, 0) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return false;
  off_t at = 12;
  int block_align = 0, rate = 0;
  // A chunk header needs 8 bytes of file. If the walk reaches the end without finding a data
  // chunk, the result is false.
  while (at + 8 <= st.st_size) {
    unsigned char chunk[8];
    if (!read_at(fd, chunk, sizeof chunk, at)) return false;
    const std::uint32_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      // In the fmt body, the rate sits at byte 4 and the block alignment at byte 12.
      if (size < 16 || !read_at(fd, fmt, sizeof fmt, at + 8)) return false;
      rate = static_cast<int>(le32(fmt + 4));
      block_align = fmt[12] | (fmt[13] << 8);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The sound runs to the end of the file: the data chunk is the last one a recording
      // writes, and its size in the header may be older than what reached the disk.
      if (block_align <= 0 || rate <= 0) return false;
      const off_t data_start = at + 8;
      // For example, data_start 44, a file of 1047 bytes and block_align 4 give 250 frames.
      // data_bytes becomes 1000, the RIFF size becomes 1036, and the 3 trailing bytes are cut.
      // data_start never exceeds the file size, so frames is never negative.
      const long long frames = (st.st_size - data_start) / block_align;
      // The cap keeps the RIFF and data sizes within 32 bits. whole is recomputed afterwards so
      // that data_bytes still covers only whole frames.
      const long long data_size = std::min<long long>(frames * block_align, 0xFFFFFFFFLL - data_start);
      const long long whole = frames > 0 ? data_size / block_align : 0;
      const std::uint32_t data_bytes = static_cast<std::uint32_t>(whole * block_align);
      // An odd data size gets one pad byte after the cut, and the RIFF size counts that byte.
      const bool pad = data_bytes % 2 != 0;
      unsigned char value[4];
      put_le32(value, data_bytes);
      if (::pwrite(fd, value, 4, at + 4) != 4) return false;
      put_le32(value, static_cast<std::uint32_t>(data_start + data_bytes + (pad ? 1 : 0) - 8));
      if (::pwrite(fd, value, 4, 4) != 4) return false;
      const off_t end = data_start + data_bytes;
      if (::ftruncate(fd, end) != 0) return false;
      if (pad && ::pwrite(fd, "", 1, end) != 1) return false;
      ::fsync(fd);
      if (frames_out) *frames_out = whole;
      if (rate_out) *rate_out = rate;
      return true;
    }
    // Skips the chunk body and, for an odd size, its pad byte.
    at += 8 + static_cast<off_t>(size) + (size & 1);
  }
  return false;
}

// Each failure closes the descriptor it opened. On success, the caller owns both the descriptor
// and its lock.
int take_over_lost_recording(const std::string& path, unsigned* error) {
  if (!in_recordings_folder(path)) {
    *error = MCIERR_FILE_NOT_FOUND;
    return -1;
  }
  // O_NOFOLLOW refuses a symlink standing in the file's place.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *error = MCIERR_FILE_NOT_FOUND;
    return -1;
  }
  if (!lock_working_file(fd)) {
    ::close(fd);
    *error = MCIERR_DEVICE_OPEN;  // another console holds it
    return -1;
  }
  if (!repair_wav(fd)) {
    ::close(fd);
    *error = MCIERR_INVALID_FILE;
    return -1;
  }
  return fd;
}

void keep_recordings_on_close(bool keep) { keep_on_close = keep; }
// During the end of the session, files are kept whatever the flag says.
bool recordings_kept_on_close() { return keep_on_close || platform::session_ending(); }

}  // namespace mci

BOOL waveCloseKeepingRecordingA(LPCSTR alias) {
  // The alias is placed inside quotes in the command, so an alias containing a quote is refused.
  if (!alias || !*alias || std::strchr(alias, '"')) return FALSE;
  // exchange returns the earlier value so it can be restored afterwards, keeping a setting made by
  // keep_recordings_on_close.
  const bool before = mci::keep_on_close.exchange(true);
  const std::string command = std::string("close \"") + alias + "\"";
  const MCIERROR error = mciSendStringA(command.c_str(), nullptr, 0, nullptr);
  mci::keep_on_close = before;
  return error == 0 ? TRUE : FALSE;
}

// With a null list, the function returns how many recordings were found. Otherwise it copies up to
// max of them, newest first, and returns the number copied. Every file it can lock is repaired on
// the way.
UINT waveFindLostRecordingsA(WAVELOSTRECORDINGA* list, UINT max) {
  const std::string folder = mci::recording_folder();
  std::vector<WAVELOSTRECORDINGA> found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (!mci::is_working_file_name(name)) continue;
      const std::string path = folder + "/" + name;
      // Too long a path is skipped, which is also what lets the memcpy below fit with its NUL.
      if (path.size() >= sizeof(WAVELOSTRECORDINGA::szPath)) continue;
      const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      struct stat st {};
      long long frames = 0;
      int rate = 0;
      // A file another console holds cannot be locked and is left alone.
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && mci::lock_working_file(fd)) {
        const bool whole = mci::repair_wav(fd, &frames, &rate);
        if (whole && frames > 0) {
          WAVELOSTRECORDINGA r{};
          std::memcpy(r.szPath, path.c_str(), path.size() + 1);
          // The length is in milliseconds. For example, 44100 frames at 44100 gives 1000. A
          // successful repair guarantees the rate is above 0.
          r.dwLength = static_cast<DWORD>(std::min<long long>(frames * 1000 / rate, 0xFFFFFFFFLL));
          r.dwMadeTime = static_cast<DWORD>(st.st_mtime);
          found.push_back(r);
        } else if (std::time(nullptr) - st.st_mtime > mci::settle_seconds) {
          ::unlink(path.c_str());  // no sound in it: nothing to offer
        }
      }
      ::close(fd);
    }
    ::closedir(dir);
  }
  // The newest modification time comes first.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.dwMadeTime > b.dwMadeTime; });
  const UINT n = std::min<UINT>(max, static_cast<UINT>(found.size()));
  if (list) std::copy_n(found.begin(), n, list);
  return list ? n : static_cast<UINT>(found.size());
}

// Unlinks only a file no process holds the lock on. The lock is kept until close.
BOOL waveDeleteLostRecordingA(LPCSTR path) {
  // A question that the end of the session answered "No" was never asked of anyone.
  if (platform::session_ending()) return FALSE;
  if (!path || !mci::in_recordings_folder(path)) return FALSE;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return FALSE;
  const bool free = mci::lock_working_file(fd);
  if (free) ::unlink(path);
  ::close(fd);
  return free ? TRUE : FALSE;
}
