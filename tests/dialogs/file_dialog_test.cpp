// The open and save dialogs: the old-style open dialog with a template and a hook on a folder
// tree made here, and the plain dialogs with scripted answers.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "dialog_fixture.h"
#include "platform/dialogs/folders.h"

namespace fs = std::filesystem;
using platform::DialogUser;
using Lines = std::vector<std::string>;

namespace {

constexpr int file_list = 1120, folder_list = 1121, current_folder = 1088, types = 1136, drives = 1137;
constexpr char filter[] = "Wave Files(*.wav)\0*.wav\0MIDI Files(*.mid; *.rmi)\0*.mid;*.rmi\0";

class FileDialogTest : public DialogTest {
 protected:
  FileDialogTest() {
    std::string pattern = (fs::temp_directory_path() / "kelvox-files-XXXXXX").string();
    root = mkdtemp(pattern.data());
    folder = root / "music" / "b";
    fs::create_directories(folder / "c");
    fs::create_directories(folder / "D");
    fs::create_directories(folder / ".hidden-folder");
    for (const char* name : {"one.wav", "TWO.WAV", "three.mid", "four.rmi", ".hidden.wav", "notes.txt"})
      std::ofstream(folder / name) << "x";
    std::ofstream(folder / "c" / "deep.wav") << "x";
  }
  ~FileDialogTest() override { fs::remove_all(root); }

  OPENFILENAMEA request(char* file, DWORD size) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = size;
    return ofn;
  }

  fs::path root, folder;
};

// The playlist dialog's hook, reduced to what these tests look at: it sees WM_INITDIALOG with
// the OPENFILENAME, takes over "&Add->" (1036) and ends the dialog with IDABORT on Cancel.
std::vector<UINT> hook_messages;
LPARAM hook_init = 0;
UINT_PTR CALLBACK playlist_hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  hook_messages.push_back(message);
  if (message == WM_INITDIALOG) {
    hook_init = lparam;
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == 1036 || LOWORD(wparam) == IDCANCEL)) {
    if (LOWORD(wparam) == IDCANCEL) PostMessageA(dialog, WM_COMMAND, IDABORT, 0);
    return TRUE;
  }
  return FALSE;
}

// The current folder as the playlist dialog forms it: the folder list's lines from the drive
// root down to the caret, joined by slashes.
std::string formed_folder(DialogUser& u) {
  Lines lines = u.items(folder_list);
  int caret = u.caret(folder_list);
  std::string path = lines.empty() ? "" : lines[0];
  for (int i = 1; i <= caret; ++i) {
    if (path.empty() || path.back() != '/') path += '/';
    path += lines[static_cast<std::size_t>(i)];
  }
  return path;
}

}  // namespace

TEST_F(FileDialogTest, OldStyleOpenDialogListsFoldersAndFilesAndNavigates) {
  char file[128] = "";
  OPENFILENAMEA ofn = request(file, sizeof file);
  std::string start = folder.string();
  ofn.lpstrInitialDir = start.c_str();
  ofn.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_OVERWRITEPROMPT;
  ofn.lpTemplateName = MAKEINTRESOURCEA(1536);
  ofn.lpfnHook = playlist_hook;
  hook_messages.clear();
  backend.dialog_scripts.push_back([&](DialogUser& u) {
    EXPECT_EQ(u.caption(), "Open");
    // The folder tree: the drive root, each folder down to this one (the caret), then its
    // visible subfolders in name order.
    Lines lines = u.items(folder_list);
    int caret = u.caret(folder_list);
    ASSERT_GE(caret, 2);
    EXPECT_EQ(lines[static_cast<std::size_t>(caret)], "b");
    EXPECT_EQ(lines[static_cast<std::size_t>(caret - 1)], "music");
    EXPECT_EQ(Lines(lines.begin() + caret + 1, lines.end()), (Lines{"c", "D"}));
    EXPECT_EQ(formed_folder(u), start);
    EXPECT_EQ(u.text(current_folder), start);
    // The files of the first type, in name order without regard to case; hidden ones left out.
    EXPECT_EQ(u.items(file_list), (Lines{"one.wav", "TWO.WAV"}));
    EXPECT_EQ(u.items(types), (Lines{"Wave Files(*.wav)", "MIDI Files(*.mid; *.rmi)"}));
    EXPECT_EQ(u.items(drives).front(), "/");
    EXPECT_EQ(u.text(1152), "*.wav");
    EXPECT_FALSE(u.visible(1152));
    u.choose(types, 1);
    EXPECT_EQ(u.items(file_list), (Lines{"four.rmi", "three.mid"}));
    u.choose(types, 0);
    // Down into a subfolder, and back up by the folder above.
    u.double_click_item(folder_list, caret + 1);
    EXPECT_EQ(u.text(current_folder), (folder / "c").string());
    EXPECT_EQ(formed_folder(u), (folder / "c").string());
    EXPECT_EQ(u.items(file_list), (Lines{"deep.wav"}));
    EXPECT_EQ(u.caret(folder_list), caret + 1);
    EXPECT_EQ(u.items(folder_list).size(), static_cast<std::size_t>(caret + 2));  // no subfolders
    u.double_click_item(folder_list, caret - 1);
    EXPECT_EQ(u.text(current_folder), (root / "music").string());
    EXPECT_EQ(u.items(file_list), Lines{});
    // The hook's buttons are the hook's; its Cancel ends the dialog through IDABORT.
    u.click(1036);
    EXPECT_TRUE(u.open());
    u.click(IDCANCEL);
    EXPECT_FALSE(u.open());
  });
  GetOpenFileNameA(&ofn);
  EXPECT_EQ(hook_init, reinterpret_cast<LPARAM>(&ofn));
  EXPECT_EQ(hook_messages.front(), WM_INITDIALOG);
  EXPECT_TRUE(backend.dialog_scripts.empty());
  EXPECT_FALSE(backend.dialogs_shown.back().left_open);
  EXPECT_STREQ(file, "");
  EXPECT_TRUE(backend.script_errors.empty());
}

