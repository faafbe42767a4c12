// A recording left behind when a console stopped without closing it (a crash, a kill, a power
// cut) is offered back at the next start, one at a time, newest first. The first one kept
// becomes deck 2's unsaved recording, so that Save and the save question work on it; one that
// is not kept is deleted. Others wait for the next start, since deck 2 holds one at a time.
#include <cstdio>
#include <ctime>
#include <string>

#include "decks/decks.h"
#include "decks/recorder.h"
#include "shell/console.h"

namespace decks {
namespace {

constexpr UINT most_offered = 16;

// "1:05" (minutes and seconds), or "1:02:05" past an hour.
void length_text(DWORD ms, char* out, std::size_t size) {
  const DWORD seconds = ms / 1000;
  if (seconds >= 3600)
    std::snprintf(out, size, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(out, size, "%u:%02u", seconds / 60, seconds % 60);
}

// Local time, written the same in every locale: "2026-12-13 03:20".
void time_text(DWORD made, char* out, std::size_t size) {
  const std::time_t t = static_cast<std::time_t>(made);
  std::tm local{};
  localtime_r(&t, &local);
  std::snprintf(out, size, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min);
}

bool take_into_deck2(const WAVELOSTRECORDINGA& lost) {
  auto& d = console().decks;
  WaveDeck& deck = d.deck2;
  if (deck.has_file()) wave_close(deck);
  // "recovered": the device takes the file as the unsaved recording it was, not as a file.
  const MCIERROR error = open_file(lost.szPath, "waveaudio", deck.alias, "recovered");
  if (error) {
    d.last_error_wave = send("close %s", deck.alias);
    mci_error_box(error);
    return false;
  }
  // It shows as a new recording does, and counts as not saved.
  std::snprintf(deck.path.data(), deck.path.size(), "%s", "UNTITLED.WAV");
  deck.name_offset = 0;
  deck.device_id = mciGetDeviceIDA(deck.alias);
  deck.state = stopped;
  deck.modified = 1;
  read_wave_format(deck);
  redraw_format(deck);
  update_wave_position(deck);
  make_current(deck);
  return true;
}

}  // namespace

void offer_lost_recordings() {
  WAVELOSTRECORDINGA lost[most_offered];
  const UINT count = waveFindLostRecordingsA(lost, most_offered);
  for (UINT i = 0; i < count; ++i) {
    char length[32], made[64], question[192];
    length_text(lost[i].dwLength, length, sizeof length);
    time_text(lost[i].dwMadeTime, made, sizeof made);
    std::snprintf(question, sizeof question,
                  "A recording of %s made on %s was not saved when the console last stopped. "
                  "Keep it?",
                  length, made);
    const int answer = MessageBoxA(console().shell.window, question, "Unsaved recording",
                                   MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
      if (take_into_deck2(lost[i])) return;
    } else if (answer == IDNO) {
      waveDeleteLostRecordingA(lost[i].szPath);
    }
  }
}

}  // namespace decks
