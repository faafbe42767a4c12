// The software mixer keeps its levels in its state file, reads them at start, and follows the
// file while it runs, so that a second console (another process) sees the first one's changes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "mixer/mixer_fixture.h"
#include "platform/layer.h"
#include "platform/mixer/mixer_layer.h"

extern char** environ;

namespace {

using MixerStateFile = MixerFixture;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets four controls on two lines through one handle, checks the saved text, then restarts the
// fixture with only that text put back and reads each control again. The control IDs found in the
// first run are reused after the restart, so the test relies on them staying the same.
TEST_F(MixerStateFile, ChangesAreWrittenAndReadBackAfterARestart) {
  HMIXER h = open(false);
  LineControls speakers = controls_of(h, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
  LineControls mic = controls_of(h, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
  // The speakers' volume is stereo, so the two values go in left then right, and the file keeps
  // that order as "1000,2000".
  ASSERT_EQ(set(h, speakers.volume, {1000, 2000}), 0u);
  ASSERT_EQ(set(h, speakers.loudness, {1}), 0u);
  ASSERT_EQ(set(h, mic.volume, {300}), 0u);
  ASSERT_EQ(set(h, mic.mute, {1}), 0u);
  // The changes are written by the device's own thread; closing the handle waits for them.
  mixerClose(h);
  // h was closed by hand just above, so it is dropped from the fixture's opened_ list before
  // TearDown runs.
  opened_.clear();
  // The text is kept in memory because TearDown and SetUp below give a fresh fixture whose
  // settings folder must be given the file again.
  const std::string saved = read_file(headless_->settings_folder() / platform::mixer::state_file);
  EXPECT_NE(saved.find("[Speakers]"), std::string::npos);
  EXPECT_NE(saved.find("Volume=1000,2000"), std::string::npos);
  EXPECT_NE(saved.find("Loudness=1"), std::string::npos);
  EXPECT_NE(saved.find("[Microphone]"), std::string::npos);
  // Matching the newline as well rules out a second, comma-separated level after 300.
  EXPECT_NE(saved.find("Volume=300\n"), std::string::npos);  // a mono line has one level

  // The next run, as on another start of the program.
  TearDown();
  SetUp();
  // The file must exist before open, since the mixer reads its levels when it starts.
  std::ofstream(headless_->settings_folder() / platform::mixer::state_file, std::ios::binary) << saved;
  h = open(false);
  // Each vector is sized to the channel count of the control read into it: two for the stereo
  // speaker volume, one for the rest.
  std::vector<DWORD> two(2), one(1);
  EXPECT_EQ(get(h, speakers.volume, two), 0u);
  EXPECT_EQ(two, (std::vector<DWORD>{1000, 2000}));
  EXPECT_EQ(get(h, speakers.loudness, one), 0u);
  EXPECT_EQ(one[0], 1u);
  EXPECT_EQ(get(h, mic.volume, one), 0u);
  EXPECT_EQ(one[0], 300u);
  EXPECT_EQ(get(h, mic.mute, one), 0u);
  EXPECT_EQ(one[0], 1u);
}

// Each bad entry keeps that control's default while good entries in the same file still apply. One
// bad number rejects the whole key: Wave "70000,5" keeps both sides at 65535. "12, 34" with a
// space still parses, a lone 99 on a stereo line fills both sides, and "abc", Mute=2 and -1 are
// all ignored.
TEST_F(MixerStateFile, WhatTheFileGarblesKeepsItsDefault) {
  std::ofstream(headless_->settings_folder() / platform::mixer::state_file, std::ios::binary)
      << "[Speakers]\nVolume=abc\nMute=2\n[Wave]\nVolume=70000,5\nMute=1\n[CD]\nVolume=12, 34\n"
         "[Synthesizer]\nVolume=99\n[Line]\nVolume=-1\n";
  HMIXER h = open(false);
  // Looks up the line by component type and reads its volume as two channels; a nonzero result
  // fails the test, but the vector is still returned.
  auto volume = [&](DWORD component) {
    std::vector<DWORD> v(2);
    EXPECT_EQ(get(h, controls_of(h, component).volume, v), 0u);
    return v;
  };
  std::vector<DWORD> one(1);
  // 65535 on both sides is the level each stereo line starts with when its entry is unusable.
  EXPECT_EQ(volume(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS), (std::vector<DWORD>{65535, 65535}));
  EXPECT_EQ(get(h, controls_of(h, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS).mute, one), 0u);
  EXPECT_EQ(one[0], 0u);
  EXPECT_EQ(volume(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT), (std::vector<DWORD>{65535, 65535}));
  EXPECT_EQ(get(h, controls_of(h, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT).mute, one), 0u);
  EXPECT_EQ(one[0], 1u);  // the good key of a section still counts
  EXPECT_EQ(volume(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC), (std::vector<DWORD>{12, 34}));
  EXPECT_EQ(volume(MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER), (std::vector<DWORD>{99, 99}));
  EXPECT_EQ(volume(MIXERLINE_COMPONENTTYPE_SRC_LINE), (std::vector<DWORD>{65535, 65535}));
}

// The other console: a second process of this program that sets the speakers' volume through
// its own software mixer and ends. It runs only when the test below starts it.
TEST(MixerOtherProcess, DISABLED_SetsTheSpeakerVolume) {
  // Without the variable that the spawning test sets, the body skips, so running the disabled test
  // by hand does nothing.
  const char* folder = std::getenv("KELVOX_MIXER_OTHER_FOLDER");
  if (!folder) GTEST_SKIP();
  // The child's settings folder is the parent's, so its mixer writes the very state file that the
  // parent's mixer is following.
  platform::install_headless_backend();
  platform::set_settings_folder(folder);
  HMIXER h = nullptr;
  ASSERT_EQ(mixerOpen(&h, 0, 0, 0, CALLBACK_NULL), 0u);
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  ASSERT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(h), &line,
                              MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE), 0u);
  MIXERCONTROLA control{};
  // Asks for one control of type volume on the speakers line; its ID lands in control.
  MIXERLINECONTROLSA query{sizeof query, line.dwLineID, {MIXERCONTROL_CONTROLTYPE_VOLUME}, 1,
                           sizeof control, &control};
  ASSERT_EQ(mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(h), &query,
                                  MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE), 0u);
  DWORD values[2] = {4321, 1234};
  // Two channels, one DWORD each, taken from values; the parent expects to read back 4321 left and
  // 1234 right.
  MIXERCONTROLDETAILS d{sizeof d, control.dwControlID, 2, {nullptr}, sizeof(DWORD), values};
  ASSERT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(h), &d,
                                   MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE), 0u);
  // As in the first test, closing waits for the device thread's write, so the file holds the new
  // level before this process exits.
  mixerClose(h);
}

