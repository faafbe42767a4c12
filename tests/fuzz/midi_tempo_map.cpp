// Fuzzes the MIDI file reader and its tempo map with arbitrary files. A file is either refused
// with nothing left behind, or read into events that keep the reader's promises: in time
// order, each at the time its tick has on the tempo map, none after the song's end, every
// system-exclusive body inside the stored bytes; and the map finds, for any time, the first
// tick at or after it.

#include <cstdint>

#include "fuzz_support.h"
#include "platform/mci/midi_file.h"

namespace {

using fuzz::check;

void check_tick_at(const mci::TempoMap& map, std::int64_t t) {
  const std::uint64_t k = map.tick_at(t);
  if (k == std::uint64_t{1} << 62) return;  // the time lies beyond every tick
  check(map.time_us(k) >= t, "tick_at is not before the time");
  check(k == 0 || map.time_us(k - 1) < t, "tick_at is the first such tick");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mci::MidiSong song;
  const mci::MidiError e = mci::parse_midi(data, size, &song);
  if (e != mci::MidiError::none) {
    check(song.events.empty() && song.sysex.empty() && song.length_us == 0, "a refused file leaves nothing");
    return 0;
  }
  check(song.format == 0 || song.format == 1, "type 0 or 1");
  check(song.length_us >= 0 && song.length_us <= mci::max_song_us, "length in range");
  check(song.length_us == song.tempo.time_us(song.end_tick), "length is the end's time");
  std::int64_t last = 0;
  for (const mci::MidiEvent& ev : song.events) {
    check(ev.time_us >= last, "events in time order");
    check(ev.time_us == song.tempo.time_us(ev.tick), "event time from the tempo map");
    check(ev.tick <= song.end_tick && ev.time_us <= song.length_us, "no event after the end");
    check((ev.status >= 0x80 && ev.status <= 0xEF) || ev.status == 0xF0, "a channel or system-exclusive message");
    check(ev.data1 < 0x80 && ev.data2 < 0x80, "data bytes are seven bits");
    if (ev.status == 0xF0)
      check(ev.sysex_size > 0 && std::uint64_t{ev.sysex_at} + ev.sysex_size <= song.sysex.size(), "sysex body stored");
    last = ev.time_us;
  }
  std::int64_t previous = -1;
  for (const mci::TempoChange& c : song.tempo.changes()) {
    check(c.time_us >= previous && c.us_per_quarter > 0, "tempo changes in order");
    check(c.time_us == song.tempo.time_us(c.tick), "a change's time on the map");
    previous = c.time_us;
  }
  check_tick_at(song.tempo, 0);
  check_tick_at(song.tempo, song.length_us / 3);
  check_tick_at(song.tempo, song.length_us);
  check_tick_at(song.tempo, song.length_us + 1);
  if (!song.events.empty()) check_tick_at(song.tempo, song.events[song.events.size() / 2].time_us + 1);
  return 0;
}
