// The commands MCI answers itself, without a device: sysinfo and sound.
#pragma once

#include <string>
#include <vector>

#include "platform/mci/command.h"

namespace mci {

struct OpenDevice {
  std::string name;  // the alias, else the file, else the type
  std::string type;
};

// The device types there are, in alphabetical order, and the open devices in order of id.
std::vector<std::string> installed_types();
std::vector<OpenDevice> open_devices();

// "sysinfo all|<type>|<device> quantity [open] | name N [open] | installname".
MCIERROR sysinfo(const Words& words, std::string* reply);

// "sound [name] [notify|wait]": a short chime through the wave line (there are no named
// system sounds here: every name plays the same one).
MCIERROR play_sound(const Words& words, HWND callback);

// Takes the chime out of the engine (before the engine shuts down).
void stop_sound();

// Removes a device type (the tests' own drivers).
void unregister_driver(const std::string& type);

}  // namespace mci
