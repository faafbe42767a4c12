/*
 * Helpers behind the CdPlayer fixture. start_with closes every MCI device, installs a manual 44100
 * Hz stereo output and names a disc image in the settings. It then starts the headless console and
 * sets each audio group's gain to 1. The button helpers aim at the centre of a CD panel button in
 * client coordinates. The display checks read bitmaps or pixels at offsets from cd_top(), so they
 * hold wherever the CD panel sits. TearDown closes the devices and shuts the engine so the next
 * test starts with none open.
 */
#include "cd/player_fixture.h"

#include "platform/mci/driver.h"
#include "shell/console.h"

namespace {

// Uses the first button row with this command that has a window. A miss records a failure but
// returns {-1, -1}, so the test runs on.
POINT middle_of(int command) {
  for (const auto& row : console().ui.buttons.cd)
    if (row.command == command && row.window) {
      RECT r;
      GetWindowRect(row.window, &r);
      POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ScreenToClient(console().shell.window, &p);
      return p;
    }
  ADD_FAILURE() << "no CD button " << command;
  return {-1, -1};
}

// These are the left edges of the six digit cells, in the order track tens and ones, minutes tens
// and ones, seconds tens and ones.
constexpr int digit_x[6] = {62, 82, 113, 133, 167, 187};

}  // namespace

void CdPlayer::TearDown() {
  mci::close_all();
  audio::engine().shutdown();
}

std::string CdPlayer::write_disc(const std::string& name, const std::vector<ImageTrack>& tracks) {
  return write_cd_image(h.settings_folder().string(), name, tracks);
}

void CdPlayer::use_disc(const std::string& sheet) { h.set_setting("Devices", "CD", sheet.c_str()); }

void CdPlayer::start_with(const std::vector<ImageTrack>& tracks) {
  mci::close_all();
  device_ = audio::use_manual_device(44100, 2);
  // An empty list names none.cue, which is never written, so the console starts without a disc.
  use_disc(tracks.empty() ? (h.settings_folder() / "none.cue").string() : write_disc("disc", tracks));
  ASSERT_TRUE(h.start());
  h.pump();
  // The tracks' own samples, unchanged by the mixer's levels.
  for (int g = 0; g < audio::group_count; ++g) audio::engine().set_gain(static_cast<audio::Group>(g), 1, 1);
}

void CdPlayer::click_button(int command) {
  const POINT p = middle_of(command);
  h.click(p.x, p.y);
}
void CdPlayer::press_button(int command) {
  const POINT p = middle_of(command);
  h.press(p.x, p.y);
}
void CdPlayer::release_button(int command) {
  const POINT p = middle_of(command);
  h.release(p.x, p.y);
}

const cd::State& CdPlayer::player() const { return console().cd; }
int CdPlayer::cd_top() const { return console().ui.tops.cd; }

::testing::AssertionResult CdPlayer::digits_show(int track, int minutes, int seconds) const {
  const int values[3] = {track, minutes, seconds};
  for (int i = 0; i < 6; ++i) {
    const int v = values[i / 2];
    // Even cells show the tens and odd cells the ones. Track 12 gives 991 then 992. Only (88, 88,
    // 88) gives bitmap 989 in every cell.
    const int bitmap = v == 88 && track == 88 && minutes == 88 && seconds == 88 ? 989 : 990 + (i % 2 ? v % 10 : v / 10);
    auto shown = h.shows_bitmap(bitmap, digit_x[i], cd_top() + 47);
    if (!shown) return shown << " (digit cell " << i << ")";
  }
  return ::testing::AssertionSuccess();
}

// Cells are 13-pixel squares on a 14-pixel pitch, four to a row. For k = 5 that gives left 230 and
// top cd_top() + 30. A cell holding both colours reads '?'.
char CdPlayer::cell(int k) const {
  const int left = 216 + 14 * (k % 4);
  const int top = cd_top() + 16 + 14 * (k / 4);
  bool red = false, yellow = false;
  for (int y = top; y < top + 13; ++y)
    for (int x = left; x < left + 13; ++x) {
      const QRgb c = h.pixel(x, y);
      if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60) red = true;
      if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60) yellow = true;
    }
  return red && !yellow ? 'r' : yellow && !red ? 'y' : !red && !yellow ? ' ' : '?';
}

std::string CdPlayer::grid() const {
  std::string g;
  for (int k = 0; k < 16; ++k) g += cell(k);
  return g;
}

std::string CdPlayer::device_mode() const {
  char reply[64] = "";
  mciSendStringA("status cdaudio mode", reply, sizeof reply, nullptr);
  return reply;
}

// The vector holds interleaved stereo pairs, and the index returned is a frame index. A frame
// counts as silent only when both channels are exactly zero.
std::size_t first_sound(const std::vector<float>& out, std::size_t from) {
  for (std::size_t i = from; i < out.size() / 2; ++i)
    if (out[i * 2] != 0.0f || out[i * 2 + 1] != 0.0f) return i;
  return out.size() / 2;
}
