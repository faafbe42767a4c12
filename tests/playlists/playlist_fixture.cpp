/*
 * Prepares each playlist test and drives its dialogs. SetUp calls mci::close_all, installs a
 * manual 44100 Hz stereo output, makes the media folder and points the file dialog at it, then
 * writes three 300 ms tones through make_sound. media and settings build paths under the settings
 * folder. run_dialog queues its script before posting the menu command, so the script is already
 * waiting when the dialog opens. name_dialog_answers only queues a script, for a name dialog that
 * a later command opens.
 */
#include "playlist_fixture.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/dialogs/folders.h"
#include "platform/mci/driver.h"
#include "shell/console.h"

void Playlists::SetUp() {
  mci::close_all();
  output = audio::use_manual_device(44100, 2);
  std::filesystem::create_directories(media());
  // The dialog starts where the last one ended: in the media folder.
  platform::dialogs::remember_dialog_folder(media());
  ASSERT_TRUE(h.start());
  h.pump();
  a = make_sound("a.wav", 300);
  b = make_sound("b.wav", 300);
  c = make_sound("c.wav", 300);
}

void Playlists::TearDown() { mci::close_all(); }

std::string Playlists::media(const std::string& name) const {
  return (h.settings_folder() / "media" / name).string();
}

std::string Playlists::settings(const std::string& name) const {
  return (h.settings_folder() / name).string();
}

std::string Playlists::make_sound(const std::string& name, int ms) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  const std::string p = media(name);
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
  // The failed open is already recorded by the EXPECT above; the path is still returned so the
  // test goes on and fails where it uses the file.
  if (!f) return p;
  // Worked in long rather than int: 300 ms gives 44100 * 300 / 1000 = 13230 frames.
  const long frames = 44100L * ms / 1000;
  std::vector<float> block(static_cast<std::size_t>(frames) * 2);
  for (long i = 0; i < frames; ++i)
    block[static_cast<std::size_t>(2 * i)] = block[static_cast<std::size_t>(2 * i + 1)] =
        0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 44100));
  sf_writef_float(f, block.data(), frames);
  sf_close(f);
  return p;
}

std::string Playlists::text(const std::string& name) const {
  std::ifstream in(settings(name), std::ios::binary);
  std::string all, line;
  // Lines keep any CR, since getline splits on LF only. Each kept line gains an LF even if the
  // file's last line lacked one.
  while (std::getline(in, line))
    if (!line.empty()) all += line + "\n";
  return all;
}

void Playlists::run_dialog(int command, std::function<void(platform::DialogUser&)> script) {
  h.backend().dialog_scripts.push_back(std::move(script));
  PostMessageA(h.window(), WM_COMMAND, static_cast<WPARAM>(command), 0);
  h.pump();
}

void Playlists::name_dialog_answers(const std::string& name, bool ok) {
  h.backend().dialog_scripts.push_back([name, ok](platform::DialogUser& u) {
    EXPECT_EQ(u.template_id(), 270);
    EXPECT_TRUE(u.focused(pl::name));
    u.type(pl::name, name);
    u.click(ok ? IDOK : IDCANCEL);
  });
}

decks::State& Playlists::decks() const { return console().decks; }
