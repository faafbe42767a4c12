// The desktop's sound device: SDL2 audio, started at first use. Without a sound device the
// program runs on and play or record fail with an MCI error.
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/device.h"
#include "platform/audio/pulse_output.h"
#include "platform/win32.h"

namespace audio {

namespace {

// The rate used when the sound system does not say what its device runs at (SDL's disk
// driver, say), unless SDL_AUDIO_FREQUENCY names one.
constexpr int fallback_rate = 48000;

int unknown_device_rate() {
  const char* asked = std::getenv("SDL_AUDIO_FREQUENCY");
  const int rate = asked ? std::atoi(asked) : 0;
  return rate >= 8000 && rate <= 384000 ? rate : fallback_rate;
}

// Frames per callback: large enough to keep the CPU low, short enough for a quick start.
constexpr Uint16 period_frames = 1024;

// The device names of the settings ("Devices" section: "Output", "Input"); empty = default.
std::string configured_device(const char* key) {
  char name[256] = "";
  GetPrivateProfileStringA("Devices", key, "", name, sizeof name, "kelvox.ini");
  return name;
}

class SdlDevice final : public Device {
 public:
  ~SdlDevice() override {
    close_capture();
    close_output();
    if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool open_output(Engine& engine, std::string* error) override {
    if (out_ != 0 || pulse_) return true;
    return open_output_at(engine, configured_device("Output"), 0, 2, error);
  }
  bool output_open() const override { return out_ != 0 || pulse_; }
  Format output_format() const override { return out_format_; }
  void close_output() override {
    pulse_.reset();
    if (out_ != 0) SDL_CloseAudioDevice(out_);
    out_ = 0;
  }

  bool output_lost() const override {
    if (pulse_) return pulse_->lost();
    return out_ != 0 && SDL_GetAudioDeviceStatus(out_) == SDL_AUDIO_STOPPED;
  }
  bool capture_lost() const override { return in_ != 0 && SDL_GetAudioDeviceStatus(in_) == SDL_AUDIO_STOPPED; }

  // The default output in place of one that went away, at the format the voices play at: a
  // sound server converts a stream's rate itself, and SDL converts when the device differs.
  bool reopen_output(Engine& engine, Format format) override {
    close_output();
    return open_output_at(engine, "", format.rate, format.channels, nullptr);
  }

  bool open_capture(Engine& engine, std::string* error) override {
    if (in_ != 0) return true;
    engine_ = &engine;
    const std::string name = configured_device("Input");
    const int rate = out_format_.rate ? out_format_.rate : device_rate(name, true);
    SDL_AudioSpec have{};
    in_ = open(name, true, spec(rate, 2, &SdlDevice::capture_callback), &have, error);
    if (in_ == 0) return false;
    in_format_ = {have.freq, have.channels};
    SDL_PauseAudioDevice(in_, 0);
    return true;
  }
  void close_capture() override {
    if (in_ != 0) SDL_CloseAudioDevice(in_);
    in_ = 0;
    // SDL's driver for the sound server watches the server for as long as it runs, and cannot
    // take the server losing its last device: it runs only while it has a device open.
    if (out_ == 0 && audio_started_ && on_sound_server()) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audio_started_ = false;
    }
  }
  Format capture_format() const override { return in_format_; }
  bool realtime() const override { return true; }
  // SDL's disk driver without its delay writes its file as fast as the engine renders.
  bool paced() const override {
    const char* driver = out_ != 0 ? SDL_GetCurrentAudioDriver() : nullptr;
    const char* delay = std::getenv("SDL_DISKAUDIODELAY");
    return !(driver && std::string(driver) == "disk" && delay && *delay && std::atoi(delay) == 0);
  }
  bool holds_ends() const override { return !paced(); }
  void set_idle(bool idle) override {
    if (pulse_) pulse_->set_idle(idle);
    // Only a change: pausing or starting takes SDL's lock, which the render holds while it
    // waits at an end for the answer that this very call may be part of.
    if (out_ != 0 && idle != out_paused_) SDL_PauseAudioDevice(out_, idle ? 1 : 0);
    out_paused_ = idle;
  }
  void restart_output(const std::function<void()>& change) override {
    if (pulse_) pulse_->restart(change);
    else change();
  }
  bool rewrites() const override { return pulse_ != nullptr; }
  bool rewrite_from(std::uint64_t frame, std::uint64_t margin, const std::function<void()>& change,
                    std::uint64_t frames) override {
    return pulse_ && pulse_->rewrite_from(frame, margin, change, frames);
  }
  void top_up() override {
    if (pulse_) pulse_->top_up();
  }
  // SDL's own queue: the period being played and the one being filled.
  std::uint64_t delay_frames() const override { return pulse_ ? pulse_->delay_frames() : out_ != 0 ? 2 * period_frames : 0; }
  std::uint64_t queue_frames() const override { return pulse_ ? pulse_->queue_frames() : 0; }
  void locked(const std::function<void()>& change) override {
    if (pulse_) {
      pulse_->locked(change);
    } else if (out_ != 0) {
      SDL_LockAudioDevice(out_);
      change();
      SDL_UnlockAudioDevice(out_);
    } else {
      change();
    }
  }

