#include "platform/mci/midi_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace mci {

namespace {

// A MIDI file of this size would hold hours of dense music; anything larger is not one.
constexpr std::size_t max_file_bytes = 64u << 20;
constexpr std::uint32_t default_tempo = 500000;  // 120 quarter notes a minute

std::int64_t saturate(__int128 v) {
  if (v > max_song_us) return max_song_us;
  if (v < 0) return 0;
  return static_cast<std::int64_t>(v);
}

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// A bounded reader over one chunk.
struct Cursor {
  const std::uint8_t* p;
  const std::uint8_t* end;
  bool has(std::size_t n) const { return static_cast<std::size_t>(end - p) >= n; }
  // A variable-length quantity: at most four bytes, seven bits each.
  MidiError vlq(std::uint32_t* out) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (p == end) return MidiError::truncated;
      const std::uint8_t b = *p++;
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) {
        *out = v;
        return MidiError::none;
      }
    }
    return MidiError::malformed;
  }
};

struct TrackResult {
  std::vector<MidiEvent> events;
  std::vector<TempoChange> tempos;
  std::uint64_t end_tick = 0;
};

MidiError read_track(Cursor c, MidiSong* song, TrackResult* out) {
  std::uint64_t tick = 0;
  std::uint8_t running = 0;
  while (c.p < c.end) {
    std::uint32_t delta = 0;
    if (MidiError e = c.vlq(&delta); e != MidiError::none) return e;
    tick += delta;
    if (!c.has(1)) return MidiError::truncated;
    const std::uint8_t lead = *c.p;
    if (lead == 0xFF) {  // meta event
      ++c.p;
      if (!c.has(1)) return MidiError::truncated;
      const std::uint8_t type = *c.p++;
      std::uint32_t length = 0;
      if (MidiError e = c.vlq(&length); e != MidiError::none) return e;
      if (!c.has(length)) return MidiError::truncated;
      if (type == 0x2F) {  // end of track: whatever follows is not part of it
        out->end_tick = tick;
        return MidiError::none;
      }
      if (type == 0x51 && length >= 3) {
        const std::uint32_t tempo = std::uint32_t{c.p[0]} << 16 | std::uint32_t{c.p[1]} << 8 | c.p[2];
        if (tempo > 0) out->tempos.push_back({tick, 0, tempo});  // a tempo of 0 would stop time
      }
      c.p += length;
      continue;
    }
    if (lead == 0xF0 || lead == 0xF7) {  // system exclusive, or an escaped packet
      ++c.p;
      std::uint32_t length = 0;
      if (MidiError e = c.vlq(&length); e != MidiError::none) return e;
      if (!c.has(length)) return MidiError::truncated;
      std::uint32_t body = length;
      if (body > 0 && c.p[body - 1] == 0xF7) --body;
      // Escaped packets (F7) carry real-time bytes or continuations a synthesizer cannot use.
      if (lead == 0xF0 && body > 0) {
        MidiEvent ev;
        ev.tick = tick;
        ev.status = 0xF0;
        ev.sysex_at = static_cast<std::uint32_t>(song->sysex.size());
        ev.sysex_size = body;
        song->sysex.insert(song->sysex.end(), c.p, c.p + body);
        out->events.push_back(ev);
      }
      c.p += length;
      continue;
    }
    if (lead > 0xF0) return MidiError::malformed;  // system common and real-time bytes
    std::uint8_t status = running;
    if (lead & 0x80) {
      status = lead;
      running = lead;
      ++c.p;
    } else if (running == 0) {
      return MidiError::malformed;  // a data byte with no status before it
    }
    const int kind = status & 0xF0;
    const std::size_t count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (!c.has(count)) return MidiError::truncated;
    MidiEvent ev;
    ev.tick = tick;
    ev.status = status;
    ev.data1 = c.p[0];
    ev.data2 = count == 2 ? c.p[1] : 0;
    if ((ev.data1 | ev.data2) & 0x80) return MidiError::malformed;
    c.p += count;
    out->events.push_back(ev);
  }
  // A track without its end-of-track event ends at its last event.
  out->end_tick = tick;
  return MidiError::none;
}

// The SMF inside a RIFF "RMID" file: its "data" chunk.
MidiError unwrap_riff(const std::uint8_t*& data, std::size_t& size) {
  if (size < 12 || std::memcmp(data + 8, "RMID", 4) != 0) return MidiError::not_midi;
  std::size_t at = 12;
  while (size - at >= 8) {
    const std::uint32_t length = le32(data + at + 4);
    if (std::memcmp(data + at, "data", 4) == 0) {
      if (length > size - at - 8) return MidiError::truncated;
      data += at + 8;
      size = length;
      return MidiError::none;
    }
    const std::uint64_t next = at + 8 + std::uint64_t{length} + (length & 1);  // chunks are word-aligned
    if (next > size) break;
    at = static_cast<std::size_t>(next);
  }
  return MidiError::not_midi;
}

