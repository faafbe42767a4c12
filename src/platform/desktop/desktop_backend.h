// The desktop backend: Qt shows each top-level window's framebuffer in a frameless window and
// turns the user's mouse and keys into the layer's messages; the real clock.
#pragma once

#include "platform/layer.h"

namespace platform {

// Creates the application object and installs the backend. Call before anything else.
void install_desktop_backend(int& argc, char** argv);

}  // namespace platform

#include <string>
#include <vector>

namespace platform {

// When a console of this user already runs (it holds a lock in the runtime folder for the
// session's bus, and the media session on that bus), hands it `arguments`, this process's files
// (possibly none), asks it to come forward, and returns true: this process then ends. Otherwise
// this process takes the lock, for as long as it runs.
bool hand_to_running_console(const std::vector<std::string>& arguments);

}  // namespace platform
