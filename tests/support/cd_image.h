// A disc image of tones (BIN/CUE) for the CD tests: every track and channel a tone of its own,
// exactly representable in 16 bits, so that what is played can be told apart sample by sample.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Sample `i` (from the track's start) of channel `c` of track `t`.
inline std::int16_t cd_sample(int t, std::int64_t i, int c) {
  return static_cast<std::int16_t>(
      std::lround(9000.0 * std::sin(0.003 * static_cast<double>(i) * (t + 1) * (c + 2)) + 500 * t - 300 * c));
}

struct ImageTrack {
  int sectors;  // 75 a second
  bool audio = true;
};

constexpr int cd_sector_frames = 588;

// Writes folder/name.bin and folder/name.cue; returns the sheet's path.
inline std::string write_cd_image(const std::string& folder, const std::string& name,
                                  const std::vector<ImageTrack>& tracks) {
  std::ofstream data(folder + "/" + name + ".bin", std::ios::binary);
  std::string cue = "FILE \"" + name + ".bin\" BINARY\n";
  int at = 0;
  std::vector<std::int16_t> sector(cd_sector_frames * 2);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    char line[128];
    std::snprintf(line, sizeof line, "  TRACK %02zu %s\n    INDEX 01 %02d:%02d:%02d\n", t + 1,
                  tracks[t].audio ? "AUDIO" : "MODE1/2352", at / 4500, at / 75 % 60, at % 75);
    cue += line;
    for (int s = 0; s < tracks[t].sectors; ++s) {
      for (int f = 0; f < cd_sector_frames; ++f)
        for (int c = 0; c < 2; ++c)
          sector[f * 2 + c] = cd_sample(static_cast<int>(t + 1), std::int64_t{s} * cd_sector_frames + f, c);
      // Little-endian on disc, as on this machine.
      data.write(reinterpret_cast<const char*>(sector.data()), static_cast<std::streamsize>(sector.size() * 2));
    }
    at += tracks[t].sectors;
  }
  const std::string sheet = folder + "/" + name + ".cue";
  std::ofstream(sheet) << cue;
  return sheet;
}

// The frames of `out` (interleaved stereo floats) from `from` on are track `t`'s own samples
// from `sample`, for `count`.
inline ::testing::AssertionResult plays_track(const std::vector<float>& out, std::size_t from, std::size_t count,
                                              int t, std::int64_t sample) {
  if (out.size() < (from + count) * 2) return ::testing::AssertionFailure() << "only " << out.size() / 2 << " frames";
  for (std::size_t i = 0; i < count; ++i)
    for (int c = 0; c < 2; ++c)
      if (out[(from + i) * 2 + c] != cd_sample(t, sample + static_cast<std::int64_t>(i), c) / 32768.0f)
        return ::testing::AssertionFailure() << "frame " << from + i << " channel " << c << " differs";
  return ::testing::AssertionSuccess();
}
