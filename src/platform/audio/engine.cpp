#include "platform/audio/engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/audio/device.h"
#include "platform/audio/ring_buffer.h"

namespace audio {

namespace {

// The audio thread renders in blocks of at most this many frames, so that its scratch
// buffers are made once. Devices may ask for more; the engine loops.
constexpr std::size_t max_block = max_render_frames;
constexpr int max_channels = 8;
constexpr std::size_t max_voices = 32;
// A gain moves from silence to unity in this time: short enough to follow a held volume
// button, long enough that a step does not click.
constexpr double ramp_seconds = 0.005;
// The capture stream holds this much before the recorder must have drained it.
constexpr int capture_ring_seconds = 2;
// The service thread's round when something plays or records: the voices' rings hold several
// rounds. Ends of ranges are served on time by wake_at, not by this round.
constexpr auto service_period = std::chrono::milliseconds(100);
// After this long with nothing playing or recording the device may stop calling back.
constexpr auto idle_after = std::chrono::seconds(2);
// An output no clock paces waits this long for a voice that is fed no further before it mixes
// the voice's gap as silence (a device that is closing, a stopped source).
constexpr auto unfed_wait = std::chrono::milliseconds(100);
// Such an output waits at most this long at the end of a voice for its owner to tell the end
// and for the next voice to come.
constexpr auto answer_wait = std::chrono::milliseconds(100);
// With no voice at all, such an output rests at most this long per call.
constexpr std::chrono::microseconds max_silent_rest = std::chrono::milliseconds(50);
// Where the output can put the next voice in its queue at the frame after an end (see
// Device::rewrite_from), the end is told this long before the listener hears it: time for the
// console to answer (a few milliseconds when idle, about 20 on a busy machine: the notice
// through the message loop, the next play command and its first read) while the join is still
// ahead of the listener, and a notice still within a moment of the end for a caller that plays
// nothing next.
constexpr auto join_lead = std::chrono::milliseconds(30);
// The queue is rewritten only from a frame at least this far ahead of the listener.
constexpr auto rewrite_margin = std::chrono::milliseconds(5);
// Voices whose queued frames are kept for a rewrite (see State::Track); a voice beyond them
// plays on, but a change while it sounds is heard only after the queue.
constexpr std::size_t max_tracks = 4;

// A stereo gain that ramps toward its target on the audio thread.
struct Gain {
  std::atomic<float> target[2] = {1.0f, 1.0f};
  float current[2] = {1.0f, 1.0f};

  // Scales `count` interleaved frames in place (or adds them scaled into `into`).
  void apply(const float* in, float* into, bool add, std::size_t count, int channels,
             float step) noexcept {
    const float t0 = target[0].load(std::memory_order_relaxed);
    const float t1 = target[1].load(std::memory_order_relaxed);
    if (current[0] == t0 && current[1] == t1 && channels <= 2) {
      // At its target (nearly always): one pass the compiler can run several samples at a time.
      if (channels == 1) {
        if (add) {
          for (std::size_t i = 0; i < count; ++i) into[i] += in[i] * t0;
        } else {
          for (std::size_t i = 0; i < count; ++i) into[i] = in[i] * t0;
        }
      } else if (add) {
        for (std::size_t f = 0; f < count; ++f) {
          into[2 * f] += in[2 * f] * t0;
          into[2 * f + 1] += in[2 * f + 1] * t1;
        }
      } else if (t0 == 1.0f && t1 == 1.0f) {
        if (in != into) std::copy_n(in, count * 2, into);
      } else {
        for (std::size_t f = 0; f < count; ++f) {
          into[2 * f] = in[2 * f] * t0;
          into[2 * f + 1] = in[2 * f + 1] * t1;
        }
      }
      return;
    }
    for (std::size_t f = 0; f < count; ++f) {
      step_toward(t0, t1, step);
      for (int c = 0; c < channels; ++c) {
        const float g = current[channels == 1 ? 0 : (c & 1)];
        const std::size_t i = f * channels + c;
        into[i] = add ? into[i] + in[i] * g : in[i] * g;
      }
    }
  }

  // Moves the ramp on by `count` frames of silence, as apply would.
  void pass(std::size_t count, float step) noexcept {
    const float t0 = target[0].load(std::memory_order_relaxed);
    const float t1 = target[1].load(std::memory_order_relaxed);
    for (std::size_t f = 0; f < count && (current[0] != t0 || current[1] != t1); ++f)
      step_toward(t0, t1, step);
  }

