// Drawing: BitBlt, fonts and text, brushes, pens, rectangles and regions.
#include <QFontMetrics>
#include <QGuiApplication>
#include <cstdlib>
#include <QPainter>
#include <algorithm>
#include <type_traits>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"

namespace platform::gdi {
namespace {

// Decodes as UTF-8 and, if any sequence failed (turned into U+FFFD), decodes the same bytes again
// as Latin-1, where each byte is one character, so a lone Latin-1 byte still prints as its letter
// rather than a replacement mark.
QString decode_text(const char* text, int count) {
  // Names on this system are UTF-8; anything that is not reads as Latin-1.
  QByteArray bytes(text, count);
  QString s = QString::fromUtf8(bytes);
  if (s.contains(QChar::ReplacementCharacter)) return QString::fromLatin1(bytes);
  return s;
}

// The area a DC may touch, in image coordinates.
QRegion allowed(Dc* dc, const Target& t) {
  // The clip is kept in DC coordinates and is moved by the target's origin to meet the image
  // bounds; with no clip the whole target may be drawn.
  QRegion r(t.bounds);
  if (dc->clip) r &= dc->clip->translated(t.origin);
  return r;
}

}  // namespace

// Fonts need an application object. The desktop backend makes one; elsewhere (tests, tools)
// an off-screen one is made the first time a font is.
void ensure_gui_application() {
  if (QCoreApplication::instance()) return;
  // The last argument 0 keeps any value already set, so the offscreen platform is only a default.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Static because the application object keeps referring to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "kelvox";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);  // lives to the end
  (void)app;
}

void paint(Dc* dc, const QRect& area, const std::function<void(QPainter&)>& draw) {
  Target t = target_of(dc);
  if (!t.image) return;
  // `area` is in DC coordinates and the region in image coordinates; the painter is translated by
  // the origin, so the callback draws in DC coordinates.
  QRegion region = allowed(dc, t) & QRegion(area.translated(t.origin));
  if (region.isEmpty()) return;
  QRect box = region.boundingRect();
  // QPainter cannot paint on 8-bit indexed images, hence the RGB copy below.
  if (t.image->format() != QImage::Format_Indexed8) {
    QPainter p(t.image);
    p.setClipRegion(region);
    p.translate(t.origin);
    draw(p);
  } else {
    // Paint an RGB copy of the area, then store the nearest palette entries back.
    QImage scratch = t.image->copy(box).convertToFormat(QImage::Format_RGB32);
    {
      QPainter p(&scratch);
      p.setClipRegion(region.translated(-box.topLeft()));
      p.translate(t.origin - box.topLeft());
      draw(p);
    }
    QList<QRgb> table = t.image->colorTable();
    std::unordered_map<QRgb, unsigned char> cache;
    for (const QRect& r : region) {
      for (int y = r.top(); y <= r.bottom(); ++y) {
        unsigned char* line = t.image->scanLine(y);
        const auto* src = reinterpret_cast<const QRgb*>(scratch.constScanLine(y - box.top()));
        for (int x = r.left(); x <= r.right(); ++x) {
          QRgb c = src[x - box.left()] | 0xFF000000u;
          // A pixel whose current entry already has this colour keeps its index, so it never jumps
          // to another entry of the same colour; the cache finds each new colour's nearest entry
          // once per call.
          if (table.value(line[x]) == c) continue;
          auto it = cache.find(c);
          if (it == cache.end()) it = cache.emplace(c, nearest_index(table, c)).first;
          line[x] = it->second;
        }
      }
    }
  }
  // Marks the whole bounding box, even where the drawing left pixels as they were.
  mark_drawn(dc, box);
}

}  // namespace platform::gdi

