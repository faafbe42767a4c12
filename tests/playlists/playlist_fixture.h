// A started console with a folder of short sound files, and the playlist dialog worked as a
// person would: the menu command, the dialog's buttons and lists, the name dialog and the
// message boxes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decks/deck_state.h"
#include "platform/audio/engine.h"
#include "platform/headless/dialog_user.h"
#include "support/headless.h"

using Lines = std::vector<std::string>;

// Controls of the playlist dialog.
namespace pl {
constexpr int selected = 1001, files = 1120, box = 1046, add = 1036, remove = 1048, add_all = 1053,
              clear_all = 1054, play = 1039, save_as = 1049, erase = 1047, name = 1050;
}

class Playlists : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A WAV file of `ms` milliseconds of tone in the media folder; its path.
  std::string make_sound(const std::string& name, int ms);
  std::string media(const std::string& name = "") const;
  std::string settings(const std::string& name) const;
  // The file's lines, blank ones left out.
  std::string text(const std::string& name) const;

  // Runs the playlist dialog of `command` (119, 120, 121) with `script` acting in it.
  void run_dialog(int command, std::function<void(platform::DialogUser&)> script);
  // Queues the user of the next name dialog: types `name` and clicks OK (or Cancel).
  void name_dialog_answers(const std::string& name, bool ok = true);

  decks::State& decks() const;
  // Three sounds of 300 ms in the media folder: a.wav, b.wav and c.wav.
  std::string a, b, c;
  Headless h;
  std::shared_ptr<audio::ManualDevice> output;
};
