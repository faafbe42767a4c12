/*
 * Publishes the console's playback as an MPRIS media player on the session D-Bus and carries
 * desktop controls back to it. Impl is a virtual object that answers calls on the player path by
 * hand: property reads build their maps fresh from media_session(), volume and position go to the
 * console through media_session_request, and transport commands become app commands sent to the
 * session's window. publish is called repeatedly; its first call registers the object and name,
 * later calls signal only the player properties that changed since the last one. A later start
 * uses a lock file and the same bus name to hand its files to the running console.
 */
#include "platform/desktop/media_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/desktop/desktop_backend.h"
#include "platform/win32.h"

namespace platform {
namespace {

// The well-known name that desktop media controls look for among MPRIS players.
const QString service_name = QStringLiteral("org.mpris.MediaPlayer2.kelvox");
const QString object_path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString root_interface = QStringLiteral("org.mpris.MediaPlayer2");
const QString player_interface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString console_interface = QStringLiteral("org.kelvox.Console1");
const QString properties_interface = QStringLiteral("org.freedesktop.DBus.Properties");

// What the decks and the CD player play.
const QStringList mime_types = {
    QStringLiteral("audio/x-wav"),  QStringLiteral("audio/wav"),  QStringLiteral("audio/flac"),
    QStringLiteral("audio/ogg"),    QStringLiteral("audio/x-vorbis+ogg"),
    QStringLiteral("audio/x-opus+ogg"), QStringLiteral("audio/x-aiff"), QStringLiteral("audio/basic"),
    QStringLiteral("audio/mpeg"),   QStringLiteral("audio/midi"), QStringLiteral("audio/x-midi")};

// Any status besides playing and paused reads as Stopped.
QString status_text(DWORD status) {
  switch (status) {
    case MEDIASESSION_PLAYING:
      return QStringLiteral("Playing");
    case MEDIASESSION_PAUSED:
      return QStringLiteral("Paused");
    default:
      return QStringLiteral("Stopped");
  }
}

// The object path MPRIS reserves for no track, used when nothing is loaded.
const QString no_track = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// One id for each item a player can play: a CD track, a list item, or the one file of a deck.
QString track_id(const MediaSession& s) {
  static const char* const sources[] = {"cd", "deck1", "deck2", "midi"};
  // No title, or a source index past the four known ones, gives the no-track path; source 1 with
  // track 3 gives a path ending in deck1/3.
  if (s.title.empty() || s.source >= std::size(sources)) return no_track;
  return QStringLiteral("/org/kelvox/Kelvox/%1/%2").arg(QLatin1String(sources[s.source])).arg(s.track);
}

QVariantMap metadata(const MediaSession& s) {
  QVariantMap m;
  m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track_id(s))));
  // The length goes out in microseconds, so 245000 ms becomes 245000000; a zero length is left out
  // rather than sent.
  if (s.length_ms) m.insert(QStringLiteral("mpris:length"), qlonglong(s.length_ms) * 1000);
  if (!s.title.empty()) m.insert(QStringLiteral("xesam:title"), QString::fromStdString(s.title));
  if (!s.album.empty()) m.insert(QStringLiteral("xesam:album"), QString::fromStdString(s.album));
  return m;
}

// What the console answers at the moment it is asked: the position in microseconds, and the
// volume of the source's mixer line from 0 to 1.
qlonglong live_position() {
  // A negative answer reads as position 0; 1500 ms becomes 1500000 µs.
  const LRESULT ms = media_session_request(MEDIASESSION_GETPOSITION);
  return ms < 0 ? 0 : qlonglong(ms) * 1000;
}
double live_volume() {
  const LRESULT v = media_session_request(MEDIASESSION_GETVOLUME);
  // The console's 0 to 65535 scale maps onto 0 to 1, so 32768 gives about 0.5; a negative answer
  // reads as silence.
  return v < 0 ? 0.0 : double(v) / 65535.0;
}

QVariantMap root_properties() {
  // Fixed answers: quitting and raising are offered, a track list is not.
  return {{QStringLiteral("CanQuit"), true},
          {QStringLiteral("CanRaise"), true},
          {QStringLiteral("HasTrackList"), false},
          {QStringLiteral("Identity"), QStringLiteral("Kelvox")},
          {QStringLiteral("DesktopEntry"), QStringLiteral("kelvox")},
          {QStringLiteral("SupportedUriSchemes"), QStringList{QStringLiteral("file")}},
          {QStringLiteral("SupportedMimeTypes"), mime_types}};
}

