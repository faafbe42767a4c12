// Files and soundfonts that cannot be played: a clear MCI error at open, and the device
// opens again as soon as it is given something good.
#include "sequencer/sequencer_fixture.h"

#include <fstream>
#include <iterator>

namespace {

using SequencerBadInput = SequencerFixture;

std::vector<std::uint8_t> good_file() {
  TrackWriter t;
  t.note(0, 480, 60);
  return midi_file(0, 480, {t});
}

// Each bad file must fail with its own MCI error: a path that does not exist gives file-not-found,
// unreadable content gives invalid-file, and a folder gives a read error.
TEST_F(SequencerBadInput, UnplayableFilesAreRefusedWithAnError) {
  // Cutting the last 4 bytes leaves the track chunk's length pointing past the end of the file.
  auto truncated = good_file();
  truncated.resize(truncated.size() - 4);
  auto type2 = good_file();
  // Byte 9 is the low byte of the header's format field (after "MThd" and the 4-byte length), so
  // the file claims to be type 2.
  type2[9] = 2;
  const struct {
    const char* name;
    std::string path;
    MCIERROR error;
  } cases[] = {
      {"missing", (folder_ / "nothere.mid").string(), MCIERR_FILE_NOT_FOUND},
      {"text", write("text.mid", {'n', 'o', 't', ' ', 'm', 'i', 'd', 'i', '\n'}), MCIERR_INVALID_FILE},
      {"truncated", write("cut.mid", truncated), MCIERR_INVALID_FILE},
      {"type 2", write("type2.mid", type2), MCIERR_INVALID_FILE},
      {"a folder", folder_.string(), MCIERR_FILE_READ},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(open(c.path), c.error);
    // A refused open must leave nothing under the alias: if it did, the next case's open of
    // "mymidi" would collide with it.
    EXPECT_EQ(mciGetDeviceIDA("mymidi"), 0u);
  }
  // After all the refusals, the device still opens a playable file.
  EXPECT_EQ(open(write("good.mid", good_file())), 0u);
}

TEST_F(SequencerBadInput, AMissingOrBrokenSoundfontIsAnErrorAtOpen) {
  const std::string file = write("good.mid", good_file());
  // A RIFF header with a zero size and the "sfbk" form, and nothing after it.
  const std::string broken = write("broken.sf2", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 's', 'f', 'b', 'k'});
  // A whole soundfont whose samples end early: its headers promise more than the file holds.
  std::ifstream whole(soundfont, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  // Keeping the first half keeps the headers but drops samples they describe.
  bytes.resize(bytes.size() / 2);
  const std::string cut = write("cut.sf2", bytes);
  const struct {
    const char* name;
    std::string soundfont;
    MCIERROR error;
  } cases[] = {
      {"missing", (folder_ / "none.sf2").string(), MCIERR_DEVICE_NOT_INSTALLED},
      {"broken", broken, MCIERR_DRIVER},
      {"cut short", cut, MCIERR_DRIVER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The soundfont is read from the settings at each open, so each case points the entry at its
    // bad file before opening the same good MIDI file.
    WritePrivateProfileStringA("Devices", "SoundFont", c.soundfont.c_str(), "kelvox.ini");
    EXPECT_EQ(open(file), c.error);
  }
  // Putting the fixture's soundfont back makes the same open succeed, so the refusals came from
  // the soundfont alone.
  WritePrivateProfileStringA("Devices", "SoundFont", soundfont, "kelvox.ini");
  EXPECT_EQ(open(file), 0u);
}

}  // namespace
