// The spreadsheet application and the workbook connection, driven through the dispatch
// channel as scripts and the library's bridges drive them.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/base/user_messages.h"
#include "library/servers/excel_server.h"
#include "library/servers/jet_server.h"
#include "library/servers/server_registration.h"
#include "library/servers/sheet_view.h"
#include "platform/cp1251.h"
#include "platform/date_serial.h"
#include "platform/file_io.h"
#include "platform/sheets/files.h"
#include "tests/support/temp_dir.h"

namespace kv::lib::servers {
namespace {

using engine::CallMember;
using engine::kDispatchMethod;
using engine::kDispatchPropertyGet;
using engine::kDispatchPropertyPut;

std::string W(std::string_view utf8) {
  return cp1251::fromUtf8(utf8);
}

// obj.member(args) with the given flags.
Variant call(const Variant& obj, std::string_view member, std::initializer_list<Variant> args = {},
             engine::DispatchFlags flags = kDispatchMethod | kDispatchPropertyGet) {
  // Default flags allow both a method call and a property read, as scripts issue them.
  std::vector<Variant> a(args);
  return CallMember(obj, member, flags, a);
}
void put(const Variant& obj, std::string_view member, std::initializer_list<Variant> args) {
  std::vector<Variant> a(args);
  // Put with no result wanted; failures still throw.
  CallMember(obj, member, kDispatchPropertyPut, a, 0, false);
}
// The status of a failing call, kOleOk when it succeeds.
engine::OleStatus statusOf(const Variant& obj, std::string_view member,
                           std::initializer_list<Variant> args = {},
                           engine::DispatchFlags flags = kDispatchMethod) {
  // Does the lookup and invoke directly instead of going through CallMember, so a failure comes
  // back as a status rather than a thrown ScriptError.
  std::vector<Variant> a(args);
  engine::Dispatch& d = engine::DispatchOf(obj);
  engine::DispId id = 0;
  // A name the object does not know stops here with the lookup's own status, such as
  // kOleUnknownName.
  if (auto s = d.lookup(member, id); engine::OleFailed(s)) return s;
  Variant result;
  // A property put gets no result slot; the other flags get a local result that is thrown away.
  return d.invoke(id, flags, a, 0, (flags & kDispatchPropertyPut) ? nullptr : &result);
}

// While it lasts, writing a file past the given size fails (EFBIG), for root as for anyone.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // SIGXFSZ is ignored so that writing past the limit fails with EFBIG instead of ending the
    // test process.
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit is lowered and the hard one is kept, so the destructor can raise it back
    // without privilege.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Restores the saved limit first and then the previous handler.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  // Not copyable, so the limit and the handler are restored exactly once.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// The names in a folder, sorted.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // directory_iterator gives no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

class ExcelServer : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the servers are registered before app's
  // CreateOleObject runs, and app is released before they go.
  SpreadsheetServersScope servers;
  test::TempDir dir;
  Variant app = engine::CreateOleObject("Excel.Application");

