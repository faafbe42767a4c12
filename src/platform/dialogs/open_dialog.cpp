// The old-style open dialog, run from a template of the program with a hook procedure: the
// common dialog's own parts are the folder list, the file list, the drives, the file types,
// the current folder and the (possibly hidden) file-name field; the hook sees every message
// first and handles the rest of the template's controls.
#include <unistd.h>

#include <map>

#include "platform/dialogs/dialogs_internal.h"
#include "platform/dialogs/folders.h"

namespace platform::dialogs {
namespace {

// The common dialog's own controls.
constexpr int file_name_field = 1152;
constexpr int file_list = 1120;
constexpr int folder_list = 1121;
constexpr int current_folder = 1088;
constexpr int types_box = 1136;
constexpr int drives_box = 1137;

struct OpenState {
  OPENFILENAMEA* ofn = nullptr;
  std::vector<FileRequest::Filter> filters;
  int filter = 0;
  std::vector<std::string> drives;
  std::string folder;              // absolute
  std::string drive;               // the drive root the folder is on
  std::vector<std::string> parts;  // the folders from the drive root down to `folder`
  bool hooked = false;  // the hook has had WM_INITDIALOG: it sees the messages from then on
};

std::map<HWND, OpenState*>& states() {
  static std::map<HWND, OpenState*> s;
  return s;
}

std::string patterns_of(const OpenState& s) {
  if (s.filters.empty()) return "*.*";
  return s.filters[static_cast<std::size_t>(s.filter)].patterns;
}

std::string drive_of(const OpenState& s, const std::string& folder) {
  std::string best = "/";
  for (const std::string& d : s.drives)
    if (d != "/" && (folder == d || folder.rfind(d + "/", 0) == 0) && d.size() > best.size()) best = d;
  return best;
}

LRESULT send(HWND dialog, int id, UINT message, WPARAM wparam = 0, const std::string* text = nullptr) {
  return SendDlgItemMessageA(dialog, id, message, wparam, text ? reinterpret_cast<LPARAM>(text->c_str()) : 0);
}

void mark(HWND dialog, int id, int index, int indent, ListModel::Item::Icon icon) {
  if (Control* c = control_of(GetDlgItem(dialog, id)); c && c->list.valid(index)) {
    c->list.item(index).indent = indent;
    c->list.item(index).icon = icon;
  }
}

void fill_files(HWND dialog, OpenState& s) {
  FolderListing listing;
  list_folder(s.folder, patterns_of(s), &listing);
  send(dialog, file_list, LB_RESETCONTENT);
  for (const std::string& f : listing.files) {
    LRESULT at = send(dialog, file_list, LB_ADDSTRING, 0, &f);
    mark(dialog, file_list, static_cast<int>(at), 0, ListModel::Item::Icon::file);
  }
}

// Shows a folder: the folder list with the drive root, each folder down to this one and its
// subfolders, the caret on this one; its files of the chosen type; its path. False when it
// cannot be read (nothing changes then).
bool go_to(HWND dialog, OpenState& s, const std::string& wanted) {
  std::string folder = normal_folder(wanted);
  FolderListing listing;
  if (!list_folder(folder, patterns_of(s), &listing)) return false;
  s.folder = folder;
  s.drive = drive_of(s, folder);
  s.parts.clear();
  std::string rest = folder.substr(s.drive.size());
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) s.parts.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  send(dialog, folder_list, LB_RESETCONTENT);
  send(dialog, folder_list, LB_ADDSTRING, 0, &s.drive);
  mark(dialog, folder_list, 0, 0, ListModel::Item::Icon::drive);
  int depth = 0;
  for (const std::string& p : s.parts) {
    send(dialog, folder_list, LB_ADDSTRING, 0, &p);
    ++depth;
    mark(dialog, folder_list, depth, depth, ListModel::Item::Icon::open_folder);
  }
  for (const std::string& f : listing.folders) {
    LRESULT at = send(dialog, folder_list, LB_ADDSTRING, 0, &f);
    mark(dialog, folder_list, static_cast<int>(at), depth + 1, ListModel::Item::Icon::folder);
  }
  send(dialog, folder_list, LB_SETCURSEL, static_cast<WPARAM>(depth));
  fill_files(dialog, s);
  SetDlgItemTextA(dialog, current_folder, s.folder.c_str());
  for (std::size_t i = 0; i < s.drives.size(); ++i)
    if (s.drives[i] == s.drive) send(dialog, drives_box, CB_SETCURSEL, i);
  return true;
}

// The folder that line `index` of the folder list stands for.
std::string folder_at(const OpenState& s, HWND dialog, int index) {
  int depth = static_cast<int>(s.parts.size());
  if (index <= depth) {
    std::string path = s.drive;
    for (int i = 0; i < index; ++i) path = join_path(path, s.parts[static_cast<std::size_t>(i)]);
    return path;
  }
  Control* c = control_of(GetDlgItem(dialog, folder_list));
  return c && c->list.valid(index) ? join_path(s.folder, c->list.item(index).text) : s.folder;
}

void choose(HWND dialog, OpenState& s, const std::string& path) {
  if (!fill_file_result(s.ofn, path)) return;
  s.ofn->nFilterIndex = static_cast<DWORD>(s.filter + 1);
  if (!(s.ofn->Flags & OFN_NOCHANGEDIR)) remember_dialog_folder(s.folder);
  EndDialog(dialog, TRUE);
}

// OK of the common dialog: the file-name field names a folder to go to, patterns to list by,
// or the file to open.
void take_file_name(HWND dialog, OpenState& s) {
  char text[1024];
  GetDlgItemTextA(dialog, file_name_field, text, sizeof text);
  std::string name = text;
  if (name.empty()) return;
  if (name.find_first_of("*?") != std::string::npos) {
    s.filters.insert(s.filters.begin() + s.filter, FileRequest::Filter{name, name});
    fill_files(dialog, s);
    s.filters.erase(s.filters.begin() + s.filter);
    return;
  }
  std::string path = name[0] == '/' ? name : join_path(s.folder, name);
  FolderListing ignored;
  if (list_folder(path, "", &ignored)) {
    go_to(dialog, s, path);
    SetDlgItemTextA(dialog, file_name_field, patterns_of(s).c_str());
    return;
  }
  if (access(path.c_str(), F_OK) != 0 && (s.ofn->Flags & OFN_FILEMUSTEXIST)) {
    std::string message = name + "\nFile not found.\nCheck the file name and try again.";
    MessageBoxA(dialog, message.c_str(), "Open", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  choose(dialog, s, normal_folder(path));
}

INT_PTR own_command(HWND dialog, OpenState& s, int id, WORD code) {
  switch (id) {
    case folder_list:
      if (code == LBN_DBLCLK) {
        int index = static_cast<int>(send(dialog, folder_list, LB_GETCARETINDEX));
        go_to(dialog, s, folder_at(s, dialog, index));
      }
      return TRUE;
    case drives_box:
      if (code == CBN_SELCHANGE) {
        LRESULT i = send(dialog, drives_box, CB_GETCURSEL);
        if (i >= 0 && i < static_cast<LRESULT>(s.drives.size()) &&
            !go_to(dialog, s, s.drives[static_cast<std::size_t>(i)]))
          go_to(dialog, s, s.folder);  // an unreadable drive: back where it was
      }
      return TRUE;
    case types_box:
      if (code == CBN_SELCHANGE) {
        LRESULT i = send(dialog, types_box, CB_GETCURSEL);
        if (i >= 0 && i < static_cast<LRESULT>(s.filters.size())) s.filter = static_cast<int>(i);
        fill_files(dialog, s);
        SetDlgItemTextA(dialog, file_name_field, patterns_of(s).c_str());
      }
      return TRUE;
    case file_list: {
      int index = static_cast<int>(send(dialog, file_list, LB_GETCARETINDEX));
      Control* c = control_of(GetDlgItem(dialog, file_list));
      if (!c || !c->list.valid(index)) return TRUE;
      if (code == LBN_SELCHANGE) SetDlgItemTextA(dialog, file_name_field, c->list.item(index).text.c_str());
      if (code == LBN_DBLCLK) choose(dialog, s, join_path(s.folder, c->list.item(index).text));
      return TRUE;
    }
    case IDOK:
      take_file_name(dialog, s);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, FALSE);
      return TRUE;
    case IDABORT:  // the hook's way of ending the dialog
      EndDialog(dialog, TRUE);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR open_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* s = reinterpret_cast<OpenState*>(lparam);
    states()[dialog] = s;
    for (const auto& f : s->filters) send(dialog, types_box, CB_ADDSTRING, 0, &f.description);
    send(dialog, types_box, CB_SETCURSEL, static_cast<WPARAM>(s->filter));
    for (std::size_t i = 0; i < s->drives.size(); ++i) {
      send(dialog, drives_box, CB_ADDSTRING, 0, &s->drives[i]);
      mark(dialog, drives_box, static_cast<int>(i), 0, ListModel::Item::Icon::drive);
    }
    if (!go_to(dialog, *s, s->folder)) go_to(dialog, *s, "/");
    SetDlgItemTextA(dialog, file_name_field, patterns_of(*s).c_str());
    if (!(s->ofn->Flags & OFN_ENABLEHOOK) || !s->ofn->lpfnHook) return TRUE;
    s->hooked = true;
    return static_cast<INT_PTR>(s->ofn->lpfnHook(dialog, message, wparam, reinterpret_cast<LPARAM>(s->ofn)));
  }
  auto it = states().find(dialog);
  if (it == states().end()) return FALSE;
  OpenState* s = it->second;
  if (message == WM_DESTROY) states().erase(dialog);
  if (s->hooked && s->ofn->lpfnHook(dialog, message, wparam, lparam))
    return TRUE;
  if (message != WM_COMMAND || !dialog_of(dialog) || dialog_of(dialog)->ended) return FALSE;
  return own_command(dialog, *s, LOWORD(wparam), HIWORD(wparam));
}

}  // namespace

BOOL run_old_style_open(OPENFILENAMEA* ofn) {
  const DialogResource* r = find_dialog_resource(ofn->lpTemplateName);
  if (!r) {
    set_dialog_error(CDERR_FINDRESFAILURE);
    return FALSE;
  }
  OpenState s;
  s.ofn = ofn;
  s.filters = parse_filter(ofn->lpstrFilter);
  int index = static_cast<int>(ofn->nFilterIndex) - 1;
  s.filter = (index >= 0 && index < static_cast<int>(s.filters.size())) ? index : 0;
  s.drives = drive_roots();
  s.folder = ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? normal_folder(ofn->lpstrInitialDir)
                                                           : dialog_start_folder();
  INT_PTR result = run_dialog(*r, ofn->hwndOwner, open_dialog_proc, reinterpret_cast<LPARAM>(&s));
  return result > 0 ? TRUE : FALSE;
}

}  // namespace platform::dialogs
