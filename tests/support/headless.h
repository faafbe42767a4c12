// A console in the headless backend, worked as a person would: start it, click, hold, type,
// let time pass, and look at the face.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/win32.h"

class Headless {
 public:
  Headless();  // fresh records, an empty settings folder, the virtual clock
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // Runs start-up up to the message loop; false when the entry point would return 0.
  bool start(int show = SW_SHOWNORMAL);
  // Lets `ms` of virtual time pass, running timers and messages on the way.
  void advance(std::uint32_t ms);
  // Runs what is queued now.
  void pump();
  // The entry point's result once WM_QUIT is posted.
  bool quit(int* exit_code = nullptr) const;

  void press(int x, int y);
  void move(int x, int y);
  void release(int x, int y);
  void click(int x, int y);
  void key(int virtual_key, unsigned modifiers = 0);

  HWND window() const;
  RECT window_rect() const;
  const QImage& framebuffer() const;
  // The face's colour at a client point.
  QRgb pixel(int x, int y) const;
  // True when the resource bitmap `name` (a name or a MAKEINTRESOURCEA id) is what the face
  // shows with its top-left corner at client (x, y), `width` x `height` of it (default: whole),
  // where no child button covers it.
  ::testing::AssertionResult shows_bitmap(LPCSTR name, int x, int y, int width = -1,
                                          int height = -1) const;
  ::testing::AssertionResult shows_bitmap(int id, int x, int y, int width = -1,
                                          int height = -1) const {
    return shows_bitmap(MAKEINTRESOURCEA(id), x, y, width, height);
  }
  // The same for a face drawn on a child button, whole, at client (x, y).
  ::testing::AssertionResult shows_face(int id, int x, int y) const;

  platform::HeadlessBackend& backend() { return *backend_; }
  const std::filesystem::path& settings_folder() const { return folder_; }
  std::string setting(const char* section, const char* key, const char* file = "kelvox.ini") const;
  void set_setting(const char* section, const char* key, const char* value,
                   const char* file = "kelvox.ini");

 private:
  std::filesystem::path folder_;
  platform::HeadlessBackend* backend_;
};

// A QImage of a bitmap resource as it would be drawn (RGB32), or a null image.
QImage resource_image(LPCSTR name);
