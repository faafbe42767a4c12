// Files written whole and put in place in one step: a writer killed half-way leaves nothing
// behind, a finished one leaves exactly the file, with the permissions asked for.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/new_file.h"
#include "platform/mci/wave_content.h"

namespace {

class NewFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing six X's in place, so the pattern has to be a writable string
    // that keeps that suffix, and folder_ is set only after the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvox-newfile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // use_unnamed_files is a free function that the tests switch off, so this puts the mode back
    // before the next test starts.
    platform::use_unnamed_files(true);
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  // The list is sorted so tests can compare it to a plain vector whatever order the directory
  // yields, and dot-files are listed too, so a leftover hidden temporary would show up.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  std::string contents(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    // A missing file leaves the stream failed, so the result is then an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs `write` in a child process that is killed (SIGKILL) once it returns, before any commit.
  void killed_while(const std::function<void()>& write) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child ends through _exit, never through a return, so gtest's exit handling does not
      // run a second time in the forked copy; a failed step inside write ends it with status 3.
      write();
      ::raise(SIGKILL);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that exited, including through _exit(3) or _exit(0), fails this check, because only
    // death by SIGKILL passes.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  bool unnamed_files_here() {
    platform::NewFile probe;
    // True only when create succeeds and the file system gave an unnamed file; the probe is never
    // committed.
    return probe.create(path("probe"), 0600) && probe.unnamed();
  }

  std::string folder_;
};

TEST_F(NewFileTest, CommitReplacesTheTargetWithTheModeAskedForAndLeavesNothingElse) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "hidden file");
    platform::use_unnamed_files(unnamed);
    std::ofstream(path("song.ini"), std::ios::binary) << "old text";
    platform::NewFile file;
    ASSERT_TRUE(file.create(path("song.ini"), 0640));
    if (!unnamed) {
      EXPECT_FALSE(file.unnamed());
    }
    // Until commit the target still holds its old bytes.
    EXPECT_EQ(contents("song.ini"), "old text") << "the old file stays until the commit";
    ASSERT_EQ(::write(file.fd(), "new", 3), 3);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(contents("song.ini"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path("song.ini").c_str(), &st), 0);
    // The mask 07777 drops the file-type bits and keeps the permission and special bits, so
    // exactly 0640 must be set.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A single name means no temporary or hidden file is left beside the target.
    EXPECT_EQ(names(), std::vector<std::string>{"song.ini"});

    platform::NewFile dropped;
    ASSERT_TRUE(dropped.create(path("song.ini"), 0640));
    // Abandoning leaves both the target's name and its contents as the last commit left them.
    dropped.abandon();
    EXPECT_EQ(names(), std::vector<std::string>{"song.ini"});
    EXPECT_EQ(contents("song.ini"), "new");
  }
}

TEST_F(NewFileTest, ACommitIntoAFolderThatWentAwayFails) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "hidden file");
    platform::use_unnamed_files(unnamed);
    std::filesystem::create_directory(path("gone"));
    platform::NewFile file;
    ASSERT_TRUE(file.create(path("gone/take.wav"), 0644));
    ASSERT_EQ(::write(file.fd(), "x", 1), 1);
    std::filesystem::remove_all(path("gone"));  // a removable disc pulled out, say
    // Commit has to fail here, and the check below shows it does not recreate the removed folder.
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(std::filesystem::exists(path("gone")));
  }
}

// The writers that matter: a settings file and a saved recording, each killed mid-way.
TEST_F(NewFileTest, AWriterKilledHalfWayLeavesNothingBehind) {
  if (!unnamed_files_here()) GTEST_SKIP() << "this file system makes no unnamed files";
  std::ofstream(path("kelvox.ini"), std::ios::binary) << "[Kelvo]\nWaveOn=YES\n";
  killed_while([&] {
    platform::NewFile file;
    if (!file.create(path("kelvox.ini"), 0600)) _exit(3);
    // 64 KiB of data is written and then left uncommitted when the kill comes.
    const std::string text(1 << 16, 'x');
    if (::write(file.fd(), text.data(), text.size()) < 0) _exit(3);
  });
  killed_while([&] {
    mci::AtomicWav out;
    mci::WaveFormat format;
    format.rate = 22050;
    format.bits = 16;
    if (out.begin(path("take.wav"), format)) _exit(3);
    // 22050 frames is one second at the rate set above.
    std::vector<int> frames(22050);
    if (!out.write(frames.data(), static_cast<sf_count_t>(frames.size()))) _exit(3);
  });
  // After both kills, only the original settings file is listed: no take.wav and no temporary from
  // either writer.
  EXPECT_EQ(names(), std::vector<std::string>{"kelvox.ini"});
  EXPECT_EQ(contents("kelvox.ini"), "[Kelvo]\nWaveOn=YES\n");
}

}  // namespace