// The player's properties as the session describes them; the position and the volume are
// the console's to answer, and come only when `live`.
QVariantMap player_properties(const MediaSession& s, bool live_values) {
  // Control capabilities hang on the session's window still existing: without it everything but
  // CanControl is false.
  bool live = IsWindow(s.window) != 0;
  QVariantMap p = {{QStringLiteral("PlaybackStatus"), status_text(s.status)},
                   {QStringLiteral("Rate"), 1.0},
                   {QStringLiteral("MinimumRate"), 1.0},
                   {QStringLiteral("MaximumRate"), 1.0},
                   {QStringLiteral("Metadata"), metadata(s)},
                   {QStringLiteral("CanGoNext"), live && s.can_next},
                   {QStringLiteral("CanGoPrevious"), live && s.can_previous},
                   {QStringLiteral("CanPlay"), live},
                   {QStringLiteral("CanPause"), live},
                   {QStringLiteral("CanSeek"), live && s.can_seek},
                   {QStringLiteral("CanControl"), true}};
  // emit_changes passes false, so signals never carry position or volume; Get and GetAll pass true
  // and read them live.
  if (live_values) {
    p.insert(QStringLiteral("Position"), live_position());
    p.insert(QStringLiteral("Volume"), live_volume());
  }
  return p;
}

// Served as the object's introspection data, which is how clients discover the methods, signals
// and properties handleMessage answers.
const char* introspection_xml =
    "  <interface name=\"org.mpris.MediaPlayer2\">\n"
    "    <method name=\"Raise\"/><method name=\"Quit\"/>\n"
    "    <property name=\"CanQuit\" type=\"b\" access=\"read\"/>\n"
    "    <property name=\"CanRaise\" type=\"b\" access=\"read\"/>\n"
    "    <property name=\"HasTrackList\" type=\"b\" access=\"read\"/>\n"
    "    <property name=\"Identity\" type=\"s\" access=\"read\"/>\n"
    "    <property name=\"DesktopEntry\" type=\"s\" access=\"read\"/>\n"
    "    <property name=\"SupportedUriSchemes\" type=\"as\" access=\"read\"/>\n"
    "    <property name=\"SupportedMimeTypes\" type=\"as\" access=\"read\"/>\n"
    "  </interface>\n"
    "  <interface name=\"org.mpris.MediaPlayer2.Player\">\n"
    "    <method name=\"Next\"/><method name=\"Previous\"/><method name=\"Pause\"/>\n"
    "    <method name=\"PlayPause\"/><method name=\"Stop\"/><method name=\"Play\"/>\n"
    "    <method name=\"Seek\"><arg name=\"Offset\" type=\"x\" direction=\"in\"/></method>\n"
    "    <method name=\"SetPosition\"><arg name=\"TrackId\" type=\"o\" direction=\"in\"/>"
    "<arg name=\"Position\" type=\"x\" direction=\"in\"/></method>\n"
    "    <method name=\"OpenUri\"><arg name=\"Uri\" type=\"s\" direction=\"in\"/></method>\n"
    "    <signal name=\"Seeked\"><arg name=\"Position\" type=\"x\"/></signal>\n"
    "    <property name=\"PlaybackStatus\" type=\"s\" access=\"read\"/>\n"
    "    <property name=\"Rate\" type=\"d\" access=\"read\"/>\n"
    "    <property name=\"Metadata\" type=\"a{sv}\" access=\"read\"/>\n"
    "    <property name=\"Volume\" type=\"d\" access=\"readwrite\"/>\n"
    "    <property name=\"Position\" type=\"x\" access=\"read\"/>\n"
    "    <property name=\"MinimumRate\" type=\"d\" access=\"read\"/>\n"
    "    <property name=\"MaximumRate\" type=\"d\" access=\"read\"/>\n"
    "    <property name=\"CanGoNext\" type=\"b\" access=\"read\"/>\n"
    "    <property name=\"CanGoPrevious\" type=\"b\" access=\"read\"/>\n"
    "    <property name=\"CanPlay\" type=\"b\" access=\"read\"/>\n"
    "    <property name=\"CanPause\" type=\"b\" access=\"read\"/>\n"
    "    <property name=\"CanSeek\" type=\"b\" access=\"read\"/>\n"
    "    <property name=\"CanControl\" type=\"b\" access=\"read\"/>\n"
    "  </interface>\n"
    "  <interface name=\"org.kelvox.Console1\">\n"
    "    <method name=\"OpenFiles\"><arg name=\"Arguments\" type=\"as\" direction=\"in\"/>"
    "<arg name=\"ActivationToken\" type=\"s\" direction=\"in\"/></method>\n"
    "  </interface>\n";

}  // namespace