TEST_F(FileDialogTest, OldStyleOpenDialogReturnsADoubleClickedFile) {
  char file[128] = "";
  OPENFILENAMEA ofn = request(file, sizeof file);
  std::string start = folder.string();
  ofn.lpstrInitialDir = start.c_str();
  ofn.Flags = OFN_ENABLETEMPLATE;
  ofn.lpTemplateName = MAKEINTRESOURCEA(1536);
  backend.dialog_scripts.push_back([](DialogUser& u) { u.double_click_item(file_list, 1); });
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  std::string chosen = (folder / "TWO.WAV").string();
  EXPECT_EQ(std::string(file), chosen);
  EXPECT_EQ(ofn.nFileOffset, chosen.size() - 7);
  EXPECT_EQ(ofn.nFileExtension, chosen.size() - 3);
  // The next dialog that is given no folder starts where this one ended.
  char again[128] = "";
  OPENFILENAMEA second = request(again, sizeof again);
  GetOpenFileNameA(&second);
  ASSERT_FALSE(backend.file_requests.empty());
  EXPECT_EQ(backend.file_requests.back().folder, start);
}

TEST_F(FileDialogTest, SaveDialogAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  char file[128] = "UNTITLED.WAV";
  OPENFILENAMEA ofn = request(file, sizeof file);
  std::string start = folder.string() + "/";
  ofn.lpstrInitialDir = start.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN;
  ofn.lpstrDefExt = "wav";
  backend.file_answers = {"one", "fresh"};  // "one.wav" exists: No, then a new name
  backend.message_box_answers = {IDNO};
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  std::string chosen = (folder / "fresh.wav").string();
  EXPECT_EQ(std::string(file), chosen);
  EXPECT_EQ(ofn.nFileOffset, chosen.size() - 9);
  ASSERT_EQ(backend.message_boxes.size(), 1u);
  EXPECT_EQ(backend.message_boxes[0].text, "one.wav already exists.\nDo you want to replace it?");
  EXPECT_EQ(backend.message_boxes[0].type, MB_YESNO | MB_ICONEXCLAMATION);
  ASSERT_EQ(backend.file_requests.size(), 2u);
  const auto& first = backend.file_requests[0];
  EXPECT_EQ(first.mode, platform::dialogs::FileRequest::Mode::save);
  EXPECT_EQ(first.folder, folder.string());
  EXPECT_EQ(first.file_name, "UNTITLED.WAV");
  ASSERT_EQ(first.filters.size(), 2u);
  EXPECT_EQ(first.filters[1].description, "MIDI Files(*.mid; *.rmi)");
  EXPECT_EQ(first.filters[1].patterns, "*.mid;*.rmi");
  EXPECT_EQ(backend.file_requests[1].file_name, "one.wav");  // asked again with the refused name
}

TEST_F(FileDialogTest, CancelledOrTooLongAnswersReturnFalse) {
  char file[16] = "";
  OPENFILENAMEA ofn = request(file, sizeof file);
  backend.file_answers = {""};
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  backend.file_answers = {(folder / "one.wav").string()};
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(*reinterpret_cast<WORD*>(file), (folder / "one.wav").string().size() + 1);
  ofn.Flags = OFN_ENABLETEMPLATE;
  ofn.lpTemplateName = MAKEINTRESOURCEA(4321);
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
}

TEST(Drives, MountPointsOfDisksAndSharesAreDrives) {
  const char* mounts =
      "proc /proc proc rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sdb1 /media/me/USB\\040STICK vfat rw 0 0\n"
      "server:/music /mnt/nas nfs4 rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/sda2 /boot/efi vfat rw 0 0\n"
      "/dev/sdc1 /run/media/me/disc iso9660 ro 0 0\n"
      "/dev/sda3 /run/foo ext4 rw 0 0\n";
  EXPECT_EQ(platform::dialogs::drive_roots_from(mounts),
            (Lines{"/media/me/USB STICK", "/mnt/nas", "/run/media/me/disc"}));
}

TEST(Patterns, TypesMatchWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* patterns;
    bool matches;
  };
  for (const Case& c : {Case{"a.WAV", "*.wav", true}, Case{"a.mid", "*.mid;*.rmi", true},
                        Case{"a.rmi", "*.mid; *.rmi", true}, Case{"a.midi", "*.mid", false},
                        Case{"README", "*.*", true}, Case{"a.wav", "", false}})
    EXPECT_EQ(platform::dialogs::matches_patterns(c.name, c.patterns), c.matches) << c.name << " " << c.patterns;
}
