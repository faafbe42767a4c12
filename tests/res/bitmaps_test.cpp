// Every bitmap the console draws is in the program at its size, sharing one colour table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/headless.h"

namespace {

struct Entry {
  std::string name;
  int width, height;
};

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
  bool numbered = std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
  return numbered ? MAKEINTRESOURCEA(std::stoi(name)) : name.c_str();
}

TEST(Bitmaps, EveryNamedBitmapLoadsAtItsSizeWithTheMixerColourTable) {
  Headless h;
  auto entries = manifest();
  ASSERT_GT(entries.size(), 140u);
  std::vector<RGBQUAD> mixer_table(256);
  HDC dc = CreateCompatibleDC(nullptr);
  {
    HGDIOBJ mixer = LoadImageA(nullptr, "MIXERBMP", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_NE(mixer, nullptr);
    HGDIOBJ previous = SelectObject(dc, mixer);
    ASSERT_EQ(GetDIBColorTable(dc, 0, 256, mixer_table.data()), 256u);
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
  ASSERT_NE(original, black);  // so that the blackness drawn below shows
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ first = LoadImageA(nullptr, "OEMLOGOBMP", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(first, nullptr);
  HGDIOBJ previous = SelectObject(dc, first);
  BitBlt(dc, 0, 0, original.width(), original.height(), nullptr, 0, 0, BLACKNESS);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(first);
  EXPECT_EQ(resource_image("OEMLOGOBMP"), original);
}

TEST(Bitmaps, ThePanelsTheCursorAndTheIconAreThere) {
  Headless h;
  struct Size {
    const char* name;
    int width, height;
  };
  for (Size s : {Size{"MIXERBMP", 577, 109}, Size{"MIDIBMP", 577, 51}, Size{"WAVEBMP", 577, 112},
                 Size{"CDPLYBMP", 577, 131}, Size{"OEMLOGOBMP", 50, 35}, Size{"NOLOGOBMP", 50, 35}}) {
    QImage image = resource_image(s.name);
    EXPECT_EQ(image.width(), s.width) << s.name;
    EXPECT_EQ(image.height(), s.height) << s.name;
  }
  EXPECT_NE(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(275)), nullptr);
  EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), "KELVOICON"), nullptr);
}

}  // namespace
