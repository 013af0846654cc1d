// Scripts driving the spreadsheet application, the Jet connection and the import dialog
// through the calculator's functions, against the recording stand-in: handles as values,
// texts trimmed as the dispatcher trims them, Row and Col written back, a script-made tree.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/values/errors.h"
#include "library/sheets/excel_import.h"
#include "tests/app/dispatch/script_run_fixture.h"
#include "tests/support/onec_standin.h"

namespace kv::app {
namespace {

using engine::Variant;
using kv::testing::logOf;
using kv::testing::W;

class SpreadsheetCalls : public test::ScriptRunSuite {
 protected:
  kv::testing::ExcelStandIn xl_;
  ScriptHost& host() override { return host_; }
  ScriptHost host_;
};

TEST_F(SpreadsheetCalls, AScriptWritesReadsAndFindsTheLastCell) {
  EXPECT_EQ(run("var xl, sh, arr: Variant; r, c: Integer; ok, found, linked: Boolean;\n"
                "  v, name: String; l: TStringList; n: Integer;\n"
                "begin\n"
                "  xl := ConnectToExcel(1, 1);\n"
                "  sh := Excel_GetList(xl, 1);\n"
                "  ok := Excel_PutValue_to_Cell(sh, 2, 3, 1, 0, '  total ');\n"
                "  v := Excel_GetValue_from_Cell(sh, 2, 3);\n"
                "  name := Excel_GetNameList(xl, 2);\n"
                "  r := -1; c := -1;\n"
                "  found := Excel_GetCoordLastCellInList(xl, 1, False, r, c);\n"
                "  l := TStringList.Create;\n"
                "  n := Excel_GetRow_to_Strings(xl, 1, 2, 1, 3, l);\n"
                "  v := v + '|' + l.Text;\n"
                "  l.Free;\n"
                "  arr := Excel_GetCells_to_Variant(xl, 1, 1, 1, 2, 3);\n"
                "  linked := YesLinkToOLE(arr);\n"
                "  xl.Quit;\n"
                "end."),
            "");
  // The put returns True even though the text was padded with blanks.
  EXPECT_TRUE(var("ok").toBool());
  // v is "total", trimmed, then '|' and the row list. Columns 1 to 3 of row 2 give two empty lines
  // and then "total", each ended by CR LF.
  EXPECT_EQ(var("v").str(), "total|\r\n\r\ntotal\r\n");
  EXPECT_EQ(var("name").str(), W("Лист2"));
  EXPECT_TRUE(var("found").toBool());
  // r and c start at -1, so the 2 and 3 here show both were written back from the one cell the
  // script filled.
  EXPECT_EQ(var("r").toInt(), 2);
  EXPECT_EQ(var("c").toInt(), 3);
  EXPECT_EQ(var("n").toInt(), 3);
  // The value made by Excel_GetCells_to_Variant counts as linked to OLE.
  EXPECT_TRUE(var("linked").toBool());
  // xl.Quit is a member call on the handle itself, and it is the last call logged.
  EXPECT_EQ(xl_.quits, 1);
  EXPECT_EQ(xl_.log->back(), "Quit 1 ()");
}

TEST_F(SpreadsheetCalls, TextsAreTrimmedAndPutCellsGivesEmptyWithoutAnApplication) {
  EXPECT_EQ(run("var xl, e, p: Variant; saved: Boolean;\n"
                "begin\n"
                "  UnAssignedVariant(e);  // a declared Variant starts as Null, which is linked\n"
                "  xl := Excel_Open(1, 1);\n"
                "  saved := Excel_SaveFile(xl, ' /tmp/kv_never_saved.xlsx ');\n"
                "  p := Excel_PutCells_from_Variant(e, 1, 0, 0, 0, 0, e);\n"
                "end."),
            "");
  EXPECT_TRUE(var("saved").toBool());
  EXPECT_EQ(xl_.savedAs, std::vector<std::string>{"/tmp/kv_never_saved.xlsx"});
  // With a Null application, Excel_PutCells_from_Variant gives Empty rather than an error.
  EXPECT_TRUE(var("p").isEmpty());
}

TEST_F(SpreadsheetCalls, AScriptMadeTreeGoesOutAsAnOutline) {
  EXPECT_EQ(run("var xl, sh: Variant; tv: TTreeView; root: TTreeNode; n, cnt, lvl: Integer;\n"
                "  t: String;\n"
                "begin\n"
                "  xl := Excel_Open(0, 1);\n"
                "  sh := Excel_GetList(xl, 1);\n"
                "  tv := TTreeView.Create(nil);\n"
                "  root := tv.Items.Add(nil, 'Root');\n"
                "  tv.Items.AddChild(root, 'Child');\n"
                "  cnt := tv.Items.Count;\n"
                "  t := tv.Items[1].Text;\n"
                "  lvl := tv.Items[1].Level;\n"
                "  n := Excel_TreeViewToExcel('', sh, tv);\n"
                "  tv.Free;\n"
                "end."),
            "");
  // Items[1] is the child added under the root, at level 1.
  EXPECT_EQ(var("cnt").toInt(), 2);
  EXPECT_EQ(var("t").str(), "Child");
  EXPECT_EQ(var("lvl").toInt(), 1);
  EXPECT_EQ(var("n").toInt(), 4);
  // The child's text lands in a cell with a leading apostrophe, which marks the cell as text.
  EXPECT_EQ(xl_.cell(1, 4, 2), "'Child");
  // An Empty sheet and a nil tree give 0 and no run-time error.
  EXPECT_EQ(run("var n: Integer; e: Variant; begin n := Excel_TreeViewToExcel('', e, nil); end."),
            "");
  EXPECT_EQ(var("n").toInt(), 0);
}

TEST_F(SpreadsheetCalls, JetStatementsGoThroughTheConnection) {
  EXPECT_EQ(run("var cnn, none: Variant; a, b, c: Boolean;\n"
                "begin\n"
                "  cnn := JetOLEDB40_Create_to_Excel('/nonexistent/dir/t.xls', 'A,B');\n"
                "  none := cnn;\n"
                "  cnn := CreateOleObject('ADODB.Connection');\n"
                "  a := JetOLEDB40_Insert_in_Excel(cnn, 2, ' ', ' 1,''a'' ');\n"
                "  b := JetOLEDB40_Close(cnn);\n"
                "  c := JetOLEDB40_Close(none);\n"
                "end."),
            "");
  // The handle from the failed create stays Empty in the copy.
  EXPECT_TRUE(var("none").isEmpty());
  EXPECT_TRUE(var("a").toBool());
  EXPECT_TRUE(var("b").toBool());
  // Closing the Empty handle answers False, while the live connection's close answered True.
  EXPECT_FALSE(var("c").toBool());
  // Sheet number 2 becomes [Sheet2$], and the padded values text arrives trimmed in the statement.
  EXPECT_EQ(xl_.statements, std::vector<std::string>{"insert into [Sheet2$] values (1,'a');"});
}

TEST_F(SpreadsheetCalls, SelectFileRunsTheInstalledDialog) {
  EXPECT_EQ(run("var p, f: TStringList; r, r2: Boolean; n: Integer;\n"
                "begin\n"
                "  p := TStringList.Create; f := TStringList.Create;\n"
                "  p.Add('Excel_FileName=a.xls');\n"
                "  r := Excel_SelectFile(p, nil);\n"
                "  n := p.Count;\n"
                "  r2 := Excel_SelectFile(p, f);\n"
                "  p.Free; f.Free;\n"
                "end."),
            "");
  EXPECT_FALSE(var("r").toBool());
  // The cancelled dialog still leaves p empty: its one line is gone after the first call.
  EXPECT_EQ(var("n").toInt(), 0);
  EXPECT_FALSE(var("r2").toBool()) << "the headless dialog counts as cancelled";
}

}  // namespace
}  // namespace kv::app
