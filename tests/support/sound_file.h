// A short sound file for the console's tests: mono 16-bit PCM WAV at 44.1 kHz, every sample at
// one level (a file that plays, whose samples are easy to find in the output).
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

inline void write_level_wav(const std::string& path, int ms, short level = 8000) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return;
  std::vector<short> samples(static_cast<std::size_t>(44100) * ms / 1000, level);
  sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
}
