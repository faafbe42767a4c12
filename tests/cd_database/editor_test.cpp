// The program list editor and the title dialogs, worked as a person would, on a disc image.
#include <string>
#include <vector>

#include "cd/edit_dialogs.h"
#include "cd_console.h"
#include "platform/layer.h"

using platform::DialogUser;
namespace dlg = cd::dlg;

namespace {

// Track lengths of the test disc: 1:05, 0:30, 2:05, 0:40, 0:50, 1:01.
const std::vector<DiscTrack> six{{65}, {30}, {125}, {40}, {50}, {61}};

// Each line starts with its track number in two digits, so mapping the lines through track_of_line
// lets the lists be compared by track whatever descriptions they carry.
std::vector<int> tracks_of(const std::vector<std::string>& lines) {
  std::vector<int> out;
  for (const std::string& l : lines) out.push_back(cd::track_of_line(l.c_str()));
  return out;
}

}  // namespace

// Every test starts on the six-track disc. A program set in console().cd.program before edit is
// what the editor opens with.
class Editor : public CdConsole {
 protected:
  void SetUp() override { start_with(six); }
  // Describes the disc in the title dialog opened from the editor: a title and track 2's text.
  void describe(DialogUser& u, const std::string& title, const std::string& track2) {
    // The title dialog's script must be queued before the edit_title click that opens it. The
    // description dialog's script is queued only while the title dialog runs, so the double click
    // on track 2 is the one that takes it. title and track2 are copied into the scripts.
    h.backend().dialog_scripts.push_back([=, this](DialogUser& t) {
      t.type(dlg::title, title);
      h.backend().dialog_scripts.push_back([=](DialogUser& d) {
        d.type(dlg::description, track2);
        d.click(IDOK);
      });
      t.click_item(dlg::tracks, 1);
      t.double_click_item(dlg::tracks, 1);
      t.click(IDOK);
    });
    u.click(dlg::edit_title);
  }
};

TEST_F(Editor, UnknownDiscKeepsTheProgramInMemoryOnly) {
  edit([](DialogUser& u) {
    EXPECT_EQ(u.caption(), "Edit Program List");
    EXPECT_EQ(u.text(dlg::title_label), "Title :");
    EXPECT_EQ(u.items(dlg::available),
              (std::vector<std::string>{"01  [01:05]  ", "02  [00:30]  ", "03  [02:05]  ", "04  [00:40]  ",
                                        "05  [00:50]  ", "06  [01:01]  "}));
    EXPECT_EQ(u.text(dlg::available_label), "Available Tracks: 6");
    // 65 + 30 + 125 + 40 + 50 + 61 = 371 s, shown as 6:11.
    EXPECT_EQ(u.text(dlg::available_total), "Total :  [6:11]");
    EXPECT_EQ(u.text(dlg::selected_label), "Selected Tracks: 0");
    EXPECT_EQ(u.text(dlg::selected_total), "Total :  [0:0]");
    // A double click adds one line; Add adds the marked lines in disc order and unmarks them.
    u.click_item(dlg::available, 5);
    u.double_click_item(dlg::available, 5);
    u.click_item(dlg::available, 3);
    u.click_item(dlg::available, 0);
    u.click(dlg::add);
    EXPECT_EQ(tracks_of(u.items(dlg::selected)), (std::vector<int>{6, 1, 4}));
    EXPECT_EQ(u.selection(dlg::available), std::vector<int>{});
    // The caret sits on the last line added.
    EXPECT_EQ(u.caret(dlg::selected), 2);
    EXPECT_EQ(u.text(dlg::selected_label), "Selected Tracks: 3");
    // 61 + 65 + 40 = 166 s, shown as 2:46.
    EXPECT_EQ(u.text(dlg::selected_total), "Total :  [2:46]");
    u.click(IDOK);
  });
  EXPECT_EQ(program(), (std::vector<int>{6, 1, 4}));
  // The program lives in memory, but an unknown disc has no section to write it to.
  EXPECT_FALSE(has_disc_section());
  // The next opening starts from that program.
  edit([](DialogUser& u) {
    EXPECT_EQ(tracks_of(u.items(dlg::selected)), (std::vector<int>{6, 1, 4}));
    EXPECT_EQ(u.text(dlg::selected_total), "Total :  [2:46]");
    u.click(IDCANCEL);
  });
}