MidiError parse(const std::uint8_t* data, std::size_t size, MidiSong* song) {
  if (size > max_file_bytes) return MidiError::too_large;
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0)
    if (MidiError e = unwrap_riff(data, size); e != MidiError::none) return e;
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return MidiError::not_midi;
  const std::uint32_t header_length = be32(data + 4);
  if (header_length < 6) return MidiError::malformed;
  if (header_length > size - 8) return MidiError::truncated;
  song->format = be16(data + 8);
  const int declared_tracks = be16(data + 10);
  song->division = be16(data + 12);
  // Type 2 holds independent patterns, not one song.
  if (song->format > 1) return MidiError::unsupported;
  if (declared_tracks == 0 || song->division == 0) return MidiError::malformed;
  if (song->division & 0x8000) {
    const int fps = -static_cast<std::int8_t>(song->division >> 8);
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || (song->division & 0xFF) == 0)
      return MidiError::malformed;
  }

  std::vector<MidiEvent> all;
  std::vector<TempoChange> tempos;
  std::size_t at = 8 + header_length;
  int tracks = 0;
  while (tracks < declared_tracks) {
    if (size - at < 8) return MidiError::truncated;
    const std::uint32_t length = be32(data + at + 4);
    if (length > size - at - 8) return MidiError::truncated;
    // Chunks of other kinds may sit between the tracks; readers skip them.
    if (std::memcmp(data + at, "MTrk", 4) == 0) {
      TrackResult track;
      Cursor c{data + at + 8, data + at + 8 + length};
      if (MidiError e = read_track(c, song, &track); e != MidiError::none) return e;
      all.insert(all.end(), track.events.begin(), track.events.end());
      tempos.insert(tempos.end(), track.tempos.begin(), track.tempos.end());
      song->end_tick = std::max(song->end_tick, track.end_tick);
      ++tracks;
    }
    at += 8 + length;
  }
  song->track_count = tracks;

  // Tracks were appended in order, so a stable sort keeps the file's order at equal times.
  std::stable_sort(all.begin(), all.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  song->tempo = TempoMap(song->division, std::move(tempos));
  for (MidiEvent& ev : all) ev.time_us = song->tempo.time_us(ev.tick);
  song->events = std::move(all);
  song->length_us = song->tempo.time_us(song->end_tick);
  return MidiError::none;
}

}  // namespace

TempoMap::TempoMap(std::uint16_t division, std::vector<TempoChange> changes) {
  if (division & 0x8000) {
    const int fps = -static_cast<std::int8_t>(division >> 8);
    // 29 stands for the 29.97 frames a second of drop-frame time code.
    const double frames_per_second = fps == 29 ? 30000.0 / 1001.0 : fps;
    ticks_per_second_ = std::max(1.0, frames_per_second * (division & 0xFF));
    changes_.push_back({0, 0, default_tempo});
    return;
  }
  ticks_per_quarter_ = std::max<std::uint32_t>(1, division);
  changes_.push_back({0, 0, default_tempo});
  for (const TempoChange& c : changes) {
    if (c.tick == changes_.back().tick) {
      changes_.back().us_per_quarter = c.us_per_quarter;  // the last of several at one tick holds
      continue;
    }
    const std::int64_t at = time_us(c.tick);
    changes_.push_back({c.tick, at, c.us_per_quarter});
  }
}

std::int64_t TempoMap::time_us(std::uint64_t tick) const {
  if (ticks_per_second_ > 0) {
    const double us = std::floor(static_cast<double>(tick) * 1e6 / ticks_per_second_);
    return us >= static_cast<double>(max_song_us) ? max_song_us : static_cast<std::int64_t>(us);
  }
  auto it = std::upper_bound(changes_.begin(), changes_.end(), tick,
                             [](std::uint64_t t, const TempoChange& c) { return t < c.tick; });
  const TempoChange& c = *(it - 1);
  const __int128 span = static_cast<__int128>(tick - c.tick) * c.us_per_quarter / ticks_per_quarter_;
  return saturate(c.time_us + span);
}

std::uint64_t TempoMap::tick_at(std::int64_t time_us) const {
  // Time never runs backwards with the ticks, so the first tick in time is found by halving.
  std::uint64_t lo = 0;
  std::uint64_t hi = std::uint64_t{1} << 62;
  if (this->time_us(hi) < time_us) return hi;
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (this->time_us(mid) >= time_us) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

MidiError parse_midi(const std::uint8_t* data, std::size_t size, MidiSong* song) {
  *song = {};
  const MidiError e = parse(data, size, song);
  if (e != MidiError::none) *song = {};
  return e;
}

MidiError read_midi_file(const std::string& path, MidiSong* song) {
  *song = {};
  // O_NONBLOCK: a pipe in the file's place is refused, never waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? MidiError::missing : MidiError::unreadable;
  struct stat st {};
  MidiError error = MidiError::none;
  std::vector<std::uint8_t> bytes;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) error = MidiError::unreadable;
  else if (static_cast<std::uint64_t>(st.st_size) > max_file_bytes) error = MidiError::too_large;
  else bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (error == MidiError::none && got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = MidiError::unreadable;
    else got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (error != MidiError::none) return error;
  return parse_midi(bytes.data(), bytes.size(), song);
}

}  // namespace mci
