// Profile files on disc: where a name leads, reading a whole file, and replacing one.
//
// A write is a read-modify-write under an advisory lock (flock on the hidden `.kelvox.lock` of
// the file's folder, held from before the read until after the rename), so that two processes
// writing one file at the same time never lose each other's changes. The new text goes to a temporary file in
// the same folder, which is flushed to disc and then renamed over the old one: a crash leaves
// the old file or the new one, never a torn one, and a reader (which takes no lock) always
// sees one whole file. The lock file is left in place, as removing it would let two writers
// hold different locks on the same file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::profile {

// Files larger than this are read only this far, and never rewritten (a write fails), so that
// a stray huge file costs bounded memory and is not cut short by a write.
constexpr std::size_t max_profile_bytes = 64u << 20;

// The settings folder, made (with its parents, mode 0700) when it is missing. False when it
// cannot be made; `folder` is set either way.
bool make_settings_folder(std::string& folder);

// Where a profile file name leads. Backslashes separate folders, as in the paths the console
// builds from GetWindowsDirectoryA; a bare name (no folder) is a file in the settings folder,
// which is made first when `make_folder` is set. Nullopt for a null or empty name.
std::optional<std::string> resolve_path(const char* file, bool make_folder);

enum class ReadResult { ok, missing, failed };
// The text of the file (up to max_profile_bytes of it). `missing` when there is no such file,
// `failed` when it is not a regular file or cannot be read; `text` is empty then.
ReadResult read_text(const std::string& path, std::string& text);

// What a write does to the text: the new text, or nullopt when nothing changes.
using Edit = std::function<std::optional<std::string>(std::string_view text)>;
// Applies `edit` to the file (a missing file is empty text) and replaces the file with the
// result, as described above. False, with the file unchanged, when the lock cannot be taken,
// the file cannot be read or is too large, or the new file cannot be written.
bool edit_file(const std::string& path, const Edit& edit);

// Removes the file under its lock. False (errno set) when it could not be removed.
bool remove_file(const std::string& path);

// Moves the text of `from` into `to` (through a link as a write does), replacing `to` in one
// step under its lock, then removes `from`. Unless `replace`, an existing `to` makes it fail
// with EEXIST. False (errno set, both files as they were) on failure.
bool move_file(const std::string& from, const std::string& to, bool replace);

}  // namespace platform::profile
