#include "library/controls/qt_controls.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <exception>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/runtime/values/alloc_limits.h"
#include "library/base/user_messages.h"
#include "library/controls/controls.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/key_codes.h"
#include "library/dialogs/modal.h"

namespace kv::controls {
namespace {

using kv::fromQt;
using kv::toQt;
using lib::StringGrid;

// ---- running the script's handlers from Qt's events --------------------------------------------

// How many handlers run from Qt's events right now. While one runs, a widget whose control is
// freed is hidden and deleted later: the event being delivered may be one of its own or of a
// child's.
int& delivering() {
  static int depth = 0;
  return depth;
}

// Runs a handler from the event loop. No exception crosses the loop: the handler's error is
// shown, as the platform's message handling shows it.
void deliver(const std::function<void()>& run) {
  ++delivering();
  struct Leave {
    ~Leave() { --delivering(); }
  } leave;
  try {
    run();
  } catch (const std::exception& e) {
    lib::showUserMessage(engine::ExceptionText(e), lib::MessageIcon::Error);
  }
}

std::uint8_t shiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  std::uint8_t shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

// The platform's button of a mouse event; -1 for the others (they raise nothing).
int buttonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return mbLeft;
    case Qt::RightButton:
      return mbRight;
    case Qt::MiddleButton:
      return mbMiddle;
    default:
      return -1;
  }
}

// Turns the events of a control's widget (and of the grid's viewport) into the control's
// events. A child of the widget: it lives as long as the widget, and forgets the control when
// the control's view goes.
class EventBridge final : public QObject {
 public:
  EventBridge(Control& control, QWidget& widget) : QObject(&widget), control_(&control) {}
  void forget() { control_ = nullptr; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!control_ || resending_) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return mouse(static_cast<QWidget&>(*watched), static_cast<QMouseEvent&>(*event));
      case QEvent::MouseMove: {
        EventArgs args = pointArgs(static_cast<QMouseEvent&>(*event));
        raise(ControlEvent::OnMouseMove, args);
        return false;
      }
      case QEvent::KeyPress:
        return keyPress(*watched, static_cast<QKeyEvent&>(*event));
      case QEvent::KeyRelease: {
        const auto& k = static_cast<QKeyEvent&>(*event);
        if (k.isAutoRepeat()) return false;
        EventArgs args;
        args.key = static_cast<std::uint16_t>(lib::dialogs::VirtualKeyCode(k));
        args.shift = lib::dialogs::ShiftByte(k);
        return raise(ControlEvent::OnKeyUp, args) && (!control_ || args.key == 0);
      }
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        // Focus that comes and goes with the window is the form's activation, not an entry.
        const Qt::FocusReason reason = static_cast<QFocusEvent&>(*event).reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        EventArgs args;
        raise(event->type() == QEvent::FocusIn ? ControlEvent::OnEnter : ControlEvent::OnExit,
              args);
        return false;
      }
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate: {
        if (control_->kind() != ControlKind::Form || watched != parent()) return false;
        EventArgs args;
        raise(event->type() == QEvent::WindowActivate ? ControlEvent::OnActivate
                                                      : ControlEvent::OnDeactivate,
              args);
        return false;
      }
      case QEvent::Resize:
      case QEvent::Move:
        // The user moved or sized the form: the model takes the new bounds, which may raise
        // OnCanResize (and put the old size back) and OnResize.
        if (event->spontaneous() && watched == parent() && control_->kind() == ControlKind::Form)
          takeGeometry(static_cast<QWidget&>(*watched));
        return false;
      default:
        return false;
    }
  }

 private:
  // Raises the event when it has a handler; true when one ran.
  bool raise(ControlEvent e, EventArgs& args) {
    if (!control_ || !control_->hasHandler(e)) return false;
    bool ran = false;
    Control* control = control_;
    deliver([&] { ran = control->fire(e, args); });
    return ran;
  }

  EventArgs pointArgs(const QMouseEvent& m) const {
    EventArgs args;
    args.shift = shiftOf(m.modifiers(), m.buttons());
    const QPoint p = m.position().toPoint();
    args.x = p.x();
    args.y = p.y();
    return args;
  }

  bool mouse(QWidget& watched, const QMouseEvent& m) {
    const int button = buttonOf(m.button());
    if (button < 0) return false;
    EventArgs args = pointArgs(m);
    args.button = button;
    // A grid's click is the choice of a cell, a radio group's the choice of an item: their
    // models raise it.
    const bool clicks =
        control_->kind() != ControlKind::StringGrid && control_->kind() != ControlKind::RadioGroup;
    switch (m.type()) {
      case QEvent::MouseButtonPress:
        pressed_ = button == mbLeft;
        raise(ControlEvent::OnMouseDown, args);
        break;
      case QEvent::MouseButtonDblClick: {
        // The platform's double click: OnDblClick, then the second press with ssDouble; the
        // release that follows is no click.
        pressed_ = false;
        EventArgs plain;
        if (button == mbLeft) raise(ControlEvent::OnDblClick, plain);
        args.shift |= ssDouble;
        raise(ControlEvent::OnMouseDown, args);
        break;
      }
      default: {
        const bool click = pressed_ && button == mbLeft && watched.rect().contains(args.x, args.y);
        pressed_ = false;
        const auto alive = control_->lifeToken();
        raise(ControlEvent::OnMouseUp, args);
        if (click && clicks && !alive.expired() && control_) {
          EventArgs plain;
          raise(ControlEvent::OnClick, plain);
        }
        break;
      }
    }
    return false;
  }

  // OnKeyDown, then OnKeyPress with the character; a handler that writes 0 back swallows the
  // key, one that writes another character has that one typed.
  bool keyPress(QObject& watched, const QKeyEvent& k) {
    EventArgs down;
    down.key = static_cast<std::uint16_t>(lib::dialogs::VirtualKeyCode(k));
    down.shift = lib::dialogs::ShiftByte(k);
    if (raise(ControlEvent::OnKeyDown, down) && (!control_ || down.key == 0)) return true;
    const std::optional<char> typed = lib::dialogs::KeyCharacter(k);
    if (!typed || !control_) return false;
    EventArgs press;
    press.keyChar = *typed;
    if (!raise(ControlEvent::OnKeyPress, press)) return false;
    if (!control_ || press.keyChar == '\0') return true;
    if (press.keyChar == *typed) return false;
    const QString text = toQt(std::string_view(&press.keyChar, 1));
    QKeyEvent changed(QEvent::KeyPress, 0, k.modifiers(), text, k.isAutoRepeat(), 1);
    resending_ = true;
    QCoreApplication::sendEvent(&watched, &changed);
    resending_ = false;
    return true;
  }

  void takeGeometry(const QWidget& w) {
    const QRect g = w.geometry();
    const Bounds b{g.x(), g.y(), g.width(), g.height()};
    if (b == control_->bounds()) return;
    Control* control = control_;
    deliver([&] { control->setBounds(b); });
  }

  Control* control_;
  bool pressed_ = false;
  bool resending_ = false;
};

