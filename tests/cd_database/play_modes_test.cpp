// Random, Program and Repeat: the generator and the shuffle draw, and the buttons on a disc.
#include <algorithm>
#include <string>
#include <numeric>
#include <set>
#include <vector>

#include "cd/edit_dialogs.h"
#include "cd/play_modes.h"
#include "cd_console.h"
#include "ui/ui_state.h"

namespace {

// Stops at the -1 end mark, or at the list's end if there is none.
std::vector<int> order_of(const cd::TrackList& list) {
  std::vector<int> out;
  for (int t : list) {
    if (t == -1) break;
    out.push_back(t);
  }
  return out;
}

std::vector<int> shuffled(std::uint32_t seed, int tracks) {
  cd::TrackList order;
  order.fill(0);
  // The list is zeroed first, so whatever order_of reads comes from the draw.
  cd::draw_shuffle(seed, tracks, order);
  return order_of(order);
}

// Filled through record_draw, a plain function that draw_shuffle can be handed as its callback.
std::vector<int> draws;
void record_draw(int v) { draws.push_back(v); }

}  // namespace

TEST(RandomGenerator, IsTheLinearCongruentialOne) {
  // Seeded with 1 it gives the sequence every program of that generator knows.
  cd::Random one(1);
  std::vector<int> first;
  for (int i = 0; i < 5; ++i) first.push_back(one.next());
  // The first value is (1 × 214013 + 2531011) >> 16 = 2745024 >> 16 = 41, masked to 15 bits.
  EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  // The state wraps at 32 bits; the result keeps bits 16 to 30.
  cd::Random big(0xFFFFFFFFu);
  // The product overflows 32 bits and wraps in unsigned arithmetic, as the state does.
  EXPECT_EQ(big.next(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
  // draw_value maps a 15-bit result from 0 to 32767 onto the values pinned here, up to 999998.
  EXPECT_EQ(cd::draw_value(0), 0);
  EXPECT_EQ(cd::draw_value(1), 30);
  EXPECT_EQ(cd::draw_value(32767), 999998);
  EXPECT_EQ(cd::draw_value(16384), 500014);
}

TEST(ShuffleDraw, EveryTrackOnceAndTheSameSeedGivesTheSameOrder) {
  // The sizes run from a single track up to 99 tracks, and the seeds include 0.
  for (int tracks : {1, 2, 7, 16, 99}) {
    for (std::uint32_t seed : {0u, 1u, 12345u, 0xDEADBEEFu}) {
      std::vector<int> order = shuffled(seed, tracks);
      EXPECT_EQ(order, shuffled(seed, tracks));
      std::sort(order.begin(), order.end());
      std::vector<int> all(static_cast<std::size_t>(tracks));
      std::iota(all.begin(), all.end(), 1);
      EXPECT_EQ(order, all) << tracks << " tracks, seed " << seed;
    }
  }
  EXPECT_EQ(shuffled(7, 1), std::vector<int>{1});
  EXPECT_NE(shuffled(1, 12), shuffled(2, 12));
  // Seed 1 draws 41 (v 1251: track 52, not on the disc) and 18467 (v 563584: 84), ...; the
  // first draw whose last two digits name a track of a 10-track disc takes place 0.
  draws.clear();
  cd::TrackList order;
  // The order is not zeroed here. draw_shuffle must write every place itself.
  cd::draw_shuffle(1, 10, order, record_draw);
  // Each of the 10 places needs at least one draw, so there are at least 10.
  ASSERT_GE(draws.size(), 10u);
  EXPECT_EQ(draws[0], cd::draw_value(41));
  // On 10 tracks a draw names a track only when its last two digits are below 10, so the first
  // such draw fills place 0 with that value plus one.
  const auto first_hit = std::find_if(draws.begin(), draws.end(), [](int v) { return v % 100 < 10; });
  EXPECT_EQ(order[0], *first_hit % 100 + 1);
}

class PlayModes : public CdConsole {
 protected:
  // Seven tracks, so every shuffle holds tracks 1 to 7.
  void SetUp() override { start_with({{65}, {30}, {125}, {40}, {50}, {61}, {20}}); }
  int cd_top() const { return console().ui.tops.cd; }
  // Returns the device's status text, or an empty string if the command gives none.
  std::string device(const char* item) {
    char text[64] = "";
    mciSendStringA((std::string("status cdaudio ") + item).c_str(), text, sizeof text, nullptr);
    return text;
  }
};

TEST_F(PlayModes, RandomDrawsANewOrderEachTimeAndOffReturnsToNormal) {
  auto& player = console().cd;
  command(cmd::cd_random);
  EXPECT_EQ(player.play_mode, cd::play_shuffle);
  EXPECT_EQ(player.active_order, cd::Order::shuffle);
  std::vector<int> first = order_of(player.shuffle_order);
  std::vector<int> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(h.shows_bitmap(126, 114, cd_top() + 20));
  // 990 plus a digit draws that digit. first[0] / 10 and first[0] % 10 are the tens and units of
  // the first drawn track.
  EXPECT_TRUE(h.shows_bitmap(990 + first[0] / 10, 62, cd_top() + 47));
  EXPECT_TRUE(h.shows_bitmap(990 + first[0] % 10, 82, cd_top() + 47));
  EXPECT_TRUE(h.shows_bitmap(990, 113, cd_top() + 47));
  EXPECT_EQ(device("mode"), "playing");
  // Switching Random on starts play at once, on the first track of the drawn order.
  EXPECT_EQ(device("current track"), std::to_string(first[0]));

  command(cmd::cd_random);  // off: stopped at track 1
  EXPECT_EQ(device("mode"), "stopped");
  EXPECT_EQ(device("current track"), "1");
  EXPECT_EQ(player.play_mode, cd::play_normal);
  EXPECT_EQ(player.active_order, cd::Order::normal);
  EXPECT_TRUE(h.shows_bitmap(140, 114, cd_top() + 20));

  // Switching on again draws again (the clock has moved on, and with it the seed).
  std::set<std::vector<int>> orders{first};
  for (int i = 0; i < 4; ++i) {
    // Moving the clock 37 ms between draws changes the seed. Five orders are kept, and at least
    // two must differ.
    h.advance(37);
    command(cmd::cd_random);
    orders.insert(order_of(player.shuffle_order));
    command(cmd::cd_random);
  }
  EXPECT_GT(orders.size(), 1u);
}

TEST_F(PlayModes, ProgramWithoutAProgramOpensTheEditor) {
  auto& player = console().cd;
  // The editor's Program button is clicked with no line selected, which is what raises the second
  // message box.
  h.backend().dialog_scripts.push_back([](platform::DialogUser& u) { u.click(cd::dlg::program); });
  command(cmd::cd_program);
  ASSERT_GE(h.backend().message_boxes.size(), 1u);
  EXPECT_EQ(h.backend().message_boxes[0].text, "No program list. Please edit first.");
  EXPECT_EQ(h.backend().message_boxes[0].caption, "Message");
  EXPECT_EQ(h.backend().message_boxes[0].owner, h.window());
  // The editor was posted; its Program button with nothing selected asks again and reopens it.
  ASSERT_GE(h.backend().dialogs_shown.size(), 2u);
  EXPECT_EQ(h.backend().dialogs_shown[0].template_id, 143);
  // Exactly two boxes are counted: one from the command and one from the editor's Program button.
  EXPECT_EQ(h.backend().message_boxes.size(), 2u);
  EXPECT_EQ(player.play_mode, cd::play_normal);
}

TEST_F(PlayModes, ProgramPlaysTheProgramAndRandomTakesOver) {
  auto& player = console().cd;
  // Bitmap 995 at x 82 is the units digit 5 of the first program entry, track 5.
  player.program = {5, 2, -1};
  command(cmd::cd_program);
  EXPECT_EQ(player.play_mode, cd::play_program);
  EXPECT_EQ(player.active_order, cd::Order::program);
  EXPECT_TRUE(h.shows_bitmap(125, 114, cd_top() + 20));
  EXPECT_TRUE(h.shows_bitmap(995, 82, cd_top() + 47));
  // Playback starts with the first program entry.
  EXPECT_EQ(device("mode"), "playing");
  EXPECT_EQ(device("current track"), "5");
  // Random replaces Program. A press of Program while it is on turns both modes off.
  command(cmd::cd_random);  // the modes exclude each other
  EXPECT_EQ(player.play_mode, cd::play_shuffle);
  EXPECT_EQ(player.active_order, cd::Order::shuffle);
  command(cmd::cd_program);
  EXPECT_EQ(player.play_mode, cd::play_program);
  command(cmd::cd_program);
  EXPECT_EQ(player.play_mode, cd::play_normal);
  EXPECT_EQ(player.active_order, cd::Order::normal);
}

TEST_F(PlayModes, EditTurnsProgramPlayOffFirst) {
  auto& player = console().cd;
  player.program = {3, -1};
  command(cmd::cd_program);
  h.backend().dialog_scripts.push_back([&](platform::DialogUser& u) {
    // The script checks the mode while the editor is open, so Program play must be off before the
    // dialog shows.
    EXPECT_EQ(player.play_mode, cd::play_normal);
    u.click(IDCANCEL);
  });
  command(cmd::cd_edit);
  EXPECT_EQ(h.backend().dialogs_shown.size(), 1u);
}

TEST_F(PlayModes, RepeatCyclesWithOrWithoutADisc) {
  auto& player = console().cd;
  player.disc_present = 0;
  // Four presses light three lamps in turn and return to the first. The last state is
  // repeat_track.
  const int lamps[] = {138, 127, 141, 138};
  for (int lamp : lamps) {
    command(cmd::cd_repeat);
    EXPECT_TRUE(h.shows_bitmap(lamp, 174, cd_top() + 19)) << lamp;
  }
  EXPECT_EQ(player.repeat_mode, cd::repeat_track);
  // Without a disc Random and Program do nothing.
  command(cmd::cd_random);
  command(cmd::cd_program);
  EXPECT_EQ(player.play_mode, cd::play_normal);
  // Without a disc, Program does not raise its "No program list" box either.
  EXPECT_TRUE(h.backend().message_boxes.empty());
}
