#include "platform/desktop/x11_face.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// The border round the framebuffer, as the toolkit's painter draws it elsewhere.
constexpr std::uint32_t border_pixel = 0x282828;
// Rows of a part narrower than the framebuffer go through a buffer this big at most.
constexpr int staging_bytes = 64 * 1024;

xcb_connection_t* as_xcb(void* connection) { return static_cast<xcb_connection_t*>(connection); }

// The display takes 32-bit pixels, in the machine's byte order, at this depth.
bool takes_our_pixels(const xcb_setup_t* setup, std::uint8_t depth) {
  const bool little = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
  if (setup->image_byte_order != (little ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
    return false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
    if (it.data->depth == depth) return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
  return false;
}

}  // namespace

std::unique_ptr<X11Face> X11Face::for_this_display() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return nullptr;
  // A screen scaled by the toolkit needs its painter.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || screen->devicePixelRatio() != 1.0) return nullptr;
  // An opaque window takes the screen's own depth: 24 (or 32) bits, for the framebuffer's pixels
  // (0xffRRGGBB) as they are.
  xcb_connection_t* c = x11->connection();
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  if (!screens.rem) return nullptr;
  const std::uint8_t depth = screens.data->root_depth;
  if ((depth != 24 && depth != 32) || !takes_our_pixels(setup, depth)) return nullptr;
  std::unique_ptr<X11Face> face(new X11Face(c));
  face->depth_ = depth;
  return face;
}

X11Face::~X11Face() {
  if (gc_) xcb_free_gc(as_xcb(connection_), gc_);
}

void X11Face::paint(unsigned long window, const QRegion& area, const QImage* face, QSize size) {
  xcb_connection_t* c = as_xcb(connection_);
  if (!gc_) {
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, static_cast<xcb_window_t>(window), XCB_GC_FOREGROUND, &border_pixel);
  }
  const QRect inside = face ? QRect(QPoint(1, 1), face->size()) & QRect(QPoint(0, 0), size) : QRect();
  // The border, and anything the framebuffer does not reach.
  const QRegion border = area - inside;
  std::vector<xcb_rectangle_t> rects;
  for (const QRect& r : border)
    rects.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                     static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
  if (!rects.empty())
    xcb_poly_fill_rectangle(c, static_cast<xcb_window_t>(window), gc_,
                            static_cast<std::uint32_t>(rects.size()), rects.data());
  for (const QRect& r : area & inside) put(window, *face, r.translated(-1, -1), r.topLeft());
  xcb_flush(c);
}

// Sends the part `from` of the framebuffer to `to` in the window, in requests the display takes.
void X11Face::put(unsigned long window, const QImage& face, const QRect& from, QPoint to) {
  xcb_connection_t* c = as_xcb(connection_);
  const int row_bytes = from.width() * 4;
  // The display's largest request, in bytes, less the request's own header.
  const std::size_t most = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4 - 64;
  const bool whole_rows = face.format() == QImage::Format_RGB32 && from.x() == 0 &&
                          from.width() == face.width() && face.bytesPerLine() == row_bytes;
  const std::size_t chunk_bytes = whole_rows ? most : std::min<std::size_t>(most, staging_bytes);
  const int rows_per_put = std::max(1, static_cast<int>(chunk_bytes / static_cast<std::size_t>(row_bytes)));
  std::vector<uchar> staging;
  for (int y = from.top(); y <= from.bottom(); y += rows_per_put) {
    const int rows = std::min(rows_per_put, from.bottom() + 1 - y);
    const uchar* data;
    QImage converted;
    if (whole_rows) {
      data = face.constScanLine(y);  // the framebuffer's rows lie end to end
    } else if (face.format() == QImage::Format_RGB32) {
      staging.resize(static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(rows));
      for (int i = 0; i < rows; ++i)
        std::memcpy(&staging[static_cast<std::size_t>(i * row_bytes)],
                    face.constScanLine(y + i) + from.x() * 4, static_cast<std::size_t>(row_bytes));
      data = staging.data();
    } else {  // an 8-bit framebuffer: its colours through its table
      converted = face.copy(from.x(), y, from.width(), rows).convertToFormat(QImage::Format_RGB32);
      data = converted.constBits();
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(window), gc_,
                  static_cast<std::uint16_t>(from.width()), static_cast<std::uint16_t>(rows),
                  static_cast<std::int16_t>(to.x()), static_cast<std::int16_t>(to.y() + (y - from.top())),
                  0, depth_, static_cast<std::uint32_t>(row_bytes) * static_cast<std::uint32_t>(rows), data);
  }
}

}  // namespace platform
