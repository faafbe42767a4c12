// The console started on a disc image made here: tracks of silence of the given lengths in a
// BIN/CUE pair (the BIN is sparse, so long discs cost nothing), named by the "CD" setting.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cd/cd.h"
#include "cd/database.h"
#include "platform/headless/dialog_user.h"
#include "platform/audio/engine.h"
#include "platform/mci/driver.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/headless.h"

struct DiscTrack {
  DiscTrack(int s, std::string t = {}) : seconds(s), title(std::move(t)) {}
  int seconds;
  std::string title;  // CD-Text TITLE line, none when empty
};

class CdConsole : public ::testing::Test {
 protected:
  Headless h;
  // The devices outlive a console's records: each test starts and ends with none open.
  CdConsole() {
    mci::close_all();
    device_ = audio::use_manual_device(44100, 2);
  }
  ~CdConsole() override {
    mci::close_all();
    audio::engine().shutdown();
  }
  std::shared_ptr<audio::ManualDevice> device_;

  // Writes the image and names it as the console's disc. `album` adds CD-Text lines.
  std::string make_disc(const std::vector<DiscTrack>& tracks, const std::string& album = "",
                        const std::string& name = "disc") {
    const std::filesystem::path folder = h.settings_folder();
    std::string cue;
    if (!album.empty()) cue += "PERFORMER \"The Testers\"\nTITLE \"" + album + "\"\n";
    cue += "FILE \"" + name + ".bin\" BINARY\n";
    long sectors = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      char line[160];
      std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n", t + 1);
      cue += line;
      if (!tracks[t].title.empty()) cue += "    TITLE \"" + tracks[t].title + "\"\n";
      std::snprintf(line, sizeof line, "    INDEX 01 %02ld:%02ld:%02ld\n", sectors / 4500, sectors / 75 % 60,
                    sectors % 75);
      cue += line;
      sectors += tracks[t].seconds * 75L;
    }
    std::filesystem::path bin = folder / (name + ".bin");
    { std::ofstream(bin, std::ios::binary); }
    std::filesystem::resize_file(bin, static_cast<std::uintmax_t>(sectors) * 2352);
    const std::filesystem::path sheet = folder / (name + ".cue");
    std::ofstream(sheet) << cue;
    h.set_setting("Devices", "CD", sheet.string().c_str());
    return sheet.string();
  }

  // Starts the console, which finds the disc at start-up.
  void start_with(const std::vector<DiscTrack>& tracks, const std::string& album = "") {
    make_disc(tracks, album);
    ASSERT_TRUE(h.start());
    h.pump();
    ASSERT_TRUE(console().cd.disc_present);
  }

  // The disc taken out and put back: detected again, looked up again.
  void load_disc() {
    console().cd.disc_present = 0;
    cd::detect_disc();
    ASSERT_TRUE(console().cd.disc_present);
  }

  void command(int id) {
    SendMessageA(h.window(), WM_COMMAND, static_cast<WPARAM>(id), 0);
    h.pump();
  }
  // Edit with what the person does in the editor (and the dialogs it opens, queued after it).
  void edit(std::function<void(platform::DialogUser&)> script) {
    h.backend().dialog_scripts.push_front(std::move(script));
    command(cmd::cd_edit);
  }

  std::vector<int> program() const {
    std::vector<int> out;
    for (int t : console().cd.program) {
      if (t == -1) break;
      out.push_back(t);
    }
    return out;
  }
  std::string disc_setting(const char* key) const { return h.setting(console().cd.disc_id, key); }
  bool has_disc_section() const {
    char names[4096] = "";
    GetPrivateProfileStringA(nullptr, nullptr, "", names, sizeof names, "kelvox.ini");
    for (const char* n = names; *n; n += std::strlen(n) + 1)
      if (std::string(n) == console().cd.disc_id) return true;
    return false;
  }
};