// ---- the form's window --------------------------------------------------------------------------

// A dialog whose closing (its close button, Esc) is the form's: the form's events decide.
class FormDialog final : public QDialog {
 public:
  explicit FormDialog(Form& form) : QDialog(nullptr), form_(&form) {}
  void forget() { form_ = nullptr; }
  // Ends the modal loop, or hides the form, without asking the form again.
  void finish(int result) { QDialog::done(result); }

  void reject() override {
    if (!form_) {
      QDialog::reject();
      return;
    }
    Form* form = form_;
    deliver([form] { form->close(); });
  }

 private:
  Form* form_;
};

// ---- the grid ----------------------------------------------------------------------------------

bool isFixed(const StringGrid& grid, const QModelIndex& index) {
  return index.row() < grid.fixedRows() || index.column() < grid.fixedCols();
}

// The grid's cells as the table view reads and edits them.
class GridModel final : public QAbstractTableModel {
 public:
  GridModel(GridControl& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : shownRows_;
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : shownCols_;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole || role == Qt::EditRole)
      return toQt(grid_.cell(index.column(), index.row()));
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid() || isFixed(grid_, index)) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (grid_.options() & StringGrid::goEditing) f |= Qt::ItemIsEditable;
    return f;
  }
  // An edit in the cell goes to the grid's model.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    GridControl& grid = grid_;
    const int c = index.column(), r = index.row();
    const std::string text = fromQt(value.toString());
    deliver([&] { grid.setCell(c, r, text); });
    return true;
  }

  // Shows the model anew: a reset when the counts changed, else a repaint of the cells.
  void refresh() {
    if (shownRows_ != grid_.rowCount() || shownCols_ != grid_.colCount()) {
      beginResetModel();
      shownRows_ = grid_.rowCount();
      shownCols_ = grid_.colCount();
      endResetModel();
    } else if (shownRows_ > 0 && shownCols_ > 0) {
      emit dataChanged(index(0, 0), index(shownRows_ - 1, shownCols_ - 1));
    }
  }

 private:
  GridControl& grid_;
  int shownRows_ = 0;
  int shownCols_ = 0;
};