using namespace platform::gdi;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y,
            DWORD rop) {
  Dc* d = dc_from(dest);
  // An invalid destination fails; an empty size on a valid one succeeds with nothing drawn.
  if (!d || width <= 0 || height <= 0) return d ? TRUE : FALSE;
  Target dt = target_of(d);
  if (rop == BLACKNESS || rop == WHITENESS) {
    QColor fill = rop == BLACKNESS ? Qt::black : Qt::white;
    // Whiteness on a palette image goes through paint and so takes the entry nearest to white.
    if (dt.image && dt.image->format() == QImage::Format_Indexed8 && rop == BLACKNESS) {
      // Blackness is index 0 of the physical palette.
      QRegion region = allowed(d, dt) & QRegion(QRect(x, y, width, height).translated(dt.origin));
      for (const QRect& r : region)
        for (int yy = r.top(); yy <= r.bottom(); ++yy)
          std::fill_n(dt.image->scanLine(yy) + r.left(), r.width(), 0);
      mark_drawn(d, region.boundingRect());
      return TRUE;
    }
    paint(d, QRect(x, y, width, height), [&](QPainter& p) { p.fillRect(QRect(x, y, width, height), fill); });
    return TRUE;
  }
  // Every other raster operation is refused.
  if (rop != SRCCOPY) return FALSE;
  Dc* s = dc_from(src);
  if (!s) return FALSE;
  Target st = target_of(s);
  // A DC with no image behind it succeeds without drawing.
  if (!dt.image || !st.image) return TRUE;
  const QImage& si = *st.image;
  QImage& di = *dt.image;
  QRegion region = allowed(d, dt) & QRegion(QRect(x, y, width, height).translated(dt.origin));
  // Source pixels outside the source bitmap are not copied.
  QRect source_rect = QRect(src_x, src_y, width, height).translated(st.origin).intersected(st.bounds);
  // The source rectangle, cut to the source bitmap, is moved into destination image coordinates
  // and cuts the region. With both origins at 0, a source 100 wide, src_x 90, x 10 and width 20,
  // source columns 90..99 remain and map to destination columns 10..19; columns 20..29 stay as
  // they were.
  region &= QRegion(source_rect.translated(dt.origin + QPoint(x, y) - st.origin - QPoint(src_x, src_y)));
  if (region.isEmpty()) return TRUE;
  // dx and dy turn a destination image column or row into the source's: in the example above dx is
  // 80, so destination column 10 reads source column 90.
  int dx = st.origin.x() + src_x - (dt.origin.x() + x);
  int dy = st.origin.y() + src_y - (dt.origin.y() + y);
  bool src8 = si.format() == QImage::Format_Indexed8;
  bool dst8 = di.format() == QImage::Format_Indexed8;
  QList<QRgb> st_table = src8 ? si.colorTable() : QList<QRgb>{};
  QList<QRgb> dt_table = dst8 ? di.colorTable() : QList<QRgb>{};
  // Equal colour tables let indexes be copied as they are.
  bool same_table = src8 && dst8 && st_table == dt_table;
  std::unordered_map<QRgb, unsigned char> cache;
  unsigned char index_map[256];
  QRgb colour_of[256];  // an 8-bit source's colours, opaque
  if (src8 && !dst8)
    for (int i = 0; i < 256; ++i) colour_of[i] = st_table.value(i) | 0xFF000000u;
  if (src8 && dst8 && !same_table)
    for (int i = 0; i < 256; ++i)
      index_map[i] = static_cast<unsigned char>(nearest_index(dt_table, st_table.value(i)));
  // Only pixels that change are drawn: a copy that leaves the picture as it was (a display
  // drawn again with what it already shows) has nothing to show on the screen.
  int left = di.width(), top = di.height(), right = -1, bottom = -1;
  auto changed_row = [&](int yy, int first, int last) {
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, yy);
    bottom = std::max(bottom, yy);
  };
  // Each row of the region: what already matches at both ends is skipped, the rest copied in
  // one pass. `pixel(source_line, sx)` is what source column sx stores in the destination, whose
  // pixels are of type Pixel.
  auto copy_rows = [&]<typename Pixel>(std::type_identity<Pixel>, auto pixel) {
    for (const QRect& r : region) {
      for (int yy = r.top(); yy <= r.bottom(); ++yy) {
        const unsigned char* sl = si.constScanLine(yy + dy);
        auto* dl = reinterpret_cast<Pixel*>(di.scanLine(yy));
        int first = r.left(), last = r.right();
        while (first <= last && dl[first] == pixel(sl, first + dx)) ++first;
        if (first > last) continue;
        while (dl[last] == pixel(sl, last + dx)) --last;
        for (int xx = first; xx <= last; ++xx) dl[xx] = pixel(sl, xx + dx);
        // Grows the box of changed pixels, in destination image coordinates.
        changed_row(yy, first, last);
      }
    }
  };
  constexpr std::type_identity<unsigned char> index_pixels;
  constexpr std::type_identity<QRgb> colour_pixels;
  auto source32 = [](const unsigned char* sl, int x) { return reinterpret_cast<const QRgb*>(sl)[x]; };
  if (same_table) {
    copy_rows(index_pixels, [](const unsigned char* sl, int x) { return sl[x]; });
  } else if (src8 && dst8) {
    copy_rows(index_pixels, [&](const unsigned char* sl, int x) { return index_map[sl[x]]; });
  } else if (src8) {
    copy_rows(colour_pixels, [&](const unsigned char* sl, int x) { return colour_of[sl[x]]; });
  } else if (!dst8) {
    copy_rows(colour_pixels, source32);
  } else {
    // A colour source on a palette display: each colour's nearest entry, looked up once.
    copy_rows(index_pixels, [&](const unsigned char* sl, int x) {
      const QRgb c = source32(sl, x) | 0xFF000000u;
      auto it = cache.find(c);
      if (it == cache.end()) it = cache.emplace(c, nearest_index(dt_table, c)).first;
      return it->second;
    });
  }
  // Nothing is marked when every pixel already matched, as `right` then stays -1.
  if (right >= 0) mark_drawn(d, QRect(QPoint(left, top), QPoint(right, bottom)));
  return TRUE;
}