  // One frame's move of the ramp toward (t0, t1).
  void step_toward(float t0, float t1, float step) noexcept {
    current[0] += std::clamp(t0 - current[0], -step, step);
    current[1] += std::clamp(t1 - current[1], -step, step);
  }
};

int mix_index(Group g) {
  switch (g) {
    case Group::synth: return 0;
    case Group::cd: return 2;
    default: return 1;
  }
}

}  // namespace

struct Engine::State {
  std::mutex device_mutex;  // opening and closing devices
  std::unique_ptr<Device> device;
  std::atomic<bool> realtime{false};
  std::atomic<bool> paced{true};
  Format out_format;

  std::array<std::atomic<Voice*>, max_voices> voices{};
  std::atomic<bool> in_render{false};
  std::atomic<std::uint64_t> render_count{0};
  std::atomic<std::uint64_t> rendered{0};  // output frames
  std::atomic<std::uint64_t> wake_frame{UINT64_MAX};
  std::atomic<bool> output_lost{false};  // and no other device took its place
  // The output frame up to which a voice that played to its end may still be queued.
  std::atomic<std::uint64_t> heard_by{0};
  // A told end waiting for its answer: at output frame answer_at, until a voice is added (or
  // the wait runs out).
  std::atomic<bool> answer_due{false};
  std::atomic<std::uint64_t> answer_at{0};
  std::array<Gain, group_count> gains;
  std::atomic<Effect*> effect{nullptr};
  std::array<std::vector<float>, 3> group_mix;
  std::vector<float> capture_scratch;

  // What a voice rendered into an output queue that can be rendered again (see
  // Device::rewrite_from), before the gains, kept as long as the listener may not have heard
  // it: a change (a gain, a voice that starts or stops while others sound) then renders the
  // queue again from just ahead of the listener and is heard at once, the voices' frames taken
  // from here rather than from the voices, which have moved on. Read and written by the render,
  // or while no render runs (Device::locked, a rewrite's or a restart's change).
  struct Track {
    bool used = false;
    Voice* voice = nullptr;  // null once the voice left with its last frames still queued
    int mix = 0;
    std::uint64_t start = 0;  // the output frame of the voice's first frame
    std::uint64_t first = 0;  // the output frames [first, end) are kept
    std::uint64_t end = 0;
    // Output frame f at (f % track_frames); left unwritten until used, so that the tracks cost
    // memory only for the voices that sound.
    std::unique_ptr<float[]> frames;
  };
  std::array<Track, max_tracks> tracks;
  std::size_t track_frames = 0;  // 0: nothing is kept
  int track_channels = 0;
  std::vector<float> voice_scratch;

  // Capture stream.
  FrameRing capture_ring;
  std::atomic<bool> capture_on{false};
  const void* capture_owner = nullptr;  // guarded by device_mutex
  std::atomic<const void*> capture_lost_owner{nullptr};
  Format in_format;

  // Clients and the service thread.
  std::mutex clients_mutex;
  std::vector<Client*> clients;
  std::thread service_thread;
  std::mutex wake_mutex;
  std::condition_variable wake_cv;
  std::condition_variable served_cv;  // after each round of the service thread
  std::uint64_t rounds = 0;           // under wake_mutex
  bool wake_flag = false;
  bool stop_service = false;
  std::chrono::steady_clock::time_point last_busy;

  State() {
    for (auto& v : voices) v.store(nullptr);
  }

  // The mixing buffers, made when a device first opens (before it calls back): a console that
  // plays nothing keeps none.
  void make_buffers() {
    if (!capture_scratch.empty()) return;
    for (auto& m : group_mix) m.assign(max_block * max_channels, 0.0f);
    capture_scratch.assign(max_block * max_channels, 0.0f);
  }

  bool audible() const {
    for (auto& v : voices) {
      Voice* voice = v.load();
      if (voice && voice->audible()) return true;
    }
    return false;
  }

  // The least of a count the voices give (SIZE_MAX without voices).
  std::size_t least(std::size_t (Voice::*count)() const noexcept) const {
    std::size_t least = SIZE_MAX;
    for (auto& v : voices) {
      Voice* voice = v.load();
      if (voice) least = std::min(least, (voice->*count)());
    }
    return least;
  }
  // The fewest frames a voice has ready, SIZE_MAX when none waits for its feeding.
  std::size_t fewest_ready() const { return least(&Voice::ready); }
  // The fewest frames before a voice's end (0: a voice has mixed its last frame).
  std::size_t nearest_end() const { return least(&Voice::ends_after); }

  bool any_voice() const {
    for (auto& v : voices)
      if (v.load()) return true;
    return false;
  }

  bool busy() const { return capture_on.load() || any_voice(); }

