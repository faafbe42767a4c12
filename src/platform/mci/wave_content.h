// What a waveaudio device holds: an edit list of pieces of sound files on disk (the file that
// was opened, and every recording made into it, each in a temporary file), read through
// libsndfile a block at a time, never loaded whole.
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/new_file.h"
#include "platform/win32.h"

namespace mci {

// The format of a device: what status reports and what save writes.
struct WaveFormat {
  int rate = 11025;  // a new recording starts as 11.025 kHz, 8-bit mono PCM
  int channels = 1;
  int bits = 8;
  // Samples held as IEEE floating point (bits 32 or 64), as a float file opened here is; a
  // save writes them back in that form, never through integers.
  bool floating = false;
  int block_align() const { return channels * bits / 8; }
  int bytes_per_second() const { return rate * block_align(); }
  int sndfile_subformat() const;
};

// One sound file that pieces point into. A temporary one (a recording) is deleted with it.
class SoundFile {
 public:
  static std::shared_ptr<SoundFile> open(const std::string& path, bool temporary, MCIERROR* error);
  ~SoundFile();
  const SF_INFO& info() const { return info_; }
  const std::string& path() const { return path_; }
  // Reads frames at `at` (file channels, interleaved); returns how many were read.
  sf_count_t read_float(sf_count_t at, float* out, sf_count_t frames);
  sf_count_t read_int(sf_count_t at, int* out, sf_count_t frames);
  sf_count_t read_double(sf_count_t at, double* out, sf_count_t frames);
  bool temporary() const { return temporary_; }
  // A temporary file keeps the lock that shows a console still holds it (see
  // lost_recordings.h); the descriptor is closed after the file is deleted.
  void hold_lock(int fd) { lock_fd_ = fd; }
  // Leaves a temporary file on disk when this goes (an exit that must keep the recording).
  void keep_on_disk() { temporary_ = false; }

 private:
  bool seek(sf_count_t at);
  std::string path_;
  bool temporary_ = false;
  int lock_fd_ = -1;
  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
  sf_count_t cursor_ = -1;
};

class WaveContent {
 public:
  sf_count_t length() const { return length_; }
  void clear() {
    pieces_.clear();
    length_ = 0;
  }
  void append(std::shared_ptr<SoundFile> file, sf_count_t start, sf_count_t frames);
  // Splits the list at `at` and puts the whole of `file` there.
  void insert(sf_count_t at, std::shared_ptr<SoundFile> file, sf_count_t frames);
  // Cuts `frames` frames out at `at`.
  void erase(sf_count_t at, sf_count_t frames);
  // Reads from the content at `at`, in the device's channel count; returns the frames read
  // (fewer at the end or when a file turned out shorter than its header said).
  sf_count_t read_float(sf_count_t at, float* out, sf_count_t frames);
  sf_count_t read_int(sf_count_t at, int* out, sf_count_t frames);
  sf_count_t read_double(sf_count_t at, double* out, sf_count_t frames);
  // The files of the pieces that are recordings (deleted with the content).
  std::vector<std::shared_ptr<SoundFile>> temporaries() const;

 private:
  struct Piece {
    std::shared_ptr<SoundFile> file;
    sf_count_t start;
    sf_count_t frames;
  };
  template <typename T>
  sf_count_t read(sf_count_t at, T* out, sf_count_t frames);
  std::vector<Piece> pieces_;
  sf_count_t length_ = 0;
};

// Float samples to the integer layout libsndfile writes from (full 32-bit scale), rounded to
// `bits` first so that a sample that came from a `bits`-bit file goes back exactly.
void quantize(const float* in, int* out, std::size_t count, int bits);

// Writes `frames` frames from `read` to `path` as a WAV in `format`: into a new file in the
// same folder (unnamed where the file system allows, so that a save cut short leaves nothing),
// flushed to the disk, then put in the path's place, so the file is either the old one or the
// whole new one. `read(Sample* buffer, frames_wanted)` returns frames read; Sample is int for
// PCM (exact at every bit depth) and double for floating-point samples.
template <typename Sample, typename Reader>
MCIERROR write_wav_atomically(const std::string& path, const WaveFormat& format, sf_count_t frames, Reader read);

// Refuses names that a command could not carry (quotes, control characters); 0 when fine.
MCIERROR check_file_name(const std::string& path);

// For the writer of the template above.
struct AtomicWav {
  MCIERROR begin(const std::string& path, const WaveFormat& format);
  bool write(const int* frames, sf_count_t count);
  bool write(const double* frames, sf_count_t count);
  MCIERROR commit();
  void abandon();
  ~AtomicWav() { abandon(); }
  std::string target;
  platform::NewFile out;
  SNDFILE* file = nullptr;
};

template <typename Sample, typename Reader>
MCIERROR write_wav_atomically(const std::string& path, const WaveFormat& format, sf_count_t frames, Reader read) {
  AtomicWav out;
  if (MCIERROR e = out.begin(path, format)) return e;
  std::vector<Sample> buffer(4096 * static_cast<std::size_t>(format.channels));
  sf_count_t done = 0;
  while (done < frames) {
    const sf_count_t want = std::min<sf_count_t>(4096, frames - done);
    const sf_count_t got = read(buffer.data(), want);
    if (got <= 0) break;
    if (!out.write(buffer.data(), got)) return MCIERR_FILE_NOT_SAVED;
    done += got;
  }
  return out.commit();
}

}  // namespace mci
