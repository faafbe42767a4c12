// CD-Text from a cue sheet's TITLE lines: the cdaudio device's "info ... title" item, the
// title line of a disc the database does not know, and the title dialogs' defaults, which are
// stored only when the person confirms them.
#include "cd/edit_dialogs.h"
#include "cd_console.h"

using platform::DialogUser;
namespace dlg = cd::dlg;

class CdText : public CdConsole {};

TEST_F(CdText, TheDeviceReadsTheSheetsTitles) {
  start_with({{20, "Overture"}, {30}, {25, "Finale"}}, "Night Music");
  char text[128] = "";
  EXPECT_EQ(mciSendStringA("info cdaudio title", text, sizeof text, nullptr), 0u);
  EXPECT_STREQ(text, "Night Music");
  EXPECT_EQ(mciSendStringA("info cdaudio title track 1", text, sizeof text, nullptr), 0u);
  EXPECT_STREQ(text, "Overture");
  EXPECT_EQ(mciSendStringA("info cdaudio title track 2", text, sizeof text, nullptr), 0u);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(mciSendStringA("info cdaudio title track 4", text, sizeof text, nullptr),
            static_cast<MCIERROR>(MCIERR_OUTOFRANGE));
  EXPECT_EQ(mciSendStringA("info cdaudio product", text, sizeof text, nullptr), 0u);
  EXPECT_STREQ(text, "CD audio");
  EXPECT_EQ(cd::cd_text_title(0), "Night Music");
  EXPECT_EQ(cd::cd_text_line(MCI_MODE_STOP), "Night Music");
  EXPECT_EQ(cd::cd_text_line(MCI_MODE_PLAY), "Overture");
  EXPECT_EQ(cd::cd_text_line(MCI_MODE_OPEN), "");
}

TEST_F(CdText, OfferedAsDefaultsAndStoredOnlyWhenConfirmed) {
  start_with({{20, "Overture"}, {30}}, "Night Music");
  auto title_dialog = [&](bool confirm) {
    return [&, confirm](DialogUser& u) {
      h.backend().dialog_scripts.push_back([&, confirm](DialogUser& t) {
        EXPECT_EQ(t.text(dlg::title), "Night Music");
        EXPECT_EQ(t.items(dlg::tracks), (std::vector<std::string>{"01  [00:20]  Overture", "02  [00:30]  "}));
        h.backend().dialog_scripts.push_back([](DialogUser& d) {
          EXPECT_EQ(d.text(dlg::description), "Overture");
          EXPECT_EQ(d.text(dlg::track_label), "Track : 01  [00:20]");
          d.click(IDCANCEL);
        });
        t.double_click_item(dlg::tracks, 0);
        t.click(confirm ? IDOK : IDCANCEL);
      });
      // The editor shows the disc as unknown: no descriptions, no title.
      EXPECT_EQ(u.items(dlg::available)[0], "01  [00:20]  ");
      u.click(dlg::edit_title);
      u.click(IDOK);
    };
  };
  edit(title_dialog(false));
  EXPECT_FALSE(has_disc_section());
  edit(title_dialog(true));
  EXPECT_EQ(disc_setting("TITLE"), "Night Music");
  EXPECT_EQ(disc_setting("TRACK01"), "Overture");
  EXPECT_EQ(disc_setting("TRACK02"), "");
}

TEST_F(CdText, ADiscWithoutCdTextHasEmptyTitles) {
  start_with({{20}, {30}});
  EXPECT_EQ(cd::cd_text_title(0), "");
  EXPECT_EQ(cd::cd_text_title(2), "");
  EXPECT_EQ(cd::cd_text_line(MCI_MODE_STOP), "");
}