  // Keeps what the voices render for an output whose queue holds `queue` frames (0: nothing);
  // the stores are made here, when the output opens, never in the render.
  void keep_tracks(std::uint64_t queue, int channels) {
    // The queue, and the blocks a render may add between a check and a rewrite.
    const std::size_t frames = queue == 0 ? 0 : static_cast<std::size_t>(queue) + 4 * max_block;
    if (frames == track_frames && channels == track_channels) return;
    track_frames = frames;
    track_channels = channels;
    for (auto& t : tracks) {
      t.used = false;
      t.frames.reset(frames == 0 ? nullptr : new float[frames * static_cast<std::size_t>(channels)]);
    }
    voice_scratch.assign(frames == 0 ? 0 : max_block * max_channels, 0.0f);
  }

  // The track a voice renders into, made at its first render (at output frame `at`); null
  // when none is free or nothing is kept.
  Track* track_of(Voice* voice, std::uint64_t at) {
    if (track_frames == 0) return nullptr;
    Track* free = nullptr;
    for (auto& t : tracks) {
      if (t.used && t.voice == voice) return &t;
      if (!t.used && !free) free = &t;
    }
    if (!free) return nullptr;
    free->used = true;
    free->voice = voice;
    free->mix = mix_index(voice->group());
    free->start = free->first = free->end = at;
    return free;
  }

  // A voice left: what it queued is dropped, or kept to be heard (`keep_queued`).
  void leave_track(Voice* voice, bool keep_queued) {
    for (auto& t : tracks) {
      if (!t.used || t.voice != voice) continue;
      if (keep_queued) t.voice = nullptr;
      else t.used = false;
    }
  }

  // Nothing that was queued is heard any more (the queue was dropped).
  void forget_tracks() {
    for (auto& t : tracks) t.used = false;
  }

  // Every sounding voice, and every one that left with frames still queued, can be rendered
  // again from output frame `frame` on out of its track.
  bool replayable_from(std::uint64_t frame) const {
    for (auto& slot : voices) {
      Voice* voice = slot.load();
      if (!voice) continue;
      bool kept = false;
      for (auto& t : tracks)
        if (t.used && t.voice == voice) kept = t.first <= frame || t.first == t.start;
      if (!kept) return false;
    }
    for (auto& t : tracks)
      if (t.used && !t.voice && t.end > frame && t.first > frame && t.first != t.start) return false;
    return true;
  }

  // Audio thread: adds the frames track `t` holds for output frames [at, at + frames) into
  // `mix` (none before its voice's first frame); how many frames from `at` on it held.
  std::size_t replay(const Track& t, std::uint64_t at, std::size_t frames, float* mix, int ch) const {
    if (at >= t.end) return 0;
    const std::size_t held = static_cast<std::size_t>(std::min<std::uint64_t>(frames, t.end - at));
    for (std::uint64_t f = std::max(at, t.first); f < at + held; ++f) {
      const float* from = &t.frames[(f % track_frames) * static_cast<std::size_t>(ch)];
      float* into = mix + (f - at) * static_cast<std::size_t>(ch);
      for (int c = 0; c < ch; ++c) into[c] += from[c];
    }
    return held;
  }

  // Audio thread: keeps `frames` frames the voice of track `t` rendered, which follow its end.
  void keep(Track& t, const float* frames, std::size_t count, int ch) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t f = t.end + i;
      std::copy_n(frames + i * static_cast<std::size_t>(ch), ch, &t.frames[(f % track_frames) * static_cast<std::size_t>(ch)]);
    }
    t.end += count;
    if (t.end - t.first > track_frames) t.first = t.end - track_frames;
  }
};

Engine::Engine() : s_(std::make_unique<State>()) {}

Engine::~Engine() { shutdown(); }

Engine& engine() {
  // Never destroyed: at exit other statics (the clock listeners, SDL) may already be gone.
  // A program that played closes its MCI devices and calls shutdown() before it returns.
  static Engine* instance = new Engine;
  return *instance;
}

bool Engine::start_output(std::string* error) {
  std::lock_guard lock(s_->device_mutex);
  s_->make_buffers();
  if (!s_->device) s_->device = make_sdl_device();
  if (s_->output_lost) {
    // The output went away earlier: try the default device again, as it was.
    if (!s_->device->reopen_output(*this, s_->out_format)) {
      if (error) *error = "the sound output device went away";
      return false;
    }
    s_->output_lost = false;
    s_->keep_tracks(s_->device->rewrites() ? s_->device->queue_frames() : 0, s_->out_format.channels);
    s_->device->set_idle(false);
  } else if (!s_->device->output_open()) {
    // Nothing is playing yet: the gains start where the mixer has set them, without a ramp.
    for (auto& g : s_->gains) {
      g.current[0] = g.target[0].load();
      g.current[1] = g.target[1].load();
    }
    if (!s_->device->open_output(*this, error)) return false;
    // The device opens quiet; it starts calling back only once the format is known here.
    s_->out_format = s_->device->output_format();
    s_->keep_tracks(s_->device->rewrites() ? s_->device->queue_frames() : 0, s_->out_format.channels);
    s_->device->set_idle(false);
  } else if (s_->out_format.rate == 0) {
    // Opened by the capture (the manual device runs both from one clock).
    s_->out_format = s_->device->output_format();
    s_->device->set_idle(false);
  }
  start_service_locked();
  return true;
}

