/*
 * Shows the layer's dialogs as Qt widgets and carries the person's actions back to the layer.
 * DesktopDialogs is the presenter: the layer tells it when a dialog opens or closes, and its sync
 * walks each open DialogWindow, which brings geometry, text, lists and focus up to date with the
 * layer's records. Per-view revision numbers keep a sync to what changed. Widget signals call the
 * layer's user_* functions and then resync, and a syncing_ flag keeps changes made during a sync
 * from echoing back. Qt's file dialog runs through run_window_modal, which keeps the layer's modal
 * loop turning until the dialog finishes.
 */
#include "platform/desktop/dialog_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <map>
#include <memory>

#include "platform/dialogs/dialogs.h"
#include "platform/layer.h"

namespace platform {
namespace {

using dialogs::Control;
using dialogs::ControlKind;

// Converts with the explicit length, so a string holding zero bytes is not cut short at the first
// one.
QString qt(const std::string& s) { return QString::fromUtf8(s.c_str(), static_cast<qsizetype>(s.size())); }

// "&Add->" shown without its mnemonic mark, for widgets that cannot underline it.
QString without_mnemonic(const std::string& text) {
  QString out;
  QString s = qt(text);
  for (qsizetype i = 0; i < s.size(); ++i) {
    // An '&' is dropped and the character after it kept, so "&&" yields one '&' and "&Add" yields
    // "Add"; a trailing '&' with nothing after it stays as it is.
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

// Item data slot holding each list row's indent level, read by IndentDelegate; Qt::UserRole + 1
// keeps it apart from Qt's own roles.
constexpr int indent_role = Qt::UserRole + 1;
constexpr int small_icon = 12;  // a line of the dialog font
constexpr int indent_pixels = 8;

// Folder trees indent their levels.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    // The shift is made on a copy because the option passed in is const; the left edge moves right
    // by level × indent_pixels, so a row at level 3 is drawn 24 pixels in while its right edge
    // stays put.
    o.rect.adjust(index.data(indent_role).toInt() * indent_pixels, 0, 0, 0);
    QStyledItemDelegate::paint(p, o, index);
  }
};

// Maps the layer's item icons onto the current style's standard icons; any other value gives an
// empty icon, so the row shows only its text.
QIcon icon_for(dialogs::ListModel::Item::Icon icon) {
  QStyle* style = QApplication::style();
  switch (icon) {
    case dialogs::ListModel::Item::Icon::open_folder: return style->standardIcon(QStyle::SP_DirOpenIcon);
    case dialogs::ListModel::Item::Icon::folder: return style->standardIcon(QStyle::SP_DirIcon);
    case dialogs::ListModel::Item::Icon::drive: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case dialogs::ListModel::Item::Icon::file: return style->standardIcon(QStyle::SP_FileIcon);
    default: return QIcon();
  }
}

// A drop-down list that tells the layer when its list opens and closes.
class DropDownList : public QComboBox {
 public:
  DropDownList(HWND hwnd, QWidget* parent) : QComboBox(parent), hwnd_(hwnd) {}
  // The layer hears of the drop before the list opens and of the close only after it has closed,
  // so its dropped state brackets the popup.
  void showPopup() override {
    dialogs::user_drop(hwnd_, true);
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    dialogs::user_drop(hwnd_, false);
  }

 private:
  HWND hwnd_;
};

// One dialog of the layer on the screen.
class DialogWindow : public QDialog {
 public:
  // Builds one widget per control in the order dialog_controls gives them; set_buddies relies on
  // that order to find the control a label's mnemonic reaches.
  DialogWindow(HWND dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
    dialogs::DialogInfo info;
    dialogs::dialog_info(dialog, &info);
    // CustomizeWindowHint drops the default title-bar buttons, so only the title and close button
    // remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Application-modal blocks input to the program's other windows while the dialog shows.
    setWindowModality(Qt::ApplicationModal);
    setFont(dialogs::dialog_font(info.font_face, info.font_points));
    setWindowTitle(qt(info.caption));
    for (HWND c : dialogs::dialog_controls(dialog)) make_view(c);
    // The group boxes are frames behind the controls they surround.
    for (auto& v : views_)
      if (qobject_cast<QGroupBox*>(v.widget)) v.widget->lower();
    // Buddies are set only after every view exists, since a label points at a control created
    // after it.
    set_buddies();
    // The first sync sizes, places and fills the widgets, then shows the window.
    sync();
  }

