// A recording in progress: the capture stream converted to the device's format and written
// to a temporary WAV file on disk (never gathered in memory). Its header is brought up to date
// every half second, so the file on disk is a valid WAV holding all but the last moments even
// if the program dies. When it stops, the file is inserted into the content where the
// recording began.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/resampler.h"
#include "platform/mci/wave_content.h"

namespace mci {

class WaveRecording {
 public:
  WaveRecording(const WaveFormat& format, sf_count_t insert_at);
  ~WaveRecording();

  MCIERROR begin(const std::string& folder);
  // Drops what the input delivered before the recording began.
  void discard_waiting_input();
  // Writes what the input delivered since the last call (dropped while paused). A write
  // error (a full disk) returns MCIERR_RECORDING_WRITE; what was written stays.
  MCIERROR drain(bool paused);
  // Ends the recording and inserts it into `content` at insert_at().
  MCIERROR finish(WaveContent& content);
  // Ends it and deletes the file.
  void abandon();
  // Ends it and leaves the file on disk, whole and unlocked, for the next start to offer.
  void keep(bool paused);
  // A reader of what is recorded so far, for a save during the recording.
  std::shared_ptr<SoundFile> snapshot(sf_count_t* frames, MCIERROR* error);

  // A recording "to" a position: no more than `frames` are kept; full() once they are.
  void set_limit(sf_count_t frames) { limit_ = frames; }
  bool full() const { return limit_ >= 0 && frames_ >= limit_; }
  sf_count_t frames() const { return frames_; }
  sf_count_t insert_at() const { return insert_at_; }
  const std::string& path() const { return path_; }

 private:
  bool write(const float* frames, std::size_t count);
  void flush_resampler();

  WaveFormat format_;
  sf_count_t insert_at_;
  sf_count_t frames_ = 0;
  sf_count_t frames_at_header_ = 0;
  sf_count_t limit_ = -1;
  std::string path_;
  int lock_fd_ = -1;
  SNDFILE* file_ = nullptr;
  bool failed_ = false;
  std::unique_ptr<audio::Resampler> resampler_;
  int resampler_rate_ = 0;
  std::vector<float> input_;
  std::vector<float> mapped_;
  std::vector<float> resampled_;
  std::vector<int> quantized_;
};

}  // namespace mci
