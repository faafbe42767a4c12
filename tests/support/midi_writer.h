// Standard MIDI files (and their RMI wrapping) written by tests and benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// One track of a MIDI file: events at absolute ticks, written in time order (events at one
// tick in the order they were added).
class TrackWriter {
 public:
  // Events may be added in any tick order; chunk sorts them, and events at the same tick keep the
  // order they were added in.
  TrackWriter& at(std::uint32_t tick, std::vector<std::uint8_t> bytes) {
    events_.push_back({tick, std::move(bytes)});
    return *this;
  }
  // The tempo meta event: FF 51 03 and the microseconds per quarter note as three big-endian
  // bytes, so only the low 24 bits are kept. Example: 500000 is written 07 A1 20.
  TrackWriter& tempo(std::uint32_t tick, std::uint32_t us_per_quarter) {
    return at(tick, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(us_per_quarter >> 16),
                     static_cast<std::uint8_t>(us_per_quarter >> 8), static_cast<std::uint8_t>(us_per_quarter)});
  }
  // A note-on with the given velocity, and a note-off at off with release velocity 64, both on the
  // same channel.
  TrackWriter& note(std::uint32_t on, std::uint32_t off, int key, int channel = 0, int velocity = 110) {
    at(on, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)});
    return at(off, {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 64});
  }
  TrackWriter& control(std::uint32_t tick, int controller, int value, int channel = 0) {
    return at(tick, {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(controller),
                     static_cast<std::uint8_t>(value)});
  }
  // Program change takes a single data byte, so the event is two bytes long.
  TrackWriter& program(std::uint32_t tick, int program, int channel = 0) {
    return at(tick, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)});
  }
  // The end-of-track event (default: at the last event).
  TrackWriter& end(std::uint32_t tick) {
    // The end of track is written at the later of this tick and the last event's tick, so an
    // earlier tick cannot put it before an event.
    end_ = tick;
    return *this;
  }

  std::vector<std::uint8_t> chunk() const {
    auto sorted = events_;
    // stable_sort keeps same-tick events in the order they were added.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    std::vector<std::uint8_t> body;
    std::uint32_t last = 0;
    // Writes the gap since the previous tick as a variable-length quantity: the low 7 bits are
    // collected first, each higher group gets the continuation bit, and the bytes are pushed in
    // reverse. Example: 200 is collected as 48, 81 and written 81 48.
    auto delta = [&](std::uint32_t tick) {
      std::uint32_t d = tick - last;
      last = tick;
      std::uint8_t bytes[4];
      int n = 0;
      bytes[n++] = d & 0x7F;
      while (d >>= 7) bytes[n++] = static_cast<std::uint8_t>(0x80 | (d & 0x7F));
      while (n > 0) body.push_back(bytes[--n]);
    };
    // Every event is written with its full status byte; no running status is used.
    for (const Event& e : sorted) {
      delta(e.tick);
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    // The end-of-track meta event FF 2F 00 closes every chunk.
    delta(std::max(end_, last));
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    // The chunk length counts only the body and is written big-endian after MTrk.
    std::vector<std::uint8_t> out{'M', 'T', 'r', 'k'};
    const std::uint32_t n = static_cast<std::uint32_t>(body.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

 private:
  struct Event {
    std::uint32_t tick;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Event> events_;
  std::uint32_t end_ = 0;
};

// A whole file: the header, then the tracks.
inline std::vector<std::uint8_t> midi_file(int format, std::uint16_t division, const std::vector<TrackWriter>& tracks) {
  // The header is MThd with length 6, then format, track count and division as big-endian 16-bit
  // values; format and count fill only the low byte, so both must be below 256.
  std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format),
                                0, static_cast<std::uint8_t>(tracks.size()),
                                static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)};
  for (const TrackWriter& t : tracks) {
    const auto chunk = t.chunk();
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

// The same wrapped as RIFF "RMID".
inline std::vector<std::uint8_t> rmi_file(const std::vector<std::uint8_t>& smf) {
  auto le = [](std::uint32_t v) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
  const std::uint32_t padded = static_cast<std::uint32_t>(smf.size() + (smf.size() & 1));
  // The RIFF size covers the RMID tag (4), the data chunk header (8) and the data padded to even
  // length. Example: a 101-byte file gives 114, a data size of 101 and one zero pad byte at the
  // end.
  auto size = le(4 + 8 + padded);
  out.insert(out.end(), size.begin(), size.end());
  out.insert(out.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
  auto data_size = le(static_cast<std::uint32_t>(smf.size()));
  out.insert(out.end(), data_size.begin(), data_size.end());
  out.insert(out.end(), smf.begin(), smf.end());
  if (smf.size() & 1) out.push_back(0);
  return out;
}
