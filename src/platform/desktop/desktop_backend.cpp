#include "platform/desktop/desktop_backend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <SDL.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/audio/engine.h"
#include "platform/desktop/accessibility.h"
#include "platform/desktop/dialog_view.h"
#include "platform/desktop/media_session.h"
#include "platform/desktop/x11_face.h"
#include "platform/dialogs/dialogs.h"
#include "platform/mci/driver.h"
#include "platform/mci/lost_recordings.h"
#include "platform/resources.h"

namespace platform {
namespace {

int virtual_key(int qt_key) {
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 0x70 + (qt_key - Qt::Key_F1);
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 'A' + (qt_key - Qt::Key_A);
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return '0' + (qt_key - Qt::Key_0);
  switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // Shift+Tab
      return VK_TAB;
    case Qt::Key_Menu:
      return VK_APPS;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Down:
      return VK_DOWN;
    default:
      return 0;
  }
}

// A media key, as the application command it stands for; 0 for any other key.
short media_command(int qt_key) {
  switch (qt_key) {
    case Qt::Key_MediaPlay:
      return APPCOMMAND_MEDIA_PLAY;
    case Qt::Key_MediaPause:
      return APPCOMMAND_MEDIA_PAUSE;
    case Qt::Key_MediaTogglePlayPause:
      return APPCOMMAND_MEDIA_PLAY_PAUSE;
    case Qt::Key_MediaStop:
      return APPCOMMAND_MEDIA_STOP;
    case Qt::Key_MediaNext:
      return APPCOMMAND_MEDIA_NEXTTRACK;
    case Qt::Key_MediaPrevious:
      return APPCOMMAND_MEDIA_PREVIOUSTRACK;
    default:
      return 0;
  }
}

// The local files among what is dragged.
std::vector<std::string> local_files(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  return files;
}

unsigned modifiers_of(Qt::KeyboardModifiers m) {
  unsigned out = 0;
  if (m & Qt::ShiftModifier) out |= FSHIFT;
  if (m & Qt::ControlModifier) out |= FCONTROL;
  if (m & Qt::AltModifier) out |= FALT;
  return out;
}

// One top-level window of the layer on the screen: a one-pixel border round the framebuffer,
// scaled by a whole factor on a high-density screen.
class FaceWidget : public QWidget {
 public:
  explicit FaceWidget(HWND hwnd) : hwnd_(hwnd), x11_(X11Face::for_this_display()) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // On an X display the framebuffer goes to the window itself: the toolkit keeps no second
    // copy of the face.
    if (x11_) {
      setAttribute(Qt::WA_PaintOnScreen);
      setAttribute(Qt::WA_NoSystemBackground);
    }
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setWindowTitle(QString::fromStdString(window_title(hwnd)));
    accessibility::expose(this, hwnd);
  }

