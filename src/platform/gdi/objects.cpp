// GDI objects and device contexts: creation, selection, deletion, bitmaps and DIB sections,
// palettes and the system palette of an 8-bit display.
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"
#include "platform/resources.h"

namespace platform::gdi {
namespace {

// Every live object and DC is kept here, and a handle is valid only while its pointer is in one of
// these sets. `stock` is indexed by the stock-object constants, and GetStockObject accepts only 0
// to 19. The default palette, system font and default bitmap sit outside that array but are marked
// stock, so DeleteObject never frees them.
struct Registry {
  std::set<Object*> objects;
  std::set<Dc*> dcs;
  Object* stock[20] = {};
  Palette* default_palette = nullptr;
  Font* system_font = nullptr;
  Bitmap* default_bitmap = nullptr;  // a 1x1 bitmap that a new memory DC holds
};

// Made on first use; reset_gdi empties it but never destroys it.
Registry& registry() {
  static Registry r;
  return r;
}

// Registering makes the pointer acceptable to object_from as a handle. Adding the same pointer
// twice leaves one entry, since the set keeps it once.
template <class T>
T* add(T* o) {
  registry().objects.insert(o);
  return o;
}

// Builds every stock object in one call. It is called before any DC, stock handle or system
// palette is handed out, and runs again after reset_gdi has nulled the slots. Slots it leaves
// empty give a null handle from GetStockObject.
void make_stock() {
  auto& r = registry();
  // All stock objects are made together, so a filled white-brush slot means the rest exist too.
  if (r.stock[WHITE_BRUSH]) return;
  auto brush = [&](int i, QColor c, bool null) {
    auto* b = add(new Brush);
    b->color = c;
    b->null = null;
    b->stock = true;
    r.stock[i] = b;
  };
  brush(WHITE_BRUSH, Qt::white, false);
  brush(BLACK_BRUSH, Qt::black, false);
  brush(NULL_BRUSH, Qt::black, true);
  auto pen = [&](int i, QColor c, bool null) {
    auto* p = add(new Pen);
    p->color = c;
    p->null = null;
    p->stock = true;
    r.stock[i] = p;
  };
  pen(WHITE_PEN, Qt::white, false);
  pen(BLACK_PEN, Qt::black, false);
  pen(NULL_PEN, Qt::black, true);
  r.default_palette = add(new Palette);
  r.default_palette->stock = true;
  // The default palette: the twenty static colours of a palette display.
  static const BYTE statics[20][3] = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  // Each static colour becomes an entry with flags 0, in table order.
  for (auto& c : statics) r.default_palette->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
  r.system_font = add(new Font);
  r.system_font->stock = true;
  // The cell stays 0, so font_of uses this pixel size as it is.
  r.system_font->font = QFont("Liberation Sans");
  r.system_font->font.setPixelSize(13);
  r.default_bitmap = add(new Bitmap);
  r.default_bitmap->stock = true;
  // A new memory DC always has a target; selecting another bitmap replaces this one.
  r.default_bitmap->image = QImage(1, 1, QImage::Format_RGB32);
  r.default_bitmap->image.fill(Qt::black);
}

// The DC starts with the system font, white brush, black pen and default palette, and a memory DC
// also gets the 1x1 bitmap. Each of these has its `selected` count raised, which free_dc lowers
// again.
Dc* new_dc(core::Window* window, bool memory) {
  make_stock();
  auto& r = registry();
  auto* dc = new Dc;
  dc->window = window;
  dc->memory = memory;
  dc->font = r.system_font;
  dc->brush = static_cast<Brush*>(r.stock[WHITE_BRUSH]);
  dc->pen = static_cast<Pen*>(r.stock[BLACK_PEN]);
  dc->palette = r.default_palette;
  // Only memory DCs hold a bitmap; a window DC draws on its top-level window's framebuffer (see
  // target_of).
  if (memory) dc->bitmap = r.default_bitmap;
  for (Object* o : {static_cast<Object*>(dc->font), static_cast<Object*>(dc->brush),
                    static_cast<Object*>(dc->pen), static_cast<Object*>(dc->palette)})
    ++o->selected;
  if (dc->bitmap) ++dc->bitmap->selected;
  r.dcs.insert(dc);
  return dc;
}

// Lowers the counts of whatever is selected now, which may be objects chosen through SelectObject
// or SelectPalette rather than the defaults. The bitmap is null for window and screen DCs and is
// skipped. A selected region was never counted.
void free_dc(Dc* dc) {
  for (Object* o : {static_cast<Object*>(dc->font), static_cast<Object*>(dc->brush),
                    static_cast<Object*>(dc->pen), static_cast<Object*>(dc->palette),
                    static_cast<Object*>(dc->bitmap)})
    if (o) --o->selected;
  registry().dcs.erase(dc);
  delete dc;
}

// Empty until system_palette seeds it; reset_gdi clears it again.
std::vector<QRgb>& system_table() {
  static std::vector<QRgb> table;
  return table;
}

}  // namespace

// Exposes `add` only for the four kinds instantiated below; bitmaps and palettes are registered by
// this file's own functions.
template <class T>
T* register_object(T* o) {
  return add(o);
}
template Font* register_object<Font>(Font*);
template Brush* register_object<Brush>(Brush*);
template Pen* register_object<Pen>(Pen*);
template Region* register_object<Region>(Region*);

// The handle is the Dc pointer itself. Membership in the registry decides validity, so a released
// or unknown handle gives null.
Dc* dc_from(HDC dc) {
  auto* d = reinterpret_cast<Dc*>(dc);
  return registry().dcs.count(d) ? d : nullptr;
}

Object* object_from(HGDIOBJ h) {
  auto* o = reinterpret_cast<Object*>(h);
  return registry().objects.count(o) ? o : nullptr;
}

// Copies each entry's red, green and blue; the flags byte is dropped.
std::vector<QRgb> Palette::rgb() const {
  std::vector<QRgb> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(qRgb(e.peRed, e.peGreen, e.peBlue));
  return out;
}

// Entries never change after a palette is made, so this cache never goes stale. An empty palette
// stays empty and is simply rebuilt, cheaply, on each call.
const QList<QRgb>& Palette::colours() {
  if (colours_.isEmpty() && !entries.empty()) {
    const std::vector<QRgb> own = rgb();
    colours_ = QList<QRgb>(own.begin(), own.end());
  }
  return colours_;
}

// True only when `system` has exactly 256 colours, its first n equal this palette's n entries in
// order, and the rest are black. This is the layout RealizePalette writes, so realizing the same
// palette again changes nothing. Example: a 16-entry palette needs system[0..15] equal to its
// entries and system[16..255] all black.
bool Palette::realized_in(const std::vector<QRgb>& system) {
  const QList<QRgb>& own = colours();
  // Keeps the memcmp within `system`, which is known to hold 256 colours here.
  if (system.size() != 256 || own.size() > 256) return false;
  const auto n = static_cast<std::size_t>(own.size());
  return std::memcmp(own.constData(), system.data(), n * sizeof(QRgb)) == 0 &&
         std::all_of(system.begin() + static_cast<std::ptrdiff_t>(n), system.end(),
                     [](QRgb c) { return c == qRgb(0, 0, 0); });
}

unsigned char Palette::device_index(const QList<QRgb>& device, QRgb colour) {
  // Other device colours, or more colours than the bitmaps of a palette display hold (a
  // true-colour picture set pixel by pixel): start again.
  constexpr std::size_t most_remembered = 4096;
  // QList shares its data, so the same table seen again is known by pointer alone. A different
  // copy with equal contents keeps the remembered answers.
  if (device.constData() != matched_device_.constData()) {
    if (device != matched_device_) matched_.clear();
    matched_device_ = device;  // shared, so that the same table is known again at once
  }
  // Once 4096 answers are held, all of them are dropped and matching starts over.
  if (matched_.size() >= most_remembered) matched_.clear();
  if (auto it = matched_.find(colour); it != matched_.end()) return it->second;
  const QList<QRgb>& own = colours();
  // An empty palette passes the colour straight to the device table.
  const QRgb through = own.isEmpty() ? colour : own[nearest_index(own, colour)];
  // Device tables here come from 8-bit images, which hold at most 256 colours, so the index fits a
  // byte.
  const auto index = static_cast<unsigned char>(nearest_index(device, through));
  matched_.emplace(colour, index);
  return index;
}

QColor to_qcolor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Weighted squared distance: green counts 4, red 3, blue 2. Only a strictly smaller distance
// replaces the best, so on a tie the lowest index wins. An exact match stops the search, and an
// empty table returns 0. Example: for (100,100,100), the entry (128,128,128) scores 28²·9 = 7056
// and (192,192,192) scores 92²·9 = 76176, so the first is chosen.
int nearest_index(const QList<QRgb>& table, QRgb rgb) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < table.size(); ++i) {
    long dr = qRed(table[i]) - qRed(rgb), dg = qGreen(table[i]) - qGreen(rgb),
         db = qBlue(table[i]) - qBlue(rgb);
    long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
      if (d == 0) break;
    }
  }
  return best;
}

