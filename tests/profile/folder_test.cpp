// The settings folder (the Windows directory), the bare file names that lead into it, and
// OpenFile's delete and exist checks.

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/kernel/error_codes.h"
#include "platform/win32.h"
#include "profile/profile_fixture.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // Records the old value only when one is set, so the destructor either restores it or unsets the
  // variable; a null value unsets it for the length of the test.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Keeps the caller's pointer, not a copy, so the name must outlive the object; the tests pass
  // string literals.
  const char* name_;
  std::optional<std::string> old_;
};

std::string windows_directory() {
  char out[512];
  const UINT length = GetWindowsDirectoryA(out, sizeof out);
  // On success the returned length leaves out the terminating NUL.
  EXPECT_EQ(length, std::strlen(out));
  return out;
}

TEST_F(ProfileTest, BareNameAndWindowsDirectoryPathReachOneFile) {
  // Writers build "<Windows directory>\kelvox.ini"; readers pass the bare name.
  const std::string full = windows_directory() + "\\kelvox.ini";
  // The contents check shows that both spellings led to the one file named kelvox.ini in the
  // settings folder.
  ASSERT_TRUE(WritePrivateProfileStringA("Directory", "LastDir", "C:\\MUSIC\\", full.c_str()));
  char out[128];
  GetPrivateProfileStringA("Directory", "LastDir", "", out, sizeof out, "kelvox.ini");
  EXPECT_STREQ(out, "C:\\MUSIC\\");
  EXPECT_EQ(contents("kelvox.ini"), "[Directory]\nLastDir=C:\\MUSIC\\\n");
}

TEST_F(ProfileTest, WindowsDirectoryIsMadeOnFirstUse) {
  // SetUp only names the folder; it must not exist until the first query makes it.
  EXPECT_FALSE(std::filesystem::exists(folder_));
  EXPECT_EQ(windows_directory(), folder_);
  EXPECT_TRUE(std::filesystem::is_directory(folder_));
}

TEST_F(ProfileTest, WindowsDirectoryInASmallBufferGivesTheSizeNeeded) {
  // If folder_ has 30 characters, needed is 31: a 30-byte buffer returns 31 and gets an empty
  // string, and a 31-byte one returns 30.
  const UINT needed = static_cast<UINT>(folder_.size()) + 1;
  std::string out(needed, '#');
  EXPECT_EQ(GetWindowsDirectoryA(out.data(), needed - 1), needed);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(GetWindowsDirectoryA(out.data(), needed), needed - 1);
  EXPECT_EQ(out.c_str(), folder_);
}

TEST_F(ProfileTest, SettingsFolderFollowsXdgConfigHomeThenHome) {
  // Clearing the set folder makes the environment decide again.
  platform::set_settings_folder("");
  {
    // The trailing slash does not show in the result, and both the newly made xdg folder and
    // kelvox under it get mode 0700.
    ScopedEnv xdg("XDG_CONFIG_HOME", (root_ + "/xdg/").c_str());
    EXPECT_EQ(windows_directory(), root_ + "/xdg/kelvox");
    struct stat st {};
    ASSERT_EQ(::stat((root_ + "/xdg/kelvox").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(::stat((root_ + "/xdg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  {
    // A relative XDG_CONFIG_HOME is ignored, so the folder falls back to HOME/.config/kelvox.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
    ScopedEnv home("HOME", (root_ + "/home").c_str());
    EXPECT_EQ(platform::settings_folder(), root_ + "/home/.config/kelvox");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", (root_ + "/home").c_str());
    // With XDG_CONFIG_HOME unset, the first write makes the whole chain of folders below HOME and
    // then the file.
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "v", "made.ini"));
    EXPECT_TRUE(std::filesystem::exists(root_ + "/home/.config/kelvox/made.ini"));
  }
}

TEST_F(ProfileTest, OpenFileDeletesAndChecksFiles) {
  put("wavetemp.ini", "[Playlist]\nTotalPlaylist=1\n");
  OFSTRUCT info{};
  const std::string full = windows_directory() + "\\wavetemp.ini";

  // Checking by bare name fills szPathName with the full path in the settings folder.
  EXPECT_GE(OpenFile("wavetemp.ini", &info, OF_EXIST), 0);
  EXPECT_EQ(info.szPathName, path("wavetemp.ini"));
  EXPECT_GE(OpenFile(full.c_str(), &info, OF_DELETE), 0);
  EXPECT_EQ(info.nErrCode, 0);
  EXPECT_FALSE(std::filesystem::exists(path("wavetemp.ini")));

  // A missing file: an error, which the playlist code ignores.
  EXPECT_EQ(OpenFile(full.c_str(), &info, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(info.nErrCode, platform::kernel::error_file_not_found);
  // Once the file is gone, the exist check fails, and so does a null name.
  EXPECT_EQ(OpenFile("wavetemp.ini", &info, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(OpenFile(nullptr, &info, OF_DELETE), HFILE_ERROR);
}

}  // namespace
