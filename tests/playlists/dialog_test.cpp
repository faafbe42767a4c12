// The playlist dialog on the control models: building the working list, named playlists,
// and what OK, Play and Cancel leave in the files and the decks.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/layer.h"
#include "playlist_fixture.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace {

using platform::DialogUser;
namespace fs = std::filesystem;

using PlaylistDialog = Playlists;

// Add, double-click, Add all and Remove build the list; Save As names it; OK writes the files
// and loads the first file into the deck, in list play.
TEST_F(PlaylistDialog, BuildSaveAndConfirm) {
  run_dialog(cmd::deck1_playlist, [&](DialogUser& u) {
    EXPECT_EQ(u.template_id(), 1536);
    EXPECT_TRUE(fs::exists(settings("wavetemp.ini")) == false);  // no named playlists yet
    EXPECT_EQ(u.items(pl::files), (Lines{"a.wav", "b.wav", "c.wav"}));
    u.click_item(pl::files, 1);
    EXPECT_EQ(u.items(pl::selected), Lines{});  // a single click adds nothing
    u.click(pl::add);
    u.click_item(pl::files, 2);
    u.double_click_item(pl::files, 2);
    u.click(pl::add_all);
    EXPECT_EQ(u.items(pl::selected), (Lines{"b.wav", "c.wav", "a.wav", "b.wav", "c.wav"}));
    // Removing the first, a middle and the last entry keeps the rest in order.
    u.click_item(pl::selected, 0);
    u.click(pl::remove);
    u.click_item(pl::selected, 1);
    u.double_click_item(pl::selected, 1);
    u.click_item(pl::selected, 2);
    u.click(pl::remove);
    EXPECT_EQ(u.items(pl::selected), (Lines{"c.wav", "b.wav"}));
    name_dialog_answers("Mix");
    u.click(pl::save_as);
    EXPECT_EQ(u.items(pl::box), Lines{"Mix"});
    EXPECT_EQ(u.current(pl::box), 0);
    EXPECT_TRUE(fs::exists(settings("wavetemp.ini")));
    u.click(IDOK);
    EXPECT_FALSE(u.open());
  });
  EXPECT_TRUE(h.backend().message_boxes.empty());
  EXPECT_EQ(text("wavelist.ini"),
            "[Templist]\nTotalListItems=2\n0=" + c + "\n1=" + b + "\n"
            "[Settings]\nCurrentPlaylist=Mix\n[Playlist]\nTotalPlaylist=1\n1=Mix\n"
            "[Mix]\nTotalListItems=2\n0=" + c + "\n1=" + b + "\n");
  EXPECT_FALSE(fs::exists(settings("wavetemp.ini")));
  EXPECT_STREQ(decks().deck1.path.data(), c.c_str());
  EXPECT_EQ(decks().deck1.name_offset, static_cast<int>(c.size() - 5));
  EXPECT_NE(decks().deck1.device_id, 0u);
  EXPECT_EQ(decks().deck1.state, decks::stopped);
  EXPECT_EQ(decks().list_play_deck1, 1);
  EXPECT_EQ(decks().list_advance_deck1, 0);
  EXPECT_EQ(decks().wave_list_position, 0);
  EXPECT_EQ(decks().current_wave_deck, 1);
}

// Reopening shows the confirmed list, names only, and no playlist selected. Only choosing a
// playlist loads it: focus and drop-down notices keep unsaved edits. Delete asks; Cancel then
// leaves the playlist file as it was, and OK drops the deleted playlist.
TEST_F(PlaylistDialog, LoadAndDeleteNamedPlaylists) {
  const std::string stored = "[Templist]\nTotalListItems=1\n0=" + a + "\n"
                             "[Settings]\nCurrentPlaylist=Two\n"
                             "[Playlist]\nTotalPlaylist=2\n1=One\n2=Two\n"
                             "[One]\nTotalListItems=1\n0=" + b + "\n"
                             "[Two]\nTotalListItems=2\n0=" + c + "\n1=" + a + "\n";
  std::ofstream(settings("wavelist.ini")) << stored;
  run_dialog(cmd::deck2_playlist, [&](DialogUser& u) {
    EXPECT_EQ(u.items(pl::selected), Lines{"a.wav"});
    EXPECT_EQ(u.items(pl::box), (Lines{"One", "Two"}));
    EXPECT_EQ(u.current(pl::box), -1);
    u.choose(pl::box, 1);
    EXPECT_EQ(u.items(pl::selected), (Lines{"c.wav", "a.wav"}));
    u.click(pl::clear_all);
    u.focus(pl::box);
    EXPECT_EQ(u.items(pl::selected), Lines{});
    u.choose(pl::box, 1);
    EXPECT_EQ(u.items(pl::selected), (Lines{"c.wav", "a.wav"}));
    h.backend().message_box_answers = {IDCANCEL, IDOK};
    u.click(pl::erase);
    EXPECT_EQ(u.items(pl::box), (Lines{"One", "Two"}));
    u.click(pl::erase);
    EXPECT_EQ(u.items(pl::box), Lines{"One"});
    EXPECT_EQ(u.items(pl::selected), Lines{});
    u.click(IDCANCEL);
  });
  ASSERT_EQ(h.backend().message_boxes.size(), 2u);
  EXPECT_EQ(h.backend().message_boxes[0].text, "The current playlist will be deleted!");
  EXPECT_EQ(h.backend().message_boxes[0].caption, "Delete Playlist");
  EXPECT_EQ(h.backend().message_boxes[0].type, static_cast<UINT>(MB_OKCANCEL));
  EXPECT_EQ(text("wavelist.ini"), stored);
  EXPECT_FALSE(fs::exists(settings("wavetemp.ini")));
  EXPECT_EQ(decks().list_play_deck2, 0);

  h.backend().message_box_answers = {IDOK};
  run_dialog(cmd::deck2_playlist, [&](DialogUser& u) {
    u.choose(pl::box, 0);
    u.click(pl::erase);
    u.click(IDOK);
  });
  EXPECT_EQ(text("wavelist.ini"),
            "[Settings]\nCurrentPlaylist=Two\n[Playlist]\nTotalPlaylist=1\n1=Two\n"
            "[Two]\nTotalListItems=2\n0=" + c + "\n1=" + a + "\n");
  // No list was confirmed: deck 2 holds no file and is not in list play.
  EXPECT_FALSE(decks().deck2.has_file());
  EXPECT_EQ(decks().list_play_deck2, 0);
}