void Engine::start_service_locked() {
  s_->realtime = s_->device->realtime();
  s_->paced = true;
  if (!s_->realtime) return;
  if (!s_->service_thread.joinable()) {
    {
      std::lock_guard wl(s_->wake_mutex);
      s_->stop_service = false;
    }
    s_->last_busy = std::chrono::steady_clock::now();
    s_->service_thread = std::thread([this] { service_loop(); });
  }
  // The render may wait for the service thread only once there is one.
  s_->paced = s_->device->paced();
}

void Engine::service_loop() {
  std::unique_lock lock(s_->wake_mutex);
  bool idle = false;
  while (!s_->stop_service) {
    const bool busy = s_->busy();
    if (busy) s_->last_busy = std::chrono::steady_clock::now();
    if (busy || std::chrono::steady_clock::now() - s_->last_busy < idle_after) {
      auto wait = std::chrono::duration_cast<std::chrono::microseconds>(service_period);
      const std::uint64_t due = s_->wake_frame.load();
      if (due != UINT64_MAX && s_->out_format.rate > 0) {
        lock.unlock();
        const std::uint64_t played = frames_played();
        lock.lock();
        const std::uint64_t ahead = due > played ? due - played : 0;
        wait = std::min(wait, std::chrono::microseconds(ahead * 1000000 / static_cast<std::uint64_t>(s_->out_format.rate)));
      }
      if (wait.count() > 0)
        s_->wake_cv.wait_for(lock, wait, [this] { return s_->wake_flag || s_->stop_service; });
    } else {
      // Nothing plays or records: let the device rest and sleep until someone wakes us.
      if (!idle) {
        lock.unlock();
        {
          std::lock_guard dl(s_->device_mutex);
          if (s_->device && !s_->busy()) s_->device->set_idle(true);
        }
        lock.lock();
        idle = true;
      }
      s_->wake_cv.wait(lock, [this] { return s_->wake_flag || s_->stop_service; });
    }
    s_->wake_flag = false;
    if (s_->stop_service) break;
    lock.unlock();
    if (idle && s_->busy()) {
      std::lock_guard dl(s_->device_mutex);
      if (s_->device) s_->device->set_idle(false);
    }
    if (s_->busy()) idle = false;
    // Whoever still waits for a frame asks again in its service.
    s_->wake_frame.store(UINT64_MAX);
    service_all();
    {
      std::lock_guard dl(s_->device_mutex);
      if (s_->device) s_->device->top_up();
    }
    lock.lock();
    ++s_->rounds;
    s_->served_cv.notify_all();
  }
}

// Audio thread: while it sleeps in a wait (for the service thread, for an answer), the render
// holds no voice, so that removing one does not wait for it (the end of a voice is told from the
// service thread, which removes the voice before the answer can come). Voices are looked at only
// outside such a sleep.
class Engine::OutsideVoices {
 public:
  explicit OutsideVoices(State& s) : s_(s) { s_.in_render.store(false); }
  ~OutsideVoices() { s_.in_render.store(true); }
  OutsideVoices(const OutsideVoices&) = delete;
  OutsideVoices& operator=(const OutsideVoices&) = delete;

 private:
  State& s_;
};

// Audio thread, on an output no clock paces: rather than mix silence for a voice that has not
// been fed `frames` yet, the service thread is woken and waited for, as long as it moves the
// voices on.
void Engine::wait_for_voices(std::size_t frames) {
  std::size_t have = s_->fewest_ready();
  auto moved = std::chrono::steady_clock::now();
  while (have < frames) {
    {
      OutsideVoices outside(*s_);
      std::unique_lock lock(s_->wake_mutex);
      if (s_->stop_service) return;
      const std::uint64_t seen = s_->rounds;
      s_->wake_flag = true;
      s_->wake_cv.notify_one();
      s_->served_cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return s_->rounds != seen || s_->stop_service; });
    }
    const std::size_t now = s_->fewest_ready();
    if (now > have) moved = std::chrono::steady_clock::now();
    else if (std::chrono::steady_clock::now() - moved > unfed_wait) return;
    have = now;
  }
}

// Audio thread, on an output no clock paces, with no voice to mix: the silence goes out at
// about the pace a clock would give it rather than as fast as the output takes it, until a
// voice comes.
void Engine::rest_while_silent(std::size_t frames) {
  const int rate = std::max(1, s_->out_format.rate);
  const auto span = std::chrono::microseconds(static_cast<std::int64_t>(frames) * 1000000 / rate);
  OutsideVoices outside(*s_);
  std::unique_lock lock(s_->wake_mutex);
  s_->served_cv.wait_for(lock, std::min(span, max_silent_rest), [this] { return s_->any_voice() || s_->stop_service; });
}

