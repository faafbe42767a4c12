// Album rips as discs: cue sheets over sound files (one for the disc, or one a track), read by
// the sheet reader of the image layer; the disc they make, what it plays, and the sheets and
// files that are refused.
#include <sndfile.h>
#include <sys/stat.h>

#include "cdaudio/cd_fixture.h"
#include "platform/mci/cue_sheet.h"

namespace {

// The samples of tracks laid end to end, as a disc image of `tracks` holds them.
std::vector<std::int16_t> disc_samples(const std::vector<ImageTrack>& tracks) {
  std::vector<std::int16_t> s;
  for (std::size_t t = 0; t < tracks.size(); ++t)
    for (std::int64_t i = 0; i < std::int64_t{tracks[t].sectors} * cd_sector_frames; ++i)
      for (int c = 0; c < 2; ++c) s.push_back(cd_sample(static_cast<int>(t + 1), i, c));
  return s;
}

void write_sound(const std::string& path, int format, const std::int16_t* samples, std::size_t frames, int rate = 44100) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  ASSERT_EQ(sf_writef_short(f, samples, static_cast<sf_count_t>(frames)), static_cast<sf_count_t>(frames));
  sf_close(f);
}

std::string msf(std::int64_t sectors) {
  char t[16];
  std::snprintf(t, sizeof t, "%02d:%02d:%02d", static_cast<int>(sectors / 4500), static_cast<int>(sectors / 75 % 60),
                static_cast<int>(sectors % 75));
  return t;
}

class Rip : public CdFixture {
 protected:
  // tracks 1.5 s, 1 s and 20 sectors, 2 s: no track ends on a whole second.
  const std::vector<ImageTrack> tracks{{112}, {95}, {150}};