// Saving under a name that exists (in any case, and with blanks around it) asks: No brings the
// name dialog back, Yes replaces that playlist's files and keeps its place. A name that only
// begins like another is a new playlist, kept without the blanks around it.
TEST_F(PlaylistDialog, SaveAsOverwriteAsksFirst) {
  std::ofstream(settings("wavelist.ini")) << "[Playlist]\nTotalPlaylist=2\n1=Rock\n2=Jazz\n"
                                             "[Rock]\nTotalListItems=1\n0=" + a + "\n"
                                             "[Jazz]\nTotalListItems=1\n0=" + a + "\n";
  run_dialog(cmd::deck1_playlist, [&](DialogUser& u) {
    u.click_item(pl::files, 1);
    u.click(pl::add);
    h.backend().message_box_answers = {IDNO, IDYES};
    name_dialog_answers("ROCK");
    name_dialog_answers(" rock ");
    name_dialog_answers("  Ro ");
    u.click(pl::save_as);  // ROCK, No: asked again; rock, Yes
    EXPECT_EQ(u.items(pl::box), (Lines{"Rock", "Jazz"}));
    EXPECT_EQ(u.current(pl::box), 0);
    u.click(pl::save_as);  // Ro: a new playlist
    EXPECT_EQ(u.items(pl::box), (Lines{"Rock", "Jazz", "Ro"}));
    EXPECT_EQ(u.current(pl::box), 2);
    u.click(IDOK);
  });
  ASSERT_EQ(h.backend().message_boxes.size(), 2u);
  EXPECT_EQ(h.backend().message_boxes[0].text, "The playlist already exists, do you want to overwrite it?");
  EXPECT_EQ(h.backend().message_boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(text("wavelist.ini"),
            "[Templist]\nTotalListItems=1\n0=" + b + "\n"
            "[Settings]\nCurrentPlaylist=Ro\n[Playlist]\nTotalPlaylist=3\n1=Rock\n2=Jazz\n3=Ro\n"
            "[Rock]\nTotalListItems=1\n0=" + b + "\n"
            "[Jazz]\nTotalListItems=1\n0=" + a + "\n"
            "[Ro]\nTotalListItems=1\n0=" + b + "\n");
}

// Names the files cannot keep apart are refused with a message and asked for again; an empty
// list cannot be saved.
TEST_F(PlaylistDialog, RefusedNamesAndEmptyListsAreNotSaved) {
  run_dialog(cmd::deck1_playlist, [&](DialogUser& u) {
    u.click(pl::save_as);
    u.click_item(pl::files, 0);
    u.click(pl::add);
    for (const char* name : {"", "Templist", "a]b", "x=y"}) name_dialog_answers(name);
    name_dialog_answers("", false);
    u.click(pl::save_as);
    EXPECT_EQ(u.items(pl::box), Lines{});
    EXPECT_FALSE(fs::exists(settings("wavetemp.ini")));
    u.click(IDCANCEL);
  });
  const auto& boxes = h.backend().message_boxes;
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].text, "The playlist is empty, please add file name first!");
  EXPECT_EQ(boxes[0].caption, "Information");
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(boxes[i].caption, "Playlist Name");
  EXPECT_TRUE(h.backend().dialog_scripts.empty());
}

