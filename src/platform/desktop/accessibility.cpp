// The layer's windows for Qt's accessibility bridge. A top-level window's widget has one
// accessible child per child window of the layer: a BUTTON is a push button (a check box when
// it carries a check, BS_PUSHLIKE, as a push-like check box), a STATIC is a label; each is named
// by its window text.
// One more child, a notification, carries what the program asks to be announced.
#include "platform/desktop/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <map>
#include <memory>

#include "platform/layer.h"

namespace platform::accessibility {
namespace {

const char* const window_property = "kelvox_window";

HWND window_of(const QWidget* w) {
  return reinterpret_cast<HWND>(w->property(window_property).value<quintptr>());
}

HWND top_of(HWND hwnd) {
  for (HWND up = GetParent(hwnd); up; up = GetParent(hwnd)) hwnd = up;
  return hwnd;
}

bool is_button(HWND hwnd) { return window_class(hwnd) == "BUTTON"; }
bool is_toggle(HWND hwnd) { return is_button(hwnd) && (window_style(hwnd) & BS_PUSHLIKE); }

QRect on_screen(const QWidget* face, const RECT& r) {
  // The client area starts inside the one-pixel border.
  const QPoint origin = face->mapToGlobal(QPoint(1, 1));
  return QRect(origin.x() + r.left, origin.y() + r.top, r.right - r.left, r.bottom - r.top);
}

// An accessible child of a top-level window's widget that has no children of its own.
class Leaf : public QAccessibleInterface {
 public:
  explicit Leaf(QWidget* face) : face_(face) {}

  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return face_ ? face_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return face_ ? QAccessible::queryAccessibleInterface(face_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

 protected:
  QPointer<QWidget> face_;
};

// A child window of the layer.
class ChildWindow : public Leaf, public QAccessibleActionInterface {
 public:
  ChildWindow(QWidget* face, HWND hwnd) : Leaf(face), hwnd_(hwnd) {}

  bool isValid() const override { return face_ && IsWindow(hwnd_); }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !IsWindow(hwnd_)) return {};
    return QString::fromUtf8(window_title(hwnd_));
  }
  QRect rect() const override {
    if (!isValid()) return {};
    return on_screen(face_, window_rect_in_top(hwnd_));
  }
  QAccessible::Role role() const override {
    // A button that switches something reads as a check box, as a push-like check box does.
    if (is_toggle(hwnd_)) return QAccessible::CheckBox;
    return is_button(hwnd_) ? QAccessible::Button : QAccessible::StaticText;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!IsWindow(hwnd_)) {
      s.invalid = true;
      return s;
    }
    const DWORD style = window_style(hwnd_);
    s.invisible = !IsWindowVisible(hwnd_);
    s.disabled = (style & WS_DISABLED) != 0;
    s.focusable = (style & WS_TABSTOP) != 0;
    s.focused = GetFocus() == hwnd_;
    if (is_toggle(hwnd_)) {
      s.checkable = true;
      s.checked = SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ActionInterface && is_button(hwnd_)) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QStringList actionNames() const override {
    if (is_toggle(hwnd_)) return {pressAction(), toggleAction()};
    return {pressAction()};
  }
  void doAction(const QString& name) override {
    // As a click: the program acts on it when the loop next runs, not inside the tool's call.
    if (name == pressAction() || name == toggleAction()) PostMessageA(hwnd_, BM_CLICK, 0, 0);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  HWND hwnd_;
};

// What the program last asked to be announced.
class Announcement : public Leaf {
 public:
  explicit Announcement(QWidget* face) : Leaf(face) {}
  bool isValid() const override { return face_; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invisible = text_.isEmpty();
    return s;
  }
  void say(const QString& text) { text_ = text; }