// raise brings a window forward with an activation token; tried and registered record publish's
// single attempt at the bus; last is the session the previous signal described.
struct MediaSessionService::Impl : QDBusVirtualObject {
  MediaSessionService::Raise raise;
  bool tried = false;
  bool registered = false;
  MediaSession last;

  // Every branch that returns true has sent exactly one reply or error first; false means the
  // message was not handled here.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString iface = message.interface();
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    // s is the current session record, read at the moment of each call.
    const MediaSession& s = media_session();
    // Sends the answer and returns true, so a branch can end with return reply().
    auto reply = [&](const QList<QVariant>& out = {}) {
      connection.send(message.createReply(out));
      return true;
    };
    if (iface == properties_interface) {
      QString which = args.value(0).toString();
      // An unknown interface name gives an empty map, so Get answers InvalidArgs and GetAll an
      // empty dictionary.
      QVariantMap props = which == root_interface     ? root_properties()
                          : which == player_interface ? player_properties(s, true)
                                                      : QVariantMap{};
      if (member == QLatin1String("GetAll")) return reply({props});
      if (member == QLatin1String("Get")) {
        QString name = args.value(1).toString();
        if (!props.contains(name)) {
          connection.send(message.createErrorReply(QDBusError::InvalidArgs, name));
          return true;
        }
        // Get's answer is wrapped in a D-Bus variant, as the Properties interface returns one.
        return reply({QVariant::fromValue(QDBusVariant(props.value(name)))});
      }
      if (member == QLatin1String("Set")) {
        const QString name = args.value(1).toString();
        // Set's third argument arrives as a D-Bus variant and is unwrapped before the number is
        // read.
        const QVariant value = args.value(2).value<QDBusVariant>().variant();
        if (which == player_interface && name == QLatin1String("Volume")) {
          bool number = false;
          const double volume = value.toDouble(&number);
          if (!number) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, name));
            return true;
          }
          // The source's mixer line takes it (below 0 is silence, above 1 full volume); the
          // panel's meter shows it, and the desktop hears what it became.
          media_session_request(MEDIASESSION_SETVOLUME,
                                static_cast<LPARAM>(std::lround(std::clamp(volume, 0.0, 1.0) * 65535)));
          // 0.5 is sent as 32768 (0.5 × 65535, rounded); the reply goes first, then a signal with
          // the volume read back from the console.
          reply();
          emit_property(QStringLiteral("Volume"), live_volume());
          return true;
        }
        // Any other known property is read-only; a name not in the map is unknown.
        const QString error = props.contains(name) ? QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly")
                                                   : QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
        connection.send(message.createErrorReply(error, name));
        return true;
      }
      return false;
    }
    // Raise and Quit are also taken with no interface named, since D-Bus lets a caller leave it
    // out.
    if (iface == root_interface || (iface.isEmpty() && (member == "Raise" || member == "Quit"))) {
      if (member == QLatin1String("Raise")) {
        // raise may be empty; the token is empty because this call carries none.
        if (IsWindow(s.window) && raise) raise(s.window, {});
        return reply();
      }
      if (member == QLatin1String("Quit")) {
        // WM_CLOSE is posted, so the window closes as through its close button, and the reply does
        // not wait for it.
        if (IsWindow(s.window)) PostMessageA(s.window, WM_CLOSE, 0, 0);
        return reply();
      }
      return false;
    }
    if (iface == console_interface && member == QLatin1String("OpenFiles")) {
      // Only a string array followed by a token string is accepted.
      if (message.signature() != QLatin1String("ass")) {
        connection.send(message.createErrorReply(QDBusError::InvalidArgs, message.signature()));
        return true;
      }
      std::vector<std::string> arguments;
      for (const QString& a : args.value(0).toStringList()) arguments.push_back(a.toStdString());
      const std::string token = args.value(1).toString().toStdString();
      // Answer first: loading may ask the person something, and the caller must not wait. The
      // window comes forward first, so that a question the files raise is seen.
      reply();
      // Deferred to the event loop with this as context, so the work is dropped if the object is
      // gone first; the window is looked up again when it runs.
      QTimer::singleShot(0, this, [this, arguments, token] {
        const HWND window = media_session().window;
        if (!IsWindow(window)) return;
        if (raise) raise(window, token);
        // An empty argument list only raises the window.
        if (!arguments.empty()) deliver_command_line(join_command_line(arguments));
      });
      return true;
    }
    // Transport methods become app commands to the session's window, as media keys would; the
    // reply goes out whether or not a window exists.
    static const std::pair<const char*, short> commands[] = {
        {"Play", APPCOMMAND_MEDIA_PLAY},
        {"Pause", APPCOMMAND_MEDIA_PAUSE},
        {"PlayPause", APPCOMMAND_MEDIA_PLAY_PAUSE},
        {"Stop", APPCOMMAND_MEDIA_STOP},
        {"Next", APPCOMMAND_MEDIA_NEXTTRACK},
        {"Previous", APPCOMMAND_MEDIA_PREVIOUSTRACK},
    };
    for (const auto& [name, command] : commands) {
      if (member != QLatin1String(name)) continue;
      if (IsWindow(s.window)) app_command(s.window, command);
      return reply();
    }
    if (member == QLatin1String("OpenUri")) {
      QString uri = args.value(0).toString();
      QString path = uri.startsWith(QLatin1String("file://")) ? QUrl(uri).toLocalFile() : uri;
      reply();
      if (QFileInfo(path).isFile())
        QTimer::singleShot(0, [line = join_command_line({path.toStdString()})] {
          deliver_command_line(line);
        });
      return true;
    }
    if (member == QLatin1String("Seek") || member == QLatin1String("SetPosition")) {
      const bool seek = member == QLatin1String("Seek");
      // Seek takes an offset (x); SetPosition takes a track path and a position (ox).
      if (message.signature() != QLatin1String(seek ? "x" : "ox")) {
        connection.send(message.createErrorReply(QDBusError::InvalidArgs, message.signature()));
        return true;
      }
      reply();
      // The reply has already gone out, so a seek that is ignored still answers success.
      if (!IsWindow(s.window) || !s.can_seek) return true;
      // SetPosition names the track it means: one that no longer plays is left alone.
      if (!seek && args.value(0).value<QDBusObjectPath>().path() != track_id(s)) return true;
      const qlonglong us = args.value(seek ? 0 : 1).toLongLong();
      // Seek is relative to the live position: at 10 s an offset of -15000000 µs gives -5000000,
      // clamped to 0 below, so the track restarts.
      const qlonglong target = seek ? live_position() + us : us;
      // The console moves as its winding buttons would, within the track.
      const LRESULT reached = media_session_request(
          MEDIASESSION_SETPOSITION, static_cast<LPARAM>(std::max<qlonglong>(target, 0) / 1000));
      // Seeked reports the position the console reached, in microseconds, which may differ from
      // the one asked; a negative answer sends no signal.
      if (reached >= 0) {
        QDBusMessage seeked = QDBusMessage::createSignal(object_path, player_interface,
                                                         QStringLiteral("Seeked"));
        seeked << qlonglong(reached) * 1000;
        connection.send(seeked);
      }
      return true;
    }
    return false;
  }

  // Only the player's own path has interfaces to describe; any other path gets empty data.
  QString introspect(const QString& path) const override {
    return path == object_path ? QString::fromLatin1(introspection_xml) : QString();
  }

  // A PropertiesChanged for one player property, with no invalidated names.
  void emit_property(const QString& name, const QVariant& value) {
    QDBusMessage signal = QDBusMessage::createSignal(object_path, properties_interface,
                                                     QStringLiteral("PropertiesChanged"));
    signal << player_interface << QVariantMap{{name, value}} << QStringList{};
    QDBusConnection::sessionBus().send(signal);
  }

  // Compares maps built without live values, so position never counts as a change and a playing
  // track does not signal on every call; last moves on even when nothing changed.
  void emit_changes(const MediaSession& now) {
    QVariantMap before = player_properties(last, false), after = player_properties(now, false);
    QVariantMap changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
      if (before.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    last = now;
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(object_path, properties_interface,
                                                     QStringLiteral("PropertiesChanged"));
    signal << player_interface << changed << QStringList{};
    QDBusConnection::sessionBus().send(signal);
  }
};

