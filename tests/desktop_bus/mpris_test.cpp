// The media player interfaces on a session bus of the test's own (dbus-daemon), against the
// console's state: what each property says, what each method does, and the hand-off of a
// second start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cd/cd.h"
#include "decks/decks.h"
#include "mixer/mixer.h"
#include "platform/audio/engine.h"
#include "platform/desktop/media_session.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/desktop.h"
#include "support/cd_image.h"
#include "support/headless.h"
#include "support/midi_writer.h"
#include "support/sound_file.h"

namespace {

// The bus name, object path and interfaces the tests address; calls and signal matches below all
// use these.
const QString service = QStringLiteral("org.mpris.MediaPlayer2.kelvox");
const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

// A session bus for the whole program, and the application object the bus code needs.
class SessionBus : public ::testing::Environment {
 public:
  void SetUp() override {
    // The daemon forks and prints its address on the first line and its pid on the next, which are
    // read in that order.
    FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    ASSERT_NE(out, nullptr);
    char address[512] = "";
    ASSERT_NE(std::fgets(address, sizeof address, out), nullptr) << "dbus-daemon did not start";
    std::fscanf(out, "%d", &pid_);
    pclose(out);
    std::string a = address;
    while (!a.empty() && (a.back() == '\n' || a.back() == '\r')) a.pop_back();
    // Overwrites any existing value so every connection in the program reaches this private
    // daemon.
    setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1);
    app_ = new QGuiApplication(argc_, argv_);  // the faces draw text
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
    // pid_ stays 0 if no pid was read, and kill with 0 would signal the whole process group, hence
    // the guard.
    if (pid_ > 0) kill(pid_, SIGTERM);
  }

 private:
  int pid_ = 0;
  int argc_ = 1;
  char name_[16] = "test_bus";
  // argc_ and argv_ are members because the Qt application keeps referring to them for its whole
  // life.
  char* argv_[2] = {name_, nullptr};
  QCoreApplication* app_ = nullptr;
};
// Registered during static initialisation, so the bus exists before any test runs; gtest takes
// ownership of the object.
const auto* bus_environment = ::testing::AddGlobalTestEnvironment(new SessionBus);

// Catches the player's Seeked signals as the desktop would see them.
class SignalCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<qlonglong> seeked;
  // The changed-value maps of each PropertiesChanged signal; the interface name and the
  // invalidated list are ignored.
  std::vector<QVariantMap> changed;
 public slots:
  void on_seeked(qlonglong position) { seeked.push_back(position); }
  void on_changed(const QString&, const QVariantMap& values, const QStringList&) {
    changed.push_back(values);
  }
};

