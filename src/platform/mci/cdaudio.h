// The cdaudio driver: audio CDs in a drive, or disc images, played through the audio engine
// with positions in TMSF, MSF or milliseconds.
#pragma once

#include <memory>

#include "platform/mci/driver.h"

namespace mci {

// "open cdaudio" takes the disc the settings name (or the first drive); an element
// ("open disc.cue type cdaudio") names an image or a drive itself.
std::unique_ptr<Device> open_cd_device(const OpenRequest& request, MCIERROR* error);

}  // namespace mci
