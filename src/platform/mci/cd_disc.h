// Access to an audio disc: a CD drive (libcdio), or a disc image: a cue sheet over raw sectors
// or sound files (an album rip), or a .toc or .nrg image (libcdio), with
// the image's tray simulated. The CD audio device asks for the drive's state several times a
// second, so state() is cheap; reading sectors happens on the CD reader's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace mci {

// Sectors of 1/75 s, each 588 stereo frames of 16-bit samples at 44100 Hz.
constexpr int cd_frames_per_sector = 588;
constexpr int cd_sectors_per_second = 75;
constexpr int cd_rate = 44100;
// A disc's addresses (MSF) count from the start of the lead-in's last two seconds.
constexpr int cd_msf_offset = 150;

struct CdTrack {
  int number = 0;
  std::int32_t start = 0;    // first sector (LSN)
  std::int32_t sectors = 0;  // up to the next track's start, or the lead-out
  bool audio = true;
};

struct CdToc {
  std::vector<CdTrack> tracks;  // in order; numbers are the disc's own (usually 1..n)
  std::int32_t leadout = 0;
  std::string catalog;  // the 13 digits of the media catalogue number; empty when none
  // CD-Text read with the table of contents (a drive's lead-in, or a cue sheet's TITLE lines):
  // the album's title and each track's, by track number; empty where the disc has none.
  std::string title;
  std::vector<std::string> track_titles;
  std::string track_title(int number) const {
    return number >= 0 && number < static_cast<int>(track_titles.size()) ? track_titles[static_cast<std::size_t>(number)]
                                                                           : std::string{};
  }
  const CdTrack* track(int number) const {
    for (const CdTrack& t : tracks)
      if (t.number == number) return &t;
    return nullptr;
  }
  // The track that holds `sector`, or the last track for the lead-out.
  const CdTrack* track_at(std::int32_t sector) const;
};

class Disc {
 public:
  enum class State { ready, no_disc, tray_open };
  virtual ~Disc() = default;
  virtual State state() = 0;
  // True once after the medium was changed (read the TOC again).
  virtual bool changed() = 0;
  virtual bool read_toc(CdToc* toc) = 0;
  virtual bool can_eject() = 0;
  // A drive, whose first read may wait seconds for the disc to spin up; an image reads at once.
  virtual bool spins() const { return false; }
  virtual bool open_tray() = 0;
  virtual bool close_tray() = 0;
  // Reads `count` sectors from `sector` as interleaved 16-bit stereo samples (host order).
  // Any thread; one reader at a time.
  virtual bool read(std::int32_t sector, int count, std::int16_t* samples) = 0;
};

// The disc named by "CD" in section "Devices" of kelvox.ini (an image or a drive's device),
// else the first CD drive. Null with *error when there is none or it cannot be opened.
std::unique_ptr<Disc> open_disc(MCIERROR* error);
// An image file or a drive's device path.
std::unique_ptr<Disc> open_disc_at(const std::string& path, MCIERROR* error);

// Turns libcdio's messages off; the default handler ends the process on an error message.
void quiet_cdio();

}  // namespace mci
