// The output straight to a PulseAudio server (or one that speaks its protocol), when one is
// running: a stream at the server's own rate with a large buffer, so that the server and the
// console wake seldom while music plays, emptied at once when the last sound stops and when a
// sound starts from silence, so that Play, Pause and Stop are heard at once. Internal to the
// SDL device, which uses it for output in place of SDL's own and falls back on SDL without it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/engine.h"

namespace audio {

class PulseOutput {
 public:
  virtual ~PulseOutput() = default;
  virtual Format format() const = 0;
  // Corked (idle) or running.
  virtual void set_idle(bool idle) = 0;
  // Drops what is queued in the server and not yet heard, and makes `change` (to the voices)
  // before anything new is rendered.
  virtual void restart(const std::function<void()>& change) = 0;
  // Frames given to the server and not yet heard.
  virtual std::uint64_t delay_frames() const = 0;
  // The most frames the server's queue holds.
  virtual std::uint64_t queue_frames() const = 0;
  // Runs `change` while nothing is rendered (the lock may be held already: it nests).
  virtual void locked(const std::function<void()>& change) = 0;
  // Makes `change` and writes again from the engine's output frame `frame` on, over what was
  // queued from there, when the listener is still `margin` frames or more before it (the
  // server takes back what its sink had taken of it); false, changing nothing, when it is not.
  // With `frames` (at least 1) less than what was queued from `frame`, only that many are
  // written again and the rest of the queue is dropped.
  virtual bool rewrite_from(std::uint64_t frame, std::uint64_t margin, const std::function<void()>& change,
                            std::uint64_t frames) = 0;
  // After the voices were fed: writes what was held back, and lengthens the queue once the
  // voices are fed far enough ahead to keep a long one full.
  virtual void top_up() = 0;
  // The server ended or dropped the stream. (A sink that goes away is not a loss: the server
  // moves the stream to its default sink itself.)
  virtual bool lost() const = 0;
};

// Connects to the server and opens a stream to its default sink, corked; null when there is no
// server or `sink` (empty: the default) cannot be had. The stream runs at the sink's own rate,
// or at `rate` when one is given (the server converts).
std::unique_ptr<PulseOutput> open_pulse_output(Engine& engine, const std::string& sink, int rate = 0);

// What a running server offers. Its default sink and source are missing when it has no device
// of that kind (the last one unplugged, an HDMI output whose monitor is off): SDL's own driver
// for the server must not be started then, as it cannot take a server without them.
struct PulseServer {
  bool running = false;
  bool has_sink = false;
  bool has_source = false;
};
// Asks the server (none is started for the asking); waits at most about two seconds.
PulseServer probe_pulse_server();

}  // namespace audio
