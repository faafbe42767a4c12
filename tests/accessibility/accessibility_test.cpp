// What an assistive tool reads of the face through Qt's own accessibility interfaces, with no
// bus: every button by its name and role (a check box where it switches something), their checks, the displays' texts, pressing
// through the tool's action, and the announcements of a change.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QWidget>
#include <map>
#include <string>

#include "platform/audio/engine.h"
#include "platform/desktop/accessibility.h"
#include "platform/mci/driver.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/cd_image.h"
#include "support/headless.h"

namespace {

class Accessibility : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Widgets need the widget application, made before anything makes a plainer one.
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "kelvox";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
  }
  void SetUp() override {
    mci::close_all();
    audio::use_manual_device(44100, 2);
    h.backend().screen_reader = true;
  }
  void TearDown() override {
    mci::close_all();
    audio::engine().shutdown();
  }

  // Starts the console and reads its face as a tool would.
  QAccessibleInterface* start() {
    EXPECT_TRUE(h.start());
    h.pump();
    platform::accessibility::expose(&face, h.window());
    return QAccessible::queryAccessibleInterface(&face);
  }

  // Every child of the face by name.
  std::map<std::string, QAccessibleInterface*> by_name(QAccessibleInterface* root) {
    std::map<std::string, QAccessibleInterface*> out;
    for (int i = 0; i < root->childCount(); ++i) {
      QAccessibleInterface* c = root->child(i);
      const std::string name = c->text(QAccessible::Name).toStdString();
      EXPECT_FALSE(out.count(name) && !name.empty()) << "two children named " << name;
      out[name] = c;
    }
    return out;
  }

  int events(DWORD event, HWND hwnd = nullptr) {
    int n = 0;
    for (const auto& [w, e] : h.backend().accessible_events) n += e == event && (!hwnd || w == hwnd);
    return n;
  }

  Headless h;
  QWidget face;
};

TEST_F(Accessibility, EveryButtonIsANamedPushButtonOrCheckBoxAndEveryDisplayALabel) {
  QAccessibleInterface* root = start();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->text(QAccessible::Name).toStdString(), "Sound Player");
  int buttons = 0, toggles = 0, labels = 0;
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* c = root->child(i);
    EXPECT_EQ(root->indexOfChild(c), i);
    if (c->role() == QAccessible::Button || c->role() == QAccessible::CheckBox) {
      ++buttons;
      toggles += c->state().checkable;
      EXPECT_EQ(c->role() == QAccessible::CheckBox, c->state().checkable);
      EXPECT_TRUE(c->state().focusable);
      ASSERT_TRUE(c->actionInterface());
      EXPECT_TRUE(c->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    labels += c->role() == QAccessible::StaticText;
  }
  EXPECT_EQ(buttons, 44 + 12);  // the buttons and the hot spots' stand-ins
  EXPECT_EQ(toggles, 11);
  EXPECT_EQ(labels, 7);
  auto named = by_name(root);
  for (const char* name : {"CD: Play", "Deck 1: Rewind", "Mixer: Master volume up", "MIDI panel on",
                           "Deck 2: Record", "Close", "Mixer: CD channel", "Deck 1: Menu"})
    EXPECT_TRUE(named.count(name)) << name;
  EXPECT_TRUE(named.at("MIDI panel on")->state().checked);
  EXPECT_FALSE(named.at("CD: Random")->state().checked);
  EXPECT_FALSE(named.at("CD: Play")->state().checkable);
  // The displays, written out; the focus is on the first button.
  EXPECT_TRUE(named.count("Deck 1: empty"));
  EXPECT_TRUE(named.count("CD: no disc"));
  EXPECT_EQ(root->focusChild(), named.at("Minimize"));
  bool mixer_text = false;
  for (const auto& [name, c] : named) mixer_text |= name.rfind("Mixer: Master channel, volume ", 0) == 0;
  EXPECT_TRUE(mixer_text);
}

TEST_F(Accessibility, PressingThroughTheToolIsAClickAndTheCheckFollows) {
  QAccessibleInterface* root = start();
  ASSERT_TRUE(root);
  auto named = by_name(root);
  h.backend().accessible_events.clear();
  QAccessibleInterface* mute = named.at("Mixer: Master mute");
  ASSERT_FALSE(mute->state().checked);
  mute->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  h.pump();
  EXPECT_EQ(console().mixer.channels[0].mute, 1u);
  EXPECT_TRUE(mute->state().checked);
  EXPECT_EQ(events(EVENT_OBJECT_STATECHANGE), 1);
  // The channel buttons' names follow the selected channel, and the tool hears of it.
  named.at("Mixer: Wave channel")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  h.pump();
  h.pump();
  named = by_name(root);
  EXPECT_TRUE(named.count("Mixer: Wave volume up"));
  EXPECT_TRUE(named.count("Mixer: Wave mute"));
  EXPECT_FALSE(named.count("Mixer: Master volume up"));
  EXPECT_GE(events(EVENT_OBJECT_NAMECHANGE), 5);
}

TEST_F(Accessibility, TheCdDigitsReadAsTextAndATrackChangeIsAnnouncedNotEveryTick) {
  // Two tracks of two seconds.
  h.set_setting("Devices", "CD",
                write_cd_image(h.settings_folder().string(), "disc", {{150}, {150}}).c_str());
  QAccessibleInterface* root = start();
  ASSERT_TRUE(root);
  HWND digits = console().ui.displays[5];
  auto text = [&] {
    char t[64];
    GetWindowTextA(digits, t, sizeof t);
    return std::string(t);
  };
  EXPECT_EQ(text(), "Track 1, 0:00");
  SendMessageA(h.window(), WM_COMMAND, cmd::cd_play, 0);
  const int before = events(EVENT_SYSTEM_ALERT, digits);
  const int names_before = events(EVENT_OBJECT_NAMECHANGE, digits);
  h.advance(1200);
  EXPECT_EQ(text(), "Track 1, 0:01");
  EXPECT_EQ(events(EVENT_SYSTEM_ALERT, digits), before);  // the seconds are not announced
  // Four ticks but one new text: the tool hears of a change, not of every tick.
  EXPECT_EQ(events(EVENT_OBJECT_NAMECHANGE, digits) - names_before, 1);
  h.advance(1500);
  EXPECT_EQ(text().rfind("Track 2, ", 0), 0u) << text();
  EXPECT_EQ(events(EVENT_SYSTEM_ALERT, digits), before + 1);
}

TEST_F(Accessibility, WithNoToolListeningNothingIsToldAndNoTextIsKept) {
  h.backend().screen_reader = false;
  start();
  SendMessageA(h.window(), WM_COMMAND, cmd::cd_random, 0);
  h.advance(1000);
  EXPECT_TRUE(h.backend().accessible_events.empty());
  char t[64];
  GetWindowTextA(console().ui.displays[5], t, sizeof t);
  EXPECT_STREQ(t, "");
}

}  // namespace
