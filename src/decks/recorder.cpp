// Deck 2 as a recorder: a new recording waiting in record standby, the record toggle and its
// face, Save and the save question, REC.INPUT and SYNC REC.
#include "decks/recorder.h"

#include <cstdio>
#include <string>

#include "decks/decks.h"
#include "res/resources.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/shell.h"
#include "ui/buttons.h"

namespace decks {
namespace {

constexpr const char* untitled = "UNTITLED.WAV";
constexpr int attribute_dialog = 213;
constexpr int filter_buffer = 64;
// As long as any path the file system takes: a save into a deep folder is never refused.
constexpr int file_buffer = path_buffer;
constexpr UINT blink_period_ms = 300;

// The save dialog: the chosen path into `path` and where its name starts; false when cancelled.
bool choose_save_path(const char* name, const char* initial_dir, char* path, WORD* name_at) {
  char filter[filter_buffer] = "";
  load_filter(res::string_wave_filter, false, filter, sizeof filter - 1);
  std::snprintf(path, file_buffer, "%s", name);
  return ask_for_path({true, filter, initial_dir, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN, "wav"},
                      path, file_buffer, name_at);
}

// "save tape2 "<path>"": the path is always quoted, so that a name with blanks is saved whole.
MCIERROR send_save(const char* alias, const char* path) {
  std::string command = "save ";
  command += alias;
  command += " \"";
  command += path;
  command += '"';
  return mciSendStringA(command.c_str(), nullptr, 0, nullptr);
}

const char* file_name(const WaveDeck& deck) { return deck.path.data() + deck.name_offset; }

}  // namespace

void redraw_record_face() {
  if (console().shell.panels.wave) ui::draw_record_face();
}

void new_recording(const WaveFormatValues& format) {
  auto& d = console().decks;
  WaveDeck& deck = d.deck2;
  deck.samples_per_second = format.samples_per_second;
  deck.bits_per_sample = format.bits_per_sample;
  deck.channels = format.channels;
  d.last_error_wave = send("open new type waveaudio alias %s buffer 4", deck.alias);
  MCI_WAVE_SET_PARMS block{};
  block.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
  block.wFormatTag = WAVE_FORMAT_PCM;
  block.nChannels = static_cast<WORD>(format.channels);
  block.nSamplesPerSec = static_cast<DWORD>(format.samples_per_second);
  block.nAvgBytesPerSec = static_cast<DWORD>(format.bytes_per_second);
  block.nBlockAlign = static_cast<WORD>(format.block_align);
  block.wBitsPerSample = static_cast<WORD>(format.bits_per_sample);
  const DWORD flags = MCI_SET_TIME_FORMAT | MCI_WAVE_SET_CHANNELS | MCI_WAVE_SET_SAMPLESPERSEC |
                      MCI_WAVE_SET_AVGBYTESPERSEC | MCI_WAVE_SET_BLOCKALIGN | MCI_WAVE_SET_BITSPERSAMPLE;
  d.last_error_wave = mciSendCommandA(mciGetDeviceIDA(deck.alias), MCI_SET, flags,
                                      reinterpret_cast<DWORD_PTR>(&block));
  std::snprintf(deck.path.data(), deck.path.size(), "%s", untitled);
  deck.name_offset = 0;
  read_wave_format(deck);
  deck.state = stopped;
  deck.modified = 0;
  deck.device_id = mciGetDeviceIDA(deck.alias);
  redraw_format(deck);
  update_wave_position(deck);
  make_current(deck);
  d.last_error_wave = send("cue %s input wait", deck.alias);
  d.record_standby = 1;
  SetTimer(console().shell.window, shell::blink_timer_id, blink_period_ms, nullptr);
}

LRESULT on_new(HWND hwnd, UINT, WPARAM, LPARAM) {
  DialogBoxParamA(console().shell.instance, MAKEINTRESOURCEA(attribute_dialog), hwnd,
                  attribute_dialog_proc, 0);
  return 0;
}

LRESULT on_record(HWND, UINT, WPARAM, LPARAM) {
  auto& d = console().decks;
  WaveDeck& deck = d.deck2;
  if (!deck.has_file()) return 0;
  if (deck.state == recording) {
    d.last_error_wave = send("stop %s", deck.alias);
    d.last_error_wave = send("seek %s to start", deck.alias);
    read_wave_format(deck);
    redraw_format(deck);
    deck.state = stopped;
    update_wave_position(deck);
    redraw_record_face();
    return 0;
  }
  if (deck.state == playing) {
    d.last_error_wave = send("stop %s", deck.alias);
    deck.state = stopped;
  }
  // With a notice, so that a recording the device ends itself (its input gone, the disk full)
  // ends on the deck too.
  if (const MCIERROR error = send("record %s notify", deck.alias, console().shell.window)) {
    deck_error_box(error);
    return 0;
  }
  deck.state = recording;
  deck.modified = 1;
  redraw_record_face();
  if (d.record_standby) leave_record_standby();
  return 0;
}

LRESULT on_save(HWND, UINT, WPARAM, LPARAM) {
  auto& d = console().decks;
  WaveDeck& deck = d.deck2;
  if (!deck.has_file()) return 0;
  const std::string folder(deck.path.data(), static_cast<std::size_t>(deck.name_offset));
  char path[file_buffer];
  WORD name_at = 0;
  if (!choose_save_path(file_name(deck), folder.c_str(), path, &name_at)) return 0;
  // A failed save is reported, and the recording stays unsaved under its old name, so that
  // closing it still asks.
  if (const MCIERROR error = send_save(deck.alias, path)) {
    d.last_error_wave = error;
    mci_error_box(error);
    return 0;
  }
  deck.modified = 0;
  deck.name_offset = name_at;
  std::snprintf(deck.path.data(), deck.path.size(), "%s", path);
  redraw_format(deck);
  if (d.record_standby) leave_record_standby();
  return 0;
}

// Asked until the recording is saved or the user declines: a cancelled save dialog or a
// failed save asks again rather than letting the close that follows drop the recording. A
// dialog cancelled again and again (nobody there to answer it) ends the asking.
bool ask_to_save(bool may_keep) {
  constexpr int most_cancels = 3;
  auto& d = console().decks;
  WaveDeck& deck = d.deck2;
  char question[path_buffer + 64];
  std::snprintf(question, sizeof question, "%s was modified. Do you want to save it?", file_name(deck));
  const UINT type = (may_keep ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION;
  int cancels = 0;
  int answer = IDNO;
  while (cancels < most_cancels &&
         (answer = MessageBoxA(console().shell.window, question, "Verify", type)) == IDYES) {
    char path[file_buffer];
    WORD name_at = 0;
    if (!choose_save_path(file_name(deck), nullptr, path, &name_at)) {
      ++cancels;
      continue;
    }
    if (const MCIERROR error = send_save(deck.alias, path)) {
      d.last_error_wave = error;
      mci_error_box(error);
      continue;
    }
    deck.modified = 0;
    return false;
  }
  // Declined: the recording goes. Put off, or never answered: it is kept for the next start.
  return may_keep && answer != IDNO;
}

void close_keeping_recording(WaveDeck& deck) {
  auto& d = console().decks;
  d.last_error_wave = send("stop %s", deck.alias);
  if (!waveCloseKeepingRecordingA(deck.alias)) d.last_error_wave = send("close %s", deck.alias);
  deck.modified = 0;
}

LRESULT on_recording_volume(HWND, UINT, WPARAM, LPARAM) {
  WinExec("sndvol32.exe /recording", SW_SHOWNORMAL);
  return 0;
}

LRESULT on_sync_record(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& d = console().decks;
  if (d.current_wave_deck != 2) return 0;
  d.last_error_wave = send("cue %s input wait", d.deck2.alias);
  SendMessageA(hwnd, WM_COMMAND, cmd::wave_record, 0);
  SendMessageA(hwnd, WM_COMMAND, cmd::midi_play, 0);
  SendMessageA(hwnd, WM_COMMAND, cmd::cd_play, 0);
  return 0;
}

}  // namespace decks
