/*
 * Implements the Decks fixture: each test starts a headless console on a manual 44100 Hz stereo
 * audio device, with a fresh media folder under its settings folder. Tests then drive it by clicks
 * at fixed places of the wave panel. The button places are kept relative to the panel's top, and
 * wave_top reads that top from the console's layout, so every click follows the panel. Played
 * sound is read back by advancing the clock and taking the manual device's output. SetUp must run
 * before any helper, and TearDown closes every MCI device.
 */
#include "decks/deck_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/mci/driver.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace {

struct ButtonPlace {
  int command, x, y, width, height;  // relative to the wave panel top
};

// Places are relative to the wave panel's top, and click_button aims at their centres: stop is
// clicked at x 400 + 13 = 413, y top + 90 + 7 = top + 97.
constexpr ButtonPlace wave_buttons[] = {
    {cmd::wave_stop, 400, 90, 26, 15},         {cmd::wave_play, 426, 90, 51, 15},
    {cmd::wave_step_back, 370, 67, 28, 15},    {cmd::wave_step_forward, 398, 67, 26, 15},
    {cmd::wave_switch_deck, 514, 78, 21, 16},
};

const ButtonPlace& place(int command) {
  for (const ButtonPlace& b : wave_buttons)
    if (b.command == command) return b;
  // Falls back to the first entry, the stop button, so the caller still has a place to click while
  // the test is marked failed.
  ADD_FAILURE() << "no wave button " << command;
  return wave_buttons[0];
}

}  // namespace

void Decks::SetUp() {
  // Devices left open by an earlier test are closed before the new output is installed and the
  // console starts.
  mci::close_all();
  output = audio::use_manual_device(44100, 2);
  // Passing an empty name gives the media folder itself.
  std::filesystem::create_directories(media(""));
  ASSERT_TRUE(h.start());
  h.pump();
}

void Decks::TearDown() { mci::close_all(); }

std::string Decks::media(const std::string& name) const {
  return (h.settings_folder() / "media" / name).string();
}

std::string Decks::make_sound(const std::string& name, int ms, int rate, int channels,
                              int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  const std::string p = media(name);
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
  // On a failed open the path is still returned, and the caller goes on with a file that was never
  // written.
  if (!f) return p;
  // The rate is widened to long before the multiplication because rate times ms can pass 32 bits:
  // 44100 x 83456 is about 3.68 billion. At 8000 Hz, 83456 ms gives exactly 667648 frames.
  const long frames = static_cast<long>(rate) * ms / 1000;
  std::vector<float> block(static_cast<std::size_t>(frames) * channels);
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      block[static_cast<std::size_t>(i * channels + c)] =
          0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate));
  sf_writef_float(f, block.data(), frames);
  sf_close(f);
  return p;
}

void Decks::open_through_menu(int deck, const std::string& path) {
  // The answers are queued before the click, because the menu and the open dialog take them when
  // they appear.
  h.backend().menu_answers.push_back(deck == 1 ? cmd::deck1_open : cmd::deck2_open);
  h.backend().file_answers.push_back(path);
  const int x = deck == 1 ? 150 : 210;  // the deck's OPEN label strip
  h.click(x, wave_top() + 41);
  h.pump();
}

void Decks::click_button(int command) {
  const ButtonPlace& b = place(command);
  h.click(b.x + b.width / 2, wave_top() + b.y + b.height / 2);
  h.pump();
}

void Decks::hold_button(int command, std::uint32_t ms) {
  const ButtonPlace& b = place(command);
  const int x = b.x + b.width / 2, y = wave_top() + b.y + b.height / 2;
  // The clock runs between press and release, so the button is held for ms of console time, and
  // nothing is pumped afterwards.
  h.press(x, y);
  h.advance(ms);
  h.release(x, y);
}

float Decks::loudest_in(std::uint32_t ms) {
  // Whatever was already played is taken and dropped first, so only the next ms count.
  output->take_output();
  h.advance(ms);
  float loudest = 0;
  for (float s : output->take_output()) loudest = std::max(loudest, std::fabs(s));
  return loudest;
}

long Decks::position(const char* alias) {
  char reply[64] = "";
  std::string command = std::string("status ") + alias + " position";
  // Gives -1 on any MCI error; otherwise it is the leading decimal digits of the reply.
  if (mciSendStringA(command.c_str(), reply, sizeof reply, nullptr) != 0) return -1;
  return std::strtol(reply, nullptr, 10);
}

int Decks::wave_top() const { return console().ui.tops.wave; }

decks::State& Decks::decks() const { return console().decks; }
