// Fuzzes opening a disc image by its cue sheet. The first byte of an input sets how many
// sectors the image's data file holds (0 to 63), the rest is the sheet. Opening either fails
// with an MCI error or gives a disc whose table of contents holds together (tracks in order,
// lengths that add up to the lead-out) and whose audio sectors can be asked for without harm.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/mci/cd_disc.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int sectors = data[0] % 64;
  // A new name for every input: an unchanged image that was refused is not read again.
  static unsigned long count = 0;
  const std::string base = fuzz::scratch_folder("kelvox-cue-fuzz") + "/disc" + std::to_string(++count);
  const std::string cue = base + ".cue";
  const std::string bin = base + ".bin";
  struct Remove {
    std::string a, b;
    ~Remove() {
      std::remove(a.c_str());
      std::remove(b.c_str());
    }
  } remove{cue, bin};
  {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sectors) * 2352);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    fuzz::write_file(bin, bytes.data(), bytes.size());
    fuzz::write_file(cue, data + 1, size - 1);
  }
  MCIERROR error = 0;
  std::unique_ptr<mci::Disc> disc = mci::open_disc_at(cue, &error);
  if (!disc) {
    check(error != 0, "a refused image says why");
    return 0;
  }
  check(disc->state() == mci::Disc::State::ready, "an opened image is ready");
  mci::CdToc toc;
  check(disc->read_toc(&toc), "an opened image has a table of contents");
  check(!toc.tracks.empty(), "at least one track");
  std::int64_t total = 0;
  for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
    const mci::CdTrack& t = toc.tracks[i];
    check(t.sectors >= 0 && t.start >= 0, "tracks have a place and a length");
    check(i == 0 || t.number == toc.tracks[i - 1].number + 1, "tracks numbered in order");
    check(toc.track_at(t.start) != nullptr, "a track holds its own start");
    total += t.sectors;
  }
  check(toc.tracks.front().start + total == toc.leadout, "the tracks reach the lead-out");
  // Reading never harms, whatever it returns: the first sectors of every track, and past the end.
  std::vector<std::int16_t> samples(2 * mci::cd_frames_per_sector * 2);
  for (const mci::CdTrack& t : toc.tracks) disc->read(t.start, 2, samples.data());
  disc->read(toc.leadout, 2, samples.data());
  // The simulated tray: opening it takes the disc out.
  check(disc->open_tray() && disc->state() == mci::Disc::State::tray_open, "the tray opens");
  check(!disc->read(0, 1, samples.data()), "no reading with the tray open");
  return 0;
}
