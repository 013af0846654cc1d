/*
 * Shows a spreadsheet application's workbooks in a Qt window and lets the user edit cells in
 * place. QtSheetView, installed once as the servers' sheet view, keeps one SheetWindow per
 * application: it creates the window on show, refreshes it on change and closes it on hide. The
 * window lists the books in a combo box and the active book's sheets in a tab bar, and points a
 * SheetModel at one sheet. The model reads values and formats from the store on every call,
 * CellsView paints the sheet's pictures over the grid, and BorderDelegate paints the border lines.
 * A user's close offers each unsaved book for saving before telling the application that the view
 * has closed.
 */
#include "library/dialogs/sheet_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "library/servers/cell_address.h"
#include "library/servers/server_object.h"
#include "library/servers/sheet_view.h"
#include "library/servers/typed_entry.h"
#include "platform/date_serial.h"

namespace kv::lib::dialogs {

namespace {

// A custom role that data() answers with true only for cells whose borders differ from a default
// Format's, so the delegate skips the format lookup for plain cells.
constexpr int kBorderRole = Qt::UserRole + 1;

// Splits a 0xRRGGBB integer into its three low bytes and ignores the top byte; 0x336699 gives red
// 0x33, green 0x66 and blue 0x99.
QColor colourOf(std::uint32_t rgb) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Zero-pads to two digits, so 5 gives "05" and 12 stays "12"; wider numbers are left whole.
QString two(int n) {
  return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

// A value as the cell shows it.
QString shownText(const sheets::Value& v, bool dateFormat) {
  using K = sheets::Value::Kind;
  // A number under a date format falls through to the date case, so both print as day.month.year;
  // any other number prints with up to 15 significant digits.
  switch (v.kind) {
    case K::Empty:
      return {};
    case K::Text:
    case K::Error:
      return QString::fromStdString(v.text);
    case K::Bool:
      return v.number != 0 ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    case K::Number:
      if (!dateFormat) return QString::number(v.number, 'g', 15);
      [[fallthrough]];
    case K::Date: {
      const date::YMD d = date::decodeDate(v.number);
      QString out = two(d.day) + '.' + two(d.month) + '.' + QString::number(d.year);
      const date::HMS t = date::decodeTime(v.number);
      if (t.hour || t.minute || t.second)
        out += ' ' + QString::number(t.hour) + ':' + two(t.minute) + ':' + two(t.second);
      return out;
    }
  }
  return {};
}

// Vertical alignment is bottom unless the format asks for top, center or distributed; the result
// combines one horizontal flag with one vertical flag.
Qt::Alignment alignmentOf(const sheets::Format& f, const sheets::Value& v) {
  Qt::Alignment h;
  switch (f.horizontal) {
    case sheets::HAlign::Left:
    case sheets::HAlign::Fill:
    case sheets::HAlign::Justify:
      h = Qt::AlignLeft;
      break;
    case sheets::HAlign::Center:
    case sheets::HAlign::CenterAcross:
    case sheets::HAlign::Distributed:
      h = Qt::AlignHCenter;
      break;
    case sheets::HAlign::Right:
      h = Qt::AlignRight;
      break;
    case sheets::HAlign::General:
      // Numbers and dates to the right, texts to the left, as a spreadsheet lays them out.
      h = v.kind == sheets::Value::Kind::Text || v.kind == sheets::Value::Kind::Empty
              ? Qt::AlignLeft
              : Qt::AlignRight;
      break;
  }
  Qt::Alignment vert = Qt::AlignBottom;
  if (f.vertical == sheets::VAlign::Top) vert = Qt::AlignTop;
  if (f.vertical == sheets::VAlign::Center || f.vertical == sheets::VAlign::Distributed)
    vert = Qt::AlignVCenter;
  return h | vert;
}

QFont cellFont(const sheets::Font& f) {
  // Starts from the application font so parts the sheet font leaves unset keep it; a size of zero
  // or less and an empty name leave size and family unchanged.
  QFont font = QApplication::font();
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikeout);
  if (f.size > 0) font.setPointSizeF(f.size);
  if (!f.name.empty()) font.setFamily(QString::fromStdString(f.name));
  return font;
}

// Column widths in characters as pixels, as the window lays them out: 7 pixels a character
// and 5 for the margins and grid line.
constexpr double kPixelsPerCharacter = 7;
// For example, a column 10 characters wide gets 10 * 7 + 5 = 75 pixels.
constexpr double kColumnMarginPixels = 5;

// The text a cell offers for editing: what shows, with an apostrophe before a text that
// would not come back as the same text when typed (a text of digits, one with an apostrophe).
QString editText(const sheets::Value& v, bool dateFormat) {
  // Seventeen significant digits, against the 15 shown, are enough for any double to come back as
  // the same number when the edit text is committed as typed.
  if (v.kind == sheets::Value::Kind::Number && !dateFormat)
    return QString::number(v.number, 'g', 17);
  // The check uses the same typedValue that setData applies, so the apostrophe is added when
  // typing the bare text back would yield a different Value.
  if (v.kind == sheets::Value::Kind::Text && servers::typedValue(v.text) != v)
    return QLatin1Char('\'') + QString::fromStdString(v.text);
  return shownText(v, dateFormat);
}

}  // namespace

// One sheet of one workbook, read from the store at every paint. A cell edited in place is
// entered as typed, as a text written to its Value is.
class SheetModel : public QAbstractTableModel {
 public:
  // Holds the application by reference only; the window's own app_ keeps it alive for the model's
  // lifetime.
  explicit SheetModel(servers::ExcelApplication& app) : app_(app) {}
  void show(std::shared_ptr<servers::OpenBook> book, int sheet) {
    // The reset makes attached views drop cached indexes and counts; a null book with sheet -1
    // leaves sheet() null and the model empty.
    beginResetModel();
    book_ = std::move(book);
    sheet_ = sheet;
    endResetModel();
  }
  const sheets::Sheet* sheet() const {
    // Null for no book, a closed book or an out-of-range index, so every other member falls back
    // to empty once the book closes.
    if (!book_ || book_->closed || sheet_ < 0 || sheet_ >= book_->book.sheetCount()) return nullptr;
    return &book_->book.sheet(sheet_);
  }
  const std::shared_ptr<servers::OpenBook>& book() const { return book_; }
  int sheetIndex() const { return sheet_; }

