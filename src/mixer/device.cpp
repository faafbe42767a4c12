// The mixer device model: device 0 opened at start-up with the console window as its callback,
// each channel's volume and mute controls (and the speaker line's loudness control, the 3D
// switch) kept in the control store, and the values read and written through it.
#include <algorithm>
#include <cstring>

#include "mixer/mixer.h"
#include "shell/console.h"

namespace mixer {
namespace {

// The control store: one slot of 38 words per control (the 37-word control record and the
// line's channel count), the volume of channel i in slot 2i and its mute in slot 2i + 1.
constexpr std::size_t store_words = 494;
constexpr std::size_t slot_words = 38;
constexpr std::size_t control_words = sizeof(MIXERCONTROLA) / sizeof(DWORD);
static_assert(control_words + 1 == slot_words);

constexpr DWORD component_types[channel_count] = {
    MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,    MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER,
    MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,     MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC,
    MIXERLINE_COMPONENTTYPE_SRC_LINE,        MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
};

struct Slot {
  MIXERCONTROLA control;
  DWORD channels;
};

State& state() { return console().mixer; }

HMIXEROBJ object() { return reinterpret_cast<HMIXEROBJ>(state().handle); }

Slot read_slot(int k) {
  Slot slot{};
  auto* words = static_cast<DWORD*>(GlobalLock(state().store));
  if (!words) return slot;
  std::memcpy(&slot.control, words + slot_words * k, sizeof slot.control);
  slot.channels = words[slot_words * k + control_words];
  GlobalUnlock(state().store);
  return slot;
}

void write_slot(DWORD* words, int k, const MIXERCONTROLA& control, DWORD channels) {
  std::memcpy(words + slot_words * k, &control, sizeof control);
  words[slot_words * k + control_words] = channels;
}

// A details block of `channels` unsigned values for a control.
MIXERCONTROLDETAILS details(DWORD control, DWORD channels, DWORD items, DWORD* values) {
  MIXERCONTROLDETAILS d{};
  d.cbStruct = sizeof d;
  d.dwControlID = control;
  d.cChannels = channels;
  d.cMultipleItems = items;
  d.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  d.paDetails = values;
  return d;
}

void get(DWORD control, DWORD channels, DWORD items, DWORD* values) {
  MIXERCONTROLDETAILS d = details(control, channels, items, values);
  mixerGetControlDetailsA(object(), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
}

void set(DWORD control, DWORD channels, DWORD items, DWORD* values) {
  MIXERCONTROLDETAILS d = details(control, channels, items, values);
  mixerSetControlDetails(object(), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

// The values travel in two words; a device with more channels than that is asked for two.
DWORD value_channels(const Slot& slot) { return std::min<DWORD>(slot.channels, 2); }

// Finds a line's volume and mute controls (and, on the speakers, the 3D switch) and copies them
// into the store. False when the control records cannot be allocated.
bool find_controls(int i, DWORD* store) {
  State& m = state();
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = component_types[i];
  mixerGetLineInfoA(object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, line.cControls * sizeof(MIXERCONTROLA));
  if (!block) return false;
  auto* controls = static_cast<MIXERCONTROLA*>(GlobalLock(block));
  MIXERLINECONTROLSA query{};
  query.cbStruct = sizeof query;
  query.dwLineID = line.dwLineID;
  query.cControls = line.cControls;
  query.cbmxctrl = sizeof(MIXERCONTROLA);
  query.pamxctrl = controls;
  mixerGetLineControlsA(object(), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL);
  bool volume = false, mute = false;
  for (DWORD k = 0; k < line.cControls; ++k) {
    const MIXERCONTROLA& c = controls[k];
    if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME && !volume) {
      write_slot(store, 2 * i, c, line.cChannels);
      volume = true;
    } else if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE && !mute) {
      write_slot(store, 2 * i + 1, c, line.cChannels);
      mute = true;
    } else if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_LOUDNESS && i == master &&
               !m.three_d_found) {
      m.three_d_id = c.dwControlID;
      m.three_d_items = c.cMultipleItems;
      m.three_d_found = 1;
    }
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return true;
}

bool fail() {
  close();
  return false;
}

}  // namespace

bool open() {
  State& m = state();
  if (mixerGetNumDevs() == 0) return false;
  UINT id = 0;
  mixerGetID(nullptr, &id, MIXER_OBJECTF_MIXER);
  MIXERCAPSA caps{};
  mixerGetDevCapsA(id, &caps, sizeof caps);
  HWND window = console().shell.window;
  if (mixerOpen(&m.handle, id, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW) !=
      MMSYSERR_NOERROR) {
    m.handle = nullptr;
    return false;
  }
  m.store = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, store_words * sizeof(DWORD));
  if (!m.store) return fail();
  m.three_d_found = 0;
  for (int i = 0; i < channel_count; ++i) {
    auto* store = static_cast<DWORD*>(GlobalLock(m.store));
    const bool found = find_controls(i, store);
    GlobalUnlock(m.store);
    if (!found) return fail();
  }
  if (!m.three_d_found) m.three_d_available = 0;
  for (int i = 0; i < channel_count; ++i) {
    Channel& c = m.channels[i];
    const Slot volume = read_slot(c.volume_slot);
    c.channels = volume.channels;
    c.maximum_left = c.maximum_right = volume.control.Bounds.dwMaximum;
    c.minimum_left = c.minimum_right = volume.control.Bounds.dwMinimum;
    c.step_left = (c.maximum_left - c.minimum_left) / c.step_count;
    c.step_right = (c.maximum_right - c.minimum_right) / c.step_count;
    read_mute(i);
    read_volume(i);
    // A line without a volume control has no range: it stands at its minimum, so its meter
    // is dark, its steps are refused and its balance marker stays in the middle.
    if (volume.control.dwControlID == 0) c.value_left = c.value_right = c.minimum_left;
  }
  if (m.three_d_found) read_3d();
  return true;
}

void close() {
  State& m = state();
  if (m.handle) mixerClose(m.handle);
  m.handle = nullptr;
  if (m.store) GlobalFree(m.store);
  m.store = nullptr;
}

void read_volume(int i) {
  if (!state().store) return;
  Channel& c = state().channels[i];
  const Slot slot = read_slot(c.volume_slot);
  // A mono line fills the first word only; the right value stays as it was.
  DWORD values[2] = {c.value_left, c.value_right};
  get(slot.control.dwControlID, value_channels(slot), slot.control.cMultipleItems, values);
  c.value_left = values[0];
  c.value_right = values[1];
}

void write_volume(int i) {
  if (!state().store) return;
  const Channel& c = state().channels[i];
  const Slot slot = read_slot(c.volume_slot);
  DWORD values[2] = {c.value_left, c.value_right};
  set(slot.control.dwControlID, value_channels(slot), slot.control.cMultipleItems, values);
}

void read_mute(int i) {
  if (!state().store) return;
  Channel& c = state().channels[i];
  const Slot slot = read_slot(c.mute_slot);
  DWORD value = c.mute;
  get(slot.control.dwControlID, 1, slot.control.cMultipleItems, &value);
  c.mute = value == 1 ? 1 : 0;
}

void write_mute(int i) {
  if (!state().store) return;
  const Channel& c = state().channels[i];
  const Slot slot = read_slot(c.mute_slot);
  DWORD value = c.mute ? 1 : 0;
  set(slot.control.dwControlID, 1, slot.control.cMultipleItems, &value);
}

void read_3d() {
  State& m = state();
  DWORD value = m.three_d_on;
  get(m.three_d_id, 1, m.three_d_items, &value);
  m.three_d_on = value == 1 ? 1 : 0;
}

void write_3d() {
  State& m = state();
  DWORD value = m.three_d_on ? 1 : 0;
  set(m.three_d_id, 1, m.three_d_items, &value);
}

LRESULT on_control_change(HWND, UINT, WPARAM, LPARAM lparam) {
  State& m = state();
  if (!m.store) return 0;
  const DWORD id = static_cast<DWORD>(lparam);
  if (m.three_d_found && id == m.three_d_id) {
    read_3d();
    redraw_lamps();
    return 0;
  }
  for (int i = 0; i < channel_count; ++i) {
    const Channel& c = m.channels[i];
    if (id == read_slot(c.volume_slot).control.dwControlID) {
      read_volume(i);
      redraw_meter(i);
      redraw_marker();
      return 0;
    }
    if (id == read_slot(c.mute_slot).control.dwControlID) {
      read_mute(i);
      redraw_meter(i);
      redraw_lamps();
      return 0;
    }
  }
  return 0;
}

}  // namespace mixer