// A memory DC draws on its bitmap's whole image from origin (0,0). A window DC draws on its
// top-level window's framebuffer, offset by the window's client position there and limited to the
// part of the client area inside the image. A screen DC (no window, not memory) gets a null image.
Target target_of(Dc* dc) {
  Target t;
  if (dc->memory) {
    if (dc->bitmap) {
      t.image = &dc->bitmap->image;
      t.bounds = t.image->rect();
    }
  } else if (dc->window) {
    t.image = &core::framebuffer_of(core::top_level_of(dc->window));
    QRect client = core::client_in_top(dc->window);
    t.origin = client.topLeft();
    t.bounds = client.intersected(t.image->rect());
  }
  return t;
}

// QRect's |= keeps the bounding rectangle of everything drawn. Only window DCs record it, and
// ReleaseDC flushes it.
void mark_drawn(Dc* dc, const QRect& area) {
  if (dc->window && !area.isEmpty()) dc->dirty |= area;
}

namespace {

// A colour table as the bitmaps hold it, and as their images do.
struct SharedTable {
  // The table as the file holds it (blue, green, red, reserved), shared by every bitmap read with
  // it.
  std::shared_ptr<const std::vector<RGBQUAD>> entries;
  // The same colours as opaque QRgb, ready for QImage::setColorTable.
  QList<QRgb> colours;
};

// The bitmaps share one colour table (the console's own 256 colours) and are read many times:
// each distinct table is kept once, and every bitmap read with it shares it.
const SharedTable& shared_table(const unsigned char* table, std::uint32_t used) {
  // Never shrinks. A later push_back may move earlier elements, so a caller must copy what it
  // needs from the returned reference before the next call.
  static std::vector<SharedTable> known;
  // A linear search over whole tables: 256 entries compare 1024 bytes.
  for (const SharedTable& t : known)
    if (t.entries->size() == used && std::memcmp(t.entries->data(), table, used * 4) == 0) return t;
  auto entries = std::make_shared<std::vector<RGBQUAD>>();
  QList<QRgb> colours;
  for (std::uint32_t i = 0; i < used; ++i) {
    const unsigned char* q = table + i * 4;
    entries->push_back(RGBQUAD{q[0], q[1], q[2], q[3]});
    // The file's byte order is blue, green, red, so the bytes are swapped into qRgb's red-first
    // order.
    colours.push_back(qRgb(q[2], q[1], q[0]));
  }
  known.push_back({std::move(entries), std::move(colours)});
  return known.back();
}

// The BMP format's run-length encoding of 8-bit rows (BI_RLE8).
constexpr std::uint32_t run_length_8 = 1;

// Unpacks BI_RLE8 data into `image` (8-bit, cleared), the file's rows being bottom-up: runs of
// one index, and after a zero byte a row end (0), the end (1), a move (2, dx, dy) or that many
// indexes as they are (3 and more, padded to a 16-bit boundary). Pixels a move skips stay 0;
// what would fall outside the image is left out. An index past the table stands for its last
// colour.
void unpack_rle8(const unsigned char* p, const unsigned char* end, QImage& image, unsigned char top) {
  const int width = image.width(), rows = image.height();
  unsigned char* const bits = image.bits();
  const qsizetype line = image.bytesPerLine();
  int x = 0, y = 0;  // y counts up from the bottom row
  // Row 0 of the file is the image's last scan line.
  unsigned char* dst = bits + (rows - 1) * line;
  // Moving to a row past the top sets `dst` to null, and that ends the loop.
  auto to_row = [&](int row) { y = row; dst = y < rows ? bits + (rows - 1 - y) * line : nullptr; };
  while (end - p >= 2 && dst) {
    const unsigned count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      if (x < width) {
        // A run is cut at the right edge, but x still advances by the full count, so pixels beyond
        // the edge are dropped rather than wrapped.
        const int n = std::min(static_cast<int>(count), width - x);
        const auto index = std::min(static_cast<unsigned char>(value), top);
        if (n <= 8) for (int i = 0; i < n; ++i) dst[x + i] = index;
        else std::memset(dst + x, index, static_cast<std::size_t>(n));
      }
      x += static_cast<int>(count);
    } else if (value == 0) {
      x = 0;
      to_row(y + 1);
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      // A move needs two more bytes; truncated data ends the unpacking.
      if (end - p < 2) return;
      x += p[0];
      to_row(y + p[1]);
      p += 2;
    } else {
      // Literal runs are padded to an even length: 5 indexes take 6 bytes, 4 take 4.
      const std::size_t padded = (value + 1u) & ~1u;
      // A truncated literal run ends the unpacking, and the pixels not yet reached stay 0.
      if (static_cast<std::size_t>(end - p) < padded) return;
      for (unsigned i = 0; i < value && x + static_cast<int>(i) < width; ++i)
        dst[x + static_cast<int>(i)] = std::min(p[i], top);
      x += static_cast<int>(value);
      p += padded;
    }
  }
}

}  // namespace

