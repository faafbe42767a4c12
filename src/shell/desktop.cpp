// Media keys, dropped files, command lines and the media session: each enters the console as
// the desktop delivers it and ends in the console's own commands and load paths, so that a key
// and a click take one road.
#include "shell/desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "decks/decks.h"
#include "decks/recorder.h"
#include "playlists/open_media.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/shell.h"
#include "ui/ui_state.h"

namespace shell {
namespace {

// The command each application command becomes, by source: play, pause, play/pause, stop,
// next, previous. 0: the source has nothing for it.
struct SourceCommands {
  int play;
  int pause;
  int stop;
  int next;
  int previous;
};
constexpr SourceCommands source_commands[] = {
    {cmd::cd_play, cmd::cd_pause, cmd::cd_stop, cmd::cd_next, cmd::cd_previous},  // CD player
    {cmd::wave_play, cmd::wave_play, cmd::wave_stop, 0, 0},                       // deck 1
    {cmd::wave_play, cmd::wave_play, cmd::wave_stop, 0, 0},                       // deck 2
    {cmd::midi_play, cmd::midi_pause, cmd::midi_stop, 0, 0},                      // MIDI deck
};

// Commands that belong to one deck whatever the current wave deck is.
struct DeckCommand {
  int command;
  int source;
};
constexpr DeckCommand deck_commands[] = {
    {cmd::deck1_open, source_deck1},        {cmd::deck1_close, source_deck1},
    {cmd::deck1_auto_repeat, source_deck1}, {cmd::deck1_show_information, source_deck1},
    {cmd::deck1_playlist, source_deck1},    {cmd::wave_deck1, source_deck1},
    {cmd::deck1_information, source_deck1}, {cmd::deck2_open, source_deck2},
    {cmd::deck2_close, source_deck2},       {cmd::deck2_new, source_deck2},
    {cmd::deck2_auto_repeat, source_deck2}, {cmd::deck2_show_information, source_deck2},
    {cmd::deck2_playlist, source_deck2},    {cmd::deck2_save, source_deck2},
    {cmd::wave_deck2, source_deck2},        {cmd::deck2_information, source_deck2},
    {cmd::wave_record, source_deck2},       {cmd::midi_open, source_midi},
    {cmd::midi_close, source_midi},         {cmd::midi_auto_repeat, source_midi},
    {cmd::midi_show_information, source_midi}, {cmd::midi_playlist, source_midi},
};

bool is_midi_file(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot || std::strchr(dot, '/')) return false;
  for (const char* ext : {".mid", ".midi", ".rmi", ".kar"})
    if (strcasecmp(dot, ext) == 0) return true;
  return false;
}

// Whether waveaudio takes the file: a file it refuses is reported with the MCI error box and
// leaves every deck as it was. (The device refuses a name that holds a quote.)
bool wave_device_takes(const char* path) {
  const std::string command = decks::open_command(path, "waveaudio", "kelvoxprobe");
  if (MCIERROR error = mciSendStringA(command.c_str(), nullptr, 0, nullptr)) {
    decks::mci_error_box(error);
    return false;
  }
  mciSendStringA("close kelvoxprobe", nullptr, 0, nullptr);
  return true;
}

bool deck_playing(int source) {
  const auto& d = console().decks;
  switch (source) {
    case source_deck1:
      return d.deck1.state == decks::playing;
    case source_deck2:
      return d.deck2.state == decks::playing;
    case source_midi:
      return d.midi.state == decks::playing;
    default: {
      char mode[32] = "";
      if (!console().cd.disc_present) return false;
      mciSendStringA("status cdaudio mode", mode, sizeof mode, nullptr);
      return std::strcmp(mode, "playing") == 0;
    }
  }
}

// Where a file goes: the MIDI deck, or wave deck `wave` (1 or 2). Returns whether it loaded.
bool load(const char* path, int wave) {
  if (is_midi_file(path)) {
    if (!playlists::open_midi_file(path)) return false;
    console().shell.media_source = source_midi;
    return true;
  }
  if (!wave_device_takes(path)) return false;
  if (!playlists::open_wave_file(wave, path)) return false;
  console().shell.media_source = wave == 1 ? source_deck1 : source_deck2;
  return true;
}

// The source's play command, posted so that the load's drawing is done first.
void start(HWND hwnd, int source) {
  if (source == source_deck1 || source == source_deck2)
    decks::make_current(decks::wave_deck(source));
  PostMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(source_commands[source].play), 0);
}