// ---- colours and text ---------------------------------------------------------------------------
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  Dc* dc = dc_from(hdc);
  // An invalid DC gives 0xFFFFFFFF; otherwise the swap leaves the previous colour in `color`,
  // which is returned.
  if (!dc) return 0xFFFFFFFF;
  std::swap(dc->text_color, color);
  return color;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  Dc* dc = dc_from(hdc);
  if (!dc) return 0xFFFFFFFF;
  std::swap(dc->bk_color, color);
  return color;
}

int SetBkMode(HDC hdc, int mode) {
  Dc* dc = dc_from(hdc);
  // Modes other than OPAQUE and TRANSPARENT are refused with 0, leaving the mode as it was.
  if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  std::swap(dc->bk_mode, mode);
  return mode;
}

UINT SetTextAlign(HDC hdc, UINT align) {
  Dc* dc = dc_from(hdc);
  if (!dc) return 0xFFFFFFFF;
  std::swap(dc->text_align, align);
  return align;
}

namespace platform::gdi {
template <class T>
T* register_object(T* o);
}

HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD, DWORD, DWORD, DWORD, DWORD pitch_and_family,
                  LPCSTR face) {
  ensure_gui_application();
  QString family = face && *face ? QString::fromLatin1(face) : QString();
  // Names of the fonts the console asks for, resolved to the metric-compatible families that
  // this system has.
  if (family.compare("Times New Roman", Qt::CaseInsensitive) == 0) family = "Liberation Serif";
  else if (family.compare("Arial", Qt::CaseInsensitive) == 0) family = "Liberation Sans";
  else if (family.isEmpty())
    family = (pitch_and_family & 0xF0) == FF_ROMAN ? "Liberation Serif" : "Liberation Sans";
  QFont font(family);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  font.setHintingPreference(QFont::PreferFullHinting);
  // Weights from 600 up are bold, anything lower normal; the unnamed parameters are ignored.
  font.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
  font.setItalic(italic != 0);
  font.setUnderline(underline != 0);
  font.setStrikeOut(strike_out != 0);
  // A positive height is the cell height: the largest size whose line fits it, chosen when the
  // font is first used.
  const int cell = height < 0 ? 0 : height == 0 ? 16 : height;
  font.setPixelSize(height < 0 ? -height : cell);
  auto* f = register_object(new Font);
  f->font = font;
  f->cell = cell;
  return reinterpret_cast<HGDIOBJ>(f);
}

