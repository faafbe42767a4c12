// Playing MIDI files through the sequencer device and the synthesizer: lengths and positions
// in milliseconds, the end notice when the music ends, seeking with the state in force at the
// target, and sound where notes play and silence where none do.
#include "platform/mci/sequencer_synth.h"
#include "sequencer/sequencer_fixture.h"

namespace {

// At 480 ticks a quarter note and the default tempo, 0.96 ticks make a millisecond.
constexpr std::uint32_t tick(int ms) { return static_cast<std::uint32_t>(ms * 96 / 100); }
constexpr std::uint16_t ppq = 480;

// A note at full velocity sounds far above `audible`. Below `silent` (-54 dB) is what is left
// of notes that were cut off: the synthesizer's reverb keeps a trace of them (up to about
// -60 dB) through a reset.
constexpr float audible = 0.01f;
constexpr float silent = 0.002f;

using SequencerPlay = SequencerFixture;

TEST_F(SequencerPlay, LengthPositionAndEndNoticeFollowTheTempoMap) {
  TrackWriter tempo;  // type 1: the tempo track, then the music
  tempo.tempo(0, 500000).tempo(960, 250000).end(960);  // 1000 ms, then twice as fast
  TrackWriter music;
  music.note(0, 1920, 60);
  ASSERT_EQ(open(write("tempo.mid", midi_file(1, ppq, {tempo, music}))), 0u);
  EXPECT_EQ(status("length"), "1500");
  EXPECT_EQ(status("mode"), "stopped");
  EXPECT_EQ(status("time format"), "milliseconds");

  ASSERT_EQ(send("play mymidi notify"), 0u);
  advance(700);
  EXPECT_EQ(position(), 700);
  EXPECT_EQ(status("mode"), "playing");
  advance(790);
  EXPECT_EQ(position(), 1490);
  EXPECT_TRUE(notices.empty()) << "ended early";
  // The notice comes when the music ends, not when the last note has died away.
  advance(20);
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_SUCCESSFUL, id()}}));
  EXPECT_EQ(status("mode"), "stopped");
  EXPECT_EQ(position(), 1500);
}

TEST_F(SequencerPlay, SoundWhereNotesPlayAndSilenceWhereNoneDo) {
  TrackWriter t;
  t.program(0, 0).note(tick(1000), tick(1500), 60).end(tick(3000));
  ASSERT_EQ(open(write("one_note.mid", midi_file(0, ppq, {t}))), 0u);
  ASSERT_EQ(send("play mymidi notify"), 0u);
  // The output waits at the end for the console's answer: the time after it renders at the
  // next step.
  advance(3499);
  advance(1);
  const std::vector<float> out = output_->take_output();
  ASSERT_EQ(out.size(), 3500u * rate / 1000 * 2);
  EXPECT_LT(peak(out, 0, 995), silent) << "nothing before the first note";
  EXPECT_GT(peak(out, 1000, 1100), audible) << "the note starts on time";
  EXPECT_GT(peak(out, 1400, 1500), audible);
  EXPECT_LT(peak(out, 2700, 3000), silent) << "the note has died away";
  EXPECT_EQ(peak(out, 3000, 3500), 0.0f) << "nothing after the end";
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(SequencerPlay, RangesPauseAndSeekAreExactInMilliseconds) {
  TrackWriter t;
  t.note(0, tick(4000), 60);
  ASSERT_EQ(open(write("long.mid", midi_file(0, ppq, {t}))), 0u);
  EXPECT_EQ(status("length"), "4000");

  ASSERT_EQ(send("seek mymidi to 1234"), 0u);
  EXPECT_EQ(position(), 1234);
  ASSERT_EQ(send("play mymidi notify"), 0u);
  advance(100);
  EXPECT_EQ(position(), 1334);
  ASSERT_EQ(send("pause mymidi"), 0u);
  advance(300);
  EXPECT_EQ(position(), 1334);
  EXPECT_EQ(status("mode"), "paused");
  // Play resumes where it stood; a new play cuts the old range: its notice says so.
  ASSERT_EQ(send("play mymidi notify"), 0u);
  advance(66);
  EXPECT_EQ(position(), 1400);
  ASSERT_EQ(send("play mymidi from 500 to 900 notify"), 0u);
  advance(0);
  // The pause ended the first notice; the third play cut the second's range short.
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_ABORTED, id()}, {MCI_NOTIFY_ABORTED, id()}}));
  advance(399);
  EXPECT_EQ(notices.size(), 2u);
  advance(2);
  EXPECT_EQ(notices.back(), (Notice{MCI_NOTIFY_SUCCESSFUL, id()}));
  EXPECT_EQ(position(), 900);

  ASSERT_EQ(send("play mymidi notify"), 0u);
  advance(100);
  ASSERT_EQ(send("stop mymidi"), 0u);
  advance(0);
  EXPECT_EQ(notices.back(), (Notice{MCI_NOTIFY_ABORTED, id()}));
  EXPECT_EQ(position(), 1000);
  ASSERT_EQ(send("seek mymidi to start"), 0u);
  EXPECT_EQ(position(), 0);
  ASSERT_EQ(send("seek mymidi to end"), 0u);
  EXPECT_EQ(position(), 4000);
  EXPECT_EQ(send("seek mymidi to 4001"), MCIERR_OUTOFRANGE);
  EXPECT_EQ(send("play mymidi from 3000 to 2000"), MCIERR_OUTOFRANGE);
  EXPECT_EQ(send("set mymidi time format tmsf"), MCIERR_BAD_TIME_FORMAT);
}

