// The open devices and the MCI entry points: devices by id, alias or name, commands handed to
// their drivers, the notice books kept around every command.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/mci/cdaudio.h"
#include "platform/mci/command.h"
#include "platform/mci/driver.h"
#include "platform/mci/sequencer.h"
#include "platform/mci/system.h"

namespace mci {

namespace {

// One row per driver: its type word, the function that opens a device of that type, and the file
// extensions that choose it when a command names only a file. An empty extension list, as for
// cdaudio, means the driver is reached only by its type, either alone or before a '!'.
struct DriverRow {
  std::string type;
  OpenFunction open;
  std::vector<std::string> extensions;
};

// One open device. Lookups hand out shared_ptr copies, so a command that found the entry can
// finish after close_entry has taken it out of the map. Once close_entry resets `device`, run
// answers MCIERR_INVALID_DEVICE_ID. Because `notices` is declared before `device`, the device is
// destroyed first, while its Notices pointer still holds.
struct Entry {
  MCIDEVICEID id = 0;
  std::string name;  // the alias, else the file, else the type
  std::string type;
  std::unique_ptr<Notices> notices;
  std::unique_ptr<Device> device;
  std::mutex command_mutex;  // one command at a time per device
  bool auto_opened = false;  // opened by a command that named it; closed when that is done
};

// `mutex` guards `devices` and `drivers` only. No command runs under it: commands take the entry's
// own command_mutex, so a long command on one device does not hold up lookups or commands on the
// others.
struct Registry {
  std::mutex mutex;
  std::map<MCIDEVICEID, std::shared_ptr<Entry>> devices;
  // The order is the search order. driver_by_type and driver_by_extension both return the first
  // match, and register_driver puts a replacement at the end.
  std::vector<DriverRow> drivers{
      {"waveaudio", open_wave_device, {"wav", "wave", "flac", "ogg", "oga", "aif", "aiff", "au", "snd"}},
      {"sequencer", open_sequencer_device, {"mid", "midi", "rmi"}},
      {"cdaudio", open_cd_device, {}},
  };
};

Registry& registry() {
  // Never destroyed: devices close when they are told to (the program closes them all before
  // it returns). A device still open when the process ends is not torn down by an exit
  // handler; its recording stays on disk, whole, for the next start to offer.
  static auto* r = new Registry;
  return *r;
}

// Case-insensitive linear search that returns the first row whose type matches, or nullptr when
// none does.
const DriverRow* driver_by_type(Registry& r, const std::string& type) {
  for (const auto& d : r.drivers)
    if (equal_ignoring_case(d.type, type)) return &d;
  return nullptr;
}

// The extension is the text after the last dot, used only when that dot comes after the last '/'.
// For example, "/music/a.WAV" gives "WAV", which matches waveaudio; "/my.dir/track" has its dot
// before the slash and gives nullptr.
const DriverRow* driver_by_extension(Registry& r, const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  const std::string ext = path.substr(dot + 1);
  for (const auto& d : r.drivers)
    for (const auto& e : d.extensions)
      if (equal_ignoring_case(e, ext)) return &d;
  return nullptr;
}

// The caller must hold r.mutex. The match is case-insensitive against the stored name (alias, file
// or type), and the first in id order wins.
std::shared_ptr<Entry> find_locked(Registry& r, std::string_view name) {
  for (auto& [id, e] : r.devices)
    if (equal_ignoring_case(e->name, name)) return e;
  return nullptr;
}

// The returned shared_ptr keeps the entry alive after the registry lock is released.
std::shared_ptr<Entry> find(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return find_locked(r, name);
}

std::shared_ptr<Entry> find(MCIDEVICEID id) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.devices.find(id);
  return it == r.devices.end() ? nullptr : it->second;
}

// With no buffer or a zero size, the reply text is dropped and the call still succeeds. The buffer
// needs room for the terminator: the reply "12" needs a size of 3. With a size of 2 the result is
// MCIERR_PARAM_OVERFLOW, and the buffer keeps the empty string mciSendStringA wrote into it.
MCIERROR copy_reply(const std::string& text, LPSTR out, UINT size) {
  if (!out || size == 0) return 0;
  if (text.size() + 1 > size) return MCIERR_PARAM_OVERFLOW;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

void post_success(bool notify, HWND callback, MCIDEVICEID id) {
  if (notify && callback) PostMessageA(callback, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id));
}

// Stricter than driver_by_extension because at least one character must follow the dot: "a." has
// no extension.
bool has_extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < path.size();
}

