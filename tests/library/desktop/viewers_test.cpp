// The viewers without a display: what each one is handed (copies, labels, options in their
// order), what the user's answer turns into, and the grid viewer's commands.
#include "library/desktop/viewers.h"
#include "platform/screen_size.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "library/base/user_messages.h"
#include "library/desktop/viewer_texts.h"
#include "library/sheets/string_grid.h"
#include "library/sheets/table_export.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

namespace vt = viewer_text;

// Recording viewers and messages installed for one test.
class ViewerTest : public ::testing::Test {
 protected:
  // Saves the previously installed viewers and messages so TearDown can put them back, then
  // installs the recorders, so every dialog a test opens is logged instead of shown.
  void SetUp() override {
    previousViewers_ = setViewers(&rec);
    previousMessages_ = setUserMessages(&messages);
    setTextMeasurer(&measurer_);
    // A 1024-pixel screen: the columns' limit is far above these widths.
    kv::setScreenSizeProvider([] { return kv::ScreenSize{1024, 768}; });
  }
  // Restores the global hooks in the same order SetUp replaced them, so a test without the fixture
  // sees no viewers installed.
  void TearDown() override {
    setViewers(previousViewers_);
    setUserMessages(previousMessages_);
    setTextMeasurer(nullptr);
    kv::setScreenSizeProvider({});
  }
  // Logs each dialog as a vector of "key: value" strings, answers it from the queued answers, and
  // lets onList, onText and onGrid act as the user while the dialog is open.
  RecordingViewers rec;
  RecordingUserMessages messages;

 private:
  Viewers* previousViewers_ = nullptr;
  UserMessages* previousMessages_ = nullptr;
  // 8 pixels per character and 16 high: the column widths below are multiples of 8, and the grid
  // viewer's row height of 18 comes out of this measurer.
  FixedPitchMeasurer measurer_{8, 16};
};

LineList lines(std::vector<std::string> v) {
  return LineList(std::move(v));
}

// Runs without the fixture, so nothing is installed: every viewer returns its cancel result and
// Sel_from_List still clears the caller's selection.
TEST(ViewersNotInstalled, EveryViewerCountsAsCancelled) {
  ASSERT_EQ(viewers(), nullptr);
  LineList list = lines({"a"});
  std::string sel = "old";
  StringGrid grid;
  EXPECT_FALSE(List_View("h", &list));
  EXPECT_EQ(Sel_from_List("h", &list, 0, sel), -1);
  EXPECT_EQ(sel, "");
  EXPECT_FALSE(Text_View("c", "h", &list, nullptr));
  EXPECT_FALSE(StringGrid_View("c", "h", &grid));
}