  Variant newSheet(int n = 1) {
    // The added workbook becomes the active one, whose sheet n is returned.
    call(call(app, "Workbooks"), "Add");
    return call(call(app, "ActiveWorkbook"), "Worksheets", {Variant(n)});
  }
  Variant cell(const Variant& sheet, int r, int c) {
    // A pure property read, without the method flag.
    return call(sheet, "Cells", {Variant(r), Variant(c)}, kDispatchPropertyGet);
  }
};

TEST_F(ExcelServer, ANewWorkbookHasThreeSheetsNamedInCp1251) {
  put(app, "Visible", {Variant(false)});
  call(call(app, "Workbooks"), "Add");
  const Variant sheets = call(call(app, "ActiveWorkbook"), "WorkSheets");
  EXPECT_EQ(call(sheets, "Count").toInt(), 3);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(call(call(sheets, "Item", {Variant(i)}), "Name").str(),
              W("Лист") + std::to_string(i));
  EXPECT_EQ(call(call(app, "Workbooks"), "Count").toInt(), 1);
  // Reads answer flags 1, 2 and 3 alike.
  for (engine::DispatchFlags f : {1, 2, 3}) EXPECT_EQ(call(sheets, "Count", {}, f).toInt(), 3);
  // Sheet names are matched regardless of case: "лист2" finds Лист2.
  EXPECT_TRUE(call(call(app, "ActiveWorkbook"), "Worksheets", {Variant(W("лист2"))}).isDispatch());
}

TEST_F(ExcelServer, TextPutIntoValueIsEnteredAsTyped) {
  const Variant sheet = newSheet();
  struct Case {
    const char* typed;
    engine::VarType kind;
    const char* readBack;
  };
  // "12,5" with a decimal comma becomes the number 12.5, a leading apostrophe makes "007" text,
  // "01.02.2024" is read day first as 1 February 2024, and an empty string leaves the cell Empty.
  const Case cases[] = {
      {"12,5", engine::varDouble, "12.5"}, {"'007", engine::varOleStr, "007"},
      {"01.02.2024", engine::varDate, ""}, {"abc", engine::varOleStr, "abc"},
      {"", engine::varEmpty, ""},
  };
  int row = 1;
  for (const Case& c : cases) {
    put(cell(sheet, row, 1), "Value", {Variant(c.typed)});
    const Variant v = call(cell(sheet, row, 1), "Value");
    EXPECT_EQ(v.type(), c.kind) << c.typed;
    if (c.kind == engine::varOleStr) {
      EXPECT_EQ(v.str(), c.readBack) << c.typed;
    }
    if (c.kind == engine::varDouble) {
      EXPECT_EQ(v.rawDouble(), 12.5);
    }
    if (c.kind == engine::varDate) {
      // Dates are compared as their serial number, the double that encodeDate gives for 1 February
      // 2024.
      EXPECT_EQ(v.rawDouble(), *date::encodeDate(2024, 2, 1));
    }
    ++row;
  }
  // Cyrillic text crosses as CP1251 and is kept as UTF-8.
  put(cell(sheet, 9, 2), "Value", {Variant(W("Привет"))});
  EXPECT_EQ(call(cell(sheet, 9, 2), "Value").str(), W("Привет"));
}

TEST_F(ExcelServer, BlocksGoAsOneBasedTwoDimensionalArrays) {
  const Variant sheet = newSheet();
  // 1-based, 2 rows by 3 columns, holding r*10+c, so (2,3) is 23.
  Variant data = Variant::createArray({{1, 2}, {1, 3}}, engine::varVariant);
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c) {
      const int idx[] = {r, c};
      data.putElement(idx, Variant(r * 10 + c));
    }
  const Variant block =
      call(sheet, "Range", {cell(sheet, 2, 2), cell(sheet, 3, 4)}, kDispatchPropertyGet);
  put(block, "Value", {data});
  EXPECT_EQ(call(cell(sheet, 3, 4), "Value").toInt(), 23);
  EXPECT_EQ(call(cell(sheet, 2, 2), "Value").toInt(), 11);
  const Variant back = call(call(sheet, "Range", {Variant("B2:D3")}), "Value");
  ASSERT_TRUE(back.isArray());
  // It reads back 1-based in both dimensions, 2 rows by 3 columns, whatever bounds were written.
  EXPECT_EQ(back.arrayLowBound(1), 1);
  EXPECT_EQ(back.arrayHighBound(1), 2);
  EXPECT_EQ(back.arrayHighBound(2), 3);
  const int idx[] = {2, 1};
  EXPECT_EQ(back.getElement(idx).toInt(), 21);
  // A block larger than the array gets #N/A past it.
  put(call(sheet, "Range", {Variant("F1:F3")}), "Value", {Variant::arrayOf({Variant(1)})});
  EXPECT_EQ(call(cell(sheet, 1, 6), "Value").toInt(), 1);
  // A one-dimensional array is one row, repeated down the block; #N/A right of it.
  put(call(sheet, "Range", {Variant("F5:H6")}), "Value",
      {Variant::arrayOf({Variant(1), Variant(W("два"))})});
  EXPECT_EQ(call(cell(sheet, 6, 6), "Value").toInt(), 1);
  EXPECT_EQ(call(cell(sheet, 6, 7), "Value").str(), W("два"));
  const Variant past = call(cell(sheet, 5, 8), "Value");
  EXPECT_EQ(past.type(), engine::varError);
  EXPECT_EQ(past.rawInt(), 2042);
  // Other lower bounds; the cells keep their formats, lose their formulas; Empty clears.
  const Variant b8 = cell(sheet, 8, 2);
  // Bold on B8 and a formula on B9, to check that a block write keeps the format and drops the
  // formula.
  put(call(b8, "Font"), "Bold", {Variant(1)});
  put(cell(sheet, 9, 2), "Formula", {Variant("=1+1")});
  // Rows 0..1 by columns -1..0, holding r*10+c+1: (0,-1) is 0, (0,0) is 1, (1,-1) is 10, and (1,0)
  // is set to Empty. The elements map by position onto A8:B9.
  Variant zero = Variant::createArray({{0, 1}, {-1, 0}}, engine::varVariant);
  for (int r = 0; r <= 1; ++r)
    for (int c = -1; c <= 0; ++c) {
      const int at[] = {r, c};
      zero.putElement(at, r == 1 && c == 0 ? Variant() : Variant(r * 10 + c + 1));
    }
  put(call(sheet, "Range", {Variant("A8:C10")}), "Value", {zero});
  EXPECT_EQ(call(cell(sheet, 8, 1), "Value").toInt(), 0);  // (0, -1)
  EXPECT_EQ(call(b8, "Value").toInt(), 1);                 // (0, 0)
  EXPECT_TRUE(call(call(b8, "Font"), "Bold").toBool());
  EXPECT_EQ(call(cell(sheet, 9, 1), "Value").toInt(), 10);  // (1, -1)
  EXPECT_TRUE(call(cell(sheet, 9, 2), "Value").isEmpty());  // (1, 0) was Empty
  EXPECT_TRUE(call(cell(sheet, 9, 2), "Formula").str().empty());
  // Row 10 and column C of A8:C10 lie past the 2×2 array, so they read as errors.
  EXPECT_EQ(call(cell(sheet, 10, 1), "Value").type(), engine::varError);
  EXPECT_EQ(call(cell(sheet, 8, 3), "Value").type(), engine::varError);
}

