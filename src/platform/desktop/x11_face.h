// A window's face on an X display, put straight from the layer's framebuffer. The toolkit's own
// way paints each change into its backing store, an image as big as the window kept for the
// window's life beside the framebuffer, and sends that; here the framebuffer is sent itself.
#pragma once

#include <QRegion>
#include <QSize>
#include <memory>

class QImage;

namespace platform {

class X11Face {
 public:
  // A painter for the windows of this display, or null where the face cannot go straight to it
  // (another platform, a scaled screen, a depth or byte order other than 32-bit pixels in the
  // machine's order): the toolkit paints then.
  static std::unique_ptr<X11Face> for_this_display();
  ~X11Face();

  // Shows `area` of the window `window` (whose size is `size`): the framebuffer `face` (or
  // none) at (1, 1), the one-pixel border round it.
  void paint(unsigned long window, const QRegion& area, const QImage* face, QSize size);

 private:
  explicit X11Face(void* connection) : connection_(connection) {}
  void put(unsigned long window, const QImage& face, const QRect& from, QPoint to);

  void* connection_;
  unsigned gc_ = 0;  // made with the first paint
  unsigned depth_ = 0;
};

}  // namespace platform