// Seeking: the synthesizer gets the controllers in force at the target, a note that starts
// exactly there sounds, and a note held across the old place does not hang on.
TEST_F(SequencerPlay, SeekSendsTheStateInForceAndStartsNotesCleanly) {
  struct Case {
    const char* name;
    TrackWriter track;
    int seek_ms;
    bool sounds;  // in the first 300 ms after the play
  };
  std::vector<Case> cases;
  {
    TrackWriter t;
    t.note(tick(1000), tick(2000), 64);
    cases.push_back({"a note at the target sounds", t, 1000, true});
  }
  {
    TrackWriter t;  // the channel is turned down before the note: the target must know it
    t.control(0, 7, 127).control(tick(500), 7, 0).note(tick(1000), tick(2000), 64);
    cases.push_back({"volume turned down before the target", t, 800, false});
  }
  {
    TrackWriter t;
    t.control(0, 7, 0).control(tick(500), 7, 127).note(tick(1000), tick(2000), 64);
    cases.push_back({"volume turned up before the target", t, 800, true});
  }
  {
    TrackWriter t;  // an organ holds its note as long as the key is down
    t.program(0, 19).note(0, tick(1000), 64).end(tick(2500));
    cases.push_back({"a note held across the old place ends", t, 1500, false});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open(write("seek.mid", midi_file(0, ppq, {c.track}))), 0u);
    ASSERT_EQ(send("play mymidi"), 0u);
    advance(300);  // the notes before the seek are playing
    ASSERT_EQ(send("seek mymidi to " + std::to_string(c.seek_ms)), 0u);
    EXPECT_EQ(status("mode"), "stopped");
    output_->take_output();
    ASSERT_EQ(send("play mymidi"), 0u);
    advance(300);
    const std::vector<float> out = output_->take_output();
    if (c.sounds) EXPECT_GT(peak(out, 0, 300), audible);
    else EXPECT_LT(peak(out, 0, 300), silent);
    ASSERT_EQ(send("close mymidi"), 0u);
  }
}

