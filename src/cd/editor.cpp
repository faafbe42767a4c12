// The program list editor (dialog 143): the disc's tracks on the left, the program being built
// on the right, and the Edit command that opens it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cd/database.h"
#include "cd/edit_dialogs.h"
#include "cd/play_modes.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace cd {
namespace {

// The editor's counters, live while it is open. Totals are kept in seconds and shown in
// minutes and seconds.
struct Editor {
  // Counts the lines in the selected list. It is kept in step by every add and remove, and checked
  // against max_program before any line is added.
  int selected_count = 0;
  // Sum of every track's length in whole seconds, with frames dropped. For example, tracks of 3:20
  // and 4:45 give 200 + 285 = 485.
  int disc_total = 0;
  int selected_total = 0;
};
// One instance for the whole run; init resets it each time the editor opens, so nothing carries
// over from an earlier opening.
Editor editor;

LRESULT send_item(HWND dialog, int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendDlgItemMessageA(dialog, id, message, wparam, lparam);
}

// Frames are dropped, so a track of 4:05 and 70 frames counts as 245 seconds.
int seconds_of(int track) {
  const Length l = track_length(track);
  return l.minutes * 60 + l.seconds;
}

// Splits seconds back into unpadded minutes and seconds: 485 becomes 8 and 5, shown as "Total :
// [8:5]".
void set_total(HWND dialog, int id, int seconds) {
  SetDlgItemTextA(dialog, id, total_text(seconds / 60, seconds % 60).c_str());
}

void update_selected_labels(HWND dialog) {
  char text[48];
  std::snprintf(text, sizeof text, "Selected Tracks: %d", editor.selected_count);
  SetDlgItemTextA(dialog, dlg::selected_label, text);
  set_total(dialog, dlg::selected_total, editor.selected_total);
}

void append_line(HWND dialog, int list, const std::string& line) {
  send_item(dialog, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void fill_available(HWND dialog) {
  for (int t = 1; t <= console().cd.track_count; ++t) append_line(dialog, dlg::available, dialog_track_line(t));
}

void show_title(HWND dialog) {
  // Sized by the stored LENGTH plus one for the terminator. When LENGTH is absent (0), the buffer
  // is a single byte and the title reads as empty.
  std::vector<char> title(static_cast<std::size_t>(read_length()) + 1, '\0');
  read_title(title.data(), static_cast<int>(title.size()));
  SetDlgItemTextA(dialog, dlg::title_label, (std::string("Title : ") + title.data()).c_str());
}

void refuse_more_than_128(HWND dialog) {
  MessageBoxA(dialog, "Total tracks must smaller than 128.", "Message", MB_OK);
}

void caret_to_last(HWND dialog) {
  const LRESULT n = send_item(dialog, dlg::selected, LB_GETCOUNT);
  // Puts the caret on the newest line, which was just appended at the bottom.
  if (n > 0) send_item(dialog, dlg::selected, LB_SETCARETINDEX, static_cast<WPARAM>(n - 1));
}

// The line of the selected list at `index`, read and deleted; its track number (0 if none).
int take_selected_line(HWND dialog, int index) {
  std::string line;
  // When the buffer could not grow, the line is left in the list and 0 is returned.
  if (!read_line(dialog, dlg::selected, index, &line)) return 0;
  send_item(dialog, dlg::selected, LB_DELETESTRING, static_cast<WPARAM>(index));
  return track_of_line(line.c_str());
}

void init(HWND dialog) {
  WorkBuffer& buffer = work_buffer();
  buffer.failed = false;
  // The buffer must hold a whole list line: the longest stored text after the 13-character
  // number-and-length prefix, plus the terminator. A LENGTH of 40 asks for 54 bytes.
  if (!buffer.reserve(read_length() + track_line_prefix + 1, dialog)) {
    EndDialog(dialog, IDCANCEL);  // nothing can be shown without the buffer
    return;
  }
  centre(dialog);
  const auto& player = console().cd;
  editor = {};
  // The selected list starts as the current program, so its count and total come from the
  // program's entries.
  editor.selected_count = entries(player.program);
  for (int t = 1; t <= player.track_count; ++t) editor.disc_total += seconds_of(t);
  fill_available(dialog);
  for (int i = 0; i < editor.selected_count; ++i) {
    const int t = player.program[static_cast<std::size_t>(i)];
    append_line(dialog, dlg::selected, dialog_track_line(t));
    editor.selected_total += seconds_of(t);
  }
  char text[48];
  std::snprintf(text, sizeof text, "Available Tracks: %d", player.track_count);
  SetDlgItemTextA(dialog, dlg::available_label, text);
  set_total(dialog, dlg::available_total, editor.disc_total);
  update_selected_labels(dialog);
  // Only a disc the database knows has a stored title to show.
  if (player.disc_known) show_title(dialog);
}

void add_one(HWND dialog) {
  if (editor.selected_count >= max_program) {
    refuse_more_than_128(dialog);
    return;
  }
  // The available list holds tracks 1..track_count in order, so a caret index is the track number
  // minus one: index 0 is track 1.
  const int index = static_cast<int>(send_item(dialog, dlg::available, LB_GETCARETINDEX));
  if (index < 0) return;
  append_line(dialog, dlg::selected, dialog_track_line(index + 1));
  // Clears the selection mark of the line just copied, so a later Add does not copy it again.
  send_item(dialog, dlg::available, LB_SETSEL, FALSE, index);
  ++editor.selected_count;
  caret_to_last(dialog);
  editor.selected_total += seconds_of(index + 1);
  update_selected_labels(dialog);
}

void remove_one(HWND dialog) {
  if (send_item(dialog, dlg::selected, LB_GETCOUNT) <= 0) return;
  const int index = static_cast<int>(send_item(dialog, dlg::selected, LB_GETCARETINDEX));
  if (index < 0) return;
  const int t = take_selected_line(dialog, index);
  --editor.selected_count;
  if (t > 0) editor.selected_total -= seconds_of(t);
  update_selected_labels(dialog);
}

std::vector<int> selected_lines(HWND dialog, int list) {
  // Room for 129 indices. A negative return, such as an error, leaves the vector empty, so callers
  // treat it as nothing selected.
  std::vector<int> lines(max_program + 1);
  const LRESULT n = send_item(dialog, list, LB_GETSELITEMS, lines.size(), reinterpret_cast<LPARAM>(lines.data()));
  lines.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return lines;
}

void add_selected(HWND dialog) {
  const std::vector<int> lines = selected_lines(dialog, dlg::available);
  const int n = static_cast<int>(lines.size());
  if (n == 0) return;
  // All or nothing: with 120 lines already selected, adding 10 more (130 > 128) is refused and
  // none are added.
  if (editor.selected_count + n > max_program) {
    refuse_more_than_128(dialog);
    return;
  }
  for (int j : lines) {
    append_line(dialog, dlg::selected, dialog_track_line(j + 1));
    send_item(dialog, dlg::available, LB_SETSEL, FALSE, j);
    editor.selected_total += seconds_of(j + 1);
  }
  editor.selected_count += n;
  caret_to_last(dialog);
  update_selected_labels(dialog);
}

void remove_selected(HWND dialog) {
  const std::vector<int> lines = selected_lines(dialog, dlg::selected);
  if (lines.empty()) return;
  for (auto j = lines.rbegin(); j != lines.rend(); ++j) {
    const int t = take_selected_line(dialog, *j);
    if (t > 0) editor.selected_total -= seconds_of(t);
  }
  editor.selected_count -= static_cast<int>(lines.size());
  update_selected_labels(dialog);
}

// Moves the line at `from` to `to` (one place up or down), keeping its selection mark.
void move_line(HWND dialog, int from, int insert_at, int delete_at, int caret) {
  std::string line;
  if (!read_line(dialog, dlg::selected, from, &line)) return;
  const LRESULT selected = send_item(dialog, dlg::selected, LB_GETSEL, static_cast<WPARAM>(from));
  send_item(dialog, dlg::selected, LB_INSERTSTRING, static_cast<WPARAM>(insert_at), reinterpret_cast<LPARAM>(line.c_str()));
  // The copy takes the original line's selection mark, so moving a line does not select or
  // deselect it.
  send_item(dialog, dlg::selected, LB_SETSEL, selected > 0, insert_at);
  send_item(dialog, dlg::selected, LB_DELETESTRING, static_cast<WPARAM>(delete_at));
  send_item(dialog, dlg::selected, LB_SETCARETINDEX, static_cast<WPARAM>(caret));
}

// Up and Down swap the caret line with its neighbour; the list keeps the keyboard focus.
void move_up(HWND dialog) {
  SetFocus(GetDlgItem(dialog, dlg::selected));
  const int i = static_cast<int>(send_item(dialog, dlg::selected, LB_GETCARETINDEX));
  // The top line cannot move up.
  if (i < 1) return;
  move_line(dialog, i - 1, i + 1, i - 1, i - 1);
}

void move_down(HWND dialog) {
  SetFocus(GetDlgItem(dialog, dlg::selected));
  const int i = static_cast<int>(send_item(dialog, dlg::selected, LB_GETCARETINDEX));
  const int n = static_cast<int>(send_item(dialog, dlg::selected, LB_GETCOUNT));
  // The bottom line cannot move down. Tracing Down with the caret at 0 in A,B,C: copy B to 0
  // (B,A,B,C), delete 2 (B,A,C), and the caret at 1 stays on A.
  if (n <= 0 || i < 0 || i >= n - 1) return;
  move_line(dialog, i + 1, i, i + 2, i + 1);
}

// After the title dialog's OK the lines show the new descriptions.
void edit_title(HWND dialog) {
  if (!run_title_dialog(dialog)) return;
  // Rebuilding the available list picks up the descriptions just saved.
  send_item(dialog, dlg::available, LB_RESETCONTENT);
  fill_available(dialog);
  const int n = static_cast<int>(send_item(dialog, dlg::selected, LB_GETCOUNT));
  for (int i = 0; i < n; ++i) {
    // Each selected line is taken out and rebuilt at the same index, so the program's order is
    // kept while the line's text is refreshed.
    const int t = take_selected_line(dialog, i);
    send_item(dialog, dlg::selected, LB_INSERTSTRING, static_cast<WPARAM>(i),
              reinterpret_cast<LPARAM>(dialog_track_line(t).c_str()));
  }
  show_title(dialog);
}

// OK and Program: the selected list becomes the program list.
void keep_program(HWND dialog, bool play) {
  auto& player = console().cd;
  // Reads at most 128 lines. A line whose track falls outside 1..track_count is skipped, so `kept`
  // can be smaller than `n`, and the -1 terminator goes right after the last kept entry.
  const int n = std::min(static_cast<int>(send_item(dialog, dlg::selected, LB_GETCOUNT)), max_program);
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    std::string line;
    if (!read_line(dialog, dlg::selected, i, &line)) break;
    const int t = track_of_line(line.c_str());
    if (t >= 1 && t <= player.track_count) player.program[static_cast<std::size_t>(kept++)] = t;
  }
  player.program[static_cast<std::size_t>(kept)] = -1;
  // Only a known disc has a section to store the list in.
  if (player.disc_known) save_program_list();
  // Posted rather than sent, so program mode is switched on only after the dialog has closed and
  // DialogBoxParamA has returned.
  if (play) PostMessageA(console().shell.window, WM_COMMAND, cmd::cd_program, 0);
  EndDialog(dialog, play ? dlg::program : IDOK);
}

INT_PTR CALLBACK editor_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: init(dialog); return TRUE;
    // The buffer is freed as the dialog is destroyed; on_edit frees it again once the dialog
    // returns.
    case WM_DESTROY: work_buffer().release(); return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      switch (id) {
        // A double-click on the available list adds its caret line; a double-click on the selected
        // list removes its caret line.
        case dlg::available: if (code == LBN_DBLCLK) add_one(dialog); return TRUE;
        case dlg::selected: if (code == LBN_DBLCLK) remove_one(dialog); return TRUE;
        case dlg::add: add_selected(dialog); return TRUE;
        case dlg::remove: remove_selected(dialog); return TRUE;
        case dlg::up: move_up(dialog); return TRUE;
        case dlg::down: move_down(dialog); return TRUE;
        case dlg::edit_title: edit_title(dialog); return TRUE;
        case IDOK: keep_program(dialog, false); return TRUE;
        case dlg::program: keep_program(dialog, true); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

LRESULT on_edit(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& player = console().cd;
  // Without a disc there are no tracks to list.
  if (!player.disc_present) return 0;
  // When program mode is on, the Program command toggles it off first: the normal order returns
  // and playback stops, so the program is not played while it is being edited.
  if (player.play_mode == play_program) SendMessageA(hwnd, WM_COMMAND, cmd::cd_program, 0);
  DialogBoxParamA(console().shell.instance, MAKEINTRESOURCEA(dlg::editor), hwnd, editor_proc, 0);
  work_buffer().release();
  return 0;
}

}  // namespace cd