TEST_F(ViewerTest, NilAndEmptyListsOpenNoDialog) {
  std::string sel = "old";
  LineList empty;
  EXPECT_FALSE(List_View("h", nullptr));
  EXPECT_EQ(Sel_from_List("h", nullptr, 0, sel), -1);
  // An empty list returns -1 without a dialog here, although List_View opens one for an empty
  // list.
  EXPECT_EQ(Sel_from_List("h", &empty, 0, sel), -1);
  EXPECT_EQ(sel, "");
  EXPECT_FALSE(StringGrid_View("c", "h", nullptr));
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(ViewerTest, ListViewShowsACopyWithItsCount) {
  LineList empty;
  // The head is trimmed, and an empty list still opens with only OK shown.
  EXPECT_TRUE(List_View("  Head  ", &empty));
  LineList two = lines({" a ", "b"});
  // The queued Cancel turns into false; the third argument shows the cancel button.
  rec.answers = {ModalResult::Cancel};
  EXPECT_FALSE(List_View("x", &two, true));
  ASSERT_EQ(rec.log.size(), 2u);
  EXPECT_EQ(rec.log[0][2], "head: Head");
  EXPECT_EQ(rec.log[0][3], "count: " + std::string(vt::kListCountEmpty));
  EXPECT_EQ(rec.log[0][4], "buttons: ok=1 cancel=0");
  EXPECT_EQ(rec.log[1][3], "count: " + std::string(vt::kListCountPrefix) + "2");
  EXPECT_EQ(rec.log[1][4], "buttons: ok=1 cancel=1");
  // Items are shown untrimmed after the "| " prefix, so " a " keeps both blanks.
  EXPECT_EQ(rec.log[1][6], "|  a ");
}

TEST_F(ViewerTest, SelFromListAnswers) {
  struct Case {
    const char* name;
    int indDef;
    int userPick;  // -2: leave the selection as it opened
    ModalResult answer;
    int result;
    const char* sel;
  };
  // On OK the result is the index and sel the trimmed line; a default outside 0..2 selects nothing
  // and gives -1 and "", and Cancel discards a click.
  const Case cases[] = {
      {"default line on OK", 1, -2, ModalResult::Ok, 1, "b"},
      {"default beyond the last line: nothing selected", 3, -2, ModalResult::Ok, -1, ""},
      {"negative default", -1, -2, ModalResult::Ok, -1, ""},
      {"user's pick, trimmed", 0, 2, ModalResult::Ok, 2, "c c"},
      {"cancel after a click", 0, 2, ModalResult::Cancel, -1, ""},
  };
  for (const Case& c : cases) {
    LineList list = lines({"a", " b ", "  c c  "});
    rec.log.clear();
    rec.answers = {c.answer};
    // Runs while the list is open: setting selected and calling takeSelection stands for the
    // user's click.
    rec.onList = [&](ListViewerState& s) {
      if (c.userPick != -2) {
        s.selected = c.userPick;
        s.takeSelection();  // the click
      }
    };
    std::string sel = "old";
    EXPECT_EQ(Sel_from_List("h", &list, c.indDef, sel), c.result) << c.name;
    EXPECT_EQ(sel, c.sel) << c.name;
    ASSERT_EQ(rec.log.size(), 1u);
    EXPECT_EQ(rec.log[0][3], "count: " + std::string(vt::kListChoice)) << c.name;
    EXPECT_EQ(rec.log[0][4], "buttons: ok=1 cancel=1") << c.name;
  }
}

// Without options the viewer opens read-only with OK as default and no cancel, so even an edit the
// user switches on never reaches the caller's list.
TEST_F(ViewerTest, TextViewWithoutOptionsIsReadOnlyAndDropsEdits) {
  LineList text = lines({"one", "two"});
  rec.onText = [](TextViewerState& s) {
    EXPECT_TRUE(s.readOnly);
    EXPECT_FALSE(s.cancelVisible);
    EXPECT_TRUE(s.okDefault);
    s.editChecked = true;  // the user turns editing on and types
    s.editionClicked();
    s.lines = {"changed"};
  };
  EXPECT_TRUE(Text_View(" Cap ", " Head ", &text, nullptr));
  EXPECT_EQ(text.lines(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(rec.log[0][1], "caption: Cap");
  EXPECT_EQ(rec.log[0][2], "head: Head");
}

TEST_F(ViewerTest, TextViewOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool checked, enabled, okDefault;
    int scroll;
  };
  // Keys match regardless of case; a value that is not a number counts as 0, ScrollBars keeps 1 to
  // 3 and maps anything else to 0, and only exactly 1 takes the default from OK.
  const Case cases[] = {
      {"no keys: editing off and locked", {}, false, false, true, 0},
      {"editing on", {"YesEdit_Checked=1"}, true, false, true, 0},
      {"editing may be switched", {"yesedit_enabled=2"}, false, true, true, 0},
      {"not a number counts as 0", {"YesEdit_Checked=yes"}, false, false, true, 0},
      {"vertical only", {"ScrollBars=1"}, false, false, true, 1},
      {"horizontal only", {"ScrollBars=2"}, false, false, true, 2},
      {"none", {"ScrollBars=3"}, false, false, true, 3},
      {"any other value: both", {"ScrollBars=7"}, false, false, true, 0},
      {"OK not default only for exactly 1", {"Not_OKBtn_Default=1"}, false, false, false, 0},
      {"2 keeps OK the default", {"Not_OKBtn_Default=2"}, false, false, true, 0},
  };
  for (const Case& c : cases) {
    LineList options(c.options);
    // Builds the dialog's starting state without opening it, so the options can be checked field
    // by field.
    TextViewerState s = prepareTextView("", "", nullptr, &options);
    EXPECT_EQ(s.editChecked, c.checked) << c.name;
    EXPECT_EQ(s.editEnabled, c.enabled) << c.name;
    EXPECT_EQ(s.readOnly, !c.checked) << c.name;
    EXPECT_EQ(s.cancelVisible, c.checked) << c.name;
    EXPECT_EQ(s.editButtonsEnabled, c.checked) << c.name;
    EXPECT_EQ(s.okDefault, c.okDefault) << c.name;
    EXPECT_EQ(s.scroll, c.scroll) << c.name;
  }
}

TEST_F(ViewerTest, TextViewReturnsTheEditedTextOnlyWhenAsked) {
  for (const bool yesReturn : {true, false}) {
    LineList text = lines({"old"});
    LineList options = lines({"YesEdit_Checked=1", "Not_OKBtn_Default=1"});
    if (yesReturn) options.add("YesReturn_Text=1");
    // The user replaces the text with three lines; only YesReturn_Text=1 copies them back.
    rec.onText = [](TextViewerState& s) { s.lines = {"first", "second", "third"}; };
    EXPECT_TRUE(Text_View("", "", &text, &options));
    EXPECT_EQ(text.count(), yesReturn ? 3 : 1);
    EXPECT_EQ(options.indexOfName("SaveToFile"), -1) << "no file name: no line";
  }
  LineList text = lines({"old"});
  LineList options = lines({"YesReturn_Text=1"});
  // Cancel returns false and leaves the caller's text as it was, even with YesReturn_Text.
  rec.answers = {ModalResult::Cancel};
  rec.onText = [](TextViewerState& s) { s.lines.clear(); };
  EXPECT_FALSE(Text_View("", "", &text, &options));
  EXPECT_EQ(text.count(), 1) << "cancel returns nothing";
}

TEST_F(ViewerTest, TextViewFileOptions) {
  test::TempDir dir;
  // Eight bytes with a CRLF, an embedded NUL and an LF: loaded as the three lines a, b\0c and d.
  const std::string present = dir.file("t.txt", std::string("a\r\nb\0c\nd", 8));
  const std::string missing = dir / "missing.txt";
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> extra;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"missing file, cleared", missing, {"LoadFromFile=1", "ClearIfNotFile=1"}, {}},
      {"missing file, kept", missing, {"LoadFromFile=1"}, {"given"}},
      {"clear needs the load", missing, {"ClearIfNotFile=1"}, {"given"}},
      {"loaded, NUL kept", present, {"LoadFromFile=1"}, {"a", std::string("b\0c", 3), "d"}},
      {"named only", present, {}, {"given"}},
  };
  for (const Case& c : cases) {
    LineList text = lines({"given"});
    // The blanks around the file name are trimmed before use.
    LineList options = lines({"FileName=  " + c.file + "  "});
    for (const auto& e : c.extra) options.add(e);
    rec.log.clear();
    rec.onText = [&](TextViewerState& s) {
      EXPECT_EQ(s.lines, c.shown) << c.name;
      EXPECT_EQ(s.openFileName, c.file);
      EXPECT_EQ(s.saveDir, dir.dir());
    };
    EXPECT_TRUE(Text_View("", "", &text, &options));
    // Every case writes the trimmed name back as SaveToFile, whether or not the file exists or was
    // loaded.
    EXPECT_EQ(options.value("SaveToFile"), c.file) << c.name;
  }
  EXPECT_TRUE(messages.log.empty());
}