 private:
  QString text_;
};

// The widget of a top-level window, with the layer's children as its own.
class Face : public QAccessibleWidget {
 public:
  explicit Face(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
  ~Face() override {
    for (auto& [hwnd, id] : children_) QAccessible::deleteAccessibleInterface(id);
    if (announcement_) QAccessible::deleteAccessibleInterface(announcement_);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QString::fromUtf8(window_title(window_of(widget())));
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return static_cast<int>(child_windows(window_of(widget())).size()) + 1; }
  QAccessibleInterface* child(int index) const override {
    const auto kids = child_windows(window_of(widget()));
    if (index == static_cast<int>(kids.size())) return announcement();
    if (index < 0 || index > static_cast<int>(kids.size())) return nullptr;
    return of(kids[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto kids = child_windows(window_of(widget()));
    for (std::size_t i = 0; i < kids.size(); ++i) {
      auto it = children_.find(kids[i]);
      if (it != children_.end() && QAccessible::accessibleInterface(it->second) == child) return static_cast<int>(i);
    }
    if (announcement_ && QAccessible::accessibleInterface(announcement_) == child) return static_cast<int>(kids.size());
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (HWND kid : child_windows(window_of(widget()))) {
      QAccessibleInterface* c = of(kid);
      if (!c->state().invisible && c->rect().contains(x, y) && is_button(kid)) return c;
    }
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    HWND f = GetFocus();
    return f && GetParent(f) == window_of(widget()) ? of(f) : nullptr;
  }

  // The interface of a child window, made the first time it is asked for.
  QAccessibleInterface* of(HWND hwnd) const {
    auto it = children_.find(hwnd);
    if (it != children_.end()) {
      if (QAccessibleInterface* i = QAccessible::accessibleInterface(it->second)) return i;
      children_.erase(it);
    }
    auto* made = new ChildWindow(widget(), hwnd);
    children_[hwnd] = QAccessible::registerAccessibleInterface(made);
    return made;
  }
  Announcement* announcement() const {
    if (!announcement_) announcement_ = QAccessible::registerAccessibleInterface(new Announcement(widget()));
    return static_cast<Announcement*>(QAccessible::accessibleInterface(announcement_));
  }

 private:
  mutable std::map<HWND, QAccessible::Id> children_;
  mutable QAccessible::Id announcement_ = 0;
};

QAccessibleInterface* make_face(const QString&, QObject* object) {
  if (!object || !object->isWidgetType() || !object->property(window_property).isValid()) return nullptr;
  return new Face(static_cast<QWidget*>(object));
}

// The widgets of the top-level windows; the map itself is never torn down at exit.
std::map<HWND, QPointer<QWidget>>& faces() {
  static auto* f = new std::map<HWND, QPointer<QWidget>>;
  return *f;
}

Face* face_of(HWND hwnd) {
  auto it = faces().find(top_of(hwnd));
  if (it == faces().end() || !it->second) return nullptr;
  return static_cast<Face*>(QAccessible::queryAccessibleInterface(it->second.data()));
}

class Observer : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool) override { screen_reader_changed(); }
};

}  // namespace

void expose(QWidget* widget, HWND hwnd) {
  static const bool installed = [] {
    QAccessible::installFactory(make_face);
    return true;
  }();
  (void)installed;
  widget->setProperty(window_property, QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
  faces()[hwnd] = widget;
}

bool active() { return QAccessible::isActive(); }

void changed(HWND hwnd, DWORD event) {
  Face* face = face_of(hwnd);
  if (!face || !IsWindow(hwnd)) return;
  const bool top = GetParent(hwnd) == nullptr;
  QAccessibleInterface* target = top ? static_cast<QAccessibleInterface*>(face) : face->of(hwnd);
  switch (event) {
    case EVENT_OBJECT_NAMECHANGE: {
      QAccessibleEvent e(target, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case EVENT_OBJECT_STATECHANGE: {
      QAccessible::State what;
      what.checked = true;
      QAccessibleStateChangeEvent e(target, what);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case EVENT_OBJECT_FOCUS: {
      QAccessibleEvent e(target, QAccessible::Focus);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case EVENT_SYSTEM_ALERT: {
      // The bridge speaks of a notification that shows with its name.
      Announcement* a = face->announcement();
      a->say(QString::fromUtf8(window_title(hwnd)));
      QAccessibleEvent named(a, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&named);
      QAccessibleEvent shown(a, QAccessible::ObjectShow);
      QAccessible::updateAccessibility(&shown);
      break;
    }
    default:
      break;
  }
}

void watch_activation() {
  static Observer* observer = new Observer;  // lives as long as the process
  QAccessible::installActivationObserver(observer);
}

}  // namespace platform::accessibility
