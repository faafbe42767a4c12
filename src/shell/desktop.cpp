// Media keys, dropped files, command lines and the media session: each enters the console as
// the desktop delivers it and ends in the console's own commands and load paths, so that a key
// and a click take one road.
#include "shell/desktop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>
#include <vector>

#include "cd/cd.h"
#include "decks/decks.h"
#include "decks/recorder.h"
#include "mixer/mixer.h"
#include "playlists/open_media.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/shell.h"
#include "ui/panels.h"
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

bool has_extension(const char* path, std::initializer_list<const char*> extensions) {
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash : path, '.');
  if (!dot) return false;
  for (const char* ext : extensions)
    if (strcasecmp(dot, ext) == 0) return true;
  return false;
}

// The kinds of file a drop can bring: what the wave device reads, and disc images by their
// sheet.
bool is_sound_file(const char* path) {
  return has_extension(path, {".wav", ".wave", ".flac", ".ogg", ".oga", ".opus", ".aif", ".aiff",
                              ".aifc", ".au", ".snd", ".mp3", ".w64", ".caf"});
}
bool is_cue_sheet(const char* path) { return has_extension(path, {".cue"}); }

// The left edge of deck 2's part of the wave panel, half way between the two displays, and of
// the transport controls on the right, which act on the current deck.
constexpr int deck2_area_x = 184;
constexpr int wave_controls_x = 345;

// The panel under a client point, as the source it belongs to; for the wave panel, the deck.
// -1 off every panel that takes files (the mixer, the foot, outside the window).
int panel_at(POINT at) {
  const auto& shown = console().shell.panels;
  const auto& tops = console().ui.tops;
  if (at.x < 0 || at.x >= window_width - 2 || at.y < 0) return -1;
  auto within = [&](int top, int height) { return at.y >= top && at.y < top + height; };
  if (shown.midi && within(tops.midi, ui::midi_height)) return source_midi;
  if (shown.cd && within(tops.cd, ui::cd_height)) return source_cd;
  if (!shown.wave || !within(tops.wave, ui::wave_height)) return -1;
  if (at.x < deck2_area_x) return source_deck1;
  if (at.x < wave_controls_x) return source_deck2;
  return decks::transport_target().number == 1 ? source_deck1 : source_deck2;
}

// Which files of a drop fit the panel under the point: for each, the panel's source, or -1.
// On a deck sound files fit, on the MIDI panel MIDI files, on the CD panel cue sheets.
std::vector<int> drop_plan(POINT at, const std::vector<std::string>& paths) {
  const int panel = panel_at(at);
  std::vector<int> plan(paths.size(), -1);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const char* path = paths[i].c_str();
    if (paths[i].size() >= static_cast<std::size_t>(decks::path_buffer)) continue;
    const bool fits = panel == source_deck1 || panel == source_deck2 ? is_sound_file(path)
                      : panel == source_midi                         ? is_midi_file(path)
                      : panel == source_cd                           ? is_cue_sheet(path)
                                                                     : false;
    if (fits) plan[i] = panel;
  }
  return plan;
}

std::vector<std::string> dropped_files(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
    DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
    paths.push_back(std::move(path));
  }
  return paths;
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

// Whether the deck of a wave source plays the working list.
bool plays_list(int source) {
  const auto& d = console().decks;
  return source == source_deck1 ? d.list_play_deck1 != 0
         : source == source_deck2 ? d.list_play_deck2 != 0
                                  : false;
}

// Next and Previous on a deck that plays a list: the list item after or before the one that
// plays (round the end) loads into the deck and plays. False when the deck plays no list.
bool step_list(int source, int direction) {
  auto& d = console().decks;
  if (source == source_midi) {
    if (!d.list_play_midi || d.midi.list_count <= 0) return false;
    auto& m = d.midi;
    m.list_position = (m.list_position + direction + m.list_count) % m.list_count;
    decks::midi_list_item_load();
    return true;
  }
  if (!plays_list(source) || d.wave_list_count <= 0) return false;
  decks::WaveDeck& deck = decks::wave_deck(source);
  if (deck.state == decks::recording) return false;
  decks::make_current(deck);
  d.wave_list_position = (d.wave_list_position + direction + d.wave_list_count) % d.wave_list_count;
  deck.state = decks::stopped;  // the item that plays gives way; the load plays the new one
  decks::list_item_load(deck);
  return true;
}

// The mixer line that carries a source's sound.
int channel_of(int source) {
  return source == source_cd ? mixer::cd : source == source_midi ? mixer::midi : mixer::wave;
}