  // The used cells and the cells pictures stand on, with a margin to type into.
  int rowCount(const QModelIndex& parent = {}) const override {
    // Rows run to the later of the used range's last row and any picture's row, plus 10, clamped
    // to at least 60 and at most kMaxRows. A used range ending at row 100 gives 110, and an empty
    // sheet gives 60.
    if (parent.isValid() || !sheet()) return 0;
    const sheets::Range u = sheet()->usedRange();
    int last = u.empty() ? 0 : u.lastRow;
    for (const sheets::Picture& p : sheet()->pictures()) last = std::max(last, p.row);
    return std::clamp(last + 10, 60, sheets::kMaxRows);
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    // Columns work the same way with 3 spare and a floor of 16, so a last used column of 20 gives
    // 23.
    if (parent.isValid() || !sheet()) return 0;
    const sheets::Range u = sheet()->usedRange();
    int last = u.empty() ? 0 : u.lastCol;
    for (const sheets::Picture& p : sheet()->pictures()) last = std::max(last, p.col);
    return std::clamp(last + 3, 16, sheets::kMaxCols);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    const Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Every cell is editable while a sheet shows.
    return sheet() ? f | Qt::ItemIsEditable : f;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !index.isValid() || !sheet()) return false;
    // An edit that changed nothing leaves the cell as it is (a formula stays a formula).
    if (value.toString() == data(index, Qt::EditRole).toString()) return true;
    sheets::Sheet& s = book_->book.sheet(sheet_);
    // Model indexes are 0-based, while sheet rows and columns are 1-based.
    const int r = index.row() + 1, c = index.column() + 1;
    // An empty typed value clears the cell's contents instead of storing an empty value.
    const sheets::Value v = servers::typedValue(value.toString().toStdString());
    if (!(v.isEmpty() ? s.clearContents(r, c) : s.setValue(r, c, v))) return false;
    // The application is told only after the store accepted the change, and then the view repaints
    // just this cell.
    app_.touched(*book_);
    emit dataChanged(index, index);
    return true;
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1; columns take columnName of their 1-based index.
    if (o == Qt::Vertical) return section + 1;
    return QString::fromStdString(servers::columnName(section + 1));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const sheets::Sheet* s = sheet();
    if (!s) return {};
    const int r = index.row() + 1, c = index.column() + 1;
    // The format is looked up once and serves every role below.
    const sheets::Format& f = s->format(r, c);
    switch (role) {
      case Qt::DisplayRole: {
        const sheets::Value v = s->value(r, c);
        // The date check applies only to Number values, so a text cell under a date format still
        // shows its text.
        return shownText(
            v, v.kind == sheets::Value::Kind::Number && sheets::isDateFormat(f.numberFormat));
      }
      case Qt::EditRole: {
        const sheets::Value v = s->value(r, c);
        return editText(
            v, v.kind == sheets::Value::Kind::Number && sheets::isDateFormat(f.numberFormat));
      }
      case Qt::FontRole:
        return cellFont(f.font);
      case Qt::ForegroundRole:
        // With no colour set, an invalid QVariant lets the view keep its default.
        return f.font.color ? QVariant(colourOf(*f.font.color)) : QVariant();
      case Qt::BackgroundRole:
        return f.fill ? QVariant(colourOf(*f.fill)) : QVariant();
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(f, s->value(r, c)));
      case kBorderRole:
        // Compared with a default-constructed Format's borders, which stand for no borders at all.
        return f.borders == sheets::Format{}.borders ? QVariant() : QVariant(true);
      default:
        return {};
    }
  }

 private:
  servers::ExcelApplication& app_;
  std::shared_ptr<servers::OpenBook> book_;
  int sheet_ = -1;
};