// Opens a handle that collects notices, runs this test binary again as a child that sets the
// speakers' volume, then waits for the file watch to deliver exactly one notice for that control
// and checks the new levels.
TEST_F(MixerStateFile, AnotherProcessChangesReachThisOneAsNotices) {
  HMIXER h = open(true);
  const DWORD volume = controls_of(h, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS).volume;

  std::vector<std::string> env;
  // The child gets the parent's whole environment plus the folder variable, which lets the
  // disabled child test run instead of skipping.
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("KELVOX_MIXER_OTHER_FOLDER=" + headless_->settings_folder().string());
  std::vector<char*> envp;
  // envp points into the strings held by env, so env must stay unchanged until posix_spawn has
  // returned.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The filter and the also-run-disabled flag make the child run only the DISABLED_ child test of
  // this same executable.
  std::string self = "/proc/self/exe", filter = "--gtest_filter=MixerOtherProcess.*",
              disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // The child's stdout goes to /dev/null so that its gtest output does not mix with this run's;
  // stderr is left as it is.
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/proc/self/exe", &quiet, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A failed assertion in the child makes its gtest run exit nonzero, which fails this test here.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process failed";

  // The notice comes from the file watch, on its own time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 5 ms for up to 10 seconds, pumping messages each time so that a notice posted by
  // the watch gets delivered.
  while (notices().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pump();
  }
  ASSERT_EQ(notices().size(), 1u);
  // The notice carries the handle in wParam and the changed control's ID in lParam.
  EXPECT_EQ(notices()[0].first, reinterpret_cast<WPARAM>(h));
  EXPECT_EQ(notices()[0].second, static_cast<LPARAM>(volume));
  std::vector<DWORD> two(2);
  EXPECT_EQ(get(h, volume, two), 0u);
  EXPECT_EQ(two, (std::vector<DWORD>{4321, 1234}));
}

}  // namespace
