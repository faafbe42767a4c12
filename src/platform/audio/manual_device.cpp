// The manual device of the tests: time is the headless backend's virtual clock. Each clock step
// renders exactly the frames that belong to the elapsed time, counted from the device's start
// so that many small steps never drift, and feeds as many supplied input frames.
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/audio/device.h"
#include "platform/layer.h"

namespace audio {

namespace {

// Rendering and servicing alternate in chunks no larger than this, so the voices' rings (half
// a second) never run dry inside one clock step, however long the step.
constexpr std::size_t chunk_frames = 512;

class Manual final : public Device, public ManualDevice {
 public:
  Manual(int rate, int channels, std::uint64_t delay) : format_{rate, channels}, delay_(delay) {}
  ~Manual() override { stop_listening(); }

  // ---- Device ------------------------------------------------------------------------------
  bool open_output(Engine& engine, std::string*) override {
    engine_ = &engine;
    if (token_ < 0) {
      start_ms_ = platform::backend().now_ms();
      token_ = platform::add_clock_listener([this](std::uint32_t now) { advance_to(now); });
    }
    return true;
  }
  bool output_open() const override { return token_ >= 0; }
  Format output_format() const override { return format_; }
  void close_output() override { stop_listening(); }
  bool open_capture(Engine& engine, std::string* error) override {
    if (!output_open()) open_output(engine, error);
    capturing_ = true;
    input_lost_ = false;
    return true;
  }
  void close_capture() override { capturing_ = false; }
  Format capture_format() const override { return format_; }
  bool realtime() const override { return false; }
  // The listener hears each frame `delay_` frames after it was rendered, until a restart drops
  // what is queued (as a sound server's queue is flushed).
  void restart_output(const std::function<void()>& change) override {
    const std::uint64_t dropped = delay_frames();
    queued_from_.store(rendered_.load());
    if (keep_) {
      // Rendered output is what the listener hears, less what the restart drops.
      std::lock_guard lock(mutex_);
      const std::size_t n = std::min(output_.size(), static_cast<std::size_t>(dropped) * format_.channels);
      output_.resize(output_.size() - n);
    }
    change();
  }
  // Without a server's queue: what renders is heard at once.
  bool holds_ends() const override { return delay_ == 0; }
  // With one, what is queued and not heard can be rendered again, as a sound server takes back
  // what its queue holds.
  bool rewrites() const override { return delay_ > 0; }
  bool rewrite_from(std::uint64_t frame, std::uint64_t margin, const std::function<void()>& change,
                    std::uint64_t frames) override {
    const std::uint64_t rendered = engine_->frames_rendered();
    if (frame > rendered || rendered - frame + margin > delay_frames()) return false;
    const std::uint64_t back = rendered - frame;
    if (frames < back) return false;  // the clock renders every frame of its time
    change();
    engine_->rewind(back);
    const std::size_t ch = static_cast<std::size_t>(format_.channels);
    std::vector<float> again(static_cast<std::size_t>(back) * ch);
    for (std::size_t done = 0; done < back;) {
      const std::size_t n = std::min<std::size_t>(chunk_frames, back - done);
      engine_->render(&again[done * ch], n);
      done += n;
    }
    if (keep_) {
      std::lock_guard lock(mutex_);
      const std::size_t n = std::min(output_.size(), again.size());
      std::copy(again.end() - static_cast<std::ptrdiff_t>(n), again.end(), output_.end() - static_cast<std::ptrdiff_t>(n));
    }
    return true;
  }
  std::uint64_t delay_frames() const override {
    return std::min<std::uint64_t>(delay_, rendered_.load() - queued_from_.load());
  }
  std::uint64_t queue_frames() const override { return delay_; }
  bool output_lost() const override { return output_lost_; }
  bool capture_lost() const override { return input_lost_; }
  // The clock keeps running the service (and the capture) while no output renders.
  bool reopen_output(Engine&, Format format) override {
    if (!another_output_ || format.rate != format_.rate || format.channels != format_.channels) return false;
    output_lost_ = false;
    return true;
  }