TEST_F(SequencerPlay, StopSilencesAtOnceAndTheFileOpensByItsExtension) {
  TrackWriter t;
  t.program(0, 19).note(0, tick(3000), 64);
  const std::string file = write("organ.rmi", rmi_file(midi_file(0, ppq, {t})));
  ASSERT_EQ(send("open \"" + file + "\" alias mymidi"), 0u);
  std::string type;
  ASSERT_EQ(send("capability mymidi device type", &type), 0u);
  EXPECT_EQ(type, "sequencer");
  ASSERT_EQ(send("play mymidi"), 0u);
  advance(500);
  EXPECT_GT(peak(output_->take_output(), 400, 500), audible);
  ASSERT_EQ(send("stop mymidi"), 0u);
  advance(200);
  EXPECT_EQ(peak(output_->take_output(), 0, 200), 0.0f);
}

}  // namespace

// Behind a sound server's queue (100 ms here) positions are what was heard, the end is noticed
// when the last frame is heard, and a pause resumes from the last frame heard, so the music
// loses nothing to the queue the pause dropped.
TEST_F(SequencerPlay, BehindAServerQueuePositionsAndTheEndAreWhatWasHeard) {
  mci::close_all();
  output_ = audio::use_manual_device(rate, 2, rate / 10);
  TrackWriter t;
  t.program(0, 19).note(0, tick(2000), 60).end(tick(2000));
  ASSERT_EQ(open(write("organ.mid", midi_file(0, ppq, {t}))), 0u);
  ASSERT_EQ(send("play mymidi notify"), 0u);
  advance(500);
  EXPECT_EQ(position(), 400);
  ASSERT_EQ(send("pause mymidi"), 0u);
  advance(300);
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_ABORTED, id()}}));  // the pause ended it
  notices.clear();
  EXPECT_EQ(position(), 400);
  // Played on from where it paused with a notice of its own.
  ASSERT_EQ(send("play mymidi notify"), 0u);
  advance(1650);  // the rest is mixed by 2400 ms and heard by 2500 ms
  EXPECT_TRUE(notices.empty()) << "ended early";
  EXPECT_EQ(position(), 1950);
  advance(60);
  EXPECT_EQ(notices, (std::vector<Notice>{{MCI_NOTIFY_SUCCESSFUL, id()}}));
  EXPECT_EQ(position(), 2000);
}

namespace {

// The parameter: the frames of the output's queue (0: what renders is heard at once).
class SequencerJoins : public SequencerFixture, public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  void SetUp() override {
    SequencerFixture::SetUp();
    // A synthesizer of its own: one kept from an earlier test may still ring with its reverb,
    // which would be taken for the first file's sound.
    mci::Synthesizer::forget_kept();
    if (GetParam() > 0) {
      mci::close_all();
      output_ = audio::use_manual_device(rate, 2, GetParam());
    }
  }
  // Lets time pass until the next notice.
  void await_notice() {
    const std::size_t before = notices.size();
    for (int i = 0; i < 1000 && notices.size() == before; ++i) advance(7);
    ASSERT_GT(notices.size(), before);
  }
};

// As the console plays a list (the notice, then stop, close, open and play the next) and repeats
// one file (the notice, then seek to the start and play): the music follows on from one file to
// the next with nothing between but the organ's onset, and each plays to its end. (The
// synthesizer's release after the end of a file is not played.)
TEST_P(SequencerJoins, AListAndARepeatPlayBackToBack) {
  TrackWriter a;
  a.program(0, 19).note(0, tick(500), 60).end(tick(500));
  TrackWriter b;
  b.program(0, 19).note(0, tick(300), 67).end(tick(300));
  const std::string first = write("a.mid", midi_file(0, ppq, {a})), second = write("b.mid", midi_file(0, ppq, {b}));
  output_->take_output();
  for (const std::string& file : {first, second}) {
    ASSERT_EQ(open(file), 0u);
    ASSERT_EQ(send("play mymidi notify"), 0u);
    await_notice();
    if (file == first) {
      EXPECT_EQ(send("stop mymidi"), 0u);
      EXPECT_EQ(send("close mymidi"), 0u);
    }
  }
  EXPECT_EQ(send("seek mymidi to start"), 0u);
  ASSERT_EQ(send("play mymidi notify"), 0u);
  await_notice();
  EXPECT_EQ(send("close mymidi"), 0u);
  advance(300);

  // What was rendered from the first play on: the organ starts from silence at each file's
  // start (the synthesizer's onset), and the joins hold no more silence than that.
  const std::vector<float> out = output_->take_output();
  auto quiet = [&](std::size_t i) { return std::fabs(out[i * 2]) <= 1e-4f; };
  std::size_t onset = 0, last_loud = 0;
  while (onset < out.size() / 2 && quiet(onset)) ++onset;
  for (std::size_t i = onset; i < out.size() / 2; ++i)
    if (!quiet(i)) last_loud = i;
  EXPECT_NEAR(static_cast<double>(last_loud + 1), 1.1 * rate, rate / 1000.0) << "the files' lengths";
  std::size_t run = 0, longest = 0;
  for (std::size_t i = onset; i <= last_loud; ++i) {
    run = quiet(i) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, onset + 16) << "silence at a join (the onset is " << onset << " frames)";
}

