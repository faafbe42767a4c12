// Writing and deleting keys and sections: what the file holds afterwards, and the writes that
// are refused because they could change lines other than their own.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32_files.h"
#include "platform/kernel/error_codes.h"
#include "platform/win32.h"
#include "profile/profile_fixture.h"

namespace {

struct EditCase {
  const char* what;
  std::string before;  // "\x01" for no file at all
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

const std::string no_file = "\x01";

const std::string kept =
    "; settings of the console\n"
    "[Kelvo]\n"
    "CDAudioOn=YES\n"
    "  ; a note\n"
    "stray line\n"
    "WaveOn = YES\n"
    "\n"
    "[Directory]\n"
    "LastDir=C:\\\n";

const std::vector<EditCase> edit_cases = {
    {"new file", no_file, "Kelvo", "WaveOn", "NO", "[Kelvo]\nWaveOn=NO\n"},
    {"existing key changed in place, spelling kept", kept, "KELVO", "waveon", "NO",
     "; settings of the console\n[Kelvo]\nCDAudioOn=YES\n  ; a note\nstray line\nWaveOn=NO\n\n"
     "[Directory]\nLastDir=C:\\\n"},
    {"new key after the section's last line", kept, "kelvo", "MidiOn", "NO",
     "; settings of the console\n[Kelvo]\nCDAudioOn=YES\n  ; a note\nstray line\nWaveOn = YES\n"
     "MidiOn=NO\n\n[Directory]\nLastDir=C:\\\n"},
    {"new section at the end", kept, "Sound3D", "Space", "4", kept + "\n[Sound3D]\nSpace=4\n"},
    {"key deleted", kept, "Kelvo", "cdaudioon", nullptr,
     "; settings of the console\n[Kelvo]\n  ; a note\nstray line\nWaveOn = YES\n\n"
     "[Directory]\nLastDir=C:\\\n"},
    {"section deleted with its comments", kept, "kelvo", nullptr, nullptr,
     "; settings of the console\n[Directory]\nLastDir=C:\\\n"},
    {"every copy of a section deleted", "[a]\nk=1\n[b]\nk=2\n[A]\nk=3\n", "a", nullptr, nullptr,
     "[b]\nk=2\n"},
    {"every entry of a key deleted", "[a]\nk=1\nK=2\nj=3\n", "a", "k", nullptr, "[a]\nj=3\n"},
    {"deleting a missing key leaves the file", kept, "Kelvo", "none", nullptr, kept},
    {"deleting a missing section leaves the file", kept, "none", nullptr, nullptr, kept},
    {"line ending added before a new key", "[a]\nk=1", "a", "j", "2", "[a]\nk=1\nj=2\n"},
    {"line ending added before a new section", "[a]\nk=1", "b", "j", "2",
     "[a]\nk=1\n\n[b]\nj=2\n"},
    {"a last line ending in a lone CR is still ended", "[a]\nk=1\r", "a", "j", "2",
     "[a]\nk=1\r\nj=2\n"},
    {"CRLF kept for new lines", "[a]\r\nk=1\r\n", "a", "j", "2", "[a]\r\nk=1\r\nj=2\r\n"},
    {"value written as given", "[a]\n", "a", "k", " \"x\" ", "[a]\nk= \"x\" \n"},
    {"empty value", "[a]\nk=1\n", "a", "k", "", "[a]\nk=\n"},
    {"line without '=' takes the value", "[a]\nk\n", "a", "k", "1", "[a]\nk=1\n"},
    {"names trimmed", "", " a ", " k ", "1", "[a]\nk=1\n"},
};

TEST_F(ProfileTest, WritesKeepOrderCommentsAndUnknownLines) {
  for (const EditCase& c : edit_cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path("test.ini"));
    if (c.before != no_file) put("test.ini", c.before);
    EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, "test.ini"), TRUE);
    EXPECT_EQ(contents("test.ini"), c.after);
  }
}