// Reads the little-endian file header and info header at their fixed offsets, accepting 8-bit
// (plain or RLE8) and 24-bit pixels. The result is registered and marked as a DIB section; any
// unsupported or inconsistent input gives null.
Bitmap* decode_bmp(const unsigned char* data, std::size_t size) {
  // Builds values byte by byte, so the host's byte order does not matter.
  auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(data[at] | data[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  // 54 bytes hold the 14-byte file header and the 40-byte info header that every field read below
  // lies in.
  if (size < 54 || data[0] != 'B' || data[1] != 'M') return nullptr;
  // Byte 10 holds where the pixels start; byte 14 holds the info header's size, which also places
  // the colour table.
  std::uint32_t offset = u32(10), header = u32(14);
  auto width = static_cast<std::int32_t>(u32(18)), height = static_cast<std::int32_t>(u32(22));
  std::uint32_t bits = u16(28), compression = u32(30), used = u32(46);
  // Run-length encoded rows are 8-bit and bottom-up.
  const bool packed = compression == run_length_8 && bits == 8 && height > 0;
  // A top-down RLE image is refused, because `packed` requires a positive height.
  if (header < 40 || (compression != BI_RGB && !packed) || width <= 0 || height == 0 ||
      width > 8192 || std::abs(height) > 8192 || (bits != 8 && bits != 24))
    return nullptr;
  bool bottom_up = height > 0;
  int rows = std::abs(height);
  // Rows are padded to 4 bytes: 10 pixels at 24 bits take 30 bytes and are stored in 32.
  std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  // For RLE data the length is not known in advance, so the unpacker checks it as it reads.
  if (offset > size || (!packed && stride * rows > size - offset)) return nullptr;
  auto* b = new Bitmap;
  b->dib_section = true;
  if (bits == 8) {
    // A count of 0 (or over 256) is taken as a full 256-entry table.
    if (used == 0 || used > 256) used = 256;
    std::size_t table_at = 14 + header;
    // The table must end before the pixels. Otherwise the unregistered Bitmap is freed here.
    if (table_at + used * 4 > offset) {
      delete b;
      return nullptr;
    }
    const SharedTable& shared = shared_table(data + table_at, used);
    b->table = shared.entries;
    b->image = QImage(width, rows, QImage::Format_Indexed8);
    b->image.setColorTable(shared.colours);
    // An index past the colour table stands for its last colour.
    const auto top = static_cast<unsigned char>(used - 1);
    if (packed) {
      b->image.fill(0);
      // The image was zeroed first, so anything the data skips or leaves out stays index 0.
      unpack_rle8(data + offset, data + size, b->image, top);
      return add(b);
    }
    for (int y = 0; y < rows; ++y) {
      const unsigned char* src = data + offset + stride * (bottom_up ? rows - 1 - y : y);
      unsigned char* dst = b->image.scanLine(y);
      // With a 256-entry table every byte is a valid index, so rows are copied as they are.
      if (top == 255) std::memcpy(dst, src, static_cast<std::size_t>(width));
      else for (int x = 0; x < width; ++x) dst[x] = std::min(src[x], top);
    }
  } else {
    b->image = QImage(width, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
      const unsigned char* src = data + offset + stride * (bottom_up ? rows - 1 - y : y);
      auto* dst = reinterpret_cast<QRgb*>(b->image.scanLine(y));
      // Each 24-bit pixel is stored as blue, green, red.
      for (int x = 0; x < width; ++x) dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
    }
  }
  return add(b);
}

}  // namespace platform::gdi

namespace platform::core {

// The first call seeds the table with the default palette's static colours, padded to 256 with
// black. make_stock is needed because no DC or stock handle may have been made yet.
const std::vector<QRgb>& system_palette() {
  auto& t = gdi::system_table();
  if (t.empty()) {
    gdi::make_stock();
    t = gdi::registry().default_palette->rgb();
    t.resize(256, qRgb(0, 0, 0));
  }
  return t;
}

void set_system_palette(const std::vector<QRgb>& table) {
  // A copy, because the table it refers to is overwritten just below.
  std::vector<QRgb> old = system_palette();
  auto& t = gdi::system_table();
  t = table;
  t.resize(256, qRgb(0, 0, 0));
  QList<QRgb> list(t.begin(), t.end());
  for (Window* w : top_level_windows()) {
    if (w->framebuffer && w->framebuffer->format() == QImage::Format_Indexed8) {
      // Only the first change since the last repaint is kept, so the palette the pixels were
      // actually drawn under is what UpdateColors later maps from.
      if (w->stale_palette.empty()) w->stale_palette = old;
      // The framebuffer's indexes stay as they are; only the colours they stand for change, so the
      // whole window is marked dirty and flushed.
      w->framebuffer->setColorTable(list);
      w->dirty |= w->framebuffer->rect();
      flush_framebuffer(w);
    }
  }
}

// Frees every DC and object, stock ones included, so all earlier handles become invalid. It clears
// the stock slots so that make_stock builds them again, and clears the system table so that
// system_palette seeds it again.
void reset_gdi() {
  auto& r = gdi::registry();
  for (gdi::Dc* dc : std::set<gdi::Dc*>(r.dcs)) delete dc;
  r.dcs.clear();
  for (gdi::Object* o : r.objects) delete o;
  r.objects.clear();
  std::fill(std::begin(r.stock), std::end(r.stock), nullptr);
  r.default_palette = nullptr;
  r.system_font = nullptr;
  r.default_bitmap = nullptr;
  gdi::system_table().clear();
}

}  // namespace platform::core

using namespace platform::gdi;

// A null hwnd gives a screen DC, which has nothing to draw on. An unknown non-null hwnd gives
// null.
HDC GetDC(HWND hwnd) {
  platform::core::Window* w = platform::core::window_from(hwnd);
  if (hwnd && !w) return nullptr;
  return reinterpret_cast<HDC>(new_dc(w, false));
}

// Memory DCs must go through DeleteDC. A window DC's drawing is merged into its top-level window
// and flushed only if the window is still registered; the DC is freed either way.
int ReleaseDC(HWND, HDC hdc) {
  Dc* dc = dc_from(hdc);
  if (!dc || dc->memory) return 0;
  if (dc->window && platform::core::window_from(platform::core::handle_of(dc->window))) {
    platform::core::Window* top = platform::core::top_level_of(dc->window);
    top->dirty |= dc->dirty;
    platform::core::redraw_mark_over(top, dc->window, dc->dirty);
    platform::core::flush_framebuffer(top);
  }
  free_dc(dc);
  return 1;
}

// Clears the pending paint and hands back a new window DC for the whole client area; the other
// PAINTSTRUCT fields stay zero.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  platform::core::Window* w = platform::core::window_from(hwnd);
  if (!w || !ps) return nullptr;
  w->needs_paint = false;
  // Only top-level windows own a framebuffer and its stale palette.
  if (!w->parent) w->stale_palette.clear();  // everything is drawn again under the palette now
  std::memset(ps, 0, sizeof *ps);
  ps->hdc = GetDC(hwnd);
  GetClientRect(hwnd, &ps->rcPaint);
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

// The given DC is ignored; the new DC starts with the 1x1 default bitmap.
HDC CreateCompatibleDC(HDC) { return reinterpret_cast<HDC>(new_dc(nullptr, true)); }

BOOL DeleteDC(HDC hdc) {
  Dc* dc = dc_from(hdc);
  if (!dc) return FALSE;
  // A window or screen DC goes through ReleaseDC, so its drawing is flushed.
  if (!dc->memory) return ReleaseDC(nullptr, hdc);
  free_dc(dc);
  return TRUE;
}

// Returns the previously selected object and keeps the `selected` counts that DeleteObject checks.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  Dc* dc = dc_from(hdc);
  Object* o = object_from(h);
  if (!dc || !o) return nullptr;
  auto swap = [&](auto*& slot) -> HGDIOBJ {
    using T = std::remove_reference_t<decltype(*slot)>;
    Object* old = slot;
    if (old) --old->selected;
    slot = static_cast<T*>(o);
    ++o->selected;
    return reinterpret_cast<HGDIOBJ>(old);
  };
  switch (o->kind) {
    case Object::Kind::bitmap:
      // Only a memory DC can hold a bitmap.
      if (!dc->memory) return nullptr;
      return swap(dc->bitmap);
    case Object::Kind::font:
      return swap(dc->font);
    case Object::Kind::brush:
      return swap(dc->brush);
    case Object::Kind::pen:
      return swap(dc->pen);
    case Object::Kind::region:
      // The region is copied into the DC's clip, so later changes to the region object do not
      // affect it. Regions are not counted as selected.
      dc->clip = static_cast<Region*>(o)->region;
      return reinterpret_cast<HGDIOBJ>(SIMPLEREGION);
    case Object::Kind::palette:
      return nullptr;  // palettes are selected with SelectPalette
  }
  return nullptr;
}