// The cells, with the sheet's pictures drawn over them at their cells, at their own size
// times their scale.
class CellsView : public QTableView {
 public:
  // The model is not owned; the window parents it.
  CellsView(SheetModel* model, QWidget* parent) : QTableView(parent), model_(model) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The base paint runs first so the pictures lie over the cells.
    QTableView::paintEvent(event);
    const sheets::Sheet* s = model_->sheet();
    if (!s || s->pictures().empty()) return;
    const auto& pictures = s->pictures();
    // Decoded once per sheet; pictures are only ever added.
    if (imagesOf_ != s || images_.size() > pictures.size()) {
      images_.clear();
      imagesOf_ = s;
    }
    // Only the pictures added since the last paint are decoded; data that fails to decode gives a
    // null QImage, which the loop below skips.
    while (images_.size() < pictures.size()) {
      const std::string& data = pictures[images_.size()].data;
      images_.push_back(QImage::fromData(reinterpret_cast<const uchar*>(data.data()),
                                         static_cast<int>(data.size())));
    }
    QPainter painter(viewport());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const sheets::Picture& p = pictures[i];
      // A picture past the rows or columns the model exposes has no viewport position, so it is
      // skipped.
      if (images_[i].isNull() || p.row > model_->rowCount() || p.col > model_->columnCount())
        continue;
      // The top-left corner is the anchor cell's viewport position, and the size is the picture's
      // size times its scale, rounded: a width of 100 at scale 1.5 gives 150 pixels.
      const QRect at(columnViewportPosition(p.col - 1), rowViewportPosition(p.row - 1),
                     static_cast<int>(p.info.width * p.scaleX + 0.5),
                     static_cast<int>(p.info.height * p.scaleY + 0.5));
      // Only pictures that overlap the area being repainted are drawn.
      if (at.intersects(event->rect())) painter.drawImage(at, images_[i]);
    }
  }

 private:
  SheetModel* model_;
  const sheets::Sheet* imagesOf_ = nullptr;
  std::vector<QImage> images_;
};

namespace {

// Paints the cells' border lines over the usual cell.
class BorderDelegate : public QStyledItemDelegate {
 public:
  BorderDelegate(SheetModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The usual cell is painted first, then the lines on top.
    QStyledItemDelegate::paint(p, option, index);
    if (!index.data(kBorderRole).isValid()) return;
    const sheets::Sheet* s = model_->sheet();
    if (!s) return;
    const sheets::Format& f = s->format(index.row() + 1, index.column() + 1);
    const QRect r = option.rect;
    // The loop pairs border entries 0 to 3 with these edges in order: left, right, top, bottom.
    const QLine edges[4] = {{r.topLeft(), r.bottomLeft()},
                            {r.topRight(), r.bottomRight()},
                            {r.topLeft(), r.topRight()},
                            {r.bottomLeft(), r.bottomRight()}};
    // Save and restore keep the border pen from leaking into later painting.
    p->save();
    for (int e = 0; e < 4; ++e) {
      const sheets::Border& b = f.borders[static_cast<std::size_t>(e)];
      if (!b.present()) continue;
      // A border without a colour is drawn black; the weight codes choose a 3, 2 or 1 pixel pen.
      QPen pen(b.color ? colourOf(*b.color) : QColor(Qt::black));
      pen.setWidth(b.weight == 4 ? 3 : b.weight == -4138 ? 2 : 1);
      switch (b.lineStyle) {
        case -4115:
          pen.setStyle(Qt::DashLine);
          break;
        case -4118:
          pen.setStyle(Qt::DotLine);
          break;
        case 4:
        case 13:
          pen.setStyle(Qt::DashDotLine);
          break;
        case 5:
          pen.setStyle(Qt::DashDotDotLine);
          break;
        default:
          // A line style not listed above is solid for 1 and -4119 and dotted otherwise.
          pen.setStyle(b.lineStyle == 1 || b.lineStyle == -4119 ? Qt::SolidLine : Qt::DotLine);
      }
      p->setPen(pen);
      p->drawLine(edges[e]);
    }
    p->restore();
  }

