// The panel switches and 3D levels in the settings file.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "shell/console.h"
#include "shell/shell.h"

namespace shell {
namespace {

constexpr const char* section = "Kelvo";

// Reads the key as text with "YES" as the fallback, upper-cases it in place and returns 1 only for
// an exact match, so a missing key or "yes" gives 1 while "Y" or "1" gives 0.
int read_switch(const char* key) {
  char value[128];
  GetPrivateProfileStringA(section, key, "YES", value, sizeof value, settings_file);
  for (char* c = value; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return std::strcmp(value, "YES") == 0 ? 1 : 0;
}

}  // namespace

// Each panel is shown unless its key holds something other than yes.
void read_panel_switches() {
  auto& panels = console().shell.panels;
  panels.cd = read_switch("CDAudioOn");
  panels.wave = read_switch("WaveOn");
  panels.midi = read_switch("MidiOn");
}

void write_settings() {
  const auto& s = console().shell;
  WritePrivateProfileStringA(section, "CDAudioOn", s.panels.cd ? "YES" : "NO", settings_file);
  WritePrivateProfileStringA(section, "WaveOn", s.panels.wave ? "YES" : "NO", settings_file);
  WritePrivateProfileStringA(section, "MidiOn", s.panels.midi ? "YES" : "NO", settings_file);
  // The levels are unsigned char, so at most three digits plus the terminator fit in eight bytes.
  char level[8];
  std::snprintf(level, sizeof level, "%d", s.space_level);
  WritePrivateProfileStringA("Sound3D", "Space", level, settings_file);
  std::snprintf(level, sizeof level, "%d", s.depth_level);
  WritePrivateProfileStringA("Sound3D", "Depth", level, settings_file);
}

}  // namespace shell
