#include "platform/audio/pulse_output.h"

#include <pulse/pulseaudio.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace audio {

namespace {

// Float samples (full scale 1) as 16-bit ones, rounded to the nearest step and held within range;
// eight at a time where the processor has the instructions.
void to_sixteen(const float* in, std::int16_t* out, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(32768.0f), low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
  for (; i + 8 <= count; i += 8) {
    const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(in + i), scale), low), high);
    const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(in + i + 4), scale), low), high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
  }
#endif
  for (; i < count; ++i) out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f)));
}

// What the server holds ahead of the speaker. How much room it waits for before it asks for
// more is left to the server: it then splits the buffer between the stream and the sink so that
// it wakes about half as often as with a request of a quarter of the buffer, for the same delay
// between a change (a volume step) and hearing it. (A request of half the buffer or more makes
// the server work many times harder.)
constexpr pa_usec_t buffer_usec = 400 * 1000;
// While the voices are fed far ahead (files read from a ring of a few seconds) and nothing
// changes, the queue is this long: the server splits it between the stream and the sink, whose
// turn is then about two seconds (most sinks go no further), and the server wakes a fraction as
// often. A change is still heard at once: the engine renders the
// queue again (see rewrite_from). A sound that starts from silence starts on the short queue,
// so that its first frames are not held up by the rendering of seconds ahead.
constexpr pa_usec_t long_usec = 4000 * 1000;
// The voices have this much ready when the queue is lengthened, and keep at least the second
// figure ready (after they were fed) while it stays long.
constexpr pa_usec_t lengthen_ready_usec = 800 * 1000;
constexpr pa_usec_t stay_ready_usec = 500 * 1000;
// The queue is short again once a voice has less than this left to render. On the long queue
// the render runs two to four seconds ahead of the listener, so the sink's last long turn is
// over, and it takes short ones, before that end is heard and answered.
constexpr pa_usec_t end_lead_usec = 1000 * 1000;
// How often the server's timing is asked at most, on the short and on the long queue (see
// ask_timing).
constexpr auto short_timing_every = std::chrono::seconds(1);
constexpr auto long_timing_every = std::chrono::seconds(8);
constexpr int channels = 2;

class Pulse final : public PulseOutput {
 public:
  Pulse(Engine& engine, int rate) : engine_(engine), forced_rate_(rate) {}
  ~Pulse() override { close(); }

