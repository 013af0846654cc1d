// The sheet window of a visible spreadsheet application, driven through the channel as a
// script drives the application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <vector>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/sheet_window.h"
#include "library/servers/excel_server.h"
#include "library/servers/server_registration.h"
#include "platform/cp1251.h"
#include "platform/date_serial.h"
#include "platform/sheets/files.h"
#include "tests/support/qt_application.h"
#include "tests/support/temp_dir.h"

namespace kv::lib::dialogs {
namespace {

using engine::Variant;

// Invokes a member as a method or a property get, whichever the object answers to, and returns the
// result.
Variant call(const Variant& obj, std::string_view member, std::vector<Variant> args = {}) {
  return engine::CallMember(obj, member, engine::kDispatchMethod | engine::kDispatchPropertyGet,
                            args);
}
// Assigns a property and discards any result.
void put(const Variant& obj, std::string_view member, std::vector<Variant> args) {
  engine::CallMember(obj, member, engine::kDispatchPropertyPut, args, 0, false);
}

// The Qt sheet view is installed for each test's life, so that a visible application opens a
// SheetWindow. servers is declared before app, so the spreadsheet servers exist when the
// application object is created.
class SheetWindowTest : public ::testing::Test {
 protected:
  SheetWindowTest() { installQtSheetView(); }
  ~SheetWindowTest() override { removeQtSheetView(); }
  servers::SpreadsheetServersScope servers;
  Variant app = engine::CreateOleObject("Excel.Application");
  // The concrete application behind app gives the tests its books and its window; the cast holds
  // only while app refers to that object.
  servers::ExcelApplication& server() const {
    return static_cast<servers::ExcelApplication&>(engine::DispatchOf(app));
  }
  // Fills a new book: A1 holds a bold CP1251 name and A2 the text "12,5". Returns the first sheet.
  Variant fill() {
    // No question may wait for an answer here.
    put(app, "DisplayAlerts", {Variant(false)});
    call(call(app, "Workbooks"), "Add");
    Variant sheet = call(call(app, "ActiveWorkbook"), "Worksheets", {Variant(1)});
    Variant a1 = call(sheet, "Cells", {Variant(1), Variant(1)});
    put(a1, "Value", {Variant(cp1251::fromUtf8("Имя"))});
    put(call(a1, "Font"), "Bold", {Variant(1)});
    put(call(sheet, "Cells", {Variant(2), Variant(1)}), "Value", {Variant("12,5")});
    return sheet;
  }
};

TEST_F(SheetWindowTest, AVisibleApplicationShowsItsSheetsAndCells) {
  fill();
  EXPECT_EQ(sheetWindowOf(server()), nullptr);
  put(app, "Visible", {Variant(true)});
  SheetWindow* w = sheetWindowOf(server());
  ASSERT_NE(w, nullptr);
  // Running the loop lets the window lay itself out and fill its model.
  QApplication::processEvents();
  auto* tabs = w->findChild<QTabBar*>("Sheets");
  // A new book has three sheets, and each one has a tab.
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Лист1"));
  auto* table = w->findChild<QTableView*>("Cells");
  const QModelIndex a1 = table->model()->index(0, 0), a2 = table->model()->index(1, 0);
  EXPECT_EQ(a1.data().toString(), QStringLiteral("Имя"));
  EXPECT_TRUE(a1.data(Qt::FontRole).value<QFont>().bold());
  // The text "12,5" written by the script is shown as 12.5.
  EXPECT_EQ(a2.data().toString(), QStringLiteral("12.5"));
  // Header sections are zero-based, so section 1 is column B.
  EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "B");

  // Changes made while it shows are painted when the loop runs; Quit closes the window.
  put(call(call(call(app, "ActiveWorkbook"), "Worksheets", {Variant(1)}), "Cells",
           {Variant(3), Variant(1)}),
      "Value", {Variant("x")});
  QApplication::processEvents();
  EXPECT_EQ(table->model()->index(2, 0).data().toString(), "x");
  // Quit closes the window once the loop has run, and then the server has no window.
  call(app, "Quit");
  QApplication::processEvents();
  EXPECT_EQ(sheetWindowOf(server()), nullptr);
}

TEST_F(SheetWindowTest, TheWindowHoldsItsApplicationAndSavesAs) {
  fill();
  put(app, "Visible", {Variant(true)});
  SheetWindow* w = sheetWindowOf(server());
  ASSERT_NE(w, nullptr);
  servers::ExcelApplication& held = w->application();
  app = Variant();  // the script lets its handle go: the window still holds the application
  EXPECT_EQ(&w->application(), &held);
  kv::lib::test::TempDir dir;
  // saveShownAs writes the book to the given path. Reading the file back checks the content, and
  // the book's saved flag shows that the save counted.
  ASSERT_TRUE(w->saveShownAs(QString::fromStdString(dir / "shown.xlsx")));
  sheets::Workbook back;
  ASSERT_TRUE(sheets::loadWorkbook(dir / "shown.xlsx", back).ok());
  EXPECT_EQ(back.sheet(0).value(1, 1).text, "Имя");
  EXPECT_TRUE(held.books().front()->saved);
  w->close();  // saved: no question
  QApplication::processEvents();
}

// Beside an active modal dialog, the sheet window is parented to the dialog and still stays a
// top-level window of its own.
TEST_F(SheetWindowTest, BesideAModalDialogTheWindowIsItsChild) {
  fill();
  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  put(app, "Visible", {Variant(true)});
  SheetWindow* w = sheetWindowOf(server());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parentWidget(), &dialog);
  EXPECT_TRUE(w->isWindow());
  call(app, "Quit");
  dialog.close();
  QApplication::processEvents();
}

