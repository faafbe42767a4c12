// The open devices and the MCI entry points: devices by id, alias or name, commands handed to
// their drivers, the notice books kept around every command.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/mci/cdaudio.h"
#include "platform/mci/command.h"
#include "platform/mci/driver.h"
#include "platform/mci/sequencer.h"

namespace mci {

namespace {

struct DriverRow {
  std::string type;
  OpenFunction open;
  std::vector<std::string> extensions;
};

struct Entry {
  MCIDEVICEID id = 0;
  std::string name;  // the alias, else the file, else the type
  std::string type;
  std::unique_ptr<Notices> notices;
  std::unique_ptr<Device> device;
  std::mutex command_mutex;  // one command at a time per device
};

struct Registry {
  std::mutex mutex;
  std::map<MCIDEVICEID, std::shared_ptr<Entry>> devices;
  std::vector<DriverRow> drivers{
      {"waveaudio", open_wave_device, {"wav", "wave", "flac", "ogg", "oga", "aif", "aiff", "au", "snd"}},
      {"sequencer", open_sequencer_device, {"mid", "midi", "rmi"}},
      {"cdaudio", open_cd_device, {}},
  };
};

Registry& registry() {
  static Registry r;
  return r;
}

const DriverRow* driver_by_type(Registry& r, const std::string& type) {
  for (const auto& d : r.drivers)
    if (equal_ignoring_case(d.type, type)) return &d;
  return nullptr;
}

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

std::shared_ptr<Entry> find_locked(Registry& r, std::string_view name) {
  for (auto& [id, e] : r.devices)
    if (equal_ignoring_case(e->name, name)) return e;
  return nullptr;
}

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

MCIERROR copy_reply(const std::string& text, LPSTR out, UINT size) {
  if (!out || size == 0) return 0;
  if (text.size() + 1 > size) return MCIERR_PARAM_OVERFLOW;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

void post_success(bool notify, HWND callback, MCIDEVICEID id) {
  if (notify && callback) PostMessageA(callback, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id));
}

// Opens a device: `device_word` is "new", a type or a file.
MCIERROR open_device(const Word& device_word, const OpenWords& words, HWND callback, MCIDEVICEID* id_out) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  OpenRequest request;
  const DriverRow* driver = nullptr;
  const bool is_new = !device_word.quoted && equal_ignoring_case(device_word.text, "new");
  if (words.flags & MCI_OPEN_TYPE) {
    driver = driver_by_type(r, words.type);
    if (!driver) return MCIERR_INVALID_DEVICE_NAME;
    if (is_new) request.new_element = true;
    else if (!(device_word.quoted == false && equal_ignoring_case(device_word.text, words.type)))
      request.element = device_word.text;
  } else if (!device_word.quoted && (driver = driver_by_type(r, device_word.text)) != nullptr) {
    // "open cdaudio": a device without a file.
  } else if (is_new) {
    return MCIERR_DEVICE_TYPE_REQUIRED;
  } else {
    driver = driver_by_extension(r, device_word.text);
    if (!driver) return MCIERR_EXTENSION_NOT_FOUND;
    request.element = device_word.text;
  }
  if (request.new_element && !(words.flags & MCI_OPEN_ALIAS)) return MCIERR_NEW_REQUIRES_ALIAS;
  std::string name = (words.flags & MCI_OPEN_ALIAS) ? words.alias
                     : !request.element.empty()    ? request.element
                                                    : driver->type;
  if (equal_ignoring_case(name, "all") || equal_ignoring_case(name, "new")) return MCIERR_DUPLICATE_ALIAS;
  if (find_locked(r, name)) return (words.flags & MCI_OPEN_ALIAS) ? MCIERR_DUPLICATE_ALIAS : MCIERR_DEVICE_OPEN;

  MCIDEVICEID id = 1;
  while (r.devices.count(id)) ++id;
  auto entry = std::make_shared<Entry>();
  entry->id = id;
  entry->name = name;
  entry->type = driver->type;
  entry->notices = std::make_unique<Notices>(id);
  request.id = id;
  request.flags = words.flags;
  request.buffer_seconds = words.buffer_seconds;
  request.notices = entry->notices.get();
  MCIERROR error = 0;
  entry->device = driver->open(request, &error);
  if (!entry->device) return error ? error : MCIERR_CANNOT_LOAD_DRIVER;
  r.devices[id] = entry;
  *id_out = id;
  post_success(words.flags & MCI_NOTIFY, callback, id);
  return 0;
}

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

MCIERROR run(const std::shared_ptr<Entry>& entry, const Request& request, HWND callback, Reply* reply) {
  std::lock_guard lock(entry->command_mutex);
  if (!entry->device) return MCIERR_INVALID_DEVICE_ID;
  entry->notices->begin(request.flags & MCI_NOTIFY, callback);
  const MCIERROR error = entry->device->execute(request, *reply);
  entry->notices->end(error);
  if (!error && (request.flags & MCI_WAIT) && (request.message == MCI_PLAY || request.message == MCI_RECORD))
    entry->device->wait_for_range();
  return error;
}

}  // namespace