// Paints the fixed cells as the platform's grid does (raised, like header sections), and edits
// the others as the platform's grid does: the cell takes the text as it is typed.
class GridDelegate final : public QStyledItemDelegate {
 public:
  GridDelegate(const StringGrid& grid, QObject* parent)
      : QStyledItemDelegate(parent), grid_(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (!isFixed(grid_, index)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionHeader header;
    header.initFrom(option.widget);
    header.rect = option.rect;
    header.state = QStyle::State_Enabled | QStyle::State_Raised;
    header.text = index.data(Qt::DisplayRole).toString();
    header.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    header.orientation = index.row() < grid_.fixedRows() ? Qt::Horizontal : Qt::Vertical;
    header.position = QStyleOptionHeader::Middle;
    header.section = index.row() < grid_.fixedRows() ? index.column() : index.row();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The style may leave its pen, brush and clip behind; the cells after this one and the
    // grid lines are painted with the same painter.
    painter->save();
    style->drawControl(QStyle::CE_Header, &header, painter, option.widget);
    painter->restore();
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      auto* self = const_cast<GridDelegate*>(this);
      QObject::connect(line, &QLineEdit::textEdited, self,
                       [self, line] { emit self->commitData(line); });
    }
    return editor;
  }
  // The cell shown anew while it is edited keeps the editor (and its caret) as it is.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* line = qobject_cast<QLineEdit*>(editor);
        line && line->text() == index.data(Qt::EditRole).toString())
      return;
    QStyledItemDelegate::setEditorData(editor, index);
  }

 private:
  const StringGrid& grid_;
};

// The sizes a header shows: its default, and the sections that differ from it.
struct ShownSizes {
  int defaultSize = -1;
  std::unordered_map<int, int> sized;

  // Brings the header to the model's sizes, touching only what changed; a reset of the view
  // (counts changed) shows everything anew.
  void show(QHeaderView& header, int wantedDefault, const std::unordered_map<int, int>& wanted,
            bool reset) {
    if (reset || defaultSize != wantedDefault) {
      header.setDefaultSectionSize(wantedDefault);
      defaultSize = wantedDefault;
      sized.clear();
    }
    if (sized == wanted) return;
    const int count = header.count();
    for (const auto& [section, size] : sized)
      if (!wanted.contains(section) && section < count) header.resizeSection(section, defaultSize);
    for (const auto& [section, size] : wanted)
      if (section < count) header.resizeSection(section, size);
    sized = wanted;
  }
};

// ---- the views
// -----------------------------------------------------------------------------------

class QtView final : public ControlView {
 public:
  explicit QtView(Control& control) : control_(control) { make(); }
  // A control still alive when the application has gone (a form a script left, freed with
  // the handle table at exit) leaves its widget to the process's end. While a handler runs
  // from an event, the widget may be the one whose event it is: it is hidden now and deleted
  // once the event is done.
  ~QtView() override {
    later_.reset();
    if (bridge_) bridge_->forget();
    if (auto* dialog = dynamic_cast<FormDialog*>(widget_.data())) dialog->forget();
    if (!QCoreApplication::instance() || !widget_) return;
    // Nothing of the widget reaches this view or the control any more.
    if (buttons_) QObject::disconnect(buttons_, nullptr, widget_.data(), nullptr);
    auto* table = qobject_cast<QTableView*>(widget_.data());
    if (table) QObject::disconnect(table->selectionModel(), nullptr, table, nullptr);
    if (delivering() > 0) {
      // The grid's model reads the control: the widget that stays a while shows none.
      if (table) table->setModel(nullptr);
      widget_->hide();
      widget_->deleteLater();
    } else {
      delete widget_.data();
    }
  }