TEST_F(ProfileTest, WrittenValuesReadBack) {
  ASSERT_TRUE(WritePrivateProfileStringA("12-4507-0345-0402", "TRACKS", "12", "kelvox.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("12-4507-0345-0402", "TITLE", "Night  Music", "kelvox.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("12-4507-0345-0402", "LIST", " 3 5 1 7", "kelvox.ini"));
  char out[150];
  EXPECT_EQ(GetPrivateProfileIntA("12-4507-0345-0402", "tracks", 0, "kelvox.ini"), 12u);
  GetPrivateProfileStringA("12-4507-0345-0402", "Title", "", out, sizeof out, "kelvox.ini");
  EXPECT_STREQ(out, "Night  Music");
  // The leading blank of a value does not survive, as on Windows; the count still reads.
  GetPrivateProfileStringA("12-4507-0345-0402", "LIST", "0", out, sizeof out, "kelvox.ini");
  EXPECT_STREQ(out, "3 5 1 7");
}

TEST_F(ProfileTest, DeletedNamesAreGoneFromTheLists) {
  for (const char* section : {"Playlist", "Jazz", "Settings"})
    ASSERT_TRUE(WritePrivateProfileStringA(section, "TotalListItems", "1", "list.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("Jazz", "0", "C:\\a.mid", "list.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("JAZZ", nullptr, nullptr, "list.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("playlist", "TotalListItems", nullptr, "list.ini"));
  char out[64];
  const DWORD sections = GetPrivateProfileStringA(nullptr, nullptr, "", out, sizeof out, "list.ini");
  EXPECT_EQ(std::string(out, sections), std::string("Playlist\0Settings\0", 18));
  EXPECT_EQ(GetPrivateProfileStringA("Playlist", nullptr, "", out, sizeof out, "list.ini"), 0u);
  EXPECT_EQ(GetPrivateProfileStringA("Jazz", "0", "No Title", out, sizeof out, "list.ini"), 8u);
  EXPECT_STREQ(out, "No Title");
}

struct RefusedCase {
  const char* what;
  const char* section;
  const char* key;
  const char* value;
};

// A name or value from outside (a playlist name, a track description typed by the user) must
// never be able to add keys or sections: such writes fail whole and leave the file as it was.
TEST_F(ProfileTest, RefusesWritesThatWouldAddLines) {
  const std::vector<RefusedCase> cases = {
      {"newline in a value", "s", "k", "x\n[Kelvo]\nWaveOn=NO"},
      {"carriage return in a value", "s", "k", "x\rWaveOn=NO"},
      {"newline in a key", "s", "k\nWaveOn", "NO"},
      {"newline in a key being deleted", "s", "k\n[Kelvo]", nullptr},
      {"'=' in a key", "s", "WaveOn=NO;", "x"},
      {"key that reads as a section", "s", "[Kelvo]", "x"},
      {"key that reads as a comment", "s", " ;k", "x"},
      {"']' in a section", "Kelvo]\nWaveOn=NO\n[s", "k", "x"},
      {"newline in a section", "a\nWaveOn=NO", "k", "x"},
      {"newline in a section being deleted", "s\n[Kelvo", nullptr, nullptr},
      {"empty section", "  ", "k", "x"},
      {"empty key", "s", " ", "x"},
  };
  const std::string before = "[Kelvo]\nWaveOn=YES\n[s]\nk=1\n";
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    put("test.ini", before);
    SetLastError(0);
    EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, "test.ini"), FALSE);
    EXPECT_EQ(GetLastError(), platform::kernel::error_invalid_parameter);
    EXPECT_EQ(contents("test.ini"), before);
  }
}

TEST_F(ProfileTest, NullSectionWritesNothing) {
  EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, "test.ini"), FALSE);
  EXPECT_EQ(WritePrivateProfileStringA(nullptr, "k", "v", "test.ini"), FALSE);
  EXPECT_FALSE(std::filesystem::exists(path("test.ini")));
}

// A write replaces the file through a rename; what it leaves behind is the file itself and the
// folder's one hidden lock file, however many files were written, moved or removed there. An
// empty lock file that an earlier version left beside a file goes at the next write.
TEST_F(ProfileTest, WritesLeaveOnlyTheFilesAndOneLockFile) {
  std::filesystem::create_directories(folder_);
  std::ofstream(path("wavelist.ini.lock")).flush();
  for (int i = 0; i < 5; ++i)
    for (const char* file : {"test.ini", "wavelist.ini", "wavelist.ini.new", "gone.ini"})
      ASSERT_TRUE(WritePrivateProfileStringA("s", "k", std::to_string(i).c_str(), file));
  ASSERT_TRUE(MoveFileExA(path("wavelist.ini.new").c_str(), path("wavelist.ini").c_str(),
                          MOVEFILE_REPLACE_EXISTING));
  OFSTRUCT info;
  ASSERT_NE(OpenFile(path("gone.ini").c_str(), &info, OF_DELETE), HFILE_ERROR);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".kelvox.lock", "test.ini", "wavelist.ini"}));
}

