/*
 * Runs the console in the headless platform backend for tests. The constructor makes a fresh
 * temporary folder, installs the backend, resets the console and points the settings and MCI
 * recordings there; the destructor undoes this and deletes the folder. Input helpers inject mouse
 * and key events and then pump them through one dispatcher that hands each message to
 * shell::dispatch. Face checks turn bitmap resources into RGB32 images and compare them pixel by
 * pixel with the window's framebuffer, skipping what child buttons cover. Settings are read and
 * written as profile strings, in kelvox.ini unless another file is named.
 */
#include "support/headless.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "shell/console.h"
#include "shell/shell.h"
#include "ui/ui_state.h"

namespace {

// mkdtemp replaces the trailing XXXXXX in the buffer itself and returns null on failure, in which
// case an empty path is returned.
std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvox-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

// The dispatcher is built once and lives for the whole run, so the reference handed to advance and
// pump stays valid across tests.
const platform::Dispatcher& console_dispatcher() {
  static const platform::Dispatcher d = [](MSG& msg) { shell::dispatch(msg); };
  return d;
}

}  // namespace

// folder_ is declared before backend_, so the folder exists before the settings and recording
// folders are pointed into it; recordings land in a subfolder and go with it.
Headless::Headless() : folder_(make_temp_folder()) {
  backend_ = &platform::install_headless_backend();
  reset_console();
  platform::set_settings_folder(folder_.string());
  mci::set_recording_folder((folder_ / "recordings").string());
}