// Opens a device: `device_word` is "new", a type, "type!file" or a file.
// `auto_open_for`: the message of the command that opens it by naming it, else 0.
MCIERROR open_device(const Word& device_word, const OpenWords& words, HWND callback, MCIDEVICEID* id_out,
                     UINT auto_open_for = 0) {
  // The whole open runs under the registry mutex, so the duplicate-name check and the choice of id
  // cannot race with another open.
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  OpenRequest request;
  const DriverRow* driver = nullptr;
  // Only an unquoted "new" asks for a new recording; a quoted "new" is taken as a file of that
  // name.
  const bool is_new = !device_word.quoted && equal_ignoring_case(device_word.text, "new");
  if (is_new && !(words.flags & MCI_OPEN_ALIAS)) return MCIERR_NEW_REQUIRES_ALIAS;
  // A new recording belongs to the one program that records it.
  if (is_new && (words.flags & MCI_OPEN_SHAREABLE)) return MCIERR_UNSUPPORTED_FUNCTION;
  // A '!' at position 0 does not split, and a word before '!' that is not a known type leaves
  // bang_driver null, so the word falls through to the branches below.
  const std::size_t bang = device_word.text.find('!');
  const DriverRow* bang_driver =
      bang != std::string::npos && bang > 0 ? driver_by_type(r, device_word.text.substr(0, bang)) : nullptr;
  // With an explicit type, the device word becomes the element unless it is just that type
  // repeated unquoted. "open cdaudio type cdaudio" opens with no file; "open b.mid type sequencer"
  // uses b.mid.
  if (words.flags & MCI_OPEN_TYPE) {
    driver = driver_by_type(r, words.type);
    if (!driver) return MCIERR_INVALID_DEVICE_NAME;
    if (is_new) request.new_element = true;
    else if (!(device_word.quoted == false && equal_ignoring_case(device_word.text, words.type)))
      request.element = device_word.text;
  } else if (bang_driver) {
    // "waveaudio!/music/a.wav": the type and the file in one word.
    driver = bang_driver;
    request.element = device_word.text.substr(bang + 1);
    if (request.element.empty()) return MCIERR_FILENAME_REQUIRED;
  } else if (!device_word.quoted && (driver = driver_by_type(r, device_word.text)) != nullptr) {
    // "open cdaudio": a device without a file.
  } else if (is_new) {
    // "open new" without "type" cannot know which driver should record.
    return MCIERR_DEVICE_TYPE_REQUIRED;
  } else {
    // A word without an extension names neither a device nor a file type.
    if (!has_extension(device_word.text)) return MCIERR_INVALID_DEVICE_NAME;
    // Reached only when the word has an extension; an unknown one, such as "x.doc", gives
    // MCIERR_EXTENSION_NOT_FOUND.
    driver = driver_by_extension(r, device_word.text);
    if (!driver) return MCIERR_EXTENSION_NOT_FOUND;
    request.element = device_word.text;
  }
  if (request.new_element && !(words.flags & MCI_OPEN_ALIAS)) return MCIERR_NEW_REQUIRES_ALIAS;
  // The device keeps the file's full name ("info ... file" answers it).
  if (!request.element.empty() && request.element[0] != '/') {
    // A relative element is made absolute against the current directory. If that fails, `full` is
    // empty and the element stays as it was given.
    std::error_code ignored;
    const auto full = std::filesystem::absolute(request.element, ignored);
    if (!full.empty()) request.element = full.lexically_normal().string();
  }
  // The device's name is the alias if given. Otherwise it is the device word as typed, unless that
  // word was "type!file" or "new" with a type. Failing that it is the element, and last the type.
  // For example, "open waveaudio!/m/a.wav" is named "/m/a.wav", "open a.wav" keeps "a.wav" (not
  // the absolute path), and "open cdaudio" is named "cdaudio".
  std::string name = (words.flags & MCI_OPEN_ALIAS) ? words.alias
                     : !device_word.text.empty() && !bang_driver && !(words.flags & MCI_OPEN_TYPE && is_new)
                         ? device_word.text
                         : !request.element.empty() ? request.element
                                                    : driver->type;
  // "all" and "new" are reserved: mciSendStringA treats "all" as every device, and open treats
  // "new" as a new recording.
  if (equal_ignoring_case(name, "all") || equal_ignoring_case(name, "new")) return MCIERR_DUPLICATE_ALIAS;
  if (find_locked(r, name)) return (words.flags & MCI_OPEN_ALIAS) ? MCIERR_DUPLICATE_ALIAS : MCIERR_DEVICE_OPEN;

  // The lowest free id counting up from 1 is used, so a closed device's id is reused: with 1 and 3
  // open, the new device gets 2.
  MCIDEVICEID id = 1;
  while (r.devices.count(id)) ++id;
  auto entry = std::make_shared<Entry>();
  entry->id = id;
  entry->name = name;
  entry->type = driver->type;
  // The Notices object is created before the driver opens so the device can be handed its pointer
  // through request.notices.
  entry->notices = std::make_unique<Notices>(id);
  request.id = id;
  request.flags = words.flags;
  request.buffer_seconds = words.buffer_seconds;
  request.auto_open_for = auto_open_for;
  request.notices = entry->notices.get();
  MCIERROR error = 0;
  // A driver that fails without setting an error is reported as MCIERR_CANNOT_LOAD_DRIVER.
  entry->device = driver->open(request, &error);
  if (!entry->device) return error ? error : MCIERR_CANNOT_LOAD_DRIVER;
  // The entry enters the map only after the driver succeeded, so a failed open leaves nothing
  // behind.
  r.devices[id] = entry;
  *id_out = id;
  post_success(words.flags & MCI_NOTIFY, callback, id);
  return 0;
}

