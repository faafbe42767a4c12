// The file system as the common dialogs show it: drives (the root and the mount points of
// disks and network shares), the folders and files of a folder, type patterns, and the
// description/pattern pairs of a filter.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"

namespace platform::dialogs {

// "/" first, then the mount points of block devices and network file systems, sorted. Pseudo
// file systems and the system's own mounts (/proc, /sys, /dev, /run, /boot) are left out.
std::vector<std::string> drive_roots();
// Parses the text of /proc/self/mounts into drive roots (without "/").
std::vector<std::string> drive_roots_from(const std::string& mounts_text);

struct FolderListing {
  std::vector<std::string> folders;  // names, sorted without regard to case
  std::vector<std::string> files;    // names matching the patterns
};
// Lists a folder's visible subfolders and the files that match `patterns` ("*.mid;*.rmi",
// without regard to case; "*.*" is every file). False when the folder cannot be read.
bool list_folder(const std::string& folder, const std::string& patterns, FolderListing* out);
bool matches_patterns(const std::string& name, const std::string& patterns);

// The description/pattern pairs of an OPENFILENAME filter (each ended by a NUL, a second NUL
// ends the list).
std::vector<FileRequest::Filter> parse_filter(const char* filter);

// Makes a path absolute and plain: no "." or ".." parts, no doubled or trailing slash.
std::string normal_folder(const std::string& path);
std::string parent_folder(const std::string& path);
std::string join_path(const std::string& folder, const std::string& name);

// The folder the common dialogs start in when asked for none: where the last file was chosen,
// at first the process's current folder.
std::string dialog_start_folder();
void remember_dialog_folder(const std::string& folder);

// Puts a chosen path into the caller's OPENFILENAME: the path, where its name and extension
// start, the name alone. False (with FNERR_BUFFERTOOSMALL) when the buffer is too small.
bool fill_file_result(OPENFILENAMEA* ofn, const std::string& path);
void set_dialog_error(DWORD error);

}  // namespace platform::dialogs
