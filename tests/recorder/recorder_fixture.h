// A started console on the manual audio device, recording from the device's input into deck 2
// as a person would: deck 2's "&New..." and the Attribute dialog, the record button, "&Save...",
// and the questions and dialogs that come up on the way.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/headless/dialog_user.h"
#include "platform/mci/driver.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/headless.h"

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    mci::close_all();
    output = audio::use_manual_device(44100, 2);
    std::filesystem::create_directories(h.settings_folder() / "media");
  }
  void TearDown() override { mci::close_all(); }

  void start() {
    ASSERT_TRUE(h.start());
    h.pump();
  }
  void command(int id) {
    SendMessageA(h.window(), WM_COMMAND, static_cast<WPARAM>(id), 0);
    h.pump();
  }
  // "&New..." with the Attribute dialog worked by `script` (default: OK as it stands).
  void new_recording(std::function<void(platform::DialogUser&)> script = nullptr) {
    h.backend().dialog_scripts.push_back(script ? script : [](platform::DialogUser& u) { u.click(IDOK); });
    command(cmd::deck2_new);
  }
  // `ms` of the input: a tone whose sample i of channel c is input_sample(i, c).
  static float input_sample(long i, int c) {
    return static_cast<float>(std::lround(9000.0 * std::sin(0.02 * static_cast<double>(i)) + 500 * c)) / 32768.0f;
  }
  void record_for(std::uint32_t ms) {
    std::vector<float> v;
    for (long i = 0; i < static_cast<long>(ms) * 441 / 10; ++i)
      for (int c = 0; c < 2; ++c) v.push_back(input_sample(fed_ + i, c));
    fed_ += static_cast<long>(ms) * 441 / 10;
    output->supply_input(v);
    h.advance(ms);
  }
  // A new recording in the default format with `ms` recorded and stopped.
  void make_recording(std::uint32_t ms) {
    new_recording();
    command(cmd::wave_record);
    record_for(ms);
    command(cmd::wave_record);
  }
  std::string media(const std::string& name) const { return (h.settings_folder() / "media" / name).string(); }
  std::filesystem::path recordings() const { return h.settings_folder() / "recordings"; }
  long status(const char* item) {
    char reply[64] = "";
    std::string c = std::string("status tape2 ") + item;
    if (mciSendStringA(c.c_str(), reply, sizeof reply, nullptr) != 0) return -1;
    return std::strtol(reply, nullptr, 10);
  }
  static std::vector<short> read_wav(const std::string& p, SF_INFO* info) {
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, info);
    if (!f) return {};
    std::vector<short> v(static_cast<std::size_t>(info->frames * info->channels));
    sf_readf_short(f, v.data(), info->frames);
    sf_close(f);
    return v;
  }
  // How many samples of a saved stereo 16-bit take differ from the input fed from its start.
  static std::size_t samples_unlike_the_input(const std::vector<short>& data, long frames) {
    std::size_t wrong = 0;
    for (long i = 0; i < frames; ++i)
      for (int c = 0; c < 2; ++c)
        wrong += data[static_cast<std::size_t>(i * 2 + c)] != std::lround(input_sample(i, c) * 32768.0f);
    return wrong;
  }
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const auto& b : h.backend().message_boxes) out.push_back(b.caption + ": " + b.text);
    return out;
  }
  decks::State& decks() const { return console().decks; }
  int wave_top() const { return console().ui.tops.wave; }

  Headless h;
  std::shared_ptr<audio::ManualDevice> output;
  long fed_ = 0;
};