// What the media session was last told: the record and the texts it points into.
struct Reported {
  MEDIASESSIONINFOA info{};
  std::string title;
  std::string album;
};
Reported& reported() {
  static Reported r;
  return r;
}

// The file's name: the part of the path after its folder.
std::string file_name(const char* path, int name_offset) {
  std::size_t length = std::strlen(path);
  return std::string(path + (static_cast<std::size_t>(name_offset) <= length ? name_offset : 0));
}

// The CD track last described, so that the tick reads the disc database and asks the drive
// for a length only when the disc or the track changes, or a CD command ran (the title
// dialogs are reached through one).
struct CdDescription {
  bool valid = false;
  std::string disc_id;
  bool known = false;
  int track = 0;
  std::string title;
  std::string album;
  DWORD length_ms = 0;
};
CdDescription& cd_description() {
  static CdDescription d;
  return d;
}

// The CD's current track, its title from the disc database and the disc's, and its length.
void describe_cd(MEDIASESSIONINFOA& info, std::string& title, std::string& album) {
  const auto& player = console().cd;
  if (!player.disc_present) return;
  const cd::TrackList& order = player.active_order == cd::Order::shuffle ? player.shuffle_order
                               : player.active_order == cd::Order::program ? player.program
                                                                            : player.normal_order;
  int position = player.order_position >= 0 && player.order_position < cd::track_list_room
                     ? player.order_position
                     : 0;
  int track = order[position] > 0 ? order[position] : 1;
  info.dwTrack = static_cast<DWORD>(track);
  info.fCanGoNext = info.fCanGoPrevious = TRUE;
  CdDescription& last = cd_description();
  if (last.valid && last.disc_id == player.disc_id && last.known == (player.disc_known != 0) && last.track == track) {
    title = last.title;
    album = last.album;
    info.dwLengthMs = last.length_ms;
    return;
  }
  char text[256] = "";
  if (player.disc_known && player.disc_id[0]) {
    char key[16];
    std::snprintf(key, sizeof key, "TRACK%02d", track);
    GetPrivateProfileStringA(player.disc_id, key, "", text, sizeof text, settings_file);
    title = text;
    GetPrivateProfileStringA(player.disc_id, "TITLE", "", text, sizeof text, settings_file);
    album = text;
  }
  if (title.empty()) title = "Track " + std::to_string(track);
  char reply[32] = "";
  char command[64];
  std::snprintf(command, sizeof command, "status cdaudio length track %d", track);
  if (!mciSendStringA(command, reply, sizeof reply, nullptr)) {
    int minutes = 0, seconds = 0;
    if (std::sscanf(reply, "%d:%d", &minutes, &seconds) == 2)
      info.dwLengthMs = static_cast<DWORD>((minutes * 60 + seconds) * 1000);
  }
  last = {true, player.disc_id, player.disc_known != 0, track, title, album, info.dwLengthMs};
}

}  // namespace

void note_source(int command) {
  int& source = console().shell.media_source;
  if (command >= cmd::cd_play && command <= cmd::cd_repeat) cd_description().valid = false;
  for (const DeckCommand& c : deck_commands)
    if (c.command == command) {
      source = c.source;
      return;
    }
  if (command >= cmd::cd_play && command <= cmd::cd_repeat) source = source_cd;
  else if (command >= cmd::midi_menu && command <= cmd::midi_information) source = source_midi;
  else if (command == cmd::wave_play || command == cmd::wave_stop ||
           command == cmd::wave_switch_deck)
    source = decks::transport_target().number == 1 ? source_deck1 : source_deck2;
}