// loadTextFile refuses a directory, a FIFO, a character device and an unreadable file, naming the
// path in its error and leaving the lines as given.
TEST_F(ViewerTest, OnlyRegularFilesAreLoaded) {
  test::TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string unreadable = dir.file("locked.txt", "x", 0);
  for (const std::string& path : {dir.dir(), fifo, std::string("/dev/null"), unreadable}) {
    // A process with effective uid 0 can read the mode-0 file, so that case is skipped.
    if (path == unreadable && ::geteuid() == 0) continue;  // root reads anything
    std::vector<std::string> shown{"kept"};
    const auto error = loadTextFile(path, shown);
    ASSERT_TRUE(error.has_value()) << path;
    EXPECT_NE(error->find(path), std::string::npos);
    EXPECT_EQ(shown, std::vector<std::string>{"kept"}) << path;

    // At the start the error is shown and the text stays as given.
    messages.log.clear();
    LineList text = lines({"given"});
    LineList options = lines({"FileName=" + path, "LoadFromFile=1", "ClearIfNotFile=1"});
    // Even with ClearIfNotFile, a failed load at startup keeps the given text and reports exactly
    // one message.
    TextViewerState s = prepareTextView("", "", &text, &options);
    EXPECT_EQ(s.lines, std::vector<std::string>{"given"}) << path;
    EXPECT_EQ(messages.log.size(), 1u) << path;
  }
}