// The entry is taken out of the map first so no new command can find it, then close_entry waits on
// command_mutex for any running command. Within begin/end, aborted() reports a pending range to
// its window. The nonzero result given to end() keeps end from posting, and the close's own notice
// is posted once the device is destroyed.
void close_entry(const std::shared_ptr<Entry>& entry, bool notify, HWND callback) {
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.devices.erase(entry->id);
  }
  std::lock_guard lock(entry->command_mutex);
  entry->notices->begin(notify, callback);
  entry->notices->aborted();  // a range still playing is cut short by the close
  entry->device.reset();
  entry->notices->end(1);  // the device is gone: its own notice is sent below
  post_success(notify, callback, entry->id);
}

// begin and end bracket execute so the driver's defer() sees this command's notify flag and
// callback. end then posts this command's success, superseding a pending range, unless the command
// deferred. For a waited play or record, wait_for_range runs with command_mutex still held, so the
// device's other commands wait until the range is done.
MCIERROR run(const std::shared_ptr<Entry>& entry, const Request& request, HWND callback, Reply* reply) {
  std::lock_guard lock(entry->command_mutex);
  if (!entry->device) return MCIERR_INVALID_DEVICE_ID;
  // A range that has ended by now reports so before this command can say anything about it.
  entry->device->catch_up();
  entry->notices->begin(request.flags & MCI_NOTIFY, callback);
  const MCIERROR error = entry->device->execute(request, *reply);
  entry->notices->end(error);
  if (!error && (request.flags & MCI_WAIT) && (request.message == MCI_PLAY || request.message == MCI_RECORD))
    entry->device->wait_for_range();
  return error;
}