// A stock object reports success but is never freed. An object still selected into any DC is
// refused.
BOOL DeleteObject(HGDIOBJ h) {
  Object* o = object_from(h);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (o->selected > 0) return FALSE;  // still selected into a DC
  registry().objects.erase(o);
  delete o;
  return TRUE;
}

// An 8-bit display reports itself as a palette device with 256 entries.
int GetDeviceCaps(HDC hdc, int index) {
  if (!dc_from(hdc)) return 0;
  int bits = platform::backend().display_bits();
  switch (index) {
    case BITSPIXEL:
      return bits;
    case HORZRES:
      return platform::backend().screen_width();
    case VERTRES:
      return platform::backend().screen_height();
    case RASTERCAPS:
      return bits == 8 ? RC_PALETTE : 0;
    case SIZEPALETTE:
      return bits == 8 ? 256 : 0;
    default:
      return 0;
  }
}

HGDIOBJ LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT flags) {
  if (type != IMAGE_BITMAP) return nullptr;
  const platform::FileResource* res =
      platform::find_file_resource(platform::program_resources().bitmaps, name);
  if (!res) return nullptr;
  // Small pictures (digits, lamps, button faces) are drawn again and again, several times a
  // second while something plays: each is decoded once and its pixels shared by every copy
  // loaded after (a copy that is drawn into gets pixels of its own). Large ones are decoded
  // each time, so that nothing big stays in memory.
  constexpr qsizetype small_pixels = 64 * 64;
  // Keyed by resource. Kept bitmaps hold only pixels and a table, and they are never registered,
  // so no handle reaches them.
  static std::unordered_map<const platform::FileResource*, Bitmap> decoded;
  Bitmap* b = nullptr;
  if (auto it = decoded.find(res); it != decoded.end()) {
    b = add(new Bitmap);
    // QImage shares pixels on copy and detaches on the first write, which gives a drawn-into copy
    // pixels of its own.
    b->image = it->second.image;
    b->table = it->second.table;
  } else {
    b = decode_bmp(res->data, res->size);
    if (!b) return nullptr;
    // Pictures of at most 4096 pixels are kept: 32x32 is kept, but 100x50 (5000 pixels) is not.
    if (static_cast<qsizetype>(b->image.width()) * b->image.height() <= small_pixels) {
      Bitmap& kept = decoded[res];
      kept.image = b->image;
      kept.table = b->table;
    }
  }
  // This overrides decode_bmp's mark, so a bitmap from LoadBitmapA is not a DIB section, and
  // GetDIBColorTable answers 0 for it.
  b->dib_section = (flags & LR_CREATEDIBSECTION) != 0;
  return reinterpret_cast<HGDIOBJ>(b);
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  return LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
}