TEST_F(ViewerTest, SaveTextFileWritesCrLf) {
  test::TempDir dir;
  // Every line, the last included, ends in CR LF; success is nullopt and a missing directory gives
  // an error.
  EXPECT_EQ(saveTextFile(dir / "out.txt", {"a", "b"}), std::nullopt);
  EXPECT_EQ(readFileBytes(dir / "out.txt"), "a\r\nb\r\n");
  EXPECT_TRUE(saveTextFile(dir / "no/such/dir.txt", {"a"}).has_value());
}

// Each cell holds "column:row", so any cell's origin can be read from its text.
StringGrid filledGrid(int cols, int rows) {
  StringGrid g;
  g.setColCount(cols);
  g.setRowCount(rows);
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) g.setCell(c, r, std::to_string(c) + ":" + std::to_string(r));
  return g;
}

// The viewer works on a copy with one fixed row and one fixed column and its current cell set to
// 1,1, so the caller's grid, fixed rows and current row stay as they were.
TEST_F(ViewerTest, GridViewShowsACopyAndItsRowCount) {
  StringGrid sg = filledGrid(3, 5);
  sg.setFixedRows(0);
  sg.setFixedCols(0);
  sg.setRow(3);
  rec.onGrid = [](GridViewerState& s) {
    EXPECT_EQ(s.grid.fixedRows(), 1);
    EXPECT_EQ(s.grid.fixedCols(), 1);
    EXPECT_EQ(s.grid.cell(2, 4), "2:4");
    EXPECT_EQ(s.grid.defaultRowHeight(), 18);
    s.grid.setCell(0, 0, "changed");
  };
  EXPECT_TRUE(StringGrid_View("  Cap ", " Head ", &sg, false));
  EXPECT_EQ(sg.cell(0, 0), "0:0") << "the script's grid is not changed";
  EXPECT_EQ(sg.fixedRows(), 0);
  EXPECT_EQ(sg.row(), 3);
  ASSERT_EQ(rec.log.size(), 1u);
  EXPECT_EQ(rec.log[0][1], "caption: Cap");
  EXPECT_EQ(rec.log[0][2], "head: Head");
  // The count is the row count, 5, the fixed header row included.
  EXPECT_EQ(rec.log[0][3], "count: " + std::string(vt::kGridCountPrefix) + "5");
  EXPECT_EQ(rec.log[0][4], "size: 3x5 current=1,1");
}

TEST_F(ViewerTest, GridViewResult) {
  struct Case {
    const char* name;
    ModalResult answer;
    bool noCurrent;
    bool result;
  };
  // True only when OK is pressed while the grid still has a current cell.
  const Case cases[] = {
      {"OK in row 1, column 1", ModalResult::Ok, false, true},
      {"Cancel", ModalResult::Cancel, false, false},
      {"OK without a current cell", ModalResult::Ok, true, false},
  };
  for (const Case& c : cases) {
    StringGrid sg = filledGrid(3, 5);
    rec.answers = {c.answer};
    rec.onGrid = [&](GridViewerState& s) {
      if (c.noCurrent) s.grid.clearCurrent();
    };
    EXPECT_EQ(StringGrid_View("", "", &sg, true), c.result) << c.name;
  }
}

