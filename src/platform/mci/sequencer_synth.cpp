#include "platform/mci/sequencer_synth.h"

#include <fluidsynth.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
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

// The soundfont as the synthesizer's loader reads it. While a synthesizer loads it on this
// thread with a set of programs, the loader is shown only the presets of those program numbers,
// in every bank: the presets' list (the file's last part) is rewritten in memory, and the
// instruments, the sample headers and the samples are read from the file as they are. Every
// preset the synthesizer may select for a song that uses those programs is there (the one asked
// for, and the ones it falls back on: the same program in bank 0, and program 0), so what is
// heard is the same; the presets left out cost nothing, where each took several kilobytes for
// each of its zones (a full GM soundfont: 8 MB).
thread_local const std::set<int>* shown_programs = nullptr;

struct SoundfontFile {
  std::FILE* file = nullptr;
  // Where the rewritten presets' list starts in the file as shown (-1: the file is shown as it
  // is), the list, and the RIFF chunk's size as shown.
  std::int64_t presets_at = -1;
  std::vector<unsigned char> presets;
  std::uint32_t riff_size = 0;
  std::int64_t at = 0;  // the reading position in the file as shown
};

std::uint32_t le16(const unsigned char* p) { return p[0] | p[1] << 8; }
std::uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }
void put16(unsigned char* p, std::uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
void put32(unsigned char* p, std::uint32_t v) { put16(p, v & 0xFFFF); put16(p + 2, v >> 16); }

bool read_at(std::FILE* file, std::int64_t at, void* out, std::size_t size) {
  return ::fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(out, 1, size, file) == size;
}

// The 'pdta' LIST body `list` (after its type) with only the presets of `programs`, or empty
// when it is not laid out as expected (the file is then shown as it is).
std::vector<unsigned char> presets_of(const std::vector<unsigned char>& list, const std::set<int>& programs) {
  struct Chunk {
    std::size_t at = 0, size = 0;
  };
  Chunk phdr, pbag, pmod, pgen;
  std::size_t rest = 0;  // where the instruments' chunks start: copied as they are
  for (std::size_t at = 0; at + 8 <= list.size();) {
    const std::size_t size = le32(&list[at + 4]);
    if (size > list.size() - at - 8) return {};
    const std::string id(reinterpret_cast<const char*>(&list[at]), 4);
    Chunk c{at + 8, size};
    if (id == "phdr") phdr = c;
    else if (id == "pbag") pbag = c;
    else if (id == "pmod") pmod = c;
    else if (id == "pgen") pgen = c;
    else if (id == "inst") { rest = at; break; }
    at += 8 + size + (size & 1);
  }
  constexpr std::size_t phdr_size = 38, bag_size = 4, mod_size = 10, gen_size = 4;
  if (!rest || phdr.size % phdr_size || pbag.size % bag_size || pmod.size % mod_size || pgen.size % gen_size ||
      phdr.size < 2 * phdr_size || pbag.size < bag_size || pmod.size < mod_size || pgen.size < gen_size)
    return {};
  const std::size_t presets = phdr.size / phdr_size - 1, bags = pbag.size / bag_size - 1;
  const std::size_t mods = pmod.size / mod_size - 1, gens = pgen.size / gen_size - 1;
  auto bag_of = [&](std::size_t preset) { return le16(&list[phdr.at + preset * phdr_size + 24]); };
  auto gen_of = [&](std::size_t bag) { return le16(&list[pbag.at + bag * bag_size]); };
  auto mod_of = [&](std::size_t bag) { return le16(&list[pbag.at + bag * bag_size + 2]); };
  std::vector<unsigned char> new_phdr, new_pbag, new_pmod, new_pgen;
  for (std::size_t p = 0; p < presets; ++p) {
    const std::size_t first = bag_of(p), last = bag_of(p + 1);
    if (first > last || last > bags) return {};
    if (!programs.count(static_cast<int>(le16(&list[phdr.at + p * phdr_size + 20])))) continue;
    const std::size_t header = new_phdr.size();
    new_phdr.insert(new_phdr.end(), &list[phdr.at + p * phdr_size], &list[phdr.at + (p + 1) * phdr_size]);
    put16(&new_phdr[header + 24], static_cast<std::uint32_t>(new_pbag.size() / bag_size));
    for (std::size_t b = first; b < last; ++b) {
      const std::size_t g0 = gen_of(b), g1 = gen_of(b + 1), m0 = mod_of(b), m1 = mod_of(b + 1);
      if (g0 > g1 || g1 > gens || m0 > m1 || m1 > mods) return {};
      unsigned char bag[bag_size];
      put16(bag, static_cast<std::uint32_t>(new_pgen.size() / gen_size));
      put16(bag + 2, static_cast<std::uint32_t>(new_pmod.size() / mod_size));
      new_pbag.insert(new_pbag.end(), bag, bag + bag_size);
      new_pgen.insert(new_pgen.end(), &list[pgen.at + g0 * gen_size], &list[pgen.at + g1 * gen_size]);
      new_pmod.insert(new_pmod.end(), &list[pmod.at + m0 * mod_size], &list[pmod.at + m1 * mod_size]);
    }
  }
  if (new_pbag.size() / bag_size > 0xFFFF) return {};
  // The closing records, pointing past the last kept ones.
  const std::size_t header = new_phdr.size();
  new_phdr.insert(new_phdr.end(), &list[phdr.at + presets * phdr_size], &list[phdr.at + phdr.size]);
  put16(&new_phdr[header + 24], static_cast<std::uint32_t>(new_pbag.size() / bag_size));
  unsigned char bag[bag_size];
  put16(bag, static_cast<std::uint32_t>(new_pgen.size() / gen_size));
  put16(bag + 2, static_cast<std::uint32_t>(new_pmod.size() / mod_size));
  new_pbag.insert(new_pbag.end(), bag, bag + bag_size);
  new_pgen.insert(new_pgen.end(), &list[pgen.at + gens * gen_size], &list[pgen.at + pgen.size]);
  new_pmod.insert(new_pmod.end(), &list[pmod.at + mods * mod_size], &list[pmod.at + pmod.size]);

  std::vector<unsigned char> out{'p', 'd', 't', 'a'};
  auto chunk = [&](const char* id, const std::vector<unsigned char>& body) {
    unsigned char head[8];
    std::memcpy(head, id, 4);
    put32(head + 4, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), head, head + 8);
    out.insert(out.end(), body.begin(), body.end());
  };
  chunk("phdr", new_phdr);
  chunk("pbag", new_pbag);
  chunk("pmod", new_pmod);
  chunk("pgen", new_pgen);
  out.insert(out.end(), list.begin() + static_cast<std::ptrdiff_t>(rest), list.end());
  return out;
}

