#include "platform/kernel/new_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>

namespace platform {
namespace {

std::atomic<bool> unnamed_allowed{true};
std::atomic<unsigned> names_made{0};

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A hidden name beside the target that nothing else uses: ".<name>.<pid>.<n>.tmp".
std::string hidden_name(const std::string& target) {
  return folder_of(target) + "/." + target.substr(target.rfind('/') + 1) + "." + std::to_string(::getpid()) +
         "." + std::to_string(names_made++) + ".tmp";
}

// Gives the open unnamed file `fd` the name `name`.
bool link_unnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  // Without /proc the descriptor itself can be linked, by a process allowed to.
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

void sync_folder(const std::string& folder) {
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
}

}  // namespace

mode_t new_file_mode() {
  // Read without changing it: umask() would change it for every thread meanwhile.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  return 0644;
}

void use_unnamed_files(bool use) { unnamed_allowed = use; }

bool NewFile::create(const std::string& target, mode_t mode) {
  abandon();
  target_ = target;
  if (unnamed_allowed) {
    fd_ = ::open(folder_of(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only where it can be given a name at the end: through /proc, or by the descriptor.
    if (fd_ >= 0 && ::access("/proc/self/fd", X_OK) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    named_ = hidden_name(target);
    fd_ = ::open(named_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    named_.clear();
    return false;
  }
  ::fchmod(fd_, mode);
  return true;
}

bool NewFile::commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  bool ok = ::fsync(fd_) == 0;
  if (ok && named_.empty()) {
    // An unnamed file gets a hidden name for the instant before the rename (a link cannot
    // replace a file).
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = hidden_name(target_);
      if (link_unnamed(fd_, name)) {
        named_ = std::move(name);
        break;
      }
      if (errno != EEXIST) break;
    }
    ok = !named_.empty();
  }
  ok = ok && ::rename(named_.c_str(), target_.c_str()) == 0;
  const int error = errno;
  if (ok) named_.clear();
  abandon();
  if (!ok) {
    errno = error;
    return false;
  }
  // The new entry reaches the disc only with the folder.
  sync_folder(folder_of(target_));
  return true;
}

void NewFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!named_.empty()) ::unlink(named_.c_str());
  named_.clear();
}

std::string write_target(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    char link[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
    if (n < 0) return at;  // no link (or nothing there yet): this is the file
    if (static_cast<std::size_t>(n) == sizeof link) {
      errno = ENAMETOOLONG;
      return {};
    }
    const std::string next(link, static_cast<std::size_t>(n));
    at = next.front() == '/' ? next : folder_of(at) + "/" + next;
  }
  errno = ELOOP;
  return {};
}

}  // namespace platform