  bool open(const std::string& sink) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Kelvox");
    if (!context_) return false;
    pa_context_set_state_callback(context_, &Pulse::signal_context, this);
    // No server is started for us: without one the program uses SDL's output.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa_threaded_mainloop_start(loop_) < 0) return false;
    Lock lock(loop_);
    while (true) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return false;
      pa_threaded_mainloop_wait(loop_);
    }
    // The sink's own rate, so that the server plays the stream as it is.
    const std::string name = sink.empty() ? "@DEFAULT_SINK@" : sink;
    if (!finish(pa_context_get_sink_info_by_name(context_, name.c_str(), &Pulse::sink_info, this)) || rate_ <= 0)
      return false;
    if (forced_rate_ > 0) rate_ = forced_rate_;
    // The sink's own sample format where it is 16-bit (most are): the server then mixes the
    // stream as it comes instead of converting every sample; the engine's floats are turned
    // into it here.
    const pa_sample_spec spec{sixteen_ ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate_),
                              channels};
    // The sound server's mixer shows a named music player (the icon comes from the
    // environment's PULSE_PROP_application.icon_name, which libpulse reads itself).
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    stream_ = pa_stream_new_with_proplist(context_, "Kelvox", &spec, nullptr, props);
    pa_proplist_free(props);
    if (!stream_) return false;
    pa_stream_set_state_callback(stream_, &Pulse::signal_stream, this);
    pa_stream_set_write_callback(stream_, &Pulse::writable, this);
    spec_ = spec;
    pa_buffer_attr attr = attr_of(buffer_usec);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(stream_, sink.empty() ? nullptr : sink.c_str(), &attr, flags, nullptr, nullptr) < 0)
      return false;
    while (true) {
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(state)) return false;
      pa_threaded_mainloop_wait(loop_);
    }
    // The short queue's start threshold stays when the queue is lengthened: a stream that runs
    // dry starts again as soon.
    if (const pa_buffer_attr* now = pa_stream_get_buffer_attr(stream_)) prebuf_ = now->prebuf;
    return true;
  }

  Format format() const override { return {rate_, channels}; }

  void set_idle(bool idle) override {
    Lock lock(loop_);
    if (idle == corked_) return;
    corked_ = idle;
    if (!idle) {
      // What was queued before the pause is stale: the next sound starts at once.
      shorten();
      flush();
      write(pa_stream_writable_size(stream_));
    }
    finish(pa_stream_cork(stream_, idle ? 1 : 0, &Pulse::operation_done, this));
  }

  void restart(const std::function<void()>& change) override {
    Lock lock(loop_);
    shorten();
    flush();
    change();
    write(pa_stream_writable_size(stream_));
  }

  bool rewrite_from(std::uint64_t frame, std::uint64_t margin, const std::function<void()>& change,
                    std::uint64_t frames) override {
    Lock lock(loop_);
    const std::uint64_t rendered = engine_.frames_rendered();
    // Only what was written since the last flush lies in the queue, as rendered.
    if (corked_ || frame < flushed_at_ || frame > rendered) return false;
    const std::uint64_t back = rendered - frame;
    if (back + margin > delay_frames()) return false;
    change();
    engine_.rewind(back);
    // Written over the old frames: the write index goes back to `frame` and on from there
    // (frames written again short of the old end leave the rest to be written over next).
    const std::size_t again_frames = static_cast<std::size_t>(std::min(back, frames));
    const std::int64_t seek = -static_cast<std::int64_t>(back * frame_bytes());
    const std::size_t bytes = again_frames * frame_bytes();
    if (bytes > 0) {
      std::vector<unsigned char> again(bytes);
      render(again.data(), again_frames);
      pa_stream_write(stream_, again.data(), bytes, nullptr, seek, PA_SEEK_RELATIVE);
    }
    timing_asked_ = {};
    write(pa_stream_writable_size(stream_));
    ask_timing();
    return true;
  }

  void top_up() override {
    Lock lock(loop_);
    if (corked_ || hold_) return;
    // The queue is short again while a voice's end comes near: what answers the end (the next
    // track) takes the place of what is queued after it, and the sink is then not far ahead.
    const std::size_t ready = engine_.frames_ready();
    const bool end_near = engine_.frames_to_end() < frames_of(end_lead_usec);
    if (long_ && (ready < frames_of(stay_ready_usec) || end_near)) shorten();
    write(pa_stream_writable_size(stream_));
    // (Only while a voice is fed from a ring: not on silence, nor on a voice wholly in memory.)
    if (!long_ && !end_near && ready != SIZE_MAX && ready >= frames_of(lengthen_ready_usec)) lengthen();
  }

  std::uint64_t queue_frames() const override { return frames_of(long_usec); }

  void locked(const std::function<void()>& change) override {
    Lock lock(loop_);
    change();
  }

  bool lost() const override {
    Lock lock(loop_);
    return pa_context_get_state(context_) != PA_CONTEXT_READY || pa_stream_get_state(stream_) != PA_STREAM_READY;
  }

  std::uint64_t delay_frames() const override {
    Lock lock(loop_);
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &usec, &negative) < 0 || negative) return 0;
    return usec * static_cast<std::uint64_t>(rate_) / 1000000;
  }

 private:
  // The mainloop's lock, held by every call from outside its thread.
  struct Lock {
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    pa_threaded_mainloop* loop_;
  };

  // Waits (the lock held) for an operation to end; false when it could not start.
  bool finish(pa_operation* op) {
    if (!op) return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(op);
    return true;
  }

  std::size_t frames_of(pa_usec_t usec) const { return static_cast<std::size_t>(usec * static_cast<std::uint64_t>(rate_) / 1000000); }

  pa_buffer_attr attr_of(pa_usec_t usec) const {
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(usec, &spec_));
    attr.prebuf = prebuf_;
    // The server's own request size: the sink takes the stream's data a turn at a time, and the
    // server asks for what a turn took in one piece.
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    return attr;
  }

  // The lock held: asks the server for a queue of `usec` (the answer is not waited for: what
  // is asked next of the stream comes after it).
  void ask_queue(pa_usec_t usec) {
    const pa_buffer_attr attr = attr_of(usec);
    if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr)) pa_operation_unref(op);
  }

  // The lock held: the queue goes long, filled first beyond the request, so that the sink's
  // longer turns find it full.
  void lengthen() {
    const std::uint64_t queued = delay_frames();
    const std::uint64_t want = frames_of(long_usec);
    long_ = true;
    if (queued < want) write(static_cast<std::size_t>(want - queued) * frame_bytes());
    ask_queue(long_usec);
    ask_timing_now();
  }

  // The lock held: back to the short queue (what is queued stays).
  void shorten() {
    if (!long_) return;
    long_ = false;
    ask_queue(buffer_usec);
    ask_timing_now();
  }

  // The lock held: drops what the server holds and has not played. Nothing is written while the
  // flush is on its way, so that nothing new is lost with it.
  void flush() {
    hold_ = true;
    finish(pa_stream_flush(stream_, &Pulse::operation_done, this));
    hold_ = false;
    flushed_at_ = engine_.frames_rendered();
    timing_asked_ = {};  // the next write asks: the server's indexes moved
  }

  // Mainloop thread (or the lock held): renders what the server has room for.
  void write(std::size_t bytes) {
    const std::size_t frame_bytes = this->frame_bytes();
    // On the long queue, only what the voices have ready: the rest when they have been fed.
    if (long_) bytes = std::min(bytes, std::min(engine_.frames_ready(), std::size_t{SIZE_MAX / 16}) * frame_bytes);
    const bool wrote_any = !hold_ && bytes >= frame_bytes;
    while (!hold_ && bytes >= frame_bytes) {
      void* data = nullptr;
      std::size_t size = bytes;
      if (pa_stream_begin_write(stream_, &data, &size) < 0 || !data || size < frame_bytes) return;
      size -= size % frame_bytes;
      render(data, size / frame_bytes);
      if (pa_stream_write(stream_, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      bytes -= size;
    }
    if (wrote_any) ask_timing();
  }

  // The lock held: the server's timing (what the listener has heard) is asked with a write, at
  // most once a second (on the long queue, every few turns of the sink: between two answers
  // libpulse follows the clock on from the last one), rather than on a timer of its own that
  // would wake the server.
  void ask_timing() {
    if (std::chrono::steady_clock::now() - timing_asked_ < (long_ ? long_timing_every : short_timing_every)) return;
    ask_timing_now();
  }

  // The lock held: asks the server's timing at once. After a change of the queue the sink takes
  // the stream in turns of another length, and the clock followed on from an earlier answer
  // puts the listener tens of milliseconds short of where it is: a join written by it would
  // land where the listener has already been.
  void ask_timing_now() {
    timing_asked_ = std::chrono::steady_clock::now();
    if (pa_operation* op = pa_stream_update_timing_info(stream_, nullptr, nullptr)) pa_operation_unref(op);
  }

  std::size_t frame_bytes() const { return channels * (sixteen_ ? sizeof(std::int16_t) : sizeof(float)); }

  // Renders `frames` frames in the stream's format into `data`.
  void render(void* data, std::size_t frames) {
    if (sixteen_) render_sixteen(static_cast<std::int16_t*>(data), frames);
    else engine_.render(static_cast<float*>(data), frames);
  }

  // Renders `frames` frames as 16-bit samples, a block of floats at a time, rounded to the
  // nearest step and held within range.
  void render_sixteen(std::int16_t* out, std::size_t frames) {
    while (frames > 0) {
      const std::size_t block = std::min(frames, scratch_frames);
      engine_.render(scratch_.data(), block);
      to_sixteen(scratch_.data(), out, block * channels);
      out += block * channels;
      frames -= block;
    }
  }

  void close() {
    if (loop_) pa_threaded_mainloop_stop(loop_);
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_threaded_mainloop_free(loop_);
  }

  static void signal_context(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Pulse*>(self)->loop_, 0);
  }
  static void signal_stream(pa_stream*, void* self) { pa_threaded_mainloop_signal(static_cast<Pulse*>(self)->loop_, 0); }
  static void operation_done(pa_stream*, int, void* self) {
    pa_threaded_mainloop_signal(static_cast<Pulse*>(self)->loop_, 0);
  }
  static void sink_info(pa_context*, const pa_sink_info* info, int eol, void* self) {
    auto* p = static_cast<Pulse*>(self);
    if (info && eol == 0) {
      p->rate_ = static_cast<int>(info->sample_spec.rate);
      p->sixteen_ = info->sample_spec.format == PA_SAMPLE_S16NE;
    }
    if (eol != 0) pa_threaded_mainloop_signal(p->loop_, 0);
  }
  static void writable(pa_stream*, std::size_t bytes, void* self) { static_cast<Pulse*>(self)->write(bytes); }

  Engine& engine_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  int rate_ = 0;
  const int forced_rate_;
  bool corked_ = true;
  bool long_ = false;  // under the mainloop's lock
  std::chrono::steady_clock::time_point timing_asked_{};
  pa_sample_spec spec_{};
  std::uint32_t prebuf_ = static_cast<std::uint32_t>(-1);
  bool hold_ = false;  // under the mainloop's lock
  std::uint64_t flushed_at_ = 0;  // the engine's output frame at the last flush
  bool sixteen_ = false;  // the stream carries 16-bit samples (the sink's own format)
  static constexpr std::size_t scratch_frames = 1024;
  std::array<float, scratch_frames * channels> scratch_{};  // mainloop thread (or its lock held)
};

}  // namespace

