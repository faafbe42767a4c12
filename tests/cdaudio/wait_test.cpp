// "wait" on the CD: the command returns once the range has played, through SDL's real audio
// path (its disk driver, without real-time pacing).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/audio/engine.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "platform/plain/plain_backend.h"
#include "platform/win32.h"
#include "support/cd_image.h"

namespace {

TEST(CdAudioWait, PlayWithWaitReturnsWhenTheRangeHasPlayed) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvox-cdwait-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it is given the string's writable buffer.
  const std::filesystem::path folder = mkdtemp(pattern.data());
  platform::install_backend(std::make_unique<platform::PlainBackend>());
  platform::set_settings_folder(folder.string());
  mci::close_all();
  audio::use_system_device();
  // The disk driver writes the sound to a file in the temporary folder, and a delay of 0 lets it
  // run without real-time pacing.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (folder / "out.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  // The tracks are 75, 150 and 75 sectors long, that is 1 s, 2 s and 1 s at 75 sectors a second.
  // Playing from 2 to 3 therefore plays only track 2's 2 s.
  const std::string sheet = write_cd_image(folder.string(), "disc", {{75}, {150}, {75}});
  WritePrivateProfileStringA("Devices", "CD", sheet.c_str(), "kelvox.ini");

  ASSERT_EQ(mciSendStringA("open cdaudio", nullptr, 0, nullptr), 0u);
  ASSERT_EQ(mciSendStringA("set cdaudio time format tmsf", nullptr, 0, nullptr), 0u);
  // With wait, the command returns only once the range has played, so mode and position can be
  // checked at once.
  ASSERT_EQ(mciSendStringA("play cdaudio from 2 to 3 wait", nullptr, 0, nullptr), 0u);
  char reply[32] = "";
  ASSERT_EQ(mciSendStringA("status cdaudio mode", reply, sizeof reply, nullptr), 0u);
  EXPECT_STREQ(reply, "stopped");
  ASSERT_EQ(mciSendStringA("status cdaudio position", reply, sizeof reply, nullptr), 0u);
  // The position rests where the range ended, at the start of track 3.
  EXPECT_STREQ(reply, "03:00:00:00");

  // Devices are closed before the engine shuts down. The SDL variables are then unset so later
  // tests do not use the disk driver.
  mci::close_all();
  audio::engine().shutdown();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  platform::set_settings_folder("");
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing at the end of the test.
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