// Audio thread, on an output no clock paces: at a voice's end, the owner is woken to tell the
// end and the output waits for its answer (a voice added), or at most a moment. Once the end
// is told, a round of the service thread does not end the nap, only the answer: else the two
// threads would hand the lock to and fro as fast as they can until the answer or the moment
// is over.
void Engine::wait_for_answer() {
  const auto since = std::chrono::steady_clock::now();
  for (;;) {
    const bool untold = s_->nearest_end() == 0;
    if (!(untold || s_->answer_due.load()) || std::chrono::steady_clock::now() - since >= answer_wait) break;
    OutsideVoices outside(*s_);
    std::unique_lock lock(s_->wake_mutex);
    if (s_->stop_service) return;
    s_->wake_flag = true;
    s_->wake_cv.notify_one();
    if (untold) s_->served_cv.wait_for(lock, std::chrono::milliseconds(2));
    else s_->served_cv.wait_for(lock, std::chrono::milliseconds(2), [this] { return !s_->answer_due.load() || s_->stop_service; });
  }
  s_->answer_due = false;
}

bool Engine::holds_ends() const {
  std::lock_guard lock(s_->device_mutex);
  return s_->device && s_->device->holds_ends();
}

bool Engine::end_due(std::uint64_t end) {
  std::uint64_t lead = 0;
  {
    std::lock_guard lock(s_->device_mutex);
    if (!s_->device) return true;
    if (s_->device->holds_ends()) return true;
    if (s_->device->rewrites()) lead = frames_of(join_lead);
  }
  if (frames_played() + lead >= end) return true;
  wake_at(end - lead);
  return false;
}

void Engine::end_told(std::uint64_t frame) {
  s_->answer_at = frame;
  s_->answer_due = true;
}

std::uint64_t Engine::frames_of(std::chrono::microseconds span) const {
  return static_cast<std::uint64_t>(span.count()) * static_cast<std::uint64_t>(std::max(0, s_->out_format.rate)) / 1000000;
}

void Engine::rewind(std::uint64_t frames) { s_->rendered.fetch_sub(std::min(frames, s_->rendered.load())); }

bool Engine::answer_pending() const { return s_->answer_due.load() && s_->answer_at.load() >= frames_played(); }

std::size_t Engine::frames_to_end() const { return s_->nearest_end(); }
bool Engine::answer_due() const { return s_->answer_due.load(); }
void Engine::answer_chance_passed() { s_->answer_due = false; }

bool Engine::output_lost() const { return s_->output_lost.load(); }

bool Engine::capture_lost(const void* owner) const { return owner && s_->capture_lost_owner.load() == owner; }

// Service: a device that went away is replaced by the default one, or the voices and the
// recorder are told (through output_lost and capture_lost) so that they end what they do.
void Engine::check_devices() {
  std::lock_guard dl(s_->device_mutex);
  Device* device = s_->device.get();
  if (!device) return;
  if (!s_->output_lost && s_->out_format.rate > 0 && device->output_open() && device->output_lost()) {
    if (device->reopen_output(*this, s_->out_format)) {
      // The other output may keep a queue where the lost one had none.
      s_->keep_tracks(device->rewrites() ? device->queue_frames() : 0, s_->out_format.channels);
      device->set_idle(false);
    }
    else s_->output_lost = true;
  }
  if (s_->capture_on && device->capture_lost()) {
    s_->capture_on = false;
    s_->capture_lost_owner = s_->capture_owner;
  }
}

bool Engine::output_running() const {
  std::lock_guard lock(s_->device_mutex);
  return s_->device && s_->device->output_open();
}

Format Engine::output_format() const { return s_->out_format; }

bool Engine::virtual_time() const {
  std::lock_guard lock(s_->device_mutex);
  return s_->device && !s_->device->realtime();
}