void join_desktop(HWND hwnd) {
  DragAcceptFiles(hwnd, TRUE);
  reported() = Reported{};
  cd_description() = CdDescription{};
  SetMediaSessionInfoA(hwnd, &reported().info);
}

void open_command_line(LPCSTR command_line) {
  if (!command_line || !*command_line) return;
  int count = 0;
  LPSTR* arguments = CommandLineToArgvA(command_line, &count);
  if (!arguments) return;
  HWND hwnd = console().shell.window;
  int next_wave = 1;
  int first = -1;
  bool midi_loaded = false;
  playlists::OpenBatch failed;  // every file that cannot be opened, in one box at the end
  for (int i = 0; i < count; ++i) {
    const char* path = arguments[i];
    if (!*path) continue;
    bool midi = is_midi_file(path);
    if (midi ? midi_loaded : next_wave > 2) continue;  // one file a deck
    if (std::strlen(path) >= decks::path_buffer) {
      failed.failed(path, "The path is too long.");
      continue;
    }
    if (!load(path, next_wave)) {
      failed.failed(path);
      continue;
    }
    int source = console().shell.media_source;
    if (midi) midi_loaded = true;
    else ++next_wave;
    if (first < 0) first = source;
  }
  LocalFree(arguments);
  failed.report();
  if (first >= 0) start(hwnd, first);
}

void report_media_session() {
  HWND hwnd = console().shell.window;
  const auto& d = console().decks;
  const int source = console().shell.media_source;
  MEDIASESSIONINFOA info{};
  std::string title, album;
  if (source == source_cd) {
    describe_cd(info, title, album);
    if (console().cd.pause) info.dwStatus = MEDIASESSION_PAUSED;
    else if (deck_playing(source)) info.dwStatus = MEDIASESSION_PLAYING;
  } else if (source == source_midi) {
    if (d.midi.has_file()) {
      title = file_name(d.midi.path.data(), d.midi.name_offset);
      info.dwLengthMs = static_cast<DWORD>(std::min<long long>(d.midi.length, 0xFFFFFFFF));
    }
    info.dwStatus = d.midi.state == decks::playing  ? MEDIASESSION_PLAYING
                    : d.midi.state == decks::paused ? MEDIASESSION_PAUSED
                                                    : MEDIASESSION_STOPPED;
  } else {
    const decks::WaveDeck& deck = source == source_deck1 ? d.deck1 : d.deck2;
    if (deck.has_file()) {
      title = file_name(deck.path.data(), deck.name_offset);
      info.dwLengthMs = static_cast<DWORD>(std::min<long long>(deck.length, 0xFFFFFFFF));
    }
    info.dwStatus = deck.state == decks::playing || deck.state == decks::recording
                        ? MEDIASESSION_PLAYING
                    : deck.state == decks::paused ? MEDIASESSION_PAUSED
                                                  : MEDIASESSION_STOPPED;
    info.dwTrack = static_cast<DWORD>(source);
  }
  Reported& last = reported();
  if (info.dwStatus == last.info.dwStatus && info.dwLengthMs == last.info.dwLengthMs &&
      info.dwTrack == last.info.dwTrack && info.fCanGoNext == last.info.fCanGoNext &&
      title == last.title && album == last.album)
    return;
  last.info = info;
  last.title = title;
  last.album = album;
  info.pszTitle = last.title.c_str();
  info.pszAlbum = last.album.c_str();
  SetMediaSessionInfoA(hwnd, &info);
}

