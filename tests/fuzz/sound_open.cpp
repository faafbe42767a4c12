// Fuzzes opening a sound file the way a wave deck does (every format the reader knows: WAV,
// AIFF, AU, FLAC, Ogg and the rest) and reading it through the deck's content, whole, in float
// and in integer samples. A file is either refused with an MCI error or opened with a format a
// deck can play, and reading it never goes past the length it reported.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/mci/wave_content.h"

namespace {

using fuzz::check;

// Long files are read at their start and their end only: the fuzzer wants many short runs.
constexpr sf_count_t read_limit = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratch_folder("kelvox-sound-fuzz") + "/input";
  fuzz::write_file(path, data, size);
  MCIERROR error = 0;
  std::shared_ptr<mci::SoundFile> file = mci::SoundFile::open(path, false, &error);
  if (!file) {
    check(error != 0, "a refused file says why");
    return 0;
  }
  const SF_INFO& info = file->info();
  check(info.channels >= 1 && info.channels <= 32, "a channel count a deck can mix");
  check(info.samplerate >= 1000 && info.samplerate <= 768000, "a rate a deck can play");
  check(info.frames >= 0, "a length");

  mci::WaveContent content;
  content.append(file, 0, info.frames);
  check(content.length() == info.frames, "the content is the whole file");
  const sf_count_t block = 1024;
  std::vector<float> floats(static_cast<std::size_t>(block * info.channels));
  std::vector<int> ints(floats.size());
  auto read_from = [&](sf_count_t at) {
    for (sf_count_t done = 0; at < content.length() && done < read_limit; done += block, at += block) {
      const sf_count_t got = content.read_float(at, floats.data(), block);
      check(got >= 0 && got <= block && at + got <= content.length(), "float reads stay inside");
      const sf_count_t got_int = content.read_int(at, ints.data(), block);
      check(got_int >= 0 && got_int <= block, "integer reads stay inside");
      if (got < block) break;
    }
  };
  read_from(0);
  if (content.length() > read_limit) read_from(content.length() - read_limit);
  // Past the end there is nothing.
  check(content.read_float(content.length(), floats.data(), block) == 0, "nothing after the end");
  return 0;
}
