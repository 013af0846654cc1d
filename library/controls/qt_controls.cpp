#include "library/controls/qt_controls.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPalette>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <vector>

#include "library/controls/controls.h"
#include "library/dialogs/qt_text.h"

namespace kv::controls {
namespace {

using lib::dialogs::toQ;

// The grid's cells as the table view reads them: every cell, fixed ones shaded.
class GridModel final : public QAbstractTableModel {
 public:
  explicit GridModel(const lib::StringGrid& grid, QObject* parent)
      : QAbstractTableModel(parent), grid_(grid) {}
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : grid_.rowCount();
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : grid_.colCount();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole) return toQ(grid_.cell(index.column(), index.row()));
    if (role == Qt::BackgroundRole &&
        (index.row() < grid_.fixedRows() || index.column() < grid_.fixedCols()))
      return QApplication::palette().brush(QPalette::Button);
    return {};
  }
  void refresh() {
    beginResetModel();
    endResetModel();
  }

 private:
  const lib::StringGrid& grid_;
};

class QtView final : public ControlView {
 public:
  explicit QtView(Control& control) : control_(control) { make(); }
  // A control still alive when the application has gone (a form a script left, freed with
  // the handle table at exit) leaves its widget to the process's end.
  ~QtView() override {
    if (QCoreApplication::instance()) delete widget_.data();
  }

  void changed() override {
    if (!widget_) return;
    const Bounds& b = control_.bounds();
    const bool form = control_.kind() == ControlKind::Form;
    if (b.width > 0 && b.height > 0) widget_->setGeometry(b.left, b.top, b.width, b.height);
    widget_->setEnabled(control_.enabled());
    switch (control_.kind()) {
      case ControlKind::Form:
        widget_->setWindowTitle(toQ(control_.caption()));
        break;
      case ControlKind::RadioGroup:
        showRadioGroup(static_cast<RadioGroup&>(control_));
        break;
      case ControlKind::StringGrid:
        showGrid(static_cast<GridControl&>(control_));
        break;
      default:
        break;
    }
    // A control without a parent shows nowhere; a form is a window of its own.
    const bool shown = control_.visible() && (form || control_.parent());
    if (widget_->isVisible() != shown && !(form && !shown && modal_)) widget_->setVisible(shown);
  }

  void changedLater() override {
    if (widget_ && !pending_) {
      pending_ = true;
      QTimer::singleShot(0, widget_.data(), [this] {
        pending_ = false;
        changed();
      });
    }
  }

  void parentChanged() override {
    if (!widget_) {
      make();
      return;
    }
    widget_->setParent(parentWidget());
    changed();
  }

  void show() override {
    if (widget_) widget_->show();
  }
  int showModal() override {
    auto* dialog = qobject_cast<QDialog*>(widget_.data());
    if (!dialog) return Form::mrCancel;
    modal_ = true;
    const int result = dialog->exec();
    modal_ = false;
    return result == QDialog::Accepted ? 1 : Form::mrCancel;  // mrOk, mrCancel
  }
  void close() override {
    if (auto* dialog = qobject_cast<QDialog*>(widget_.data()); dialog && modal_)
      dialog->reject();
    else if (widget_)
      widget_->hide();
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
        widget_ = new QDialog(nullptr);
        break;
      case ControlKind::RadioGroup: {
        auto* box = new QGroupBox(parent);
        layout_ = new QGridLayout(box);
        buttons_ = new QButtonGroup(box);
        QObject::connect(buttons_, &QButtonGroup::idClicked, box,
                         [this](int id) { static_cast<RadioGroup&>(control_).setItemIndex(id); });
        widget_ = box;
        break;
      }
      case ControlKind::StringGrid: {
        auto* table = new QTableView(parent);
        model_ = new GridModel(static_cast<GridControl&>(control_), table);
        table->setModel(model_);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        widget_ = table;
        break;
      }
      default:
        widget_ = new QWidget(parent);
        break;
    }
    changed();
  }

  void showRadioGroup(const RadioGroup& group) {
    auto* box = static_cast<QGroupBox*>(widget_.data());
    box->setTitle(toQ(group.caption()));
    const std::vector<std::string>& items = group.items().lines();
    if (items != shownItems_ || group.columns() != shownColumns_) {
      for (QAbstractButton* b : buttons_->buttons()) delete b;
      const int perColumn =
          (static_cast<int>(items.size()) + group.columns() - 1) / group.columns();
      for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* button = new QRadioButton(toQ(items[static_cast<std::size_t>(i)]), box);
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

  void showGrid(const lib::StringGrid& grid) {
    model_->refresh();
    auto* table = static_cast<QTableView*>(widget_.data());
    // Sizes of the columns and rows a screen can hold; the rest keep the default.
    constexpr int kSizedLimit = 512;
    for (int c = 0; c < std::min(grid.colCount(), kSizedLimit); ++c)
      table->setColumnWidth(c, grid.colWidth(c));
    for (int r = 0; r < std::min(grid.rowCount(), kSizedLimit); ++r)
      table->setRowHeight(r, grid.rowHeight(r));
    if (grid.row() >= 0 && grid.col() >= 0)
      table->setCurrentIndex(model_->index(grid.row(), grid.col()));
  }

  Control& control_;
  QPointer<QWidget> widget_;
  // Parts of the radio group's and the grid's widgets, children of the widget.
  QGridLayout* layout_ = nullptr;
  QButtonGroup* buttons_ = nullptr;
  GridModel* model_ = nullptr;
  std::vector<std::string> shownItems_;
  int shownColumns_ = 0;
  bool modal_ = false;
  bool pending_ = false;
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