// Public, so that the rows of the tables can set the console up.
class Mpris : public ::testing::Test {
 public:
  void SetUp() override {
    mci::close_all();
    // A manual audio device at 44100 Hz stereo, which h.advance() drives.
    audio::use_manual_device(44100, 2);
    std::filesystem::create_directories(h.settings_folder() / "media");
    // Points the CD device at a sheet this fixture does not write, so the console starts with no
    // disc.
    h.set_setting("Devices", "CD", (h.settings_folder() / "none.cue").c_str());
    ASSERT_TRUE(h.start());
    h.pump();
    // A second, named connection to the same daemon, standing in for the desktop; the service
    // under test is the one reached through the service name.
    client = QDBusConnection::connectToBus(QString::fromLocal8Bit(getenv("DBUS_SESSION_BUS_ADDRESS")),
                                          QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    client.connect(service, path, player, QStringLiteral("Seeked"), &catcher, SLOT(on_seeked(qlonglong)));
    client.connect(service, path, properties, QStringLiteral("PropertiesChanged"), &catcher,
                   SLOT(on_changed(QString, QVariantMap, QStringList)));
    // Publishes the starting state so the first reads see something.
    publish();
  }
  void TearDown() override {
    // The service goes first, then the client connection; the settle lets the bus carry the last
    // traffic before the MCI devices close.
    session.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    settle();
    mci::close_all();
  }

  // Lets the bus carry what is under way, both ways.
  void settle(int ms = 50) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // What the console would tell the desktop at its tick.
  void publish() {
    // The console first writes its state into the layer's session, then the service pushes that
    // onto the bus; in the reverse order, stale values would go out.
    shell::report_media_session();
    session->publish(platform::media_session());
    settle();
  }
  // Calls a method as the desktop would, and runs what the console was posted.
  QDBusMessage call(const QString& interface, const QString& member, const QList<QVariant>& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, member);
    m.setArguments(args);
    // The call is made asynchronously and the loop spun here, since the service that answers it
    // runs in this same thread's event loop; a blocking call would wait on itself. Up to 5 s are
    // allowed.
    QDBusPendingCall pending = client.asyncCall(m, 5000);
    QElapsedTimer t;
    t.start();
    while (!pending.isFinished() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle();
    // Runs what the service posted to the console, then publishes, so the next read sees the
    // method's effect.
    h.pump();
    publish();
    return pending.reply();
  }
  QVariant get(const QString& name, const QString& interface = player) {
    QDBusMessage r = call(properties, QStringLiteral("Get"), {interface, name});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << name.toStdString() << ": " << r.errorMessage().toStdString();
    // Get returns its value wrapped in a D-Bus variant, which is unwrapped here; on an error reply
    // this yields an empty QVariant.
    return r.arguments().value(0).value<QDBusVariant>().variant();
  }
  QDBusMessage set(const QString& name, const QVariant& value) {
    // Set expects its value as a D-Bus variant, so it is wrapped before sending.
    return call(properties, QStringLiteral("Set"), {player, name, QVariant::fromValue(QDBusVariant(value))});
  }
  // A dictionary property arrives as a D-Bus argument and is converted with qdbus_cast.
  QVariantMap metadata() { return qdbus_cast<QVariantMap>(get(QStringLiteral("Metadata"))); }
  // The track id is an object path, not a string, so it is read as one.
  QString track_id() { return metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(); }
  qlonglong position() { return get(QStringLiteral("Position")).toLongLong(); }

  std::string media(const std::string& name) const { return (h.settings_folder() / "media" / name).string(); }
  std::string make_sound(const std::string& name, int ms) {
    std::string p = media(name);
    write_level_wav(p, ms);
    return p;
  }
  std::string make_midi(const std::string& name) {
    std::string p = media(name);
    // One track with a single note of 1920 * 2 = 3840 ticks; at 480 ticks per quarter that is 8
    // quarters, four seconds at the default 120 beats a minute.
    auto bytes = midi_file(0, 480, {TrackWriter().note(0, 1920 * 2, 60)});  // four seconds
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  // Deck 1 plays a list of the given files from its first item.
  void play_list(const std::vector<std::string>& files) {
    // For two files the list reads "[Templist]", "TotalListItems=2", "0=<first>", "1=<second>",
    // numbered from 0.
    std::string list = "[Templist]\nTotalListItems=" + std::to_string(files.size()) + "\n";
    for (std::size_t i = 0; i < files.size(); ++i) list += std::to_string(i) + "=" + files[i] + "\n";
    std::ofstream(h.settings_folder() / "wavelist.ini") << list;
    auto& d = console().decks;
    // The list is switched on for deck 1 and started at its first entry before play is pressed.
    d.list_play_deck1 = 1;
    d.wave_list_position = 0;
    decks::make_current(d.deck1);
    command(cmd::wave_play);
  }
  void command(int id) {
    // SendMessageA runs the command synchronously; the pump then handles anything it posted.
    SendMessageA(h.window(), WM_COMMAND, static_cast<WPARAM>(id), 0);
    h.pump();
  }
  void drop(int deck, const std::string& file) {
    // x 110 lands on deck 1 and 256 on deck 2, 60 pixels below the top of the wave area.
    platform::drop_files(h.window(), deck == 1 ? 110 : 256, console().ui.tops.wave + 60, {file});
    h.pump();
  }

  Headless h;
  std::vector<std::pair<HWND, std::string>> raised;
  std::unique_ptr<platform::MediaSessionService> session = std::make_unique<platform::MediaSessionService>(
      [this](HWND window, const std::string& token) { raised.emplace_back(window, token); });
  // A placeholder until SetUp connects the real client.
  QDBusConnection client{QStringLiteral("none")};
  SignalCatcher catcher;
};

// ---- properties, as a table: each row sets the console up and reads what the bus says ------------
struct PropertyCase {
  const char* what;
  std::function<void(Mpris&)> setup;
  const char* status;
  bool can_seek;
  bool can_next;
  const char* track_id;
  // An absent length reads as 0, since a missing map value converts to 0.
  qlonglong length_us;    // 0: absent
  qlonglong position_us;  // within 30 ms
};

class MprisProperties : public Mpris, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(MprisProperties, SayWhatTheConsoleHoldsAndWhereItStands) {
  const PropertyCase& c = GetParam();
  c.setup(*this);
  publish();
  EXPECT_EQ(get(QStringLiteral("PlaybackStatus")).toString().toStdString(), c.status);
  EXPECT_EQ(get(QStringLiteral("CanSeek")).toBool(), c.can_seek);
  EXPECT_EQ(get(QStringLiteral("CanGoNext")).toBool(), c.can_next);
  // CanGoPrevious is checked against the same can_next flag, so every row expects both to agree.
  EXPECT_EQ(get(QStringLiteral("CanGoPrevious")).toBool(), c.can_next);
  EXPECT_EQ(track_id().toStdString(), c.track_id);
  const QVariantMap m = metadata();
  EXPECT_EQ(m.value(QStringLiteral("mpris:length")).toLongLong(), c.length_us);
  // The position is allowed 30 ms either way.
  EXPECT_NEAR(double(position()), double(c.position_us), 30000.0);
  // The rate is fixed at normal speed.
  EXPECT_EQ(get(QStringLiteral("Rate")).toDouble(), 1.0);
  EXPECT_EQ(get(QStringLiteral("MinimumRate")).toDouble(), 1.0);
  EXPECT_EQ(get(QStringLiteral("MaximumRate")).toDouble(), 1.0);
  // GetAll holds the live values too.
  QDBusMessage all = call(properties, QStringLiteral("GetAll"), {player});
  const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().value(0));
  EXPECT_TRUE(values.contains(QStringLiteral("Position")));
  EXPECT_TRUE(values.contains(QStringLiteral("Volume")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MprisProperties,
    ::testing::Values(
        PropertyCase{"nothing", [](Mpris&) {}, "Stopped", false, false,
                     "/org/mpris/MediaPlayer2/TrackList/NoTrack", 0, 0},
        PropertyCase{"deck 1 plays a file",
                     [](Mpris& t) {
                       // Deck 1 plays a 2 s file for 700 ms, so the position reads 700000 us
                       // against a 2000000 us length.
                       t.drop(1, t.make_sound("a.wav", 2000));
                       t.command(cmd::wave_play);
                       t.h.advance(700);
                     },
                     "Playing", true, false, "/org/kelvox/Kelvox/deck1/0", 2000000, 700000},
        PropertyCase{"deck 2 paused",
                     [](Mpris& t) {
                       t.drop(2, t.make_sound("b.wav", 3000));
                       t.command(cmd::wave_play);
                       t.h.advance(1200);
                       // A second play press pauses deck 2 at 1.2 s.
                       t.command(cmd::wave_play);
                     },
                     "Paused", true, false, "/org/kelvox/Kelvox/deck2/0", 3000000, 1200000},
        PropertyCase{"the second item of deck 1's list",
                     [](Mpris& t) {
                       // After 1000 ms the 500 ms first item has ended, so the second item is 500
                       // ms in: position 500000, and the id ends in 2.
                       t.play_list({t.make_sound("a.wav", 500), t.make_sound("b.wav", 3000)});
                       t.h.advance(1000);
                     },
                     "Playing", true, true, "/org/kelvox/Kelvox/deck1/2", 3000000, 500000},
        PropertyCase{"the MIDI deck",
                     [](Mpris& t) {
                       platform::drop_files(t.h.window(), 300, console().ui.tops.midi + 20, {t.make_midi("m.mid")});
                       t.h.pump();
                       t.command(cmd::midi_play);
                       t.h.advance(500);
                     },
                     "Playing", true, false, "/org/kelvox/Kelvox/midi/0", 4000000, 500000},
        PropertyCase{"a CD track, to its frame",
                     [](Mpris& t) {
                       // Two tracks of 150 and 235 frames; at 75 frames a second the second track
                       // lasts 3.1333 s, given to the millisecond as 3133000 us.
                       const std::string sheet = write_cd_image(t.h.settings_folder().string(), "disc",
                                                                {{75 * 2}, {75 * 3 + 10}});
                       t.h.set_setting("Devices", "CD", sheet.c_str());
                       cd::detect_disc();  // as the tick finds a disc
                       // Next before play picks the second track.
                       t.command(cmd::cd_next);
                       t.command(cmd::cd_play);
                       t.h.advance(1000);
                     },
                     "Playing", true, true, "/org/kelvox/Kelvox/cd/2", 3133000, 1000000}),
    [](const ::testing::TestParamInfo<PropertyCase>& info) {
      std::string name;
      // Each character that is not a letter or digit becomes '_', so "deck 2 paused" names the row
      // deck_2_paused.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// ---- methods ------------------------------------------------------------------------------------
TEST_F(Mpris, SetPositionAndSeekWindTheDeckWithinItsFileAndSaySo) {
  drop(1, make_sound("a.wav", 2000));
  command(cmd::wave_play);
  // The deck starts 200 ms into the 2 s file.
  h.advance(200);
  publish();
  const QString id = track_id();
  struct Move {
    const char* member;
    QList<QVariant> args;
    qlonglong expected_us;  // where the deck was put
    bool plays_on;          // and it plays on from there (the end of the file ends the play)
  };
  // Traced from 200 ms: SetPosition goes to 1.5 s, Seek -1 s gives 0.5 s, SetPosition -5 goes to
  // the start, Seek -1 from there stays at 0, and Seek +60 s stops at the 2 s end, where play
  // ends.
  const Move moves[] = {
      {"SetPosition", {QVariant::fromValue(QDBusObjectPath(id)), qlonglong(1500000)}, 1500000, true},
      {"Seek", {qlonglong(-1000000)}, 500000, true},
      {"SetPosition", {QVariant::fromValue(QDBusObjectPath(id)), qlonglong(-5)}, 0, true},  // the start
      {"Seek", {qlonglong(-1)}, 0, true},                                                     // the start
      {"Seek", {qlonglong(60000000)}, 2000000, false},  // past the end: the end
  };
  for (const Move& m : moves) {
    catcher.seeked.clear();
    QDBusMessage r = call(player, QString::fromLatin1(m.member), m.args);
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << m.member;
    settle();
    // Each move sends exactly one Seeked signal, within 1 ms of where the deck was put.
    ASSERT_EQ(catcher.seeked.size(), 1u) << m.member;
    EXPECT_NEAR(double(catcher.seeked[0]), double(m.expected_us), 1000.0) << m.member;
    if (m.plays_on) {
      EXPECT_NEAR(double(position()), double(m.expected_us), 30000.0) << m.member;
      EXPECT_EQ(console().decks.deck1.state, decks::playing) << m.member;
    }
  }
  h.advance(100);
  // Another track's id moves nothing.
  catcher.seeked.clear();
  call(player, QStringLiteral("SetPosition"),
       {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/kelvox/Kelvox/deck2/0"))), qlonglong(1000000)});
  settle();
  EXPECT_TRUE(catcher.seeked.empty());
  // The deck had reached its end, so a position still under 100 ms shows it was not put at 1 s.
  EXPECT_LT(position(), 100000);
}

TEST_F(Mpris, VolumeIsTheSourcesMixerLineAndRateCannotBeSet) {
  drop(1, make_sound("a.wav", 2000));
  auto& wave = console().mixer.channels[mixer::wave];
  auto& cd = console().mixer.channels[mixer::cd];
  const unsigned cd_before = cd.value_left;
  // With left at 40000 and right at 20000, Volume reads the larger side, 40000 / 65535, about
  // 0.6104.
  wave.value_left = 40000;  // a balance to the left
  wave.value_right = 20000;
  mixer::write_volume(mixer::wave);
  publish();
  EXPECT_NEAR(get(QStringLiteral("Volume")).toDouble(), 40000.0 / 65535, 1e-4);
  QDBusMessage r = set(QStringLiteral("Volume"), 0.25);
  EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
  settle();
  EXPECT_NEAR(double(wave.value_left), 0.25 * 65535, 2.0);
  // Setting 0.25 puts left near 16384 and right near 8192, keeping the 2:1 ratio.
  EXPECT_NEAR(double(wave.value_right), 0.25 * 65535 / 2, 2.0);  // the balance stays
  EXPECT_NEAR(get(QStringLiteral("Volume")).toDouble(), 0.25, 1e-4);
  EXPECT_EQ(cd.value_left, cd_before);  // only the source's line
  // The device has it: read back, the line says the same.
  wave.value_left = wave.value_right = 0;
  // Both sides are cleared first, so whatever the read brings back comes from the device.
  mixer::read_volume(mixer::wave);
  EXPECT_NEAR(double(wave.value_left), 0.25 * 65535, 2.0);
  // The desktop hears the new volume.
  bool heard = false;
  for (const QVariantMap& m : catcher.changed) heard |= m.contains(QStringLiteral("Volume"));
  EXPECT_TRUE(heard);
  set(QStringLiteral("Volume"), 7.0);  // beyond full: full
  EXPECT_EQ(wave.value_left, 65535u);
  // Rate is read-only, and a string for Volume is refused as an invalid argument.
  EXPECT_EQ(set(QStringLiteral("Rate"), 2.0).errorName(), QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"));
  EXPECT_EQ(set(QStringLiteral("Volume"), QStringLiteral("loud")).errorName(),
            QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
}

TEST_F(Mpris, NextAndPreviousStepThroughADecksList) {
  // Three 2 s files, so none ends during the 100 ms steps.
  const std::string a = make_sound("a.wav", 2000), b = make_sound("b.wav", 2000), c = make_sound("c.wav", 2000);
  play_list({a, b, c});
  h.advance(100);
  publish();
  struct Step {
    const char* member;
    const std::string* file;
    const char* id;
  };
  // The ids count list items from 1; Next from the last item wraps to the first, and Previous from
  // the first wraps to the last.
  const Step steps[] = {{"Next", &b, "/org/kelvox/Kelvox/deck1/2"},
                        {"Next", &c, "/org/kelvox/Kelvox/deck1/3"},
                        {"Next", &a, "/org/kelvox/Kelvox/deck1/1"},  // round the end
                        {"Previous", &c, "/org/kelvox/Kelvox/deck1/3"}};
  for (const Step& s : steps) {
    call(player, QString::fromLatin1(s.member));
    h.advance(100);
    publish();
    EXPECT_STREQ(console().decks.deck1.path.data(), s.file->c_str()) << s.member;
    EXPECT_EQ(console().decks.deck1.state, decks::playing) << s.member;
    EXPECT_EQ(track_id().toStdString(), s.id) << s.member;
  }
}

TEST_F(Mpris, ASecondStartHandsItsFilesOverAndTheConsoleComesForward) {
  const std::string a = make_sound("a.wav", 2000);
  // Without files: only the request to come forward, with the launcher's token.
  call(QStringLiteral("org.kelvox.Console1"), QStringLiteral("OpenFiles"), {QStringList{}, QStringLiteral("token-1")});
  settle();
  h.pump();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].first, h.window());
  EXPECT_EQ(raised[0].second, "token-1");
  EXPECT_FALSE(console().decks.deck1.has_file());
  // With files: they load as from the command line, and it comes forward again.
  call(QStringLiteral("org.kelvox.Console1"), QStringLiteral("OpenFiles"),
       {QStringList{QString::fromStdString(a)}, QString()});
  settle();
  h.pump();
  ASSERT_EQ(raised.size(), 2u);
  // An empty token is passed on unchanged as "".
  EXPECT_EQ(raised[1].second, "");
  EXPECT_STREQ(console().decks.deck1.path.data(), a.c_str());
  // A call of the wrong shape is refused and does nothing.
  QDBusMessage r = call(QStringLiteral("org.kelvox.Console1"), QStringLiteral("OpenFiles"),
                        {QStringList{QString::fromStdString(a)}});
  EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(raised.size(), 2u);
}

}  // namespace

#include "mpris_test.moc"
