// The mixer API: device 0 (the software mixer, or the ALSA card's when "Mixer" = "alsa" in
// section "Devices"), the open handles with their callback windows, and the calls that describe
// lines and controls and read and write their values.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/mixer/mixer_device.h"
#include "platform/mixer/mixer_layer.h"

namespace platform::mixer {
namespace {

// The object-type bits of a flags value; resolve compares them as one field.
constexpr DWORD object_mask = 0xF0000000;
// The callback-type bits of mixerOpen's flags; only CALLBACK_NULL and CALLBACK_WINDOW are
// accepted.
constexpr DWORD callback_mask = 0x00070000;
constexpr const char* settings_file = "kelvox.ini";

// An open handle. The HMIXER given to the caller is this struct's address, and holding the device
// keeps an ALSA card open until its last handle closes.
struct Handle {
  std::shared_ptr<Device> device;
  HWND window = nullptr;  // null without CALLBACK_WINDOW
};

// Guarded by mutex: the list of open handles, and the cached ALSA device together with the card it
// was opened for.
struct Registry {
  std::mutex mutex;
  std::vector<Handle*> handles;
  // The ALSA device stays open while a handle uses it, and is shared by all of them.
  std::weak_ptr<Device> alsa;
  std::string alsa_card;
};

Registry& registry() {
  static Registry* r = new Registry;  // handles may be closed by static destructors
  return *r;
}

// Device 0 as the settings choose it; null when it cannot be opened.
std::shared_ptr<Device> device_zero() {
  char choice[64];
  // The settings are read on every call, so a change to Mixer or MixerCard takes effect at the
  // next call. Any value other than "alsa", in any letter case, selects the software mixer.
  GetPrivateProfileStringA("Devices", "Mixer", "", choice, sizeof choice, settings_file);
  if (strcasecmp(choice, "alsa") != 0) return software_device();
  char card[128];
  GetPrivateProfileStringA("Devices", "MixerCard", "default", card, sizeof card, settings_file);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // A device already open for the same card is shared. With a different card name a new device is
  // opened, and the old one lives on only through its existing handles.
  if (auto open = r.alsa.lock(); open && r.alsa_card == card) return open;
  std::shared_ptr<Device> device = open_alsa_device(card);
  // Recorded even when the open failed; the empty weak pointer then fails to lock, so the next
  // call tries to open the card again.
  r.alsa = device;
  r.alsa_card = card;
  return device;
}

Handle* find_handle(HMIXER handle) {
  auto& hs = registry().handles;
  // The HMIXER is dereferenced only after it is found in the list, so an unknown or closed handle
  // gives null. The caller must hold the registry's lock.
  auto it = std::find(hs.begin(), hs.end(), reinterpret_cast<Handle*>(handle));
  return it == hs.end() ? nullptr : *it;
}

// The device an object names: an open handle, or device id 0.
std::shared_ptr<Device> resolve(HMIXEROBJ object, DWORD flags, MMRESULT* error) {
  const DWORD kind = flags & object_mask;
  // A handle resolves to the device it was opened on, even if the settings now choose another one.
  if (kind == MIXER_OBJECTF_HMIXER) {
    std::lock_guard lock(registry().mutex);
    Handle* h = find_handle(reinterpret_cast<HMIXER>(object));
    if (!h) {
      *error = MMSYSERR_INVALHANDLE;
      return nullptr;
    }
    return h->device;
  }
  if (kind != MIXER_OBJECTF_MIXER) {
    *error = MMSYSERR_INVALFLAG;
    return nullptr;
  }
  // Only device id 0 exists.
  if (reinterpret_cast<std::uintptr_t>(object) != 0) {
    *error = MMSYSERR_BADDEVICEID;
    return nullptr;
  }
  std::shared_ptr<Device> device = device_zero();
  if (!device) *error = MMSYSERR_NODRIVER;
  return device;
}

// Device 0 has one destination, the speaker line, and every other listed line is a source of it.
// Sources are numbered by counting only the lines present; if lines() holds speakers, wave and CD,
// source 1 is the CD line.
const Line* line_by_query(const std::vector<Line>& lines, const MIXERLINEA& query, DWORD how) {
  switch (how) {
    case MIXER_GETLINEINFOF_DESTINATION:
      if (query.dwDestination != 0) return nullptr;
      for (const Line& l : lines)
        if (l.index == speakers) return &l;
      return nullptr;
    case MIXER_GETLINEINFOF_SOURCE: {
      if (query.dwDestination != 0) return nullptr;
      DWORD n = 0;
      for (const Line& l : lines)
        if (l.index != speakers && n++ == query.dwSource) return &l;
      return nullptr;
    }
    case MIXER_GETLINEINFOF_LINEID:
      return find_line(lines, query.dwLineID);
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
      for (const Line& l : lines)
        if (component_of(l.index) == query.dwComponentType) return &l;
      return nullptr;
  }
  return nullptr;
}

// Each record is written at index at times the caller's stride cbmxctrl, which may exceed
// sizeof(MIXERCONTROLA). Only sizeof(MIXERCONTROLA) bytes are written there.
void put_control(MIXERLINECONTROLSA* out, DWORD at, const Control& c) {
  MIXERCONTROLA record;
  describe_control(c, &record);
  std::memcpy(reinterpret_cast<char*>(out->pamxctrl) + std::size_t{at} * out->cbmxctrl, &record,
              sizeof record);
}

// The Windows control type of each kind, used to match ONEBYTYPE queries.
DWORD control_type(ControlKind kind) {
  switch (kind) {
    case ControlKind::volume: return MIXERCONTROL_CONTROLTYPE_VOLUME;
    case ControlKind::mute: return MIXERCONTROL_CONTROLTYPE_MUTE;
    case ControlKind::loudness: return MIXERCONTROL_CONTROLTYPE_LOUDNESS;
  }
  return 0;
}

// The checks both detail calls make; the device, the control and its line, or an error.
MMRESULT check_details(HMIXEROBJ object, const MIXERCONTROLDETAILS* d, DWORD flags,
                       std::shared_ptr<Device>* device, const Control** control, const Line** line) {
  MMRESULT error = MMSYSERR_NOERROR;
  *device = resolve(object, flags & object_mask, &error);
  if (!*device) return error;
  // Only the VALUE query is served, and the object bits are removed before the comparison.
  if ((flags & ~object_mask & MIXER_GETCONTROLDETAILSF_QUERYMASK) != MIXER_GETCONTROLDETAILSF_VALUE)
    return MMSYSERR_INVALFLAG;
  // The buffer must hold at least one DWORD per item; later reads and writes step through it by
  // cbDetails.
  if (!d || d->cbStruct < sizeof *d || !d->paDetails || d->cbDetails < sizeof(DWORD))
    return MMSYSERR_INVALPARAM;
  *control = find_control((*device)->lines(), d->dwControlID, line);
  if (!*control) return MIXERR_INVALCONTROL;
  // None of our controls has multiple items, and a value has one or all of the channels.
  if (d->cMultipleItems != 0) return MMSYSERR_INVALPARAM;
  // A cChannels of 1 asks for one value for the whole control; any other count must equal the
  // line's channel count.
  if (d->cChannels != 1 && d->cChannels != (*line)->channels) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

// The item for a channel in the caller's array, whose items are spaced cbDetails bytes apart.
DWORD* detail(const MIXERCONTROLDETAILS* d, DWORD channel) {
  return reinterpret_cast<DWORD*>(static_cast<char*>(d->paDetails) +
                                  std::size_t{channel} * d->cbDetails);
}

}  // namespace

// Each handle open on this device with a callback window gets one message, where wParam is the
// handle and lParam is the control id. Handles without a window are skipped.
void post_control_change(const Device* device, DWORD control) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (Handle* h : r.handles)
    if (h->device.get() == device && h->window)
      PostMessageA(h->window, MM_MIXM_CONTROL_CHANGE, reinterpret_cast<WPARAM>(h),
                   static_cast<LPARAM>(control));
}

int open_handle_count() {
  std::lock_guard lock(registry().mutex);
  return static_cast<int>(registry().handles.size());
}

}  // namespace platform::mixer