namespace platform::gdi {
const QFont& font_of(Font* f) {
  static const QFont fallback;
  if (!f) return fallback;
  if (f->cell > 0) {
    int size = f->cell;
    while (size > 1 && QFontMetrics(f->font).height() > f->cell) f->font.setPixelSize(--size);
    f->cell = 0;
  }
  return f->font;
}
}  // namespace platform::gdi

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const int*) {
  Dc* dc = dc_from(hdc);
  if (!dc) return FALSE;
  QString s = text ? decode_text(text, static_cast<int>(count)) : QString();
  const QFont& font = font_of(dc->font);
  QFontMetrics fm(font);
  int width = fm.horizontalAdvance(s);
  int left = x;
  // TA_CENTER includes TA_RIGHT's bit, so the masked value tells the three horizontal alignments
  // apart; centred text 40 wide at x 100 starts at 80.
  switch (dc->text_align & (TA_CENTER | TA_RIGHT)) {
    case TA_CENTER:
      left = x - width / 2;
      break;
    case TA_RIGHT:
      left = x - width;
      break;
    default:
      break;
  }
  int top = y;
  // TA_BASELINE includes TA_BOTTOM's bit, so it is tested first; the cell's top is then the
  // baseline less the ascent.
  if ((dc->text_align & TA_BASELINE) == TA_BASELINE) top = y - fm.ascent();
  else if (dc->text_align & TA_BOTTOM) top = y - fm.height();
  QRect cell(left, top, width, fm.height());
  // RECT's right and bottom are exclusive while QRect's corners are inclusive, hence the -1.
  QRect box = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
                   : QRect();
  QRect area = cell;
  // Opaquing widens the painted area to the whole rectangle; clipping then cuts it to the
  // rectangle, text included.
  if (rect && (options & ETO_OPAQUE)) area |= box;
  if (rect && (options & ETO_CLIPPED)) area &= box;
  paint(dc, area, [&](QPainter& p) {
    if (rect && (options & ETO_OPAQUE)) p.fillRect(box, to_qcolor(dc->bk_color));
    if (rect && (options & ETO_CLIPPED)) p.setClipRect(box, Qt::IntersectClip);
    if (dc->bk_mode == OPAQUE) p.fillRect(cell, to_qcolor(dc->bk_color));
    p.setFont(font);
    p.setPen(to_qcolor(dc->text_color));
    // QPainter draws text from its baseline, so the point is the cell top plus the ascent.
    p.drawText(QPoint(left, top + fm.ascent()), s);
  });
  return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  // A negative count draws nothing.
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(std::max(count, 0)), nullptr);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size) {
  Dc* dc = dc_from(hdc);
  if (!dc || !size) return FALSE;
  QFontMetrics fm(font_of(dc->font));
  // A null text measures as empty; the height is the font's line height whatever the text.
  size->cx = fm.horizontalAdvance(decode_text(text ? text : "", std::max(count, 0)));
  size->cy = fm.height();
  return TRUE;
}