LRESULT on_app_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const int source = console().shell.media_source;
  const SourceCommands& c = source_commands[source];
  int command = 0;
  switch (GET_APPCOMMAND_LPARAM(lparam)) {
    case APPCOMMAND_MEDIA_PLAY:
      if (!deck_playing(source)) command = c.play;
      break;
    case APPCOMMAND_MEDIA_PAUSE:
      if (deck_playing(source)) command = c.pause;
      break;
    case APPCOMMAND_MEDIA_PLAY_PAUSE:
      command = deck_playing(source) ? c.pause : c.play;
      break;
    case APPCOMMAND_MEDIA_STOP:
      command = c.stop;
      break;
    case APPCOMMAND_MEDIA_NEXTTRACK:
      command = c.next;
      break;
    case APPCOMMAND_MEDIA_PREVIOUSTRACK:
      command = c.previous;
      break;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  // A wave deck's command acts on the transport target: make the source's deck current first.
  if (command && (source == source_deck1 || source == source_deck2) &&
      decks::transport_target().number != source)
    decks::make_current(decks::wave_deck(source));
  if (command) PostMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(command), 0);
  return TRUE;
}

LRESULT on_drop_files(HWND, UINT, WPARAM wparam, LPARAM) {
  auto drop = reinterpret_cast<HDROP>(wparam);
  POINT at{};
  DragQueryPoint(drop, &at);
  const auto& tops = console().ui.tops;
  const bool on_wave_panel = console().shell.panels.wave && at.y >= tops.wave &&
                             at.y < tops.wave + (tops.cd > tops.wave ? tops.cd - tops.wave : 111);
  // The deck under the pointer first, the other deck for a second sound file.
  int next_wave = at.x < window_width / 2 ? 1 : 2;
  int waves = 0;
  bool midi_loaded = false;
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  char path[decks::path_buffer];
  playlists::OpenBatch failed;  // every file that cannot be opened, in one box at the end
  for (UINT i = 0; i < count; ++i) {
    if (DragQueryFileA(drop, i, nullptr, 0) >= sizeof path) continue;
    DragQueryFileA(drop, i, path, sizeof path);
    if (is_midi_file(path)) {
      if (!midi_loaded) {
        if (load(path, 0)) midi_loaded = true;
        else failed.failed(path);
      }
      continue;
    }
    if (!on_wave_panel || waves == 2) continue;  // a sound file goes to a deck it is dropped on
    if (load(path, next_wave)) {
      ++waves;
      next_wave = 3 - next_wave;
    } else {
      failed.failed(path);
    }
  }
  DragFinish(drop);
  failed.report();
  return 0;
}

LRESULT on_copy_data(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  if (!copy || copy->dwData != COPYDATA_COMMAND_LINE || !copy->lpData || copy->cbData == 0)
    return DefWindowProcA(hwnd, message, wparam, lparam);
  // The data must end within its length: a string cut short is not taken.
  const auto* text = static_cast<const char*>(copy->lpData);
  if (text[copy->cbData - 1] != '\0') return FALSE;
  open_command_line(text);
  return TRUE;
}

void device_failed(HWND hwnd, unsigned device_id) {
  auto& d = console().decks;
  if (device_id == d.midi.device_id && d.midi.state == decks::playing) {
    d.midi.state = decks::stopped;
    decks::update_midi_position();
  }
  for (decks::WaveDeck* deck : {&d.deck1, &d.deck2}) {
    if (device_id != deck->device_id) continue;
    if (deck->state == decks::recording) {
      // As the record button ends a recording: the take is kept, unsaved, and can be saved.
      decks::on_record(hwnd, WM_COMMAND, cmd::wave_record, 0);
    } else if (deck->state == decks::playing) {
      deck->state = decks::stopped;  // where it was heard last: Play goes on from there
      decks::update_wave_position(*deck);
    }
  }
  if (device_id == console().cd.device_id) SendMessageA(hwnd, WM_COMMAND, cmd::cd_stop, 0);
}

}  // namespace shell