// A line's volume on the scale of the media session (0 to 65535): its louder side.
LRESULT volume_of(int channel) {
  const mixer::Channel& c = console().mixer.channels[static_cast<std::size_t>(channel)];
  if (!console().mixer.handle || c.maximum_left <= c.minimum_left) return -1;
  const unsigned louder = c.channels > 1 ? std::max(c.value_left, c.value_right) : c.value_left;
  const unsigned above = louder > c.minimum_left ? louder - c.minimum_left : 0;
  return static_cast<LRESULT>(std::uint64_t{above} * 65535 / (c.maximum_left - c.minimum_left));
}

// Sets a line's louder side to `volume` (0 to 65535) and the other in proportion, so that the
// balance stays; written to the device and shown on the mixer panel's meter.
LRESULT set_volume(int channel, LPARAM volume) {
  mixer::Channel& c = console().mixer.channels[static_cast<std::size_t>(channel)];
  if (!console().mixer.handle || c.maximum_left <= c.minimum_left) return -1;
  volume = std::clamp<LPARAM>(volume, 0, 65535);
  const unsigned span = c.maximum_left - c.minimum_left;
  const unsigned target = c.minimum_left + static_cast<unsigned>(std::uint64_t(volume) * span / 65535);
  const unsigned louder = c.channels > 1 ? std::max(c.value_left, c.value_right) : c.value_left;
  auto scaled = [&](unsigned side) {
    if (louder <= c.minimum_left) return target;
    return c.minimum_left +
           static_cast<unsigned>(std::uint64_t(side - std::min(side, c.minimum_left)) *
                                 (target - c.minimum_left) / (louder - c.minimum_left));
  };
  const unsigned left = scaled(c.value_left), right = scaled(c.value_right);
  c.value_left = left;
  c.value_right = right;
  mixer::write_volume(channel);
  mixer::redraw_meter(channel);
  return volume_of(channel);
}