// Both folders are cleared before the temporary folder is removed. The error_code overload keeps a
// failed removal from throwing out of the destructor.
Headless::~Headless() {
  platform::reset();
  reset_console();
  platform::set_settings_folder("");
  mci::set_recording_folder("");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// GetModuleHandleA(nullptr) is the running executable's module, the one whose resources the
// console and resource_image load.
bool Headless::start(int show) {
  return shell::start(GetModuleHandleA(nullptr), show);
}

void Headless::advance(std::uint32_t ms) { backend_->advance(ms, console_dispatcher()); }

void Headless::pump() { backend_->pump(console_dispatcher()); }

bool Headless::quit(int* exit_code) const { return platform::quit_posted(exit_code); }

void Headless::press(int x, int y) {
  platform::mouse_event(window(), WM_LBUTTONDOWN, x, y);
  pump();
}

void Headless::move(int x, int y) {
  platform::mouse_event(window(), WM_MOUSEMOVE, x, y);
  pump();
}

void Headless::release(int x, int y) {
  platform::mouse_event(window(), WM_LBUTTONUP, x, y);
  pump();
}

// Each half pumps on its own, so the console sees the press handled before the release arrives.
void Headless::click(int x, int y) {
  press(x, y);
  release(x, y);
}

// Down and up are queued together and handled in one pump; Alt and other modifiers travel with
// both events.
void Headless::key(int virtual_key, unsigned modifiers) {
  platform::key_event(window(), WM_KEYDOWN, virtual_key, modifiers);
  platform::key_event(window(), WM_KEYUP, virtual_key, modifiers);
  pump();
}

HWND Headless::window() const { return console().shell.window; }

RECT Headless::window_rect() const {
  RECT r{};
  GetWindowRect(window(), &r);
  return r;
}

// When the window has no framebuffer, a static null image is returned so the reference stays
// valid; its width and height are 0.
const QImage& Headless::framebuffer() const {
  static const QImage none;
  const QImage* fb = platform::framebuffer(window());
  return fb ? *fb : none;
}

// Forcing the alpha byte to opaque makes results comparable with qRgb values whatever alpha the
// framebuffer stores.
QRgb Headless::pixel(int x, int y) const { return framebuffer().pixel(x, y) | 0xFF000000u; }

QImage resource_image(LPCSTR name) {
  HGDIOBJ bitmap = LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0,
                              LR_CREATEDIBSECTION);
  if (!bitmap) return QImage();
  // The bitmap is selected into a memory DC so that GetDIBits can read it; GetObjectA supplies its
  // width and height.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  // Read it back through a 32-bit DIB: the colours as drawn.
  QImage out(info.bmWidth, info.bmHeight, QImage::Format_RGB32);
  // Zero-initialised, so fields not set below, such as biCompression, stay 0 (BI_RGB); room for a
  // full colour table follows the header.
  std::vector<unsigned char> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bi = reinterpret_cast<BITMAPINFO*>(header.data());
  bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi->bmiHeader.biWidth = info.bmWidth;
  // A negative height asks for top-down rows, so row 0 of bits is the top row, as in QImage.
  bi->bmiHeader.biHeight = -info.bmHeight;
  bi->bmiHeader.biPlanes = 1;
  bi->bmiHeader.biBitCount = 32;
  std::vector<unsigned char> bits(static_cast<std::size_t>(info.bmWidth) * info.bmHeight * 4);
  GetDIBits(dc, bitmap, 0, info.bmHeight, bits.data(), bi, DIB_RGB_COLORS);
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) {
      const unsigned char* p = &bits[(static_cast<std::size_t>(y) * info.bmWidth + x) * 4];
      // 32-bit DIB pixels are stored blue, green, red, unused, hence the reversed order.
      out.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
  // The previous object is selected back before the bitmap is deleted, since a bitmap still
  // selected into a DC should not be deleted.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

namespace {
::testing::AssertionResult compare(const QImage& fb, const QImage& expected, const std::string& label,
                                   int x, int y, int width, int height,
                                   const std::vector<QRect>& covered);
}

::testing::AssertionResult Headless::shows_face(int id, int x, int y) const {
  // A button's face covers the whole button, so nothing is excluded from the comparison.
  QImage expected = resource_image(MAKEINTRESOURCEA(id));
  if (expected.isNull()) return ::testing::AssertionFailure() << "no bitmap " << id;
  return compare(framebuffer(), expected, std::to_string(id), x, y, expected.width(),
                 expected.height(), {});
}

::testing::AssertionResult Headless::shows_bitmap(LPCSTR name, int x, int y, int width,
                                                  int height) const {
  QImage expected = resource_image(name);
  // Integer resource ids are labelled by their number, named resources by the name.
  std::string label = IS_INTRESOURCE(name)
                          ? std::to_string(LOWORD(reinterpret_cast<std::uintptr_t>(name)))
                          : std::string(name);
  if (expected.isNull()) return ::testing::AssertionFailure() << "no bitmap " << label;
  if (width < 0) width = expected.width();
  if (height < 0) height = expected.height();
  const QImage& fb = framebuffer();
  // The child buttons cover parts of the panels; only what is not under one is compared.
  std::vector<QRect> covered;
  auto& b = console().ui.buttons;
  // Button rows without a window are skipped; a row's screen rectangle is moved into the console's
  // client coordinates so that it matches framebuffer positions.
  auto cover = [&](const ui::ButtonRow& row) {
    if (!row.window) return;
    RECT r;
    GetWindowRect(row.window, &r);
    POINT p{r.left, r.top};
    ScreenToClient(window(), &p);
    covered.push_back(QRect(p.x, p.y, r.right - r.left, r.bottom - r.top));
  };
  cover(b.minimize);
  cover(b.close);
  for (const auto& row : b.mixer) cover(row);
  for (const auto& row : b.midi) cover(row);
  for (const auto& row : b.wave) cover(row);
  for (const auto& row : b.cd) cover(row);
  return compare(fb, expected, label, x, y, width, height, covered);
}

namespace {
::testing::AssertionResult compare(const QImage& fb, const QImage& expected, const std::string& label,
                                   int x, int y, int width, int height,
                                   const std::vector<QRect>& covered) {
  // Pixels outside the framebuffer count as differing but never set first; covered pixels are
  // skipped. Example: a 10x10 bitmap at x 572 on a 577-wide face has its last 5 columns outside,
  // 50 differing pixels, even if the rest matches.
  int differing = 0;
  QPoint first;
  for (int yy = 0; yy < height; ++yy)
    for (int xx = 0; xx < width; ++xx) {
      if (x + xx >= fb.width() || y + yy >= fb.height()) {
        ++differing;
        continue;
      }
      if (std::any_of(covered.begin(), covered.end(),
                      [&](const QRect& r) { return r.contains(x + xx, y + yy); }))
        continue;
      QRgb want = expected.pixel(xx, yy) | 0xFF000000u;
      QRgb got = fb.pixel(x + xx, y + yy) | 0xFF000000u;
      if (want != got) {
        if (!differing) first = QPoint(xx, yy);
        ++differing;
      }
    }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "bitmap " << label << " at (" << x << ", " << y << "): " << differing << " of "
         << width * height << " pixels differ, the first at (" << first.x() << ", " << first.y()
         << ")";
}

}  // namespace

// A missing key gives the empty default; values are cut to fit the 1024-byte buffer.
std::string Headless::setting(const char* section, const char* key, const char* file) const {
  char value[1024];
  GetPrivateProfileStringA(section, key, "", value, sizeof value, file);
  return value;
}

void Headless::set_setting(const char* section, const char* key, const char* value,
                           const char* file) {
  // Called before start, this seeds the file the console reads at start-up.
  WritePrivateProfileStringA(section, key, value, file);
}