// ---- brushes, pens, shapes and regions -------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = register_object(new Brush);
  b->color = to_qcolor(color);
  return reinterpret_cast<HGDIOBJ>(b);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* p = register_object(new Pen);
  p->color = to_qcolor(color);
  // Widths below 1, zero included, draw as 1 pixel; PS_NULL gives a pen that draws nothing.
  p->width = std::max(width, 1);
  p->null = style == PS_NULL;
  return reinterpret_cast<HGDIOBJ>(p);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = dc_from(hdc);
  if (!dc) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  QRect r(left, top, right - left, bottom - top);
  paint(dc, r, [&](QPainter& p) {
    if (dc->brush && !dc->brush->null) p.fillRect(r, dc->brush->color);
    if (dc->pen && !dc->pen->null) {
      int w = dc->pen->width;
      QColor c = dc->pen->color;
      // The border lies inside the rectangle as four bands of the pen's width: a 1-pixel pen on
      // (0,0,10,10) draws rows 0 and 9 and columns 0 and 9.
      p.fillRect(QRect(left, top, r.width(), w), c);
      p.fillRect(QRect(left, bottom - w, r.width(), w), c);
      p.fillRect(QRect(left, top, w, r.height()), c);
      p.fillRect(QRect(right - w, top, w, r.height()), c);
    }
  });
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  Dc* dc = dc_from(hdc);
  // A rectangle narrower or shorter than 2 pixels is refused.
  if (!dc || !rect || rect->right - rect->left < 2 || rect->bottom - rect->top < 2) return FALSE;
  const QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  paint(dc, r, [&](QPainter& p) {
    // Dots alternate black and white along the edge, by the parity of the point, so that the
    // mark is the same however often it is drawn and shows on light and dark faces alike.
    auto dot = [&](int x, int y) { p.fillRect(QRect(x, y, 1, 1), (x + y) % 2 ? Qt::white : Qt::black); };
    for (int x = r.left(); x <= r.right(); ++x) {
      dot(x, r.top());
      dot(x, r.bottom());
    }
    // Side columns skip the corner rows, which the loop above drew already.
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
      dot(r.left(), y);
      dot(r.right(), y);
    }
  });
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH h) {
  Dc* dc = dc_from(hdc);
  auto* b = object_as<Brush>(h, Object::Kind::brush);
  if (!dc || !rect || !b) return 0;
  QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  // A null brush paints nothing, yet the call still reports success.
  if (!b->null) paint(dc, r, [&](QPainter& p) { p.fillRect(r, b->color); });
  return 1;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto* r = register_object(new Region);
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // Corners are put in order first, so (10,10,0,0) gives the same region as (0,0,10,10).
  r->region = QRegion(left, top, right - left, bottom - top);
  return reinterpret_cast<HGDIOBJ>(r);
}

BOOL FillRgn(HDC hdc, HRGN h, HBRUSH brush) {
  Dc* dc = dc_from(hdc);
  auto* r = object_as<Region>(h, Object::Kind::region);
  auto* b = object_as<Brush>(brush, Object::Kind::brush);
  if (!dc || !r || !b) return FALSE;
  if (!b->null)
    paint(dc, r->region.boundingRect(), [&](QPainter& p) {
      for (const QRect& rect : r->region) p.fillRect(rect, b->color);
    });
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN h) {
  Dc* dc = dc_from(hdc);
  if (!dc || !dc->brush) return FALSE;
  // Fills with the brush selected into the DC; FALSE when there is none.
  return FillRgn(hdc, h, reinterpret_cast<HGDIOBJ>(dc->brush));
}

int SelectClipRgn(HDC hdc, HRGN h) {
  Dc* dc = dc_from(hdc);
  if (!dc) return ERROR_REGION;
  if (!h) {
    // A null region removes clipping and reports SIMPLEREGION.
    dc->clip.reset();
    return SIMPLEREGION;
  }
  auto* r = object_as<Region>(h, Object::Kind::region);
  if (!r) return ERROR_REGION;
  dc->clip = r->region;
  if (r->region.isEmpty()) return NULLREGION;
  // Tells an empty clip (NULLREGION), one rectangle (SIMPLEREGION) or several (COMPLEXREGION).
  return r->region.rectCount() > 1 ? COMPLEXREGION : SIMPLEREGION;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto* d = object_as<Region>(dest, Object::Kind::region);
  auto* ra = object_as<Region>(a, Object::Kind::region);
  auto* rb = object_as<Region>(b, Object::Kind::region);
  if (!d || !ra || !rb) return ERROR_REGION;
  switch (mode) {
    case RGN_AND:
      d->region = ra->region & rb->region;
      break;
    case RGN_OR:
      d->region = ra->region | rb->region;
      break;
    case RGN_DIFF:
      d->region = ra->region - rb->region;
      break;
    default:
      // Other modes, such as RGN_XOR and RGN_COPY, are refused and leave dest as it was.
      return ERROR_REGION;
  }
  if (d->region.isEmpty()) return NULLREGION;
  return d->region.rectCount() > 1 ? COMPLEXREGION : SIMPLEREGION;
}
