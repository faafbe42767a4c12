// The wave decks' pop-up menus and their auto-repeat switches.
#include "res/resources.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/tick.h"

namespace shell {
namespace {

// Anchors: the right end of deck 1's menu slot and the left end of deck 2's, at the slots'
// lower edge.
constexpr int deck1_anchor_x = 172;
constexpr int deck2_anchor_x = 195;
constexpr int anchor_y = 43;

}  // namespace

LRESULT on_deck_menu(HWND hwnd, UINT, WPARAM wparam, LPARAM) {
  auto& d = console().decks;
  bool first = LOWORD(wparam) == cmd::deck1_menu;
  const decks::WaveDeck& deck = first ? d.deck1 : d.deck2;
  HMENU menu = LoadMenuA(console().shell.instance, MAKEINTRESOURCEA(res::menu_decks));
  HMENU sub = GetSubMenu(menu, first ? 0 : 1);
  CheckMenuItem(sub, first ? cmd::deck1_auto_repeat : cmd::deck2_auto_repeat,
                deck.auto_repeat ? MF_CHECKED : MF_UNCHECKED);
  CheckMenuItem(sub, first ? cmd::deck1_show_information : cmd::deck2_show_information,
                deck.show_information ? MF_CHECKED : MF_UNCHECKED);
  POINT anchor{first ? deck1_anchor_x : deck2_anchor_x, console().ui.tops.wave + anchor_y};
  ClientToScreen(hwnd, &anchor);
  UINT align = first ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  TrackPopupMenu(sub, align | TPM_RIGHTBUTTON, anchor.x, anchor.y, 0, hwnd, nullptr);
  DestroyMenu(menu);
  return 0;
}

LRESULT on_auto_repeat(HWND, UINT, WPARAM wparam, LPARAM) {
  auto& d = console().decks;
  decks::WaveDeck& deck = LOWORD(wparam) == cmd::deck1_auto_repeat ? d.deck1 : d.deck2;
  deck.auto_repeat = !deck.auto_repeat;
  return 0;
}

}  // namespace shell