// Where the source stands in its item, in milliseconds; -1 when it holds nothing.
LRESULT position_of(int source) {
  const auto& d = console().decks;
  MCIERROR error = 0;
  if (source == source_cd) {
    if (!console().cd.disc_present) return -1;
    char reply[32] = "";
    if (mciSendStringA("status cdaudio position", reply, sizeof reply, nullptr)) return -1;
    int track = 0, minutes = 0, seconds = 0, frames = 0;
    if (std::sscanf(reply, "%d:%d:%d:%d", &track, &minutes, &seconds, &frames) < 3) return -1;
    return (minutes * 60 + seconds) * 1000 + frames * 1000 / 75;
  }
  const char* alias = source == source_midi ? d.midi.alias : decks::wave_deck(source).alias;
  const bool loaded = source == source_midi ? d.midi.has_file() : decks::wave_deck(source).has_file();
  if (!loaded) return -1;
  const long at = decks::status_number(alias, "position", &error);
  return error ? -1 : at;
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
  info.fCanSeek = TRUE;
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
    // Minutes, seconds and frames (75 a second): the length to the frame, not the second.
    int minutes = 0, seconds = 0, frames = 0;
    if (std::sscanf(reply, "%d:%d:%d", &minutes, &seconds, &frames) >= 2)
      info.dwLengthMs = static_cast<DWORD>((minutes * 60 + seconds) * 1000 + frames * 1000 / 75);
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
  bool cd_taken = false;
  playlists::OpenBatch failed;  // every file that cannot be opened, in one box at the end
  for (int i = 0; i < count; ++i) {
    const char* path = arguments[i];
    if (!*path) continue;
    if (is_cue_sheet(path)) {
      // An album rip is a disc: the CD player takes the first sheet and plays it once loaded.
      if (cd_taken) continue;
      if (std::strlen(path) >= decks::path_buffer) {
        failed.failed(path, "The path is too long.");
        continue;
      }
      cd_taken = true;
      if (!console().shell.panels.cd) SendMessageA(hwnd, WM_COMMAND, cmd::cd_panel, 0);
      cd::change_disc(hwnd, path, first < 0);
      if (first < 0) first = source_cd;
      continue;
    }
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
  if (first < 0) return;
  // The first file's source is the one that plays (the rip once its disc has loaded).
  console().shell.media_source = first;
  if (first != source_cd) start(hwnd, first);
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
      info.fCanSeek = TRUE;
    }
    if (d.list_play_midi) {
      info.dwTrack = static_cast<DWORD>(d.midi.list_position + 1);
      info.fCanGoNext = info.fCanGoPrevious = TRUE;
    }
    info.dwStatus = d.midi.state == decks::playing  ? MEDIASESSION_PLAYING
                    : d.midi.state == decks::paused ? MEDIASESSION_PAUSED
                                                    : MEDIASESSION_STOPPED;
  } else {
    const decks::WaveDeck& deck = source == source_deck1 ? d.deck1 : d.deck2;
    if (deck.has_file()) {
      title = file_name(deck.path.data(), deck.name_offset);
      info.dwLengthMs = static_cast<DWORD>(std::min<long long>(deck.length, 0xFFFFFFFF));
      info.fCanSeek = deck.state != decks::recording;
    }
    info.dwStatus = deck.state == decks::playing || deck.state == decks::recording
                        ? MEDIASESSION_PLAYING
                    : deck.state == decks::paused ? MEDIASESSION_PAUSED
                                                  : MEDIASESSION_STOPPED;
    if (plays_list(source)) {
      info.dwTrack = static_cast<DWORD>(d.wave_list_position + 1);
      info.fCanGoNext = info.fCanGoPrevious = TRUE;
    }
  }
  info.dwSource = static_cast<DWORD>(source);
  Reported& last = reported();
  if (info.dwStatus == last.info.dwStatus && info.dwLengthMs == last.info.dwLengthMs &&
      info.dwTrack == last.info.dwTrack && info.fCanGoNext == last.info.fCanGoNext &&
      info.dwSource == last.info.dwSource && info.fCanSeek == last.info.fCanSeek &&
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
    case APPCOMMAND_MEDIA_PREVIOUSTRACK: {
      const bool next = GET_APPCOMMAND_LPARAM(lparam) == APPCOMMAND_MEDIA_NEXTTRACK;
      if (source != source_cd) {
        step_list(source, next ? 1 : -1);
        return TRUE;
      }
      command = next ? c.next : c.previous;
      break;
    }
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

int drop_target(POINT at, const char* path) { return drop_plan(at, {path}).front(); }

LRESULT on_query_drop_files(HWND, UINT, WPARAM wparam, LPARAM) {
  auto drop = reinterpret_cast<HDROP>(wparam);
  POINT at{};
  DragQueryPoint(drop, &at);
  for (int target : drop_plan(at, dropped_files(drop)))
    if (target >= 0) return TRUE;
  return FALSE;
}

LRESULT on_drop_files(HWND hwnd, UINT, WPARAM wparam, LPARAM) {
  auto drop = reinterpret_cast<HDROP>(wparam);
  POINT at{};
  DragQueryPoint(drop, &at);
  const std::vector<std::string> paths = dropped_files(drop);
  DragFinish(drop);
  const std::vector<int> plan = drop_plan(at, paths);
  // The deck under the pointer takes the first sound file that opens, the other deck the
  // second; the MIDI deck the first MIDI file that opens; the CD player the first cue sheet.
  int next_wave = 0;
  int waves = 0;
  bool taken = false;
  playlists::OpenBatch failed;  // every file that cannot be opened, in one box at the end
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const char* path = paths[i].c_str();
    switch (plan[i]) {
      case source_deck1:
      case source_deck2:
        if (waves == 2) break;
        if (waves == 0) next_wave = plan[i];
        if (load(path, next_wave)) {
          ++waves;
          next_wave = 3 - next_wave;
        } else {
          failed.failed(path);
        }
        break;
      case source_midi:
        if (taken) break;
        if (load(path, 0)) taken = true;
        else failed.failed(path);
        break;
      case source_cd:
        if (taken) break;
        cd::change_disc(hwnd, path, false);
        console().shell.media_source = source_cd;
        taken = true;
        break;
      default:
        break;
    }
  }
  failed.report();
  return 0;
}

LRESULT on_media_session(HWND hwnd, UINT, WPARAM request, LPARAM value) {
  const int source = console().shell.media_source;
  switch (request) {
    case MEDIASESSION_GETPOSITION:
      return position_of(source);
    case MEDIASESSION_SETPOSITION: {
      long reached = -1;
      if (source == source_cd) reached = cd::wind_to(hwnd, static_cast<long>(value));
      else if (source == source_midi) reached = decks::midi_wind_to(static_cast<long>(value));
      else reached = decks::wave_wind_to(decks::wave_deck(source), static_cast<long>(value));
      return reached;
    }
    case MEDIASESSION_GETVOLUME:
      return volume_of(channel_of(source));
    case MEDIASESSION_SETVOLUME:
      return set_volume(channel_of(source), value);
    default:
      return -1;
  }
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