 private:
  static void play_callback(void* self, Uint8* stream, int bytes) {
    auto* d = static_cast<SdlDevice*>(self);
    const int frame_bytes = d->out_format_.channels * static_cast<int>(sizeof(float));
    d->engine_->render(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes / frame_bytes));
  }
  static void capture_callback(void* self, Uint8* stream, int bytes) {
    auto* d = static_cast<SdlDevice*>(self);
    const int frame_bytes = d->in_format_.channels * static_cast<int>(sizeof(float));
    d->engine_->capture(reinterpret_cast<const float*>(stream), static_cast<std::size_t>(bytes / frame_bytes));
  }

  // Opens the output: straight to the sound server where one runs, unless another SDL driver is
  // asked for (the tests' disk driver) or a device is named; else SDL's device `name` (empty:
  // the default). At `rate` (the server or SDL converts), or with 0 at the device's own rate.
  bool open_output_at(Engine& engine, const std::string& name, int rate, int channels, std::string* error) {
    engine_ = &engine;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (name.empty() && (driver == nullptr || *driver == '\0' || std::string(driver) == "pulseaudio")) {
      pulse_ = open_pulse_output(engine, "", rate);
      if (pulse_) {
        out_format_ = pulse_->format();
        return true;  // corked until the engine starts it
      }
    }
    SDL_AudioSpec have{};
    out_ = open(name, false, spec(rate ? rate : device_rate(name, false), channels, &SdlDevice::play_callback),
                &have, error, rate ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (out_ == 0) return false;
    out_format_ = {have.freq, have.channels};
    out_paused_ = true;
    return true;  // paused until the engine starts it (set_idle)
  }

  // What we ask SDL for: float frames in periods of period_frames, to `callback`.
  SDL_AudioSpec spec(int rate, int channels, SDL_AudioCallback callback) {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = period_frames;
    want.callback = callback;
    want.userdata = this;
    return want;
  }

  static bool on_sound_server() {
    const char* current = SDL_GetCurrentAudioDriver();
    return current && std::string(current) == "pulseaudio";
  }

  // Starts SDL's audio. SDL's driver for the sound server is not started on a server without
  // a default output or input (SDL dies on one): another driver is, or, when that driver was
  // asked for by name, none, and `error` says why.
  bool start_audio(std::string* error) {
    if (audio_started_) return true;
    const char* forced = std::getenv("SDL_AUDIODRIVER");
    const bool may_use_server = forced == nullptr || *forced == '\0' || std::string(forced) == "pulseaudio";
    PulseServer server;
    if (may_use_server) server = probe_pulse_server();
    if (!server.running || (server.has_sink && server.has_source)) {
      audio_started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
      if (!audio_started_ && error) *error = SDL_GetError();
      return audio_started_;
    }
    const char* reason = server.has_sink ? "the sound server has no input device" : "the sound server has no output device";
    if (forced != nullptr && *forced != '\0') {
      if (error) *error = reason;
      return false;
    }
    for (int i = 0; i < SDL_GetNumAudioDrivers() && !audio_started_; ++i) {
      const std::string driver = SDL_GetAudioDriver(i);
      if (driver == "pulseaudio" || driver == "dummy" || driver == "disk") continue;
      SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
      audio_started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
    if (!audio_started_ && error) *error = reason;
    return audio_started_;
  }

  // The rate the device (or the sound server in front of it) runs at, so that the engine's
  // output is taken as it is, with no second conversion on the way.
  int device_rate(const std::string& name, bool capture) {
    if (!start_audio(nullptr)) return unknown_device_rate();
    const int is_capture = capture ? 1 : 0;
    SDL_AudioSpec spec{};
    if (name.empty()) {
      char* default_name = nullptr;
      if (SDL_GetDefaultAudioInfo(&default_name, &spec, is_capture) == 0) {
        SDL_free(default_name);
        if (spec.freq > 0) return spec.freq;
      }
      // Without a default, the first device stands for it.
      if (SDL_GetNumAudioDevices(is_capture) > 0 && SDL_GetAudioDeviceSpec(0, is_capture, &spec) == 0 && spec.freq > 0)
        return spec.freq;
      return unknown_device_rate();
    }
    for (int i = 0; i < SDL_GetNumAudioDevices(is_capture); ++i) {
      const char* device = SDL_GetAudioDeviceName(i, is_capture);
      if (device && name == device && SDL_GetAudioDeviceSpec(i, is_capture, &spec) == 0 && spec.freq > 0)
        return spec.freq;
    }
    return unknown_device_rate();
  }

  // Starts SDL's audio (once) and opens a device. When the driver SDL picked has no device and
  // the user named no driver, the other drivers are tried: SDL itself does not fall back.
  SDL_AudioDeviceID open(const std::string& name, bool capture, const SDL_AudioSpec& want,
                         SDL_AudioSpec* have, std::string* error,
                         int changes = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) {
    std::string reason = "sound system did not start";
    if (!start_audio(&reason)) {
      if (error) *error = reason;
      return 0;
    }
    const char* chosen = name.empty() ? nullptr : name.c_str();
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(chosen, capture ? 1 : 0, &want, have, changes);
    if (id != 0) return id;
    reason = SDL_GetError();
    const char* forced = std::getenv("SDL_AUDIODRIVER");
    if ((forced == nullptr || *forced == '\0') && out_ == 0 && in_ == 0) {
      // Only a server that has both an output and an input is safe for SDL's driver for it.
      const PulseServer server = probe_pulse_server();
      const bool server_whole = !server.running || (server.has_sink && server.has_source);
      for (int i = 0; i < SDL_GetNumAudioDrivers() && id == 0; ++i) {
        const std::string driver = SDL_GetAudioDriver(i);
        // The dummy and disk drivers are for tests; they would "play" into nothing.
        if (driver == "dummy" || driver == "disk") continue;
        if (driver == "pulseaudio" && !server_whole) continue;
        const char* current = SDL_GetCurrentAudioDriver();
        if (current && driver == current) continue;
        SDL_AudioQuit();
        if (SDL_AudioInit(driver.c_str()) != 0) continue;
        id = SDL_OpenAudioDevice(chosen, capture ? 1 : 0, &want, have, changes);
      }
    }
    if (id == 0 && error) *error = reason;
    return id;
  }

  Engine* engine_ = nullptr;
  bool audio_started_ = false;
  SDL_AudioDeviceID out_ = 0;
  bool out_paused_ = true;  // SDL opens a device paused
  std::unique_ptr<PulseOutput> pulse_;
  SDL_AudioDeviceID in_ = 0;
  Format out_format_;
  Format in_format_;
};

}  // namespace

std::unique_ptr<Device> make_sdl_device() { return std::make_unique<SdlDevice>(); }

}  // namespace audio