// The format follows the display's depth, not the DC's. An 8-bit bitmap gets a copy of the system
// palette as it is now; later palette changes do not reach it.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (!dc_from(hdc) || width <= 0 || height <= 0 || width > 16384 || height > 16384)
    return nullptr;
  auto* b = add(new Bitmap);
  if (platform::backend().display_bits() == 8) {
    b->image = platform::core::new_image(QSize(width, height), QImage::Format_Indexed8);
    const auto& t = platform::core::system_palette();
    b->image.setColorTable(QList<QRgb>(t.begin(), t.end()));
  } else {
    b->image = platform::core::new_image(QSize(width, height), QImage::Format_RGB32);
  }
  return reinterpret_cast<HGDIOBJ>(b);
}

int GetObjectA(HGDIOBJ h, int size, LPVOID out) {
  auto* b = object_as<Bitmap>(h, Object::Kind::bitmap);
  if (!b || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
  auto* bm = static_cast<BITMAP*>(out);
  // The depth is 8 for indexed images and 32 otherwise. The stride is rounded up to 4 bytes, and
  // no pixel pointer is given.
  int depth = b->image.format() == QImage::Format_Indexed8 ? 8 : 32;
  *bm = BITMAP{0, b->image.width(), b->image.height(),
               ((b->image.width() * depth + 31) / 32) * 4, 1, static_cast<WORD>(depth), nullptr};
  return sizeof(BITMAP);
}

int GetDIBits(HDC hdc, HBITMAP h, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT) {
  auto* b = object_as<Bitmap>(h, Object::Kind::bitmap);
  if (!dc_from(hdc) || !b || !info || info->bmiHeader.biSize < 40) return 0;
  const QImage& img = b->image;
  auto& hdr = info->bmiHeader;
  const bool indexed = img.format() == QImage::Format_Indexed8;
  // With no buffer, the header is filled in only if biBitCount is 0. The call answers the image
  // height either way.
  if (!bits) {  // fill in the header only
    int depth = indexed ? 8 : 32;
    if (hdr.biBitCount == 0) {
      hdr.biWidth = img.width();
      hdr.biHeight = img.height();
      hdr.biPlanes = 1;
      hdr.biBitCount = static_cast<WORD>(depth);
      hdr.biCompression = BI_RGB;
      hdr.biSizeImage = static_cast<DWORD>(((img.width() * depth + 31) / 32) * 4 * img.height());
      hdr.biClrUsed = 0;
      hdr.biClrImportant = 0;
    }
    return img.height();
  }
  if (hdr.biBitCount != 8 && hdr.biBitCount != 32) return 0;
  bool bottom_up = hdr.biHeight > 0;
  int height = img.height();
  const int width = img.width();
  // The stride follows the requested depth: width 10 at 8 bits gives 12 bytes.
  std::size_t stride = ((static_cast<std::size_t>(width) * hdr.biBitCount + 31) / 32) * 4;
  QList<QRgb> colours = img.colorTable();
  if (hdr.biBitCount == 8) {
    // The colour table goes behind the header: the bitmap's own, or the system palette.
    if (colours.isEmpty()) {
      const auto& t = platform::core::system_palette();
      colours = QList<QRgb>(t.begin(), t.end());
    }
    for (int i = 0; i < 256; ++i) {
      // A DIB section's own table is written as read, reserved bytes included; the remaining
      // entries come from `colours` with a reserved byte of 0.
      if (b->table && i < static_cast<int>(b->table->size())) {
        info->bmiColors[i] = (*b->table)[static_cast<std::size_t>(i)];
      } else {
        QRgb c = i < colours.size() ? colours[i] : 0;
        info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)),
                                     static_cast<BYTE>(qRed(c)), 0};
      }
    }
    hdr.biClrUsed = 0;
  }
  // A colour bitmap copied to 8 bits stores each colour's nearest entry, looked up once.
  std::unordered_map<QRgb, unsigned char> nearest;
  UINT done = 0;
  for (UINT i = 0; i < lines; ++i) {
    // When bottom-up, `start` counts from the image's last scan line.
    int row = static_cast<int>(start + i);  // DIB row: 0 is the bottom row when bottom-up
    if (row >= height) break;
    int y = bottom_up ? height - 1 - row : row;
    auto* dst = static_cast<unsigned char*>(bits) + stride * i;
    const unsigned char* line = img.constScanLine(y);
    const auto* line32 = reinterpret_cast<const QRgb*>(line);
    if (hdr.biBitCount == 8 && indexed) {
      std::memcpy(dst, line, static_cast<std::size_t>(width));
    } else if (hdr.biBitCount == 8) {
      for (int x = 0; x < width; ++x) {
        // Forcing the alpha to opaque lets equal colours share one cache entry.
        const QRgb c = line32[x] | 0xFF000000u;
        auto it = nearest.find(c);
        if (it == nearest.end())
          it = nearest.emplace(c, static_cast<unsigned char>(nearest_index(colours, c))).first;
        dst[x] = it->second;
      }
    } else {
      for (int x = 0; x < width; ++x) {
        // An index past the colour table reads as black.
        const QRgb c = indexed ? colours.value(line[x], 0) : line32[x];
        dst[4 * x] = static_cast<unsigned char>(qBlue(c));
        dst[4 * x + 1] = static_cast<unsigned char>(qGreen(c));
        dst[4 * x + 2] = static_cast<unsigned char>(qRed(c));
        dst[4 * x + 3] = 0;
      }
    }
    ++done;
  }
  return static_cast<int>(done);
}

