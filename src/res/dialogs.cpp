// The dialog templates of the resource script: the program list editor (143), the title
// (233) and track description (234) dialogs, the recording format dialog (213), the playlist
// name dialog (270) and the playlist dialog's open-file template (1536). Rectangles are x, y,
// width, height in dialog units.
#include <cstddef>
#include <iterator>

#include "platform/resources.h"

namespace {

using Item = platform::DialogItemResource;

// The styles a resource compiler gives each kind of control, with the extras a row names.
constexpr DWORD child = WS_CHILD | WS_VISIBLE;
// Each label carries WS_GROUP, so it starts a new dialog group: arrow keys moving through a group
// of controls stop at the next label.
constexpr DWORD label = child | SS_LEFT | WS_GROUP;
// ES_AUTOHSCROLL lets typed text run on past the box's width instead of stopping at its right
// edge.
constexpr DWORD edit = child | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD push = child | BS_PUSHBUTTON | WS_TABSTOP;
// BS_DEFPUSHBUTTON marks the button that Enter presses; in every table below exactly one button
// has it, the OK button with id 1.
constexpr DWORD default_push = child | BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD group_box = child | BS_GROUPBOX;
constexpr DWORD radio = child | BS_AUTORADIOBUTTON | WS_TABSTOP;
// WS_GROUP on the first radio of a set starts the group within which auto radio buttons uncheck
// each other. In the attribute dialog the sampling rate, sample size and channel sets each begin
// with it, so a click in one set leaves the other two as they were.
constexpr DWORD radio_first = radio | WS_GROUP;
// DS_SETFONT makes the template carry the point size and face named in each dialog_table row; the
// dialog units of every rectangle scale with that font.
constexpr DWORD dialog_style =
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Both lists of the program list editor: several lines selected at once, in program order.
constexpr DWORD program_list = child | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT |
                               WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
// The title dialog's track lines: sorted, which keeps the zero-padded lines in track order.
constexpr DWORD track_list =
    child | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_TABSTOP;

// The available list (1000) on the left and the selected list (1001) on the right, with Add,
// Remove, Up and Down between them at x 106. An id of 65535 is -1 as a 16-bit control id, given to
// the labels with no id of their own.
const Item edit_program_list[] = {
    {"STATIC",  "Title :",           1023,  11,   6, 231, 10, label},
    {"STATIC",  "Available Tracks:", 1007,  11,  19,  70,  8, label},
    {"LISTBOX", "",                  1000,  11,  32,  79, 97, program_list},
    {"STATIC",  "Selected Tracks:",  65535, 164, 18,  70,  8, label},
    {"LISTBOX", "",                  1001, 164,  32,  79, 97, program_list},
    {"BUTTON",  "Add->",             1002, 106,  36,  42, 15, push},
    {"BUTTON",  "<-Remove",          1003, 106,  60,  42, 15, push},
    {"BUTTON",  "Up",                1004, 106,  86,  42, 15, push},
    {"BUTTON",  "Down",              1005, 106, 110,  42, 15, push},
    {"STATIC",  "Total:",            1008,  20, 135,  70,  8, label},
    {"STATIC",  "Total:",            1009, 165, 135,  70,  8, label},
    {"BUTTON",  "Edit Title",        1018,  16, 148,  50, 14, push},
    {"BUTTON",  "OK",                1,     73, 148,  50, 14, default_push},
    {"BUTTON",  "Cancel",            2,    130, 148,  50, 14, push},
    {"BUTTON",  "Program",           1006, 187, 148,  50, 14, push},
};

// The title edit (1019) above the sorted track list (1020), with OK and Cancel below.
const Item edit_title[] = {
    {"STATIC",  "Title:",  65535,  15,  13,  19,  10, label},
    {"EDIT",    "",        1019,   39,  12, 174,  12, edit},
    {"STATIC",  "Tracks:", 65535,  15,  33,  35,   8, label},
    {"LISTBOX", "",        1020,   15,  46, 199, 106, track_list},
    {"BUTTON",  "OK",      1,      44, 166,  50,  14, default_push},
    {"BUTTON",  "Cancel",  2,     137, 166,  50,  14, push},
};

// Label 1022 beside "Track:" and the description edit 1021 to the right of its label.
const Item edit_track_description[] = {
    {"STATIC", "Track:",       1022,   12, 12,  65,  9, label},
    {"STATIC", "Description:", 65535,  12, 30,  41, 10, label},
    {"EDIT",   "",             1021,   58, 29, 165, 12, edit},
    {"BUTTON", "OK",           1,      60, 54,  50, 14, default_push},
    {"BUTTON", "Cancel",       2,     132, 54,  50, 14, push},
};

// Three group boxes, each holding one radio set; the "User Define:" radio (1012) has the edit 1013
// and the "KHz" label under it. Group boxes are BUTTON controls with BS_GROUPBOX and take no tab
// stop.
const Item attribute[] = {
    {"BUTTON", "Sampling Rate", 65535,   7,   8, 79, 99, group_box},
    {"BUTTON", "11.025 KHz",    1009,   13,  24, 54, 10, radio_first},
    {"BUTTON", "22.05 KHZ",     1010,   13,  39, 54, 10, radio},
    {"BUTTON", "44.1 KHz",      1011,   13,  54, 54, 10, radio},
    {"BUTTON", "User Define:",  1012,   13,  69, 54, 10, radio},
    {"EDIT",   "",              1013,   23,  87, 34, 13, edit},
    {"STATIC", "KHz",           65535,  64,  88, 16,  9, label},
    {"BUTTON", "Sample Size",   65535,  93,   8, 58, 48, group_box},
    {"BUTTON", "8-Bits",        1014,  105,  26, 34,  8, radio_first},
    {"BUTTON", "16-Bits",       1015,  105,  40, 34,  8, radio},
    {"BUTTON", "Channels",      65535,  93,  62, 58, 45, group_box},
    {"BUTTON", "Mono",          1016,  105,  78, 35,  8, radio_first},
    {"BUTTON", "Stereo",        1017,  105,  93, 35,  8, radio},
    {"BUTTON", "OK",            1,      21, 116, 50, 14, default_push},
    {"BUTTON", "Cancel",        2,      91, 116, 50, 14, push},
};

// The name edit (1050) between the prompt label (1051) and the note label (1052), which at 17
// units high wraps onto two lines.
const Item playlist_name[] = {
    {"STATIC", "Enter a playlist name:", 1051, 14,  8,  93,  8, label},
    {"EDIT",   "",                       1050, 14, 21, 143, 14, edit},
    {"STATIC", "When you press OK, it will be saved as current playlist.",
                                         1052, 14, 41, 183, 17, label},
    {"BUTTON", "OK",                     1,    31, 70,  50, 14, default_push},
    {"BUTTON", "Cancel",                 2,   112, 71,  50, 14, push},
};

// The open-file template of the playlist dialog. The common dialog fills and runs the folder
// list, file list, drives and types; the hidden controls are the common dialog's that this
// layout has no use for.
constexpr DWORD file_list = child | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                            LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// Unlike file_list it has no LBS_SORT, so folder entries keep the order in which they are added.
constexpr DWORD folder_list =
    child | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// CBS_DROPDOWNLIST gives a pick-only box with no edit field: the drive and type must be chosen
// from the list.
constexpr DWORD chooser = child | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
// Unsorted, so selected files keep the order in which they are added.
constexpr DWORD selected_list =
    child | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// In a template a combo box's height is its height with the list dropped down, so the 53 in its
// row sets how far the playlist list opens.
constexpr DWORD playlist_box = child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The file name edit (1152), Help (1038), Read Only (1040) and Network (1037) are left without
// WS_VISIBLE and stacked near x 180, y 155 under the visible buttons, so they take no room.
// SS_PATHELLIPSIS on label 1088 shortens a long folder path with an ellipsis to fit its 74 units,
// and SS_NOPREFIX shows an "&" in the path as itself.
const Item open_playlist[] = {
    {"STATIC",   "File &Name:",          1090,  95,   3, 68,  9, label},
    {"EDIT",     "",                     1152, 178, 156, 50, 12, (edit & ~WS_VISIBLE) | WS_DISABLED},
    {"LISTBOX",  "",                     1120,  88,  16, 85, 83, file_list},
    {"STATIC",   "&Directories:",        65535,  9,   3, 75,  9, label},
    {"STATIC",   "",                     1088,   9,  19, 74,  9, label | SS_NOPREFIX | SS_PATHELLIPSIS},
    {"LISTBOX",  "",                     1121,   9,  32, 75, 68, folder_list},
    {"STATIC",   "Dri&ves:",             1091,   9, 105, 74,  9, label},
    {"COMBOBOX", "",                     1137,   9, 121, 74, 68, chooser},
    {"STATIC",   "List Files of &Type:", 1092,  87, 108, 72,  9, label},
    {"COMBOBOX", "",                     1136,  87, 121, 86, 36, chooser},
    {"STATIC",   "Selec&ted",            65535, 227,  4, 75,  9, label},
    {"LISTBOX",  "",                     1001, 227,  16, 74, 82, selected_list},
    {"STATIC",   "Playlist",             1045, 227, 106, 72,  9, label},
    {"COMBOBOX", "",                     1046, 227, 121, 74, 53, playlist_box},
    {"BUTTON",   "&Add->",               1036, 181,  13, 39, 14, push},
    {"BUTTON",   "<-&Remove",            1048, 181,  31, 39, 14, push},
    {"BUTTON",   "Add a&ll->",           1053, 181,  49, 39, 14, push},
    {"BUTTON",   "<-&Clear all",         1054, 181,  67, 39, 14, push},
    {"BUTTON",   "&Play",                1039, 181,  85, 39, 14, push},
    {"BUTTON",   "OK",                   1,     26, 155, 50, 14, default_push},
    {"BUTTON",   "Cancel",               2,    111, 155, 50, 14, push},
    {"BUTTON",   "&Save As",             1049, 227, 155, 38, 14, push},
    {"BUTTON",   "D&elete",              1047, 273, 155, 36, 14, push},
    {"BUTTON",   "&Help",                1038, 180, 155, 50, 14, (push & ~WS_VISIBLE) | WS_DISABLED},
    {"BUTTON",   "&Read Only",           1040, 182, 155, 50, 12, WS_CHILD | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP},
    {"BUTTON",   "Network",              1037, 181, 155, 50, 12, push & ~WS_VISIBLE},
};

}  // namespace

