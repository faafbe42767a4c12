// Buttons and edit controls of the dialog templates.
#include "dialog_fixture.h"

using platform::DialogUser;

namespace {
constexpr int attribute = 213;
constexpr int rate_11k = 1009, rate_22k = 1010, rate_44k = 1011, rate_user = 1012, rate_edit = 1013;
constexpr int bits_8 = 1014, bits_16 = 1015, mono = 1016, stereo = 1017;
constexpr int name_dialog = 270, name_edit = 1050;
}  // namespace

TEST_F(DialogTest, AutoRadioButtonClearsOnlyItsOwnGroup) {
  run(attribute, [this](DialogUser& u) {
    HWND d = u.dialog();
    CheckRadioButton(d, rate_11k, rate_user, rate_44k);
    CheckRadioButton(d, bits_8, bits_16, bits_16);
    CheckRadioButton(d, mono, stereo, stereo);
    EXPECT_EQ(IsDlgButtonChecked(d, rate_44k), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(d, rate_11k), static_cast<UINT>(BST_UNCHECKED));
    notices.clear();
    u.click(rate_22k);
    EXPECT_TRUE(u.checked(rate_22k));
    EXPECT_FALSE(u.checked(rate_44k));
    EXPECT_TRUE(u.checked(bits_16));  // the next group keeps its choice
    EXPECT_TRUE(u.checked(stereo));
    u.click(bits_8);
    EXPECT_TRUE(u.checked(bits_8));
    EXPECT_FALSE(u.checked(bits_16));
    EXPECT_TRUE(u.checked(rate_22k));
    EXPECT_EQ(notices, (std::vector<Notice>{{rate_22k, BN_CLICKED}, {bits_8, BN_CLICKED}}));
    u.enter();  // the default button: OK
  });
  EXPECT_EQ(notices.back(), (Notice{IDOK, BN_CLICKED}));
}

TEST_F(DialogTest, EditTextIsReadBackAsTheUserTypedIt) {
  run(attribute, [this](DialogUser& u) {
    HWND d = u.dialog();
    EXPECT_EQ(u.text(rate_edit), "");
    notices.clear();
    u.type(rate_edit, "22.05");
    EXPECT_TRUE(u.focused(rate_edit));
    EXPECT_EQ(notices, (std::vector<Notice>{{rate_edit, EN_SETFOCUS}, {rate_edit, EN_UPDATE}, {rate_edit, EN_CHANGE}}));
    char small[4];
    EXPECT_EQ(GetDlgItemTextA(d, rate_edit, small, sizeof small), 3u);  // cut to the buffer
    EXPECT_STREQ(small, "22.");
    EXPECT_EQ(SendDlgItemMessageA(d, rate_edit, EM_LINELENGTH, 0, 0), 5);
    // EM_GETLINE: the buffer's first word is its size; no NUL is added.
    char line[16];
    std::fill(std::begin(line), std::end(line), 'x');
    *reinterpret_cast<WORD*>(line) = 3;
    EXPECT_EQ(SendDlgItemMessageA(d, rate_edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 3);
    EXPECT_EQ(std::string(line, 4), "22.x");
    // The program's own text is not limited; the user's typing is.
    SendDlgItemMessageA(d, rate_edit, EM_LIMITTEXT, 4, 0);
    u.type(rate_edit, "123456");
    EXPECT_EQ(u.text(rate_edit), "1234");
    EXPECT_TRUE(SetDlgItemTextA(d, rate_edit, "abcdefgh"));
    EXPECT_EQ(u.text(rate_edit), "abcdefgh");
    u.escape();
  });
}

TEST_F(DialogTest, StaticAndButtonTextsComeFromTheTemplateAndChange) {
  run(name_dialog, [](DialogUser& u) {
    HWND d = u.dialog();
    EXPECT_EQ(u.caption(), "Playlist Name");
    EXPECT_EQ(u.text(1051), "Enter a playlist name:");
    EXPECT_EQ(u.text(IDOK), "OK");
    EXPECT_TRUE(SetDlgItemTextA(d, 1051, "Another label"));
    EXPECT_EQ(u.text(1051), "Another label");
    EXPECT_FALSE(SetDlgItemTextA(d, 4242, "no such control"));
    char out[8] = "zz";
    EXPECT_EQ(GetDlgItemTextA(d, 4242, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
    // The edit box has the focus first: it is the first control that takes it.
    EXPECT_TRUE(u.focused(name_edit));
    u.close();
  });
  EXPECT_EQ(notices.back(), (Notice{IDCANCEL, BN_CLICKED}));  // closing is Cancel
}
