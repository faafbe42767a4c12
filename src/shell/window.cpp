// The console window: its message table, its command table, WM_CREATE and both halves of the
// shutdown.
#include <array>

#include "cd/cd.h"
#include "cd/play_modes.h"
#include "decks/decks.h"
#include "decks/midi_deck.h"
#include "decks/recorder.h"
#include "mixer/mixer.h"
#include "platform/win32.h"
#include "playlists/open_media.h"
#include "playlists/playlist_dialog.h"
#include "res/resources.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/desktop.h"
#include "shell/shell.h"
#include "shell/tick.h"
#include "ui/buttons.h"
#include "ui/describe.h"
#include "ui/panels.h"

namespace shell {
namespace {

using Handler = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// One row of either table below: a window message or a command id, and the handler it goes to.
// Both tables are searched front to back, and the first row whose id matches answers.
struct Row {
  UINT id;
  Handler handler;
};

// How deeply MM_MCINOTIFY handlers are nested at this moment. on_command reads it so that a
// command issued while an end-of-play notice is being handled is not passed to note_source as the
// person's own. As a function-local static it is zero before any message arrives.
int& end_of_play_depth() {
  static int depth = 0;
  return depth;
}

// A positive height asks GDI for that cell height in logical units. The face name and family are
// only a request, so GDI's font mapper may pick another font when that one is absent.
HFONT make_font(int height) {
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                     VARIABLE_PITCH | FF_ROMAN, "Times New Roman");
}

// WM_CREATE arrives inside CreateWindowExA, so the handle is stored here, before create_window
// returns, for start to read. Returning -1 makes CreateWindowExA return null, and start then
// returns false.
LRESULT on_create(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& s = console().shell;
  s.window = hwnd;
  s.hand_cursor = LoadCursorA(s.instance, MAKEINTRESOURCEA(res::cursor_hand));
  if (!s.hand_cursor) return -1;
  s.arrow_cursor = LoadCursorA(nullptr, IDC_ARROW);
  // The memory DC is made compatible with the screen so that copy_bitmap can select any panel
  // bitmap into it and blit from it to the window.
  HDC desktop = GetDC(GetDesktopWindow());
  s.memory_dc = CreateCompatibleDC(desktop);
  ReleaseDC(GetDesktopWindow(), desktop);
  if (!s.memory_dc) return -1;
  s.fonts.cd_a = make_font(14);
  s.fonts.cd_b = make_font(13);
  s.fonts.wave = make_font(14);
  s.fonts.midi = make_font(13);
  // Any one font that could not be made fails the whole creation.
  if (!s.fonts.cd_a || !s.fonts.cd_b || !s.fonts.wave || !s.fonts.midi) return -1;
  auto& player = console().cd;
  // All three CD track lists start empty, before any disc has been read.
  cd::empty_list(player.normal_order);
  cd::empty_list(player.shuffle_order);
  cd::empty_list(player.program);
  auto& d = console().decks;
  // Each deck's path starts as an empty string, so no deck names a file before one is opened.
  d.deck1.path[0] = d.deck2.path[0] = d.midi.path[0] = '\0';
  return 0;
}

// The second half of the shutdown, reached through DestroyWindow in on_close. It releases the GDI
// objects, closes the mixer, writes the settings and posts WM_QUIT with code 0, which ends
// run_message_loop.
LRESULT on_destroy(HWND, UINT, WPARAM, LPARAM) {
  auto& s = console().shell;
  if (s.memory_dc) DeleteDC(s.memory_dc);
  s.memory_dc = nullptr;
  // Each handle is checked before deletion and nulled after, so a font that was never made is
  // skipped.
  for (HFONT* f : {&s.fonts.cd_a, &s.fonts.cd_b, &s.fonts.wave, &s.fonts.midi}) {
    if (*f) DeleteObject(*f);
    *f = nullptr;
  }
  DestroyCursor(s.hand_cursor);
  s.hand_cursor = nullptr;
  mixer::close();
  write_settings();
  UnregisterClassA(class_name, s.instance);
  PostQuitMessage(0);
  return 0;
}

// Only Alt+F4 goes on to the default handling, which closes the window.
LRESULT on_sys_key_down(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Any other WM_SYSKEYDOWN stops here with 0 and never reaches the default handling.
  if (wparam == static_cast<WPARAM>(VK_F4)) return DefWindowProcA(hwnd, message, wparam, lparam);
  return 0;
}

// The session is ending (a logout, or the process was asked to stop): the same orderly close as
// the close button. Nobody is there to answer a question, so none waits: the layer answers
// every box as unanswered, and a recording not yet saved stays where the next start finds it.
LRESULT on_end_session(HWND hwnd, UINT, WPARAM ending, LPARAM) {
  // ending is zero when the session end was called off. IsWindow guards against a window that is
  // already gone, since on_close destroys it.
  if (ending && IsWindow(hwnd)) on_close(hwnd, WM_CLOSE, 0, 0);
  return 0;
}

LRESULT on_minimize(HWND hwnd, UINT, WPARAM, LPARAM) {
  ShowWindow(hwnd, SW_MINIMIZE);
  return 0;
}

// A message with no row goes to DefWindowProcA, and both palette messages share one handler. The
// size must equal the rows listed: more rows fail to compile, and fewer would leave rows with id 0
// and a null handler.
const std::array<Row, 23> message_table{{
    {WM_MOUSEMOVE, ui::on_mouse_move},
    {WM_COMMAND, on_command},
    {WM_DRAWITEM, ui::on_draw_item},
    {WM_DESTROY, on_destroy},
    {WM_PAINT, ui::on_paint},
    {WM_CREATE, on_create},
    {WM_LBUTTONDOWN, ui::on_left_button_down},
    {WM_SYSKEYDOWN, on_sys_key_down},
    {MM_MCINOTIFY, on_mci_notify},
    {WM_CLOSE, on_close},
    {WM_SETFOCUS, ui::on_set_focus},
    {WM_QUERYNEWPALETTE, ui::on_query_new_palette},
    {WM_PALETTECHANGED, ui::on_palette_changed},
    {WM_PALETTEISCHANGING, ui::on_palette_changed},
    {WM_TIMER, decks::on_timer},
    {MM_MIXM_CONTROL_CHANGE, mixer::on_control_change},
    {WM_ENDSESSION, on_end_session},
    // What the desktop hands the console beyond the mouse.
    {WM_APPCOMMAND, on_app_command},
    {WM_DROPFILES, on_drop_files},
    {WM_QUERYDROPFILES, on_query_drop_files},
    {WM_COPYDATA, on_copy_data},
    {WM_MEDIASESSION, on_media_session},
    // Shift+F10 and the menu key.
    {WM_CONTEXTMENU, ui::on_context_menu},
}};

// Searched by on_command with the command id alone. Ids that share a handler are told apart by the
// id passed as wparam; for example, deck1_open, deck2_open and midi_open all go to
// playlists::on_open. The same size rule as the message table holds.
const std::array<Row, 56> command_table{{
    {cmd::deck1_menu, on_deck_menu},
    {cmd::deck2_menu, on_deck_menu},
    {cmd::deck1_open, playlists::on_open},
    {cmd::deck2_open, playlists::on_open},
    {cmd::deck1_close, decks::on_wave_close},
    {cmd::deck2_close, decks::on_wave_close},
    {cmd::deck1_auto_repeat, on_auto_repeat},
    {cmd::deck2_auto_repeat, on_auto_repeat},
    {cmd::deck2_new, decks::on_new},
    {cmd::wave_switch_deck, decks::on_switch_deck},
    {cmd::wave_play, decks::on_wave_play},
    {cmd::wave_stop, decks::on_wave_stop},
    {cmd::wave_record, decks::on_record},
    {cmd::deck1_information, decks::on_show_information},
    {cmd::deck2_information, decks::on_show_information},
    {cmd::deck1_show_information, decks::on_show_information},
    {cmd::deck2_show_information, decks::on_show_information},
    {cmd::wave_deck1, decks::on_select_deck},
    {cmd::wave_deck2, decks::on_select_deck},
    {cmd::deck2_save, decks::on_save},
    {cmd::recording_volume, decks::on_recording_volume},
    {cmd::sync_record, decks::on_sync_record},
    {cmd::deck1_playlist, playlists::on_playlist},
    {cmd::deck2_playlist, playlists::on_playlist},
    {cmd::midi_menu, decks::on_midi_menu},
    {cmd::midi_play, decks::on_midi_play},
    {cmd::midi_stop, decks::on_midi_stop},
    {cmd::midi_pause, decks::on_midi_pause},
    {cmd::midi_open, playlists::on_open},
    {cmd::midi_close, decks::on_midi_close},
    {cmd::midi_auto_repeat, decks::on_midi_auto_repeat},
    {cmd::midi_show_information, decks::on_midi_information},
    {cmd::midi_information, decks::on_midi_information},
    {cmd::midi_playlist, playlists::on_playlist},
    {cmd::close, on_close},
    {cmd::minimize, on_minimize},
    {cmd::cd_play, cd::on_play},
    {cmd::cd_stop, cd::on_stop},
    {cmd::cd_eject, cd::on_eject},
    {cmd::cd_pause, cd::on_pause},
    {cmd::cd_previous, cd::on_previous},
    {cmd::cd_next, cd::on_next},
    {cmd::cd_edit, cd::on_edit},
    {cmd::cd_program, cd::on_program},
    {cmd::cd_random, cd::on_random},
    {cmd::cd_repeat, cd::on_repeat},
    {cmd::cd_panel, mixer::on_panel_switch},
    {cmd::midi_panel, mixer::on_panel_switch},
    {cmd::wave_panel, mixer::on_panel_switch},
    {cmd::mixer_mute, mixer::on_mute},
    {cmd::channel_previous, mixer::on_channel_previous},
    {cmd::channel_next, mixer::on_channel_next},
    {cmd::channel_select, mixer::on_channel_select},
    {cmd::volume_up, mixer::on_volume_up},
    {cmd::volume_down, mixer::on_volume_down},
    {cmd::mixer_3d, mixer::on_3d},
}};

// Only MM_MCINOTIFY is wrapped by the depth counter. The counter comes back down when the handler
// returns, so it is zero again once the notice is done.
LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  for (const Row& row : message_table) {
    if (row.id != message) continue;
    if (message != MM_MCINOTIFY) return row.handler(hwnd, message, wparam, lparam);
    // Commands that the end-of-play handling sends are the console's own, not the person's.
    ++end_of_play_depth();
    LRESULT result = row.handler(hwnd, message, wparam, lparam);
    --end_of_play_depth();
    return result;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

LRESULT window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // wake_tick runs after every handled message, so a timer stopped by an idle tick starts again
  // after whatever the handler began. The next tick stops it again if nothing moves.
  LRESULT result = handle(hwnd, message, wparam, lparam);
  wake_tick(hwnd, message);
  switch (message) {
    // What may have changed what a reader hears; nothing is done while none listens.
    case WM_COMMAND:
    case MM_MCINOTIFY:
    case MM_MIXM_CONTROL_CHANGE:
      // IsWindow is checked because a handler such as on_close destroys the window inside handle.
      if (IsWindow(hwnd)) ui::describe_face();
      break;
    case WM_SETTINGCHANGE:
      // A screen reader came: the whole face is drawn again, and so every display is read.
      if (wparam == SPI_SETSCREENREADER && IsWindow(hwnd)) {
        // FALSE skips the background erase: the face is painted again over what is there.
        InvalidateRect(hwnd, nullptr, FALSE);
        ui::describe_face();
      }
      break;
    default:
      break;
  }
  return result;
}

LRESULT on_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Only the low word is kept, so the notification code in the high word never reaches a handler.
  UINT id = LOWORD(wparam);
  // A hot spot's stand-in pressed from the keyboard: what a click on the hot spot does.
  if (ui::Hit hit; ui::stand_in_hit(static_cast<int>(id), &hit)) {
    // Posted, not sent: the hot spot's command runs from the queue after this one returns, with
    // the hot spot's parameter as lparam.
    PostMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(hit.command), hit.parameter);
    return 0;
  }
  for (const Row& row : command_table) {
    if (row.id != id) continue;
    LRESULT result = row.handler(hwnd, WM_COMMAND, id, lparam);
    // note_source is called only for commands that arrive outside any MM_MCINOTIFY handler. The
    // handler's result is returned either way.
    if (end_of_play_depth() == 0) note_source(static_cast<int>(id));
    return result;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT on_close(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& s = console().shell;
  // The timer is stopped first so that no tick runs against decks being closed.
  if (s.tick_timer) KillTimer(hwnd, tick_timer_id);
  s.tick_timer = 0;
  decks::close_all_decks();
  auto& player = console().cd;
  // stop is sent only while a disc is present, but close is always sent; each result is kept in
  // last_error.
  if (player.disc_present) player.last_error = mciSendStringA("stop cdaudio", nullptr, 0, nullptr);
  player.last_error = mciSendStringA("close cdaudio", nullptr, 0, nullptr);
  // DestroyWindow sends WM_DESTROY, so on_destroy finishes the shutdown before this returns.
  DestroyWindow(hwnd);
  return 0;
}

}  // namespace shell
