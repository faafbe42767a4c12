// Painting the stacked panels, in true colour and on an 8-bit palette display.
#include <gtest/gtest.h>

#include "platform/layer.h"
#include "shell/console.h"
#include "support/headless.h"

namespace {

struct Face {
  const char* cd;
  const char* wave;
  const char* midi;
  int display_bits;
};

class PaintedFace : public ::testing::TestWithParam<Face> {};

TEST_P(PaintedFace, ShowsEachShownPanelAtItsTop) {
  const Face& f = GetParam();
  Headless h;
  h.backend().set_display_bits(f.display_bits);
  h.set_setting("Kelvo", "CDAudioOn", f.cd);
  h.set_setting("Kelvo", "WaveOn", f.wave);
  h.set_setting("Kelvo", "MidiOn", f.midi);
  ASSERT_TRUE(h.start());
  h.pump();
  const auto& t = console().ui.tops;
  const auto& p = console().shell.panels;
  // The mixer panel's meters, lamps and labels are drawn over it; compare its static top.
  EXPECT_TRUE(h.shows_bitmap("MIXERBMP", 0, 0, 280, 20));
  if (p.midi) {
    EXPECT_TRUE(h.shows_bitmap("MIDIBMP", 0, t.midi, 577, 50));
  }
  if (p.wave) {
    // The deck-selection lamps are drawn over it from row 40; compare its rows above them.
    EXPECT_TRUE(h.shows_bitmap("WAVEBMP", 0, t.wave, 577, 40));
  }
  if (p.cd) {
    EXPECT_TRUE(h.shows_bitmap("CDPLYBMP", 0, t.cd, 577, 130));
  }
  bool any = p.midi || p.wave || p.cd;
  EXPECT_TRUE(h.shows_bitmap(any ? "OEMLOGOBMP" : "NOLOGOBMP", 518, 60));
}

INSTANTIATE_TEST_SUITE_P(Panels, PaintedFace,
                         ::testing::Values(Face{"YES", "YES", "YES", 32},
                                           Face{"NO", "NO", "NO", 32},
                                           Face{"YES", "YES", "NO", 32},
                                           Face{"NO", "YES", "YES", 32},
                                           Face{"YES", "YES", "YES", 8},
                                           Face{"NO", "NO", "NO", 8}));

// With nothing playing and no disc, the tick draws the CD digits' dashes again; the screen has
// nothing new to show, so nothing is reported drawn and the window is not painted again.
TEST(IdleFace, TicksThatChangeNoPixelRepaintNothing) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.advance(1000);
  h.backend().framebuffer_changes.clear();
  h.advance(2000);
  EXPECT_TRUE(h.backend().framebuffer_changes.empty());
  // A change on the face is still reported, and only where it is.
  HWND window = console().shell.window;
  HDC dc = GetDC(window);
  BitBlt(dc, 10, 12, 3, 2, nullptr, 0, 0, WHITENESS);
  ReleaseDC(window, dc);
  ASSERT_EQ(h.backend().framebuffer_changes.size(), 1u);
  const RECT r = h.backend().framebuffer_changes[0].second;
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 12);
  EXPECT_EQ(r.right, 13);
  EXPECT_EQ(r.bottom, 14);
}

TEST(Palette, IsMadeFromTheMixerBitmapsColourTable) {
  Headless h;
  h.backend().set_display_bits(8);
  ASSERT_TRUE(h.start());
  const QImage& fb = h.framebuffer();
  ASSERT_EQ(fb.format(), QImage::Format_Indexed8);
  QImage mixer = resource_image("MIXERBMP");
  ASSERT_FALSE(mixer.isNull());
  // Every colour of the mixer bitmap is in the realized system palette.
  QList<QRgb> table = fb.colorTable();
  for (int y = 0; y < mixer.height(); y += 7)
    for (int x = 0; x < mixer.width(); x += 7)
      EXPECT_TRUE(table.contains(mixer.pixel(x, y) | 0xFF000000u)) << x << "," << y;
}

