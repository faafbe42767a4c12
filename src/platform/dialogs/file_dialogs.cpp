// The plain open and save dialogs: the request from OPENFILENAME, the presenter's choice, and
// the checks the common dialog makes before it answers (default extension, overwrite prompt,
// existing file, read-only file).
#include <unistd.h>

#include <filesystem>

#include "platform/dialogs/folders.h"

namespace platform::dialogs {
// GetOpenFileNameA hands it every request that carries OFN_ENABLETEMPLATE, so only untemplated
// open requests and all save requests go through run_plain.
BOOL run_old_style_open(OPENFILENAMEA* ofn);

namespace {

namespace fs = std::filesystem;

std::string name_part(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// OPENFILENAME counts filters from 1, FileRequest from 0: nFilterIndex 2 with three filters gives
// 1, while 0 or anything past the list falls back to the first filter. A buffer holding
// "/home/a/song.mid" starts in "/home/a" with "song.mid", because normal_folder drops the trailing
// slash.
FileRequest make_request(const OPENFILENAMEA& ofn, FileRequest::Mode mode) {
  FileRequest r;
  r.mode = mode;
  r.owner = ofn.hwndOwner;
  r.title = ofn.lpstrTitle ? ofn.lpstrTitle : "";
  r.filters = parse_filter(ofn.lpstrFilter);
  r.flags = ofn.Flags;
  int index = static_cast<int>(ofn.nFilterIndex) - 1;
  r.filter_index = (index >= 0 && index < static_cast<int>(r.filters.size())) ? index : 0;
  // The file buffer may hold a name to start with, or a path whose folder is where to start.
  std::string start = ofn.lpstrFile ? ofn.lpstrFile : "";
  std::size_t slash = start.find_last_of('/');
  if (slash != std::string::npos) {
    r.folder = start.substr(0, slash + 1);
    r.file_name = start.substr(slash + 1);
  } else {
    r.file_name = start;
  }
  // lpstrInitialDir is only used when the file buffer named no folder. With neither, the start is
  // the remembered folder or the current directory.
  if (r.folder.empty() && ofn.lpstrInitialDir && *ofn.lpstrInitialDir) r.folder = ofn.lpstrInitialDir;
  r.folder = r.folder.empty() ? dialog_start_folder() : normal_folder(r.folder);
  return r;
}

bool exists(const std::string& path) {
  std::error_code e;
  return fs::exists(path, e);
}

// Asks again after a refusal: false when the user gave up.
bool refuse(const FileRequest& r, const std::string& text) {
  std::string caption = r.title.empty() ? (r.mode == FileRequest::Mode::save ? "Save As" : "Open") : r.title;
  MessageBoxA(r.owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
  return true;
}

// Each refusal loops back to the presenter with the folder, name and filter of the refused answer,
// so the user starts from what they last chose. A cancel or an empty path ends with FALSE and
// leaves ofn as it was.
BOOL run_plain(OPENFILENAMEA* ofn, FileRequest::Mode mode) {
  FileRequest request = make_request(*ofn, mode);
  bool save = mode == FileRequest::Mode::save;
  for (;;) {
    FileAnswer answer;
    if (!presenter().choose_file(request, &answer)) return FALSE;
    std::string path = answer.path;
    if (path.empty()) return FALSE;
    // A relative answer is taken against the folder the dialog was showing.
    if (path[0] != '/') path = join_path(request.folder, path);
    std::string name = name_part(path);
    // The dot is looked for only in the name part, so "/a.b/tune" still becomes "/a.b/tune.mid"
    // when lpstrDefExt is "mid".
    if (save && ofn->lpstrDefExt && *ofn->lpstrDefExt && name.find('.') == std::string::npos)
      path += std::string(".") + ofn->lpstrDefExt;
    name = name_part(path);
    request.folder = parent_folder(path);
    request.file_name = name;
    request.filter_index = answer.filter_index;
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
      refuse(request, name + "\nFile not found.\nCheck the file name and try again.");
      continue;
    }
    // With OFN_NOREADONLYRETURN set, an existing file that this process may not write to is
    // refused.
    if (save && exists(path) && (ofn->Flags & OFN_NOREADONLYRETURN) && access(path.c_str(), W_OK) != 0) {
      refuse(request, name + "\nThis file is set to read-only.\nTry again with a different file name.");
      continue;
    }
    if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && exists(path)) {
      std::string caption = request.title.empty() ? "Save As" : request.title;
      std::string text = name + " already exists.\nDo you want to replace it?";
      // Any answer but Yes shows the dialog again rather than cancelling it.
      if (MessageBoxA(ofn->hwndOwner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        continue;
    }
    // A buffer too small for the path fails the whole call, with FNERR_BUFFERTOOSMALL left for
    // CommDlgExtendedError.
    if (!fill_file_result(ofn, path)) return FALSE;
    ofn->nFilterIndex = static_cast<DWORD>(answer.filter_index + 1);
    // The remembered folder becomes where the next dialog starts, unless OFN_NOCHANGEDIR asks to
    // keep it.
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) remember_dialog_folder(parent_folder(path));
    return TRUE;
  }
}

}  // namespace
}  // namespace platform::dialogs

using namespace platform::dialogs;

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) {
  // Every call clears the last error first, so CommDlgExtendedError reports only this call's
  // failure.
  set_dialog_error(0);
  if (!ofn) {
    set_dialog_error(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (ofn->Flags & OFN_ENABLETEMPLATE) return run_old_style_open(ofn);
  return run_plain(ofn, FileRequest::Mode::open);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) {
  set_dialog_error(0);
  if (!ofn) {
    set_dialog_error(CDERR_INITIALIZATION);
    return FALSE;
  }
  return run_plain(ofn, FileRequest::Mode::save);
}
