// Reading MIDI files: lengths and event times from the tempo map, for type 0 and 1, SMPTE
// time and the RIFF wrapper; and refusing what is not a playable file.
#include "platform/mci/midi_file.h"
#include "sequencer/sequencer_fixture.h"

namespace {

using mci::MidiError;
using mci::MidiSong;

// 480 ticks a quarter note: at the default tempo (120 a minute) a tick is 1041.67 us.
constexpr std::uint16_t ppq = 480;

std::vector<std::uint8_t> tempo_change_file() {
  TrackWriter t;
  t.tempo(0, 500000).tempo(960, 250000).note(1440, 1920, 60);  // 1000 ms, then twice as fast
  return midi_file(0, ppq, {t});
}

struct LengthCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::int64_t length_ms;
  std::int64_t last_event_ms;  // the time of the last event
};

std::vector<LengthCase> length_cases() {
  std::vector<LengthCase> cases;
  {
    TrackWriter t;
    t.note(0, 1920, 60);
    cases.push_back({"type 0 at the default tempo", midi_file(0, ppq, {t}), 2000, 2000});
  }
  cases.push_back({"a tempo change halfway", tempo_change_file(), 1500, 1500});
  {
    TrackWriter tempo;
    tempo.tempo(0, 1000000).tempo(480, 500000).end(480);
    TrackWriter notes;
    notes.note(240, 1440, 64);
    // The tempo track ends early; the song lasts as long as its longest track.
    cases.push_back({"type 1, tempo in the first track", midi_file(1, ppq, {tempo, notes}), 2000, 2000});
  }
  {
    TrackWriter notes;
    notes.note(0, 960, 64);
    TrackWriter tempo;  // tempo changes count from whichever track they are in
    tempo.tempo(480, 1000000);
    cases.push_back({"type 1, tempo in a later track", midi_file(1, ppq, {notes, tempo}), 1500, 1500});
  }
  {
    TrackWriter t;  // 25 frames a second, 40 ticks a frame: 1 ms a tick; tempo does not apply
    t.tempo(0, 1000000).note(500, 2500, 60);
    cases.push_back({"SMPTE time", midi_file(0, 0xE728, {t}), 2500, 2500});
  }
  cases.push_back({"RIFF RMID wrapper", rmi_file(tempo_change_file()), 1500, 1500});
  {
    TrackWriter t;
    t.note(0, 480, 60).end(3840);
    cases.push_back({"end of track after the last note", midi_file(0, ppq, {t}), 4000, 500});
  }
  return cases;
}

TEST(MidiFile, LengthsAndTimesComeFromTheTempoMap) {
  for (const LengthCase& c : length_cases()) {
    SCOPED_TRACE(c.name);
    MidiSong song;
    ASSERT_EQ(mci::parse_midi(c.bytes.data(), c.bytes.size(), &song), MidiError::none);
    EXPECT_EQ(song.length_us / 1000, c.length_ms);
    ASSERT_FALSE(song.events.empty());
    EXPECT_EQ(song.events.back().time_us / 1000, c.last_event_ms);
    for (std::size_t i = 1; i < song.events.size(); ++i) EXPECT_LE(song.events[i - 1].time_us, song.events[i].time_us);
  }
}

TEST(MidiFile, EventsOfATempoChangeLandAtTheirMilliseconds) {
  const auto bytes = tempo_change_file();
  MidiSong song;
  ASSERT_EQ(mci::parse_midi(bytes.data(), bytes.size(), &song), MidiError::none);
  ASSERT_EQ(song.events.size(), 2u);
  EXPECT_EQ(song.events[0].time_us, 1250000);  // tick 1440: 1000 ms, then 480 ticks at 250 ms
  EXPECT_EQ(song.events[0].status, 0x90);
  EXPECT_EQ(song.tempo.time_us(960), 1000000);
  EXPECT_EQ(song.tempo.tick_at(1000000), 960u);
  EXPECT_EQ(song.tempo.tick_at(1000001), 961u);
}

TEST(MidiFile, EventsOfTwoTracksAreMergedInTimeAndRunningStatusIsRead) {
  TrackWriter a;
  a.note(0, 480, 60).note(960, 1440, 62);
  TrackWriter b;
  b.at(480, {0x91, 67, 100}).at(600, {67, 0});  // running status: a note-on of velocity 0
  const auto bytes = midi_file(1, ppq, {a, b});
  MidiSong song;
  ASSERT_EQ(mci::parse_midi(bytes.data(), bytes.size(), &song), MidiError::none);
  std::vector<std::pair<int, int>> order;
  for (const auto& e : song.events) order.push_back({e.status, e.data1});
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{
                       {0x90, 60}, {0x80, 60}, {0x91, 67}, {0x91, 67}, {0x90, 62}, {0x80, 62}}));
  EXPECT_EQ(song.track_count, 2);
}

TEST(MidiFile, RefusesWhatIsNotAPlayableFile) {
  const auto good = tempo_change_file();
  auto truncated = good;
  truncated.resize(good.size() - 5);
  auto type2 = good;
  type2[9] = 2;
  auto no_status = midi_file(0, ppq, {});
  no_status[11] = 1;  // one track, whose first event is a bare data byte
  no_status.insert(no_status.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0x3C, 0x40, 0x00});
  auto endless_number = no_status;
  endless_number.resize(14);
  endless_number.insert(endless_number.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 6, 0x81, 0x82, 0x83, 0x84, 0x85, 0x00});
  auto zero_division = good;
  zero_division[12] = zero_division[13] = 0;
  const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'};
  auto riff_without_data = rmi_file(good);
  riff_without_data[12] = 'x';

  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    MidiError error;
  } cases[] = {
      {"cut short", truncated, MidiError::truncated},
      {"type 2", type2, MidiError::unsupported},
      {"data byte without status", no_status, MidiError::malformed},
      {"number longer than four bytes", endless_number, MidiError::malformed},
      {"division 0", zero_division, MidiError::malformed},
      {"text", text, MidiError::not_midi},
      {"RIFF without its data chunk", riff_without_data, MidiError::not_midi},
      {"empty", {}, MidiError::not_midi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MidiSong song;
    EXPECT_EQ(mci::parse_midi(c.bytes.data(), c.bytes.size(), &song), c.error);
    EXPECT_TRUE(song.events.empty());
  }
}

}  // namespace