 private:
  SheetModel* model_;
};

class QtSheetView;
// A raw mirror of the installed view for sheetWindowOf; null while none is installed.
QtSheetView* gQtView = nullptr;

class QtSheetView : public servers::SheetView {
 public:
  ~QtSheetView() override {
    // Windows hold their applications; closing them lets those go.
    auto windows = windows_;
    // Iterates a copy so a destroyed handler that erases from windows_ cannot invalidate the loop.
    for (auto& [app, w] : windows) w->closeQuietly();
  }
  void show(servers::ExcelApplication& app) override {
    // operator[] inserts a null entry for a new application, which is filled in right below.
    SheetWindow*& w = windows_[&app];
    if (!w) {
      // Beside a running modal dialog the window must be that dialog's child to be usable.
      w = new SheetWindow(app, QApplication::activeModalWidget());
      // Bound to the view's lifetime: a window closed just before the view goes is deleted
      // later, when the view is no more.
      QObject::connect(w, &QObject::destroyed, &alive_,
                       [this, key = &app] { windows_.erase(key); });
    }
    // Both a new and an existing window are refreshed and then brought to the front.
    w->refresh();
    w->show();
    w->raise();
    w->activateWindow();
  }
  void hide(servers::ExcelApplication& app) override {
    // Closes without the save questions; the window deletes itself on close, and its destroyed
    // handler drops the entry.
    if (auto it = windows_.find(&app); it != windows_.end()) it->second->closeQuietly();
  }
  void changed(servers::ExcelApplication& app) override {
    // Each change only schedules a refresh, so many cell changes before the event loop runs give
    // one redraw.
    if (auto it = windows_.find(&app); it != windows_.end()) it->second->scheduleRefresh();
  }
  bool askYesNo(servers::ExcelApplication& app, std::string_view text) override {
    // The application's window when it shows one; else the window the user works in (a
    // modal dialog first), so the question never stands ownerless behind the program.
    QWidget* parent = windowOf(app);
    if (!parent) parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Microsoft Excel"), toQt(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default button, so pressing Enter declines.
    box.setDefaultButton(QMessageBox::No);
    return runModal(box) == QMessageBox::Yes;
  }
  // Converts a text's width into the sheet's character units as (pixels + 6) / 7: a text 57 pixels
  // wide gives 9 characters.
  double textWidth(std::string_view shownUtf8, const sheets::Font& font) override {
    const QFontMetricsF metrics(cellFont(font));
    const double pixels = metrics.horizontalAdvance(
        QString::fromUtf8(shownUtf8.data(), static_cast<qsizetype>(shownUtf8.size())));
    // The text's own margins inside the cell besides the column's.
    constexpr double kTextMargins = 6;
    return (pixels + kTextMargins) / kPixelsPerCharacter;
  }
  SheetWindow* windowOf(const servers::ExcelApplication& app) const {
    auto it = windows_.find(&app);
    return it == windows_.end() ? nullptr : it->second;
  }

 private:
  // The context object for the destroyed connections; it is destroyed with the view, which
  // disconnects them.
  QObject alive_;
  std::map<const servers::ExcelApplication*, SheetWindow*> windows_;
};

std::unique_ptr<QtSheetView>& installedView() {
  // A function-local static that owns the view; gQtView mirrors it as a raw pointer.
  static std::unique_ptr<QtSheetView> view;
  return view;
}

}  // namespace

