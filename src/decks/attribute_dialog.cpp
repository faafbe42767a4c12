// The "Attribute" dialog (213): the recording format of a new recording, kept in the settings
// file, and the user-defined sampling rate.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "decks/decks.h"
#include "decks/recorder.h"
#include "shell/console.h"

namespace decks {
namespace {

// The section these keys use in kelvox.ini.
constexpr const char* settings_section = "Kelvo";
// The rate buttons are consecutive ids, which the range test in the dialog procedure and
// CheckRadioButton rely on.
constexpr int rate_11k = 1009, rate_22k = 1010, rate_44k = 1011, rate_user = 1012;
constexpr int user_rate_box = 1013;
constexpr int size_8 = 1014, size_16 = 1015;
constexpr int mono = 1016, stereo = 1017;
// "User Define:" takes whole samples per second in this range.
constexpr int lowest_rate = 8000;
constexpr int highest_rate = 48000;
constexpr int rate_text_buffer = 15;  // at most 14 characters are read

// The dialog's working choice, from WM_INITDIALOG to OK.
RecordingFormat chosen{rate_44k, size_16, stereo};
// Set only by OK while "User Define:" is chosen; it is passed to the new recording but never
// written to the settings file.
int chosen_user_rate = 0;

std::string settings_path() {
  char folder[path_buffer] = "";
  GetWindowsDirectoryA(folder, sizeof folder);
  // The settings file lives in the Windows directory.
  return std::string(folder) + "/kelvox.ini";
}

void write_setting(const std::string& file, const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileStringA(settings_section, key, text, file.c_str());
}

// Centred over the console window, size and z-order unchanged.
void centre_over_console(HWND dialog) {
  RECT console_rect{}, dialog_rect{};
  GetWindowRect(console().shell.window, &console_rect);
  GetWindowRect(dialog, &dialog_rect);
  const int console_width = console_rect.right - console_rect.left;
  const int console_height = console_rect.bottom - console_rect.top;
  const int width = dialog_rect.right - dialog_rect.left;
  const int height = dialog_rect.bottom - dialog_rect.top;
  SetWindowPos(dialog, nullptr, console_rect.left + (console_width - width) / 2,
               console_rect.top + (console_height - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR on_init(HWND dialog) {
  const std::string file = settings_path();
  // Saved button ids are read back with the dialog's defaults; they are not checked against their
  // groups.
  chosen.rate_id = static_cast<int>(GetPrivateProfileIntA(settings_section, "SampRate", rate_44k, file.c_str()));
  chosen.channels_id = static_cast<int>(GetPrivateProfileIntA(settings_section, "Channels", stereo, file.c_str()));
  chosen.size_id = static_cast<int>(GetPrivateProfileIntA(settings_section, "SampSize", size_16, file.c_str()));
  centre_over_console(dialog);
  CheckRadioButton(dialog, rate_11k, rate_user, chosen.rate_id);
  CheckRadioButton(dialog, size_8, size_16, chosen.size_id);
  CheckRadioButton(dialog, mono, stereo, chosen.channels_id);
  return TRUE;
}

INT_PTR on_ok(HWND dialog) {
  // A user rate is checked before anything is closed, so a rejected value leaves deck 2 and the
  // settings untouched.
  if (chosen.rate_id == rate_user) {
    char text[rate_text_buffer] = "";
    GetDlgItemTextA(dialog, user_rate_box, text, sizeof text);
    chosen_user_rate = user_defined_rate(text);
    if (chosen_user_rate < lowest_rate || chosen_user_rate > highest_rate) {
      MessageBoxA(dialog, "Invalid Sampling Rate!", "ERROR", MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(dialog, user_rate_box));
      return TRUE;
    }
  }
  // Closing deck 2 asks about an unsaved recording before the new one is set up.
  wave_close(console().decks.deck2);
  new_recording(recording_format_values(chosen, chosen_user_rate));
  const std::string file = settings_path();
  // The choice is saved only after the new recording has been set up.
  write_setting(file, "SampRate", chosen.rate_id);
  write_setting(file, "SampSize", chosen.size_id);
  write_setting(file, "Channels", chosen.channels_id);
  EndDialog(dialog, IDOK);
  return TRUE;
}

}  // namespace

// The text is in kHz: "48" gives 48000 and "8.0005" gives 8000 after the cut. Spaces, tabs and one
// '+' are skipped first, because from_chars accepts neither. Trailing characters after the number
// are ignored. Empty text fails to parse and gives 0, which the caller rejects.
int user_defined_rate(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '+') ++text;
  double khz = 0;
  const char* end = text + std::strlen(text);
  if (std::from_chars(text, end, khz, std::chars_format::general).ec != std::errc()) return 0;
  const double rate = khz * 1000.0;
  // Cut toward zero; anything out of int range is out of the accepted range anyway.
  if (!(rate > -1e9 && rate < 1e9)) return 0;
  return static_cast<int>(rate);
}

WaveFormatValues recording_format_values(const RecordingFormat& format, int user_rate) {
  WaveFormatValues v{};
  switch (format.rate_id) {
    case rate_11k: v.samples_per_second = 11025; break;
    case rate_22k: v.samples_per_second = 22050; break;
    case rate_user: v.samples_per_second = user_rate; break;
    // A setting outside the group (edited by hand) records at the default rate.
    default: v.samples_per_second = 44100; break;
  }
  v.bits_per_sample = format.size_id == size_8 ? 8 : 16;
  v.channels = format.channels_id == mono ? 1 : 2;
  // For 44100 Hz, 16-bit stereo: 2 * 44100 * 2 = 176400 bytes per second, and a block align of 4.
  v.bytes_per_second = v.bits_per_sample / 8 * v.samples_per_second * v.channels;
  v.block_align = v.channels * v.bits_per_sample / 8;
  return v;
}

INT_PTR CALLBACK attribute_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return on_init(dialog);
  if (message == WM_CLOSE) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  // A button click updates the working choice at once; CheckRadioButton keeps its group to one
  // checked button.
  if (id >= rate_11k && id <= rate_user) {
    chosen.rate_id = id;
    CheckRadioButton(dialog, rate_11k, rate_user, id);
  } else if (id == size_8 || id == size_16) {
    chosen.size_id = id;
    CheckRadioButton(dialog, size_8, size_16, id);
  } else if (id == mono || id == stereo) {
    chosen.channels_id = id;
    CheckRadioButton(dialog, mono, stereo, id);
  } else if (id == IDOK) {
    return on_ok(dialog);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace decks