  HWND dialog() const { return dialog_; }

  // A dialog whose info can't be read, or that has ended, is hidden rather than destroyed; the
  // window itself goes only when dialog_closed erases it.
  void sync() {
    dialogs::DialogInfo info;
    if (!dialogs::dialog_info(dialog_, &info) || info.ended) {
      hide();
      return;
    }
    // syncing_ marks the widget changes below as the program's own, so eventFilter, the list
    // handlers and acted() neither report them back nor start a nested sync.
    syncing_ = true;
    RECT r = dialogs::dialog_client_rect(dialog_);
    QRect want(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // setFixedSize also keeps the person from resizing; a client rect of left 10, top 20, right
    // 310, bottom 220 gives a 300×200 window at (10,20).
    if (size() != want.size()) setFixedSize(want.size());
    // The window moves only when the layer's position itself changes, so a place the person
    // dragged it to survives syncs that bring no new position.
    if (!placed_ || want.topLeft() != placed_at_) {
      move(want.topLeft());
      placed_at_ = want.topLeft();
      placed_ = true;
    }
    if (windowTitle() != qt(info.caption)) setWindowTitle(qt(info.caption));
    for (auto& v : views_) sync_view(v);
    sync_focus();
    syncing_ = false;
    // Shown last, after every control has been filled.
    if (!isVisible()) show();
  }

 protected:
  // Escape goes to the layer, which decides whether the dialog ends; Qt's own reject would close
  // it at once.
  void reject() override { dialogs::user_escape(dialog_); }
  // Enter on a default button already reaches the layer through that button's clicked signal, so
  // accept does nothing and the window stays until the layer ends it.
  void accept() override {}
  void closeEvent(QCloseEvent* e) override {
    // The close is ignored so the window stays; the layer's answer arrives through a later sync.
    e->ignore();
    dialogs::user_close(dialog_);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusIn && !syncing_) {
      auto reason = static_cast<QFocusEvent*>(e)->reason();
      // Focus moved by the program (OtherFocusReason, as sync uses) or by window activation is not
      // echoed; only focus the person moved by click, Tab or mnemonic is reported.
      if (reason != Qt::OtherFocusReason && reason != Qt::ActiveWindowFocusReason)
        for (auto& v : views_)
          if (v.widget == watched) dialogs::user_focus(v.hwnd);
    }
    return QDialog::eventFilter(watched, e);
  }

 private:
  // Pairs a control's handle with its widget and the revisions last shown; starting at ~0u makes
  // the first sync fill text and lists unless a record's revision is also ~0u.
  struct View {
    HWND hwnd;
    QWidget* widget;
    unsigned text_revision = ~0u;
    unsigned content_revision = ~0u;
    unsigned state_revision = ~0u;
  };

  // Runs after each user action; inside a sync the changes are the program's own and no nested
  // sync starts.
  void acted() {
    // A user action changed records: show them at once (a radio button's group, say).
    if (!syncing_) sync();
  }

