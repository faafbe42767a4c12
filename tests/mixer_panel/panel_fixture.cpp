/*
 * Test helpers for the mixer panel: some find a shown button and click, press or release at its
 * centre, and others compare the drawn frame with the expected bitmaps and pixels. A button is
 * found through the console's button rows, and middle_of turns the centre of its screen rectangle
 * into a point in the shell window's client area, where the Headless driver h acts. The checks
 * return AssertionResult, so the caller's EXPECT reports the first segment or pixel that differs.
 */
#include "mixer_panel/panel_fixture.h"

#include "shell/console.h"

namespace {

// Searches the mixer, MIDI, wave and CD rows in that order and returns the first row with this
// command and a window; a hidden panel's rows have no window, so only shown buttons are found.
const ui::ButtonRow* button(int command) {
  auto& b = console().ui.buttons;
  for (const auto* group : {&b.mixer})
    for (const auto& row : *group)
      if (row.command == command && row.window) return &row;
  for (const auto& row : b.midi)
    if (row.command == command && row.window) return &row;
  for (const auto& row : b.wave)
    if (row.command == command && row.window) return &row;
  for (const auto& row : b.cd)
    if (row.command == command && row.window) return &row;
  return nullptr;
}

POINT middle_of(int command) {
  const ui::ButtonRow* row = button(command);
  EXPECT_NE(row, nullptr) << "no button " << command;
  // The EXPECT above has already failed; a negative point lies outside the client area instead of
  // dereferencing null.
  if (!row) return {-1, -1};
  RECT r;
  GetWindowRect(row->window, &r);
  // For a rectangle from (100,200) to (120,216) the centre is (110,208) in screen coordinates,
  // which is then mapped into the shell's client area.
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(console().shell.window, &p);
  return p;
}

constexpr QRgb marker_colour = 0xFF00FFFFu;

}  // namespace

void MixerPanel::click_button(int command) {
  POINT p = middle_of(command);
  h.click(p.x, p.y);
}

void MixerPanel::press_button(int command) {
  POINT p = middle_of(command);
  h.press(p.x, p.y);
}

void MixerPanel::release_button(int command) {
  POINT p = middle_of(command);
  h.release(p.x, p.y);
}

const mixer::Channel& MixerPanel::channel(int index) const {
  return console().mixer.channels[index];
}

::testing::AssertionResult MixerPanel::meter_shows(int index, int lit_left, int lit_right,
                                                   bool muted) const {
  const mixer::Channel& c = channel(index);
  // Only a two-channel line draws a right bar; any other channel count checks the left bar alone.
  const int bars = c.channels == 2 ? 2 : 1;
  for (int bar = 0; bar < bars; ++bar) {
    const int lit = bar == 0 ? lit_left : lit_right;
    const int x = c.meter_x + bar * c.right_bar_offset;
    for (int i = 0; i < 16; ++i) {
      // Segment 0 is the top one: the top 16 - lit segments are dark and the rest lit or muted.
      // For lit = 15, segment 0 is dark and segments 1 to 15 are lit.
      const int bitmap = i < 16 - lit ? c.dark_segment : muted ? c.muted_segment : c.lit_segment;
      auto shown = h.shows_bitmap(bitmap, x, c.meter_y + i * c.segment_pitch);
      if (!shown)
        return ::testing::AssertionFailure() << "channel " << index << (bar ? " right" : " left")
                                             << " bar, segment " << i << ": " << shown.message();
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MixerPanel::lamp_shows(int y, bool lit) const {
  // Every lamp of the column sits at the same x, so y alone picks the lamp.
  return h.shows_bitmap(lit ? 212 : 210, 307, y);
}

::testing::AssertionResult MixerPanel::marker_at(int x) const {
  // Scans a 46-column by 4-row strip from (427,44). The marker colour must appear in column x and
  // nowhere else, so a marker drawn one column off, or left behind at its old place, fails; an x
  // outside 427..472 requires the strip to be clear.
  for (int column = 427; column < 427 + 46; ++column)
    for (int y = 44; y < 48; ++y) {
      const bool cyan = h.pixel(column, y) == marker_colour;
      if (cyan != (column == x))
        return ::testing::AssertionFailure()
               << "at (" << column << ", " << y << ") " << (cyan ? "a marker" : "no marker");
    }
  return ::testing::AssertionSuccess();
}