// The DC is used only for its palette. The final argument is ignored, and bmiColors is always read
// as RGBQUADs.
int SetDIBits(HDC hdc, HBITMAP h, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT) {
  Dc* dc = dc_from(hdc);
  auto* b = object_as<Bitmap>(h, Object::Kind::bitmap);
  if (!dc || !b || !bits || !info) return 0;
  const auto& hdr = info->bmiHeader;
  if (hdr.biBitCount != 8 && hdr.biBitCount != 32) return 0;
  if (hdr.biWidth <= 0) return 0;
  QImage& img = b->image;
  bool bottom_up = hdr.biHeight > 0;
  int height = img.height();
  std::size_t stride = ((static_cast<std::size_t>(hdr.biWidth) * hdr.biBitCount + 31) / 32) * 4;
  // Only the columns that both the bitmap and the source have are written.
  int width = std::min<int>(img.width(), hdr.biWidth);
  // On a palette display a colour is first matched in the DC's palette, then stored as the
  // index of that colour in the system palette.
  const bool indexed = img.format() == QImage::Format_Indexed8;
  // For an RGB32 bitmap the table stays empty and store_index is never called.
  const QList<QRgb> device = indexed ? img.colorTable() : QList<QRgb>{};
  auto store_index = [&](QRgb c) {
    return dc->palette ? dc->palette->device_index(device, c)
                       : static_cast<unsigned char>(nearest_index(device, c));
  };
  auto colour_at = [&](unsigned char i) {
    const RGBQUAD& q = info->bmiColors[i];
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
  };
  // What each index of an 8-bit source stores, worked out the first time it is met.
  std::array<short, 256> stored;
  // -1 marks an index not yet worked out; short holds both it and 0 to 255.
  stored.fill(-1);
  UINT done = 0;
  for (UINT i = 0; i < lines; ++i) {
    int row = static_cast<int>(start + i);
    int rows = std::abs(hdr.biHeight);
    // Copying stops at whichever is shorter, the bitmap or the source.
    if (row >= height || row >= rows) break;
    int y = bottom_up ? height - 1 - row : row;
    const auto* src = static_cast<const unsigned char*>(bits) + stride * i;
    unsigned char* line = img.scanLine(y);
    auto* line32 = reinterpret_cast<QRgb*>(line);
    if (hdr.biBitCount == 8 && indexed) {
      for (int x = 0; x < width; ++x) {
        short& s = stored[src[x]];
        if (s < 0) s = store_index(colour_at(src[x]));
        line[x] = static_cast<unsigned char>(s);
      }
    } else if (hdr.biBitCount == 8) {
      // An 8-bit source into a colour bitmap is a plain table lookup, with no palette matching.
      for (int x = 0; x < width; ++x) line32[x] = colour_at(src[x]);
    } else {
      for (int x = 0; x < width; ++x) {
        const QRgb c = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
        if (indexed) line[x] = store_index(c);
        else line32[x] = c;
      }
    }
    ++done;
  }
  return static_cast<int>(done);
}