TEST_F(ExcelServer, FormatsBordersAndColours) {
  const Variant sheet = newSheet();
  const Variant a1 = cell(sheet, 1, 1);
  put(call(a1, "Font"), "Bold", {Variant(1)});
  EXPECT_TRUE(call(call(a1, "Font"), "Bold").toBool());
  // The script's layout: red in the low byte.
  put(call(a1, "Interior"), "Color", {Variant(0x0000FF)});
  EXPECT_EQ(call(call(a1, "Interior"), "Color").toInt(), 0x0000FF);
  for (int j = 1; j <= 4; ++j) {
    // Borders 1 to 3 get style 1 and border 4 gets style 3.
    put(call(a1, "Borders", {Variant(j)}, kDispatchPropertyGet), "LineStyle",
        {Variant(j == 4 ? 3 : 1)});
  }
  EXPECT_EQ(call(call(a1, "Borders", {Variant(4)}), "LineStyle").toInt(), 3);
  EXPECT_EQ(call(call(a1, "Borders", {Variant(1)}), "LineStyle").toInt(), 1);
  // A border never set reads -4142, not 0.
  EXPECT_EQ(call(call(cell(sheet, 2, 2), "Borders", {Variant(1)}), "LineStyle").toInt(), -4142);
  // Border index 0 is refused.
  EXPECT_EQ(statusOf(a1, "Borders", {Variant(0)}), engine::kOleException);
  put(call(sheet, "Columns", {Variant(2)}), "ColumnWidth", {Variant(2)});
  EXPECT_EQ(call(call(sheet, "Columns", {Variant(2)}), "ColumnWidth").toDouble(), 2);
  put(call(sheet, "Rows", {Variant(3)}), "RowHeight", {Variant(30)});
  EXPECT_EQ(call(call(sheet, "Rows", {Variant(3)}), "RowHeight").toDouble(), 30);
  put(a1, "HorizontalAlignment", {Variant(2)});
  put(a1, "VerticalAlignment", {Variant(1)});
  put(a1, "WrapText", {Variant(false)});
  put(a1, "Orientation", {Variant(90)});
  EXPECT_EQ(call(a1, "Orientation").toInt(), 90);
}

