// The playlist file and the working file after each operation, compared as whole texts.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/win32.h"
#include "platform/win32_files.h"
#include "playlists/playlist_files.h"
#include "support/headless.h"

namespace {

using playlists::Files;
using Items = std::vector<const char*>;
using Names = std::vector<std::string>;

class PlaylistFiles : public ::testing::Test {
 protected:
  // The file's lines, blank ones left out.
  std::string text(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::string all, line;
    while (std::getline(in, line))
      if (!line.empty()) all += line + "\n";
    return all;
  }
  void put(const std::string& path, const std::string& content) const {
    std::ofstream(path, std::ios::binary) << content;
  }
  bool exists(const std::string& path) const { return std::filesystem::exists(path); }
  // A text as text() gives a file of it.
  static std::string text_of(const std::string& content) {
    std::string all, line;
    std::istringstream in(content);
    while (std::getline(in, line))
      if (!line.empty()) all += line + "\n";
    return all;
  }

  Headless h;  // a settings folder of its own
  Files files = playlists::wave_files();
};

const char* const stored =
    "[Templist]\nTotalListItems=2\n0=/m/a.wav\n1=/m/b.wav\n"
    "[Settings]\nCurrentPlaylist=Rock\n"
    "[Playlist]\nTotalPlaylist=2\n1=Jazz\n2=Rock\n"
    "[Jazz]\nTotalListItems=1\n0=/j/1.wav\n"
    "[Rock]\nTotalListItems=2\n0=/r/1.wav\n1=/r/2.wav\n";

TEST_F(PlaylistFiles, FilesLiveInTheWindowsDirectory) {
  EXPECT_EQ(files.list, (h.settings_folder() / "wavelist.ini").string());
  EXPECT_EQ(files.working, (h.settings_folder() / "wavetemp.ini").string());
  EXPECT_EQ(playlists::midi_files().list, (h.settings_folder() / "midilist.ini").string());
  EXPECT_EQ(playlists::midi_files().working, (h.settings_folder() / "miditemp.ini").string());
}

struct WorkingCase {
  const char* name;
  const char* list;     // the playlist file; null: none
  const char* working;  // the working file made from it; null: none
};

class MakeWorkingFile : public PlaylistFiles, public ::testing::WithParamInterface<WorkingCase> {};

TEST_P(MakeWorkingFile, CopiesTheNamedPlaylistsButNotTheWorkingList) {
  const WorkingCase& c = GetParam();
  put(files.working, "[Stale]\nx=1\n");
  if (c.list) put(files.list, c.list);
  playlists::make_working_file(files);
  if (!c.working) {
    EXPECT_FALSE(exists(files.working));
  } else {
    EXPECT_EQ(text(files.working), c.working);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MakeWorkingFile,
    ::testing::Values(
        WorkingCase{"NoFile", nullptr, nullptr},
        WorkingCase{"NoPlaylistSection", "[Templist]\nTotalListItems=1\n0=/a.wav\n", nullptr},
        WorkingCase{"NegativeTotal", "[Playlist]\nTotalPlaylist=-1\n1=A\n", nullptr},
        WorkingCase{"TwoPlaylists", stored,
                    "[Playlist]\nTotalPlaylist=2\n1=Jazz\n2=Rock\n"
                    "[Settings]\nCurrentPlaylist=Rock\n"
                    "[Jazz]\nTotalListItems=1\n0=/j/1.wav\n"
                    "[Rock]\nTotalListItems=2\n0=/r/1.wav\n1=/r/2.wav\n"},
        // A total beyond the names: only the names that are there are playlists (none is
        // made up to be written back); a missing item reads as "No Title".
        WorkingCase{"TotalBeyondTheNames",
                    "[Playlist]\nTotalPlaylist=2\n1=A\n[A]\nTotalListItems=2\n0=/a.wav\n",
                    "[Playlist]\nTotalPlaylist=1\n1=A\n"
                    "[Settings]\nCurrentPlaylist=No Title\n"
                    "[A]\nTotalListItems=2\n0=/a.wav\n1=No Title\n"},
        // A huge total with gaps, keys out of order, an empty name and keys beyond the total.
        WorkingCase{"HugeTotalWithGaps",
                    "[Playlist]\nTotalPlaylist=99999\n3=C\n1=A\n2=\n+4=D\n100000=E\n"
                    "[A]\nTotalListItems=1\n0=/a.wav\n[C]\nTotalListItems=1\n0=/c.wav\n",
                    "[Playlist]\nTotalPlaylist=2\n1=A\n2=C\n"
                    "[Settings]\nCurrentPlaylist=No Title\n"
                    "[A]\nTotalListItems=1\n0=/a.wav\n"
                    "[C]\nTotalListItems=1\n0=/c.wav\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaylistFiles, ListsLoadAtMost128ItemsAndMissingOnesAsNoTitle) {
  std::string many = "[Templist]\nTotalListItems=200\n";
  for (int i = 0; i < 200; ++i) many += std::to_string(i) + "=/m/" + std::to_string(i) + ".wav\n";
  many += "[Neg]\nTotalListItems=-5\n0=/x.wav\n[Gap]\nTotalListItems=2\n1=/y.wav\n";
  put(files.list, many);
  auto items = playlists::load_list(files.list, "templist");
  ASSERT_EQ(items.size(), 128u);
  EXPECT_EQ(items.front(), "/m/0.wav");
  EXPECT_EQ(items.back(), "/m/127.wav");
  EXPECT_TRUE(playlists::load_list(files.list, "Neg").empty());
  EXPECT_TRUE(playlists::load_list(files.list, "Missing").empty());
  EXPECT_EQ(playlists::load_list(files.list, "Gap"), (Names{"No Title", "/y.wav"}));
}

// Saving: a new name is appended to "Playlist"; an existing one (in any case) is replaced
// whole, so no item of a longer old list stays behind.
TEST_F(PlaylistFiles, SavePlaylistAppendsNewNamesAndReplacesOldLists) {
  put(files.list, stored);
  playlists::make_working_file(files);
  playlists::save_playlist(files, "Pop", true, 3, Items{"/p/1.wav"});
  playlists::save_playlist(files, "ROCK", false, 0, Items{"/r/new.wav"});
  EXPECT_EQ(text(files.working),
            "[Playlist]\nTotalPlaylist=3\n1=Jazz\n2=Rock\n3=Pop\n"
            "[Settings]\nCurrentPlaylist=ROCK\n"
            "[Jazz]\nTotalListItems=1\n0=/j/1.wav\n"
            "[Pop]\nTotalListItems=1\n0=/p/1.wav\n"
            "[ROCK]\nTotalListItems=1\n0=/r/new.wav\n");
  EXPECT_EQ(playlists::load_playlist_names(files), (Names{"Jazz", "Rock", "Pop"}));
}

struct RebuildCase {
  const char* name;
  Items items;
  Names box;
  int selected;
  const char* expected;  // null: no playlist file
};

class RebuildPlaylistFile : public PlaylistFiles, public ::testing::WithParamInterface<RebuildCase> {};

// The box decides which playlists stay and their numbering; the working list which items are
// in "Templist"; every section is written in the file's order.
TEST_P(RebuildPlaylistFile, WritesTheFileAnewFromTheDialog) {
  const RebuildCase& c = GetParam();
  put(files.list, stored);
  playlists::make_working_file(files);
  playlists::rebuild_playlist_file(files, c.items, c.box, c.selected);
  if (!c.expected) {
    EXPECT_FALSE(exists(files.list));
  } else {
    EXPECT_EQ(text(files.list), c.expected);
  }
  EXPECT_FALSE(exists(files.list + ".new"));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RebuildPlaylistFile,
    ::testing::Values(
        RebuildCase{"EmptyListNoPlaylists", {}, {}, -1, nullptr},
        RebuildCase{"EmptyListKeepsPlaylists", {}, {"Jazz"}, -1,
                    "[Settings]\nCurrentPlaylist=Jazz\n"
                    "[Playlist]\nTotalPlaylist=1\n1=Jazz\n"
                    "[Jazz]\nTotalListItems=1\n0=/j/1.wav\n"},
        // Jazz deleted in the box: Rock becomes key 1 and Jazz's section goes.
        RebuildCase{"DeletedPlaylistLeavesNoGap", {"/n/1.wav"}, {"Rock"}, 0,
                    "[Templist]\nTotalListItems=1\n0=/n/1.wav\n"
                    "[Settings]\nCurrentPlaylist=Rock\n"
                    "[Playlist]\nTotalPlaylist=1\n1=Rock\n"
                    "[Rock]\nTotalListItems=2\n0=/r/1.wav\n1=/r/2.wav\n"},
        RebuildCase{"BoxOrderAndSelection", {"/n/1.wav", "/n/2.wav"}, {"Rock", "Jazz"}, 1,
                    "[Templist]\nTotalListItems=2\n0=/n/1.wav\n1=/n/2.wav\n"
                    "[Settings]\nCurrentPlaylist=Jazz\n"
                    "[Playlist]\nTotalPlaylist=2\n1=Rock\n2=Jazz\n"
                    "[Rock]\nTotalListItems=2\n0=/r/1.wav\n1=/r/2.wav\n"
                    "[Jazz]\nTotalListItems=1\n0=/j/1.wav\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file edited to hold more playlists than the dialog shows: the dialog gets the first 128,
// and confirming it keeps the others after the box's, deleted ones aside.
TEST_F(PlaylistFiles, PlaylistsBeyondTheBoxAreKept) {
  std::string many = "[Playlist]\nTotalPlaylist=130\n";
  for (int i = 1; i <= 130; ++i) many += std::to_string(i) + "=P" + std::to_string(i) + "\n";
  for (int i = 1; i <= 130; ++i) many += "[P" + std::to_string(i) + "]\nTotalListItems=1\n0=/" + std::to_string(i) + ".wav\n";
  put(files.list, many);
  ASSERT_TRUE(playlists::make_working_file(files));
  Names box = playlists::load_playlist_names(files);
  ASSERT_EQ(box.size(), 128u);
  EXPECT_EQ(box.back(), "P128");
  box.erase(box.begin() + 4);  // P5 deleted in the box
  ASSERT_TRUE(playlists::rebuild_playlist_file(files, Items{}, box, 0));
  Names names;
  char name[32];
  const int total = static_cast<int>(GetPrivateProfileIntA("Playlist", "TotalPlaylist", 0, files.list.c_str()));
  for (int i = 1; i <= total; ++i) {
    GetPrivateProfileStringA("Playlist", std::to_string(i).c_str(), "", name, sizeof name, files.list.c_str());
    names.push_back(name);
  }
  ASSERT_EQ(names.size(), 129u);
  EXPECT_EQ(names[4], "P6");
  EXPECT_EQ(names[126], "P128");
  EXPECT_EQ(names[127], "P129");
  EXPECT_EQ(names[128], "P130");
  EXPECT_EQ(playlists::load_list(files.list, "P130"), (Names{"/130.wav"}));
  EXPECT_TRUE(playlists::load_list(files.list, "P5").empty());
}

// A full disk (files may grow no larger than a few bytes): no operation leaves less than
// there was. The working file is not made, a save reports its failure, and a rebuild keeps the
// old playlist file whole.
TEST_F(PlaylistFiles, AFullDiskLeavesTheFilesAsTheyWere) {
  put(files.list, stored);
  ASSERT_TRUE(playlists::make_working_file(files));
  struct rlimit before {};
  ::getrlimit(RLIMIT_FSIZE, &before);
  auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = before;
  tiny.rlim_cur = 16;
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  const bool saved = playlists::save_playlist(files, "Pop", true, 3, Items{"/p/1.wav"});
  const bool rebuilt = playlists::rebuild_playlist_file(files, Items{"/n/1.wav"}, {"Jazz", "Rock"}, 0);
  const bool rebuilt_empty = playlists::rebuild_playlist_file(files, Items{}, {"Jazz"}, 0);
  const bool made = playlists::make_working_file(files);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(rebuilt);
  EXPECT_FALSE(rebuilt_empty);
  EXPECT_FALSE(made);
  EXPECT_EQ(text(files.list), text_of(stored));
  EXPECT_FALSE(exists(files.list + ".new"));
  EXPECT_FALSE(exists(files.working));
}

TEST(PlaylistNames, RefusedNames) {
  for (const char* good : {"Rock", "My list 2", "templist 2", "a;b", "No Title"})
    EXPECT_EQ(playlists::refused_name_reason(good), nullptr) << good;
  for (const char* bad : {"", "  ", "Templist", "SETTINGS", " playlist ", "a]b", "[a", "a=b",
                          "a\nb", "a\rb", "\"a\""})
    EXPECT_NE(playlists::refused_name_reason(bad), nullptr) << bad;
}

TEST(PlaylistNames, FileNamePart) {
  EXPECT_STREQ(playlists::file_name_part("/m/a.wav"), "a.wav");
  EXPECT_STREQ(playlists::file_name_part("/a.wav"), "a.wav");
  EXPECT_STREQ(playlists::file_name_part("a.wav"), "a.wav");
}

}  // namespace