SheetWindow::SheetWindow(servers::ExcelApplication& app, QWidget* parent)
    : QWidget(parent, Qt::Window), app_(&app) {
  setObjectName("SheetWindow");
  // Closing deletes the window, which emits destroyed and removes it from the view's map.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Microsoft Excel"));
  resize(760, 520);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  books_ = new QComboBox(this);
  books_->setObjectName("Books");
  books_->setMinimumWidth(240);
  auto* save = new QPushButton(QStringLiteral("Сохранить как..."), this);
  save->setObjectName("SaveAs");
  top->addWidget(new QLabel(QStringLiteral("Книга: "), this));
  top->addWidget(books_, 1);
  top->addWidget(save);
  layout->addLayout(top);
  model_ = new SheetModel(app);
  // Parented to the window so Qt deletes the model along with it.
  model_->setParent(this);
  table_ = new CellsView(model_, this);
  table_->setObjectName("Cells");
  table_->setModel(model_);
  table_->setItemDelegate(new BorderDelegate(model_, table_));
  // Any key press starts an edit, as typing into a spreadsheet cell does.
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  // These defaults of 64 by 20 match the fallbacks showSheet uses for unset widths and heights.
  table_->horizontalHeader()->setDefaultSectionSize(64);
  table_->verticalHeader()->setDefaultSectionSize(20);
  layout->addWidget(table_, 1);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("Sheets");
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setExpanding(false);
  layout->addWidget(tabs_);
  // activated fires only on the user's choice, not on the setCurrentIndex that refresh makes.
  connect(books_, &QComboBox::activated, this, [this](int i) { showBook(i); });
  // tabBarClicked is used rather than a current-tab signal, so showBook's setCurrentIndex does not
  // run showSheet a second time.
  connect(tabs_, &QTabBar::tabBarClicked, this, [this](int i) { showSheet(i); });
  connect(save, &QPushButton::clicked, this, [this] { saveAsDialog(); });
}

SheetWindow::~SheetWindow() = default;

void SheetWindow::scheduleRefresh() {
  // The flag coalesces requests into one refresh; the timer's context of this drops the call if
  // the window is deleted first.
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    refreshPending_ = false;
    refresh();
  });
}

void SheetWindow::refresh() {
  const auto& books = app_->books();
  const auto active = app_->activeBook();
  // The combo is rebuilt from scratch each time; with no active book, the tabs are emptied and the
  // model shows nothing.
  books_->clear();
  int activeIndex = -1;
  for (std::size_t i = 0; i < books.size(); ++i) {
    books_->addItem(QString::fromStdString(books[i]->name));
    if (books[i] == active) activeIndex = static_cast<int>(i);
  }
  if (activeIndex < 0) {
    while (tabs_->count()) tabs_->removeTab(0);
    model_->show(nullptr, -1);
    return;
  }
  books_->setCurrentIndex(activeIndex);
  showBook(activeIndex);
}

void SheetWindow::showBook(int index) {
  const auto& books = app_->books();
  // An index outside the current book list is ignored.
  if (index < 0 || static_cast<std::size_t>(index) >= books.size()) return;
  const auto& book = books[static_cast<std::size_t>(index)];
  while (tabs_->count()) tabs_->removeTab(0);
  for (int i = 0; i < book->book.sheetCount(); ++i)
    tabs_->addTab(QString::fromStdString(book->book.sheet(i).name()));
  // The active sheet is clamped into range; a book without sheets gives 0, for which sheet()
  // returns null.
  const int active =
      std::clamp(book->book.activeSheet(), 0, std::max(0, book->book.sheetCount() - 1));
  tabs_->setCurrentIndex(active);
  // showSheet takes the book from the model, so a different book has to be set first.
  if (model_->book() != book) model_->show(book, active);
  showSheet(active);
}