// On a palette display, another window's palette changes what every index shows; the console
// realizes its own palette again and repaints.
TEST(Palette, AnotherWindowsPaletteIsUndoneOnPaletteChanged) {
  Headless h;
  h.backend().set_display_bits(8);
  ASSERT_TRUE(h.start());
  h.pump();
  ASSERT_TRUE(h.shows_bitmap("WAVEBMP", 0, 159, 577, 40));  // above the deck lamps

  // Another program realizes a palette of greys.
  std::vector<unsigned char> block(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  auto* grey = reinterpret_cast<LOGPALETTE*>(block.data());
  grey->palVersion = 0x300;
  grey->palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    grey->palPalEntry[i] = PALETTEENTRY{BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
  HPALETTE other = CreatePalette(grey);
  HDC screen = GetDC(nullptr);
  SelectPalette(screen, other, FALSE);
  RealizePalette(screen);
  ReleaseDC(nullptr, screen);
  EXPECT_FALSE(h.shows_bitmap("WAVEBMP", 0, 159, 577, 111));

  // The system tells every window; the console's own change is ignored, another's is not.
  SendMessageA(h.window(), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(h.window()), 0);
  EXPECT_FALSE(h.shows_bitmap("WAVEBMP", 0, 159, 577, 111));
  SendMessageA(h.window(), WM_PALETTECHANGED, 0, 0);
  h.pump();
  EXPECT_TRUE(h.shows_bitmap("WAVEBMP", 0, 159, 577, 40));
  EXPECT_EQ(SendMessageA(h.window(), WM_QUERYNEWPALETTE, 0, 0), 1);
}

// A bitmap set through a palette on a palette display stores the indices of the device colours
// in force when it is set: the same colours through the same palette land elsewhere once
// another palette is realized.
TEST(Palette, BitmapsAreMatchedToTheDeviceColoursInForce) {
  Headless h;
  h.backend().set_display_bits(8);
  auto make_palette = [](std::vector<PALETTEENTRY> entries) {
    std::vector<unsigned char> block(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(entries.size());
    std::copy(entries.begin(), entries.end(), lp->palPalEntry);
    return CreatePalette(lp);
  };
  const PALETTEENTRY black{0, 0, 0, 0}, red{255, 0, 0, 0}, green{0, 255, 0, 0}, blue{0, 0, 255, 0};
  HPALETTE own = make_palette({red, green, blue});
  // A four-pixel 8-bit picture: red, green, blue, and a near red that the palette makes red.
  std::vector<unsigned char> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
  info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  info->bmiColors[7] = RGBQUAD{0, 0, 255, 0};
  info->bmiColors[8] = RGBQUAD{0, 255, 0, 0};
  info->bmiColors[9] = RGBQUAD{255, 0, 0, 0};
  info->bmiColors[10] = RGBQUAD{12, 8, 240, 0};
  const unsigned char bits[4] = {7, 8, 9, 10};

  struct Case {
    std::vector<PALETTEENTRY> device;
    std::vector<unsigned char> indices;
  };
  for (const Case& c : {Case{{black, red, green, blue}, {1, 2, 3, 1}},
                        Case{{blue, green, red, black}, {2, 1, 0, 2}},
                        Case{{black, red, green, blue}, {1, 2, 3, 1}}}) {
    HDC screen = GetDC(nullptr);
    HPALETTE device = make_palette(c.device);
    HPALETTE previous_device = SelectPalette(screen, device, FALSE);
    RealizePalette(screen);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 1);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    HPALETTE previous_own = SelectPalette(dc, own, FALSE);
    EXPECT_EQ(SetDIBits(dc, bitmap, 0, 1, bits, info, DIB_RGB_COLORS), 1);
    // Read back as 8-bit indices.
    std::vector<unsigned char> out_block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* out_info = reinterpret_cast<BITMAPINFO*>(out_block.data());
    out_info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    unsigned char out[4] = {};
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 1, out, out_info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4), c.indices);
    SelectPalette(dc, previous_own, FALSE);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    SelectPalette(screen, previous_device, FALSE);
    ReleaseDC(nullptr, screen);
    DeleteObject(device);
  }
  DeleteObject(own);
}