  void place() {
    RECT r;
    GetWindowRect(hwnd_, &r);
    QRect want(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (geometry().size() != want.size()) setFixedSize(want.size());
    if (!dragging_ && pos() != want.topLeft()) move(want.topLeft());
  }

  void begin_drag(POINT) {
    // Only while the button is down. A press and its release that come in one batch (a tap on
    // a touchpad, a synthetic click) both pass through here before the console hears of the
    // press, and a drag begun then would have no release to end it.
    if (!left_down_) return;
    // The window manager moves the window where it can; elsewhere (no window manager, as
    // under a bare X server) the window follows the pointer until the button goes up.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    drag_offset_ = QCursor::pos() - pos();
  }

 protected:
  // Painted on screen, the widget has no painter of the toolkit's.
  QPaintEngine* paintEngine() const override { return x11_ ? nullptr : QWidget::paintEngine(); }

  void paintEvent(QPaintEvent* e) override {
    if (x11_) {
      x11_->paint(winId(), e->region(), framebuffer(hwnd_), size());
      return;
    }
    // On a high-density screen Qt scales by the screen's whole factor (the rounding policy is
    // set before the application starts); without the smoothing hint pixels stay sharp.
    QPainter p(this);
    p.fillRect(rect(), QColor(40, 40, 40));
    if (const QImage* fb = framebuffer(hwnd_)) p.drawImage(QPoint(1, 1), *fb);
  }

  static QPoint client_point(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    return QPoint(p.x() - 1, p.y() - 1);
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) left_down_ = true;
    QPoint c = client_point(e);
    if (e->button() == Qt::LeftButton) mouse_event(hwnd_, WM_LBUTTONDOWN, c.x(), c.y());
    if (e->button() == Qt::RightButton) mouse_event(hwnd_, WM_RBUTTONDOWN, c.x(), c.y());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) left_down_ = false;
    if (dragging_ && e->button() == Qt::LeftButton) {
      dragging_ = false;
      sync_position();
      return;
    }
    QPoint c = client_point(e);
    if (e->button() == Qt::LeftButton) mouse_event(hwnd_, WM_LBUTTONUP, c.x(), c.y());
    if (e->button() == Qt::RightButton) mouse_event(hwnd_, WM_RBUTTONUP, c.x(), c.y());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (dragging_) {
      move(QCursor::pos() - drag_offset_);
      return;
    }
    QPoint c = client_point(e);
    mouse_event(hwnd_, WM_MOUSEMOVE, c.x(), c.y());
  }
  void moveEvent(QMoveEvent*) override { sync_position(); }
  // Tab and Shift+Tab are the program's, which moves the focus among its own buttons.
  bool focusNextPrevChild(bool) override { return false; }
  void keyPressEvent(QKeyEvent* e) override {
    if (short command = media_command(e->key())) {
      app_command(hwnd_, command);
      return;
    }
    int vk = virtual_key(e->key());
    if (vk) key_event(hwnd_, WM_KEYDOWN, vk, modifiers_of(e->modifiers()));
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    // A held key repeats as presses only: a button held by Space stays down until it comes up.
    if (e->isAutoRepeat()) return;
    int vk = virtual_key(e->key());
    if (vk) key_event(hwnd_, WM_KEYUP, vk, modifiers_of(e->modifiers()));
  }
  // The console says at each point whether it would take the files there: where it would not,
  // the drag shows its "no" cursor and a drop is not delivered.
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (accepts_files(hwnd_) && !local_files(e->mimeData()).empty()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    const QPoint p = e->position().toPoint();
    if (would_take_files(hwnd_, p.x() - 1, p.y() - 1, local_files(e->mimeData())))
      e->acceptProposedAction();
    else
      e->ignore();
  }
  void dropEvent(QDropEvent* e) override {
    const QPoint p = e->position().toPoint();
    const std::vector<std::string> files = local_files(e->mimeData());
    if (would_take_files(hwnd_, p.x() - 1, p.y() - 1, files) &&
        drop_files(hwnd_, p.x() - 1, p.y() - 1, files))
      e->acceptProposedAction();
    else
      e->ignore();
  }
  void closeEvent(QCloseEvent* e) override {
    // The window manager's close (and Alt+F4 where it catches it) is the console's own close.
    e->ignore();
    PostMessageA(hwnd_, WM_CLOSE, 0, 0);
  }

 private:
  void sync_position() {
    if (!IsWindow(hwnd_)) return;
    RECT r;
    GetWindowRect(hwnd_, &r);
    if (r.left != x() || r.top != y())
      SetWindowPos(hwnd_, nullptr, x(), y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }

  HWND hwnd_;
  std::unique_ptr<X11Face> x11_;  // null where the toolkit paints
  bool left_down_ = false;  // between the left button's press and its release
  bool dragging_ = false;
  QPoint drag_offset_;
};