void SheetWindow::showSheet(int index) {
  const auto book = model_->book();
  if (!book) return;
  // A refresh of the sheet that shows keeps the current cell and the scrolled place.
  const bool same = model_->sheet() && index == model_->sheetIndex();
  // The current cell and scroll positions are read before the model reset, which clears them.
  const QModelIndex current = table_->currentIndex();
  const int across = table_->horizontalScrollBar()->value(),
            down = table_->verticalScrollBar()->value();
  model_->show(book, index);
  const sheets::Sheet* s = model_->sheet();
  if (!s) return;
  // Widths in characters and heights in points, as pixels at the screen's usual density.
  for (int c = 0; c < model_->columnCount(); ++c) {
    const auto w = s->columnWidth(c + 1);
    // A width of 10 characters gives 75 pixels, and a column without a width gets 64.
    table_->setColumnWidth(
        c, w ? static_cast<int>(*w * kPixelsPerCharacter + kColumnMarginPixels) : 64);
  }
  for (int r = 0; r < model_->rowCount(); ++r) {
    const auto h = s->rowHeight(r + 1);
    // A height of 15 points gives 15 * 96 / 72 = 20 pixels; a row without a height gets 20.
    table_->setRowHeight(r, h ? static_cast<int>(*h * 96 / 72) : 20);
  }
  // They are restored only for the same sheet; switching sheets starts at the top-left.
  if (same && current.isValid()) {
    table_->setCurrentIndex(model_->index(current.row(), current.column()));
    table_->horizontalScrollBar()->setValue(across);
    table_->verticalScrollBar()->setValue(down);
  }
}

bool SheetWindow::saveShownAs(const QString& path) {
  const auto book = model_->book();
  // With no book or a closed one, this returns false without a message.
  if (!book || book->closed) return false;
  try {
    app_->saveAs(*book, path.toStdString(), false);
  } catch (const servers::ServerFault& f) {
    QMessageBox::warning(this, QStringLiteral("Microsoft Excel"), QString::fromStdString(f.why));
    return false;
  }
  // The combo and tabs reread the books after a successful save.
  refresh();
  return true;
}

void SheetWindow::saveAsDialog() {
  const auto book = model_->book();
  if (!book) return;
  // Suggests the book's path, or its name plus .xlsx when it has none; a cancelled dialog gives an
  // empty path and nothing is saved.
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Сохранить как"),
      QString::fromStdString(book->path.empty() ? book->name + ".xlsx" : book->path),
      QStringLiteral("Книга Excel (*.xlsx);;Книга Excel 97-2003 (*.xls)"));
  if (!path.isEmpty()) saveShownAs(path);
}

void SheetWindow::closeQuietly() {
  // quiet_ makes closeEvent skip both the save questions and the viewClosed call.
  quiet_ = true;
  close();
}

void SheetWindow::closeEvent(QCloseEvent* event) {
  if (!quiet_) {
    // The user's close: a changed workbook is offered for saving first.
    for (const auto& book : app_->books()) {
      if (book->saved) continue;
      const auto answer = QMessageBox::question(
          this, QStringLiteral("Microsoft Excel"),
          QStringLiteral("Сохранить изменения в файле \"%1\"?")
              .arg(QString::fromStdString(book->name)),
          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
      if (answer == QMessageBox::Cancel) return event->ignore();
      if (answer == QMessageBox::Yes) {
        // Only a book without a path asks for one, and only as .xlsx here.
        const QString path = book->path.empty() ? QFileDialog::getSaveFileName(
                                                      this, QStringLiteral("Сохранить как"),
                                                      QString::fromStdString(book->name + ".xlsx"),
                                                      QStringLiteral("Книга Excel (*.xlsx)"))
                                                : QString::fromStdString(book->path);
        if (path.isEmpty()) return event->ignore();
        try {
          app_->saveAs(*book, path.toStdString(), false);
        } catch (const servers::ServerFault& f) {
          QMessageBox::warning(this, QStringLiteral("Microsoft Excel"),
                               QString::fromStdString(f.why));
          return event->ignore();
        }
      }
    }
    // Reached only after every book was answered, and never on a quiet close.
    app_->viewClosed();
  }
  // Accepting lets WA_DeleteOnClose delete the window.
  event->accept();
}

void installQtSheetView() {
  // Assigning destroys any earlier view, whose destructor closes its windows quietly.
  installedView() = std::make_unique<QtSheetView>();
  gQtView = installedView().get();
  servers::setSheetView(gQtView);
}

void removeQtSheetView() {
  // The servers are unhooked first, then the mirror is cleared, and only then is the view
  // destroyed, closing every window quietly.
  servers::setSheetView(nullptr);
  gQtView = nullptr;
  installedView().reset();
}

SheetWindow* sheetWindowOf(const servers::ExcelApplication& app) {
  // Null when no view is installed or the application shows no window.
  return gQtView ? gQtView->windowOf(app) : nullptr;
}

}  // namespace kv::lib::dialogs
