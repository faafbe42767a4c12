// The program's resource script as the layer reads it: bitmaps, icons and cursors as embedded
// files, and accelerator tables, menus and strings as data. The program defines
// platform::program_resources(); the layer's Load* calls look things up there.
#pragma once

#include <cstddef>
#include <span>

#include "platform/win32.h"

namespace platform {

// A resource is named either by a string or by a number; `name` is null for numbered ones.
struct ResourceName {
  const char* name;
  int id;
};

struct FileResource {
  ResourceName key;
  const unsigned char* data;
  std::size_t size;
  int hotspot_x = 0;  // cursors only
  int hotspot_y = 0;
};

struct AcceleratorResource {
  int id;
  std::span<const ACCEL> entries;
};

struct StringResource {
  int id;
  const char* text;
};

// A menu as a flat list: a popup opens a level, an end closes it.
struct MenuItemResource {
  enum Kind { item, popup, separator, end } kind;
  int id;
  const char* text;
};

struct MenuResource {
  int id;
  std::span<const MenuItemResource> items;
};

// A dialog template: the dialog's caption, place and size in dialog units (of its font), style
// and font, and its controls in order (the order is the tab order and the z-order).
struct DialogItemResource {
  const char* class_name;  // "BUTTON", "EDIT", "STATIC", "LISTBOX" or "COMBOBOX"
  const char* text;
  int id;
  int x, y, cx, cy;  // dialog units
  DWORD style;
};

struct DialogResource {
  int id;
  const char* caption;
  int x, y, cx, cy;  // dialog units
  DWORD style;
  int font_points;
  const char* font_face;
  std::span<const DialogItemResource> items;
};

struct ResourceScript {
  std::span<const FileResource> bitmaps;
  std::span<const FileResource> icons;
  std::span<const FileResource> cursors;
  std::span<const AcceleratorResource> accelerators;
  std::span<const StringResource> strings;
  std::span<const MenuResource> menus;
  std::span<const DialogResource> dialogs;
};

// Defined by the program (its resource script).
const ResourceScript& program_resources();

// Finds a file resource by string name (case-insensitive) or by MAKEINTRESOURCEA id.
const FileResource* find_file_resource(std::span<const FileResource> table, LPCSTR name);

}  // namespace platform