TEST_F(SheetWindowTest, AQuestionIsOwnedByTheSheetWindowOrElseTheWindowInUse) {
  kv::lib::test::TempDir dir;
  const std::string path = dir / "kept.xlsx";
  fill();
  // The first SaveAs runs with alerts off and creates the file. The same call with alerts on then
  // meets an existing file and asks whether to replace it.
  const Variant book = call(app, "ActiveWorkbook");
  call(book, "SaveAs", {Variant(path)});
  put(app, "DisplayAlerts", {Variant(true)});
  std::vector<QWidget*> owners;
  int answer = QMessageBox::No;
  // The hook takes each modal box instead of a user: it records the box's parent and answers with
  // answer's current value.
  ScopedModalHandler hook([&](QDialog& box) {
    owners.push_back(box.parentWidget());
    return answer;
  });
  const auto replace = [&] { call(book, "SaveAs", {Variant(path)}); };

  // No sheet window: the active window, a modal dialog before it. No keeps the file.
  QWidget main;
  main.show();
  main.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &main);
  // Answering No makes SaveAs throw and keeps the file; the box belongs to the active window.
  EXPECT_ANY_THROW(replace());
  QDialog dialog(&main);
  dialog.setModal(true);
  dialog.show();
  QApplication::processEvents();
  // With a modal dialog open, the dialog owns the question instead.
  EXPECT_ANY_THROW(replace());
  dialog.close();
  ASSERT_EQ(owners.size(), 2u);
  EXPECT_EQ(owners[0], &main);
  EXPECT_EQ(owners[1], &dialog);

  // The shown sheet window owns the question; Yes replaces the file.
  put(app, "Visible", {Variant(true)});
  answer = QMessageBox::Yes;
  EXPECT_NO_THROW(replace());
  ASSERT_EQ(owners.size(), 3u);
  // The shown sheet window owns the question even though main is still open.
  EXPECT_EQ(owners[2], sheetWindowOf(server()));
  call(app, "Quit");
  QApplication::processEvents();
}

