// Reading and atomically replacing profile files under their advisory locks.

#include "platform/profile/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/kernel/new_file.h"
#include "platform/layer.h"

namespace platform::profile {

namespace {

// The one lock file of a folder: every profile file in it is written under this lock, so
// that no lock file is left beside each of them.
constexpr const char* lock_name = ".kelvox.lock";

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Holds the exclusive lock of the folder of a profile file for as long as it lives. The lock
// file stays, as removing it would let two writers hold different locks; being one hidden file
// per folder, it is all that stays.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    const std::string folder = folder_of(path);
    fd_ = ::open((folder + "/" + lock_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(fd_);
      fd_ = -1;
      return;
    }
    // Earlier versions locked "<file>.lock" beside each file; an empty one left behind goes.
    const std::string old_lock = path + ".lock";
    struct stat st {};
    if (::lstat(old_lock.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
      ::unlink(old_lock.c_str());
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Folders on the way to the file at the end of a settings link, made as the settings folder is
// (a fresh checkout of someone's dotfiles has no folder that held no file yet).
void make_folders_for(const std::string& target) {
  for (std::size_t slash = target.find('/', 1); slash != std::string::npos; slash = target.find('/', slash + 1))
    ::mkdir(target.substr(0, slash).c_str(), 0700);
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes `text` to a new file in `target`'s folder, flushes it and puts it in the target's place
// (see NewFile: a write cut short leaves nothing behind). The new file takes the old one's
// permissions, or the usual ones (0666 less the umask) when new.
bool replace_file(const std::string& target, std::string_view text, const struct stat* old) {
  NewFile file;
  if (!file.create(target, old ? old->st_mode & 07777 : new_file_mode())) return false;
  if (!write_all(file.fd(), text)) {
    const int error = errno;
    file.abandon();
    errno = error;
    return false;
  }
  return file.commit();
}

ReadResult read_file(const std::string& path, std::string& text, bool& cut_short) {
  text.clear();
  cut_short = false;
  // O_NONBLOCK so that a FIFO in the file's place cannot hang the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::missing : ReadResult::failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return ReadResult::failed;
  }
  // One more byte than the file's size, so that the read that finds the end needs no growth.
  const std::size_t expected = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  text.resize(std::min(max_profile_bytes, expected + 1));
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (text.size() >= max_profile_bytes) {
        char probe;
        cut_short = ::read(fd, &probe, 1) > 0;
        break;
      }
      text.resize(std::min(max_profile_bytes, text.size() * 2));
    }
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      text.clear();
      errno = error;
      return ReadResult::failed;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  return ReadResult::ok;
}

}  // namespace

std::optional<std::string> resolve_path(const char* file, bool make_folder) {
  if (!file || !*file) return std::nullopt;
  std::string path(file);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.find('/') != std::string::npos) return path;
  std::string folder;
  if (make_folder)
    make_settings_folder(folder);
  else
    folder = platform::settings_folder();
  return folder + "/" + path;
}

ReadResult read_text(const std::string& path, std::string& text) {
  bool cut_short = false;
  return read_file(path, text, cut_short);
}

bool edit_file(const std::string& path, const Edit& edit) {
  const std::string target = write_target(path);
  if (target.empty()) return false;
  if (target != path) make_folders_for(target);
  FileLock lock(target);
  if (!lock.held()) return false;

  std::string text;
  bool cut_short = false;
  const ReadResult read = read_file(target, text, cut_short);
  if (read == ReadResult::failed) return false;
  if (cut_short) {
    errno = EFBIG;
    return false;
  }
  struct stat old {};
  const bool exists = read == ReadResult::ok && ::stat(target.c_str(), &old) == 0;
  // A file that its owner made read-only stays as it is, as it would on Windows.
  if (exists && ::access(target.c_str(), W_OK) != 0) return false;

  const std::optional<std::string> changed = edit(text);
  if (!changed) return true;
  return replace_file(target, *changed, exists ? &old : nullptr);
}

bool remove_file(const std::string& path) {
  // The lock keeps a removal from landing between another writer's read and its rename; when the
  // lock file cannot be made (an unwritable folder) the removal fails on its own anyway.
  bool removed = false;
  int error = 0;
  {
    const std::string target = write_target(path);
    FileLock lock(target.empty() ? path : target);
    removed = ::unlink(path.c_str()) == 0;
    error = errno;
  }
  errno = error;
  return removed;
}

bool move_file(const std::string& from, const std::string& to, bool replace) {
  // The text moves rather than the file: the target may be a link into another folder or file
  // system, which stays a link, and the target keeps its permissions.
  const std::string target = write_target(to);
  if (target.empty()) return false;
  if (target != to) make_folders_for(target);
  FileLock lock(target);
  if (!lock.held()) return false;
  std::string text;
  bool cut_short = false;
  const ReadResult read = read_file(from, text, cut_short);
  if (read != ReadResult::ok || cut_short) {
    errno = read == ReadResult::missing ? ENOENT : cut_short ? EFBIG : EIO;
    return false;
  }
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !replace) {
    errno = EEXIST;
    return false;
  }
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    errno = EACCES;
    return false;
  }
  if (!replace_file(target, text, exists ? &old : nullptr)) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace platform::profile