TEST_F(Editor, TotalsShowNoLeadingZeros) {
  edit([](DialogUser& u) {
    u.click_item(dlg::available, 1);  // 0:30
    u.click_item(dlg::available, 5);  // 1:01
    u.click(dlg::add);
    // 30 + 61 = 91 s, shown as 1:31.
    EXPECT_EQ(u.text(dlg::selected_total), "Total :  [1:31]");
    // Removing by double click takes the caret line away and its length with it.
    u.click_item(dlg::selected, 0);
    u.double_click_item(dlg::selected, 0);
    EXPECT_EQ(tracks_of(u.items(dlg::selected)), std::vector<int>{6});
    EXPECT_EQ(u.text(dlg::selected_total), "Total :  [1:1]");
    EXPECT_EQ(u.text(dlg::selected_label), "Selected Tracks: 1");
    u.click(IDOK);
  });
  EXPECT_EQ(program(), std::vector<int>{6});
}

TEST_F(Editor, RemoveSeveralAndMoveLinesWithTheirMarks) {
  console().cd.program = {3, 1, 3, 2, 5, -1};
  edit([](DialogUser& u) {
    // The same track twice: removing one of its lines leaves the other.
    u.click_item(dlg::selected, 0);
    u.click_item(dlg::selected, 3);
    u.click(dlg::remove);
    EXPECT_EQ(tracks_of(u.items(dlg::selected)), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(u.text(dlg::selected_label), "Selected Tracks: 3");
    EXPECT_EQ(u.text(dlg::selected_total), "Total :  [4:0]");
    // Mark line 0 (track 1), put the caret on line 2 (track 5) and move it up twice.
    u.click_item(dlg::selected, 0);
    u.click_item(dlg::selected, 2);
    // A second click on a marked line toggles its mark off.
    u.click_item(dlg::selected, 2);  // unmarked again, caret stays there
    u.click(dlg::up);
    EXPECT_EQ(tracks_of(u.items(dlg::selected)), (std::vector<int>{1, 5, 3}));
    EXPECT_EQ(u.caret(dlg::selected), 1);
    u.click(dlg::up);
    EXPECT_EQ(tracks_of(u.items(dlg::selected)), (std::vector<int>{5, 1, 3}));
    EXPECT_EQ(u.selection(dlg::selected), std::vector<int>{1});  // track 1 kept its mark
    EXPECT_EQ(u.caret(dlg::selected), 0);
    u.click(dlg::up);  // the first line goes nowhere
    EXPECT_EQ(tracks_of(u.items(dlg::selected)), (std::vector<int>{5, 1, 3}));
    u.click(dlg::down);
    u.click(dlg::down);
    EXPECT_EQ(tracks_of(u.items(dlg::selected)), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(u.caret(dlg::selected), 2);
    EXPECT_EQ(u.selection(dlg::selected), std::vector<int>{0});
    u.click(dlg::down);  // nor does the last
    EXPECT_EQ(tracks_of(u.items(dlg::selected)), (std::vector<int>{1, 3, 5}));
    // After the button clicks, focus is back on the selected list.
    EXPECT_TRUE(u.focused(dlg::selected));
    u.click(IDOK);
  });
  EXPECT_EQ(program(), (std::vector<int>{1, 3, 5}));
}

TEST_F(Editor, CancelLeavesTheProgramAsItWas) {
  console().cd.program = {2, 4, -1};
  edit([](DialogUser& u) {
    u.click_item(dlg::available, 0);
    u.click(dlg::add);
    u.click_item(dlg::selected, 0);
    u.click(dlg::remove);
    u.click(IDCANCEL);
  });
  EXPECT_EQ(program(), (std::vector<int>{2, 4}));
  // Closing the window without a button acts as Cancel does.
  edit([](DialogUser& u) { u.close(); });
  EXPECT_EQ(program(), (std::vector<int>{2, 4}));
}

TEST_F(Editor, At128LinesMoreAreRefusedWhole) {
  auto& program_list = console().cd.program;
  // 126 lines of tracks 1 to 6 in turn, ended by -1 at place 126.
  for (int i = 0; i < 126; ++i) program_list[static_cast<std::size_t>(i)] = 1 + i % 6;
  program_list[126] = -1;
  edit([&](DialogUser& u) {
    for (int line : {0, 1, 2}) u.click_item(dlg::available, line);
    u.click(dlg::add);  // 126 + 3 is too many: nothing is added
    EXPECT_EQ(u.items(dlg::selected).size(), 126u);
    ASSERT_EQ(h.backend().message_boxes.size(), 1u);
    EXPECT_EQ(h.backend().message_boxes[0].text, "Total tracks must smaller than 128.");
    EXPECT_EQ(h.backend().message_boxes[0].caption, "Message");
    u.click_item(dlg::available, 2);
    u.click(dlg::add);  // 128 itself is accepted
    EXPECT_EQ(u.items(dlg::selected).size(), 128u);
    u.click_item(dlg::available, 4);
    // The double click tries to add track 5 as a 129th line. It is refused with a second message
    // box.
    u.double_click_item(dlg::available, 4);
    EXPECT_EQ(u.items(dlg::selected).size(), 128u);
    EXPECT_EQ(h.backend().message_boxes.size(), 2u);
    EXPECT_EQ(u.text(dlg::selected_label), "Selected Tracks: 128");
    u.click(IDOK);
  });
  EXPECT_EQ(program().size(), 128u);
}

TEST_F(Editor, EditTitleMakesTheDiscKnownAndRefreshesTheLines) {
  console().cd.program = {2, 6, -1};
  edit([&](DialogUser& u) {
    // The lists already show programmed tracks 2 and 6, so the refresh has to reach the selected
    // list as well as the available one.
    describe(u, "Night Music", "Slow movement");
    EXPECT_EQ(u.text(dlg::title_label), "Title : Night Music");
    EXPECT_EQ(u.items(dlg::available)[1], "02  [00:30]  Slow movement");
    EXPECT_EQ(u.items(dlg::selected),
              (std::vector<std::string>{"02  [00:30]  Slow movement", "06  [01:01]  "}));
    u.click(IDOK);
  });
  EXPECT_TRUE(console().cd.disc_known);
  EXPECT_EQ(disc_setting("TRACKS"), "6");
  EXPECT_EQ(disc_setting("TITLE"), "Night Music");
  EXPECT_EQ(disc_setting("TRACK01"), "");
  EXPECT_EQ(disc_setting("TRACK02"), "Slow movement");
  EXPECT_EQ(disc_setting("TRACK06"), "");
  // 13 is the length of "Slow movement", the longest of the texts stored here.
  EXPECT_EQ(disc_setting("LENGTH"), "13");
  // The stored program is its count, 2, then tracks 2 and 6.
  EXPECT_EQ(disc_setting("LIST"), "2 2 6");  // OK of the same opening stores the program
  // The disc comes back known, with its program and its descriptions.
  cd::empty_list(console().cd.program);
  // Once the in-memory program is emptied, only the database can bring back tracks 2 and 6.
  load_disc();
  EXPECT_EQ(program(), (std::vector<int>{2, 6}));
  edit([](DialogUser& u) {
    EXPECT_EQ(u.text(dlg::title_label), "Title : Night Music");
    EXPECT_EQ(u.items(dlg::available)[1], "02  [00:30]  Slow movement");
    u.click(IDCANCEL);
  });
}

TEST_F(Editor, TitleSavedThroughEditTitleStaysWhenTheEditorIsCancelled) {
  edit([&](DialogUser& u) {
    // The title dialog's OK writes the title at once. Cancelling the editor afterwards only keeps
    // LIST from being stored.
    describe(u, "Kept", "two");
    u.click(IDCANCEL);
  });
  EXPECT_EQ(disc_setting("TITLE"), "Kept");
  EXPECT_TRUE(disc_setting("LIST").empty());
}

TEST_F(Editor, CancelledTitleDialogWritesNothing) {
  edit([&](DialogUser& u) {
    h.backend().dialog_scripts.push_back([&](DialogUser& t) {
      t.type(dlg::title, "Never");
      h.backend().dialog_scripts.push_back([](DialogUser& d) {
        d.type(dlg::description, "kept only here");
        d.click(IDOK);
      });
      t.double_click_item(dlg::tracks, 0);
      // The confirmed description shows in the title dialog's list at once. Cancelling the title
      // dialog then drops it along with the typed title.
      EXPECT_EQ(t.items(dlg::tracks)[0], "01  [01:05]  kept only here");
      EXPECT_EQ(t.current(dlg::tracks), 0);
      t.click(IDCANCEL);
    });
    u.click(dlg::edit_title);
    // The editor's label keeps its bare "Title :" because nothing was confirmed.
    EXPECT_EQ(u.text(dlg::title_label), "Title :");
    u.click(IDOK);
  });
  EXPECT_FALSE(console().cd.disc_known);
  EXPECT_FALSE(has_disc_section());
}

TEST_F(Editor, LineBreaksAreRefusedInTitlesAndDescriptions) {
  edit([&](DialogUser& u) {
    h.backend().dialog_scripts.push_back([&](DialogUser& t) {
      h.backend().dialog_scripts.push_back([&](DialogUser& d) {
        // Each text carries a second key=value line after its break. Written into the settings
        // file, that line would read as a key of its own.
        d.type(dlg::description, "one\nTRACK02=two");
        d.click(IDOK);
        EXPECT_TRUE(d.open());  // refused: the dialog stays
        ASSERT_EQ(h.backend().message_boxes.size(), 1u);
        EXPECT_EQ(h.backend().message_boxes[0].text, "The description holds a line break. Please write it on one line.");
        d.click(IDCANCEL);
      });
      t.double_click_item(dlg::tracks, 0);
      // The cancelled description dialog leaves track 1's line unchanged.
      EXPECT_EQ(t.items(dlg::tracks)[0], "01  [01:05]  ");
      t.type(dlg::title, "Title\r\nLENGTH=9999");
      t.click(IDOK);
      // The refused title keeps the dialog open and adds the second message box. Only the one-line
      // title closes it.
      EXPECT_TRUE(t.open());
      EXPECT_EQ(h.backend().message_boxes.size(), 2u);
      t.type(dlg::title, "Plain");
      t.click(IDOK);
      EXPECT_FALSE(t.open());
    });
    u.click(dlg::edit_title);
    u.click(IDOK);
  });
  EXPECT_EQ(disc_setting("TITLE"), "Plain");
  // LENGTH is 5, the length of "Plain". The 9999 that was typed after the line break is not
  // stored.
  EXPECT_EQ(disc_setting("LENGTH"), "5");
}

TEST_F(Editor, NoBufferNoEditor) {
  // With an allocation made to fail, the editor never opens. The setting goes back to 0 before the
  // checks, so the assertions run with allocation as usual.
  platform::fail_allocation(1);
  edit([](DialogUser& u) { EXPECT_FALSE(u.open()); });
  platform::fail_allocation(0);
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_EQ(h.backend().message_boxes[0].text, "Allocate memory failed. Can't save the title information.");
  EXPECT_EQ(h.backend().message_boxes[0].caption, "Error");
  EXPECT_EQ(h.backend().message_boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(Editor, NothingWithoutADisc) {
  console().cd.disc_present = 0;
  // With no disc present, the script passed to edit never runs, because no dialog is shown.
  edit([](DialogUser& u) { u.click(IDOK); });
  EXPECT_TRUE(h.backend().dialogs_shown.empty());
}

// What the desktop's media controls show follows the disc database: the disc's title as soon as
// it is described, and the track's description once that track is the current one.
TEST_F(Editor, TheMediaSessionShowsTheDescriptionsAsTheyAreWritten) {
  const auto& sessions = h.backend().media_sessions;
  // Each 300 ms advance gives the session time to take up the player's state. Track 1 has no
  // description yet, so its title is "Track 1".
  h.advance(300);
  ASSERT_FALSE(sessions.empty());
  EXPECT_EQ(sessions.back().title, "Track 1");
  EXPECT_EQ(sessions.back().album, "");
  edit([&](DialogUser& u) {
    describe(u, "Night Music", "Slow movement");
    u.click(IDOK);
  });
  h.advance(300);
  // Track 1 still has no description, so only the album takes the disc's title.
  EXPECT_EQ(sessions.back().title, "Track 1");
  EXPECT_EQ(sessions.back().album, "Night Music");
  // Next moves to track 2, which has a description and is 30 s long.
  command(cmd::cd_next);
  h.advance(300);
  EXPECT_EQ(sessions.back().title, "Slow movement");
  EXPECT_EQ(sessions.back().length_ms, 30000u);
  // The second description replaces the texts of a disc that already has a section, and both the
  // album and the title follow it.
  edit([&](DialogUser& u) {  // described again, the disc known already
    describe(u, "Day Music", "Fast movement");
    u.click(IDOK);
  });
  h.advance(300);
  EXPECT_EQ(sessions.back().album, "Day Music");
  EXPECT_EQ(sessions.back().title, "Fast movement");
}
