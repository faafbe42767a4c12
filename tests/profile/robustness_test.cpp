// Files the console did not write: torn, binary, huge or unreadable ones, and folders it
// cannot write to. None of them may crash a read; they read as defaults or as what parses.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/win32.h"
#include "profile/profile_fixture.h"

namespace {

std::string read(const char* section, const char* key, const char* file = "test.ini") {
  char out[256];
  GetPrivateProfileStringA(section, key, "dflt", out, sizeof out, file);
  return out;
}

TEST_F(ProfileTest, TornFileReadsWhatParsesAndTakesWrites) {
  put("test.ini", "[Kelvo]\nWaveOn=NO\n[12-4507-0345-0402]\nTITLE=Night Mu");
  EXPECT_EQ(read("Kelvo", "WaveOn"), "NO");
  EXPECT_EQ(read("12-4507-0345-0402", "TITLE"), "Night Mu");
  ASSERT_TRUE(WritePrivateProfileStringA("Kelvo", "MidiOn", "NO", "test.ini"));
  EXPECT_EQ(read("Kelvo", "MidiOn"), "NO");

  put("test.ini", "[Kelvo]\nWaveOn=NO\n[12-45");
  EXPECT_EQ(read("Kelvo", "WaveOn"), "NO");
  ASSERT_TRUE(WritePrivateProfileStringA("Directory", "LastDir", "C:\\", "test.ini"));
  EXPECT_EQ(contents("test.ini"), "[Kelvo]\nWaveOn=NO\n[12-45\n\n[Directory]\nLastDir=C:\\\n");
}

TEST_F(ProfileTest, BinaryFileReadsAsDefaultsAndKeepsItsBytes) {
  std::mt19937 random(7);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  put("test.ini", noise);
  EXPECT_EQ(read("Kelvo", "WaveOn"), "dflt");
  char list[4096];
  GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, "test.ini");
  GetPrivateProfileIntA("Kelvo", "WaveOn", 0, "test.ini");

  ASSERT_TRUE(WritePrivateProfileStringA("Kelvo", "WaveOn", "NO", "test.ini"));
  EXPECT_EQ(read("Kelvo", "WaveOn"), "NO");
  EXPECT_EQ(contents("test.ini").substr(0, noise.size()), noise);
}

TEST_F(ProfileTest, HugeFileWithHugeLinesReads) {
  // 20 MB: a line of 8 MB without an ending, many sections, one huge value, then the key.
  std::string text;
  text.reserve(21 << 20);
  text += "[junk]\n" + std::string(8 << 20, 'x') + "\n";
  for (int i = 0; text.size() < (16u << 20); ++i)
    text += "[disc" + std::to_string(i) + "]\nTITLE=t\nTRACK01=a\nLENGTH=1\n";
  text += "[big]\nvalue=" + std::string(4 << 20, 'v') + "\n[Kelvo]\nWaveOn=NO\n";
  put("test.ini", text);
  EXPECT_EQ(read("Kelvo", "WaveOn"), "NO");
  EXPECT_EQ(read("disc5", "TITLE"), "t");
  EXPECT_EQ(read("big", "value"), std::string(255, 'v'));
  ASSERT_TRUE(WritePrivateProfileStringA("Kelvo", "WaveOn", "YES", "test.ini"));
  EXPECT_EQ(read("Kelvo", "WaveOn"), "YES");
  EXPECT_EQ(contents("test.ini").size(), text.size() + 1);
}

TEST_F(ProfileTest, DirectoryInPlaceOfTheFile) {
  std::filesystem::create_directories(path("test.ini"));
  EXPECT_EQ(read("Kelvo", "WaveOn"), "dflt");
  EXPECT_EQ(WritePrivateProfileStringA("Kelvo", "WaveOn", "NO", "test.ini"), FALSE);
  EXPECT_TRUE(std::filesystem::is_directory(path("test.ini")));
}

TEST_F(ProfileTest, SettingsFolderThatCannotBeMade) {
  // A file where the folder should be: nothing can be made below it, even by root.
  std::ofstream(root_ + "/blocker") << "x";
  platform::set_settings_folder(root_ + "/blocker/kelvox");
  char folder[512];
  EXPECT_GT(GetWindowsDirectoryA(folder, sizeof folder), 0u);
  EXPECT_EQ(WritePrivateProfileStringA("Kelvo", "WaveOn", "NO", "kelvox.ini"), FALSE);
  EXPECT_EQ(read("Kelvo", "WaveOn", "kelvox.ini"), "dflt");
  EXPECT_EQ(GetPrivateProfileIntA("Kelvo", "SampRate", 1011, "kelvox.ini"), 1011u);
}

constexpr int cannot_reach_folder = 77;

// Runs `body` in a child process that cannot write to folders it does not own (root gives up
// its rights by becoming "nobody"), and returns what the child returned.
int as_ordinary_user(const std::string& folder, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    // A temporary folder inside a private one (TMPDIR under /root) is out of nobody's reach.
    if (::access(folder.c_str(), R_OK | X_OK) != 0) ::_exit(cannot_reach_folder);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(ProfileTest, UnwritableFolderFailsWritesAndStillReads) {
  put("test.ini", "[Kelvo]\nWaveOn=NO\n");
  ::chmod(root_.c_str(), 0755);
  ::chmod(folder_.c_str(), 0555);
  ::chmod(path("test.ini").c_str(), 0644);
  const int result = as_ordinary_user(folder_, [] {
    int failures = 0;
    if (WritePrivateProfileStringA("Kelvo", "WaveOn", "YES", "test.ini")) failures |= 1;
    if (WritePrivateProfileStringA("Kelvo", nullptr, nullptr, "test.ini")) failures |= 2;
    if (read("Kelvo", "WaveOn") != "NO") failures |= 4;
    OFSTRUCT info;
    if (OpenFile("test.ini", &info, OF_DELETE) != HFILE_ERROR) failures |= 8;
    return failures;
  });
  if (result == cannot_reach_folder) GTEST_SKIP() << "the temporary folder is private to root";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(contents("test.ini"), "[Kelvo]\nWaveOn=NO\n");
}

TEST_F(ProfileTest, ReadOnlyFileIsNotReplaced) {
  put("test.ini", "[Kelvo]\nWaveOn=NO\n");
  ::chmod(root_.c_str(), 0755);
  ::chmod(folder_.c_str(), 0777);
  ::chmod(path("test.ini").c_str(), 0444);
  const int result = as_ordinary_user(folder_, [] {
    return WritePrivateProfileStringA("Kelvo", "WaveOn", "YES", "test.ini") ? 1 : 0;
  });
  if (result == cannot_reach_folder) GTEST_SKIP() << "the temporary folder is private to root";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(contents("test.ini"), "[Kelvo]\nWaveOn=NO\n");
}

}  // namespace