TEST_F(ProfileTest, RewriteKeepsPermissionsAndSymbolicLinks) {
  put("real.ini", "[s]\nk=1\n");
  ::chmod(path("real.ini").c_str(), 0640);
  std::filesystem::create_symlink(path("real.ini"), path("link.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "2", "link.ini"));
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.ini")));
  EXPECT_EQ(contents("real.ini"), "[s]\nk=2\n");
  struct stat st {};
  ASSERT_EQ(::stat(path("real.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file written elsewhere replaces another whole in one step; without the replace flag an
// existing target stays and the call fails.
TEST_F(ProfileTest, MoveFileReplacesATargetOnlyWhenAsked) {
  put("new.ini", "[s]\nk=new\n");
  put("old.ini", "[s]\nk=old\n");
  EXPECT_EQ(MoveFileExA("new.ini", "old.ini", 0), FALSE);
  EXPECT_EQ(contents("old.ini"), "[s]\nk=old\n");
  EXPECT_EQ(MoveFileExA("new.ini", "old.ini", MOVEFILE_REPLACE_EXISTING), TRUE);
  EXPECT_EQ(contents("old.ini"), "[s]\nk=new\n");
  EXPECT_FALSE(std::filesystem::exists(path("new.ini")));
  EXPECT_EQ(MoveFileExA("new.ini", "old.ini", MOVEFILE_REPLACE_EXISTING), FALSE);
  EXPECT_EQ(GetLastError(), 2u);
  // Full paths with backslashes as folder separators, as the console forms them.
  put("a.ini", "x");
  std::string from = folder_ + "\\a.ini", to = folder_ + "\\b.ini";
  EXPECT_EQ(MoveFileExA(from.c_str(), to.c_str(), 0), TRUE);
  EXPECT_EQ(contents("b.ini"), "x");
  // A target that is a link into another folder stays a link; the file at its end is replaced.
  const std::string elsewhere = root_ + "/dotfiles";
  std::filesystem::create_directories(elsewhere);
  std::ofstream(elsewhere + "/list.ini") << "old";
  std::filesystem::create_symlink(elsewhere + "/list.ini", path("list.ini"));
  put("list.new", "new");
  EXPECT_EQ(MoveFileExA("list.new", "list.ini", MOVEFILE_REPLACE_EXISTING), TRUE);
  EXPECT_TRUE(std::filesystem::is_symlink(path("list.ini")));
  EXPECT_EQ(contents("list.ini"), "new");
  EXPECT_FALSE(std::filesystem::exists(path("list.new")));
}

// A whole section in one write: its old entries go, it moves to the end, other sections stay;
// one bad entry refuses the whole list.
TEST_F(ProfileTest, WriteSectionReplacesTheSectionWhole) {
  put("test.ini", "[a]\nx=1\ny=2\n[b]\nz=3\n");
  ASSERT_TRUE(WritePrivateProfileSectionA("A", "k=v\0n=2\0", "test.ini"));
  EXPECT_EQ(contents("test.ini"), "[b]\nz=3\n\n[A]\nk=v\nn=2\n");
  for (const char* bad : {"k=v\0novalue\0", "k=v\0a\nb=c\0", "k=a\rb\0", "[k=v\0"})
    EXPECT_FALSE(WritePrivateProfileSectionA("b", bad, "test.ini"));
  EXPECT_FALSE(WritePrivateProfileSectionA("b]", "k=v\0", "test.ini"));
  EXPECT_EQ(contents("test.ini"), "[b]\nz=3\n\n[A]\nk=v\nn=2\n");
  ASSERT_TRUE(WritePrivateProfileSectionA("b", "", "test.ini"));
  EXPECT_EQ(GetPrivateProfileIntA("b", "z", -1, "test.ini"), static_cast<UINT>(-1));
}

}  // namespace

namespace {

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

// People keep their settings as links into a dotfiles checkout, where the file may not exist
// yet (nor the folder that would hold it). The write fills in the file at the end of the links;
// the lock lies in that file's folder.
TEST_F(ProfileTest, ADanglingLinkStaysALinkAndItsTargetIsMade) {
  std::filesystem::create_directories(folder_);
  const std::string dotfiles = root_ + "/dotfiles";
  std::filesystem::create_directories(dotfiles);
  // Absolute, relative and a chain of two, the last into a folder that does not exist yet.
  std::filesystem::create_symlink(dotfiles + "/kelvox.ini", path("kelvox.ini"));
  std::filesystem::create_symlink("../dotfiles/lists/wavelist.ini", path("wavelist.ini"));
  std::filesystem::create_symlink("step.ini", path("midilist.ini"));
  std::filesystem::create_symlink(dotfiles + "/midi/midilist.ini", path("step.ini"));
  for (const char* name : {"kelvox.ini", "wavelist.ini", "midilist.ini"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WritePrivateProfileStringA("Kelvo", "WaveOn", "NO", name));
    EXPECT_TRUE(std::filesystem::is_symlink(path(name)));
    char value[16];
    GetPrivateProfileStringA("Kelvo", "WaveOn", "", value, sizeof value, name);
    EXPECT_STREQ(value, "NO");
  }
  EXPECT_EQ(names_in(dotfiles + "/lists"), (std::vector<std::string>{".kelvox.lock", "wavelist.ini"}));
  EXPECT_EQ(names_in(dotfiles + "/midi"), (std::vector<std::string>{".kelvox.lock", "midilist.ini"}));
  EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"kelvox.ini", "midilist.ini", "step.ini", "wavelist.ini"}));
  EXPECT_TRUE(std::filesystem::is_regular_file(dotfiles + "/kelvox.ini"));
}

TEST_F(ProfileTest, ALoopOfLinksIsNotWrittenThrough) {
  std::filesystem::create_directories(folder_);
  std::filesystem::create_symlink("b.ini", path("a.ini"));
  std::filesystem::create_symlink("a.ini", path("b.ini"));
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", "a.ini"));
  EXPECT_TRUE(std::filesystem::is_symlink(path("a.ini")));
  EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"a.ini", "b.ini"}));
}

}  // namespace
