/*
 * Drives a TfsSyntaxMemo widget with real Qt key, mouse, wheel and paint events, then checks the
 * text, caret, selection, signals and painted pixels that result. Each test gets a fresh widget
 * from the fixture, shown and focused at 400x300. Load replaces the text through the model, and
 * Text reads it back with CRLF after every line. Cell turns a 1-based column and row into a pixel,
 * using the model's gutter width, scroll offsets and cell size. main picks the offscreen platform
 * unless one is already set, so the suite runs without a display.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "engine/editor/memo_widget.h"
#include "engine/editor/search_dialog.h"
#include "platform/cp1251.h"

namespace kv::editor {
// Lets gtest print a TextPos as "(X, Y)" in failure messages; it sits in kv::editor so
// argument-dependent lookup finds it.
inline void PrintTo(const TextPos& p, std::ostream* os) {
  *os << "(" << p.X << ", " << p.Y << ")";
}

namespace {

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memo_ = std::make_unique<TfsSyntaxMemo>();
    memo_->resize(400, 300);
    memo_->show();
    memo_->activateWindow();
    memo_->setFocus();
    // Key events and grab() need a mapped window, and the assert stops the test here if the window
    // never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(memo_.get()));
  }
  void Load(const char* text) { memo_->Model().SetText(text); }
  std::string Text() const { return memo_->Lines().text(); }
  // The pixel position of a cell's top left corner.
  QPoint Cell(int x, int y) const {
    const SyntaxMemoModel& m = memo_->Model();
    // Example: with LeftCol and TopLine 0, cell (3, 2) maps to GutterWidth + 2 * CharWidth + 1
    // across and LineHeight + 1 down; the +1 puts the point one pixel inside the cell rather than
    // on its border.
    return {m.GutterWidth() + (x - 1 - m.LeftCol()) * m.CharWidth() + 1,
            (y - 1 - m.TopLine()) * m.LineHeight() + 1};
  }
  std::unique_ptr<TfsSyntaxMemo> memo_;
};

TEST_F(WidgetTest, StartsWithItsDefaults) {
  EXPECT_EQ(memo_->SyntaxType(), TSyntaxType::stPascal);
  EXPECT_EQ(memo_->Lines().count(), 1);
  EXPECT_TRUE(memo_->Model().ShowGutter());
  EXPECT_TRUE(memo_->Model().ShowFooter());
  EXPECT_GT(memo_->Model().CharWidth(), 3);
  EXPECT_GT(memo_->Model().VisibleCols(), 10);
  // Only whole lines count, so the height left after the footer is divided by the line height with
  // integer division.
  EXPECT_EQ(memo_->Model().VisibleLines(),
            (memo_->height() - kFooterHeight) / memo_->Model().LineHeight());
  EXPECT_TRUE(memo_->font().fixedPitch() || memo_->font().styleHint() == QFont::Monospace);
  EXPECT_EQ(memo_->KeywordAttr().font.bold(), true);
  EXPECT_EQ(memo_->CommentAttr().font.italic(), true);
  EXPECT_EQ(memo_->CommentAttr().color, QColor(0, 0, 128));
}

TEST_F(WidgetTest, TypingEnterAndCyrillic) {
  QSignalSpy changes(memo_.get(), &TfsSyntaxMemo::OnChange);
  QTest::keyClicks(memo_.get(), "  begin");
  QTest::keyClick(memo_.get(), Qt::Key_Return);
  // The key code is 0 and the character travels only as event text, so each character reaches the
  // widget as plain typed text.
  for (QChar c : QString::fromUtf8("\xD0\xBF\xD1\x80\xD0\xB8")) {  // при
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(memo_.get(), &press);
  }
  // Return carries the two-space indent of the line above onto the new line, and the three typed
  // characters are stored as three single bytes.
  EXPECT_EQ(Text(), "  begin\r\n  \xEF\xF0\xE8\r\n");
  // Column 6 is two indent spaces plus three characters plus one.
  EXPECT_EQ(memo_->GetPos(), (TextPos{6, 2}));
  EXPECT_TRUE(memo_->Modified());
  // One OnChange per typed character and per Enter: 7 + 1 + 3.
  EXPECT_EQ(changes.count(), 7 + 1 + 3);
}

TEST_F(WidgetTest, EditingKeysDoNotTypeTheirCharacters) {
  Load("abc");
  QTest::keyClick(memo_.get(), Qt::Key_Delete);
  QTest::keyClick(memo_.get(), Qt::Key_End);
  QTest::keyClick(memo_.get(), Qt::Key_Backspace);
  QTest::keyClick(memo_.get(), Qt::Key_Escape);
  QTest::keyClick(memo_.get(), Qt::Key_X, Qt::AltModifier);
  // Delete at column 1 removes "a" and Backspace after End removes "c"; Escape and Alt+X insert
  // nothing.
  EXPECT_EQ(Text(), "b\r\n");
}

TEST_F(WidgetTest, MovesSelectionAndClipboardKeys) {
  Load("alpha beta\ngamma");
  // Ctrl+Right lands on the start of "beta", and Shift+End then selects up to the end of the line.
  QTest::keyClick(memo_.get(), Qt::Key_Right, Qt::ControlModifier);
  QTest::keyClick(memo_.get(), Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(memo_->GetSelText(), "beta");
  QTest::keyClick(memo_.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta");
  QTest::keyClick(memo_.get(), Qt::Key_Down);
  EXPECT_FALSE(memo_->Model().HasSelection());
  QTest::keyClick(memo_.get(), Qt::Key_End);
  QTest::keyClick(memo_.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(), "alpha beta\r\ngammabeta\r\n");
  // Undo takes back only the paste.
  QTest::keyClick(memo_.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), "alpha beta\r\ngamma\r\n");
  QTest::keyClick(memo_.get(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(memo_.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Text(), "\r\n");
  // Cut text joins lines with CRLF and has no trailing break, while the emptied document still
  // holds one empty line.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha beta\r\ngamma");
}

TEST_F(WidgetTest, TabShiftsASelectionAndCtrlUUnindents) {
  Load("a\nb\nc");
  QTest::keyClick(memo_.get(), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(memo_.get(), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(memo_.get(), Qt::Key_Tab);
  EXPECT_EQ(Text(), "\ta\r\n\tb\r\nc\r\n");
  QTest::keyClick(memo_.get(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(Text(), " \ta\r\n \tb\r\nc\r\n");
  QTest::keyClick(memo_.get(), Qt::Key_U, Qt::ControlModifier);
  QTest::keyClick(memo_.get(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(Text(), "a\r\nb\r\nc\r\n");
  EXPECT_TRUE(memo_->hasFocus());  // Tab did not move the focus away
}

// Both signal arguments are checked to be 2 after the caret has moved down two lines.
TEST_F(WidgetTest, BookmarkKeysAndTheGutter) {
  Load("one\ntwo\nthree");
  QSignalSpy added(memo_.get(), &TfsSyntaxMemo::OnBookmarkAdd);
  QSignalSpy gone(memo_.get(), &TfsSyntaxMemo::OnBookmarkGoto);
  QTest::keyClick(memo_.get(), Qt::Key_Down);
  QTest::keyClick(memo_.get(), Qt::Key_Down);
  // Shift gives the shifted symbol of the digit key on a US layout.
  QTest::keyClick(memo_.get(), Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(added.count(), 1);
  EXPECT_EQ(added.at(0).at(0).toInt(), 2);
  EXPECT_EQ(added.at(0).at(1).toInt(), 2);
  QTest::keyClick(memo_.get(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(memo_.get(), Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(memo_->GetPos(), (TextPos{1, 3}));
  EXPECT_EQ(gone.count(), 1);
  const QImage image = memo_->grab().toImage();
  // The top of the third text row; 8 pixels below it falls inside the bookmark box in the gutter.
  const int y = 2 * memo_->Model().LineHeight();
  EXPECT_EQ(image.pixelColor(2, y + 8), QColor(0, 128, 0));  // the green box
  EXPECT_EQ(image.pixelColor(6, 6), QColor(240, 240, 240));  // no box on line 1
  memo_->SetShowGutter(false);
  EXPECT_NE(memo_->grab().toImage().pixelColor(2, y + 8), QColor(0, 128, 0));
}

TEST_F(WidgetTest, MouseClickDragAndDoubleClick) {
  Load("alpha beta\ngamma delta");
  QTest::mouseClick(memo_.get(), Qt::LeftButton, {}, Cell(3, 2));
  EXPECT_EQ(memo_->GetPos(), (TextPos{3, 2}));
  // The drag starts in cell (2, 1) and ends in cell (4, 2); the character in the end cell is not
  // selected, so the selection is "lpha beta", CRLF, "gam".
  QTest::mousePress(memo_.get(), Qt::LeftButton, {}, Cell(2, 1));
  QTest::mouseMove(memo_.get(), Cell(4, 2));
  QTest::mouseRelease(memo_.get(), Qt::LeftButton, {}, Cell(4, 2));
  EXPECT_EQ(memo_->GetSelText(), "lpha beta\r\ngam");
}

TEST_F(WidgetTest, DoubleClickSelectsTheWord) {
  Load("alpha beta\ngamma delta");
  // A real double click is a press, a release, then the double-click event in place of the
  // second press; QTest sends only the last part.
  QTest::mouseClick(memo_.get(), Qt::LeftButton, {}, Cell(8, 1));
  QTest::mouseDClick(memo_.get(), Qt::LeftButton, {}, Cell(8, 1));
  QTest::mouseRelease(memo_.get(), Qt::LeftButton, {}, Cell(8, 1));
  EXPECT_EQ(memo_->GetSelText(), "beta");
  // The caret ends just after the word: "beta" covers columns 7 to 10.
  EXPECT_EQ(memo_->GetPos(), (TextPos{11, 1}));
}

TEST_F(WidgetTest, SelectionIsPaintedInTheBlockColour) {
  Load("abc\ndef");
  memo_->Model().SetSelection({1, 1}, {1, 2});
  const QImage image = memo_->grab().toImage();
  const QPoint pastEnd = Cell(10, 1) + QPoint(2, 2);
  EXPECT_EQ(image.pixelColor(pastEnd), QColor(51, 153, 255));  // to the right edge
  EXPECT_EQ(image.pixelColor(Cell(10, 2) + QPoint(2, 2)), QColor(255, 255, 255));
}

TEST_F(WidgetTest, WheelAndScrollBarMoveTheView) {
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\n";
  Load(text.c_str());
  EXPECT_FALSE(memo_->VScrollBar()->isHidden());
  // A delta of -240 is two standard 120-unit notches downward, and the checks below show each
  // notch scrolls one line.
  QWheelEvent wheel(QPointF(50, 50), memo_->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(memo_.get(), &wheel);
  EXPECT_EQ(memo_->Model().TopLine(), 2);
  EXPECT_EQ(memo_->VScrollBar()->value(), 2);
  // Setting the scroll bar moves TopLine, but the caret stays where it was.
  memo_->VScrollBar()->setValue(50);
  EXPECT_EQ(memo_->Model().TopLine(), 50);
  EXPECT_EQ(memo_->GetPos(), (TextPos{1, 1}));  // the caret keeps its place
  // A page down from a caret above the view pulls the view back to the caret.
  const int V = memo_->Model().VisibleLines();
  QTest::keyClick(memo_.get(), Qt::Key_PageDown);
  EXPECT_EQ(memo_->GetPos(), (TextPos{1, V}));
  EXPECT_EQ(memo_->Model().TopLine(), V - 1);
  EXPECT_EQ(memo_->VScrollBar()->value(), memo_->Model().TopLine());
}

TEST_F(WidgetTest, SearchDialogFindsAndF3Repeats) {
  Load("x\nfind me\nFIND me");
  // The dialog runs its own modal loop inside the Ctrl+F handler, so this zero-delay timer fires
  // inside that loop to type the query and press Return; a failed ASSERT here only leaves the
  // lambda.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TfsSynMemoSearch*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Search");
    QTest::keyClicks(dialog->Edit1(), "Find");
    QTest::keyClick(dialog->Edit1(), Qt::Key_Return);
  });
  QTest::keyClick(memo_.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(memo_->GetPos(), (TextPos{1, 2}));
  QTest::keyClick(memo_.get(), Qt::Key_F3);
  EXPECT_EQ(memo_->GetPos(), (TextPos{1, 3}));
  QTest::keyClick(memo_.get(), Qt::Key_F3);
  // A third search finds no match, so the message is set and painted in the bar at the bottom of
  // the widget.
  EXPECT_EQ(memo_->Model().MessageText(), "Text \"Find\" not found.");
  const QImage image = memo_->grab().toImage();
  EXPECT_EQ(image.pixelColor(2, memo_->height() - 3), QColor(128, 0, 0));  // the message bar
}

TEST_F(WidgetTest, RightClickOffersCutCopyPaste) {
  QStringList names;
  for (QAction* a : memo_->EditPopup()->actions()) names << a->text();
  EXPECT_EQ(names, (QStringList{"Cut", "Copy", "Paste"}));
  QTest::mouseClick(memo_.get(), Qt::RightButton, {}, Cell(1, 1));
  EXPECT_TRUE(memo_->EditPopup()->isVisible());
  // Hidden so the popup does not stay open after the test.
  memo_->EditPopup()->hide();
}

TEST_F(WidgetTest, ReadOnlyKeepsTheText) {
  Load("abc");
  memo_->Model().SetReadOnly(true);
  QTest::keyClicks(memo_.get(), "xyz");
  QTest::keyClick(memo_.get(), Qt::Key_Return);
  QTest::keyClick(memo_.get(), Qt::Key_Delete);
  // Read-only blocks typing, Return and Delete, but caret movement still works, and Modified stays
  // false.
  QTest::keyClick(memo_.get(), Qt::Key_Right);
  EXPECT_EQ(Text(), "abc\r\n");
  EXPECT_EQ(memo_->GetPos(), (TextPos{2, 1}));
  EXPECT_FALSE(memo_->Modified());
}

}  // namespace
}  // namespace kv::editor

// The application object must outlive every widget and die before Qt's own statics.
int main(int argc, char** argv) {
  // An existing QT_QPA_PLATFORM value is left as it is, so a run can still pick a real platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest runs after QApplication has taken its own arguments from argv.
  return RUN_ALL_TESTS();
}