TEST_F(ViewerTest, FixedColumnWidths) {
  struct Case {
    const char* text;
    bool ok;
    int width;  // of every non-fixed column
  };
  // Widths are character counts times 8: "10" gives 80, "3,7" gives 24, "1" and "-3" both give 16,
  // and unreadable text leaves the 64-pixel default and shows one message.
  const Case cases[] = {{"10", true, 80},  {"1", true, 16},    {"-3", true, 16},
                        {"3,7", true, 24}, {"abc", false, 64}, {"", false, 64}};
  for (const Case& c : cases) {
    messages.log.clear();
    StringGrid g = filledGrid(3, 2);
    EXPECT_EQ(setFixedGridColumnWidths(g, c.text), c.ok) << c.text;
    EXPECT_EQ(g.colWidth(0), 64) << "the fixed column keeps its width";
    EXPECT_EQ(g.colWidth(1), c.width) << c.text;
    EXPECT_EQ(g.colWidth(2), c.width) << c.text;
    ASSERT_EQ(messages.log.size(), c.ok ? 0u : 1u);
    if (!c.ok) {
      EXPECT_EQ(messages.log[0].text, vt::kBadColumnWidth);
    }
  }
}

// Pairs each header cell of row 0 with the current row's cell as NAME=value, trimming both and
// upper-casing the header, bytes above 0x7F too (E8 becomes C8); an empty header becomes COL_ and
// its column index.
TEST_F(ViewerTest, CurrentRecordLines) {
  StringGrid g;
  g.setColCount(3);
  g.setRowCount(3);
  g.setCell(0, 0, " name ");
  g.setCell(1, 0, "\xE8\xEC\xFF");  // имя
  g.setCell(0, 2, "  x ");
  g.setCell(2, 2, "z");
  g.setRow(2);
  const auto record = currentRecordLines(g);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->lines(), (std::vector<std::string>{"NAME=x", "\xC8\xCC\xDF=", "COL_2=z"}));

  // Without a current row there is no record, only the message.
  g.clearCurrent();
  EXPECT_FALSE(currentRecordLines(g));
  ASSERT_EQ(messages.log.size(), 1u);
  EXPECT_EQ(messages.log[0].text, vt::kNoRowSelected);
}

// Commands run inside the grid viewer open their own dialogs, logged after the grid's: the record
// in a list form, then the export with memo1 as its header.
TEST_F(ViewerTest, CommandsFromTheGridViewerOpenNestedViewers) {
  StringGrid sg = filledGrid(2, 3);
  rec.onGrid = [](GridViewerState& s) {
    s.grid.setRow(2);
    showCurrentRecord(s.grid);
    s.memo1 = {"before"};
    exportGrid(s);
  };
  EXPECT_TRUE(StringGrid_View("", "", &sg));
  ASSERT_EQ(rec.log.size(), 3u);
  EXPECT_EQ(rec.log[1][0], "form: TDlgView_List_1");
  EXPECT_EQ(rec.log[1][2], "head: " + std::string(vt::kRecordHead));
  EXPECT_EQ(rec.log[1][6], "| 0:0=0:2");
  EXPECT_EQ(rec.log[2][0], "form: export");
  EXPECT_EQ(rec.log[2][3], "header: before");
  // The 2×3 grid exports as 2×2: the fixed header row is not part of the table.
  EXPECT_EQ(rec.log[2][4], "table: 2x2");
}

TEST_F(ViewerTest, TheMainExportDialogTakesAQueryWithItsFileName) {
  StringGrid g = filledGrid(3, 4);
  // From the main form the export gets the given file name, and the 3×4 grid goes out as 3×3
  // without its header row.
  EXPECT_TRUE(runExportDialog(GridTableSource(g), "/tmp/q.csv"));
  ASSERT_EQ(rec.log.size(), 1u);
  EXPECT_EQ(rec.log[0], (std::vector<std::string>{"form: export", "owner: TForm1",
                                                  "file: /tmp/q.csv", "table: 3x3"}));
  setViewers(nullptr);
  EXPECT_FALSE(runExportDialog(GridTableSource(g), "x")) << "no dialog installed";
}

TEST_F(ViewerTest, AutoFormatSizesByTheTexts) {
  StringGrid g = filledGrid(2, 2);
  g.setCell(1, 1, "abcdefgh");
  autoFormatGridColumns(g);
  // Eight characters plus one character's margin at 8 pixels each: 72.
  EXPECT_EQ(g.colWidth(1), 9 * 8);
  // The row height stays at the grid's 24 although the measurer's 16-pixel text would fit a lower
  // one.
  EXPECT_EQ(g.defaultRowHeight(), 24) << "no minimum: never lower than before";
}

}  // namespace
}  // namespace kv::lib
