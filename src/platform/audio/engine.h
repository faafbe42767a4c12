// The audio engine: one output stream that mixes the playing voices by group (synthesizer,
// wave, CD) under the gains the mixer sets, and one capture stream that feeds a recorder.
//
// Three kinds of thread meet here:
//  * the audio thread (the device's callback) renders: it reads the voices' rings, applies
//    gains and the master effect, and never locks, allocates or touches a file;
//  * the service thread keeps the voices fed and drains the capture stream: it calls every
//    Client's service() about every 100 ms, at once when woken, and when the listener has
//    heard a frame a client waits for (the end of a range). With the manual device of
//    the tests there is no such thread: the virtual clock renders and services in turn;
//  * the control thread (the MCI caller) adds and removes voices and clients.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audio {

struct Format {
  int rate = 0;
  int channels = 0;
};

// The most frames the engine hands a voice in one render_add call.
constexpr std::size_t max_render_frames = 1024;

// Gains of the mixer's lines. The master acts on the output, the next three on the voices of
// their group, line and mic on the capture stream.
enum class Group { master, synth, wave, cd, line, mic };
constexpr int group_count = 6;

// What the audio thread plays: a stream of frames at the engine's output format.
class Voice {
 public:
  explicit Voice(Group group) : group_(group) {}
  virtual ~Voice() = default;
  Group group() const { return group_; }
  // False while the voice stays in the engine but gives no sound (paused).
  virtual bool audible() const noexcept { return true; }
  // Adds `frames` frames (interleaved, output channels) into `mix`. Audio thread only: no
  // locks, no allocation, no I/O.
  virtual void render_add(float* mix, std::size_t frames) noexcept = 0;
  // Frames the voice could mix now without a gap (those it has not been fed yet would be
  // silence). SIZE_MAX for a voice that never waits for its feeding, or that has nothing more
  // to come. Read only where the output is not paced by a clock (see Device::paced).
  virtual std::size_t ready() const noexcept { return SIZE_MAX; }
  // Frames left before the voice's end once all of it has been fed (0: it has mixed its last
  // frame and waits for its owner to take it away); SIZE_MAX while more may come. An output
  // that holds ends (see Engine::holds_ends) renders up to the nearest end and no further
  // until the end was told and answered, so that what plays next follows the last frame.
  virtual std::size_t ends_after() const noexcept { return SIZE_MAX; }

 private:
  Group group_;
};

// Something the service thread keeps going (decoding into a voice's ring, writing a capture).
// service() must not wait for a lock the control thread may hold while it calls the engine:
// it takes its own lock with try_lock and simply comes back on the next round.
class Client {
 public:
  virtual ~Client() = default;
  virtual void service() = 0;
};

// A processing step on the mixed output before the master gain (the loudness switch of the
// mixer plugs in here). Audio thread only.
class Effect {
 public:
  virtual ~Effect() = default;
  virtual void process(float* frames, std::size_t count, int channels) noexcept = 0;
};

// The device under the engine (SDL on the desktop, the manual device in tests).
class Device;

class Engine {
 public:
  Engine();
  ~Engine();

  // Opens the output device if it is not open (or again after it was lost). False, with a
  // reason, when there is none.
  bool start_output(std::string* error);
  bool output_running() const;
  // The output went away while in use and no other device took its place: the voices are
  // silent until start_output succeeds again. Their owners end what they play with a failure.
  bool output_lost() const;
  Format output_format() const;

  // Voices start playing when added. remove_voice returns once the audio thread has let go;
  // what is left of the voice in the device's queue is dropped when nothing else sounds, unless
  // `keep_queued` (a voice that played to its end: its last frames are still to be heard).
  // A voice added while an end is being answered (see end_told) starts at that end's frame.
  void add_voice(Voice* voice);
  void remove_voice(Voice* voice, bool keep_queued = false);

  // True where the output holds at the end of a voice until its owner has told the end and the
  // teller had a moment to answer: an output no clock paces, and the tests' virtual clock.
  bool holds_ends() const;
  // Whether the owner of a voice that has mixed its last frame, just before output frame `end`,
  // tells the end now: where the output holds ends, at once; where the output can put the next
  // voice in its queue right after the end (a sound server), a short lead before the listener
  // hears the end; elsewhere once the listener has heard it. When not yet, the service thread
  // runs again when it is due. The owner then calls end_told, removes the voice with
  // keep_queued and posts its notice.
  bool end_due(std::uint64_t end);
  // An end was told (its notice posted) for the voice that ended at output frame `frame`: a
  // voice added next, as the answer, starts at that frame. Where the output holds ends it waits
  // there for the answer (at most a moment; in virtual time, until the message loop has run
  // once); where it queues, the answer takes the place of the silence queued after the end, as
  // long as the listener has not reached it.
  void end_told(std::uint64_t frame);
  // An end was told, no voice has answered it yet, and the listener has not reached it.
  bool answer_pending() const;

