// The playlist dialog: the hook of the open-file dialog on template 1536, the working list it
// keeps, the named playlists, and the name dialog (template 270).
#include "playlists/playlist_dialog.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "decks/decks.h"
#include "res/resources.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace playlists {
namespace {

constexpr int open_template = 1536;
constexpr int name_dialog = 270;
constexpr int filter_buffer = 512;  // the wave filter and the extra sound-file type after it

const DeckRow deck_rows[] = {
    {cmd::deck1_playlist, 1, res::string_wave_filter, wave_files, cmd::wave_play},
    {cmd::deck2_playlist, 2, res::string_wave_filter, wave_files, cmd::wave_play},
    {cmd::midi_playlist, 0, res::string_midi_filter, midi_files, cmd::midi_play},
};

// The dialog that is open: the hook has no other way to find it after WM_INITDIALOG.
Dialog* open_dialog = nullptr;

LRESULT send(HWND dialog, int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendDlgItemMessageA(dialog, id, message, wparam, lparam);
}

// The text of line `index` of a list box; false when there is no such line.
bool list_text(HWND dialog, int id, int index, std::string* text) {
  LRESULT length = send(dialog, id, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (length == LB_ERR) return false;
  text->assign(static_cast<std::size_t>(length) + 1, '\0');
  send(dialog, id, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text->data()));
  text->resize(static_cast<std::size_t>(length));
  return true;
}

std::string box_text(HWND dialog, int index) {
  LRESULT length = send(dialog, control::playlist_box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (length == CB_ERR) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  send(dialog, control::playlist_box, CB_GETLBTEXT, static_cast<WPARAM>(index),
       reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

void too_many_files(HWND dialog) {
  MessageBoxA(dialog, "Playlist can not hold more than 128 files!", "Error", MB_OK | MB_ICONHAND);
}

// The common dialog's current folder, from its folder list: the drive root, then each folder
// down to the caret, each followed by a slash.
std::string current_folder(HWND dialog) {
  int depth = static_cast<int>(send(dialog, control::folder_list, LB_GETCARETINDEX));
  std::string folder, part;
  if (list_text(dialog, control::folder_list, 0, &part)) folder = part;
  for (int i = 1; i <= depth; ++i) {
    if (!list_text(dialog, control::folder_list, i, &part) || part.empty()) continue;
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += part;
  }
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Why a path cannot go into the working list: the files could not keep it whole. Null when
// it can.
const char* refusal(const std::string& path) {
  if (path.find_first_of("\r\n") != std::string::npos)
    return "A file whose name holds a line break can not be added to a playlist.";
  if (path.size() >= static_cast<std::size_t>(path_size))
    return "The file's path is too long to be added to a playlist.";
  return nullptr;
}

void refuse(HWND dialog, const char* reason) { MessageBoxA(dialog, reason, "Error", MB_OK | MB_ICONHAND); }

// The name without the blanks around it: the files keep section names so, and two names that
// differ only there would share one section.
void trim_name(char* name) {
  std::size_t length = std::strlen(name);
  while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\t')) --length;
  name[length] = '\0';
  std::size_t first = std::strspn(name, " \t");
  std::memmove(name, name + first, length - first + 1);
}

// Appends a path to the working list and its file name to the Selected box.
void append(HWND dialog, Dialog& d, const std::string& path) {
  char* slot = d.list.slots[static_cast<std::size_t>(d.list.count)];
  std::memcpy(slot, path.c_str(), path.size() + 1);
  send(dialog, control::selected, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file_name_part(slot)));
  ++d.list.count;
}

void add_focused(HWND dialog, Dialog& d) {
  if (d.list.count >= max_items) return too_many_files(dialog);
  std::string folder = current_folder(dialog), name;
  int caret = static_cast<int>(send(dialog, control::file_list, LB_GETCARETINDEX));
  if (!list_text(dialog, control::file_list, caret, &name)) return;
  if (const char* reason = refusal(folder + name)) return refuse(dialog, reason);
  append(dialog, d, folder + name);
}

// Every file of the file list, in its order, up to the 128th. A file that cannot be added is
// left out, said once at the end.
void add_all(HWND dialog, Dialog& d) {
  int files = static_cast<int>(send(dialog, control::file_list, LB_GETCOUNT));
  if (files <= 0) return;
  std::string folder = current_folder(dialog), name;
  const char* left_out = nullptr;
  for (int i = 0; i < files; ++i) {
    if (d.list.count >= max_items) {
      too_many_files(dialog);
      break;
    }
    if (!list_text(dialog, control::file_list, i, &name) || name.empty()) continue;
    if (const char* reason = refusal(folder + name))
      left_out = reason;
    else
      append(dialog, d, folder + name);
  }
  if (left_out) refuse(dialog, left_out);
}

void remove_focused(HWND dialog, Dialog& d) {
  int i = static_cast<int>(send(dialog, control::selected, LB_GETCARETINDEX));
  if (i < 0 || i >= d.list.count || send(dialog, control::selected, LB_GETTEXTLEN, i) == LB_ERR)
    return;
  send(dialog, control::selected, LB_DELETESTRING, static_cast<WPARAM>(i));
  auto& slots = d.list.slots;
  char* freed = slots[static_cast<std::size_t>(i)];
  for (int j = i; j + 1 < max_items; ++j) slots[static_cast<std::size_t>(j)] = slots[static_cast<std::size_t>(j) + 1];
  slots[max_items - 1] = freed;
  freed[0] = '\0';
  --d.list.count;
}

void clear_list(HWND dialog, Dialog& d) {
  send(dialog, control::selected, LB_RESETCONTENT);
  for (int i = 0; i < d.list.count; ++i) d.list.slots[static_cast<std::size_t>(i)][0] = '\0';
  d.list.count = 0;
}

void load_items(HWND dialog, Dialog& d, const std::string& file, const char* section) {
  for (const std::string& item : load_list(file, section))
    if (d.list.count < max_items && !refusal(item)) append(dialog, d, item);
}

void load_selected(HWND dialog, Dialog& d) {
  LRESULT selected = send(dialog, control::playlist_box, CB_GETCURSEL);
  if (selected == CB_ERR) return;
  std::string name = box_text(dialog, static_cast<int>(selected));
  clear_list(dialog, d);
  load_items(dialog, d, d.files.working, name.c_str());
}

void delete_selected(HWND dialog, Dialog& d) {
  LRESULT selected = send(dialog, control::playlist_box, CB_GETCURSEL);
  if (send(dialog, control::playlist_box, CB_GETCOUNT) <= 0 || selected == CB_ERR) return;
  if (MessageBoxA(dialog, "The current playlist will be deleted!", "Delete Playlist", MB_OKCANCEL) != IDOK)
    return;
  send(dialog, control::playlist_box, CB_DELETESTRING, static_cast<WPARAM>(selected));
  clear_list(dialog, d);
  if (send(dialog, control::playlist_box, CB_GETCOUNT) == 0)
    send(dialog, control::playlist_box, CB_SETCURSEL, static_cast<WPARAM>(-1));
}

// ---- the name dialog ---------------------------------------------------------------------------

INT_PTR CALLBACK name_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  static char* name = nullptr;
  if (message == WM_INITDIALOG) {
    name = reinterpret_cast<char*>(lparam);
    RECT r;
    GetWindowRect(dialog, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetFocus(GetDlgItem(dialog, control::name_edit));
    return FALSE;  // the focus is set
  }
  if (message == WM_CLOSE) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wparam) == IDOK) {
    WORD size = name_size - 1;
    std::memcpy(name, &size, sizeof size);
    LRESULT length = SendDlgItemMessageA(dialog, control::name_edit, EM_GETLINE, 0,
                                         reinterpret_cast<LPARAM>(name));
    name[length < 0 ? 0 : length] = '\0';
    EndDialog(dialog, 1);
  } else if (LOWORD(wparam) == IDCANCEL) {
    EndDialog(dialog, 0);
  }
  return TRUE;
}

void save_as(HWND dialog, Dialog& d) {
  if (d.list.count == 0) {
    MessageBoxA(dialog, "The playlist is empty, please add file name first!", "Information", MB_OK);
    return;
  }
  if (DialogBoxParamA(console().shell.instance, MAKEINTRESOURCEA(name_dialog), dialog,
                      name_dialog_proc, reinterpret_cast<LPARAM>(d.name)) != 1)
    return;
  // A name the files cannot hold as a section of its own is refused, and asked for again.
  if (const char* reason = refused_name_reason(d.name)) {
    MessageBoxA(dialog, reason, "Playlist Name", MB_OK | MB_ICONEXCLAMATION);
    PostMessageA(dialog, WM_COMMAND, control::save_as, 0);
    return;
  }
  trim_name(d.name);
  int entries = static_cast<int>(send(dialog, control::playlist_box, CB_GETCOUNT));
  int found = -1;
  bool is_new = false;
  for (int i = 0; i < entries && found < 0; ++i)
    if (strcasecmp(box_text(dialog, i).c_str(), d.name) == 0) found = i;
  if (found < 0 && entries >= max_playlists) {
    MessageBoxA(dialog, "The playlist box is full, please delete a playlist first or overwrite one.",
                "Information", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (found >= 0) {
    if (MessageBoxA(dialog, "The playlist already exists, do you want to overwrite it?",
                    "Information", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      PostMessageA(dialog, WM_COMMAND, control::save_as, 0);
      return;
    }
  } else {
    found = static_cast<int>(send(dialog, control::playlist_box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.name)));
    ++d.known_playlists;
    is_new = true;
  }
  send(dialog, control::playlist_box, CB_SETCURSEL, static_cast<WPARAM>(found));
  std::vector<const char*> items(d.list.slots.begin(), d.list.slots.begin() + d.list.count);
  if (save_playlist(d.files, d.name, is_new, d.known_playlists, items)) return;
  // Not saved: the box lists no playlist whose files were not kept.
  if (is_new) {
    send(dialog, control::playlist_box, CB_DELETESTRING, static_cast<WPARAM>(found));
    --d.known_playlists;
  }
  not_written(dialog, d.files.working);
}

// ---- the hook ----------------------------------------------------------------------------------

BOOL start(HWND dialog, Dialog& d) {
  WorkingList& list = d.list;
  list.block = GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(max_items) * path_size);
  if (list.block) list.base = static_cast<char*>(GlobalLock(list.block));
  if (!list.base) {
    MessageBoxA(dialog, list.block ? "Can not lock Local memory block." : "Can not allocate Local memory.",
                "Memory Error", MB_OK | MB_ICONHAND);
    // Without its slots the dialog can hold no list: it closes, and nothing has changed.
    if (list.block) GlobalFree(list.block);
    list.block = nullptr;
    d.closing = true;
    PostMessageA(dialog, WM_COMMAND, IDABORT, 0);
    return TRUE;
  }
  for (int i = 0; i < max_items; ++i) {
    list.slots[static_cast<std::size_t>(i)] = list.base + static_cast<std::size_t>(i) * path_size;
    list.slots[static_cast<std::size_t>(i)][0] = '\0';
  }
  d.files = d.deck->files();
  if (!make_working_file(d.files)) {
    // Without the working file the box would show no playlists, and OK would write the file
    // without them: the dialog closes, and nothing has changed.
    not_written(dialog, d.files.working);
    free_working_list(list);
    d.closing = true;
    PostMessageA(dialog, WM_COMMAND, IDABORT, 0);
    return TRUE;
  }
  std::vector<std::string> names = load_playlist_names(d.files);
  d.known_playlists = static_cast<int>(names.size());
  for (const std::string& name : names)
    send(dialog, control::playlist_box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  load_items(dialog, d, d.files.list, working_list);
  return TRUE;
}

BOOL command(HWND dialog, Dialog& d, int id, WORD code) {
  if (d.closing) return id != IDABORT;  // only the end of the dialog is left to run
  switch (id) {
    case control::add: add_focused(dialog, d); return TRUE;
    case control::file_list: if (code == LBN_DBLCLK) add_focused(dialog, d); return TRUE;
    case control::add_all: add_all(dialog, d); return TRUE;
    case control::remove: remove_focused(dialog, d); return TRUE;
    case control::selected: if (code == LBN_DBLCLK) remove_focused(dialog, d); return TRUE;
    case control::clear_all: clear_list(dialog, d); return TRUE;
    // Only a choice made in the box loads, also of the playlist already chosen (to go back to
    // it after edits); focus and drop-down notices keep the unsaved list.
    case control::playlist_box: if (code == CBN_SELENDOK) load_selected(dialog, d); return TRUE;
    case control::delete_playlist: delete_selected(dialog, d); return TRUE;
    case control::save_as: save_as(dialog, d); return TRUE;
    case control::play: confirm(dialog, d, true); return TRUE;
    case IDOK: confirm(dialog, d, false); return TRUE;
    case IDCANCEL: cancel(dialog, d); return TRUE;
    default: return FALSE;
  }
}

UINT_PTR CALLBACK hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    open_dialog = reinterpret_cast<Dialog*>(reinterpret_cast<OPENFILENAMEA*>(lparam)->lCustData);
    return start(dialog, *open_dialog);
  }
  if (message == WM_COMMAND && open_dialog)
    return command(dialog, *open_dialog, LOWORD(wparam), HIWORD(wparam));
  return FALSE;
}

}  // namespace

void free_working_list(WorkingList& list) {
  for (int i = 0; i < list.count; ++i) list.slots[static_cast<std::size_t>(i)][0] = '\0';
  list.count = 0;
  if (list.block) {
    GlobalUnlock(list.block);
    GlobalFree(list.block);
  }
  list = WorkingList{};
}

LRESULT on_playlist(HWND, UINT, WPARAM wparam, LPARAM) {
  Dialog d;
  for (const DeckRow& row : deck_rows)
    if (row.command == static_cast<int>(LOWORD(wparam))) d.deck = &row;
  if (!d.deck) return 0;
  // A second console on the same settings folder would share the working file: the dialog is
  // held for one console at a time, and the other is told so.
  const std::string hold_name = d.deck->files().working + ".hold";
  OFSTRUCT hold_info;
  const HFILE hold = OpenFile(hold_name.c_str(), &hold_info, OF_CREATE | OF_READWRITE | OF_SHARE_EXCLUSIVE);
  if (hold == HFILE_ERROR) {
    MessageBoxA(console().shell.window,
                hold_info.nErrCode == ERROR_SHARING_VIOLATION
                    ? "The playlists are being edited in another Sound Player window."
                    : "The playlist working file can not be opened.",
                "Playlist", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  char filter[filter_buffer] = "";
  decks::load_filter(d.deck->filter, d.deck->filter == res::string_wave_filter, filter, sizeof filter - 1);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(OPENFILENAMEA));
  if (!block) {
    _lclose(hold);
    return 0;
  }
  auto* ofn = static_cast<OPENFILENAMEA*>(GlobalLock(block));
  char file[path_size] = "";
  std::memset(ofn, 0, sizeof *ofn);
  ofn->lStructSize = sizeof *ofn;
  ofn->hwndOwner = console().shell.window;
  ofn->hInstance = console().shell.instance;
  ofn->lpstrFilter = filter;
  ofn->nFilterIndex = 1;
  ofn->lpstrFile = file;
  ofn->nMaxFile = sizeof file;
  ofn->Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_OVERWRITEPROMPT;
  ofn->lpTemplateName = MAKEINTRESOURCEA(open_template);
  ofn->lpfnHook = hook;
  ofn->lCustData = reinterpret_cast<LPARAM>(&d);
  GetOpenFileNameA(ofn);
  open_dialog = nullptr;
  // A dialog that ended some other way (its window closed) holds its block still.
  if (d.list.block) {
    free_working_list(d.list);
    remove_working_file(d.files);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  _lclose(hold);
  return 0;
}

}  // namespace playlists