  void changed() override {
    if (!widget_) return;
    const Bounds& b = control_.bounds();
    const bool form = control_.kind() == ControlKind::Form;
    if (b.width > 0 && b.height > 0 &&
        widget_->geometry() != QRect(b.left, b.top, b.width, b.height))
      widget_->setGeometry(b.left, b.top, b.width, b.height);
    widget_->setEnabled(control_.enabled());
    const bool tracking = control_.hasHandler(ControlEvent::OnMouseMove);
    widget_->setMouseTracking(tracking);
    switch (control_.kind()) {
      case ControlKind::Form:
        widget_->setWindowTitle(toQt(control_.caption()));
        break;
      case ControlKind::RadioGroup:
        showRadioGroup(static_cast<RadioGroup&>(control_));
        break;
      case ControlKind::StringGrid:
        static_cast<QTableView&>(*widget_).viewport()->setMouseTracking(tracking);
        showGrid(static_cast<GridControl&>(control_));
        break;
      default:
        break;
    }
    // A control without a parent shows nowhere; a form is a window of its own, and a modal
    // one is shown and hidden by its modal loop.
    if (form && static_cast<Form&>(control_).modal()) return;
    const bool shown = control_.visible() && (form || control_.parent());
    if (widget_->isVisible() != shown) widget_->setVisible(shown);
  }

  void changedLater() override {
    if (!widget_ || pending_) return;
    pending_ = true;
    QTimer::singleShot(0, later_.get(), [this] {
      pending_ = false;
      changed();
    });
  }

  void parentChanged() override {
    if (!widget_) {
      make();
      return;
    }
    const bool wasShown = widget_->isVisible();
    widget_->setParent(parentWidget());
    if (wasShown) widget_->hide();  // a new parent: shown again below where it should be
    changed();
  }

  void show() override {
    if (widget_) widget_->show();
  }
  int showModal() override {
    QPointer<FormDialog> dialog = dynamic_cast<FormDialog*>(widget_.data());
    if (!dialog) return Form::mrCancel;
    if (dialog->isVisible()) dialog->hide();  // a shown window becomes modal when shown anew
    // The view may be gone when the loop returns (a handler freed the form): nothing of it
    // is touched afterwards.
    // A run that ends without a result (no display: nobody to close it) is the close box's.
    const int result = lib::dialogs::runModal(*dialog);
    return result == QDialog::Rejected ? Form::mrCancel : result;
  }
  void endModal(int result) override {
    if (auto* dialog = dynamic_cast<FormDialog*>(widget_.data())) dialog->finish(result);
  }
  void close() override {
    if (widget_) widget_->hide();
  }
  void minimize() override {
    if (widget_) widget_->showMinimized();
  }
  void release() override {
    // Through the table, once the events that run are done; ids are never reused, so a form
    // freed meanwhile is simply not found.
    const HandleTable::Id id = HandleTable::instance().idOf(&control_.component());
    if (!id) return;
    QTimer::singleShot(0, QCoreApplication::instance(), [id] {
      HandleTable& table = HandleTable::instance();
      if (HandleObject* o = table.find(id); o && table.owns(o)) table.release(id);
    });
  }

 private:
  QWidget* parentWidget() const {
    const WinControl* p = control_.parent();
    const auto* view = p ? static_cast<const QtView*>(p->view()) : nullptr;
    return view ? view->widget_.data() : nullptr;
  }

  void make() {
    QWidget* parent = parentWidget();
    switch (control_.kind()) {
      case ControlKind::Form:
        widget_ = new FormDialog(static_cast<Form&>(control_));
        break;
      case ControlKind::RadioGroup: {
        auto* box = new QGroupBox(parent);
        layout_ = new QGridLayout(box);
        buttons_ = new QButtonGroup(box);
        QObject::connect(buttons_, &QButtonGroup::idClicked, box, [this](int id) {
          auto& group = static_cast<RadioGroup&>(control_);
          deliver([&group, id] { group.setItemIndex(id); });
        });
        widget_ = box;
        break;
      }
      case ControlKind::StringGrid:
        makeGrid(parent);
        break;
      default:
        widget_ = new QWidget(parent);
        break;
    }
    bridge_ = new EventBridge(control_, *widget_);
    widget_->installEventFilter(bridge_);
    if (auto* table = qobject_cast<QTableView*>(widget_.data()))
      table->viewport()->installEventFilter(bridge_);
    changed();
  }

  void makeGrid(QWidget* parent) {
    auto& grid = static_cast<GridControl&>(control_);
    auto* table = new QTableView(parent);
    model_ = new GridModel(grid, table);
    table->setModel(model_);
    table->setItemDelegate(new GridDelegate(grid, table));
    // The fixed rows and columns are cells of the grid, drawn as headers.
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setMinimumSectionSize(1);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    widget_ = table;
    watchCurrent();
  }