TEST_F(ExcelServer, BadAddressesNamesAndIndexesFailAtTheCall) {
  const Variant sheet = newSheet();
  // Refused: row 0, a column one past XFD, an empty address, an open-ended range, and a
  // sheet-qualified address.
  for (const char* address : {"A0", "XFE1", "", "A1:", "Sheet1!A1"})
    EXPECT_EQ(statusOf(sheet, "Range", {Variant(address)}), engine::kOleException) << address;
  // Cells is 1-based, so row 0 fails.
  EXPECT_EQ(statusOf(sheet, "Cells", {Variant(0), Variant(1)}), engine::kOleException);
  // A name with brackets is refused, and so is the name another sheet already has.
  EXPECT_EQ(statusOf(sheet, "Name", {Variant("a[b]")}, kDispatchPropertyPut),
            engine::kOleException);
  EXPECT_EQ(statusOf(sheet, "Name", {Variant(W("Лист2"))}, kDispatchPropertyPut),
            engine::kOleException);
  put(sheet, "Name", {Variant("Sheet1")});
  EXPECT_EQ(call(sheet, "Name").str(), "Sheet1");
  const Variant sheets = call(call(app, "ActiveWorkbook"), "Worksheets");
  // Only three sheets exist.
  EXPECT_EQ(statusOf(sheets, "Item", {Variant(4)}), engine::kOleException);
  EXPECT_EQ(statusOf(app, "NoSuchMember"), engine::kOleUnknownName);
  try {
    call(app, "NoSuchMember");
    FAIL();
  } catch (const engine::ScriptError& e) {
    // The thrown message carries the status in hex and the member's name.
    EXPECT_STREQ(e.what(), "OLE error 80020006: NoSuchMember");
  }
}

TEST_F(ExcelServer, LastCellSelectionAndActiveCell) {
  const Variant sheet = newSheet();
  put(cell(sheet, 4, 3), "Value", {Variant("x")});
  // Only C4 holds a value, so SpecialCells(11) answers row 4, column 3.
  const Variant last = call(call(sheet, "Range", {Variant("A1")}), "SpecialCells", {Variant(11)});
  EXPECT_EQ(call(last, "Row").toInt(), 4);
  EXPECT_EQ(call(last, "Column").toInt(), 3);
  // Select answers true and makes that cell the application's active cell.
  const Variant sel = call(call(call(sheet, "Cells"), "SpecialCells", {Variant(11)}), "Select");
  EXPECT_TRUE(sel.toBool());
  EXPECT_EQ(call(call(app, "ActiveCell"), "Row").toInt(), 4);
  EXPECT_EQ(call(call(app, "ActiveCell"), "Column").toInt(), 3);
}

