// Menus from the resource script, their check marks, and pop-up menus.
#include <memory>
#include <set>

#include "platform/core/internal.h"
#include "platform/resources.h"

namespace platform::core {
namespace {

// Declared ahead so that MenuItem can own its sub-menu through a unique_ptr while Menu holds its
// items by value.
struct Menu;

// One entry as read from the resource: a command, a separator or a pop-up. Only a pop-up gets a
// submenu, and that sub-menu is destroyed along with its item.
struct MenuItem {
  MenuResourceKind kind;
  int id = 0;
  std::string text;
  bool checked = false;
  bool grayed = false;
  std::unique_ptr<Menu> submenu;
};

struct Menu {
  std::vector<MenuItem> items;
};

// Menus handed out by LoadMenuA and not yet destroyed. DestroyMenu accepts only these, and it
// frees the whole tree below each one.
std::set<Menu*>& root_menus() {
  static std::set<Menu*> menus;
  return menus;
}

// Every menu reachable from a root, sub-menus included. A handle counts as a menu only while its
// pointer is in this set, so a stale or foreign HMENU is only compared, never followed.
std::set<Menu*>& live_menus() {
  static std::set<Menu*> menus;
  return menus;
}

Menu* menu_from(HMENU h) {
  auto* m = reinterpret_cast<Menu*>(h);
  return live_menus().count(m) ? m : nullptr;
}

// Registers the menu and, recursively, each sub-menu, so that handles from GetSubMenu resolve
// through menu_from as well.
void track(Menu* m) {
  live_menus().insert(m);
  for (auto& item : m->items)
    if (item.submenu) track(item.submenu.get());
}

// Undoes track for the whole tree before it is deleted, so that no handle into freed memory still
// resolves.
void untrack(Menu* m) {
  live_menus().erase(m);
  for (auto& item : m->items)
    if (item.submenu) untrack(item.submenu.get());
}

// By position it indexes only this menu, without descending, and gives null when out of range. By
// command it searches depth-first through sub-menus and returns the first command item with that
// id in resource order. Pop-ups never match by command.
MenuItem* find_item(Menu* m, UINT item, UINT flags) {
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (auto& i : m->items) {
    if (i.kind == MenuResourceKind::item && static_cast<UINT>(i.id) == item) return &i;
    if (i.submenu)
      if (MenuItem* found = find_item(i.submenu.get(), item, flags)) return found;
  }
  return nullptr;
}

}  // namespace
}  // namespace platform::core

using namespace platform::core;

// Rebuilds the tree from flat records, with `open` as a stack of the menus being filled. For
// example, popup File, item 101, end, item 102 puts 101 under File and 102 at the root. Only
// integer resource names are accepted; anything else or an unknown id gives null.
HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = LOWORD(reinterpret_cast<std::uintptr_t>(name));
  for (const auto& res : platform::program_resources().menus) {
    if (res.id != id) continue;
    auto root = std::make_unique<Menu>();
    std::vector<Menu*> open{root.get()};
    for (const auto& r : res.items) {
      switch (r.kind) {
        case MenuResourceKind::popup: {
          MenuItem item{r.kind, 0, r.text ? r.text : "", false, false, std::make_unique<Menu>()};
          Menu* sub = item.submenu.get();
          open.back()->items.push_back(std::move(item));
          open.push_back(sub);
          break;
        }
        case MenuResourceKind::end:
          // An unmatched end record never pops the root, so extra ones are ignored.
          if (open.size() > 1) open.pop_back();
          break;
        default:
          open.back()->items.push_back(MenuItem{r.kind, r.id, r.text ? r.text : "", false, false, nullptr});
          break;
      }
    }
    Menu* m = root.release();
    track(m);
    root_menus().insert(m);
    return reinterpret_cast<HMENU>(m);
  }
  return nullptr;
}

// Gives null for a command or separator, whose submenu is empty. The returned handle stays owned
// by the parent menu and cannot be passed to DestroyMenu.
HMENU GetSubMenu(HMENU h, int position) {
  Menu* m = menu_from(h);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
  return reinterpret_cast<HMENU>(m->items[position].submenu.get());
}

// Returns the previous state as MF_CHECKED or MF_UNCHECKED, or -1 when the menu or item is not
// found. Any flags without MF_CHECKED uncheck the item.
DWORD CheckMenuItem(HMENU h, UINT item, UINT flags) {
  Menu* m = menu_from(h);
  MenuItem* i = m ? find_item(m, item, flags) : nullptr;
  if (!i) return static_cast<DWORD>(-1);
  DWORD previous = i->checked ? MF_CHECKED : MF_UNCHECKED;
  i->checked = (flags & MF_CHECKED) != 0;
  return previous;
}

// Only the MF_GRAYED bit grays the item; any other flags clear it. The previous state is returned
// as MF_GRAYED or MF_ENABLED, or -1 when not found.
UINT EnableMenuItem(HMENU h, UINT item, UINT flags) {
  Menu* m = menu_from(h);
  MenuItem* i = m ? find_item(m, item, flags) : nullptr;
  if (!i) return static_cast<UINT>(-1);
  UINT previous = i->grayed ? MF_GRAYED : MF_ENABLED;
  i->grayed = (flags & MF_GRAYED) != 0;
  return previous;
}

// Passes only the menu's own items to the backend, flattened. With TPM_RETURNCMD the chosen id is
// returned (0 when dismissed); otherwise the id reaches the owner later as a posted WM_COMMAND.
BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  Menu* m = menu_from(h);
  if (!m || !IsWindow(owner)) return FALSE;
  platform::PopupMenu shown;
  shown.owner = owner;
  shown.anchor = POINT{x, y};
  shown.flags = flags;
  for (const auto& i : m->items) {
    platform::PopupMenuItem item;
    item.id = i.id;
    item.text = i.text;
    item.checked = i.checked;
    item.grayed = i.grayed;
    item.separator = i.kind == MenuResourceKind::separator;
    shown.items.push_back(item);
  }
  int chosen = platform::backend().track_popup_menu(shown);
  if (flags & TPM_RETURNCMD) return chosen;
  if (chosen) PostMessageA(owner, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
  return TRUE;
}

BOOL DestroyMenu(HMENU h) {
  Menu* m = menu_from(h);
  // Rejects sub-menu handles and anything not currently loaded, so a double destroy returns FALSE.
  if (!m || !root_menus().count(m)) return FALSE;  // a sub-menu goes with its menu
  root_menus().erase(m);
  untrack(m);
  delete m;
  return TRUE;
}
