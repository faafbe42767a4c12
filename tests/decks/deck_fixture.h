// A started console on the manual audio device, with sound files made here, worked as a person
// would: the deck menus, the open dialog, the wave panel's buttons, and what the decks show
// and play.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

#include "decks/deck_state.h"
#include "platform/audio/engine.h"
#include "support/headless.h"

class Decks : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A sound file of `ms` milliseconds of a loud tone, in the folder of the test's media.
  std::string make_sound(const std::string& name, int ms, int rate = 44100, int channels = 2,
                         int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::string media(const std::string& name) const;

  // Opens `path` into a deck through its menu and the open dialog ("" cancels the dialog).
  void open_through_menu(int deck, const std::string& path);
  // Clicks a child button of the wave panel, or holds it for `ms`.
  void click_button(int command);
  void hold_button(int command, std::uint32_t ms);

  // The loudest sample played in the next `ms`.
  float loudest_in(std::uint32_t ms);
  long position(const char* alias);
  int wave_top() const;

  decks::State& decks() const;
  Headless h;
  std::shared_ptr<audio::ManualDevice> output;
};
