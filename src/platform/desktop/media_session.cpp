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
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include "platform/desktop/desktop_backend.h"
#include "platform/win32.h"

namespace platform {
namespace {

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

QVariantMap metadata(const MediaSession& s) {
  QVariantMap m;
  QString id = QStringLiteral("/org/kelvox/track/%1").arg(s.track);
  m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(id)));
  if (s.length_ms) m.insert(QStringLiteral("mpris:length"), qlonglong(s.length_ms) * 1000);
  if (!s.title.empty()) m.insert(QStringLiteral("xesam:title"), QString::fromStdString(s.title));
  if (!s.album.empty()) m.insert(QStringLiteral("xesam:album"), QString::fromStdString(s.album));
  return m;
}

QVariantMap root_properties() {
  return {{QStringLiteral("CanQuit"), true},
          {QStringLiteral("CanRaise"), true},
          {QStringLiteral("HasTrackList"), false},
          {QStringLiteral("Identity"), QStringLiteral("Kelvox")},
          {QStringLiteral("DesktopEntry"), QStringLiteral("kelvox")},
          {QStringLiteral("SupportedUriSchemes"), QStringList{QStringLiteral("file")}},
          {QStringLiteral("SupportedMimeTypes"), mime_types}};
}

QVariantMap player_properties(const MediaSession& s) {
  bool live = IsWindow(s.window) != 0;
  return {{QStringLiteral("PlaybackStatus"), status_text(s.status)},
          {QStringLiteral("Rate"), 1.0},
          {QStringLiteral("MinimumRate"), 1.0},
          {QStringLiteral("MaximumRate"), 1.0},
          {QStringLiteral("Volume"), 1.0},
          {QStringLiteral("Position"), qlonglong(0)},
          {QStringLiteral("Metadata"), metadata(s)},
          {QStringLiteral("CanGoNext"), live && s.can_next},
          {QStringLiteral("CanGoPrevious"), live && s.can_previous},
          {QStringLiteral("CanPlay"), live},
          {QStringLiteral("CanPause"), live},
          {QStringLiteral("CanSeek"), false},
          {QStringLiteral("CanControl"), true}};
}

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
    "    <property name=\"Rate\" type=\"d\" access=\"readwrite\"/>\n"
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
    "    <method name=\"OpenFiles\"><arg name=\"Arguments\" type=\"as\" direction=\"in\"/></method>\n"
    "  </interface>\n";

}  // namespace

struct MediaSessionService::Impl : QDBusVirtualObject {
  std::function<void(HWND)> raise;
  bool tried = false;
  bool registered = false;
  MediaSession last;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString iface = message.interface();
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    const MediaSession& s = media_session();
    auto reply = [&](const QList<QVariant>& out = {}) {
      connection.send(message.createReply(out));
      return true;
    };
    if (iface == properties_interface) {
      QString which = args.value(0).toString();
      QVariantMap props = which == root_interface     ? root_properties()
                          : which == player_interface ? player_properties(s)
                                                      : QVariantMap{};
      if (member == QLatin1String("GetAll")) return reply({props});
      if (member == QLatin1String("Get")) {
        QString name = args.value(1).toString();
        if (!props.contains(name)) {
          connection.send(message.createErrorReply(QDBusError::InvalidArgs, name));
          return true;
        }
        return reply({QVariant::fromValue(QDBusVariant(props.value(name)))});
      }
      if (member == QLatin1String("Set")) return reply();  // nothing here can be set
      return false;
    }
    if (iface == root_interface || (iface.isEmpty() && (member == "Raise" || member == "Quit"))) {
      if (member == QLatin1String("Raise")) {
        if (IsWindow(s.window) && raise) raise(s.window);
        return reply();
      }
      if (member == QLatin1String("Quit")) {
        if (IsWindow(s.window)) PostMessageA(s.window, WM_CLOSE, 0, 0);
        return reply();
      }
      return false;
    }
    if (iface == console_interface && member == QLatin1String("OpenFiles")) {
      std::vector<std::string> arguments;
      for (const QString& a : args.value(0).toStringList()) arguments.push_back(a.toStdString());
      // Answer first: loading may ask the person something, and the caller must not wait.
      reply();
      QTimer::singleShot(0, [line = join_command_line(arguments)] { deliver_command_line(line); });
      return true;
    }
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
    if (member == QLatin1String("Seek") || member == QLatin1String("SetPosition")) return reply();
    return false;
  }

  QString introspect(const QString& path) const override {
    return path == object_path ? QString::fromLatin1(introspection_xml) : QString();
  }

  void emit_changes(const MediaSession& now) {
    QVariantMap before = player_properties(last), after = player_properties(now);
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

MediaSessionService::MediaSessionService(std::function<void(HWND)> raise)
    : impl_(std::make_unique<Impl>()) {
  impl_->raise = std::move(raise);
}

MediaSessionService::~MediaSessionService() {
  if (!impl_->registered) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(object_path);
  bus.unregisterService(service_name);
}

bool MediaSessionService::publish(const MediaSession& now) {
  if (!impl_->tried) {
    impl_->tried = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerVirtualObject(object_path, impl_.get(),
                                   QDBusConnection::VirtualObjectRegisterOption::SingleNode))
      return false;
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

bool hand_to_running_console(const std::vector<std::string>& arguments) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  if (!bus.interface()->isServiceRegistered(service_name)) return false;
  QStringList list;
  for (const std::string& a : arguments) {
    // The running console may have another working folder: hand it full paths.
    QFileInfo info(QString::fromStdString(a));
    list << (info.exists() ? info.absoluteFilePath() : QString::fromStdString(a));
  }
  QDBusMessage call = QDBusMessage::createMethodCall(service_name, object_path, console_interface,
                                                     QStringLiteral("OpenFiles"));
  call << list;
  QDBusMessage answer = bus.call(call, QDBus::Block, 5000);
  return answer.type() == QDBusMessage::ReplyMessage;
}

}  // namespace platform