// Answers only for a memory DC whose bitmap is a DIB section with a kept table. It copies from
// `start` for at most `entries` colours and returns how many it copied.
UINT GetDIBColorTable(HDC hdc, UINT start, UINT entries, RGBQUAD* colors) {
  Dc* dc = dc_from(hdc);
  if (!dc || !dc->memory || !dc->bitmap || !colors || !dc->bitmap->dib_section) return 0;
  if (!dc->bitmap->table) return 0;
  const auto& t = *dc->bitmap->table;
  UINT n = 0;
  for (UINT i = start; i < t.size() && n < entries; ++i) colors[n++] = t[i];
  return n;
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  // Only version 0x300 palettes with 1 to 256 entries are accepted; the entries are copied.
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 256)
    return nullptr;
  auto* p = add(new Palette);
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return reinterpret_cast<HGDIOBJ>(p);
}

// The third argument is ignored. The counts are kept just as SelectObject keeps them.
HPALETTE SelectPalette(HDC hdc, HPALETTE h, BOOL) {
  Dc* dc = dc_from(hdc);
  auto* p = object_as<Palette>(h, Object::Kind::palette);
  if (!dc || !p) return nullptr;
  Palette* old = dc->palette;
  if (old) --old->selected;
  dc->palette = p;
  ++p->selected;
  return reinterpret_cast<HGDIOBJ>(old);
}