TEST_F(ExcelServer, SavesOpensAndKeepsTheOldFileWhenASaveFails) {
  const Variant sheet = newSheet();
  put(cell(sheet, 1, 1), "Value", {Variant(W("Имя"))});
  put(cell(sheet, 2, 1), "Value", {Variant("42")});
  const std::string path = dir / "book.xlsx";
  // With alerts off, SaveAs replaces without asking.
  put(app, "DisplayAlerts", {Variant(false)});
  call(call(app, "ActiveWorkbook"), "SaveAs", {Variant(path)});
  call(app, "Quit");
  // After Quit the application no longer serves its workbooks.
  EXPECT_EQ(statusOf(app, "Workbooks"), engine::kOleException);

  Variant again = engine::CreateOleObject("Excel.Application");
  call(call(again, "Workbooks"), "Open", {Variant(path)});
  const Variant s = call(call(again, "ActiveWorkbook"), "Worksheets", {Variant(1)});
  EXPECT_EQ(call(s, "Name").str(), W("Лист1"));
  EXPECT_EQ(call(cell(s, 1, 1), "Value").str(), W("Имя"));
  EXPECT_EQ(call(cell(s, 2, 1), "Value").toInt(), 42);

  // A save that cannot be written leaves the old file byte for byte and no temporary file
  // beside it; so does one whose target is a folder, which no rename can replace.
  const auto before = readFileBytes(path);
  put(cell(s, 3, 1), "Value", {Variant("changed")});
  {
    // A 512-byte limit that the workbook cannot fit in; the scope ends before the check, so the
    // limit is lifted by then.
    const FileSizeLimit limit(512);
    EXPECT_EQ(statusOf(call(again, "ActiveWorkbook"), "SaveAs", {Variant(path)}),
              engine::kOleException);
  }
  EXPECT_EQ(readFileBytes(path), before);
  const std::string folder = dir / "folder.xlsx";
  std::filesystem::create_directory(folder);
  // A file inside keeps the folder non-empty, so a rename cannot replace it.
  dir.file("folder.xlsx/inside", "x");
  EXPECT_EQ(statusOf(call(again, "ActiveWorkbook"), "SaveAs", {Variant(folder)}),
            engine::kOleException);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // Only the two entries remain, so neither failed save left a temporary file behind.
  EXPECT_EQ(filesIn(dir.dir()), (std::vector<std::string>{"book.xlsx", "folder.xlsx"}));

  // With alerts on, replacing a file is a question; without a view it is answered No.
  put(again, "DisplayAlerts", {Variant(true)});
  // With alerts on and no view, the question answers No, so the save fails and the file keeps its
  // bytes.
  EXPECT_EQ(statusOf(call(again, "ActiveWorkbook"), "SaveAs", {Variant(path)}),
            engine::kOleException);
  EXPECT_EQ(readFileBytes(path), before);
  call(again, "Quit");
}

// The script's error of a failing call.
std::string errorOf(const Variant& obj, std::string_view member,
                    std::initializer_list<Variant> args) {
  try {
    call(obj, member, args);
  } catch (const engine::ScriptError& e) {
    return e.what();
  }
  // A call that succeeds gives this text, so a test that expects an error fails with a readable
  // message.
  return "no error";
}

TEST_F(ExcelServer, OpenFailsForAMissingOrBrokenFileAndTheErrorSaysWhy) {
  // A workbook the store wrote, with every part's data damaged and its directory whole.
  const std::string good = dir / "good.xlsx";
  {
    sheets::Workbook book;
    // A 4000-character cell makes the part data large enough to damage while the archive layout
    // stays readable.
    book.addSheet("S")->setValue(1, 1, sheets::Value::ofText(std::string(4000, 'x')));
    ASSERT_TRUE(sheets::saveWorkbook(book, good));
  }
  std::string damaged = *test::TempDir::read(good);
  // The zip central directory header signature marks where the part data ends.
  const std::size_t directory = damaged.find("PK\x01\x02");
  ASSERT_NE(directory, std::string::npos);
  // Every byte from offset 30, the end of the first local header's fixed fields, up to the central
  // directory is overwritten, so each part is damaged while the directory stays whole.
  for (std::size_t i = 30; i < directory; ++i) damaged[i] = '\x5A';
  struct Case {
    const char* what;
    std::string file;
    std::string cause;  // a piece of the message's cause
  };
  const Case cases[] = {
      {"missing", dir / "none.xlsx", "none.xlsx does not exist"},
      {"not a zip", dir.file("junk.xlsx", "not a zip"), "not a workbook (zip)"},
      {"a damaged part", dir.file("damaged.xlsx", damaged), "damaged.xlsx: "},
      {"a folder", dir.dir(), "is not a file"},
  };
  const Variant books = call(app, "Workbooks");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = errorOf(books, "Open", {Variant(c.file)});
    // Every message starts with the status and "Open (" and ends with ")", with the cause in
    // between.
    EXPECT_EQ(error.rfind("OLE error 80020009: Open (", 0), 0u) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    EXPECT_EQ(error.back(), ')') << error;
  }
  // No failed open adds a workbook or makes one active.
  EXPECT_EQ(call(books, "Count").toInt(), 0);
  EXPECT_TRUE(call(app, "ActiveWorkbook").isEmpty());
}