void Engine::add_voice(Voice* voice) {
  auto insert = [&] {
    for (auto& slot : s_->voices) {
      Voice* expected = nullptr;
      if (slot.compare_exchange_strong(expected, voice)) break;
    }
  };
  {
    std::lock_guard dl(s_->device_mutex);
    if (s_->device) s_->device->set_idle(false);
    // The answer to a told end follows the last frame before it, which is still queued: where
    // the output waits at the end, it is simply the next voice; where the output has queued
    // after the end, the voice takes the place of what was queued there if the listener has
    // not reached it. A sound that starts from silence does not wait behind the silence queued
    // before it; one that joins others that sound is heard just ahead of the listener, where
    // the queue can be rendered again with it, else after what is queued.
    // The answer is over only once the voice is in: an output waiting for it goes on then.
    const bool answering = s_->answer_due.load();
    const std::uint64_t at = s_->answer_at.load();
    // The queue rendered again from output frame `from` with the voice in. A voice not fed as
    // far as the queue reaches (a long queue, or a long voice) is rendered as far as it is, and
    // the rest of the queue dropped, where the output can.
    auto requeue_with_voice = [&](std::uint64_t from) {
      const std::uint64_t margin = frames_of(rewrite_margin);
      const std::size_t ready = voice->ready();
      return (fed_for_rewrite(voice, from) && requeue_locked(from, insert)) ||
             (ready > margin && requeue_locked(from, insert, ready - margin));
    };
    if (!s_->device) {
      insert();
    } else if (s_->audible()) {
      if (!requeue_with_voice(answering ? std::max(at, ahead_locked()) : ahead_locked())) insert();
    } else if (answering && s_->device->holds_ends() && at >= s_->rendered.load()) {
      insert();
    } else if (!(answering && requeue_with_voice(at))) {
      s_->device->restart_output([&] {
        s_->forget_tracks();
        insert();
      });
    }
    s_->answer_due = false;
  }
  wake();
  s_->served_cv.notify_all();  // an unpaced output resting in silence mixes it at once
}

// The voice answering an end at output frame `at` has the frames to render again from there
// (what the output queued after the end, and a little more) ready: else it would be rendered
// with holes, and it starts from silence instead.
bool Engine::fed_for_rewrite(const Voice* voice, std::uint64_t at) const {
  const std::uint64_t rendered = s_->rendered.load();
  const std::uint64_t again = rendered > at ? rendered - at : 0;
  return voice->ready() >= again + frames_of(rewrite_margin);
}

// Under the device mutex: renders what is queued again from output frame `from` on, after
// `change`, the voices' frames out of their tracks; false, changing nothing, where the output
// or the tracks cannot.
bool Engine::requeue_locked(std::uint64_t from, const std::function<void()>& change, std::uint64_t frames) {
  Device* device = s_->device.get();
  if (!device || s_->track_frames == 0 || !device->rewrites()) return false;
  bool done = false;
  device->locked([&] {
    done = s_->replayable_from(from) && device->rewrite_from(from, frames_of(rewrite_margin), change, frames);
  });
  return done;
}

std::size_t Engine::frames_ready() const { return s_->fewest_ready(); }

// Under the device mutex: the first output frame that a rewrite may still change.
std::uint64_t Engine::ahead_locked() const {
  const std::uint64_t rendered = s_->rendered.load();
  const std::uint64_t delay = s_->device ? s_->device->delay_frames() : 0;
  return (rendered > delay ? rendered - delay : 0) + 2 * frames_of(rewrite_margin);
}

void Engine::requeue() {
  std::lock_guard dl(s_->device_mutex);
  if (s_->audible()) requeue_locked(ahead_locked(), [] {});
}

void Engine::wake_at(std::uint64_t frame) {
  std::uint64_t seen = s_->wake_frame.load();
  while (frame < seen && !s_->wake_frame.compare_exchange_weak(seen, frame)) {
  }
}

std::uint64_t Engine::frames_rendered() const { return s_->rendered.load(std::memory_order_acquire); }

std::uint64_t Engine::frames_played() const {
  const std::uint64_t rendered = frames_rendered();
  std::uint64_t delay = 0;
  {
    std::lock_guard dl(s_->device_mutex);
    if (s_->device) delay = s_->device->delay_frames();
  }
  return rendered > delay ? rendered - delay : 0;
}

void Engine::remove_voice(Voice* voice, bool keep_queued) {
  for (auto& slot : s_->voices) {
    Voice* expected = voice;
    slot.compare_exchange_strong(expected, nullptr);
  }
  // The audio thread reads a slot only between raising and lowering in_render; if it is
  // inside a render now, wait until that render is over. A render that starts later sees the
  // empty slot (all these atomics are sequentially consistent).
  if (s_->in_render.load()) {
    const std::uint64_t seen = s_->render_count.load();
    while (s_->in_render.load() && s_->render_count.load() == seen) std::this_thread::yield();
  }
  {
    // What is left of it in the device's queue is not heard: dropped with the whole queue when
    // nothing else sounds, else rendered again without it. What is left of a voice that played
    // to its end is heard.
    std::lock_guard dl(s_->device_mutex);
    if (s_->device && !keep_queued && !s_->audible()) {
      s_->device->restart_output([this] { s_->forget_tracks(); });
    } else if (s_->device && s_->track_frames != 0) {
      auto leave = [&] { s_->leave_track(voice, keep_queued); };
      if (keep_queued || !requeue_locked(ahead_locked(), leave)) s_->device->locked(leave);
    }
  }
  if (!keep_queued) return;
  // Its last frames lie at or before what has been rendered (the service thread and the
  // control thread may both get here: the mark only moves on).
  const std::uint64_t rendered = s_->rendered.load();
  std::uint64_t seen = s_->heard_by.load();
  while (rendered > seen && !s_->heard_by.compare_exchange_weak(seen, rendered)) {
  }
}