  // ---- ManualDevice --------------------------------------------------------------------------
  Format format() const override { return format_; }
  std::vector<float> take_output() override {
    std::lock_guard lock(mutex_);
    return std::exchange(output_, {});
  }
  void keep_output(bool keep) override { keep_ = keep; }
  void supply_input(const std::vector<float>& frames) override {
    std::lock_guard lock(mutex_);
    input_.insert(input_.end(), frames.begin(), frames.end());
  }
  std::uint64_t frames_rendered() const override { return rendered_; }
  void unplug_output(bool another_remains) override {
    another_output_ = another_remains;
    output_lost_ = true;
  }
  void plug_output() override { another_output_ = true; }
  void unplug_input() override { input_lost_ = true; }

 private:
  void stop_listening() {
    if (token_ >= 0) platform::remove_clock_listener(token_);
    token_ = -1;
  }

  void advance_to(std::uint32_t now) {
    // The clock is unsigned milliseconds since the backend started; a step backwards is
    // ignored (a new test may restart the clock; it gets a new device).
    const std::uint32_t elapsed_ms = now - start_ms_;
    if (elapsed_ms > 0x80000000u) return;
    const std::uint64_t due = static_cast<std::uint64_t>(elapsed_ms) * format_.rate / 1000;
    const std::size_t ch = static_cast<std::size_t>(format_.channels);
    std::vector<float> chunk(chunk_frames * ch);
    std::vector<float> in(chunk_frames * ch);
    // The message loop has run since the last step: a told end had its answer.
    engine_->answer_chance_passed();
    while (rendered_ < due) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_frames, due - rendered_));
      engine_->service_all();
      // At the end of a voice its owner tells the end; the rest of this step's time is rendered
      // at the next step, after the console had its turn to answer (as a console answers within
      // the output's buffered time on the desktop), so that what it plays next follows at once.
      if (engine_->answer_due()) break;
      if (!output_lost_) {
        const std::size_t end = engine_->frames_to_end();
        if (end == 0) {
          engine_->service_all();
          if (engine_->answer_due()) break;
        } else {
          n = std::min(n, end);
        }
      }
      if (capturing_) {
        std::fill(in.begin(), in.end(), 0.0f);
        {
          std::lock_guard lock(mutex_);
          const std::size_t have = std::min(input_.size(), n * ch);
          std::copy_n(input_.begin(), have, in.begin());
          input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(have));
        }
        if (!input_lost_) engine_->capture(in.data(), n);
      }
      // A lost output renders nothing: its time passes unheard.
      if (!output_lost_) engine_->render(chunk.data(), n);
      else std::fill(chunk.begin(), chunk.end(), 0.0f);
      if (keep_) {
        std::lock_guard lock(mutex_);
        output_.insert(output_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n * ch));
      }
      rendered_ += n;
    }
    // Ends of ranges and the last captured frames are handled before the timers of this
    // moment run.
    engine_->service_all();
  }

  Format format_;
  Engine* engine_ = nullptr;
  int token_ = -1;
  std::uint32_t start_ms_ = 0;
  std::atomic<std::uint64_t> rendered_{0};
  std::atomic<std::uint64_t> queued_from_{0};
  const std::uint64_t delay_;
  bool capturing_ = false;
  std::atomic<bool> output_lost_{false};
  std::atomic<bool> another_output_{true};
  std::atomic<bool> input_lost_{false};
  bool keep_ = true;
  std::mutex mutex_;
  std::vector<float> output_;
  std::deque<float> input_;
};

}  // namespace

std::shared_ptr<ManualDevice> use_manual_device(int rate, int channels, std::uint64_t delay_frames) {
  auto device = std::make_unique<Manual>(rate, channels, delay_frames);
  Manual* raw = device.get();
  engine().replace_device(std::move(device));
  // The engine owns the device; the test's handle shares its life through an aliasing
  // pointer that keeps nothing alive: it is valid until the next device replaces this one.
  return std::shared_ptr<ManualDevice>(std::shared_ptr<ManualDevice>{}, raw);
}

void use_system_device() { engine().replace_device(make_sdl_device()); }

}  // namespace audio