void register_driver(const std::string& type, OpenFunction open, std::initializer_list<const char*> extensions) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.drivers, [&](const DriverRow& d) { return equal_ignoring_case(d.type, type); });
  r.drivers.push_back({type, std::move(open), {extensions.begin(), extensions.end()}});
}

void close_all() {
  std::vector<std::shared_ptr<Entry>> all;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& [id, e] : r.devices) all.push_back(e);
  }
  for (auto& e : all) close_entry(e, false, nullptr);
}

}  // namespace mci

using namespace mci;

MCIERROR mciSendStringA(LPCSTR command, LPSTR reply, UINT reply_size, HWND callback) {
  if (reply && reply_size) reply[0] = '\0';
  if (!command) return MCIERR_MISSING_COMMAND_STRING;
  Words words;
  if (MCIERROR e = split_command(command, &words)) return e;
  const UINT message = verb_message(words.verb);
  if (message == 0) return MCIERR_UNRECOGNIZED_COMMAND;

  if (message == MCI_OPEN) {
    OpenWords open;
    if (MCIERROR e = parse_open_arguments(words.args, &open)) return e;
    MCIDEVICEID id = 0;
    if (MCIERROR e = open_device(words.device, open, callback, &id)) return e;
    return copy_reply(std::to_string(id), reply, reply_size);
  }

  const bool all = !words.device.quoted && equal_ignoring_case(words.device.text, "all");
  if (message == MCI_CLOSE) {
    Request r;
    if (MCIERROR e = parse_arguments(MCI_CLOSE, words.args, 0, &r)) return e;
    if (all) {
      close_all();
      post_success(r.flags & MCI_NOTIFY, callback, MCI_ALL_DEVICE_ID);
      return 0;
    }
    auto entry = find(words.device.text);
    if (!entry) return MCIERR_INVALID_DEVICE_NAME;
    close_entry(entry, r.flags & MCI_NOTIFY, callback);
    return 0;
  }
  if (all) return MCIERR_CANNOT_USE_ALL;
  auto entry = find(words.device.text);
  if (!entry) return MCIERR_INVALID_DEVICE_NAME;
  Request request;
  DWORD time_format = 0;
  {
    std::lock_guard lock(entry->command_mutex);
    if (entry->device) time_format = entry->device->time_format();
  }
  if (MCIERROR e = parse_arguments(message, words.args, time_format, &request)) return e;
  Reply answer;
  if (MCIERROR e = run(entry, request, callback, &answer)) return e;
  if (message == MCI_STATUS || message == MCI_GETDEVCAPS || message == MCI_INFO) {
    std::lock_guard lock(entry->command_mutex);
    const DWORD format = entry->device ? entry->device->time_format() : 0;
    return copy_reply(format_reply(answer, format), reply, reply_size);
  }
  return 0;
}

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags_in, DWORD_PTR param) {
  const DWORD flags = static_cast<DWORD>(flags_in);
  auto* generic = reinterpret_cast<MCI_GENERIC_PARMS*>(param);
  if ((flags & MCI_NOTIFY) && !generic) return MCIERR_NULL_PARAMETER_BLOCK;
  const HWND callback = generic ? reinterpret_cast<HWND>(generic->dwCallback) : nullptr;

  if (message == MCI_OPEN) {
    auto* open = reinterpret_cast<MCI_OPEN_PARMSA*>(param);
    if (!open) return MCIERR_NULL_PARAMETER_BLOCK;
    OpenWords words;
    words.flags = flags & (MCI_OPEN_TYPE | MCI_OPEN_ALIAS | MCI_OPEN_SHAREABLE | MCI_NOTIFY | MCI_WAIT);
    if ((flags & MCI_OPEN_TYPE) && open->lpstrDeviceType) words.type = open->lpstrDeviceType;
    if ((flags & MCI_OPEN_ALIAS) && open->lpstrAlias) words.alias = open->lpstrAlias;
    Word element;
    element.quoted = true;
    if ((flags & MCI_OPEN_ELEMENT) && open->lpstrElementName) {
      element.text = open->lpstrElementName;
      element.quoted = element.text != "new";
    } else if (flags & MCI_OPEN_TYPE) {
      element = {words.type, false};
    } else {
      return MCIERR_MISSING_PARAMETER;
    }
    MCIDEVICEID id = 0;
    if (MCIERROR e = open_device(element, words, callback, &id)) return e;
    open->wDeviceID = id;
    return 0;
  }
  if (message == MCI_CLOSE && device == MCI_ALL_DEVICE_ID) {
    close_all();
    return 0;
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
    default:
      return MCIERR_UNSUPPORTED_FUNCTION;
  }
  Reply answer;
  if (MCIERROR e = run(entry, request, callback, &answer)) return e;
  if (message == MCI_STATUS) reinterpret_cast<MCI_STATUS_PARMS*>(param)->dwReturn = answer.value;
  if (message == MCI_GETDEVCAPS) reinterpret_cast<MCI_GETDEVCAPS_PARMS*>(param)->dwReturn = answer.value;
  return 0;
}

MCIDEVICEID mciGetDeviceIDA(LPCSTR name) {
  if (!name) return 0;
  if (equal_ignoring_case(name, "all")) return MCI_ALL_DEVICE_ID;
  auto entry = find(std::string_view(name));
  return entry ? entry->id : 0;
}