TEST_F(ExcelServer, ANameWithANulNamesNoFileToOpenOrSave) {
  // The part before the NUL is a saved workbook, or a free name: neither is used.
  const Variant sheet = newSheet();
  put(cell(sheet, 1, 1), "Value", {Variant("42")});
  const std::string saved = dir / "book.xlsx";
  call(call(app, "ActiveWorkbook"), "SaveAs", {Variant(saved)});
  const std::string tail = std::string(1, '\0') + "tail";
  // The full name with the NUL is not a regular file, even though the part before the NUL is.
  EXPECT_FALSE(isRegularFile(saved + tail));  // as FileExists answers it
  const Variant books = call(app, "Workbooks");
  const std::string error = errorOf(books, "Open", {Variant(saved + tail)});
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  // The workbook already open is the only one; the failed open added none.
  EXPECT_EQ(call(books, "Count").toInt(), 1);

  EXPECT_EQ(statusOf(call(app, "ActiveWorkbook"), "SaveAs", {Variant(dir / "other.xlsx" + tail)}),
            engine::kOleException);
  // Nothing is written under the name before the NUL either.
  EXPECT_EQ(filesIn(dir.dir()), (std::vector<std::string>{"book.xlsx"}));
}

TEST_F(ExcelServer, ObjectsOfAClosedWorkbookOrAQuitApplicationAreGone) {
  put(app, "DisplayAlerts", {Variant(false)});
  const Variant sheet = newSheet();
  const Variant book = call(app, "ActiveWorkbook");
  const Variant a1 = cell(sheet, 1, 1);
  // Objects of every kind reached from the workbook, taken before it closes.
  const Variant held[] = {sheet,
                          book,
                          a1,
                          call(a1, "Font"),
                          call(a1, "Interior"),
                          call(a1, "Borders", {Variant(1)}),
                          call(sheet, "Pictures"),
                          call(book, "Worksheets")};
  // A second workbook opened before the close, which must not be affected by it.
  const Variant other = newSheet();
  call(book, "Close");
  for (const Variant& v : held) {
    engine::DispId id = 0;
    // Both lookup and invoke answer kOleObjectGone, and invoke empties the result that was preset
    // to 1.
    EXPECT_EQ(engine::DispatchOf(v).lookup("Name", id), kOleObjectGone);
    Variant result(1);
    EXPECT_EQ(engine::DispatchOf(v).invoke(0, kDispatchMethod, {}, 0, &result), kOleObjectGone);
    EXPECT_TRUE(result.isEmpty());
  }
  EXPECT_EQ(statusOf(other, "Name"), engine::kOleOk) << "the other workbook stays served";

  const Variant books = call(app, "Workbooks");
  call(app, "Quit");
  // Quit ends every workbook and the Workbooks collection, but not the application object.
  EXPECT_EQ(statusOf(other, "Name"), kOleObjectGone);
  EXPECT_EQ(statusOf(books, "Count"), kOleObjectGone);
  EXPECT_EQ(statusOf(app, "Visible"), engine::kOleOk) << "the application itself still answers";
}

TEST_F(ExcelServer, PicturesAreCheckedWhenInserted) {
  const Variant sheet = newSheet();
  const std::string bad = dir.file("bad.png", "not a picture");
  call(cell(sheet, 2, 2), "Select");
  // The picture is checked at insertion, so a file that is not a picture fails and nothing is
  // added.
  EXPECT_EQ(statusOf(call(sheet, "Pictures"), "Insert", {Variant(bad)}), engine::kOleException);
  EXPECT_EQ(call(call(sheet, "Pictures"), "Count").toInt(), 0);
}

// ---- the workbook connection