TEST(Paint, AHiddenPanelIsNotDrawnAndTheFaceEndsAtTheFoot) {
  Headless h;
  h.set_setting("Kelvo", "WaveOn", "NO");
  ASSERT_TRUE(h.start());
  h.pump();
  EXPECT_EQ(h.framebuffer().height(), 289);
  EXPECT_TRUE(h.shows_bitmap("CDPLYBMP", 0, 159, 577, 130));
  EXPECT_FALSE(h.shows_bitmap("WAVEBMP", 0, 159, 577, 111));
}

// A window's framebuffer is made when it is first drawn on, not with the window: at the size
// the window has by then, black where nothing was drawn.
TEST(Paint, AWindowsFramebufferIsMadeAtItsFirstDrawingAtItsSizeThen) {
  Headless h;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "FramebufferTest";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND w = CreateWindowExA(0, "FramebufferTest", "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(platform::framebuffer(w), nullptr);
  SetWindowPos(w, nullptr, 0, 0, 140, 70, SWP_NOMOVE | SWP_NOZORDER);
  HDC dc = GetDC(w);
  BitBlt(dc, 10, 12, 3, 2, nullptr, 0, 0, WHITENESS);
  ReleaseDC(w, dc);
  const QImage* fb = platform::framebuffer(w);
  ASSERT_NE(fb, nullptr);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(fb->size(), QSize(client.right, client.bottom));
  EXPECT_GT(client.right, 100);
  EXPECT_EQ(fb->pixel(10, 12) | 0xFF000000u, 0xFFFFFFFFu);
  EXPECT_EQ(fb->pixel(13, 12) | 0xFF000000u, 0xFF000000u);
  EXPECT_EQ(fb->pixel(client.right - 1, client.bottom - 1) | 0xFF000000u, 0xFF000000u);
  DestroyWindow(w);
}

}  // namespace

// The whole face on a palette display, index for index and with the colour table in force, is
// the one on record (tests/shell/face_8bit.png), on the first paint and on every repaint after:
// what the palette matching remembers between frames must not change a pixel.
TEST(Paint, TheFaceOnAPaletteDisplayIsTheOneOnRecord) {
  const std::string record = std::string(KELVOX_SOURCE_DIR) + "/tests/shell/face_8bit.png";
  const QImage expected(QString::fromStdString(record));
  ASSERT_FALSE(expected.isNull()) << record;
  ASSERT_EQ(expected.format(), QImage::Format_Indexed8);
  Headless h;
  h.backend().set_display_bits(8);
  ASSERT_TRUE(h.start());
  h.pump();
  for (int paint = 0; paint < 3; ++paint) {
    if (paint > 0) {
      InvalidateRect(h.window(), nullptr, FALSE);
      h.pump();
    }
    const QImage& fb = h.framebuffer();
    ASSERT_EQ(fb.format(), QImage::Format_Indexed8);
    ASSERT_EQ(fb.size(), expected.size());
    ASSERT_EQ(fb.colorTable(), expected.colorTable());
    int differing = 0;
    QPoint first;
    for (int y = 0; y < fb.height(); ++y)
      for (int x = 0; x < fb.width(); ++x)
        if (fb.constScanLine(y)[x] != expected.constScanLine(y)[x] && differing++ == 0)
          first = QPoint(x, y);
    if (differing) {
      const auto out = std::filesystem::temp_directory_path() / "face_8bit.actual.png";
      fb.save(QString::fromStdString(out.string()));
      ADD_FAILURE() << differing << " pixels differ on paint " << paint << ", the first at "
                    << first.x() << "," << first.y() << "; this paint is in " << out;
      return;
    }
  }
}
