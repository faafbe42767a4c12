// The CD panel's display window: six digits, three lamps, the 4 x 4 track grid and the title
// line. Each element is drawn on its own, straight onto the console window.
#include <cstdio>
#include <cstring>
#include <string>

#include "cd/cd.h"
#include "cd/database.h"
#include "cd/transport_internal.h"
#include "shell/console.h"
#include "ui/bitmaps.h"
#include "ui/describe.h"

namespace cd {
namespace {

// Digit cells, 16 x 23, at y = CD top + 47: track, minutes and seconds, tens then units.
constexpr int digit_y = 47;
constexpr int digit_width = 16;
constexpr int digit_height = 23;
constexpr int digit_x[6] = {62, 82, 113, 133, 167, 187};
constexpr int digit_bitmap = 990;  // 990 + d shows the digit d
constexpr int dash_bitmap = 989;
constexpr int no_disc = 88;  // (88, 88, 88) stands for dashes

struct Lamp {
  int x, y, width, height;
};
constexpr Lamp play_state_lamp{72, 18, 16, 14};
constexpr Lamp play_mode_lamp{114, 20, 41, 9};
constexpr Lamp repeat_lamp{174, 19, 24, 11};
constexpr int lamp_playing = 128;
constexpr int lamp_paused = 129;
constexpr int lamp_stopped = 139;
constexpr int play_mode_bitmaps[3] = {140, 126, 125};  // normal, shuffle, program
constexpr int repeat_bitmaps[3] = {141, 138, 127};     // off, one track, whole order

// The track grid: 4 x 4 cells of 13 x 13 pixels, 14 apart.
constexpr int grid_x = 216;
constexpr int grid_y = 16;
constexpr int grid_pitch = 14;
constexpr int cell_size = 13;
constexpr int page_size = 16;
constexpr RECT title_rect{61, 73, 261, 86};  // y relative to CD top

constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF yellow = RGB(255, 255, 0);
constexpr COLORREF red = RGB(255, 0, 0);

int top() { return console().ui.tops.cd; }
HWND window() { return console().shell.window; }

void draw_lamp(const Lamp& lamp, int bitmap) {
  ui::copy_bitmap_to_window(bitmap, lamp.x, top() + lamp.y, lamp.width, lamp.height);
}

int clamp_mode(int value) { return value < 0 || value > 2 ? 0 : value; }

// The title line's text: for a known disc its title while stopped, the current track's
// description while playing or paused, and nothing while the door is open; the values are sized
// by the disc's stored "LENGTH". A disc the database does not know shows its CD-Text, if any.
void draw_title(HDC dc) {
  const auto& p = player();
  const int length = static_cast<int>(GetPrivateProfileIntA(p.disc_id, "LENGTH", 0, "kelvox.ini"));
  if (length < 0) return;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(length) + 1);
  if (!block) return;
  auto* text = static_cast<char*>(GlobalLock(block));
  if (!text) {
    GlobalFree(block);
    return;
  }
  text[0] = '\0';
  const DWORD m = mode();
  if (p.disc_known) {
    if (m == MCI_MODE_PLAY || m == MCI_MODE_PAUSE) {
      char key[16];
      std::snprintf(key, sizeof key, "TRACK%02d", current_track());
      GetPrivateProfileStringA(p.disc_id, key, "", text, static_cast<DWORD>(length) + 1, "kelvox.ini");
    } else if (m != MCI_MODE_OPEN) {
      GetPrivateProfileStringA(p.disc_id, "TITLE", "", text, static_cast<DWORD>(length) + 1, "kelvox.ini");
    }
  }
  const std::string shown = p.disc_known ? std::string(text) : cd_text_line(m);
  SetTextColor(dc, yellow);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SelectObject(dc, console().shell.fonts.cd_b);
  const RECT r{title_rect.left, top() + title_rect.top, title_rect.right, top() + title_rect.bottom};
  ExtTextOutA(dc, r.left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
  ui::show_cd_title(shown.c_str());
  GlobalUnlock(block);
  GlobalFree(block);
}

}  // namespace

void draw_digits(int track, int minutes, int seconds) {
  HDC dc = GetDC(window());
  if (track == no_disc && minutes == no_disc && seconds == no_disc) {
    for (int x : digit_x) ui::copy_bitmap(dc, dash_bitmap, x, top() + digit_y, digit_width, digit_height);
  } else {
    const int values[3] = {track, minutes, seconds};
    for (int i = 0; i < 3; ++i) {
      const int v = values[i] < 0 || values[i] > 99 ? 0 : values[i];
      ui::copy_bitmap(dc, digit_bitmap + v / 10, digit_x[2 * i], top() + digit_y, digit_width, digit_height);
      ui::copy_bitmap(dc, digit_bitmap + v % 10, digit_x[2 * i + 1], top() + digit_y, digit_width, digit_height);
    }
  }
  ReleaseDC(window(), dc);
  ui::show_cd_digits(track, minutes, seconds, track == no_disc && minutes == no_disc && seconds == no_disc);
}

void draw_dashes() { draw_digits(no_disc, no_disc, no_disc); }

void show_position() {
  if (!player().disc_present) return;
  const Position at = position();
  draw_digits(at.track, at.minutes, at.seconds);
}

void draw_play_state_lamp() {
  const DWORD m = mode();
  draw_lamp(play_state_lamp, m == MCI_MODE_PLAY ? lamp_playing : player().pause ? lamp_paused : lamp_stopped);
  ui::show_cd_state(m == MCI_MODE_PLAY ? decks::playing : player().pause ? decks::paused : decks::stopped);
}

void draw_play_mode_lamp() { draw_lamp(play_mode_lamp, play_mode_bitmaps[clamp_mode(player().play_mode)]); }

void draw_repeat_lamp() { draw_lamp(repeat_lamp, repeat_bitmaps[clamp_mode(player().repeat_mode)]); }

void draw_track_strip() {
  const auto& p = player();
  HDC dc = GetDC(window());
  const COLORREF old_text = SetTextColor(dc, yellow);
  const COLORREF old_background = SetBkColor(dc, black);
  const UINT old_align = SetTextAlign(dc, TA_CENTER | TA_TOP);
  HGDIOBJ old_font = SelectObject(dc, console().shell.fonts.cd_a);

  const TrackList& list = active_list();
  const int position = p.order_position < 0 ? 0 : p.order_position;
  const int n = entries(list);
  const int first = position - position % page_size;
  for (int k = 0; k < page_size; ++k) {
    const int left = grid_x + grid_pitch * (k % 4);
    const int cell_top = top() + grid_y + grid_pitch * (k / 4);
    const RECT cell{left, cell_top, left + cell_size, cell_top + cell_size};
    char text[16] = "";
    if (first + k < n) std::snprintf(text, sizeof text, "%d", list[static_cast<std::size_t>(first + k)]);
    SetTextColor(dc, k == position % page_size ? red : yellow);
    ExtTextOutA(dc, left + 6, cell_top, ETO_OPAQUE | ETO_CLIPPED, &cell, text, static_cast<UINT>(std::strlen(text)),
                nullptr);
  }
  draw_title(dc);

  SelectObject(dc, old_font);
  SetTextColor(dc, old_text);
  SetBkColor(dc, old_background);
  SetTextAlign(dc, old_align);
  ReleaseDC(window(), dc);
}

void repaint() {
  if (player().disc_present) {
    show_position();
    draw_play_state_lamp();
    draw_track_strip();
  } else {
    draw_dashes();
  }
  draw_play_mode_lamp();
  draw_repeat_lamp();
}

}  // namespace cd
