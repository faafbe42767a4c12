// The backend of this process and the virtual-time listeners.
#include <map>

#include "platform/layer.h"
#include "platform/plain/plain_backend.h"

namespace platform {
namespace {

std::unique_ptr<Backend>& installed() {
  // Never torn down at exit: the program uninstalls its backend in order before it returns, and
  // one still installed then (the process ended from inside the toolkit) must not be
  // destroyed after the toolkit's own statics.
  static auto* b = new std::unique_ptr<Backend>;
  return *b;
}

struct Listeners {
  int next = 1;
  std::map<int, std::function<void(std::uint32_t)>> by_token;  // ordered: registration order
};

Listeners& listeners() {
  static Listeners l;
  return l;
}

}  // namespace

void install_backend(std::unique_ptr<Backend> b) { installed() = std::move(b); }

Backend& backend() {
  if (!installed()) installed() = std::make_unique<PlainBackend>();
  return *installed();
}

int add_clock_listener(std::function<void(std::uint32_t now_ms)> listener) {
  auto& l = listeners();
  int token = l.next++;
  l.by_token[token] = std::move(listener);
  return token;
}

void remove_clock_listener(int token) { listeners().by_token.erase(token); }

void notify_clock_listeners(std::uint32_t now_ms) {
  // A listener may remove itself while it runs.
  auto copy = listeners().by_token;
  for (auto& [token, listener] : copy) listener(now_ms);
}

}  // namespace platform