void set_program_icon() {
  const auto* icon = find_file_resource(program_resources().icons, "KELVOICON");
  if (!icon) return;
  // Read as what it is: a reader left to guess would load every image plugin to ask it.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(icon->data),
                                             static_cast<qsizetype>(icon->size));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "png");
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  if (!image.isNull()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

// ---- the end of the display --------------------------------------------------------------------
// The toolkit ends the process with exit() when its connection to the display breaks (the X
// server ended, or a window manager's "force quit" cut the connection), from inside the event
// loop. It says so first, through its message handler: that is where the program takes the
// end in hand, as a logout (see DesktopBackend::display_lost). Should the process still end
// from inside the toolkit some other way, the exit handler keeps what the devices hold.

class DesktopBackend;
DesktopBackend* running_backend = nullptr;
QtMessageHandler toolkit_message_handler = nullptr;

void on_toolkit_message(QtMsgType type, const QMessageLogContext& context, const QString& text);

[[noreturn]] void end_process(int code) {
  // Every device closes (the session is ending: recordings stay for the next start), then the
  // sound device; nothing of the toolkit is torn down after its connection is gone.
  mci::close_all();
  audio::engine().shutdown();
  std::fflush(nullptr);
  std::_Exit(code);
}

void on_exit_inside_toolkit() {
  if (!running_backend) return;  // the program ended in order
  mci::keep_recordings_on_close(true);
  end_process(1);
}

class DesktopBackend : public Backend {
 public:
  DesktopBackend(int& argc, char** argv) : app_(argc, argv) {
    running_backend = this;
    toolkit_message_handler = qInstallMessageHandler(on_toolkit_message);
    std::atexit(on_exit_inside_toolkit);
    // The window class on the desktop is the console's (WM_CLASS "Kelvox"), and the launcher
    // entry is kelvox.desktop.
    QApplication::setApplicationName("Kelvox");
    QGuiApplication::setDesktopFileName("kelvox");
    QApplication::setQuitOnLastWindowClosed(false);
    clock_.start();
    wake_timer_.setSingleShot(true);
    wake_timer_.setTimerType(Qt::PreciseTimer);
    dispatcher_ = QAbstractEventDispatcher::instance(QThread::currentThread());
    // The program's icon is read once the loop first runs: the first window is up by then, and
    // the desktop takes a window's icon whenever it is set.
    QTimer::singleShot(0, [] { set_program_icon(); });
    // A signal that ends the session wakes the loop through this pipe; the message loop does
    // the rest.
    const int signal_pipe = watch_end_signals();
    if (signal_pipe >= 0) {
      end_signals_ = std::make_unique<QSocketNotifier>(signal_pipe, QSocketNotifier::Read);
      QObject::connect(end_signals_.get(), &QSocketNotifier::activated, [] { drain_end_signal_pipe(); });
    }
    // Once the loop runs, with the first window up:
    // - A drive plugged in or taken away shows in the device folder; the windows hear of it
    //   without anyone polling.
    // - The accessibility bridge reaches for the session bus when it is first asked (as a bare
    //   window's does when it shows), and the console then hears whether a screen reader listens.
    QTimer::singleShot(0, [this] {
      devices_ = std::make_unique<QFileSystemWatcher>(QStringList{QStringLiteral("/dev")});
      QObject::connect(devices_.get(), &QFileSystemWatcher::directoryChanged, [] { device_nodes_changed(); });
      accessibility_ready_ = true;
      accessibility::watch_activation();
      if (accessibility::active()) screen_reader_changed();
    });
  }

  // Windows and dialogs go before the application, in that order.
  ~DesktopBackend() override {
    running_backend = nullptr;
    qInstallMessageHandler(toolkit_message_handler);
    dialogs::install_presenter(nullptr);
    dirty_.clear();
    widgets_.clear();
  }

  // The connection to the display broke: the session ends, as at a logout. The orderly end
  // runs now, in this thread, when no modal loop is under way (it closes the decks, keeping an
  // unsaved recording for the next start, and writes the settings); inside a modal loop only
  // the devices close, keeping their recordings, and the settings stay as they were. The
  // process then ends without returning to the toolkit, which would call exit() next.
  [[noreturn]] void display_lost() {
    display_gone_ = true;
    const bool orderly = end_session_now();
    end_process(orderly ? 0 : 1);
  }

  std::uint32_t now_ms() override { return static_cast<std::uint32_t>(clock_.elapsed()); }

  void wait_until(std::uint32_t deadline_ms) override {
    flush_repaints();
    std::uint32_t now = now_ms();
    if (deadline_ms != UINT32_MAX && static_cast<std::int32_t>(deadline_ms - now) <= 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      return;
    }
    // One timer serves every wait: the loop sleeps until it fires or something else comes. It
    // is set again only for another deadline (a wait cut short by an event keeps it).
    if (deadline_ms == UINT32_MAX) {
      wake_timer_.stop();
    } else if (!wake_timer_.isActive() || wake_deadline_ != deadline_ms) {
      wake_deadline_ = deadline_ms;
      wake_timer_.start(static_cast<int>(deadline_ms - now));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    flush_repaints();
  }

  void wake() override { dispatcher_->wakeUp(); }

  int screen_width() override {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
  }
  int screen_height() override {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
  }

  void window_shown(HWND hwnd) override {
    if (display_gone_) return;
    FaceWidget* w = widget(hwnd);
    w->place();
    w->show();
    if (w->isMinimized()) w->showNormal();
  }
  void window_geometry_changed(HWND hwnd) override {
    if (display_gone_) return;
    auto it = widgets_.find(hwnd);
    if (it == widgets_.end()) return;
    it->second->place();
    if (!(window_style(hwnd) & WS_VISIBLE)) it->second->hide();
    dirty_[hwnd] = it->second->rect();
  }
  void window_destroyed(HWND hwnd) override {
    auto it = widgets_.find(hwnd);
    // Without a display a widget cannot be taken down; the process ends in a moment.
    if (display_gone_ && it != widgets_.end()) (void)it->second.release();
    if (it != widgets_.end()) widgets_.erase(it);
    dirty_.erase(hwnd);
  }
  void window_minimized(HWND hwnd) override {
    if (!display_gone_) widget(hwnd)->showMinimized();
  }
  // The framebuffer's pixel (x, y) is the widget's (x + 1, y + 1), inside its border.
  void framebuffer_changed(HWND hwnd, const RECT& r) override {
    dirty_[hwnd] |= QRect(r.left + 1, r.top + 1, r.right - r.left, r.bottom - r.top);
  }
  void begin_window_drag(HWND hwnd, POINT at) override {
    if (!display_gone_) widget(hwnd)->begin_drag(at);
  }
  void cursor_changed(HWND hwnd) override {
    if (display_gone_) return;
    auto it = widgets_.find(hwnd);
    if (it == widgets_.end()) return;
    it->second->setCursor(cursor_id(hwnd) == 32512 ? Qt::ArrowCursor : Qt::PointingHandCursor);
  }

  // The box belongs to its owner (the console, or a dialog), which Qt makes its transient
  // parent; a box without an owner stands alone.
  int message_box(HWND owner, const std::string& text, const std::string& caption,
                  UINT type) override {
    QMessageBox box(widget_of(owner));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (type & 0xF0) {
      case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
      case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
      case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
      case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
      default:
        break;
    }
    switch (type & 0xF) {
      case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
      case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
      case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
      default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // The console's timers and posted messages go on while the box is up, as on Windows.
    run_window_modal(box);
    switch (box.standardButton(box.clickedButton())) {
      case QMessageBox::Cancel:
        return IDCANCEL;
      case QMessageBox::Yes:
        return IDYES;
      case QMessageBox::No:
        return IDNO;
      default:
        return IDOK;
    }
  }

  int track_popup_menu(const PopupMenu& shown) override {
    QMenu menu(widget_of(shown.owner));
    for (const auto& item : shown.items) {
      if (item.separator) {
        menu.addSeparator();
        continue;
      }
      QAction* a = menu.addAction(QString::fromStdString(item.text));
      a->setData(item.id);
      a->setCheckable(item.checked);
      a->setChecked(item.checked);
      a->setEnabled(!item.grayed);
    }
    QPoint at(shown.anchor.x, shown.anchor.y);
    QSize size = menu.sizeHint();
    if ((shown.flags & TPM_RIGHTALIGN) == TPM_RIGHTALIGN) at.rx() -= size.width();
    else if (shown.flags & TPM_CENTERALIGN) at.rx() -= size.width() / 2;
    // The menu runs inside the layer's own loop, so the console's timers go on meanwhile.
    QAction* chosen = nullptr;
    bool closed = false;
    QObject::connect(&menu, &QMenu::triggered, [&](QAction* a) { chosen = a; });
    QObject::connect(&menu, &QMenu::aboutToHide, [&] { closed = true; });
    menu.popup(at);
    dialogs::run_modal_loop([&] { return closed; });
    return chosen ? chosen->data().toInt() : 0;
  }

  bool media_session_changed(const MediaSession& now) override {
    return !display_gone_ && media_.publish(now);
  }

  bool accessibility_active() override { return accessibility_ready_ && accessibility::active(); }
  void accessible_event(HWND hwnd, DWORD event) override { accessibility::changed(hwnd, event); }

  // The face of a top-level window that is shown, or null.
  QWidget* face(HWND top) const {
    auto it = widgets_.find(top);
    return it == widgets_.end() ? nullptr : it->second.get();
  }

  // Another start of the program, or the desktop's media controls, ask for the window: it is
  // restored when minimized (the console hears it as from its own restore), raised and
  // activated. On Wayland only a token from the launcher lets a window take the focus; the
  // toolkit hands the one in its environment to the compositor at the next activation, and
  // without one the compositor marks the window as asking for attention.
  void bring_forward(HWND hwnd, const std::string& token) {
    FaceWidget* w = widget(hwnd);
    if (IsIconic(hwnd) || w->isMinimized()) ShowWindow(hwnd, SW_RESTORE);
    if (w->isMinimized()) w->showNormal();
    if (!token.empty()) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
    w->raise();
    w->activateWindow();
  }

 private:
  FaceWidget* widget(HWND hwnd) {
    auto& slot = widgets_[hwnd];
    if (!slot) slot = std::make_unique<FaceWidget>(hwnd);
    return slot.get();
  }

  void flush_repaints() {
    // Only what was drawn is painted again.
    for (auto& [hwnd, dirty] : dirty_) {
      if (dirty.isEmpty()) continue;
      const QRect area = dirty;
      dirty = QRect();
      auto it = widgets_.find(hwnd);
      if (it != widgets_.end()) it->second->update(area);
    }
  }

  QApplication app_;
  QElapsedTimer clock_;
  QAbstractEventDispatcher* dispatcher_;
  std::map<HWND, std::unique_ptr<FaceWidget>> widgets_;
  std::map<HWND, QRect> dirty_;  // widget pixels drawn since the last paint
  QTimer wake_timer_;
  std::uint32_t wake_deadline_ = 0;
  MediaSessionService media_{[this](HWND hwnd, const std::string& token) { bring_forward(hwnd, token); }};
  std::unique_ptr<QSocketNotifier> end_signals_;
  std::unique_ptr<QFileSystemWatcher> devices_;  // made once the loop runs
  bool display_gone_ = false;
  bool accessibility_ready_ = false;  // the loop has run: the bridge may start
};

void on_toolkit_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (toolkit_message_handler) toolkit_message_handler(type, context, text);
  else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  // What the toolkit says just before it ends the process for a broken display connection.
  if (running_backend && text.startsWith(QLatin1String("The X11 connection broke")) &&
      QThread::currentThread() == QCoreApplication::instance()->thread())
    running_backend->display_lost();
}

}  // namespace

QWidget* face_widget(HWND top) {
  auto* desktop = dynamic_cast<DesktopBackend*>(&backend());
  return desktop ? desktop->face(top) : nullptr;
}

void install_desktop_backend(int& argc, char** argv) {
  // The sound server lists the console's streams under its own name and icon, as music. The
  // sound library reads these when it starts (the first time something sounds), so it need not
  // be loaded before; a value the user set in the environment stands.
  setenv(SDL_HINT_APP_NAME, "Kelvox", 0);
  setenv(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Kelvox", 0);
  setenv(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Kelvox", 0);
  setenv(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "music", 0);
  setenv("PULSE_PROP_application.icon_name", "kelvox", 0);
  // Signals are the console's to handle, not the sound library's.
  setenv(SDL_HINT_NO_SIGNAL_HANDLERS, "1", 0);
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  install_backend(std::make_unique<DesktopBackend>(argc, argv));
  install_desktop_dialogs();
}

}  // namespace platform
