// Datasets onto a worksheet, against the recording stand-in of the spreadsheet application:
// the heading rows, the field names and records with their text marks, the conversation of
// one record, and the export ending when its dataset or sheet goes during a pump.
#include "library/db/sheet_export.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db_fixture.h"
#include "library/base/message_pump.h"
#include "library/servers/excel_server.h"
#include "library/servers/server_registration.h"
#include "library/sheets/spreadsheet.h"
#include "platform/db/dataset.h"
#include "tests/support/onec_standin.h"

namespace kv::lib::test {
namespace {

using engine::Variant;
using kv::testing::CallLog;
using kv::testing::ExcelStandIn;
using kv::testing::logOf;
using kv::testing::putValueLog;

void append(CallLog& to, const CallLog& more) {
  to.insert(to.end(), more.begin(), more.end());
}

class SheetExport : public Database {
 protected:
  void TearDown() override {
    setMessagePump({});
    Database::TearDown();
  }
  std::unique_ptr<db::Query> query(const std::string& sql) {
    auto q = std::make_unique<db::Query>();
    q->DatabaseName = "TEST";
    q->SQL.add(sql);
    q->open();
    return q;
  }
  Variant application() {
    Variant app = Excel_Open(1, 1);
    xl_.log->clear();
    return app;
  }
  ExcelStandIn xl_;
};

TEST_F(SheetExport, QueryToExcelWritesDateHeadNamesAndRecordsFromRowTwo) {
  auto q = query("SELECT ID, A, B FROM T ORDER BY ID");
  EXPECT_EQ(Query_ToExcel(q.get(), "  Orders ", false), 3);
  EXPECT_EQ(xl_.created, 1);
  EXPECT_TRUE(xl_.at("app.Visible").toBool());
  EXPECT_EQ(xl_.cell(1, 2, 1).rfind("'Date : ", 0), 0u);
  EXPECT_EQ(xl_.cell(1, 3, 1), "'Orders");
  EXPECT_EQ(xl_.at("1!3,1.Font.Bold").toInt(), 1);
  // With a heading the names are in row 5; typed values as text, strings marked as text.
  EXPECT_EQ(xl_.cell(1, 5, 1), "'" + q->field(0)->FieldName);
  EXPECT_EQ(xl_.cell(1, 5, 3), "'" + q->field(2)->FieldName);
  EXPECT_EQ(xl_.at("1!5,2.Borders(3).LineStyle").toInt(), 1);
  EXPECT_EQ(xl_.cell(1, 6, 1), "1");
  EXPECT_EQ(xl_.cell(1, 6, 2), "10");
  EXPECT_EQ(xl_.cell(1, 6, 3), "'Ivanov");
  EXPECT_EQ(xl_.cell(1, 8, 3), "'Sidorov");
  EXPECT_EQ(xl_.at("1!6,3.Font.Bold").toInt(), 0);
  EXPECT_TRUE(xl_.at("1!6,3.Borders(1).LineStyle").isEmpty());
  EXPECT_TRUE(q->active()) << "the dataset stays open";
}

TEST_F(SheetExport, WithoutAHeadTheNamesAreInRowFourAndAllTextMarksEveryValue) {
  auto t = std::make_unique<db::Table>();
  t->DatabaseName = "TEST";
  t->TableName = "T";
  t->open();
  EXPECT_EQ(Table_ToExcel(t.get(), "", true), 3);
  EXPECT_EQ(xl_.cell(1, 2, 1), "") << "no date without a heading";
  EXPECT_EQ(xl_.cell(1, 3, 1), "");
  EXPECT_EQ(xl_.cell(1, 4, 1), "'" + t->field(0)->FieldName);
  EXPECT_EQ(xl_.cell(1, 5, 1), "'1");
  EXPECT_EQ(xl_.cell(1, 5, 2), "'10");
}

TEST_F(SheetExport, TheGuardsAndAnEmptyResult) {
  const Variant app = application();
  auto q = query("SELECT ID, B FROM T WHERE ID < 0");
  LineList names({"ID", "B"}), none;
  db::Query closed;
  EXPECT_EQ(DataSet_ToExcelSheet(app, 1, 3, &closed, false, &names, "H"), 0);
  EXPECT_EQ(DataSet_ToExcelSheet(app, 0, 3, q.get(), false, &names, "H"), 0);
  EXPECT_EQ(DataSet_ToExcelSheet(app, 1, 3, q.get(), false, &none, "H"), 0);
  EXPECT_EQ(DataSet_ToExcelSheet(app, 1, 3, q.get(), false, nullptr, "H"), 0);
  EXPECT_EQ(DataSet_ToExcelSheet(Variant(), 1, 3, q.get(), false, &names, "H"), 0);
  EXPECT_EQ(DataSet_ToExcelSheet(app, 1, 3, nullptr, false, &names, "H"), 0);
  EXPECT_TRUE(xl_.log->empty());
  // No records: the date, the head and the names.
  EXPECT_EQ(DataSet_ToExcelSheet(app, 2, 3, q.get(), false, &names, "H"), 0);
  EXPECT_EQ(xl_.cell(2, 3, 1), "'H");
  EXPECT_EQ(xl_.cell(2, 5, 2), "'" + q->field(1)->FieldName);
  EXPECT_EQ(xl_.cell(2, 6, 1), "");
}

TEST_F(SheetExport, TheConversationOfOneRecordAndTheFieldListsChoice) {
  const Variant app = application();
  auto q = query("SELECT ID, B FROM T WHERE ID = 2");
  // Only the listed field, found without regard to case; FirstRow 1 leaves the date out.
  LineList names({q->field(1)->FieldName});
  EXPECT_EQ(DataSet_ToExcelSheet(app, 1, 1, q.get(), false, &names, "Head"), 1);
  CallLog expected = logOf({"ActiveWorkbook 1 ()", "WorkSheets 2 (3)"});
  append(expected, putValueLog(false));  // the head, row 1
  append(expected, putValueLog(true));   // the one name, row 3
  append(expected, putValueLog(false));  // the one value, row 4
  EXPECT_EQ(*xl_.log, expected);
  EXPECT_EQ(xl_.cell(1, 1, 1), "'Head");
  EXPECT_EQ(xl_.cell(1, 3, 1), "'" + q->field(1)->FieldName);
  EXPECT_EQ(xl_.cell(1, 4, 1), "'Petrov");
  EXPECT_EQ(xl_.cell(1, 4, 2), "");
}

TEST_F(SheetExport, TheExportEndsWhenItsDatasetOrSheetGoesDuringAPump) {
  const Variant app = application();
  auto q = query("SELECT ID FROM T ORDER BY ID");
  const HandleTable::Id id = HandleTable::instance().add(std::move(q));
  db::Query* live = HandleTable::instance().get<db::Query>(id);
  LineList names({live->field(0)->FieldName});
  int pumps = 0;
  setMessagePump([&] {
    if (++pumps == 2) HandleTable::instance().release(id);
  });
  EXPECT_EQ(DataSet_ToExcelSheet(app, 1, 3, live, false, &names, ""), 2);
  EXPECT_EQ(xl_.cell(1, 6, 1), "2");
  EXPECT_EQ(xl_.cell(1, 7, 1), "");

  auto kept = query("SELECT ID FROM T ORDER BY ID");
  pumps = 0;
  setMessagePump([&] {
    if (++pumps == 1) *xl_.sheetsGone = true;
  });
  EXPECT_EQ(DataSet_ToExcelSheet(app, 2, 3, kept.get(), false, &names, ""), 1);
}

// The same export on the in-process spreadsheet server: written cells read back, and a pump
// that closes the workbook ends the export quietly with the records written so far.
class SheetExportOnServer : public SheetExport {
 protected:
  void SetUp() override {
    SheetExport::SetUp();
    servers_ = std::make_unique<servers::SpreadsheetServersScope>();
  }
  void TearDown() override {
    servers_.reset();
    SheetExport::TearDown();
  }
  std::unique_ptr<servers::SpreadsheetServersScope> servers_;
};

TEST_F(SheetExportOnServer, ThePumpThatClosesTheWorkbookEndsTheExportQuietly) {
  const Variant app = Excel_Open(0, 1);
  auto q = query("SELECT ID, B FROM T ORDER BY ID");
  LineList names({q->field(0)->FieldName, q->field(1)->FieldName});
  EXPECT_EQ(DataSet_ToExcelSheet(app, 1, 3, q.get(), false, &names, "Head"), 3);
  const Variant sheet = Excel_GetList(app, 1);
  EXPECT_EQ(Excel_GetValue_from_Cell(sheet, 3, 1), "Head");
  EXPECT_EQ(Excel_GetValue_from_Cell(sheet, 6, 1), "1");
  EXPECT_EQ(Excel_GetValue_from_Cell(sheet, 8, 2), "Sidorov");

  const Variant book = engine::CallMember(app, "ActiveWorkbook", engine::kDispatchMethod, {});
  int pumps = 0;
  setMessagePump([&] {
    if (++pumps == 1) {
      Variant no[] = {Variant(false)};
      engine::CallMember(book, "Close", engine::kDispatchMethod, no, 0, false);
    }
  });
  int written = -1;
  EXPECT_NO_THROW(written = DataSet_ToExcelSheet(app, 1, 3, q.get(), false, &names, ""));
  EXPECT_EQ(written, 1);
  EXPECT_EQ(pumps, 1);
  engine::CallMember(app, "Quit", engine::kDispatchMethod, {}, 0, false);
}

}  // namespace
}  // namespace kv::lib::test