  void make_view(HWND hwnd) {
    Control* c = dialogs::control_of(hwnd);
    // A handle with no control record gets no view.
    if (!c) return;
    QWidget* w = nullptr;
    switch (c->kind) {
      case ControlKind::static_text: {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        // Path-ellipsis labels stay on one line, since sync_text shortens their text to the width
        // instead.
        label->setWordWrap(!(c->style & SS_PATHELLIPSIS));
        Qt::Alignment a = Qt::AlignTop;
        // The alignment is a value in the style's low bits, not a flag, so it is compared after
        // masking; any other value aligns left.
        if ((c->style & 0xF) == SS_CENTER) a |= Qt::AlignHCenter;
        else if ((c->style & 0xF) == SS_RIGHT) a |= Qt::AlignRight;
        else a |= Qt::AlignLeft;
        label->setAlignment(a);
        w = label;
        break;
      }
      case ControlKind::group_box:
        w = new QGroupBox(this);
        w->setFocusPolicy(Qt::NoFocus);
        break;
      case ControlKind::push_button: {
        auto* b = new QPushButton(this);
        // The default button is the one Enter presses in the dialog.
        b->setDefault(c->default_button);
        // The click goes to the layer first; acted() then shows whatever records it changed.
        connect(b, &QPushButton::clicked, this, [this, hwnd] { dialogs::user_click(hwnd); acted(); });
        w = b;
        break;
      }
      case ControlKind::check_box: {
        auto* b = new QCheckBox(this);
        connect(b, &QCheckBox::clicked, this, [this, hwnd] { dialogs::user_click(hwnd); acted(); });
        w = b;
        break;
      }
      case ControlKind::radio_button: {
        auto* b = new QRadioButton(this);
        b->setAutoExclusive(false);  // the group's rule is the layer's
        connect(b, &QRadioButton::clicked, this, [this, hwnd] { dialogs::user_click(hwnd); acted(); });
        w = b;
        break;
      }
      case ControlKind::edit: {
        auto* e = new QLineEdit(this);
        e->setReadOnly(c->style & ES_READONLY);
        // textEdited fires only for typing, not for setText in sync_text, so the program's own
        // text is never sent back as an edit.
        connect(e, &QLineEdit::textEdited, this, [this, hwnd](const QString& t) {
          dialogs::user_set_text(hwnd, t.toUtf8().toStdString());
          acted();
        });
        w = e;
        break;
      }
      case ControlKind::list_box: {
        auto* l = new QListWidget(this);
        switch (c->list.selection_mode()) {
          case dialogs::ListModel::Selection::multiple: l->setSelectionMode(QAbstractItemView::MultiSelection); break;
          case dialogs::ListModel::Selection::extended: l->setSelectionMode(QAbstractItemView::ExtendedSelection); break;
          case dialogs::ListModel::Selection::none: l->setSelectionMode(QAbstractItemView::NoSelection); break;
          default: l->setSelectionMode(QAbstractItemView::SingleSelection); break;
        }
        l->setUniformItemSizes(true);
        l->setIconSize(QSize(small_icon, small_icon));
        // LBS_DISABLENOSCROLL keeps the bar always shown; otherwise WS_VSCROLL lets it come and
        // go, and without that there is none.
        l->setVerticalScrollBarPolicy((c->style & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn
                                      : (c->style & WS_VSCROLL)       ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
        l->setHorizontalScrollBarPolicy((c->style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        l->setItemDelegate(new IndentDelegate(l));
        // Rows go to the layer sorted ascending with the current row as caret; with no current row
        // (-1) the caret is sent as 0. Changes made during a sync are skipped.
        connect(l, &QListWidget::itemSelectionChanged, this, [this, hwnd, l] {
          if (syncing_) return;
          std::vector<int> rows;
          for (const QModelIndex& i : l->selectionModel()->selectedRows()) rows.push_back(i.row());
          std::sort(rows.begin(), rows.end());
          dialogs::user_set_selection(hwnd, rows, std::max(l->currentRow(), 0));
          acted();
        });
        // Moving the current row alone moves the caret too; -1, meaning no current row as after a
        // clear, is not sent.
        connect(l, &QListWidget::currentRowChanged, this, [this, hwnd](int row) {
          if (!syncing_ && row >= 0) dialogs::user_set_caret(hwnd, row);
        });
        connect(l, &QListWidget::itemDoubleClicked, this, [this, hwnd, l](QListWidgetItem* item) {
          // The caret is set to the double-clicked row before the double-click is reported, so the
          // layer acts on that row.
          dialogs::user_set_caret(hwnd, l->row(item));
          dialogs::user_double_click_item(hwnd);
          acted();
        });
        w = l;
        break;
      }
      case ControlKind::combo_box: {
        auto* b = new DropDownList(hwnd, this);
        // Twelve rows show before the open list scrolls.
        b->setMaxVisibleItems(12);
        b->setIconSize(QSize(small_icon, small_icon));
        // activated fires only on the person's choice, not on setCurrentIndex in sync_list, so a
        // sync does not echo back.
        connect(b, qOverload<int>(&QComboBox::activated), this, [this, hwnd](int index) {
          dialogs::user_choose(hwnd, index);
          acted();
        });
        w = b;
        break;
      }
    }
    DWORD style = c->style;
    // Statics and group boxes take no focus; other controls take Tab focus only with WS_TABSTOP
    // and otherwise only on a click.
    if (c->kind != ControlKind::static_text && c->kind != ControlKind::group_box)
      w->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // The filter lets eventFilter see focus arriving at every control.
    w->installEventFilter(this);
    views_.push_back(View{hwnd, w});
  }

  // A label's mnemonic gives the focus to the next control that takes it, as in a dialog.
  void set_buddies() {
    // Only the first later control with StrongFocus (a tab stop) qualifies; a label with
    // SS_NOPREFIX or with no such control after it gets no buddy, and sync_text then strips its
    // '&'.
    for (std::size_t i = 0; i < views_.size(); ++i) {
      auto* label = qobject_cast<QLabel*>(views_[i].widget);
      Control* c = dialogs::control_of(views_[i].hwnd);
      if (!label || !c || (c->style & SS_NOPREFIX)) continue;
      for (std::size_t j = i + 1; j < views_.size(); ++j) {
        if (views_[j].widget->focusPolicy() == Qt::StrongFocus) {
          label->setBuddy(views_[j].widget);
          break;
        }
      }
    }
  }

  // Geometry, visibility and enabled state are checked on every sync; text and list only when
  // their revisions moved; a focus request once.
  void sync_view(View& v) {
    Control* c = dialogs::control_of(v.hwnd);
    if (!c) return;
    QWidget* w = v.widget;
    RECT r = dialogs::control_rect(v.hwnd);
    QRect want(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // A template gives a combo box the height of its open list; closed it is one line high.
      want.setHeight(std::min(want.height(), combo->sizeHint().height()));
    }
    if (c->kind == ControlKind::check_box || c->kind == ControlKind::radio_button) {
      // The toolkit's indicator is wider than the dialog font's: the label may run on to the
      // right rather than be cut.
      want.setWidth(std::max(want.width(), w->sizeHint().width()));
    }
    // Each setter runs only on a difference, so a sync with no changes leaves the widgets
    // untouched.
    if (w->geometry() != want) w->setGeometry(want);
    bool visible = IsWindowVisible(v.hwnd);
    if (w->isVisibleTo(this) != visible) w->setVisible(visible);
    bool enabled = dialogs::window_enabled(v.hwnd);
    if (w->isEnabled() != enabled) w->setEnabled(enabled);
    if (c->text_revision != v.text_revision) {
      v.text_revision = c->text_revision;
      sync_text(v, *c);
    }
    if ((c->kind == ControlKind::list_box || c->kind == ControlKind::combo_box) &&
        (c->list.content_revision() != v.content_revision || c->list.state_revision() != v.state_revision))
      sync_list(v, *c);
    // focus_wanted is cleared as it is used, so a control takes the focus once per request.
    if (c->focus_wanted) {
      c->focus_wanted = false;
      w->setFocus(Qt::OtherFocusReason);
    }
  }

  void sync_text(View& v, const Control& c) {
    // Signals are blocked for these writes, so setText or setChecked here does not reach the
    // user_* handlers.
    QSignalBlocker block(v.widget);
    if (auto* label = qobject_cast<QLabel*>(v.widget)) {
      if (c.style & SS_PATHELLIPSIS) {
        // Elided in the middle to the label's current width, so the start and end of a path both
        // show; it is recomputed only when the text revision changes, not on resize.
        label->setText(label->fontMetrics().elidedText(qt(c.text), Qt::ElideMiddle, label->width()));
      } else if (label->buddy()) {
        // With a buddy, QLabel underlines the marked letter and Alt plus that letter moves focus
        // to the buddy.
        label->setTextFormat(Qt::PlainText);
        label->setText(qt(c.text));  // the '&' marks the mnemonic
      } else {
        // Without a buddy the mark is removed, unless SS_NOPREFIX makes '&' ordinary text.
        label->setText((c.style & SS_NOPREFIX) ? qt(c.text) : without_mnemonic(c.text));
      }
    } else if (auto* box = qobject_cast<QGroupBox*>(v.widget)) {
      box->setTitle(without_mnemonic(c.text));
    } else if (auto* check = qobject_cast<QAbstractButton*>(v.widget)) {
      check->setText(qt(c.text));
      if (c.kind == ControlKind::check_box || c.kind == ControlKind::radio_button) {
        // Push buttons only take their text; check boxes and radio buttons take their state, and
        // any state but BST_CHECKED, such as indeterminate, shows unchecked.
        check->setCheckable(true);
        check->setChecked(c.check == BST_CHECKED);
      }
    } else if (auto* edit = qobject_cast<QLineEdit*>(v.widget)) {
      // A limit above 32767 is capped there.
      edit->setMaxLength(static_cast<int>(std::min<std::size_t>(c.limit, 32767)));
      // Replaced only when different, since setText would move the cursor while the layer merely
      // echoes what was typed.
      if (edit->text() != qt(c.text)) edit->setText(qt(c.text));
      // Applied only when non-empty: start 2 and end 5 select three characters from index 2.
      if (c.selection_start != c.selection_end)
        edit->setSelection(c.selection_start, c.selection_end - c.selection_start);
    } else if (auto* combo = qobject_cast<QComboBox*>(v.widget)) {
      // showPopup and hidePopup are DropDownList's, so they also report the drop to the layer; the
      // signal blocker does not stop that direct call.
      if (c.dropped && !combo->view()->isVisible()) combo->showPopup();
      if (!c.dropped && combo->view()->isVisible()) combo->hidePopup();
    }
  }

  // Rows are rebuilt only when the content revision moved; selection, caret and the combo's
  // current item are applied again on every call.
  void sync_list(View& v, const Control& c) {
    QSignalBlocker block(v.widget);
    const auto& l = c.list;
    if (auto* list = qobject_cast<QListWidget*>(v.widget)) {
      if (l.content_revision() != v.content_revision) {
        // The scroll position is carried across the rebuild so a refreshed list does not jump to
        // the top.
        int scroll = list->verticalScrollBar()->value();
        list->clear();
        for (const auto& item : l.items()) {
          auto* i = new QListWidgetItem(icon_for(item.icon), qt(item.text));
          i->setData(indent_role, item.indent);
          list->addItem(i);
        }
        list->verticalScrollBar()->setValue(scroll);
      }
      // The selection is rebuilt wholly from the record: cleared, then each selected item set.
      list->clearSelection();
      for (int i = 0; i < l.count(); ++i)
        if (l.item(i).selected) list->item(i)->setSelected(true);
      if (l.valid(l.caret()))
        list->selectionModel()->setCurrentIndex(list->model()->index(l.caret(), 0), QItemSelectionModel::NoUpdate);
      // Scrolling to the caret happens only when the state revision moved, not on a content-only
      // change, so the person's own scrolling survives a refresh.
      if (c.kind == ControlKind::list_box && l.valid(l.caret()) && l.state_revision() != v.state_revision)
        list->scrollToItem(list->item(l.caret()));
    } else if (auto* combo = qobject_cast<QComboBox*>(v.widget)) {
      if (l.content_revision() != v.content_revision) {
        combo->clear();
        for (const auto& item : l.items()) combo->addItem(icon_for(item.icon), qt(item.text));
      }
      // current() picks the item shown; -1 there would show none.
      combo->setCurrentIndex(l.current());
    }
    // Revisions are recorded only after both parts are applied.
    v.content_revision = l.content_revision();
    v.state_revision = l.state_revision();
  }

  // The program moved the focus (SetFocus): the keyboard follows it.
  void sync_focus() {
    // Acts only when the layer's focus changed since the last sync, so focus the person moved
    // within Qt is not pulled back each time.
    HWND focus = GetFocus();
    if (focus == last_focus_) return;
    last_focus_ = focus;
    for (auto& v : views_)
      if (v.hwnd == focus && !v.widget->hasFocus()) v.widget->setFocus(Qt::OtherFocusReason);
  }

  HWND dialog_;
  std::vector<View> views_;
  HWND last_focus_ = nullptr;
  bool syncing_ = false;
  // placed_ tells a first placement apart from a window already placed at (0,0).
  bool placed_ = false;
  QPoint placed_at_;
};

// Removes one trailing parenthesized group and the spaces around it, so "Text (*.txt;*.log) "
// becomes "Text"; a group holding parentheses does not match [^()] and is kept.
QString clean_description(const std::string& description) {
  // "Wave Files(*.wav)": the patterns are given apart, so the description's own go.
  QString d = qt(description);
  d.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
  return d.trimmed();
}

class DesktopDialogs;
DesktopDialogs* installed_dialogs = nullptr;  // the presenter while it is installed

class DesktopDialogs : public dialogs::Presenter {
 public:
  // Registers itself as it is built; the destructor clears the pointer only if no later presenter
  // replaced it.
  DesktopDialogs() { installed_dialogs = this; }
  ~DesktopDialogs() override {
    if (installed_dialogs == this) installed_dialogs = nullptr;
  }

  // The dialog's widget while it is open.
  QWidget* dialog_widget(HWND dialog) const {
    auto it = windows_.find(dialog);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  // A dialog belongs to the window it was given as its owner, whether or not that window has
  // the keyboard focus.
  void dialog_opened(HWND dialog) override {
    dialogs::DialogInfo info;
    dialogs::dialog_info(dialog, &info);
    // The owner's widget becomes the Qt parent, keeping the dialog above it; an owner nothing
    // shows gives a null parent.
    windows_[dialog] = std::make_unique<DialogWindow>(dialog, widget_of(info.owner));
  }
  // Erasing destroys the window through its unique_ptr.
  void dialog_closed(HWND dialog) override { windows_.erase(dialog); }
  void sync() override {
    for (auto& [hwnd, window] : windows_) window->sync();
  }
  bool dialog_idle(HWND) override { return false; }  // a person answers

  bool choose_file(const dialogs::FileRequest& r, dialogs::FileAnswer* answer) override {
    bool save = r.mode == dialogs::FileRequest::Mode::save;
    // An empty title takes "Save As" or "Open" by mode.
    QString title = r.title.empty() ? (save ? QStringLiteral("Save As") : QStringLiteral("Open")) : qt(r.title);
    QFileDialog dialog(widget_of(r.owner), title, qt(r.folder));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Save accepts a name not yet on disk; open needs an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the layer asks, as the dialog does
    QStringList filters;
    for (const auto& f : r.filters) {
      // Semicolon-separated patterns become Qt's space-separated form: "*.wav;*.aif" gives "Sound
      // (*.wav *.aif)".
      QString patterns = qt(f.patterns).replace(';', ' ').simplified();
      filters << QStringLiteral("%1 (%2)").arg(clean_description(f.description), patterns);
    }
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      // value gives an empty string for an index out of range instead of failing.
      dialog.selectNameFilter(filters.value(r.filter_index));
    }
    if (!r.file_name.empty()) dialog.selectFile(qt(r.file_name));
    // Cancel or an empty selection answers false and leaves answer untouched.
    if (run_window_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    answer->path = dialog.selectedFiles().front().toUtf8().toStdString();
    // The chosen filter's position in the list; -1, when Qt's text is not in it, becomes 0.
    answer->filter_index = std::max<int>(static_cast<int>(filters.indexOf(dialog.selectedNameFilter())), 0);
    return true;
  }

 private:
  std::map<HWND, std::unique_ptr<DialogWindow>> windows_;
};

}  // namespace

// Climbs parents to the top window first; an open layer dialog wins over the backend's face for
// the same handle.
QWidget* widget_of(HWND owner) {
  HWND top = owner;
  while (top && GetParent(top)) top = GetParent(top);
  if (!top || !IsWindow(top)) return nullptr;
  if (installed_dialogs)
    if (QWidget* dialog = installed_dialogs->dialog_widget(top)) return dialog;
  return face_widget(top);
}

void install_desktop_dialogs() { dialogs::install_presenter(std::make_unique<DesktopDialogs>()); }

// The result comes from finished, which fires for accept, reject and done alike; until it fires,
// run_modal_loop keeps the layer's loop turning, and the lambda writes to these locals by
// reference.
int run_window_modal(QDialog& dialog) {
  bool finished = false;
  int result = QDialog::Rejected;
  QObject::connect(&dialog, &QDialog::finished, [&](int r) {
    finished = true;
    result = r;
  });
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  dialogs::run_modal_loop([&] { return finished; });
  return result;
}

}  // namespace platform