// Sets `f` up to show only the presets of `programs`, when the file is laid out for it: the
// RIFF chunk of a soundfont whose last LIST is the presets' one.
void show_only(SoundfontFile& f, const std::set<int>& programs) {
  unsigned char head[12];
  if (!read_at(f.file, 0, head, sizeof head) || std::memcmp(head, "RIFF", 4) || std::memcmp(head + 8, "sfbk", 4)) return;
  const std::int64_t end = 8 + static_cast<std::int64_t>(le32(head + 4));
  for (std::int64_t at = 12; at + 12 <= end;) {
    unsigned char chunk[12];
    if (!read_at(f.file, at, chunk, sizeof chunk)) return;
    const std::int64_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "LIST", 4) == 0 && std::memcmp(chunk + 8, "pdta", 4) == 0) {
      if (at + 8 + size != end || size < 4 || size > (64 << 20)) return;  // not last, or not a presets' list
      std::vector<unsigned char> list(static_cast<std::size_t>(size - 4));
      if (!read_at(f.file, at + 12, list.data(), list.size())) return;
      std::vector<unsigned char> body = presets_of(list, programs);
      if (body.empty()) return;
      f.presets.resize(8);
      std::memcpy(f.presets.data(), "LIST", 4);
      put32(f.presets.data() + 4, static_cast<std::uint32_t>(body.size()));
      f.presets.insert(f.presets.end(), body.begin(), body.end());
      f.presets_at = at;
      f.riff_size = static_cast<std::uint32_t>(at + static_cast<std::int64_t>(f.presets.size()) - 8);
      return;
    }
    at += 8 + size + (size & 1);
  }
}

// The file's samples are read into memory the kernel has already given pages: the synthesizer
// reads each instrument's samples into fresh memory, and taking its pages one fault at a time
// while the file is copied in costs more than the copy.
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
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  auto* f = new SoundfontFile;
  f->file = file;
  if (shown_programs) show_only(*f, *shown_programs);
  return f;
}

int read_soundfont(void* buf, fluid_long_long_t count, void* handle) {
  if (count <= 0) return count == 0 ? FLUID_OK : FLUID_FAILED;
  auto* f = static_cast<SoundfontFile*>(handle);
  const auto size = static_cast<std::size_t>(count);
#ifdef MADV_POPULATE_WRITE
  if (size >= populated_from) {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(buf) + page - 1) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(buf) + size) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // a hint: a failure only costs the faults
  }