// A picture inserted at the selected cell is drawn from that cell's top-left corner at its own 20
// x 10 size, and no further.
TEST_F(SheetWindowTest, PicturesAreDrawnAtTheirCells) {
  kv::lib::test::TempDir dir;
  QImage red(20, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  const std::string png = dir / "red.png";
  ASSERT_TRUE(red.save(QString::fromStdString(png)));
  const Variant sheet = fill();
  // Cells(2, 3) is row 2, column 3, that is C2; selecting it gives Insert its position.
  call(call(sheet, "Cells", {Variant(2), Variant(3)}), "Select");
  call(call(sheet, "Pictures"), "Insert", {Variant(png)});
  put(app, "Visible", {Variant(true)});
  SheetWindow* w = sheetWindowOf(server());
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  auto* table = w->findChild<QTableView*>("Cells");
  const QImage shot = table->viewport()->grab().toImage();
  // Model indexes are zero-based, so column 2 and row 1 locate C2 in viewport coordinates.
  const int x = table->columnViewportPosition(2), y = table->rowViewportPosition(1);
  EXPECT_EQ(shot.pixelColor(x + 2, y + 2), QColor(Qt::red)) << "the corner at C2";
  // (19, 9) is the last pixel inside 20 x 10; (25, 5) lies to the right of the picture and (5, 14)
  // below it.
  EXPECT_EQ(shot.pixelColor(x + 19, y + 9), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(x + 25, y + 5), QColor(Qt::red)) << "no wider than the picture";
  EXPECT_NE(shot.pixelColor(x + 5, y + 14), QColor(Qt::red)) << "no taller than the picture";
  call(app, "Quit");
}

// Typing into a cell stores the value the way a user typed it. Each case checks the stored value,
// the kept current cell, the unsaved flag and a round trip through a saved file.
TEST_F(SheetWindowTest, ACellEditedInPlaceIsEnteredAsTypedAndSavedWithTheBook) {
  fill();
  put(app, "Visible", {Variant(true)});
  SheetWindow* w = sheetWindowOf(server());
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  auto* table = w->findChild<QTableView*>("Cells");
  const auto day = date::encodeDate(2024, 2, 1);
  ASSERT_TRUE(day);
  struct Case {
    int row;
    const char* typed;
    sheets::Value stored;
  };
  // A leading apostrophe keeps digits as text, a comma decimal becomes a number, dd.mm.yyyy
  // becomes a date, Cyrillic text stays text, and an empty entry clears A1.
  const Case cases[] = {
      {4, "'007", sheets::Value::ofText("007")},
      {5, "12,5", sheets::Value::ofNumber(12.5)},
      {6, "01.02.2024", sheets::Value::ofDate(*day)},
      {7, "Ёлка №1", sheets::Value::ofText("Ёлка №1")},
      {1, "", sheets::Value::empty()},
  };
  // A reference into the server's own book, so each check sees what the edit wrote.
  const sheets::Sheet& stored = server().books().front()->book.sheet(0);
  for (const Case& c : cases) {
    // Sheet rows count from 1, model rows from 0.
    const QModelIndex at = table->model()->index(c.row - 1, 0);
    table->setCurrentIndex(at);
    QApplication::processEvents();  // the loop runs between a user's actions
    table->edit(at);
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(at));
    ASSERT_NE(editor, nullptr) << c.typed;
    editor->setText(QString::fromUtf8(c.typed));
    // Return commits the editor's text to the model.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(stored.value(c.row, 1), c.stored) << c.typed;
    EXPECT_EQ(table->currentIndex(), table->model()->index(c.row - 1, 0))
        << "the refresh keeps the current cell";
  }
  // The edit text is what a user would type back: the apostrophe before digits, and a point in the
  // number.
  EXPECT_EQ(table->model()->index(3, 0).data(Qt::EditRole).toString(), QStringLiteral("'007"))
      << "a text of digits is offered with its apostrophe";
  EXPECT_EQ(table->model()->index(4, 0).data(Qt::EditRole).toString(), QStringLiteral("12.5"));
  // Edits mark the book unsaved.
  EXPECT_FALSE(server().books().front()->saved);
  // An edit that changes nothing keeps a formula.
  server().books().front()->book.sheet(0).setFormula(8, 1, "A5*2", sheets::Value::ofNumber(25));
  const QModelIndex formula = table->model()->index(7, 0);
  // Writing back the cell's own edit text counts as no change, so the formula stays.
  EXPECT_TRUE(table->model()->setData(formula, formula.data(Qt::EditRole)));
  EXPECT_EQ(stored.formula(8, 1), "A5*2");

  kv::lib::test::TempDir dir;
  ASSERT_TRUE(w->saveShownAs(QString::fromStdString(dir / "edited.xlsx")));
  sheets::Workbook back;
  ASSERT_TRUE(sheets::loadWorkbook(dir / "edited.xlsx", back).ok());
  for (const Case& c : cases) EXPECT_EQ(back.sheet(0).value(c.row, 1), c.stored) << c.typed;
  call(app, "Quit");
}

TEST_F(SheetWindowTest, AutoFitMeasuresTheShownTextsInTheirFonts) {
  const Variant sheet = fill();
  // C and E get ten wide letters and D ten narrow ones; E is also made bold at size 16.
  const char* texts[] = {"WWWWWWWWWW", "iiiiiiiiii", "WWWWWWWWWW"};
  for (int c = 3; c <= 5; ++c)
    put(call(sheet, "Cells", {Variant(1), Variant(c)}), "Value", {Variant(texts[c - 3])});
  const Variant big = call(call(sheet, "Cells", {Variant(1), Variant(5)}), "Font");
  put(big, "Bold", {Variant(1)});
  put(big, "Size", {Variant(16)});
  // AutoFit runs while no window is shown, so the widths come only from the server's own
  // measuring.
  for (int c = 3; c <= 5; ++c) call(call(sheet, "Columns", {Variant(c)}), "AutoFit");
  const sheets::Sheet& stored = server().books().front()->book.sheet(0);
  // A column has a width only once it has been fitted.
  ASSERT_TRUE(stored.columnWidth(3) && stored.columnWidth(4) && stored.columnWidth(5));
  EXPECT_GT(*stored.columnWidth(3), *stored.columnWidth(4) + 2)
      << "as many letters, but wide ones take more room";
  EXPECT_GT(*stored.columnWidth(5), *stored.columnWidth(3)) << "a larger bold font";

  // Each text fits its column as the window shows it, with little to spare.
  put(app, "Visible", {Variant(true)});
  SheetWindow* w = sheetWindowOf(server());
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  auto* table = w->findChild<QTableView*>("Cells");
  for (int c = 3; c <= 5; ++c) {
    const QModelIndex at = table->model()->index(0, c - 1);
    // The text's pixel width in the cell's own font; the column must allow 6 to 16 pixels more.
    const int text =
        QFontMetrics(at.data(Qt::FontRole).value<QFont>()).horizontalAdvance(at.data().toString());
    EXPECT_GE(table->columnWidth(c - 1), text + 6) << c;
    EXPECT_LE(table->columnWidth(c - 1), text + 16) << c;
  }
  call(app, "Quit");
}

}  // namespace
}  // namespace kv::lib::dialogs
