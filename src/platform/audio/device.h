// The sound device under the engine: SDL's audio on the desktop, or the manual device of the
// tests. Internal to the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/engine.h"

namespace audio {

class Device {
 public:
  virtual ~Device() = default;
  // Opens the output quiet: it calls engine.render once set_idle(false) starts it. An open
  // capture calls engine.capture at once.
  virtual bool open_output(Engine& engine, std::string* error) = 0;
  virtual bool output_open() const = 0;
  virtual Format output_format() const = 0;
  virtual void close_output() = 0;
  virtual bool open_capture(Engine& engine, std::string* error) = 0;
  virtual void close_capture() = 0;
  virtual Format capture_format() const = 0;
  // A real-time device needs the engine's service thread; the manual one services itself.
  virtual bool realtime() const = 0;
  // A real-time device that no clock paces (a file written as fast as it can be): it waits
  // for the service thread to feed the voices rather than play silence in their place.
  virtual bool paced() const { return true; }
  // Nothing plays or records: a device may stop calling back (and stop using the CPU).
  virtual void set_idle(bool idle) { (void)idle; }
  // Makes `change` to the voices where nothing queued for the speaker is left to hear: what
  // was queued is dropped, so that a sound that starts from silence is heard at once and one
  // that stops is silent at once.
  virtual void restart_output(const std::function<void()>& change) { change(); }
  // The output can wait at the end of a voice for the next one (see Engine::holds_ends): it has
  // no listener's clock to keep, or no queue between the render and the listener.
  virtual bool holds_ends() const { return false; }
  // Frames rendered that the listener has not heard yet.
  virtual std::uint64_t delay_frames() const { return 0; }
  // The most frames the output's queue holds between the render and the listener (0: no
  // queue that could be rendered again).
  virtual std::uint64_t queue_frames() const { return 0; }
  // Runs `change` while no render runs.
  virtual void locked(const std::function<void()>& change) { change(); }
  // The output can render again what it queued and the listener has not heard (see
  // rewrite_from).
  virtual bool rewrites() const { return false; }
  // Makes `change` to the voices and renders again from output frame `frame` on, in place of
  // what was queued from there (the engine's count of rendered frames moved back to `frame`),
  // when the listener is still at least `margin` frames before it; false, changing nothing,
  // when it cannot. With `frames` less than what was queued from there, only that many are
  // rendered again and the rest of the queue is dropped, where the output can.
  virtual bool rewrite_from(std::uint64_t frame, std::uint64_t margin, const std::function<void()>& change,
                            std::uint64_t frames = UINT64_MAX) {
    (void)frame;
    (void)margin;
    (void)change;
    (void)frames;
    return false;
  }
  // The service thread's round is over (the voices were fed): an output that renders ahead of
  // its requests renders what it held back for want of fed voices.
  virtual void top_up() {}

  // The open output or input went away (a headset unplugged, the sound server gone). The
  // engine asks in its service rounds while something plays or records.
  virtual bool output_lost() const { return false; }
  virtual bool capture_lost() const { return false; }
  // In place of a lost output: opens the system's default output at `format` (so the voices
  // play on unchanged), quiet until set_idle(false). False when there is none.
  virtual bool reopen_output(Engine& engine, Format format) {
    (void)engine;
    (void)format;
    return false;
  }
};

std::unique_ptr<Device> make_sdl_device();

}  // namespace audio
