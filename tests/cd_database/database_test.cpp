// The disc id, the "LIST" value and the texts of the dialogs' lines, and the disc lookup on a
// disc image: what is found again after the disc comes back.
#include <string>
#include <vector>

#include "cd_console.h"

using cd::Length;

namespace {

std::vector<int> parsed(const char* text, int track_count) {
  cd::TrackList list;
  list.fill(0);
  cd::parse_program(text, track_count, list);
  std::vector<int> out;
  for (int t : list) {
    if (t == -1) return out;
    out.push_back(t);
  }
  ADD_FAILURE() << "no end mark";
  return out;
}

cd::TrackList list_of(const std::vector<int>& tracks) {
  cd::TrackList list;
  for (std::size_t i = 0; i < tracks.size(); ++i) list[i] = tracks[i];
  list[tracks.size()] = -1;
  return list;
}

}  // namespace

TEST(DiscId, FromTheTrackLengths) {
  // 12 tracks, 45:07 in all, the first 3:45, the last 4:02.
  std::vector<Length> twelve{{3, 45}, {4, 40}, {3, 30}, {4, 10}, {3, 0}, {3, 50},
                             {4, 5},  {3, 20}, {3, 40}, {3, 15}, {3, 50}, {4, 2}};
  EXPECT_EQ(cd::make_disc_id(twelve), "12-4507-0345-0402");
  // Seconds carry into minutes only in the total; a total past 99 minutes takes three digits.
  EXPECT_EQ(cd::make_disc_id({{0, 59}, {0, 59}, {0, 2}}), "03-0200-0059-0002");
  EXPECT_EQ(cd::make_disc_id({{60, 30}, {45, 45}}), "02-10615-6030-4545");
  EXPECT_EQ(cd::make_disc_id({{7, 5}}), "01-0705-0705-0705");
}

TEST(ProgramValue, ParsingKeepsTracksOfTheDiscInOrder) {
  const struct {
    const char* text;
    int tracks;
    std::vector<int> program;
  } cases[] = {
      {" 3 5 1 7", 7, {5, 1, 7}},
      {" 3 5 1 7", 20, {5, 1, 7}},
      {" 4 2 99 3", 10, {2, 3}},          // 99 is dropped, the scan ends with the text
      {" 3 0 -2 11 4", 10, {4}},          // out of range at both ends
      {" 2 1 1", 3, {1, 1}},              // repeats are a program's own
      {"0", 10, {}},
      {"", 10, {}},
      {" -3 1 2", 10, {}},
      {"garbage", 10, {}},
      {" 3 x 2 y", 10, {2}},              // words read as 0 and are dropped
      {" 2 4 5 6 7", 10, {4, 5}},         // no more than the count
      {" 2 4 5", 10, {4, 5}},
      {"   2    6   8   ", 10, {6, 8}},   // runs of blanks
      {" 99999999999999 3", 10, {3}},     // a count too large for an int
      {" 2 99999999999999 3", 10, {3}},   // so is an entry, which no disc has
      {" 3 5 1 7", 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text, c.tracks), c.program) << '"' << c.text << '"';
}

TEST(ProgramValue, ALongProgramComesBackWholeAndAtMost128Entries) {
  std::vector<int> program;
  for (int i = 0; i < 128; ++i) program.push_back(10 + i % 89);
  const std::string text = cd::format_program(list_of(program));
  EXPECT_EQ(text.size(), 388u);  // " 128" and 128 two-digit entries
  EXPECT_EQ(text.substr(0, 10), " 128 10 11");
  EXPECT_EQ(parsed(text.c_str(), 99), program);
  // A value claiming more entries than a list holds keeps the first 128.
  std::string longer = " 200";
  for (int i = 0; i < 200; ++i) longer += " " + std::to_string(1 + i % 9);
  const std::vector<int> kept = parsed(longer.c_str(), 9);
  ASSERT_EQ(kept.size(), 128u);
  EXPECT_EQ(kept[127], 1 + 127 % 9);
  EXPECT_EQ(cd::format_program(list_of({5, 1, 7})), " 3 5 1 7");
  EXPECT_EQ(cd::format_program(list_of({})), " 0");
}

TEST(DialogTexts, TrackLinesAndTotals) {
  EXPECT_EQ(cd::track_line(3, {4, 5}, ""), "03  [04:05]  ");
  EXPECT_EQ(cd::track_line(12, {61, 0}, "Finale"), "12  [61:00]  Finale");
  EXPECT_EQ(cd::track_line(3, {4, 5}, "").size(), static_cast<std::size_t>(cd::track_line_prefix));
  EXPECT_EQ(cd::track_of_line("07  [01:00]  12 bars"), 7);
  EXPECT_EQ(cd::total_text(1, 1), "Total :  [1:1]");
  EXPECT_EQ(cd::total_text(0, 0), "Total :  [0:0]");
  EXPECT_EQ(cd::total_text(123, 59), "Total :  [123:59]");
}

using DiscLookup = CdConsole;

TEST_F(DiscLookup, KnownDiscLoadsItsProgramAndAChangedTrackCountForgetsIt) {
  start_with({{65}, {30}, {125}, {40}, {50}, {61}, {70}, {20}});
  EXPECT_STREQ(console().cd.disc_id, "08-0741-0105-0020");
  EXPECT_FALSE(console().cd.disc_known);
  EXPECT_EQ(program(), std::vector<int>{});

  h.set_setting("08-0741-0105-0020", "TRACKS", "8");
  h.set_setting("08-0741-0105-0020", "LIST", " 3 5 1 7");
  load_disc();
  EXPECT_TRUE(console().cd.disc_known);
  EXPECT_EQ(program(), (std::vector<int>{5, 1, 7}));

  h.set_setting("08-0741-0105-0020", "TRACKS", "9");
  load_disc();
  EXPECT_FALSE(console().cd.disc_known);
  EXPECT_EQ(program(), std::vector<int>{});
}

TEST_F(DiscLookup, SavedProgramOf128EntriesSurvivesTheDiscComingBack) {
  start_with({{100}, {100}, {100}, {100}, {100}, {100}, {100}, {100}, {100}, {100}, {100}, {100}});
  h.set_setting(console().cd.disc_id, "TRACKS", "12");
  load_disc();
  auto& player = console().cd;
  for (int i = 0; i < 128; ++i) player.program[static_cast<std::size_t>(i)] = 12 - i % 12;
  player.program[128] = -1;
  const std::vector<int> saved = program();
  cd::save_program_list();
  EXPECT_GT(disc_setting("LIST").size(), 149u);
  cd::empty_list(player.program);
  load_disc();
  EXPECT_EQ(program(), saved);
}

TEST_F(DiscLookup, UnknownDiscWritesNoProgram) {
  start_with({{10}, {20}});
  console().cd.program = list_of({2, 1});
  cd::save_program_list();
  EXPECT_FALSE(has_disc_section());
}
