// A file written whole and then put in place in one step, replacing what was there. Where the
// file system can, the file has no name at all until it is put in place (O_TMPFILE), so that a
// process killed half-way through leaves nothing behind; elsewhere it is a hidden file beside
// the target, removed when the write fails.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

class NewFile {
 public:
  NewFile() = default;
  ~NewFile() { abandon(); }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Opens a new, empty file for `target`, in its folder, with permissions `mode` (as given,
  // not reduced by the umask). False, errno set, when it cannot be made.
  bool create(const std::string& target, mode_t mode);
  int fd() const { return fd_; }
  // True when the file has no name (it vanishes with the process until commit).
  bool unnamed() const { return fd_ >= 0 && named_.empty(); }
  // Flushes the file to the disc and puts it at the target (and the folder's entry on the
  // disc too), then closes it. False, errno set and nothing left behind, when that fails.
  bool commit();
  // Closes and forgets the file without putting it anywhere.
  void abandon();

 private:
  std::string target_;
  std::string named_;  // the hidden file's name, when the file system makes no unnamed ones
  int fd_ = -1;
};

// The file a write to `path` lands on: `path` itself, or, when it is a symbolic link, the file
// at the end of its links, even when that does not exist yet (so that a link into a fresh
// checkout of someone's dotfiles is filled in, not replaced by a plain file). Empty, errno set,
// on a loop of links.
std::string write_target(const std::string& path);

// The permissions of a file someone makes: 0666 less the process's umask.
mode_t new_file_mode();

// For tests: makes create() take the hidden-file way, as on a file system without unnamed files.
void use_unnamed_files(bool use);

}  // namespace platform
