// Two consoles on one settings folder: the playlist dialog's working file is held by the one
// whose dialog is open, and the other's dialog is refused with a message, touching nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/layer.h"
#include "playlist_fixture.h"
#include "shell/commands.h"

namespace {

using platform::DialogUser;
using PlaylistHold = Playlists;

// Another console (a lock of its own on the hold file) has the wave playlist dialog open.
TEST_F(PlaylistHold, ADialogOpenElsewhereRefusesThisOneAndLeavesItsWorkingFile) {
  std::ofstream(settings("wavetemp.ini")) << "[Playlist]\nTotalPlaylist=1\n1=Theirs\n";
  const int other = ::open(settings("wavetemp.ini.hold").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

  bool shown = false;
  run_dialog(cmd::deck1_playlist, [&](DialogUser& u) {
    shown = true;
    u.click(IDCANCEL);
  });
  EXPECT_FALSE(shown);
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_EQ(h.backend().message_boxes[0].text,
            "The playlists are being edited in another Sound Player window.");
  EXPECT_EQ(text("wavetemp.ini"), "[Playlist]\nTotalPlaylist=1\n1=Theirs\n");
  h.backend().dialog_scripts.clear();

  // The MIDI deck's working file is another: its dialog opens.
  run_dialog(cmd::midi_playlist, [&](DialogUser& u) {
    shown = true;
    u.click(IDCANCEL);
  });
  EXPECT_TRUE(shown);

  // Once the other dialog has closed, this console's opens, and its Cancel removes the file.
  ::close(other);
  shown = false;
  run_dialog(cmd::deck1_playlist, [&](DialogUser& u) {
    shown = true;
    u.click(IDCANCEL);
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(settings("wavetemp.ini")));
}

// While this console's dialog is open, its hold keeps another console out.
TEST_F(PlaylistHold, TheOpenDialogHoldsTheWorkingFile) {
  int answer = -2;
  run_dialog(cmd::deck2_playlist, [&](DialogUser& u) {
    const int other = ::open(settings("wavetemp.ini.hold").c_str(), O_RDWR | O_CLOEXEC);
    answer = other >= 0 ? ::flock(other, LOCK_EX | LOCK_NB) : -3;
    if (other >= 0) ::close(other);
    u.click(IDCANCEL);
  });
  EXPECT_EQ(answer, -1);
  // And lets go of it when it closes.
  const int other = ::open(settings("wavetemp.ini.hold").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
}

}  // namespace
