// The title dialog (233) and the track description dialog (234), and what they share with the
// program list editor: the working buffer, the track lines, centring.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cd/database.h"
#include "cd/edit_dialogs.h"
#include "shell/console.h"

namespace cd {
namespace {

// The track whose description dialog is open.
int described_track = 0;

LRESULT send_item(HWND dialog, int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendDlgItemMessageA(dialog, id, message, wparam, lparam);
}

// Gives the length in characters without the terminator, so callers add 1 when sizing a buffer.
int text_length(HWND dialog, int id) { return static_cast<int>(send_item(dialog, id, WM_GETTEXTLENGTH)); }

// CD-Text may carry characters that a single line cannot: they become spaces.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// Gets the track number in lparam; title_proc passes the list index plus 1. On entry the work
// buffer holds the list line that title_proc's read_line just left there. On OK the rebuilt line
// is left in the work buffer for title_proc to put back into the list.
INT_PTR CALLBACK description_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  WorkBuffer& buffer = work_buffer();
  switch (message) {
    case WM_INITDIALOG: {
      described_track = static_cast<int>(lparam);
      centre(dialog);
      // Only the text after the track line's prefix is the description; a line no longer than the
      // prefix opens with an empty box.
      const std::string line = buffer.text;
      SetDlgItemTextA(dialog, dlg::description,
                      line.size() > track_line_prefix ? line.c_str() + track_line_prefix : "");
      // track_length gives a zero length when the MCI status fails, so the label then shows 00:00.
      const Length length = track_length(described_track);
      char label[48];
      std::snprintf(label, sizeof label, "Track : %02d  [%02d:%02d]", described_track, length.minutes, length.seconds);
      SetDlgItemTextA(dialog, dlg::track_label, label);
      SetFocus(GetDlgItem(dialog, dlg::description));
      // FALSE because focus was set by hand; TRUE would let the dialog manager move it to the
      // first control.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: {
          const int length = text_length(dialog, dlg::description);
          // Grows the buffer only when the room after the prefix cannot hold the text plus its
          // terminator. With room for 30 characters, a 30-character description grows it, since
          // the terminator needs one more. reserve sets failed when the allocation fails.
          if (buffer.size - track_line_prefix <= length) buffer.reserve(length + track_line_prefix + 1, dialog);
          if (buffer.failed) {
            EndDialog(dialog, IDCANCEL);  // the line stays as it was
            return TRUE;
          }
          // A separate copy, because the work buffer is overwritten with the rebuilt line below.
          std::vector<char> text(static_cast<std::size_t>(length) + 1);
          GetDlgItemTextA(dialog, dlg::description, text.data(), length + 1);
          // Returns without EndDialog, so the dialog stays open for the user to correct the text.
          if (refuse_line_break(dialog, text.data(), "description")) return TRUE;
          const std::string line = track_line(described_track, track_length(described_track), text.data());
          // The "%s" format keeps any '%' in the description from being read as a conversion. The
          // output is cut to buffer.size.
          std::snprintf(buffer.text, static_cast<std::size_t>(buffer.size), "%s", line.c_str());
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// OK: the title and every description go to the disc's section, which makes the disc known.
void save_titles(HWND dialog) {
  WorkBuffer& buffer = work_buffer();
  // Sizes the work buffer to the title first; reserve has already shown its box when it fails, and
  // the dialog then stays open.
  const int length = text_length(dialog, dlg::title);
  if (!buffer.reserve(length + 1, dialog)) return;
  GetDlgItemTextA(dialog, dlg::title, buffer.text, buffer.size);
  // Copied out because read_line below reuses the same work buffer and overwrites the title.
  const std::string title = buffer.text;
  if (refuse_line_break(dialog, title, "title")) return;
  const int count = console().cd.track_count;
  // Indexed by track - 1. std::max keeps a negative track count from becoming a huge size.
  std::vector<std::string> descriptions(static_cast<std::size_t>(std::max(count, 0)));
  const int lines = static_cast<int>(send_item(dialog, dlg::tracks, LB_GETCOUNT));
  for (int i = 0; i < lines; ++i) {
    std::string line;
    if (!read_line(dialog, dlg::tracks, i, &line)) return;
    // A line whose track number is outside 1..count, or that has nothing after the prefix, leaves
    // that track's description empty.
    const int track = track_of_line(line.c_str());
    if (track >= 1 && track <= count && line.size() > track_line_prefix)
      descriptions[static_cast<std::size_t>(track - 1)] = line.substr(track_line_prefix);
  }
  // When the record cannot be written, the dialog stays open and disc_known is left unchanged.
  if (!save_title_record(title, descriptions)) {
    MessageBoxA(dialog, "The title information could not be written to kelvox.ini.", "Error", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  console().cd.disc_known = 1;
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK title_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  const auto& player = console().cd;
  switch (message) {
    case WM_INITDIALOG: {
      centre(dialog);
      // A known disc shows the title stored for it, read into the work buffer.
      if (player.disc_known) {
        WorkBuffer& buffer = work_buffer();
        read_title(buffer.text, buffer.size);
        SetDlgItemTextA(dialog, dlg::title, buffer.text);
      } else {
        // A disc the database does not know offers its CD-Text, if it has any.
        SetDlgItemTextA(dialog, dlg::title, one_line(cd_text_title(0)).c_str());
      }
      // Lines are added in track order 1..count, so list index i is track i + 1, which the
      // double-click handler relies on. CD-Text is the fallback only for an unknown disc.
      for (int t = 1; t <= player.track_count; ++t) {
        const std::string fallback = player.disc_known ? std::string{} : one_line(cd_text_title(t));
        send_item(dialog, dlg::tracks, LB_ADDSTRING, 0,
                  reinterpret_cast<LPARAM>(dialog_track_line(t, fallback).c_str()));
      }
      SetFocus(GetDlgItem(dialog, dlg::title));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case dlg::tracks: {
          // Only a double-click opens the description dialog; other list notifications get default
          // handling.
          if (HIWORD(wparam) != LBN_DBLCLK) return FALSE;
          const int index = static_cast<int>(send_item(dialog, dlg::tracks, LB_GETCARETINDEX));
          std::string line;
          // read_line leaves the line in the work buffer, which is where description_proc reads it
          // on WM_INITDIALOG.
          if (index < 0 || !read_line(dialog, dlg::tracks, index, &line)) return TRUE;
          const INT_PTR answer = DialogBoxParamA(console().shell.instance, MAKEINTRESOURCEA(dlg::description_dialog),
                                                 dialog, description_proc, index + 1);
          if (answer == IDOK) {
            // Delete and insert at the same index replace the line with the text description_proc
            // rebuilt, then reselect it.
            send_item(dialog, dlg::tracks, LB_DELETESTRING, static_cast<WPARAM>(index));
            send_item(dialog, dlg::tracks, LB_INSERTSTRING, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(work_buffer().text));
            send_item(dialog, dlg::tracks, LB_SETCURSEL, static_cast<WPARAM>(index));
          }
          return TRUE;
        }
        case IDOK: save_titles(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

WorkBuffer& work_buffer() {
  // A function-local static: one buffer shared by both dialogs and the list reads, created on
  // first use.
  static WorkBuffer buffer;
  return buffer;
}

// Keeps the current block when it is already big enough. Otherwise it allocates a new zeroed block
// before freeing the old one, so a failed allocation leaves the old text usable. The old contents
// are not carried into the new block.
bool WorkBuffer::reserve(int bytes, HWND owner) {
  if (bytes <= size && text) return true;
  HGLOBAL bigger = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<std::size_t>(bytes));
  if (!bigger) {
    failed = true;
    MessageBoxA(owner, allocation_failed, "Error", MB_ICONEXCLAMATION);
    return false;
  }
  // Runs only after the new block exists.
  release();
  block = bigger;
  text = static_cast<char*>(GlobalLock(block));
  size = bytes;
  return true;
}

// Unlocks before freeing, and resets to empty so the next reserve always allocates.
void WorkBuffer::release() {
  if (block) {
    GlobalUnlock(block);
    GlobalFree(block);
  }
  block = nullptr;
  text = nullptr;
  size = 0;
}

// The text passes through the work buffer, so anything the buffer held is lost.
bool read_line(HWND dialog, int list, int index, std::string* out) {
  WorkBuffer& buffer = work_buffer();
  const LRESULT length = send_item(dialog, list, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  // LB_GETTEXTLEN returns LB_ERR (negative) for an index outside the list.
  if (length < 0) return false;
  if (!buffer.reserve(static_cast<int>(length) + 1, dialog)) return false;
  send_item(dialog, list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.text));
  *out = buffer.text;
  return true;
}

std::string dialog_track_line(int track, const std::string& fallback) {
  if (!console().cd.disc_known) return track_line(track, track_length(track), fallback);
  // Zero-filled with one extra byte, so the description stays terminated even if the read writes
  // nothing.
  std::vector<char> description(static_cast<std::size_t>(read_length()) + 1, '\0');
  read_track_description(track, description.data(), static_cast<int>(description.size()));
  return track_line(track, track_length(track), description.data());
}

void centre(HWND dialog) {
  RECT r{};
  GetWindowRect(dialog, &r);
  // Centred on the primary screen. A dialog larger than the screen gets a negative offset.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Returns true when a CR or LF is present, after showing the box; callers then keep their dialog
// open.
bool refuse_line_break(HWND dialog, const std::string& text, const char* what) {
  if (text.find_first_of("\r\n") == std::string::npos) return false;
  const std::string message = std::string("The ") + what +
                              " holds a line break. Please write it on one line.";
  MessageBoxA(dialog, message.c_str(), "Message", MB_OK | MB_ICONEXCLAMATION);
  return true;
}

bool run_title_dialog(HWND editor) {
  // True only when save_titles wrote the record, since it is the only path that ends the dialog
  // with IDOK.
  return DialogBoxParamA(console().shell.instance, MAKEINTRESOURCEA(dlg::title_dialog), editor, title_proc, 0) == IDOK;
}

}  // namespace cd