// A snapshot taken under the lock, so commands then run on each device without the registry mutex;
// a device opened meanwhile is not in it.
std::vector<std::shared_ptr<Entry>> all_entries() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::shared_ptr<Entry>> all;
  for (auto& [id, e] : r.devices) all.push_back(e);
  return all;
}

// Is the device playing, recording or paused (a range not yet done)?
bool busy(const std::shared_ptr<Entry>& entry) {
  // The mode is asked through run, which first lets the device catch up, so a range that has just
  // ended counts as idle; a failing query also counts as idle.
  Request query;
  query.message = MCI_STATUS;
  query.flags = MCI_STATUS_ITEM;
  query.item = MCI_STATUS_MODE;
  Reply mode;
  if (run(entry, query, nullptr, &mode) != 0) return false;
  return mode.value == MCI_MODE_PLAY || mode.value == MCI_MODE_RECORD || mode.value == MCI_MODE_PAUSE;
}

// A device opened by a command that named it is closed once what that command started is done.
void close_finished_auto_opened() {
  // Called at the start of every mciSendStringA, so a file auto-opened by an earlier play is
  // closed, and its name freed, once its range is done.
  for (auto& e : all_entries())
    if (e->auto_opened && !busy(e)) close_entry(e, false, nullptr);
}

bool is_query(UINT message) {
  return message == MCI_STATUS || message == MCI_GETDEVCAPS || message == MCI_INFO || message == MCI_SYSINFO;
}

// A command sent to "all": every open device in turn, the first error answered.
MCIERROR send_to_all(UINT message, const std::vector<Word>& args, HWND callback) {
  // Only the commands every device has can go to all of them; cue and delete are some
  // drivers' own.
  if (message == MCI_CUE || message == MCI_DELETE) return MCIERR_UNRECOGNIZED_COMMAND;
  // A query to all would have one answer per device and only one reply buffer.
  if (is_query(message)) return MCIERR_CANNOT_USE_ALL;
  Request request;
  // Arguments are parsed with time format 0 because the devices may each use a different one.
  if (MCIERROR e = parse_arguments(message, args, 0, &request)) return e;
  MCIERROR first = 0;
  // Every device gets the command even after one fails; only the first nonzero error is kept.
  for (auto& e : all_entries()) {
    if (message == MCI_CLOSE) {
      close_entry(e, request.flags & MCI_NOTIFY, callback);
      continue;
    }
    Reply ignored;
    const MCIERROR error = run(e, request, callback, &ignored);
    if (!first) first = error;
  }
  return first;
}

}  // namespace

// This replaces any driver of the same type (ignoring case) and appends the new row last, so its
// extensions are searched after every other driver's. Devices already open keep the Device their
// old driver made.
void register_driver(const std::string& type, OpenFunction open, std::initializer_list<const char*> extensions) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.drivers, [&](const DriverRow& d) { return equal_ignoring_case(d.type, type); });
  r.drivers.push_back({type, std::move(open), {extensions.begin(), extensions.end()}});
}

void unregister_driver(const std::string& type) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.drivers, [&](const DriverRow& d) { return equal_ignoring_case(d.type, type); });
}

// Closes each device without notices, then stops what play_sound started.
void close_all() {
  for (auto& e : all_entries()) close_entry(e, false, nullptr);
  stop_sound();
}

// The types come back sorted, which can differ from the search order of `drivers`.
std::vector<std::string> installed_types() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> types;
  for (const auto& d : r.drivers) types.push_back(d.type);
  std::sort(types.begin(), types.end());
  return types;
}