// Returns 0 when the system palette would not change: not an 8-bit display, the default palette,
// or a palette already realized. Otherwise the system palette becomes this palette's entries
// padded with black. Example: a 16-entry palette sets system colours 0 to 15, blacks out 16 to
// 255, and returns 16.
UINT RealizePalette(HDC hdc) {
  Dc* dc = dc_from(hdc);
  if (!dc || !dc->palette || platform::backend().display_bits() != 8) return 0;
  if (dc->palette == registry().default_palette) return 0;
  if (dc->palette->realized_in(platform::core::system_palette())) return 0;
  std::vector<QRgb> wanted = dc->palette->rgb();
  wanted.resize(256, qRgb(0, 0, 0));
  platform::core::set_system_palette(wanted);
  return static_cast<UINT>(dc->palette->entries.size());
}

BOOL UpdateColors(HDC hdc) {
  Dc* dc = dc_from(hdc);
  if (!dc || !dc->window || platform::backend().display_bits() != 8) return FALSE;
  platform::core::Window* top = platform::core::top_level_of(dc->window);
  if (!top->framebuffer) return TRUE;  // nothing drawn yet
  if (top->framebuffer->format() != QImage::Format_Indexed8) return FALSE;
  // Nothing has changed since the last repaint, so there is nothing to remap.
  if (top->stale_palette.empty()) return TRUE;  // drawn under the palette in force
  // Keep what is on the screen looking as it did under the old system palette.
  const std::vector<QRgb> old = std::move(top->stale_palette);
  top->stale_palette.clear();
  QList<QRgb> now = top->framebuffer->colorTable();
  unsigned char map[256];
  // Each old index maps to the current index nearest the colour it used to show. For example, if
  // old[5] was red and red now sits at index 40, every pixel holding 5 becomes 40.
  for (int i = 0; i < 256; ++i)
    map[i] = static_cast<unsigned char>(nearest_index(now, i < static_cast<int>(old.size()) ? old[i] : 0));
  QImage& fb = *top->framebuffer;
  for (int y = 0; y < fb.height(); ++y) {
    unsigned char* line = fb.scanLine(y);
    for (int x = 0; x < fb.width(); ++x) line[x] = map[line[x]];
  }
  // Marked dirty only; flushing is left to a later flush.
  top->dirty |= fb.rect();
  return TRUE;
}

// An index with no stock object, such as one past the slots filled by make_stock, gives null.
HGDIOBJ GetStockObject(int index) {
  make_stock();
  if (index < 0 || index >= 20) return nullptr;
  return reinterpret_cast<HGDIOBJ>(registry().stock[index]);
}
