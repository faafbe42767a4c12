#include "platform/mci/sequencer_synth.h"

#include <fluidsynth.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace mci {

namespace {

// Where Debian puts the GM soundfonts: the link to whichever the user installed, and the small
// one that is always there with the synthesizer.
constexpr const char* system_soundfont = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr const char* small_soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::mutex kept_mutex;
std::unique_ptr<Synthesizer> kept;

bool is_file(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The synthesizer's own messages stay out of the console's output: what goes wrong reaches
// the caller as an MCI error.
void quiet_logging() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
  });
}

// The soundfont is read through stdio as the synthesizer's own reader does, except that a
// block of samples is read into memory the kernel has already given pages: the synthesizer
// reads each instrument's samples into fresh memory, and taking its pages one fault at a
// time while the file is copied in costs more than the copy.
constexpr std::size_t populated_from = 64 * 1024;

void* open_soundfont(const char* path) {
  // Only a regular file: a pipe or a device in its place must not hang the loading.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) ::close(fd);
  return file;
}

int read_soundfont(void* buf, fluid_long_long_t count, void* file) {
  if (count <= 0) return count == 0 ? FLUID_OK : FLUID_FAILED;
  const auto size = static_cast<std::size_t>(count);
#ifdef MADV_POPULATE_WRITE
  if (size >= populated_from) {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(buf) + page - 1) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(buf) + size) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // a hint: a failure only costs the faults
  }
#endif
  return std::fread(buf, 1, size, static_cast<std::FILE*>(file)) == size ? FLUID_OK : FLUID_FAILED;
}