// Add all with 20 files and 120 entries adds the first 8 and says so once; a file whose name
// holds a line break is refused when added.
TEST_F(PlaylistDialog, TheWorkingListHoldsAtMost128Files) {
  fs::remove(a), fs::remove(b), fs::remove(c);
  for (int i = 0; i < 20; ++i) std::ofstream(media("f" + std::to_string(100 + i) + ".wav")) << "x";
  std::ofstream(media("bad\nname.wav")) << "x";
  std::string list = "[Templist]\nTotalListItems=120\n";
  for (int i = 0; i < 120; ++i) list += std::to_string(i) + "=/m/" + std::to_string(i) + ".wav\n";
  std::ofstream(settings("wavelist.ini")) << list;
  run_dialog(cmd::deck1_playlist, [&](DialogUser& u) {
    ASSERT_EQ(u.items(pl::files).size(), 21u);
    u.click_item(pl::files, 0);  // "bad\nname.wav" sorts first
    u.click(pl::add);
    EXPECT_EQ(u.items(pl::selected).size(), 120u);
    u.click(pl::add_all);
    Lines names = u.items(pl::selected);
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names[120], "f100.wav");
    EXPECT_EQ(names[127], "f107.wav");
    u.click(pl::add);
    u.click(IDCANCEL);
  });
  // Add refuses the file; Add all leaves it out and says so after the 128-files message; the
  // last Add finds the list full.
  const std::string line_break = "A file whose name holds a line break can not be added to a playlist.";
  const std::string full = "Playlist can not hold more than 128 files!";
  const auto& boxes = h.backend().message_boxes;
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, line_break);
  EXPECT_EQ(boxes[1].text, full);
  EXPECT_EQ(boxes[2].text, line_break);
  EXPECT_EQ(boxes[3].text, full);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONHAND));
  }
}

// A first file that cannot be opened: the MCI error box, and the dialog stays open.
TEST_F(PlaylistDialog, AFirstFileThatCannotBeOpenedKeepsTheDialogOpen) {
  std::ofstream(media("broken.wav")) << "not a wave file";
  run_dialog(cmd::deck1_playlist, [&](DialogUser& u) {
    u.click_item(pl::files, 2);  // broken.wav
    u.click(pl::add);
    u.click(IDOK);
    EXPECT_TRUE(u.open());
    ASSERT_EQ(h.backend().message_boxes.size(), 1u);
    EXPECT_EQ(h.backend().message_boxes[0].caption, "MCI Error");
    u.click(IDCANCEL);
  });
  EXPECT_FALSE(decks().deck1.has_file());
  EXPECT_EQ(decks().list_play_deck1, 0);
  EXPECT_FALSE(fs::exists(settings("wavetemp.ini")));
}

// Without the block of slots the dialog can hold no list: it says so and closes, and nothing
// has changed.
// A disk that is full: OK says the playlist file could not be written and leaves it, and the
// deck, as they were, with the dialog still open; a dialog that cannot even make its working
// file says so and closes.
TEST_F(PlaylistDialog, AFullDiskLosesNoPlaylist) {
  const std::string stored = "[Templist]\nTotalListItems=1\n0=" + a + "\n"
                             "[Settings]\nCurrentPlaylist=Rock\n[Playlist]\nTotalPlaylist=1\n1=Rock\n"
                             "[Rock]\nTotalListItems=1\n0=" + a + "\n";
  std::ofstream(settings("wavelist.ini")) << stored;
  struct rlimit before {};
  ::getrlimit(RLIMIT_FSIZE, &before);
  auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = before;
  tiny.rlim_cur = 16;
  run_dialog(cmd::deck1_playlist, [&](DialogUser& u) {
    EXPECT_EQ(u.items(pl::box), (Lines{"Rock"}));
    u.click(pl::clear_all);
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    u.click(IDOK);
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_TRUE(u.open());
    u.click(IDCANCEL);
  });
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  run_dialog(cmd::deck1_playlist, [](DialogUser& u) { EXPECT_FALSE(u.open()); });
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, old_handler);
  const auto& boxes = h.backend().message_boxes;
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, settings("wavelist.ini") + " could not be written (the disk may be full). The playlists are as they were.");
  EXPECT_EQ(boxes[1].text, settings("wavetemp.ini") + " could not be written (the disk may be full). The playlists are as they were.");
  std::ifstream in(settings("wavelist.ini"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stored);
  EXPECT_FALSE(fs::exists(settings("wavelist.ini.new")));
  EXPECT_FALSE(fs::exists(settings("wavetemp.ini")));
}

TEST_F(PlaylistDialog, WithoutMemoryForTheListTheDialogCloses) {
  const std::string stored = "[Templist]\nTotalListItems=1\n0=" + a + "\n";
  std::ofstream(settings("wavelist.ini")) << stored;
  decks().list_play_deck1 = 1;
  platform::fail_allocation(2);  // the OPENFILENAME block first, then the slots
  run_dialog(cmd::deck1_playlist, [](DialogUser& u) { EXPECT_FALSE(u.open()); });
  platform::fail_allocation(0);
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_EQ(h.backend().message_boxes[0].text, "Can not allocate Local memory.");
  EXPECT_EQ(h.backend().message_boxes[0].caption, "Memory Error");
  EXPECT_EQ(h.backend().message_boxes[0].type, static_cast<UINT>(MB_ICONHAND));
  EXPECT_EQ(text("wavelist.ini"), stored);
  EXPECT_FALSE(fs::exists(settings("wavetemp.ini")));
  EXPECT_EQ(decks().list_play_deck1, 1);
}

}  // namespace