  // The user's choice of a cell is the grid's current cell, and its OnClick.
  void watchCurrent() {
    auto* table = static_cast<QTableView*>(widget_.data());
    QObject::connect(table->selectionModel(), &QItemSelectionModel::currentChanged, table,
                     [this](const QModelIndex& current) {
                       if (syncing_ || !current.isValid()) return;
                       auto& grid = static_cast<GridControl&>(control_);
                       if (current.column() == grid.col() && current.row() == grid.row()) return;
                       const int c = current.column(), r = current.row();
                       deliver([&grid, c, r] { grid.selectCell(c, r); });
                     });
  }

  void showRadioGroup(const RadioGroup& group) {
    auto* box = static_cast<QGroupBox*>(widget_.data());
    box->setTitle(toQt(group.caption()));
    const std::vector<std::string>& items = group.items().lines();
    if (items != shownItems_ || group.columns() != shownColumns_) {
      for (QAbstractButton* b : buttons_->buttons()) delete b;
      const int perColumn =
          (static_cast<int>(items.size()) + group.columns() - 1) / group.columns();
      for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* button = new QRadioButton(toQt(items[static_cast<std::size_t>(i)]), box);
        buttons_->addButton(button, i);
        layout_->addWidget(button, perColumn ? i % perColumn : 0, perColumn ? i / perColumn : 0);
      }
      shownItems_ = items;
      shownColumns_ = group.columns();
    }
    const int index = group.itemIndex();
    buttons_->setExclusive(false);
    for (QAbstractButton* b : buttons_->buttons()) b->setChecked(buttons_->id(b) == index);
    buttons_->setExclusive(true);
  }

  void showGrid(const StringGrid& grid) {
    auto* table = static_cast<QTableView*>(widget_.data());
    const bool reset =
        model_->rowCount({}) != grid.rowCount() || model_->columnCount({}) != grid.colCount();
    syncing_ = true;
    model_->refresh();
    // Only the sizes that differ from the default are set, so any count costs what the
    // script sized.
    colSizes_.show(*table->horizontalHeader(), grid.defaultColWidth(), grid.sizedCols(), reset);
    rowSizes_.show(*table->verticalHeader(), grid.defaultRowHeight(), grid.sizedRows(), reset);
    const int options = grid.options();
    table->setShowGrid(options & (StringGrid::goVertLine | StringGrid::goHorzLine));
    table->setSelectionBehavior((options & StringGrid::goRowSelect)
                                    ? QAbstractItemView::SelectRows
                                    : QAbstractItemView::SelectItems);
    QAbstractItemView::EditTriggers triggers = QAbstractItemView::NoEditTriggers;
    if (options & StringGrid::goEditing) {
      triggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                 QAbstractItemView::AnyKeyPressed;
      if (options & StringGrid::goAlwaysShowEditor) triggers |= QAbstractItemView::CurrentChanged;
    }
    table->setEditTriggers(triggers);
    if (grid.row() >= 0 && grid.col() >= 0) {
      const QModelIndex current = model_->index(grid.row(), grid.col());
      if (table->currentIndex() != current) table->setCurrentIndex(current);
    }
    syncing_ = false;
  }

  Control& control_;
  QPointer<QWidget> widget_;
  QPointer<EventBridge> bridge_;  // a child of the widget: it may go with the widget
  // The context of the deferred showing: it goes with the view, and the showing with it.
  std::unique_ptr<QObject> later_ = std::make_unique<QObject>();
  // Parts of the radio group's and the grid's widgets, children of the widget.
  QGridLayout* layout_ = nullptr;
  QButtonGroup* buttons_ = nullptr;
  GridModel* model_ = nullptr;
  std::vector<std::string> shownItems_;
  int shownColumns_ = 0;
  ShownSizes colSizes_;
  ShownSizes rowSizes_;
  bool pending_ = false;
  bool syncing_ = false;
};

class QtViews final : public ViewFactory {
 public:
  std::unique_ptr<ControlView> viewOf(Control& control) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<QtView>(control);
  }
};

QtViews& views() {
  static QtViews v;
  return v;
}

}  // namespace

void installQtViews() {
  setViewFactory(&views());
}

void removeQtViews() {
  setViewFactory(nullptr);
}

}  // namespace kv::controls
