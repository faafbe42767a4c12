// A console started on the manual audio device with a disc image of tones named by the "CD"
// setting, worked through the CD panel's buttons, with what its display shows and what was
// played.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cd/cd_state.h"
#include "platform/audio/engine.h"
#include "support/cd_image.h"
#include "support/headless.h"

class CdPlayer : public ::testing::Test {
 protected:
  void TearDown() override;

  // Writes the disc and names it in the settings; an empty list names an image that is not
  // there. Then starts the console.
  void start_with(const std::vector<ImageTrack>& tracks);
  std::string write_disc(const std::string& name, const std::vector<ImageTrack>& tracks);
  void use_disc(const std::string& sheet);

  void click_button(int command);
  void press_button(int command);
  void release_button(int command);
  // Lets `ms` of virtual time pass (ticks every 250 ms).
  void advance(std::uint32_t ms) { h.advance(ms); }

  const cd::State& player() const;
  int cd_top() const;
  // The six digits show track, minutes and seconds; (88, 88, 88) is six dashes.
  ::testing::AssertionResult digits_show(int track, int minutes, int seconds) const;
  ::testing::AssertionResult play_state_lamp_shows(int bitmap) const { return h.shows_bitmap(bitmap, 72, cd_top() + 18); }
  ::testing::AssertionResult play_mode_lamp_shows(int bitmap) const { return h.shows_bitmap(bitmap, 114, cd_top() + 20); }
  ::testing::AssertionResult repeat_lamp_shows(int bitmap) const { return h.shows_bitmap(bitmap, 174, cd_top() + 19); }
  // What a grid cell (k = 4 row + column) shows: 'r' red text, 'y' yellow text, ' ' black.
  char cell(int k) const;
  std::string grid() const;
  // The MCI mode as a status string ("playing", "stopped", "paused", "open").
  std::string device_mode() const;
  // What the engine played since the last call, interleaved stereo at 44100 Hz.
  std::vector<float> played() { return device_->take_output(); }

  Headless h;
  std::shared_ptr<audio::ManualDevice> device_;
};

// The first frame at or after `from` that is not silent, or out.size() / 2.
std::size_t first_sound(const std::vector<float>& out, std::size_t from);