int seek_soundfont(void* file, fluid_long_long_t offset, int origin) {
  return ::fseeko(static_cast<std::FILE*>(file), static_cast<off_t>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t tell_soundfont(void* file) {
  const off_t at = ::ftello(static_cast<std::FILE*>(file));
  return at < 0 ? FLUID_FAILED : at;
}

int close_soundfont(void* file) { return std::fclose(static_cast<std::FILE*>(file)) == 0 ? FLUID_OK : FLUID_FAILED; }

}  // namespace

std::string soundfont_path() {
  char value[1024] = "";
  GetPrivateProfileStringA("Devices", "SoundFont", "", value, sizeof value, "kelvox.ini");
  if (value[0]) return value;
  return is_file(system_soundfont) ? system_soundfont : small_soundfont;
}

std::unique_ptr<Synthesizer> Synthesizer::take(const std::string& soundfont, int rate, MCIERROR* error) {
  {
    std::lock_guard lock(kept_mutex);
    if (kept && kept->soundfont_ == soundfont) {
      std::unique_ptr<Synthesizer> synth = std::move(kept);
      synth->set_rate(rate);
      synth->reset();
      return synth;
    }
  }
  std::unique_ptr<Synthesizer> synth(new Synthesizer);
  if (MCIERROR e = synth->load(soundfont, rate)) {
    *error = e;
    return nullptr;
  }
  return synth;
}

void Synthesizer::give_back(std::unique_ptr<Synthesizer> synth) {
  if (!synth) return;
  synth->reset();
  std::unique_ptr<Synthesizer> old;
  std::lock_guard lock(kept_mutex);
  old = std::move(kept);  // freed after the lock is released
  kept = std::move(synth);
}

void Synthesizer::forget_kept() {
  std::unique_ptr<Synthesizer> old;
  std::lock_guard lock(kept_mutex);
  old = std::move(kept);
}

MCIERROR Synthesizer::load(const std::string& soundfont, int rate) {
  quiet_logging();
  if (!is_file(soundfont.c_str())) return MCIERR_DEVICE_NOT_INSTALLED;
  if (!fluid_is_soundfont(soundfont.c_str())) return MCIERR_DRIVER;
  settings_ = new_fluid_settings();
  if (!settings_) return MCIERR_OUT_OF_MEMORY;
  fluid_settings_setnum(settings_, "synth.sample-rate", rate);
  // The samples of a large soundfont are not pinned in memory, and one core renders: the
  // service thread calls us in large blocks.
  fluid_settings_setint(settings_, "synth.lock-memory", 0);
  fluid_settings_setint(settings_, "synth.cpu-cores", 1);
  // Only the samples of the presets that channels have selected are in memory (a full GM
  // soundfont is 150 MB; a song uses a few of its instruments).
  fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
  synth_ = new_fluid_synth(settings_);
  if (!synth_) return MCIERR_OUT_OF_MEMORY;
  // Tried before the synthesizer's own loaders, which still take what this one cannot read.
  if (fluid_sfloader_t* loader = new_fluid_defsfloader(settings_)) {
    fluid_sfloader_set_callbacks(loader, open_soundfont, read_soundfont, seek_soundfont, tell_soundfont, close_soundfont);
    fluid_synth_add_sfloader(synth_, loader);  // the synthesizer owns it from here
  }
  if (fluid_synth_sfload(synth_, soundfont.c_str(), 1) == FLUID_FAILED) return MCIERR_DRIVER;
  soundfont_ = soundfont;
  rate_ = rate;
  return 0;
}

void Synthesizer::keep_loaded(const MidiSong& song) {
  // The presets a song selects: (bank, program), drums on the tenth channel.
  std::set<std::pair<int, int>> presets{{0, 0}, {128, 0}};
  int bank[16] = {};
  int program[16] = {};
  for (const MidiEvent& e : song.events) {
    const int ch = e.status & 0x0F;
    if ((e.status & 0xF0) == 0xB0 && e.data1 == 0) bank[ch] = e.data2;
    if ((e.status & 0xF0) == 0xC0) {
      program[ch] = e.data1;
      presets.insert({ch == 9 ? 128 : bank[ch], program[ch]});
    }
  }
  if (!keeper_) {
    keeper_settings_ = new_fluid_settings();
    if (!keeper_settings_) return;
    fluid_settings_setint(keeper_settings_, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(keeper_settings_, "synth.polyphony", 1);
    fluid_settings_setint(keeper_settings_, "synth.midi-channels", 256);
    fluid_settings_setint(keeper_settings_, "synth.reverb.active", 0);
    fluid_settings_setint(keeper_settings_, "synth.chorus.active", 0);
    keeper_ = new_fluid_synth(keeper_settings_);
    if (!keeper_) return;
    // The same soundfont object, not a second copy: selecting a preset here counts as a use
    // of the very samples the playing synthesizer selects.
    fluid_sfont_t* font = fluid_synth_get_sfont(synth_, 0);
    keeper_font_ = font ? fluid_synth_add_sfont(keeper_, font) : FLUID_FAILED;
    if (keeper_font_ == FLUID_FAILED) return;
  }
  if (keeper_font_ == FLUID_FAILED) return;
  // Select the new set before the old one is let go, so that what both use stays loaded.
  const int channels = fluid_synth_count_midi_channels(keeper_);
  const int half = channels / 2;
  const int base = keeper_half_ ? 0 : half;
  int ch = base;
  for (const auto& [b, p] : presets) {
    if (ch >= base + half) break;
    fluid_synth_program_select(keeper_, ch++, keeper_font_, static_cast<unsigned>(b), static_cast<unsigned>(p));
  }
  for (int c = keeper_half_ ? half : 0; c < (keeper_half_ ? channels : half); ++c) fluid_synth_unset_program(keeper_, c);
  for (; ch < base + half; ++ch) fluid_synth_unset_program(keeper_, ch);
  keeper_half_ = !keeper_half_;
}

Synthesizer::~Synthesizer() {
  if (keeper_) {
    // The soundfont belongs to the playing synthesizer: the keeper lets it go first.
    if (keeper_font_ != FLUID_FAILED) fluid_synth_remove_sfont(keeper_, fluid_synth_get_sfont_by_id(keeper_, keeper_font_));
    delete_fluid_synth(keeper_);
  }
  if (keeper_settings_) delete_fluid_settings(keeper_settings_);
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

void Synthesizer::set_rate(int rate) {
  if (rate == rate_) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  fluid_synth_set_sample_rate(synth_, static_cast<float>(rate));
#pragma GCC diagnostic pop
  rate_ = rate;
}

// Voices are stopped by the synthesizer's next rendering block, and it hands out what is left
// of its last block first: a block is rendered and dropped after each step, so that nothing
// from before sounds after. (A reset alone lets notes ring out their release, and resetting
// before the voices are gone leaves the effects ringing.)
// The synthesizer takes events at the start of its blocks: the rest of the block it is in is
// dropped too, so that a note at the first frame of what is rendered next sounds at once (a
// list's next file starts right where the last one ended).
void Synthesizer::reset() {
  fluid_synth_all_sounds_off(synth_, -1);
  drop_block();
  fluid_synth_system_reset(synth_);
  drop_block();
  const auto block = static_cast<std::uint64_t>(fluid_synth_get_internal_bufsize(synth_));
  if (const std::uint64_t into = rendered_ % block; into != 0) drop(static_cast<int>(block - into));
}

void Synthesizer::drop_block() { drop(fluid_synth_get_internal_bufsize(synth_)); }

void Synthesizer::drop(int frames) {
  std::vector<float> dropped(2 * static_cast<std::size_t>(frames));
  fluid_synth_write_float(synth_, frames, dropped.data(), 0, 2, dropped.data(), 1, 2);
  rendered_ += static_cast<std::uint64_t>(frames);
}

void Synthesizer::silence() { fluid_synth_all_sounds_off(synth_, -1); }

void Synthesizer::send(const MidiSong& song, const MidiEvent& e) {
  const int channel = e.status & 0x0F;
  switch (e.status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth_, channel, e.data1); break;
    case 0x90: fluid_synth_noteon(synth_, channel, e.data1, e.data2); break;  // velocity 0 is a note-off
    case 0xA0: fluid_synth_key_pressure(synth_, channel, e.data1, e.data2); break;
    case 0xB0: fluid_synth_cc(synth_, channel, e.data1, e.data2); break;
    case 0xC0: fluid_synth_program_change(synth_, channel, e.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth_, channel, e.data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth_, channel, e.data1 | e.data2 << 7); break;
    case 0xF0:
      fluid_synth_sysex(synth_, reinterpret_cast<const char*>(song.sysex.data() + e.sysex_at),
                        static_cast<int>(e.sysex_size), nullptr, nullptr, nullptr, 0);
      break;
  }
}

void Synthesizer::chase(const MidiSong& song, std::size_t end) {
  for (std::size_t i = 0; i < end && i < song.events.size(); ++i) {
    const MidiEvent& e = song.events[i];
    const int kind = e.status & 0xF0;
    if (kind == 0x80 || kind == 0x90 || kind == 0xA0) continue;
    send(song, e);
  }
}

void Synthesizer::render(float* stereo, std::size_t frames) {
  fluid_synth_write_float(synth_, static_cast<int>(frames), stereo, 0, 2, stereo, 1, 2);
  rendered_ += frames;
}

}  // namespace mci