#endif
  auto* out = static_cast<unsigned char*>(buf);
  if (f->presets_at < 0) {
    if (std::fread(out, 1, size, f->file) != size) return FLUID_FAILED;
    f->at += static_cast<std::int64_t>(size);
    return FLUID_OK;
  }
  const std::int64_t from = f->at, to = from + static_cast<std::int64_t>(size);
  if (to > f->presets_at + static_cast<std::int64_t>(f->presets.size())) return FLUID_FAILED;
  if (from < f->presets_at) {
    const auto n = static_cast<std::size_t>(std::min(to, f->presets_at) - from);
    if (::ftello(f->file) != from && ::fseeko(f->file, static_cast<off_t>(from), SEEK_SET) != 0) return FLUID_FAILED;
    if (std::fread(out, 1, n, f->file) != n) return FLUID_FAILED;
    for (std::int64_t i = std::max<std::int64_t>(from, 4); i < std::min<std::int64_t>(to, 8); ++i)
      out[i - from] = static_cast<unsigned char>(f->riff_size >> (8 * (i - 4)));  // the RIFF size as shown
  }
  if (to > f->presets_at) {
    const std::int64_t start = std::max(from, f->presets_at);
    std::memcpy(out + (start - from), f->presets.data() + (start - f->presets_at), static_cast<std::size_t>(to - start));
  }
  f->at = to;
  return FLUID_OK;
}

int seek_soundfont(void* handle, fluid_long_long_t offset, int origin) {
  auto* f = static_cast<SoundfontFile*>(handle);
  std::int64_t to = offset;
  if (origin == SEEK_CUR) to += f->at;
  else if (origin == SEEK_END) {
    if (f->presets_at >= 0) to += f->presets_at + static_cast<std::int64_t>(f->presets.size());
    else {
      if (::fseeko(f->file, 0, SEEK_END) != 0) return FLUID_FAILED;
      to += ::ftello(f->file);
    }
  } else if (origin != SEEK_SET) return FLUID_FAILED;
  if (to < 0) return FLUID_FAILED;
  if (f->presets_at < 0 && ::fseeko(f->file, static_cast<off_t>(to), SEEK_SET) != 0) return FLUID_FAILED;
  f->at = to;
  return FLUID_OK;
}

fluid_long_long_t tell_soundfont(void* handle) { return static_cast<SoundfontFile*>(handle)->at; }

int close_soundfont(void* handle) {
  auto* f = static_cast<SoundfontFile*>(handle);
  const bool closed = std::fclose(f->file) == 0;
  delete f;
  return closed ? FLUID_OK : FLUID_FAILED;
}

}  // namespace

std::string soundfont_path() {
  char value[1024] = "";
  GetPrivateProfileStringA("Devices", "SoundFont", "", value, sizeof value, "kelvox.ini");
  if (value[0]) return value;
  return is_file(system_soundfont) ? system_soundfont : small_soundfont;
}

std::set<int> Synthesizer::programs_of(const MidiSong& song) {
  std::set<int> programs{0};  // what a reset selects, and what a missing preset falls back on
  for (const MidiEvent& e : song.events)
    if ((e.status & 0xF0) == 0xC0) programs.insert(e.data1);
  return programs;
}

std::unique_ptr<Synthesizer> Synthesizer::take(const std::string& soundfont, int rate, const MidiSong& song,
                                               MCIERROR* error) {
  const std::set<int> programs = programs_of(song);
  {
    std::lock_guard lock(kept_mutex);
    if (kept && kept->soundfont_ == soundfont &&
        std::includes(kept->programs_.begin(), kept->programs_.end(), programs.begin(), programs.end())) {
      std::unique_ptr<Synthesizer> synth = std::move(kept);
      synth->set_rate(rate);
      synth->reset();
      return synth;
    }
  }
  std::unique_ptr<Synthesizer> synth(new Synthesizer);
  if (MCIERROR e = synth->load(soundfont, rate, programs)) {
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

MCIERROR Synthesizer::load(const std::string& soundfont, int rate, const std::set<int>& programs) {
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
  shown_programs = &programs;
  const int loaded = fluid_synth_sfload(synth_, soundfont.c_str(), 1);
  shown_programs = nullptr;
  if (loaded == FLUID_FAILED) return MCIERR_DRIVER;
  soundfont_ = soundfont;
  programs_ = programs;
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