INSTANTIATE_TEST_SUITE_P(Outputs, SequencerJoins, ::testing::Values(0, 4410), [](const auto& info) {
  return info.param == 0 ? std::string("Straight") : std::string("BehindAQueue");
});

}  // namespace

// The synthesizer loads only the presets of the programs a song selects (in every bank), and a
// kept one serves the next song only when it has all of that song's. The song below falls back
// on presets the soundfont lacks (a bank it does not have, a drum kit it does not have): those
// must be there too. A synthesizer loaded for every program and one loaded for just the song's
// render it alike to the sample; after a song that used the piano alone, the song gets a
// synthesizer of its own, which differs from a kept one only in its effects' phase (far below
// what another instrument would make).
TEST_F(SequencerPlay, ASongSoundsTheSameWhicheverSongLoadedTheSynthesizer) {
  TrackWriter every;  // selects every program and plays nothing
  for (int p = 0; p < 128; ++p) every.program(0, p, p % 16 == 9 ? 0 : p % 16);
  every.end(tick(100));
  TrackWriter same;  // the song's programs, no notes
  same.control(0, 0, 5).program(0, 40).program(0, 19, 1).program(0, 99, 9).end(tick(100));
  TrackWriter piano;
  piano.program(0, 0).end(tick(100));
  TrackWriter song;
  song.control(0, 0, 5).program(0, 40).program(0, 19, 1).program(0, 99, 9);
  song.note(tick(100), tick(600), 64).note(tick(100), tick(600), 55, 1).note(tick(100), tick(300), 38, 9);
  song.end(tick(1000));
  const std::string song_path = write("song.mid", midi_file(0, ppq, {song}));
  auto render_after = [&](const char* name, const TrackWriter& first) {
    mci::Synthesizer::forget_kept();
    EXPECT_EQ(open(write(name, midi_file(0, ppq, {first}))), 0u);
    EXPECT_EQ(send("close mymidi"), 0u);  // its synthesizer is kept
    EXPECT_EQ(open(song_path), 0u);
    output_->take_output();
    EXPECT_EQ(send("play mymidi"), 0u);
    advance(1000);
    EXPECT_EQ(send("close mymidi"), 0u);
    return output_->take_output();
  };
  const std::vector<float> on_every = render_after("every.mid", every);
  const std::vector<float> on_same = render_after("same.mid", same);
  const std::vector<float> on_its_own = render_after("piano.mid", piano);
  ASSERT_EQ(on_every.size(), on_its_own.size());
  EXPECT_GT(peak(on_every, 100, 600), audible);
  EXPECT_TRUE(on_every == on_same) << "the song sounds otherwise on a synthesizer loaded for its programs";
  float most = 0.0f;
  for (std::size_t i = 0; i < on_every.size(); ++i) most = std::max(most, std::fabs(on_every[i] - on_its_own[i]));
  EXPECT_LT(most, 0.001f) << "the song sounds otherwise on a synthesizer of its own";
}
