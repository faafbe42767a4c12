// List boxes and combo boxes of the dialog templates, driven by their messages and by the user.
#include <algorithm>

#include "dialog_fixture.h"

using platform::DialogUser;
using Lines = std::vector<std::string>;

namespace {

// Template ids, each followed by the ids of the controls it holds; the trailing notes give each
// list's style.
constexpr int program_dialog = 143, available = 1000, selected = 1001;  // multiple selection
constexpr int title_dialog = 233, track_lines = 1020;                   // sorted
constexpr int open_template = 1536, working_list = 1001, playlists = 1046;  // single selection

LRESULT send(HWND dialog, int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendDlgItemMessageA(dialog, id, message, wparam, lparam);
}
// Adds one line with LB_ADDSTRING unless told otherwise. CB_ADDSTRING serves the combo box, and
// LB_INSERTSTRING with wparam 0 inserts at the top.
LRESULT add(HWND dialog, int id, const char* text, UINT message = LB_ADDSTRING) {
  return send(dialog, id, message, 0, reinterpret_cast<LPARAM>(text));
}
std::string line(HWND dialog, int id, int index) {
  char text[256] = "?";
  if (send(dialog, id, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text)) == LB_ERR) return "<none>";
  return text;
}

}  // namespace

TEST_F(DialogTest, SortedListPlacesLinesWithoutRegardToCaseAndInsertStaysUnsorted) {
  run(title_dialog, [](DialogUser& u) {
    HWND d = u.dialog();
    // Each add returns the index where the line landed. "03" goes into the empty list at 0, "01"
    // before it at 0, and "10" after both at 2.
    EXPECT_EQ(add(d, track_lines, "03  [04:00]  c"), 0);
    EXPECT_EQ(add(d, track_lines, "01  [02:00]  a"), 0);
    EXPECT_EQ(add(d, track_lines, "10  [01:00]  j"), 2);
    // "02 B" falls between "01" and "03" at 1, and "02 b" compares equal to it without regard to
    // case, so it goes after it at 2.
    EXPECT_EQ(add(d, track_lines, "02  [01:00]  B"), 1);
    EXPECT_EQ(add(d, track_lines, "02  [01:00]  b"), 2);  // equal lines keep their order
    EXPECT_EQ(u.items(track_lines),
              (Lines{"01  [02:00]  a", "02  [01:00]  B", "02  [01:00]  b", "03  [04:00]  c", "10  [01:00]  j"}));
    // An insertion goes where it is told, sorted list or not: the title dialog relies on it.
    EXPECT_EQ(send(d, track_lines, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("99")), 0);
    EXPECT_EQ(line(d, track_lines, 0), "99");
    // The list now has 6 lines (0 to 5), so index 9 is refused. -1 appends, giving "end" index 6,
    // and index 7 has no text.
    EXPECT_EQ(send(d, track_lines, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(send(d, track_lines, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("end")), 6);
    EXPECT_EQ(send(d, track_lines, LB_GETTEXTLEN, 6), 3);
    EXPECT_EQ(send(d, track_lines, LB_GETTEXT, 7, 0), LB_ERR);
    u.escape();
  });
}

TEST_F(DialogTest, MultipleSelectionListReportsItsSelectedLinesInOrder) {
  run(program_dialog, [](DialogUser& u) {
    HWND d = u.dialog();
    for (const char* t : {"a", "b", "c", "d", "e"}) add(d, selected, t);
    EXPECT_EQ(send(d, selected, LB_SETSEL, TRUE, 3), LB_OKAY);
    EXPECT_EQ(send(d, selected, LB_SETSEL, TRUE, 1), LB_OKAY);
    EXPECT_EQ(send(d, selected, LB_GETCARETINDEX), 1);  // selecting a line puts the caret on it
    EXPECT_EQ(send(d, selected, LB_GETSELCOUNT), 2);
    int items[8] = {-7, -7, -7};
    // The indices come back ascending (1, 3), not in the order they were marked, and the count
    // returned is the number written.
    EXPECT_EQ(send(d, selected, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items)), 2);
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[1], 3);
    EXPECT_EQ(send(d, selected, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(items)), 1);  // at most as asked
    EXPECT_EQ(send(d, selected, LB_SETCURSEL, 2), LB_ERR);  // single-selection message
    EXPECT_EQ(send(d, selected, LB_GETSEL, 3), 1);
    EXPECT_EQ(send(d, selected, LB_GETSEL, 2), 0);
    EXPECT_EQ(send(d, selected, LB_GETSEL, 9), LB_ERR);
    // The marks travel with their lines when lines come and go.
    add(d, selected, "new", LB_INSERTSTRING);  // at 0
    EXPECT_EQ(u.selection(selected), (std::vector<int>{2, 4}));
    EXPECT_EQ(send(d, selected, LB_DELETESTRING, 2), 5);
    EXPECT_EQ(u.selection(selected), (std::vector<int>{3}));
    // A click toggles a line and moves the caret; -1 deselects everything.
    u.click_item(selected, 0);
    u.click_item(selected, 3);
    EXPECT_EQ(u.selection(selected), (std::vector<int>{0}));
    EXPECT_EQ(u.caret(selected), 3);
    EXPECT_EQ(send(d, selected, LB_SETSEL, FALSE, static_cast<LPARAM>(-1)), LB_OKAY);
    EXPECT_EQ(send(d, selected, LB_GETSELCOUNT), 0);
    u.escape();
  });
}