// Registration waits for the first publish.
MediaSessionService::MediaSessionService(Raise raise)
    : impl_(std::make_unique<Impl>()) {
  impl_->raise = std::move(raise);
}

// Only a registration that succeeded is undone, the object before the name.
MediaSessionService::~MediaSessionService() {
  if (!impl_->registered) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(object_path);
  bus.unregisterService(service_name);
}

// The bus is tried once: after a failed first attempt every later call returns false without
// retrying. The first success records now as the baseline and signals nothing; later calls signal
// the differences.
bool MediaSessionService::publish(const MediaSession& now) {
  if (!impl_->tried) {
    impl_->tried = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // SingleNode: the object answers for its exact path only, not for paths below it.
    if (!bus.registerVirtualObject(object_path, impl_.get(),
                                   QDBusConnection::VirtualObjectRegisterOption::SingleNode))
      return false;
    // If the name can't be taken, the object is removed again so nothing stays half-registered.
    if (!bus.registerService(service_name)) {
      bus.unregisterObject(object_path);
      return false;
    }
    impl_->registered = true;
    impl_->last = now;
    return true;
  }
  if (!impl_->registered) return false;
  impl_->emit_changes(now);
  return true;
}

namespace {

// One console a session, told without the bus: a console holds an advisory lock on a file in the
// user's runtime folder, named for the session's bus, for as long as it runs. A start that takes
// it is the only console, and reaches for the bus only once its window shows; a start that finds
// it held asks the running console over the bus.
enum class SessionLock { ours, held, unknown };

// The lock file is named for a hash of the bus address, so consoles on different session buses
// sharing one runtime folder keep separate locks.
SessionLock take_session_lock() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A missing or relative runtime folder gives unknown rather than a lock somewhere else.
  if (!runtime || runtime[0] != '/') return SessionLock::unknown;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the bus's address
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  for (const char* c = address ? address : ""; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  char name[64];
  // The 64-bit hash is written as 16 hex digits, so the name fits the buffer.
  std::snprintf(name, sizeof name, "/kelvox-%016llx.lock", static_cast<unsigned long long>(hash));
  const std::string path = runtime + std::string(name);
  // O_NOFOLLOW refuses a symbolic link at the path, O_CLOEXEC keeps the descriptor out of started
  // programs, and 0600 keeps the file the user's own.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) return SessionLock::unknown;
  // The descriptor stays open on success, since closing it would release the lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return SessionLock::ours;  // held until the process ends
  const int why = errno;
  ::close(fd);
  // Only EWOULDBLOCK means another process holds it; any other failure is unknown.
  return why == EWOULDBLOCK ? SessionLock::held : SessionLock::unknown;
}

}  // namespace