PulseServer probe_pulse_server() {
  struct Probe {
    PulseServer server;
    bool answered = false;
  } probe;
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop) return {};
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Kelvox");
  if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    constexpr int step_usec = 20 * 1000;
    pa_operation* asked = nullptr;
    for (int step = 0; step < 100 && !probe.answered; ++step) {
      const pa_context_state_t state = pa_context_get_state(context);
      if (!PA_CONTEXT_IS_GOOD(state)) break;
      if (state == PA_CONTEXT_READY && !asked) {
        probe.server.running = true;
        asked = pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* self) {
              auto* p = static_cast<Probe*>(self);
              p->answered = true;
              if (!info) return;
              p->server.has_sink = info->default_sink_name && *info->default_sink_name;
              p->server.has_source = info->default_source_name && *info->default_source_name;
            },
            &probe);
        if (!asked) break;
      }
      if (pa_mainloop_prepare(loop, step_usec) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
        break;
    }
    if (asked) pa_operation_unref(asked);
    pa_context_disconnect(context);
  }
  if (context) pa_context_unref(context);
  pa_mainloop_free(loop);
  return probe.server;
}

std::unique_ptr<PulseOutput> open_pulse_output(Engine& engine, const std::string& sink, int rate) {
  auto pulse = std::make_unique<Pulse>(engine, rate);
  if (!pulse->open(sink)) return nullptr;
  return pulse;
}

}  // namespace audio
