// The lines and controls of our mixer devices and the Windows records that describe them. Both
// devices share one topology: the speakers as the destination, the five sources mixed into it.
#include <cstdio>
#include <cstring>

#include "platform/mixer/mixer_device.h"

namespace platform::mixer {
namespace {

// One row per line slot: its component type, its target type, and the short and long names that go
// into the line record.
struct LineName {
  DWORD component;
  DWORD target;
  const char* short_name;
  const char* name;
};

// Row i describes slot i, so describe_line and component_of read the row for a line by its index.
constexpr LineName line_names[line_slots] = {
    {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,     MIXERLINE_TARGETTYPE_WAVEOUT,   "Speakers", "Speakers"},
    {MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER,  MIXERLINE_TARGETTYPE_MIDIOUT,   "Synth",    "Synthesizer"},
    {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,      MIXERLINE_TARGETTYPE_WAVEOUT,   "Wave",     "Wave Out"},
    {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC,  MIXERLINE_TARGETTYPE_UNDEFINED, "CD",       "Compact Disc"},
    {MIXERLINE_COMPONENTTYPE_SRC_LINE,         MIXERLINE_TARGETTYPE_UNDEFINED, "Line",     "Line In"},
    {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,   MIXERLINE_TARGETTYPE_WAVEIN,    "Mic",      "Microphone"},
};

// The driver version the capabilities and line targets report (1.0).
constexpr MMVERSION driver_version = 0x0100;

// snprintf cuts a name that is longer than the buffer and still ends it with a NUL when size is
// nonzero.
void copy_name(char* out, std::size_t size, const char* name) {
  std::snprintf(out, size, "%s", name);
}

}  // namespace

// A line id is 0x1000 plus the slot, so slot 2 gets 0x1002. find_line matches on this id.
DWORD line_id(int line) { return 0x1000u + static_cast<DWORD>(line); }

// The slot goes in the bits above the low four, and the kind plus one goes in the low four. Slot 2
// with a kind whose value is 1 gives 0x22. The plus one keeps even slot 0 with kind 0 from giving
// id 0.
DWORD control_id(int line, ControlKind kind) {
  return (static_cast<DWORD>(line) << 4) + static_cast<DWORD>(kind) + 1u;
}

// Builds the present lines in slot order and skips absent slots, so a Line's position in the
// vector can differ from its index.
std::vector<Line> make_lines(const LineShape (&shape)[line_slots]) {
  std::vector<Line> lines;
  for (int i = 0; i < line_slots; ++i) {
    const LineShape& s = shape[i];
    if (!s.present) continue;
    Line line;
    line.index = i;
    line.id = line_id(i);
    // Any channel count other than 1 is reported as two channels.
    line.channels = s.channels == 1 ? 1 : 2;
    if (s.volume) line.controls.push_back({control_id(i, ControlKind::volume), ControlKind::volume, i});
    if (s.mute) line.controls.push_back({control_id(i, ControlKind::mute), ControlKind::mute, i});
    // Loudness is added only on the speakers line, even when a source's shape asks for it.
    if (s.loudness && i == speakers)
      line.controls.push_back({control_id(i, ControlKind::loudness), ControlKind::loudness, i});
    lines.push_back(std::move(line));
  }
  return lines;
}

// `all` must be the whole list from make_lines, because the source numbering and the connection
// count come from it.
void describe_line(const Line& line, const std::vector<Line>& all, const char* device_name,
                   MIXERLINEA* out) {
  const LineName& n = line_names[line.index];
  const bool source = line.index != speakers;
  DWORD source_number = 0;
  DWORD sources = 0;
  // dwSource counts the present sources in lower slots, so the numbers have no gaps. With the CD
  // slot absent, Line In is numbered 2, after Synthesizer and Wave Out.
  for (const Line& l : all) {
    if (l.index == speakers) continue;
    if (l.index < line.index) ++source_number;
    ++sources;
  }
  // The caller's cbStruct survives the memset, which clears sizeof *out bytes whatever cbStruct
  // says.
  const DWORD size = out->cbStruct;
  std::memset(out, 0, sizeof *out);
  out->cbStruct = size;
  out->dwDestination = 0;
  out->dwSource = source ? source_number : 0;
  out->dwLineID = line.id;
  out->fdwLine = MIXERLINE_LINEF_ACTIVE | (source ? MIXERLINE_LINEF_SOURCE : 0);
  out->dwComponentType = n.component;
  out->cChannels = line.channels;
  // The destination reports every present source as one of its connections. Each source reports
  // none.
  out->cConnections = source ? 0 : sources;
  out->cControls = static_cast<DWORD>(line.controls.size());
  copy_name(out->szShortName, sizeof out->szShortName, n.short_name);
  copy_name(out->szName, sizeof out->szName, n.name);
  out->Target.dwType = n.target;
  out->Target.vDriverVersion = driver_version;
  copy_name(out->Target.szPname, sizeof out->Target.szPname, device_name);
}

// Unlike describe_line, this sets cbStruct to the record's own size and ignores the caller's.
void describe_control(const Control& control, MIXERCONTROLA* out) {
  std::memset(out, 0, sizeof *out);
  out->cbStruct = sizeof *out;
  out->dwControlID = control.id;
  switch (control.kind) {
    case ControlKind::volume:
      out->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
      copy_name(out->szShortName, sizeof out->szShortName, "Volume");
      copy_name(out->szName, sizeof out->szName, "Volume");
      out->Bounds.dwMinimum = 0;
      out->Bounds.dwMaximum = volume_maximum;
      // The step count includes both ends of 0..volume_maximum.
      out->Metrics.cSteps = volume_maximum + 1;
      break;
    case ControlKind::mute:
      out->dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
      out->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
      copy_name(out->szShortName, sizeof out->szShortName, "Mute");
      copy_name(out->szName, sizeof out->szName, "Mute");
      // Mute is on or off: its minimum stays 0 from the memset and its maximum is 1.
      out->Bounds.dwMaximum = 1;
      break;
    case ControlKind::loudness:
      out->dwControlType = MIXERCONTROL_CONTROLTYPE_LOUDNESS;
      out->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
      copy_name(out->szShortName, sizeof out->szShortName, "3D");
      copy_name(out->szName, sizeof out->szName, "3D Effect");
      out->Bounds.dwMaximum = 1;
      break;
  }
}

// `line` must be a valid slot index, since the table is read without a bounds check.
DWORD component_of(int line) { return line_names[line].component; }

const Line* find_line(const std::vector<Line>& lines, DWORD id) {
  for (const Line& l : lines)
    if (l.id == id) return &l;
  return nullptr;
}

// When `line` is non-null, it also receives the line that owns the control. On a miss, *line is
// left as it was.
const Control* find_control(const std::vector<Line>& lines, DWORD id, const Line** line) {
  for (const Line& l : lines)
    for (const Control& c : l.controls)
      if (c.id == id) {
        if (line) *line = &l;
        return &c;
      }
  return nullptr;
}

}  // namespace platform::mixer