  void add_client(Client* client);
  void remove_client(Client* client);  // never while holding a lock the client's service takes
  void wake();                          // asks the service thread to run now
  // Asks the service thread to run when the listener has heard output frame `frame`.
  void wake_at(std::uint64_t frame);

  // Output frames rendered so far (from the audio thread, during a render: before this block),
  // and how many of them the listener has heard: the device's queue lies between the two.
  std::uint64_t frames_rendered() const;
  std::uint64_t frames_played() const;

  // One owner of the capture stream at a time. start_capture opens the input device; the
  // owner then drains the stream with read_capture (one thread at a time), at capture_format.
  bool start_capture(const void* owner, std::string* error);
  void stop_capture(const void* owner);
  std::size_t read_capture(float* frames, std::size_t max_frames);
  // The input went away while `owner` recorded: nothing more comes (what came is still there to
  // read). Until the owner's stop_capture.
  bool capture_lost(const void* owner) const;
  Format capture_format() const;

  // Linear gains (1 = unity), ramped over a few milliseconds to avoid clicks.
  void set_gain(Group group, float left, float right);
  void set_master_effect(Effect* effect);  // null removes it; the caller keeps it alive
  // A setting the render applies changed (a gain, the master effect's own): where the output
  // can render its queue again, what is queued is rendered again from just ahead of the
  // listener, so that the change is heard at once. set_gain and set_master_effect call it.
  void requeue();

  // True when time is driven by the tests' virtual clock.
  bool virtual_time() const;

  // Before a program ends: waits until the listener has heard the last frames of the voices that
  // played to their end (taken away with keep_queued), at most as long as the device's queue
  // takes; a sound's end is told a moment before it is heard, and closing the output drops what
  // it still holds.
  void let_sound_end();
  // Closes the devices (the next use opens them again). Voices and clients must be gone.
  void shutdown();

  // ---- for devices ----------------------------------------------------------------------
  // Audio thread: fills `out` with `frames` mixed frames.
  void render(float* out, std::size_t frames) noexcept;
  // Audio thread: hands captured frames to the capture stream.
  void capture(const float* in, std::size_t frames) noexcept;
  // Runs every client's service(); the service thread's body, called directly by the manual
  // device.
  void service_all();
  void replace_device(std::unique_ptr<Device> device);
  // The manual device: frames it may render before the nearest end of a voice (SIZE_MAX when
  // none is near); whether a told end still waits for its answer, and that it had its chance.
  std::size_t frames_to_end() const;
  bool answer_due() const;
  void answer_chance_passed();
  // Frames every voice could mix now without a gap (SIZE_MAX: none waits for its feeding).
  std::size_t frames_ready() const;
  // A device that renders again what it had queued (see Device::rewrite_from) first moves the
  // count of rendered frames back by `frames`; while no render runs.
  void rewind(std::uint64_t frames);

 private:
  class OutsideVoices;
  std::uint64_t frames_of(std::chrono::microseconds span) const;
  bool fed_for_rewrite(const Voice* voice, std::uint64_t at) const;
  void start_service_locked();
  bool requeue_locked(std::uint64_t from, const std::function<void()>& change, std::uint64_t frames = UINT64_MAX);
  std::uint64_t ahead_locked() const;
  void check_devices();
  void service_loop();
  void wait_for_voices(std::size_t frames);
  void wait_for_answer();
  void rest_while_silent(std::size_t frames);
  struct State;
  std::unique_ptr<State> s_;
};

Engine& engine();

// ---- the manual device (tests) -------------------------------------------------------------
// Moves with the headless backend's virtual clock: every clock step renders exactly the frames
// of the elapsed time (no drift), feeding the supplied input to the capture stream, and then
// services the clients, so notices of ranges that ended are posted before timers run.
class ManualDevice {
 public:
  virtual ~ManualDevice() = default;
  virtual Format format() const = 0;
  // Everything rendered since the last call, interleaved.
  virtual std::vector<float> take_output() = 0;
  // Keeps (default) or drops rendered output (long runs that only need positions).
  virtual void keep_output(bool keep) = 0;
  // Frames that the capture stream delivers next, interleaved; silence when none are left.
  virtual void supply_input(const std::vector<float>& frames) = 0;
  virtual std::uint64_t frames_rendered() const = 0;
  // The output device goes away, as a headset pulled out: with `another_remains` the system's
  // default output takes its place at once; without, nothing renders until plug_output.
  virtual void unplug_output(bool another_remains) = 0;
  virtual void plug_output() = 0;
  // The input goes away; the next start of a capture finds it back.
  virtual void unplug_input() = 0;
};

// Puts the engine on a manual device (closing the previous device). Close every MCI device
// first.
// `delay_frames`: how long the rendered output takes to be heard, as a sound server's queue
// (what such a queue holds when the engine empties it is taken out of the rendered output).
std::shared_ptr<ManualDevice> use_manual_device(int rate, int channels, std::uint64_t delay_frames = 0);
// Puts the engine back on the system's sound device (SDL).
void use_system_device();

}  // namespace audio
