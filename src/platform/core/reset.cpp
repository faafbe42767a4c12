// The reset used by tests: every part of the layer back to its state at start. Kept apart from
// the backend, so that a process that only plays (kelvox-mci) links none of the parts that draw.
#include "platform/core/internal.h"

namespace platform {
namespace core {
void reset_queue();
void reset_session_end();
void reset_accelerators();
}  // namespace core

void reset() {
  core::reset_windows();
  core::reset_queue();
  core::reset_gdi();
  core::reset_cursors();
  core::reset_shell_api();
  core::reset_session_end();
  core::reset_accelerators();
}

}  // namespace platform