TEST_F(DialogTest, CaretKeepsItsIndexAsLinesComeAndGo) {
  run(program_dialog, [](DialogUser& u) {
    HWND d = u.dialog();
    // An empty list reports caret 0 yet refuses to set any caret.
    EXPECT_EQ(send(d, selected, LB_GETCARETINDEX), 0);  // empty list
    EXPECT_EQ(send(d, selected, LB_SETCARETINDEX, 0), LB_ERR);
    for (const char* t : {"a", "b", "c", "d"}) add(d, selected, t);
    EXPECT_EQ(send(d, selected, LB_SETCARETINDEX, 2), LB_OKAY);
    // The caret keeps its index, not its line: after "a" goes, index 2 holds "d". After index 2
    // goes, the caret is past the end of "b", "c" and falls back to 1.
    send(d, selected, LB_DELETESTRING, 0);
    EXPECT_EQ(send(d, selected, LB_GETCARETINDEX), 2);  // now on "d"
    send(d, selected, LB_DELETESTRING, 2);
    EXPECT_EQ(send(d, selected, LB_GETCARETINDEX), 1);  // past the end: the last line
    send(d, selected, LB_RESETCONTENT);
    EXPECT_EQ(send(d, selected, LB_GETCARETINDEX), 0);
    u.escape();
  });
}

TEST_F(DialogTest, LineMovesUpWithItsSelectionByCopyInsertAndDelete) {
  // The program editor's Up: the caret line and the one above change places, each keeping its
  // selection mark, and the caret stays on the moved line.
  run(program_dialog, [](DialogUser& u) {
    HWND d = u.dialog();
    for (const char* t : {"01", "02", "03", "04"}) add(d, selected, t);
    send(d, selected, LB_SETSEL, TRUE, 1);  // "02" selected, "03" not
    send(d, selected, LB_SETCARETINDEX, 2);
    // Traced: the caret is 2 on "03" and the line above is "02", marked. The copy of "02" goes in
    // at 3 and takes the mark, and deleting the original at 1 leaves "01, 03, 02, 04" with the
    // mark at 2 and the caret moved to 1 on "03".
    int i = static_cast<int>(send(d, selected, LB_GETCARETINDEX));
    std::string above = line(d, selected, i - 1);
    LRESULT mark = send(d, selected, LB_GETSEL, i - 1);
    send(d, selected, LB_INSERTSTRING, i + 1, reinterpret_cast<LPARAM>(above.c_str()));
    send(d, selected, LB_SETSEL, mark > 0, i + 1);
    send(d, selected, LB_DELETESTRING, i - 1);
    send(d, selected, LB_SETCARETINDEX, i - 1);
    EXPECT_EQ(u.items(selected), (Lines{"01", "03", "02", "04"}));
    EXPECT_EQ(u.selection(selected), (std::vector<int>{2}));
    EXPECT_EQ(u.caret(selected), 1);
    u.escape();
  });
}

