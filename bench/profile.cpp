// The profile functions on a settings file the size of a well-used disc database: 200 discs,
// each with its title, 15 track descriptions, length and program list (about 180 KB). The
// track strip reads a title or a description on every redraw, so a read must stay cheap.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_folder.h"
#include "platform/layer.h"
#include "platform/profile/ini_text.h"
#include "platform/win32.h"

namespace {

constexpr int discs = 200;
constexpr int tracks = 15;

std::string disc_id(int disc) {
  char id[32];
  std::snprintf(id, sizeof id, "%02d-%02d%02d-%02d%02d-%02d%02d", tracks, 40 + disc % 50, disc % 60,
                3, disc % 60, 4, (disc * 7) % 60);
  return id;
}

std::string disc_database() {
  std::string text = "[Kelvo]\nCDAudioOn=YES\nWaveOn=YES\nMidiOn=YES\n";
  for (int disc = 0; disc < discs; ++disc) {
    text += "\n[" + disc_id(disc) + "]\nTRACKS=15\nTITLE=A disc of some length, number " +
            std::to_string(disc) + "\n";
    for (int track = 1; track <= tracks; ++track) {
      char key[16];
      std::snprintf(key, sizeof key, "TRACK%02d", track);
      text += std::string(key) + "=The description of track " + std::to_string(track) +
              ", with a few words more\n";
    }
    text += "LENGTH=44\nLIST= 5 5 1 7 3 2\n";
  }
  return text;
}

// A settings folder of the benchmark's own holding the database, removed at the end.
class Database {
 public:
  Database() : folder_(scratch_.path().string()) {
    platform::set_settings_folder(folder_);
    text_ = disc_database();
    std::ofstream(folder_ + "/kelvox.ini", std::ios::binary) << text_;
  }
  ~Database() { platform::set_settings_folder(""); }
  const std::string& text() const { return text_; }

 private:
  ScratchFolder scratch_;  // made first, removed last
  std::string folder_;
  std::string text_;
};

void BM_ReadTitleOfLastDisc(benchmark::State& state) {
  Database database;
  const std::string id = disc_id(discs - 1);
  char title[64];
  for (auto _ : state) {
    GetPrivateProfileStringA(id.c_str(), "TITLE", "", title, sizeof title, "kelvox.ini");
    benchmark::DoNotOptimize(title);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(database.text().size()));
}
BENCHMARK(BM_ReadTitleOfLastDisc);

void BM_ReadLengthOfMiddleDisc(benchmark::State& state) {
  Database database;
  const std::string id = disc_id(discs / 2);
  for (auto _ : state)
    benchmark::DoNotOptimize(GetPrivateProfileIntA(id.c_str(), "LENGTH", 0, "kelvox.ini"));
}
BENCHMARK(BM_ReadLengthOfMiddleDisc);

void BM_ReadMissingKey(benchmark::State& state) {
  Database database;
  char out[8];
  for (auto _ : state) {
    GetPrivateProfileStringA("Directory", "LastDir", "", out, sizeof out, "kelvox.ini");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ReadMissingKey);

// The parse alone, without opening and reading the file.
void BM_FindValueInText(benchmark::State& state) {
  const std::string text = disc_database();
  const std::string id = disc_id(discs - 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::profile::find_value(text, id, "TITLE"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FindValueInText);

void BM_ListSections(benchmark::State& state) {
  Database database;
  std::string out(8192, '\0');
  for (auto _ : state) {
    GetPrivateProfileStringA(nullptr, nullptr, "", out.data(), static_cast<DWORD>(out.size()),
                             "kelvox.ini");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ListSections);

// A save of the program list: lock, read, edit, write a new file, flush it to disc, rename.
// Dominated by the flush, which depends on the disc.
void BM_WriteProgramList(benchmark::State& state) {
  Database database;
  const std::string id = disc_id(discs / 2);
  int n = 0;
  for (auto _ : state) {
    const std::string list = " 3 5 1 " + std::to_string(++n % 10);
    WritePrivateProfileStringA(id.c_str(), "LIST", list.c_str(), "kelvox.ini");
  }
}
BENCHMARK(BM_WriteProgramList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
