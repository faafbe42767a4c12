// The sequencer's synthesizer: FluidSynth with the GM soundfont, driven event by event from
// the song we read ourselves, so that positions and seeks are exact. The soundfont is loaded
// when the first MIDI file opens and kept for the next one (a list plays file after file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/mci/midi_file.h"
#include "platform/win32.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace mci {

// The soundfont to use: "SoundFont" in section "Devices" of kelvox.ini, else the system's GM
// soundfont.
std::string soundfont_path();

class Synthesizer {
 public:
  // A synthesizer at `rate` with the soundfont loaded for `song`, reusing the one kept from the
  // last device when it has the same soundfont and the song's programs. Null with *error set
  // when the soundfont is missing or cannot be read.
  static std::unique_ptr<Synthesizer> take(const std::string& soundfont, int rate, const MidiSong& song,
                                           MCIERROR* error);
  // The program numbers a synthesizer for `song` has presets for (in every bank): those its
  // program changes select, and 0.
  static std::set<int> programs_of(const MidiSong& song);
  // Keeps the synthesizer for the next device (one is kept; it is silenced first).
  static void give_back(std::unique_ptr<Synthesizer> synth);
  // Drops the kept synthesizer (tests; memory).
  static void forget_kept();

  ~Synthesizer();
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  int rate() const { return rate_; }
  void set_rate(int rate);
  const std::string& soundfont() const { return soundfont_; }

  // Every channel back to its power-on state, every voice silenced at once.
  void reset();
  // Loads the instruments `song` selects, and the power-on ones, and keeps them loaded until
  // the next song: a reset or a seek that selects them again then finds them in memory.
  void keep_loaded(const MidiSong& song);
  // Sends what a channel remembers (programs, banks, controllers, pitch bends, pressures and
  // system-exclusive setup) of events[0 .. end): the state in force where a seek lands. Notes
  // are left out, so none hangs and none starts late.
  void chase(const MidiSong& song, std::size_t end);
  void send(const MidiSong& song, const MidiEvent& event);
  // Stops every note at once (stop, the end of a range).
  void silence();
  // Renders `frames` interleaved stereo frames.
  void render(float* stereo, std::size_t frames);

 private:
  Synthesizer() = default;
  MCIERROR load(const std::string& soundfont, int rate, const std::set<int>& programs);
  void drop_block();
  void drop(int frames);

  struct _fluid_hashtable_t* settings_ = nullptr;
  struct _fluid_synth_t* synth_ = nullptr;
  // A synthesizer that never plays, on the same soundfont: its channels hold the instruments
  // in use, so that their samples stay loaded while the playing one selects and drops them.
  struct _fluid_hashtable_t* keeper_settings_ = nullptr;
  struct _fluid_synth_t* keeper_ = nullptr;
  int keeper_font_ = -1;
  bool keeper_half_ = false;  // which half of its channels holds the current song's set
  std::string soundfont_;
  std::set<int> programs_;  // the program numbers whose presets were loaded
  int rate_ = 0;
  std::uint64_t rendered_ = 0;  // frames rendered since the synthesizer was made
};

}  // namespace mci