namespace res {

// A const object at namespace scope has internal linkage unless it is declared extern; these
// declarations give the table and its count external linkage, so the resource script can refer to
// them.
extern const platform::DialogResource dialog_table[];
extern const std::size_t dialog_count;

// Each row holds the id, caption, x, y, width, height, style, point size, face and control items.
// Only 143 and 1536 set a position other than 0, 0.
const platform::DialogResource dialog_table[] = {
    {143,  "Edit Program List",      50, 50, 256, 171, dialog_style, 8, "MS Sans Serif", edit_program_list},
    {233,  "Edit Title",              0,  0, 233, 191, dialog_style, 8, "MS Sans Serif", edit_title},
    {234,  "Edit Track Description",  0,  0, 241,  75, dialog_style, 8, "MS Sans Serif", edit_track_description},
    {213,  "Attribute",               0,  0, 162, 137, dialog_style, 8, "MS Sans Serif", attribute},
    {270,  "Playlist Name",           0,  0, 204,  95, dialog_style, 8, "MS Sans Serif", playlist_name},
    {1536, "Open",                    0, 24, 312, 174, dialog_style, 8, "Helv",          open_playlist},
};
// std::size counts the rows at compile time, so a row added to the table is counted with no other
// change.
const std::size_t dialog_count = std::size(dialog_table);

}  // namespace res
