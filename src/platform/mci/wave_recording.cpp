/*
 * Turns the capture stream into a temporary WAV file in a given folder, with a second descriptor
 * holding a lock on it. begin() must succeed before anything else writes. drain() repeatedly reads
 * capture blocks, maps their channels, resamples them when the capture rate differs, and passes
 * them to write(). write() quantizes for integer formats, honours the limit, and refreshes the
 * header every half second of frames. finish(), abandon() and keep() each close the file and then
 * insert it into the content, delete it, or leave it on disk; snapshot() opens a reader partway
 * through.
 */
#include "platform/mci/wave_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/audio/engine.h"
#include "platform/mci/lost_recordings.h"
#include "platform/layer.h"

namespace mci {

namespace {

// Each read_capture call asks for at most this many frames, which is the size input_ is given.
constexpr std::size_t block = audio::max_render_frames;

}  // namespace

WaveRecording::WaveRecording(const WaveFormat& format, sf_count_t insert_at)
    : format_(format), insert_at_(insert_at) {}

WaveRecording::~WaveRecording() {
  if (file_) sf_close(file_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

MCIERROR WaveRecording::begin(const std::string& folder) {
  std::string pattern = folder + "/" + working_file_prefix + "XXXXXX" + working_file_suffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // The suffix length tells mkostemps how many trailing characters follow the XXXXXX it replaces.
  const int fd = ::mkostemps(name.data(), static_cast<int>(std::string(working_file_suffix).size()), O_CLOEXEC);
  if (fd < 0) return MCIERR_FILE_WRITE;
  path_ = name.data();
  // The lock lives on a second descriptor of the same open file, so it outlasts libsndfile's
  // and shows other consoles that this one still holds the file.
  lock_fd_ = ::dup(fd);
  if (lock_fd_ < 0 || !lock_working_file(lock_fd_)) {
    ::close(fd);
    ::unlink(path_.c_str());
    return MCIERR_FILE_WRITE;
  }
  ::fcntl(lock_fd_, F_SETFD, FD_CLOEXEC);
  SF_INFO info{};
  info.samplerate = format_.rate;
  info.channels = format_.channels;
  info.format = SF_FORMAT_WAV | format_.sndfile_subformat();
  // SF_TRUE lets libsndfile close fd along with file_, so only lock_fd_ needs closing here.
  file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file_) {
    ::close(fd);
    ::unlink(path_.c_str());
    return MCIERR_FILE_WRITE;
  }
  return 0;
}

void WaveRecording::discard_waiting_input() {
  const audio::Format in = audio::engine().capture_format();
  input_.resize(block * static_cast<std::size_t>(std::max(1, in.channels)));
  // Reads until the engine has nothing waiting; the data is thrown away.
  while (audio::engine().read_capture(input_.data(), block) > 0) {
  }
}

bool WaveRecording::write(const float* frames, std::size_t count) {
  // Example: with limit 1000, 900 frames written and 256 offered, only 100 are written. Once the
  // limit is reached, count becomes 0 and the call returns true, so a full recording is not taken
  // for a write failure.
  if (limit_ >= 0) count = static_cast<std::size_t>(std::clamp<sf_count_t>(limit_ - frames_, 0, static_cast<sf_count_t>(count)));
  if (count == 0) return true;
  sf_count_t written;
  if (format_.floating) {
    written = sf_writef_float(file_, frames, static_cast<sf_count_t>(count));
  } else {
    const std::size_t samples = count * static_cast<std::size_t>(format_.channels);
    if (quantized_.size() < samples) quantized_.resize(samples);
    quantize(frames, quantized_.data(), samples, format_.bits);
    written = sf_writef_int(file_, quantized_.data(), static_cast<sf_count_t>(count));
  }
  // Partial writes are still counted, so frames_ follows what libsndfile accepted.
  frames_ += std::max<sf_count_t>(0, written);
  if (written != static_cast<sf_count_t>(count)) return false;
  // A crash, a kill or a power cut loses at most the last half second: the header is
  // rewritten and the file flushed to the disk that often.
  if (frames_ - frames_at_header_ >= format_.rate / 2) {
    sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    ::fdatasync(lock_fd_);
    frames_at_header_ = frames_;
  }
  return true;
}

MCIERROR WaveRecording::drain(bool paused) {
  // After a failure, every later call returns the error without reading input; with no file there
  // is nothing to do.
  if (failed_ || !file_) return failed_ ? MCIERR_RECORDING_WRITE : 0;
  const audio::Format in = audio::engine().capture_format();
  // With no valid capture format yet, nothing is read.
  if (in.rate <= 0 || in.channels <= 0) return 0;
  const std::size_t in_ch = static_cast<std::size_t>(in.channels);
  const std::size_t out_ch = static_cast<std::size_t>(format_.channels);
  input_.resize(block * in_ch);
  mapped_.resize(block * out_ch);
  // The resampler is rebuilt whenever the capture rate changes. resampled_ holds one block's
  // output at the new ratio plus the flushed tail.
  if (in.rate != format_.rate && (!resampler_ || resampler_rate_ != in.rate)) {
    resampler_ = std::make_unique<audio::Resampler>(in.rate, format_.rate, format_.channels);
    resampler_rate_ = in.rate;
    resampled_.resize((block * static_cast<std::size_t>(format_.rate) / in.rate + 4096) * out_ch);
  }
  while (true) {
    const std::size_t n = audio::engine().read_capture(input_.data(), block);
    if (n == 0) break;
    // While paused, input is still read so that it does not pile up, but it is not written.
    if (paused) continue;
    audio::map_channels(input_.data(), in.channels, mapped_.data(), format_.channels, n);
    bool ok = true;
    if (in.rate == format_.rate) {
      ok = write(mapped_.data(), n);
    } else {
      std::size_t used = 0;
      while (ok && used < n) {
        std::size_t made = 0;
        const std::size_t took = resampler_->process(&mapped_[used * out_ch], n - used, resampled_.data(),
                                                     resampled_.size() / out_ch, &made);
        used += took;
        ok = write(resampled_.data(), made);
        // Stops when the resampler makes no progress, so the loop cannot spin.
        if (took == 0 && made == 0) break;
      }
    }
    if (!ok) {
      failed_ = true;
      return MCIERR_RECORDING_WRITE;
    }
  }
  return 0;
}

void WaveRecording::flush_resampler() {
  if (!resampler_ || failed_) return;
  std::size_t made = 0;
  do {
    // With no input, process() hands back the resampler's buffered tail; this repeats until it
    // yields nothing or a write fails.
    resampler_->process(nullptr, 0, resampled_.data(), resampled_.size() / format_.channels, &made);
  } while (made > 0 && write(resampled_.data(), made));
}

MCIERROR WaveRecording::finish(WaveContent& content) {
  if (!file_) return 0;
  flush_resampler();
  sf_close(file_);
  file_ = nullptr;
  // With nothing recorded, the file is removed and nothing is inserted.
  if (frames_ == 0) {
    abandon();
    return failed_ ? MCIERR_RECORDING_WRITE : 0;
  }
  MCIERROR error = 0;
  auto file = SoundFile::open(path_, true, &error);
  if (!file) {
    abandon();
    frames_ = 0;
    return MCIERR_FILE_WRITE;
  }
  // The lock descriptor passes to the SoundFile; -1 keeps the destructor and abandon() from
  // closing it.
  file->hold_lock(lock_fd_);
  lock_fd_ = -1;
  // The length is taken from the reopened file's header rather than from the frame counter.
  frames_ = file->info().frames;
  content.insert(insert_at_, file, frames_);
  return failed_ ? MCIERR_RECORDING_WRITE : 0;
}

void WaveRecording::abandon() {
  if (file_) sf_close(file_);  // writes the header: what was recorded is a whole WAV file
  file_ = nullptr;
  // At the end of the session the recording stays where the next start finds it.
  if (!path_.empty() && !platform::session_ending()) ::unlink(path_.c_str());
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

void WaveRecording::keep(bool paused) {
  if (file_) {
    // Input that is still waiting is written before the file is closed.
    drain(paused);
    flush_resampler();
    sf_close(file_);  // writes the final header
  }
  file_ = nullptr;
  if (lock_fd_ >= 0) {
    ::fsync(lock_fd_);
    ::close(lock_fd_);
  }
  lock_fd_ = -1;
}

std::shared_ptr<SoundFile> WaveRecording::snapshot(sf_count_t* frames, MCIERROR* error) {
  *frames = 0;
  if (!file_) return nullptr;
  sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  frames_at_header_ = frames_;
  if (frames_ == 0) {
    *error = 0;
    return nullptr;
  }
  auto file = SoundFile::open(path_, false, error);
  // The reader's length is capped at the frames counted so far.
  if (file) *frames = std::min<sf_count_t>(file->info().frames, frames_);
  return file;
}

}  // namespace mci
