// Standard MIDI files (type 0 and 1, and the RIFF "RMID" wrapper) read into one time-ordered
// list of the events a synthesizer needs, with the file's tempo map, so that lengths and
// positions in milliseconds come from the file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mci {

// One channel message or system-exclusive message, at its place in the song.
struct MidiEvent {
  std::uint64_t tick = 0;
  std::int64_t time_us = 0;  // from the tempo map
  std::uint8_t status = 0;   // 0x80..0xEF, or 0xF0 for a system-exclusive message
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::uint32_t sysex_at = 0;    // into MidiSong::sysex, for status 0xF0
  std::uint32_t sysex_size = 0;  // the message's body, without the leading F0 or closing F7
};

// Where the tempo changes: from `tick` on, a quarter note lasts `us_per_quarter`.
struct TempoChange {
  std::uint64_t tick = 0;
  std::int64_t time_us = 0;  // the time at `tick`
  std::uint32_t us_per_quarter = 500000;
};

class TempoMap {
 public:
  // `division` as the header gives it: ticks per quarter note, or (high bit set) SMPTE frames
  // per second and ticks per frame, where tempo changes do not apply.
  TempoMap() = default;
  TempoMap(std::uint16_t division, std::vector<TempoChange> changes);

  std::int64_t time_us(std::uint64_t tick) const;
  // The first tick at or after `time_us`.
  std::uint64_t tick_at(std::int64_t time_us) const;
  const std::vector<TempoChange>& changes() const { return changes_; }

 private:
  // Microseconds per tick is us_per_quarter / ticks_per_quarter_, or, for SMPTE,
  // 1e6 / ticks_per_second_.
  std::uint32_t ticks_per_quarter_ = 0;
  double ticks_per_second_ = 0;
  std::vector<TempoChange> changes_;  // the first is at tick 0
};

struct MidiSong {
  int format = 0;          // 0 or 1
  int track_count = 0;
  std::uint16_t division = 0;
  TempoMap tempo;
  std::vector<MidiEvent> events;  // by time; at one time in the order of the file's tracks
  std::vector<std::uint8_t> sysex;
  std::uint64_t end_tick = 0;  // the last track's end
  std::int64_t length_us = 0;
};

enum class MidiError { none, missing, unreadable, not_midi, unsupported, malformed, truncated, too_large };

// Reads a file's bytes (SMF or RMI). On an error, `song` is left empty.
MidiError parse_midi(const std::uint8_t* data, std::size_t size, MidiSong* song);
MidiError read_midi_file(const std::string& path, MidiSong* song);

// Times beyond this are cut to it: a file can ask for centuries, a position has 32 bits of
// milliseconds.
constexpr std::int64_t max_song_us = std::int64_t{0xFFFFFFFF} * 1000;

}  // namespace mci
