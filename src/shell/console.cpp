/*
 * Keeps the process's one Console in a function-local static made on first use; reset_console
 * destroys it and makes a new one, so a reference from console() must not be kept across a reset.
 */
#include "shell/console.h"

#include <memory>

namespace {
std::unique_ptr<Console>& records() {
  static std::unique_ptr<Console> c = std::make_unique<Console>();
  return c;
}
}  // namespace

Console& console() { return *records(); }

void reset_console() { records() = std::make_unique<Console>(); }
