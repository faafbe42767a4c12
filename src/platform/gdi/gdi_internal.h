// The GDI's objects and device contexts over the framebuffers and bitmaps of the layer.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/internal.h"

namespace platform::gdi {

struct Object {
  enum class Kind { bitmap, font, brush, pen, region, palette } kind;
  bool stock = false;
  int selected = 0;  // how many DCs hold it selected
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::bitmap) {}
  QImage image;                // Indexed8 (DIB sections, 8-bit compatible bitmaps) or RGB32
  // A DIB section's colour table, reserved bytes included (null: none). Bitmaps read with the
  // same table share one.
  std::shared_ptr<const std::vector<RGBQUAD>> table;
  bool dib_section = false;
};

struct Font : Object {
  Font() : Object(Kind::font) {}
  QFont font;
  int cell = 0;  // a cell height whose size is still to be chosen (on first use; 0 = chosen)
};

// The font to draw or measure with: a font made for a cell height gets its size here, on its
// first use, so that making a font never wakes the system's font configuration.
const QFont& font_of(Font* f);

struct Brush : Object {
  Brush() : Object(Kind::brush) {}
  QColor color;
  bool null = false;
};

struct Pen : Object {
  Pen() : Object(Kind::pen) {}
  QColor color;
  int width = 1;
  bool null = false;
};

struct Region : Object {
  Region() : Object(Kind::region) {}
  QRegion region;
};

struct Palette : Object {
  Palette() : Object(Kind::palette) {}
  std::vector<PALETTEENTRY> entries;  // as made; never changed after
  std::vector<QRgb> rgb() const;
  // True when realizing the palette would leave `system` (256 colours) as it is.
  bool realized_in(const std::vector<QRgb>& system);
  // The index in `device` (a palette display's colour table) of the device colour that `colour`
  // stands for through this palette: its nearest entry here, then that entry's nearest colour
  // there. Answers are remembered while the device colours stay the same, since every bitmap
  // put on the display asks again for the same few colours.
  unsigned char device_index(const QList<QRgb>& device, QRgb colour);

 private:
  const QList<QRgb>& colours();  // rgb(), made once
  QList<QRgb> colours_;
  QList<QRgb> matched_device_;
  std::unordered_map<QRgb, unsigned char> matched_;
};

struct Dc {
  core::Window* window = nullptr;  // window DC: the window it draws on (null: memory or screen)
  bool memory = false;
  Bitmap* bitmap = nullptr;  // memory DC: the selected bitmap
  Font* font = nullptr;
  Brush* brush = nullptr;
  Pen* pen = nullptr;
  Palette* palette = nullptr;
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  UINT text_align = TA_LEFT | TA_TOP;
  std::optional<QRegion> clip;  // in DC coordinates
  QRect dirty;                  // window DC: what was drawn, in top-level client coordinates
};

Dc* dc_from(HDC dc);
Object* object_from(HGDIOBJ handle);
template <class T>
T* object_as(HGDIOBJ handle, Object::Kind kind) {
  Object* o = object_from(handle);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}

// Where a DC draws: the image, the DC origin within it, and the rectangle it may touch (image
// coordinates). `image` is null when the DC has nothing to draw on.
struct Target {
  QImage* image = nullptr;
  QPoint origin;
  QRect bounds;
};
Target target_of(Dc* dc);
// Records that a window DC changed `area` (image coordinates).
void mark_drawn(Dc* dc, const QRect& area);
// Paints with QPainter on the DC's target inside `area` (DC coordinates), clipped to the DC's
// bounds and clip region, whatever the image format: an 8-bit target is painted through an RGB
// copy and mapped back to the nearest palette entries.
void paint(Dc* dc, const QRect& area, const std::function<void(class QPainter&)>& draw);
// The index of the colour nearest to `rgb` in `table`.
int nearest_index(const QList<QRgb>& table, QRgb rgb);
QColor to_qcolor(COLORREF c);

Bitmap* decode_bmp(const unsigned char* data, std::size_t size);

}  // namespace platform::gdi
