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

#include "cd/cd_state.h"
#include "cd/database.h"
#include "platform/headless/dialog_user.h"
#include "platform/mci/driver.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/headless.h"

struct ImageTrack {
  ImageTrack(int s, std::string t = {}) : seconds(s), title(std::move(t)) {}
  int seconds;
  std::string title;  // CD-Text TITLE line, none when empty
};

class CdConsole : public ::testing::Test {
 protected:
  Headless h;
  // The devices outlive a console's records: each test starts and ends with none open.
  CdConsole() { mci::close_all(); }
  ~CdConsole() override { mci::close_all(); }

  // Writes the image and names it as the console's disc. `album` adds CD-Text lines.
  std::string make_disc(const std::vector<ImageTrack>& tracks, const std::string& album = "",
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

  // Starts the console and loads the disc as the transport's detection does.
  void start_with(const std::vector<ImageTrack>& tracks, const std::string& album = "") {
    make_disc(tracks, album);
    ASSERT_TRUE(h.start());
    load_disc();
  }

  void load_disc() {
    auto& player = console().cd;
    if (!player.device_id) {
      ASSERT_EQ(mciSendStringA("open cdaudio", nullptr, 0, nullptr), 0u);
      player.device_id = mciGetDeviceIDA("cdaudio");
    }
    ASSERT_EQ(mciSendStringA("set cdaudio time format tmsf", nullptr, 0, nullptr), 0u);
    char count[16] = "";
    ASSERT_EQ(mciSendStringA("status cdaudio number of tracks", count, sizeof count, nullptr), 0u);
    player.disc_present = 1;
    player.track_count = std::atoi(count);
    cd::look_up_disc();
    for (int t = 0; t < player.track_count; ++t) player.normal_order[static_cast<std::size_t>(t)] = t + 1;
    player.normal_order[static_cast<std::size_t>(player.track_count)] = -1;
    player.active_order = cd::Order::normal;
    player.play_mode = cd::play_normal;
    player.repeat_mode = cd::repeat_off;
    player.order_position = 0;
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
