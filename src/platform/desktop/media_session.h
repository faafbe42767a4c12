// The media session on the desktop's session bus: the media player interfaces that panels,
// media keys and `gdbus` speak, and the hand-over of a second instance's command line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/layer.h"

namespace platform {

class MediaSessionService {
 public:
  // `raise` brings the session's window to the front: restored when minimized, raised and
  // activated, with the activation token the launcher gave the start that asked (empty when
  // none came).
  using Raise = std::function<void(HWND, const std::string& activation_token)>;
  explicit MediaSessionService(Raise raise);
  ~MediaSessionService();
  // Registers on the session bus at the first call; publishes what changed since the last.
  // False when there is no session bus, or another process holds the name.
  bool publish(const MediaSession& now);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