class JetServer : public ExcelServer {
 protected:
  // Saves a new workbook whose sheet is named Sheet1, with A and B as the header in row 1.
  std::string book(const std::string& name) {
    const Variant sheet = newSheet();
    put(sheet, "Name", {Variant("Sheet1")});
    put(cell(sheet, 1, 1), "Value", {Variant("A")});
    put(cell(sheet, 1, 2), "Value", {Variant("B")});
    const std::string path = dir / name;
    put(app, "DisplayAlerts", {Variant(false)});
    call(call(app, "ActiveWorkbook"), "SaveAs", {Variant(path)});
    return path;
  }
  static std::string connection(const std::string& path) {
    // The path is quoted inside the connection string.
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + path +
           "\";Extended Properties=Excel 8.0;";
  }
  // The cells of a saved file's first sheet, as text.
  static std::string cellText(const std::string& path, int r, int c) {
    // Loads the saved file with the sheet library directly, bypassing the server, so it shows what
    // is on disk; numbers come back as integer text.
    sheets::Workbook b;
    EXPECT_TRUE(sheets::loadWorkbook(path, b).ok());
    const sheets::Value v = b.sheet(0).value(r, c);
    return v.kind == sheets::Value::Kind::Number ? std::to_string(static_cast<int>(v.number))
                                                 : v.text;
  }
};

TEST_F(JetServer, InsertsBelowTheUsedRangeAndSavesAtClose) {
  const std::string path = book("rows.xlsx");
  Variant cnn = engine::CreateOleObject("ADODB.Connection");
  call(cnn, "Open", {Variant(connection(path))});
  // Rows go below the used range; a column list may reorder the columns, and '' in a literal
  // stands for one quote.
  call(cnn, "Execute", {Variant("insert into [Sheet1$] values (1,'a');")});
  call(cnn, "Execute", {Variant("insert into [Sheet1$] (B,A)  values ('it''s',2);")});
  // Inserts are held until close, so the file on disk is still unchanged.
  EXPECT_EQ(cellText(path, 2, 1), "");  // nothing saved before close
  call(cnn, "close");
  EXPECT_EQ(cellText(path, 2, 1), "1");
  EXPECT_EQ(cellText(path, 2, 2), "a");
  EXPECT_EQ(cellText(path, 3, 1), "2");
  EXPECT_EQ(cellText(path, 3, 2), "it's");
  // Once closed, the connection refuses Execute.
  EXPECT_EQ(statusOf(cnn, "Execute", {Variant("insert into [Sheet1$] values (1);")}),
            engine::kOleException);
}

TEST_F(JetServer, RowsAreSavedWhenTheLastHandleGoesWithoutClose) {
  const std::string path = book("kept.xlsx");
  {
    Variant cnn = engine::CreateOleObject("ADODB.Connection");
    call(cnn, "Open", {Variant(connection(path))});
    call(cnn, "Execute", {Variant("insert into [Sheet1$] values (7,'z');")});
  }
  EXPECT_EQ(cellText(path, 2, 1), "7");
}

TEST_F(JetServer, RefusesTextOutsideTheGrammarAndUnknownTables) {
  const std::string path = book("refuse.xlsx");
  Variant cnn = engine::CreateOleObject("ADODB.Connection");
  // Only the workbook provider is accepted, and the file must exist.
  EXPECT_EQ(statusOf(cnn, "Open", {Variant("Provider=SQLOLEDB;Data Source=x")}),
            engine::kOleException);
  EXPECT_EQ(statusOf(cnn, "Open", {Variant(connection(dir / "missing.xlsx"))}),
            engine::kOleException);
  call(cnn, "Open", {Variant(connection(path))});
  // Refused: any statement but insert, an unknown sheet, an unknown column, and more values than
  // columns.
  for (const char* sql :
       {"delete from [Sheet1$]", "insert into [Nope$] values (1);",
        "insert into [Sheet1$] (C) values (1);", "insert into [Sheet1$] values (1,2,3);"})
    EXPECT_EQ(statusOf(cnn, "Execute", {Variant(sql)}), engine::kOleException) << sql;
  call(cnn, "Close");
  // None of the refused statements left a row behind.
  EXPECT_EQ(cellText(path, 2, 1), "");
}

}  // namespace
}  // namespace kv::lib::servers