TEST_F(DialogTest, SingleSelectionListSelectsOneLineAndFindsWholeTextsAnyCase) {
  run(open_template, [](DialogUser& u) {
    HWND d = u.dialog();
    for (const char* t : {"one.wav", "Two.wav", "three.wav", "two.WAV"}) add(d, working_list, t);
    // In a single-selection list, LB_SETCURSEL returns the index and moves the caret, the
    // multiple-selection messages return LB_ERR, and -1 clears the choice while also returning
    // LB_ERR.
    EXPECT_EQ(send(d, working_list, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(send(d, working_list, LB_SETCURSEL, 2), 2);
    EXPECT_EQ(send(d, working_list, LB_GETCARETINDEX), 2);
    EXPECT_EQ(send(d, working_list, LB_SETSEL, TRUE, 1), LB_ERR);  // multiple-selection message
    EXPECT_EQ(send(d, working_list, LB_GETSELCOUNT), LB_ERR);
    EXPECT_EQ(send(d, working_list, LB_SETCURSEL, static_cast<WPARAM>(-1)), LB_ERR);
    EXPECT_EQ(send(d, working_list, LB_GETCURSEL), LB_ERR);
    auto find = [&](int start, const char* text, UINT message = LB_FINDSTRINGEXACT) {
      return send(d, working_list, message, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text));
    };
    // The search starts after the given index and wraps. From -1 it finds 1, from 1 it skips to 3,
    // and from 3 it wraps round to 1. Only whole texts match exactly, while LB_FINDSTRING accepts
    // "two" as a prefix.
    EXPECT_EQ(find(-1, "TWO.WAV"), 1);
    EXPECT_EQ(find(1, "TWO.WAV"), 3);
    EXPECT_EQ(find(3, "two.wav"), 1);  // round from the end to the top
    EXPECT_EQ(find(-1, "two"), LB_ERR);
    EXPECT_EQ(find(-1, "two", LB_FINDSTRING), 1);
    // Deleting the selected line leaves no selection; a line before it moves it up.
    send(d, working_list, LB_SETCURSEL, 3);
    send(d, working_list, LB_DELETESTRING, 0);
    EXPECT_EQ(send(d, working_list, LB_GETCURSEL), 2);
    send(d, working_list, LB_DELETESTRING, 2);
    EXPECT_EQ(send(d, working_list, LB_GETCURSEL), LB_ERR);
    u.escape();
  });
}

TEST_F(DialogTest, ListTellsOfClicksAndDoubleClicksButNotOfProgramChanges) {
  run(open_template, [this](DialogUser& u) {
    HWND d = u.dialog();
    for (const char* t : {"a", "b"}) add(d, working_list, t);
    // This program-made choice sends no notice. The click brings the first focus notice and a
    // change, and the double click a change followed by LBN_DBLCLK.
    send(d, working_list, LB_SETCURSEL, 0);
    u.click_item(working_list, 1);
    u.double_click_item(working_list, 0);
    EXPECT_EQ(u.current(working_list), 0);
    EXPECT_TRUE(u.focused(working_list));
    std::vector<Notice> list_notices;
    std::copy_if(notices.begin(), notices.end(), std::back_inserter(list_notices),
                 [](const Notice& n) { return n.id == working_list; });
    EXPECT_EQ(list_notices, (std::vector<Notice>{{working_list, LBN_SETFOCUS},
                                                 {working_list, LBN_SELCHANGE},
                                                 {working_list, LBN_SELCHANGE},
                                                 {working_list, LBN_DBLCLK}}));
    u.escape();
  });
}

TEST_F(DialogTest, DropDownListComboSelectsFindsAndTellsOfTheUsersChoice) {
  run(open_template, [this](DialogUser& u) {
    HWND d = u.dialog();
    // This combo keeps lines in the order added. Exact search ignores case ("JAZZ" finds 1), but
    // "Class" is only a prefix and is not found.
    for (const char* t : {"Rock", "jazz", "Classics"}) add(d, playlists, t, CB_ADDSTRING);
    EXPECT_EQ(u.items(playlists), (Lines{"Rock", "jazz", "Classics"}));  // not sorted
    EXPECT_EQ(send(d, playlists, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(send(d, playlists, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("JAZZ")), 1);
    EXPECT_EQ(send(d, playlists, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Class")), CB_ERR);
    EXPECT_EQ(send(d, playlists, CB_SETCURSEL, 2), 2);
    char text[32];
    // GetDlgItemTextA on the combo reads the chosen line and returns its length, 8.
    EXPECT_EQ(GetDlgItemTextA(d, playlists, text, sizeof text), 8u);
    EXPECT_STREQ(text, "Classics");
    // An index past the end returns CB_ERR and clears the current choice.
    EXPECT_EQ(send(d, playlists, CB_SETCURSEL, 7), CB_ERR);  // past the end clears it
    EXPECT_EQ(send(d, playlists, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(send(d, playlists, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 4);
    EXPECT_STREQ(text, "jazz");
    notices.clear();
    // A user's choice opens the drop-down, changes the selection, confirms it and closes, each
    // with its own notice, after the focus arrives.
    u.choose(playlists, 0);
    EXPECT_EQ(send(d, playlists, CB_GETCURSEL), 0);
    std::erase_if(notices, [](const Notice& n) { return n.id != playlists; });
    EXPECT_EQ(notices, (std::vector<Notice>{{playlists, CBN_SETFOCUS},
                                            {playlists, CBN_DROPDOWN},
                                            {playlists, CBN_SELCHANGE},
                                            {playlists, CBN_SELENDOK},
                                            {playlists, CBN_CLOSEUP}}));
    // Deleting the selected line empties the selection.
    EXPECT_EQ(send(d, playlists, CB_DELETESTRING, 0), 2);
    EXPECT_EQ(send(d, playlists, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(GetDlgItemTextA(d, playlists, text, sizeof text), 0u);
    u.escape();
  });
  EXPECT_TRUE(backend.script_errors.empty());
}