void Engine::let_sound_end() {
  {
    std::lock_guard dl(s_->device_mutex);
    if (!s_->device || !s_->device->realtime() || !s_->device->output_open() || s_->output_lost) return;
  }
  const std::uint64_t played = frames_played();
  const std::uint64_t last = s_->heard_by.load();
  if (played >= last) return;
  // As long as the frames still queued take, and a moment for the server to tell it.
  const auto span = std::chrono::microseconds((last - played) * 1000000 / static_cast<std::uint64_t>(std::max(1, s_->out_format.rate)));
  const auto until = std::chrono::steady_clock::now() + span + std::chrono::milliseconds(200);
  while (frames_played() < last && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void Engine::add_client(Client* client) {
  std::lock_guard lock(s_->clients_mutex);
  s_->clients.push_back(client);
}

void Engine::remove_client(Client* client) {
  std::lock_guard lock(s_->clients_mutex);
  std::erase(s_->clients, client);
}

void Engine::wake() {
  {
    std::lock_guard lock(s_->wake_mutex);
    s_->wake_flag = true;
  }
  s_->wake_cv.notify_one();
}

void Engine::service_all() {
  check_devices();
  std::lock_guard lock(s_->clients_mutex);
  for (Client* c : s_->clients) c->service();
}

bool Engine::start_capture(const void* owner, std::string* error) {
  std::lock_guard lock(s_->device_mutex);
  s_->make_buffers();
  if (s_->capture_owner && s_->capture_owner != owner) {
    if (error) *error = "the sound input is in use";
    return false;
  }
  if (!s_->device) s_->device = make_sdl_device();
  if (s_->capture_owner == owner && s_->capture_on) return true;
  s_->capture_on = false;
  s_->capture_lost_owner = nullptr;
  if (!s_->device->open_capture(*this, error)) return false;
  s_->in_format = s_->device->capture_format();
  s_->capture_ring.reset(static_cast<std::size_t>(s_->in_format.rate) * capture_ring_seconds,
                         s_->in_format.channels);
  s_->capture_owner = owner;
  s_->capture_on = true;
  s_->device->set_idle(false);
  start_service_locked();
  wake();
  return true;
}

void Engine::stop_capture(const void* owner) {
  std::lock_guard lock(s_->device_mutex);
  if (s_->capture_owner != owner) return;
  s_->capture_on = false;
  s_->capture_owner = nullptr;
  s_->capture_lost_owner = nullptr;
  if (s_->device) s_->device->close_capture();
}

std::size_t Engine::read_capture(float* frames, std::size_t max_frames) {
  return s_->capture_ring.read(frames, max_frames);
}

Format Engine::capture_format() const { return s_->in_format; }

void Engine::set_gain(Group group, float left, float right) {
  auto& g = s_->gains[static_cast<int>(group)];
  g.target[0].store(std::max(0.0f, left));
  g.target[1].store(std::max(0.0f, right));
  requeue();
}

void Engine::set_master_effect(Effect* effect) {
  s_->effect.store(effect);
  // Like a voice, the old effect may be in use by a render that is running now.
  if (s_->in_render.load()) {
    const std::uint64_t seen = s_->render_count.load();
    while (s_->in_render.load() && s_->render_count.load() == seen) std::this_thread::yield();
  }
  requeue();
}

void Engine::shutdown() {
  {
    std::lock_guard lock(s_->wake_mutex);
    s_->stop_service = true;
  }
  s_->wake_cv.notify_one();
  if (s_->service_thread.joinable()) s_->service_thread.join();
  std::lock_guard lock(s_->device_mutex);
  s_->capture_on = false;
  s_->capture_owner = nullptr;
  if (s_->device) {
    s_->device->close_capture();
    s_->device->close_output();
  }
  s_->output_lost = false;
  s_->capture_lost_owner = nullptr;
}

void Engine::replace_device(std::unique_ptr<Device> device) {
  shutdown();
  std::lock_guard lock(s_->device_mutex);
  s_->device = std::move(device);
  s_->output_lost = false;
  s_->capture_lost_owner = nullptr;
  s_->out_format = {};
  s_->in_format = {};
  s_->keep_tracks(0, 0);
  for (auto& g : s_->gains) {
    g.current[0] = g.target[0].load();
    g.current[1] = g.target[1].load();
  }
}

void Engine::render(float* out, std::size_t frames) noexcept {
  State& s = *s_;
  s.in_render.store(true);
  const int ch = std::clamp(s.out_format.channels, 1, max_channels);
  const float step = static_cast<float>(1.0 / (ramp_seconds * std::max(1, s.out_format.rate)));
  if (!s.paced.load(std::memory_order_relaxed) && !s.any_voice()) rest_while_silent(frames);
  while (frames > 0) {
    std::size_t n = std::min(frames, max_block);
    if (!s.paced.load(std::memory_order_relaxed)) {
      // Up to the nearest end of a voice; there the end is told and answered before going on
      // (the voice may have left already, its end told).
      if (s.nearest_end() == 0 || (s.answer_due.load() && s.answer_at.load() == s.rendered.load())) wait_for_answer();
      std::size_t end = s.nearest_end();
      if (end > 0) n = std::min(n, end);
      wait_for_voices(n);
      // A voice fed meanwhile to its end ends within these frames.
      end = s.nearest_end();
      if (end > 0) n = std::min(n, end);
    }
    // Only the groups that have a voice are mixed; the others are silence, which their gains
    // only ramp through.
    bool sounding[3] = {false, false, false};
    const std::uint64_t at = s.rendered.load(std::memory_order_relaxed);
    for (auto& slot : s.voices) {
      Voice* v = slot.load();
      if (!v) continue;
      const int k = mix_index(v->group());
      if (!sounding[k]) std::fill_n(s.group_mix[k].data(), n * ch, 0.0f);
      sounding[k] = true;
      State::Track* t = s.track_of(v, at);
      if (!t) {
        v->render_add(s.group_mix[k].data(), n);
        continue;
      }
      // What the voice queued before a rewrite comes from its track, the rest from the voice.
      if (t->end < at) t->start = t->first = t->end = at;
      const std::size_t held = s.replay(*t, at, n, s.group_mix[k].data(), ch);
      if (held == n) continue;
      float* fresh = s.voice_scratch.data();
      const std::size_t samples = (n - held) * static_cast<std::size_t>(ch);
      std::fill_n(fresh, samples, 0.0f);
      v->render_add(fresh, n - held);
      s.keep(*t, fresh, n - held, ch);
      float* into = s.group_mix[k].data() + held * static_cast<std::size_t>(ch);
      for (std::size_t i = 0; i < samples; ++i) into[i] += fresh[i];
    }
    // Voices that left with their last frames still queued, while a rewrite renders those again.
    for (auto& t : s.tracks) {
      if (!t.used || t.voice) continue;
      if (at >= t.end) {
        if (at - t.end >= s.track_frames) t.used = false;  // no rewrite reaches back to it
        continue;
      }
      if (!sounding[t.mix]) std::fill_n(s.group_mix[t.mix].data(), n * ch, 0.0f);
      sounding[t.mix] = true;
      s.replay(t, at, n, s.group_mix[t.mix].data(), ch);
    }
    constexpr Group mixed[3] = {Group::synth, Group::wave, Group::cd};
    bool first = true;
    for (int k = 0; k < 3; ++k) {
      Gain& gain = s.gains[static_cast<int>(mixed[k])];
      if (!sounding[k]) {
        gain.pass(n, step);
        continue;
      }
      gain.apply(s.group_mix[k].data(), out, !first, n, ch, step);
      first = false;
    }
    if (first) std::fill_n(out, n * ch, 0.0f);
    if (Effect* effect = s.effect.load()) effect->process(out, n, ch);
    s.gains[static_cast<int>(Group::master)].apply(out, out, false, n, ch, step);
    s.rendered.fetch_add(n, std::memory_order_acq_rel);
    out += n * ch;
    frames -= n;
  }
  s.render_count.fetch_add(1);
  s.in_render.store(false);
}

void Engine::capture(const float* in, std::size_t frames) noexcept {
  State& s = *s_;
  if (!s.capture_on.load()) return;
  const int ch = std::clamp(s.in_format.channels, 1, max_channels);
  const float step = static_cast<float>(1.0 / (ramp_seconds * std::max(1, s.in_format.rate)));
  // One input stream carries both the line and the microphone; it passes at the larger of
  // their two gains, so either line alone can set the recording level and muting both
  // silences it.
  auto& line = s.gains[static_cast<int>(Group::line)];
  auto& mic = s.gains[static_cast<int>(Group::mic)];
  Gain& g = line.target[0].load() + line.target[1].load() >= mic.target[0].load() + mic.target[1].load()
                ? line : mic;
  while (frames > 0) {
    const std::size_t n = std::min(frames, max_block);
    g.apply(in, s.capture_scratch.data(), false, n, ch, step);
    s.capture_ring.write(s.capture_scratch.data(), n);  // a full ring drops: never block here
    in += n * ch;
    frames -= n;
  }
}

}  // namespace audio