using namespace platform::mixer;

// Counting opens device 0, so with ALSA and no open handle the card is opened and then closed
// again at once.
UINT mixerGetNumDevs() { return device_zero() ? 1 : 0; }

MMRESULT mixerGetID(HMIXEROBJ object, UINT* id, DWORD flags) {
  if (!id) return MMSYSERR_INVALPARAM;
  MMRESULT error = MMSYSERR_NOERROR;
  // Any object that resolves names device 0, the only device.
  if (!resolve(object, flags, &error)) return error;
  *id = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT size) {
  if (!caps) return MMSYSERR_INVALPARAM;
  if (id != 0) return MMSYSERR_BADDEVICEID;
  std::shared_ptr<Device> device = device_zero();
  if (!device) return MMSYSERR_NODRIVER;
  // Filled in full and then copied up to the caller's size, so a short MIXERCAPSA gets only its
  // leading fields.
  MIXERCAPSA full{};
  full.vDriverVersion = 0x0100;
  std::snprintf(full.szPname, sizeof full.szPname, "%s", device->name());
  // One destination, the speaker line.
  full.cDestinations = 1;
  std::memcpy(caps, &full, std::min<std::size_t>(size, sizeof full));
  return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(HMIXER* handle, UINT id, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
  if (!handle) return MMSYSERR_INVALPARAM;
  *handle = nullptr;
  const DWORD how = flags & callback_mask;
  // The flags are checked before the device id.
  if (how != CALLBACK_NULL && how != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
  if ((flags & object_mask) != MIXER_OBJECTF_MIXER) return MMSYSERR_INVALFLAG;
  HWND window = how == CALLBACK_WINDOW ? reinterpret_cast<HWND>(callback) : nullptr;
  // A window callback needs a live window.
  if (how == CALLBACK_WINDOW && !IsWindow(window)) return MMSYSERR_INVALPARAM;
  if (id != 0) return MMSYSERR_BADDEVICEID;
  std::shared_ptr<Device> device = device_zero();
  if (!device) return MMSYSERR_NODRIVER;
  // Allocated once per open; its address becomes the HMIXER.
  auto* h = new Handle{std::move(device), window};
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.handles.push_back(h);
  *handle = reinterpret_cast<HMIXER>(h);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER handle) {
  Handle* h = nullptr;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    h = find_handle(handle);
    if (!h) return MMSYSERR_INVALHANDLE;
    // Removed under the lock, so no other call can find the handle while it is being torn down.
    std::erase(r.handles, h);
  }
  // Flush and delete run after the lock is released. Dropping the last ALSA handle joins the
  // watcher thread, which may itself be waiting for the registry's lock in post_control_change,
  // and the software mixer's flush can wait up to two seconds.
  h->device->flush();
  delete h;  // the last handle of a device closes it, outside the registry's lock
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ object, MIXERLINEA* line, DWORD flags) {
  // The caller's cbStruct must cover the whole MIXERLINEA.
  if (!line || line->cbStruct < sizeof *line) return MMSYSERR_INVALPARAM;
  const DWORD how = flags & MIXER_GETLINEINFOF_QUERYMASK;
  if (how > MIXER_GETLINEINFOF_COMPONENTTYPE) return MMSYSERR_INVALFLAG;
  MMRESULT error = MMSYSERR_NOERROR;
  std::shared_ptr<Device> device = resolve(object, flags, &error);
  if (!device) return error;
  // The query fields are read from the caller's struct before describe_line overwrites it.
  const Line* found = line_by_query(device->lines(), *line, how);
  if (!found) return MIXERR_INVALLINE;
  describe_line(*found, device->lines(), device->name(), line);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ object, MIXERLINECONTROLSA* controls, DWORD flags) {
  if (!controls || controls->cbStruct < sizeof *controls || !controls->pamxctrl ||
      controls->cbmxctrl < sizeof(MIXERCONTROLA))
    return MMSYSERR_INVALPARAM;
  MMRESULT error = MMSYSERR_NOERROR;
  std::shared_ptr<Device> device = resolve(object, flags, &error);
  if (!device) return error;
  const auto& lines = device->lines();
  switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL: {
      const Line* line = find_line(lines, controls->dwLineID);
      if (!line) return MIXERR_INVALLINE;
      // ALL needs room for exactly as many controls as the line has.
      if (controls->cControls == 0 || controls->cControls != line->controls.size())
        return MMSYSERR_INVALPARAM;
      for (DWORD i = 0; i < controls->cControls; ++i) put_control(controls, i, line->controls[i]);
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYID: {
      const Line* line = nullptr;
      const Control* c = find_control(lines, controls->dwControlID, &line);
      if (!c) return MIXERR_INVALCONTROL;
      // The owning line's id is written back, because a caller asking by control id may not know
      // it.
      controls->dwLineID = line->id;
      put_control(controls, 0, *c);
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
      const Line* line = find_line(lines, controls->dwLineID);
      if (!line) return MIXERR_INVALLINE;
      for (const Control& c : line->controls)
        if (control_type(c.kind) == controls->dwControlType) {
          put_control(controls, 0, c);
          return MMSYSERR_NOERROR;
        }
      return MIXERR_INVALCONTROL;
    }
  }
  return MMSYSERR_INVALFLAG;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags) {
  std::shared_ptr<Device> device;
  const Control* control = nullptr;
  const Line* line = nullptr;
  const MMRESULT error = check_details(object, details, flags, &device, &control, &line);
  if (error != MMSYSERR_NOERROR) return error;
  DWORD values[2] = {0, 0};
  device->read(*control, values);
  // If a stereo volume reads {30000, 50000}, a single channel reports 50000. A mono line takes
  // only values[0], because values[1] is replaced by 0.
  if (details->cChannels == 1) {
    // One value for the whole control: the louder side of a volume.
    *detail(details, 0) = std::max(values[0], line->channels == 2 ? values[1] : 0u);
  } else {
    // cChannels equals the line's channel count here, so at most values[0] and values[1] are used.
    for (DWORD c = 0; c < details->cChannels; ++c) *detail(details, c) = values[c];
  }
  return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags) {
  std::shared_ptr<Device> device;
  const Control* control = nullptr;
  const Line* line = nullptr;
  const MMRESULT error = check_details(object, details, flags, &device, &control, &line);
  if (error != MMSYSERR_NOERROR) return error;
  DWORD values[2];
  values[0] = *detail(details, 0);
  // A single channel sets both sides to the same value.
  values[1] = details->cChannels == 2 ? *detail(details, 1) : values[0];
  if (control->kind == ControlKind::volume) {
    // A volume above 65535 on either side refuses the whole call before anything is written.
    if (values[0] > volume_maximum || values[1] > volume_maximum) return MIXERR_INVALVALUE;
  } else {
    // A switch is on for any value but 0, as a BOOL is.
    values[0] = values[1] = values[0] != 0 ? 1 : 0;
  }
  // The device itself compares the values and posts the change notice.
  device->write(*control, values);
  return MMSYSERR_NOERROR;
}
