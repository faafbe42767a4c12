// A mixer device under the mixer API: its lines with their controls, and the values of those
// controls. Internal to the mixer part of the layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform::mixer {

// The six lines every device of ours offers (where it has them), in this order.
enum LineIndex { speakers, synthesizer, wave_out, compact_disc, line_in, microphone };
constexpr int line_slots = 6;

enum class ControlKind { volume, mute, loudness };

struct Control {
  DWORD id = 0;
  ControlKind kind = ControlKind::volume;
  int line = 0;  // LineIndex
};

struct Line {
  int index = 0;  // LineIndex
  DWORD id = 0;
  DWORD channels = 2;
  std::vector<Control> controls;
};

// The component type of a line (MIXERLINE_COMPONENTTYPE_...).
DWORD component_of(int line);
// Ids as a device reports them; never 0, which the console keeps for "no control".
DWORD line_id(int line);
DWORD control_id(int line, ControlKind kind);

// What the device has of a line: which controls, and how many channels.
struct LineShape {
  bool present = false;
  DWORD channels = 2;
  bool volume = false;
  bool mute = false;
  bool loudness = false;  // the speaker line only
};
std::vector<Line> make_lines(const LineShape (&shape)[line_slots]);

// Fills the Windows records that describe a line and a control.
void describe_line(const Line& line, const std::vector<Line>& all, const char* device_name,
                   MIXERLINEA* out);
void describe_control(const Control& control, MIXERCONTROLA* out);

// Volumes run from 0 to this on both devices; switches are 0 or 1.
constexpr DWORD volume_maximum = 65535;

class Device {
 public:
  virtual ~Device() = default;
  virtual const char* name() const = 0;
  // Fixed for the life of the device.
  virtual const std::vector<Line>& lines() const = 0;
  // Reads one value per channel (1 or 2): a volume's left and right, a switch's state. Any
  // thread.
  virtual void read(const Control& control, DWORD values[2]) = 0;
  // Writes both channels of a volume (for a mono line only the first counts), or a switch.
  // Every open handle of the device hears of a change; a write that changes nothing is quiet.
  virtual void write(const Control& control, const DWORD values[2]) = 0;
  // Returns once every write has reached wherever the device keeps its levels (a handle is
  // closing).
  virtual void flush() {}
};

// The software mixer of the audio engine (always there).
std::shared_ptr<Device> software_device();
// The ALSA card's mixer; null when the card cannot be opened.
std::shared_ptr<Device> open_alsa_device(const std::string& card);

// Called by a device (from any thread) when a control changed: posts MM_MIXM_CONTROL_CHANGE to
// the callback window of every handle open on that device.
void post_control_change(const Device* device, DWORD control);

const Line* find_line(const std::vector<Line>& lines, DWORD id);
const Control* find_control(const std::vector<Line>& lines, DWORD id, const Line** line);

}  // namespace platform::mixer