  // One FLAC for the disc, with a sheet naming it by a relative path.
  std::string one_flac(const std::string& name = "album") {
    const std::vector<std::int16_t> s = disc_samples(tracks);
    std::filesystem::create_directories(folder_ / "music");
    write_sound(path("music/" + name + ".flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, s.data(), s.size() / 2);
    std::string cue = "TITLE \"An album\"\nFILE \"music/" + name + ".flac\" WAVE\n";
    std::int64_t at = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      cue += "  TRACK 0" + std::to_string(t + 1) + " AUDIO\n    TITLE \"Song " + std::to_string(t + 1) + "\"\n";
      if (t > 0) cue += "    INDEX 00 " + msf(at - 10) + "\n";
      cue += "    INDEX 01 " + msf(at) + "\n";
      at += tracks[t].sectors;
    }
    const std::string sheet = path(name + ".cue");
    std::ofstream(sheet) << cue;
    return sheet;
  }

  // One WAV a track, the names unquoted where they have no blank.
  std::string wav_per_track() {
    std::string cue;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      const std::vector<std::int16_t> s = disc_samples({tracks[t]});
      std::vector<std::int16_t> own;  // the track's own tone, numbered as on the disc
      for (std::int64_t i = 0; i < std::int64_t{tracks[t].sectors} * cd_sector_frames; ++i)
        for (int c = 0; c < 2; ++c) own.push_back(cd_sample(static_cast<int>(t + 1), i, c));
      const std::string name = t == 1 ? "02 second song.wav" : "0" + std::to_string(t + 1) + ".wav";
      write_sound(path(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, own.data(), own.size() / 2);
      cue += (t == 1 ? "FILE \"" + name + "\" WAVE\n" : "FILE " + name + " WAVE\n");
      cue += "  TRACK 0" + std::to_string(t + 1) + " AUDIO\n    INDEX 01 00:00:00\n";
    }
    const std::string sheet = path("tracks.cue");
    std::ofstream(sheet) << cue;
    return sheet;
  }

  std::string identity() {
    std::string id;
    EXPECT_EQ(send("info cdaudio identity", &id), 0u);
    return id;
  }

  // Plays the whole disc track by track, each range started when the notice of the one before
  // arrives (as the console does), and checks that the engine played the disc's samples back to
  // back, every track whole and nothing between them.
  ::testing::AssertionResult plays_the_disc_whole() {
    output_->take_output();
    for (std::size_t t = 1; t <= tracks.size(); ++t) {
      const std::string to = t < tracks.size() ? " to " + std::to_string(t + 1) : "";
      const std::size_t before = notices.size();
      if (send("play cdaudio from " + std::to_string(t) + to + " notify") != 0)
        return ::testing::AssertionFailure() << "track " << t << " refused";
      for (int i = 0; i < 1000 && notices.size() == before; ++i) advance(7);
    }
    advance(100);
    const std::vector<float> out = output_->take_output();
    std::size_t at = 0;
    while (at < out.size() / 2 && out[at * 2] == 0.0f && out[at * 2 + 1] == 0.0f) ++at;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      const std::size_t frames = static_cast<std::size_t>(tracks[t].sectors) * cd_sector_frames;
      if (auto r = plays_track(out, at, frames, static_cast<int>(t + 1), 0); !r) return r << " (track " << t + 1 << ")";
      at += frames;
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(Rip, OneFlacForTheDiscIsTheDiscOfItsImage) {
  use_disc(make_image("image", tracks));
  ASSERT_EQ(send("open cdaudio"), 0u);
  const std::string image_id = identity();
  ASSERT_EQ(send("close cdaudio"), 0u);

  use_disc(one_flac());
  ASSERT_EQ(send("open cdaudio"), 0u);
  EXPECT_EQ(identity(), image_id) << "the same disc id as the disc it was ripped from";
  EXPECT_EQ(status("number of tracks"), "3");
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  EXPECT_EQ(status("length track 2"), "00:01:20");
  EXPECT_EQ(status("position track 3"), "03:00:00:00");
  std::string title;
  EXPECT_EQ(send("info cdaudio title track 2", &title), 0u);
  EXPECT_EQ(title, "Song 2");

  // Every track to its last frame: track 2 from its start, then track 3.
  output_->take_output();
  ASSERT_EQ(send("play cdaudio from 2:0:0 to 2:0:1:20 wait"), 0u);
  std::vector<float> out = output_->take_output();
  std::size_t at = 0;
  while (at < out.size() / 2 && out[at * 2] == 0.0f && out[at * 2 + 1] == 0.0f) ++at;
  EXPECT_TRUE(plays_track(out, at, 95 * cd_sector_frames, 2, 0));
  ASSERT_EQ(send("seek cdaudio to 3:0:1:0"), 0u);  // a seek into the file
  ASSERT_EQ(send("play cdaudio wait"), 0u);
  out = output_->take_output();
  at = 0;
  while (at < out.size() / 2 && out[at * 2] == 0.0f && out[at * 2 + 1] == 0.0f) ++at;
  EXPECT_TRUE(plays_track(out, at, 75 * cd_sector_frames, 3, 75 * cd_sector_frames));
}

TEST_F(Rip, OneWavATrackPlaysEveryTrackWhole) {
  use_disc(make_image("image", tracks));
  ASSERT_EQ(send("open cdaudio"), 0u);
  const std::string image_id = identity();
  ASSERT_EQ(send("close cdaudio"), 0u);

  use_disc(wav_per_track());
  ASSERT_EQ(send("open cdaudio"), 0u);
  EXPECT_EQ(identity(), image_id);
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  EXPECT_TRUE(plays_the_disc_whole());
}

TEST_F(Rip, TheTracksOfAnImageAndOfOneFlacFollowOneAnotherSampleForSample) {
  use_disc(make_image("image", tracks));
  ASSERT_EQ(send("open cdaudio"), 0u);
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  EXPECT_TRUE(plays_the_disc_whole()) << "the image";
  ASSERT_EQ(send("close cdaudio"), 0u);
  use_disc(one_flac());
  ASSERT_EQ(send("open cdaudio"), 0u);
  ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
  EXPECT_TRUE(plays_the_disc_whole()) << "one FLAC";
}

// A rip at another rate than the disc's (an Opus file decodes at 48 kHz) plays at the disc's
// rate, converted: its length is the file's, and the tone is the file's.
TEST_F(Rip, AFileAtAnotherRateIsConverted) {
  const std::size_t frames = 48000 * 2;
  std::vector<std::int16_t> s(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) s[i * 2] = s[i * 2 + 1] = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
  write_sound(path("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, s.data(), frames, 48000);
  std::ofstream(path("tone.cue")) << "FILE tone.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
  use_disc(path("tone.cue"));
  ASSERT_EQ(send("open cdaudio"), 0u);
  ASSERT_EQ(send("set cdaudio time format milliseconds"), 0u);
  EXPECT_EQ(status("length"), "2000");
  output_->take_output();
  // Milliseconds count from the disc's MSF origin: the first track starts at 2000.
  ASSERT_EQ(send("play cdaudio from 2000 wait"), 0u);
  const std::vector<float> out = output_->take_output();
  // The converted tone: 0.05 rad a frame at 48 kHz is 0.0544 a frame at 44.1 kHz.
  double worst = 0;
  std::size_t at = 0;
  while (at < out.size() / 2 && out[at * 2] == 0.0f) ++at;
  for (std::size_t i = 2000; i < 80000; ++i) {
    const double want = 8000.0 / 32768 * std::sin((static_cast<double>(i) * 48000 / 44100) * 0.05);
    worst = std::max(worst, std::abs(out[(at + i) * 2] - want));
  }
  EXPECT_LT(worst, 0.01);
}

struct SheetCase {
  const char* name;
  const char* sheet;
  bool valid;
  std::vector<std::int64_t> starts;  // with each file 300 sectors long
};

class CueSheets : public ::testing::TestWithParam<SheetCase> {};

TEST_P(CueSheets, ReadAndLaidOut) {
  const SheetCase& c = GetParam();
  mci::CueSheet sheet;
  std::string why;
  const bool parsed = mci::parse_cue(c.sheet, "/music", &sheet, &why);
  mci::CueLayout layout;
  bool laid = false;
  if (parsed) {
    std::vector<std::int64_t> lengths;
    for (const mci::CueFile& f : sheet.files) lengths.push_back(f.binary ? 300 * 2352 : 300 * 588);
    laid = mci::lay_out(sheet, lengths, &layout, &why);
  }
  EXPECT_EQ(parsed && laid, c.valid) << why;
  if (c.valid && laid) {
    EXPECT_EQ(layout.starts, c.starts);
    std::int64_t end = 0;
    for (const mci::CuePiece& p : layout.pieces) {
      EXPECT_EQ(p.start, end);
      end += p.sectors;
    }
    EXPECT_EQ(end, layout.leadout);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CueSheets,
    ::testing::Values(
        SheetCase{"one_file", "FILE \"a b.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:01:00\nINDEX 01 00:02:00\n", true, {0, 150}},
        SheetCase{"unquoted_with_blanks", "\xEF\xBB\xBF" "FILE a b.wav WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n", true, {0}},
        SheetCase{"file_a_track", "FILE 1.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE 2.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n", true, {0, 300}},
        SheetCase{"gap_at_the_end_of_the_file_before", "FILE 1.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:03:00\nFILE 2.wav WAVE\nINDEX 01 00:00:00\n", true, {0, 300}},
        SheetCase{"pregap_and_postgap", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPOSTGAP 00:00:05\nTRACK 02 AUDIO\nPREGAP 00:00:10\nINDEX 01 00:02:00\n", true, {0, 165}},
        SheetCase{"data_track_of_2048_bytes", "FILE d.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n", true, {0, 75}},
        SheetCase{"lower_case_commands", "file x.wav wave\ntrack 01 audio\nindex 01 00:00:00\n", true, {0}},
        SheetCase{"track_72_with_a_pregap", "FILE d.bin BINARY\nTRACK 72 AUDIO\nPREGAP 00:02:00\nINDEX 01 00:00:00\n", true, {150}},
        SheetCase{"track_before_file", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", false, {}},
        SheetCase{"track_100", "FILE d.bin BINARY\nTRACK 100 AUDIO\nINDEX 01 00:00:00\n", false, {}},
        SheetCase{"track_0", "FILE d.bin BINARY\nTRACK 00 AUDIO\nINDEX 01 00:00:00\n", false, {}},
        SheetCase{"tracks_out_of_order", "FILE d.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n", false, {}},
        SheetCase{"no_index_01", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", false, {}},
        SheetCase{"index_100", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 100 00:01:00\n", false, {}},
        SheetCase{"seconds_60", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", false, {}},
        SheetCase{"frames_75", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", false, {}},
        SheetCase{"times_backwards", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:02:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n", false, {}},
        SheetCase{"index_past_the_file", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n", false, {}},
        SheetCase{"empty_track", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:01:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n", false, {}},
        SheetCase{"unclosed_quote", "FILE \"d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", false, {}},
        SheetCase{"unknown_command", "FILE d.bin BINARY\nTRACK 01 AUDIO\nJUMP 3\nINDEX 01 00:00:00\n", false, {}},
        SheetCase{"data_in_a_sound_file", "FILE d.wav WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CdFixture, RefusedSheetsAndFilesSayWhy) {
  // A rip whose file is missing.
  std::ofstream(path("gone.cue")) << "FILE \"01 gone.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
  use_disc(path("gone.cue"));
  EXPECT_EQ(send("open cdaudio"), MCIERR_FILE_NOT_FOUND);

  // A file that is not sound, a sheet that does not hold together.
  std::ofstream(path("noise.wav")) << "not a sound";
  std::ofstream(path("noise.cue")) << "FILE noise.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
  EXPECT_NE(send("open " + path("noise.cue") + " type cdaudio"), 0u);
  std::ofstream(path("bad.cue")) << "FILE noise.wav WAVE\nTRACK 01 AUDIO\n";
  EXPECT_EQ(send("open " + path("bad.cue") + " type cdaudio"), MCIERR_INVALID_FILE);

  // A pipe, named as the disc or as a sheet's file, is refused without waiting on it.
  ASSERT_EQ(::mkfifo(path("pipe.cue").c_str(), 0600), 0);
  use_disc(path("pipe.cue"));
  EXPECT_EQ(send("open cdaudio"), MCIERR_INVALID_FILE);
  ASSERT_EQ(::mkfifo(path("pipe.wav").c_str(), 0600), 0);
  std::ofstream(path("piped.cue")) << "FILE pipe.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
  use_disc(path("piped.cue"));
  EXPECT_EQ(send("open cdaudio"), MCIERR_INVALID_FILE);
  ASSERT_EQ(::mkfifo(path("pipe.toc").c_str(), 0600), 0);
  use_disc(path("pipe.toc"));
  EXPECT_EQ(send("open cdaudio"), MCIERR_INVALID_FILE);
}

}  // namespace