std::vector<OpenDevice> open_devices() {
  std::vector<OpenDevice> out;
  for (auto& e : all_entries()) out.push_back({e->name, e->type});
  return out;
}

}  // namespace mci

using namespace mci;

MCIERROR mciSendStringA(LPCSTR command, LPSTR reply, UINT reply_size, HWND callback) {
  // The reply is emptied first, so every error return leaves an empty string.
  if (reply && reply_size) reply[0] = '\0';
  if (!command) return MCIERR_MISSING_COMMAND_STRING;
  close_finished_auto_opened();
  Words words;
  const MCIERROR split = split_command(command, &words);
  const UINT message = verb_message(words.verb);
  // "sound" alone plays the default sound.
  if (split && !(split == MCIERR_MISSING_DEVICE_NAME && message == MCI_SOUND)) return split;
  if (message == 0) return MCIERR_UNRECOGNIZED_COMMAND;

  if (message == MCI_SOUND) return play_sound(words, callback);
  if (message == MCI_SYSINFO) {
    std::string text;
    if (MCIERROR e = sysinfo(words, &text)) return e;
    return copy_reply(text, reply, reply_size);
  }
  const bool to_all = !words.device.quoted && equal_ignoring_case(words.device.text, "all");
  // On success the reply is the new id as text, for example "1".
  if (message == MCI_OPEN) {
    if (to_all) return MCIERR_CANNOT_USE_ALL;
    OpenWords open;
    if (MCIERROR e = parse_open_arguments(words.args, &open)) return e;
    MCIDEVICEID id = 0;
    if (MCIERROR e = open_device(words.device, open, callback, &id)) return e;
    return copy_reply(std::to_string(id), reply, reply_size);
  }
  if (to_all) return send_to_all(message, words.args, callback);

  auto entry = find(words.device.text);
  // The device word is looked up by name or alias. When nothing matches, the device is auto-opened
  // and `message` is passed on so a driver can open without a file for that command, as the
  // sequencer does for capability and info.
  const bool opened_here = !entry;
  if (!entry) {
    // Auto-open: a command naming a file or a device type that is not open opens it.
    if (message == MCI_CLOSE) return MCIERR_INVALID_DEVICE_NAME;
    MCIDEVICEID id = 0;
    // Empty OpenWords means no alias or type, so the word is resolved as a type, "type!file" or a
    // file.
    if (MCIERROR e = open_device(words.device, OpenWords{}, nullptr, &id, message)) return e;
    // The id is looked up again because open_device has released the registry mutex, and another
    // thread may have closed the device in between.
    entry = find(id);
    if (!entry) return MCIERR_INVALID_DEVICE_NAME;
    entry->auto_opened = true;
  }
  Request request;
  DWORD time_format = 0;
  DWORD type = 0;
  {
    // The device's current time format and type are read under its command lock, because
    // parse_arguments needs them to read positions. A device closed meanwhile gives 0 for both.
    std::lock_guard lock(entry->command_mutex);
    if (entry->device) {
      time_format = entry->device->time_format();
      type = entry->device->device_type();
    }
  }
  MCIERROR error = parse_arguments(message, words.args, time_format, &request, type);
  // A device opened for one command is closed when that is done: there is nobody left to
  // tell that it ended.
  if (!error && opened_here && (request.flags & MCI_NOTIFY)) error = MCIERR_NOTIFY_ON_AUTO_OPEN;
  if (!error && message == MCI_CLOSE) {
    close_entry(entry, request.flags & MCI_NOTIFY, callback);
    return 0;
  }
  Reply answer;
  if (!error) error = run(entry, request, callback, &answer);
  std::string text;
  if (!error && is_query(message)) {
    std::lock_guard lock(entry->command_mutex);
    // The reply is formatted in the time format in force after the command, which a "set" could
    // have changed.
    text = format_reply(answer, entry->device ? entry->device->time_format() : 0);
  }
  // An auto-opened device still playing stays open, and a later call's close_finished_auto_opened
  // closes it. This check also runs after an error.
  if (entry->auto_opened && !busy(entry)) close_entry(entry, false, nullptr);
  if (error) return error;
  return is_query(message) ? copy_reply(text, reply, reply_size) : 0;
}

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags_in, DWORD_PTR param) {
  // Flags are cut to 32 bits. dwCallback is read through MCI_GENERIC_PARMS, the leading member
  // every MCI parameter block shares.
  const DWORD flags = static_cast<DWORD>(flags_in);
  auto* generic = reinterpret_cast<MCI_GENERIC_PARMS*>(param);
  if ((flags & MCI_NOTIFY) && !generic) return MCIERR_NULL_PARAMETER_BLOCK;
  const HWND callback = generic ? reinterpret_cast<HWND>(generic->dwCallback) : nullptr;

  if (message == MCI_OPEN) {
    auto* open = reinterpret_cast<MCI_OPEN_PARMSA*>(param);
    if (!open) return MCIERR_NULL_PARAMETER_BLOCK;
    OpenWords words;
    // Only the flags that open_device reads are kept.
    words.flags = flags & (MCI_OPEN_TYPE | MCI_OPEN_ALIAS | MCI_OPEN_SHAREABLE | MCI_NOTIFY | MCI_WAIT);
    if ((flags & MCI_OPEN_TYPE) && open->lpstrDeviceType) words.type = open->lpstrDeviceType;
    if ((flags & MCI_OPEN_ALIAS) && open->lpstrAlias) words.alias = open->lpstrAlias;
    Word element;
    element.quoted = true;
    if ((flags & MCI_OPEN_ELEMENT) && open->lpstrElementName) {
      element.text = open->lpstrElementName;
      // The element is quoted unless it is exactly "new", so a file named like a type is never
      // taken as that type, while "new" asks for a recording.
      element.quoted = element.text != "new";
    } else if (flags & MCI_OPEN_TYPE) {
      // With only a type, the device word is the unquoted type, as in the string "open cdaudio".
      element = {words.type, false};
    } else {
      return MCIERR_MISSING_PARAMETER;
    }
    MCIDEVICEID id = 0;
    if (MCIERROR e = open_device(element, words, callback, &id)) return e;
    open->wDeviceID = id;
    return 0;
  }
  // To every device, only close, stop, pause and resume are allowed, being the commands that need
  // no parameter block; the others give MCIERR_CANNOT_USE_ALL.
  if (device == MCI_ALL_DEVICE_ID) {
    if (message == MCI_CLOSE) {
      for (auto& e : all_entries()) close_entry(e, flags & MCI_NOTIFY, callback);
      return 0;
    }
    if (message != MCI_STOP && message != MCI_PAUSE && message != MCI_RESUME) return MCIERR_CANNOT_USE_ALL;
    Request request;
    request.message = message;
    request.flags = flags;
    MCIERROR first = 0;
    for (auto& e : all_entries()) {
      Reply ignored;
      const MCIERROR error = run(e, request, callback, &ignored);
      if (!first) first = error;
    }
    return first;
  }
  auto entry = find(device);
  if (!entry) return MCIERR_INVALID_DEVICE_ID;
  if (message == MCI_CLOSE) {
    close_entry(entry, flags & MCI_NOTIFY, callback);
    return 0;
  }

  Request request;
  request.message = message;
  request.flags = flags;
  // Each case copies the block's fields into the request. The block is required only when the
  // flags name fields inside it.
  switch (message) {
    case MCI_STATUS: {
      auto* p = reinterpret_cast<MCI_STATUS_PARMS*>(param);
      if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
      if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
      request.item = p->dwItem;
      request.track = p->dwTrack;
      break;
    }
    case MCI_GETDEVCAPS: {
      auto* p = reinterpret_cast<MCI_GETDEVCAPS_PARMS*>(param);
      if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
      if (!(flags & MCI_GETDEVCAPS_ITEM)) return MCIERR_MISSING_PARAMETER;
      request.item = p->dwItem;
      break;
    }
    case MCI_SET: {
      auto* p = reinterpret_cast<MCI_SET_PARMS*>(param);
      const DWORD wave_flags = MCI_WAVE_SET_FORMATTAG | MCI_WAVE_SET_CHANNELS | MCI_WAVE_SET_SAMPLESPERSEC |
                               MCI_WAVE_SET_AVGBYTESPERSEC | MCI_WAVE_SET_BLOCKALIGN | MCI_WAVE_SET_BITSPERSAMPLE;
      if ((flags & (MCI_SET_TIME_FORMAT | wave_flags)) && !p) return MCIERR_NULL_PARAMETER_BLOCK;
      if (flags & MCI_SET_TIME_FORMAT) request.time_format = p->dwTimeFormat;
      if (flags & wave_flags) {
        // MCI_WAVE_SET_PARMS begins with the MCI_SET_PARMS fields, so the same block is read as
        // the larger one when a wave flag is set.
        auto* w = reinterpret_cast<MCI_WAVE_SET_PARMS*>(param);
        request.format_tag = w->wFormatTag;
        request.channels = w->nChannels;
        request.samples_per_sec = w->nSamplesPerSec;
        request.avg_bytes_per_sec = w->nAvgBytesPerSec;
        request.block_align = w->nBlockAlign;
        request.bits_per_sample = w->wBitsPerSample;
      }
      break;
    }
    case MCI_SEEK: {
      auto* p = reinterpret_cast<MCI_SEEK_PARMS*>(param);
      if (flags & MCI_TO) {
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        request.to = p->dwTo;
      }
      // A seek needs exactly one target kind, and the device's seek rejects more than one.
      if (!(flags & (MCI_TO | MCI_SEEK_TO_START | MCI_SEEK_TO_END))) return MCIERR_MISSING_PARAMETER;
      break;
    }
    case MCI_PLAY:
    case MCI_RECORD: {
      auto* p = reinterpret_cast<MCI_PLAY_PARMS*>(param);
      if ((flags & (MCI_FROM | MCI_TO)) && !p) return MCIERR_NULL_PARAMETER_BLOCK;
      if (flags & MCI_FROM) request.from = p->dwFrom;
      if (flags & MCI_TO) request.to = p->dwTo;
      break;
    }
    case MCI_SAVE: {
      auto* p = reinterpret_cast<MCI_SAVE_PARMSA*>(param);
      if (!p || !(flags & MCI_SAVE_FILE) || !p->lpfilename) return MCIERR_FILENAME_REQUIRED;
      request.path = p->lpfilename;
      break;
    }
    case MCI_STOP:
    case MCI_PAUSE:
    case MCI_RESUME:
    case MCI_CUE:
      break;
    // Messages outside this list are refused here, before reaching any device.
    default:
      return MCIERR_UNSUPPORTED_FUNCTION;
  }
  Reply answer;
  if (MCIERROR e = run(entry, request, callback, &answer)) return e;
  // dwReturn is written only when the command succeeded.
  if (message == MCI_STATUS) reinterpret_cast<MCI_STATUS_PARMS*>(param)->dwReturn = answer.value;
  if (message == MCI_GETDEVCAPS) reinterpret_cast<MCI_GETDEVCAPS_PARMS*>(param)->dwReturn = answer.value;
  return 0;
}

// "all" in any case gives MCI_ALL_DEVICE_ID. Otherwise the result is the id of the device with
// that name or alias, or 0 when none is open.
MCIDEVICEID mciGetDeviceIDA(LPCSTR name) {
  if (!name) return 0;
  if (equal_ignoring_case(name, "all")) return MCI_ALL_DEVICE_ID;
  auto entry = find(std::string_view(name));
  return entry ? entry->id : 0;
}
