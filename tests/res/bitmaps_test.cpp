// Every bitmap the console draws is in the program at its size, sharing one colour table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/gdi/gdi_internal.h"
#include "support/headless.h"

namespace {

// One manifest line: a resource name followed by the bitmap's width and height.
struct Entry {
  std::string name;
  int width, height;
};

// Lines that do not parse as a name and two integers are skipped. A missing manifest gives an
// empty list, which the size assertion then rejects.
std::vector<Entry> manifest() {
  std::ifstream in(std::string(KELVOX_SOURCE_DIR) + "/src/res/bitmaps/manifest.txt");
  std::vector<Entry> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Entry e;
    if (fields >> e.name >> e.width >> e.height) out.push_back(e);
  }
  return out;
}

LPCSTR resource_name(const std::string& name) {
  // An all-digit name becomes an integer resource id. Any other name is returned as a pointer into
  // the caller's string, which must outlive its use.
  bool numbered = std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
  return numbered ? MAKEINTRESOURCEA(std::stoi(name)) : name.c_str();
}

TEST(Bitmaps, EveryNamedBitmapLoadsAtItsSizeWithTheMixerColourTable) {
  Headless h;
  auto entries = manifest();
  // More than 140 entries guards against a missing or truncated manifest.
  ASSERT_GT(entries.size(), 140u);
  std::vector<RGBQUAD> mixer_table(256);
  HDC dc = CreateCompatibleDC(nullptr);
  {
    // MIXERBMP's colour table is the reference that every other bitmap must equal.
    HGDIOBJ mixer = LoadImageA(nullptr, "MIXERBMP", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_NE(mixer, nullptr);
    HGDIOBJ previous = SelectObject(dc, mixer);
    // GetDIBColorTable reads from the bitmap selected into the DC and returns how many entries it
    // copied. A full 256-entry table is required.
    ASSERT_EQ(GetDIBColorTable(dc, 0, 256, mixer_table.data()), 256u);
    // The previous object is selected back before the bitmap is deleted, so it is not deleted
    // while still selected.
    SelectObject(dc, previous);
    DeleteObject(mixer);
  }
  for (const Entry& e : entries) {
    HGDIOBJ bitmap = LoadImageA(nullptr, resource_name(e.name), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr) << e.name;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, e.width) << e.name;
    EXPECT_EQ(info.bmHeight, e.height) << e.name;
    HGDIOBJ previous = SelectObject(dc, bitmap);
    std::vector<RGBQUAD> table(256);
    EXPECT_EQ(GetDIBColorTable(dc, 0, 256, table.data()), 256u) << e.name;
    // The whole 256-entry table is compared byte for byte.
    EXPECT_EQ(std::memcmp(table.data(), mixer_table.data(), 256 * sizeof(RGBQUAD)), 0) << e.name;
    SelectObject(dc, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
}

// A small bitmap is decoded once and shared; drawing into one loaded copy leaves the copies
// loaded after it as the resource is.
TEST(Bitmaps, DrawingIntoALoadedCopyLeavesTheNextCopyAsTheResourceIs) {
  Headless h;
  const QImage original = resource_image("OEMLOGOBMP");
  ASSERT_FALSE(original.isNull());
  QImage black(original.size(), original.format());
  black.fill(Qt::black);
  // The logo must not already be all black, or the check below could not tell the copies apart.
  ASSERT_NE(original, black);  // so that the blackness drawn below shows
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ first = LoadImageA(nullptr, "OEMLOGOBMP", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(first, nullptr);
  HGDIOBJ previous = SelectObject(dc, first);
  // BLACKNESS uses no source, so a null source DC is passed. This blackens the first loaded copy.
  BitBlt(dc, 0, 0, original.width(), original.height(), nullptr, 0, 0, BLACKNESS);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(first);
  // A fresh read of the resource still equals the original, despite the drawing into the first
  // copy.
  EXPECT_EQ(resource_image("OEMLOGOBMP"), original);
}

std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file. A missing file gives an empty vector.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The program carries its bitmaps run-length encoded: each one, read from the program, has the
// very indexes of its file in the source tree.
TEST(Bitmaps, EveryBitmapInTheProgramHasItsFilesPixels) {
  Headless h;
  for (const Entry& e : manifest()) {
    const auto bytes = file_bytes(std::string(KELVOX_SOURCE_DIR) + "/src/res/bitmaps/" + e.name + ".bmp");
    platform::gdi::Bitmap* file = platform::gdi::decode_bmp(bytes.data(), bytes.size());
    ASSERT_NE(file, nullptr) << e.name;
    HGDIOBJ loaded = LoadImageA(nullptr, resource_name(e.name), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_NE(loaded, nullptr) << e.name;
    // Handles from LoadImageA are Bitmap pointers here, so the pixel indexes can be compared
    // directly with the decoded source file.
    EXPECT_EQ(reinterpret_cast<platform::gdi::Bitmap*>(loaded)->image, file->image) << e.name;
    DeleteObject(loaded);
    DeleteObject(reinterpret_cast<HGDIOBJ>(file));
  }
}

// A 4x3 8-bit bitmap with a 3-colour table, its rows run-length encoded as `runs`.
std::vector<unsigned char> rle8_file(const std::vector<unsigned char>& runs) {
  // A 54-byte header (14-byte file header plus 40-byte info header) and a 12-byte table of three
  // 4-byte colours. The colours are left zero because only indexes are checked.
  std::vector<unsigned char> f(54 + 12);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  // The pixels start right after the header and colour table, at 66.
  put32(10, 54 + 12);
  put32(14, 40);
  put32(18, 4);
  // A positive height of 3 means the rows are stored bottom-up.
  put32(22, 3);
  f[26] = 1;
  f[28] = 8;
  put32(30, 1);  // BI_RLE8
  put32(46, 3);  // colours used
  f.insert(f.end(), runs.begin(), runs.end());
  // The file size is written last, once the runs have been appended.
  put32(2, static_cast<std::uint32_t>(f.size()));
  return f;
}

// Rows bottom-up; what no run reaches stays 0, an index past the table is its last colour, and
// nothing is written outside the bitmap.
TEST(Bitmaps, RunLengthEncodedRowsUnpack) {
  Headless h;
  struct Case {
    const char* what;
    std::vector<unsigned char> runs;
    const char* rows;  // top row first, one digit a pixel
  };
  // Tracing the first case: (4,1) fills the bottom row with 1, and (0,0) ends the row. (2,2)(2,1)
  // gives 2211 on the middle row, then (0,0) again. (1,2)(3,0) gives 2000 on top, and (0,1) ends
  // the bitmap. In the fourth case, (0,2,2,1) moves the pen right 2 and up 1 from x=1, so the next
  // 2 lands at x=3 on the middle row.
  const Case cases[] = {
      {"runs and row ends", {4, 1, 0, 0, 2, 2, 2, 1, 0, 0, 1, 2, 3, 0, 0, 1}, "2000" "2211" "1111"},
      {"a run past the row's end is cut", {9, 1, 0, 1}, "0000" "0000" "1111"},
      {"indexes as they are, padded", {0, 3, 1, 2, 1, 0, 1, 2, 0, 1}, "0000" "0000" "1212"},
      {"a move skips pixels", {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, "0000" "0002" "1000"},
      {"an index past the table", {2, 7, 0, 1}, "0000" "0000" "2200"},
      {"data that ends early", {4, 1, 0}, "0000" "0000" "1111"},
      {"rows past the top are left out", {0, 0, 0, 0, 0, 0, 4, 1, 0, 1}, "0000" "0000" "0000"},
  };
  for (const Case& c : cases) {
    const auto file = rle8_file(c.runs);
    platform::gdi::Bitmap* b = platform::gdi::decode_bmp(file.data(), file.size());
    ASSERT_NE(b, nullptr) << c.what;
    std::string got;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) got += static_cast<char>('0' + b->image.pixelIndex(x, y));
    EXPECT_EQ(got, c.rows) << c.what;
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
  }
}

TEST(Bitmaps, ThePanelsTheCursorAndTheIconAreThere) {
  Headless h;
  struct Size {
    const char* name;
    int width, height;
  };
  // These sizes are fixed here, independent of the manifest.
  for (Size s : {Size{"MIXERBMP", 577, 109}, Size{"MIDIBMP", 577, 51}, Size{"WAVEBMP", 577, 112},
                 Size{"CDPLYBMP", 577, 131}, Size{"OEMLOGOBMP", 50, 35}, Size{"NOLOGOBMP", 50, 35}}) {
    QImage image = resource_image(s.name);
    EXPECT_EQ(image.width(), s.width) << s.name;
    EXPECT_EQ(image.height(), s.height) << s.name;
  }
  // The cursor is looked up by numeric id and the icon by name.
  EXPECT_NE(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(275)), nullptr);
  EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), "KELVOICON"), nullptr);
}

}  // namespace
