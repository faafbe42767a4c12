// WinExec: command lines split without a shell, and the volume control program standing in for
// the system's recording controls. The programs started here are small scripts made by the test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process/command_line.h"
#include "platform/win32.h"

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

TEST(CommandLine, SplitsAsWindowsProgramsReadTheirs) {
  struct Case {
    const char* line;
    Words words;
  };
  const Case cases[] = {
      {"sndvol32.exe /recording", {"sndvol32.exe", "/recording"}},
      {"  a   b\tc ", {"a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" -y", {"C:\\Program Files\\x.exe", "-y"}},
      {"a \"b; rm -rf ~\" c", {"a", "b; rm -rf ~", "c"}},
      {"a \\\"b\\\"", {"a", "\"b\""}},       // escaped quotes
      {"a\\\\\"b c\"", {"a\\b c"}},          // two backslashes and a quote
      {"path\\to\\file", {"path\\to\\file"}},  // backslashes before no quote stay
      {"\"\"", {""}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::process::split_command_line(c.line), c.words) << c.line;
}

class WinExecTest : public ::testing::Test {
 protected:
  WinExecTest() {
    std::string pattern = (fs::temp_directory_path() / "kelvox-exec-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    const char* path = getenv("PATH");
    saved_path = path ? path : "";
    setenv("PATH", folder.c_str(), 1);
  }
  ~WinExecTest() override {
    setenv("PATH", saved_path.c_str(), 1);
    fs::remove_all(folder);
  }

  // A program that writes the words it was given, one a line, into `log`.
  void make_program(const std::string& name) {
    fs::path p = folder / name;
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " << log.string() << ".part\n"
                     << "/bin/mv " << log.string() << ".part " << log.string() << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }

  // What the program wrote, once it has (it runs on its own).
  std::string logged() {
    for (int i = 0; i < 500 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path folder;
  fs::path log = fs::temp_directory_path() / ("kelvox-exec-log-" + std::to_string(getpid()));
  std::string saved_path;
};

TEST_F(WinExecTest, RecordingControlsOpenTheVolumeControlOnItsInputDevices) {
  make_program("pavucontrol");
  EXPECT_GT(WinExec("sndvol32.exe /recording", SW_SHOWNORMAL), 31u);
  EXPECT_EQ(logged(), "--tab=4\n");
  fs::remove(log);
}

TEST_F(WinExecTest, WithoutAVolumeControlNothingRunsAndAnErrorComesBack) {
  EXPECT_EQ(WinExec("sndvol32.exe /recording", SW_SHOWNORMAL), 2u);
  EXPECT_TRUE(platform::process::resolve_program({"sndvol32.exe", "/recording"}).empty());
  EXPECT_EQ(WinExec("no-such-program", SW_SHOWNORMAL), 2u);
  EXPECT_EQ(WinExec(nullptr, SW_SHOWNORMAL), 2u);
}

TEST_F(WinExecTest, WordsReachTheProgramAsTheyAreWithoutAShell) {
  make_program("echoer");
  fs::path marker = folder / "marker";
  std::string line = "echoer \"a; touch " + marker.string() + "\" '$(id)' `x`";
  EXPECT_GT(WinExec(line.c_str(), SW_SHOWNORMAL), 31u);
  EXPECT_EQ(logged(), "a; touch " + marker.string() + "\n'$(id)'\n`x`\n");
  EXPECT_FALSE(fs::exists(marker));
  fs::remove(log);
}
