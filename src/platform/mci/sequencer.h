// The sequencer driver: MIDI files (type 0 and 1, and RMI) played by the synthesizer into the
// audio engine, with positions and lengths in milliseconds from the file's tempo map.
#pragma once

#include <memory>

#include "platform/mci/driver.h"

namespace mci {

std::unique_ptr<Device> open_sequencer_device(const OpenRequest& request, MCIERROR* error);

}  // namespace mci