// True only when a running console accepted the files; false tells the caller to start as the
// console itself. Holding the lock returns false at once without touching the bus.
bool hand_to_running_console(const std::vector<std::string>& arguments) {
  const SessionLock lock = take_session_lock();
  if (lock == SessionLock::ours) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  // A console that has only just started takes its name on the bus once its window shows.
  for (int waited_ms = 0; !bus.interface()->isServiceRegistered(service_name); waited_ms += 50) {
    // With the lock state unknown there is no wait, and an absent name means no console; with the
    // lock held the name is polled every 50 ms, giving up after 3 s.
    if (lock != SessionLock::held || waited_ms >= 3000) return false;
    QThread::msleep(50);
  }
  QStringList list;
  for (const std::string& a : arguments) {
    // The running console may have another working folder: hand it full paths.
    QFileInfo info(QString::fromStdString(a));
    // Arguments that are not existing paths, such as options, pass unchanged.
    list << (info.exists() ? info.absoluteFilePath() : QString::fromStdString(a));
  }
  QDBusMessage call = QDBusMessage::createMethodCall(service_name, object_path, console_interface,
                                                     QStringLiteral("OpenFiles"));
  // The launcher's activation token lets the running console take the focus on Wayland; it is
  // this start's to pass on, not to use.
  call << list << qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
  // Waits up to 5 s; only a reply, not an error or a timeout, counts as handed over.
  QDBusMessage answer = bus.call(call, QDBus::Block, 5000);
  return answer.type() == QDBusMessage::ReplyMessage;
}

}  // namespace platform
