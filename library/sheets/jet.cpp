/*
 * Builds a workbook with one header row through the spreadsheet bridge, saves it and quits the
 * application, then opens a database connection on the saved file and runs insert statements
 * against a table named after the sheet. buildWorkbook checks the arguments and the file, starts
 * the application, hands the sheet work to fillAndSave and goes through quit on both the normal
 * and the throwing path. JetOLEDB40_Create_to_Excel connects whenever the file exists afterwards,
 * so a refused build still gives a connection to a file already on disk. The handle it returns is
 * the one JetOLEDB40_Insert_in_Excel and JetOLEDB40_Close take.
 */
#include "library/sheets/jet.h"

#include <array>
#include <exception>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/files/files.h"
#include "library/sheets/spreadsheet.h"
#include "library/strings/str_basics.h"
#include "platform/file_io.h"

namespace kv::lib {

using engine::CallMember;
using engine::Variant;

namespace {

constexpr std::string_view kConnectionProgId = "ADODB.Connection";

// The separator set for the Names list is a comma only, so blanks around a name stay in the word
// and are trimmed per word later.
TSetOfChars commas() {
  TSetOfChars s;
  s.insert(',');
  return s;
}

// Thin wrappers over CallMember with no by-reference arguments: call invokes a method, read asks a
// member without arguments for its value, put sets a property and item reads an indexed property
// such as Cells(row, col).
Variant call(const Variant& o, std::string_view member, std::span<Variant> args, bool wantResult) {
  return CallMember(o, member, engine::kDispatchMethod, args, 0, wantResult);
}
Variant read(const Variant& o, std::string_view member) {
  return call(o, member, {}, true);
}
void put(const Variant& o, std::string_view member, Variant value) {
  std::array<Variant, 1> a{std::move(value)};
  CallMember(o, member, engine::kDispatchPropertyPut, a, 0, false);
}
Variant item(const Variant& o, std::string_view member, std::span<Variant> args) {
  return CallMember(o, member, engine::kDispatchPropertyGet, args, 0, true);
}

// The sheet's header row and its name, then the save; the caller quits the application.
bool fillAndSave(const Variant& excel, const std::string& fn, std::string_view Names, int NumSheet,
                 int NumRow_ColNames, int NumFirstCol_ColNames, const std::string& table) {
  // The sheet count is checked first, so a workbook with too few sheets makes the build report
  // false and nothing is saved.
  if (Excel_GetListCount(excel) < NumSheet) return false;
  const Variant sheet = Excel_GetList(excel, NumSheet);
  if (!YesLinkToOLE(sheet)) return false;

  std::array<Variant, 1> index{Variant(NumSheet)};
  // The sheet is fetched again through the active workbook to read its current name, and it is
  // renamed only when the trimmed name differs from the table name; a sheet already called Sheet1
  // is left alone.
  const Variant named = item(read(excel, "ActiveWorkbook"), "WorkSheets", index);
  if (Trim(read(named, "Name").toString()) != table) put(sheet, "Name", Variant::fromOleStr(table));

  const TSetOfChars sep = commas();
  // Word i goes to column NumFirstCol_ColNames + i - 1 of the header row; for example,
  // "Name,Price" starting at column 2 puts Name in column 2 and Price in column 3.
  const int words = Get_CountWordInString(sep, Names);
  for (int i = 1; i <= words; ++i) {
    const std::string word = Trim(Get_WordFromString(sep, Names, i));
    if (word.empty()) continue;
    std::array<Variant, 2> at{Variant(NumRow_ColNames), Variant(NumFirstCol_ColNames + i - 1)};
    put(item(sheet, "Cells", at), "Value", Variant::fromOleStr(word));
  }
  // Alerts are switched off before SaveAs so that the save does not wait on a prompt; the rewrite
  // question was already settled in buildWorkbook.
  put(excel, "DisplayAlerts", Variant(false));
  std::array<Variant, 1> name{Variant::fromOleStr(fn)};
  call(read(excel, "ActiveWorkbook"), "SaveAs", name, false);
  return true;
}

// Quits the application; while another error is on its way out, an error of Quit itself
// does not replace it.
void quit(Variant& excel, bool failing) {
  // The handle is emptied after a successful Quit and after a failed one, so the caller's variable
  // no longer refers to the application.
  if (!YesLinkToOLE(excel)) return;
  try {
    call(excel, "Quit", {}, false);
  } catch (...) {
    excel = Variant();
    // While the build is already throwing, an error from Quit is dropped so that the first error
    // reaches the caller.
    if (!failing) throw;
  }
  excel = Variant();
}

// The first step: the workbook with its header row. True when it was saved.
bool buildWorkbook(std::string_view fnIn, std::string_view Names, bool YesRewrite, int NumSheet,
                   int NumRow_ColNames, int NumFirstCol_ColNames, std::string_view prefix,
                   bool YesVisible) {
  // Sheet, row and column numbers count from 1. A number below 1, blank Names, a blank file name,
  // an existing file without YesRewrite or a disk that cannot be written each refuse the build
  // before the application starts.
  if (NumSheet <= 0 || NumRow_ColNames <= 0 || NumFirstCol_ColNames <= 0) return false;
  if (AllTrim(Names).empty()) return false;
  const std::string fn = Trim(fnIn);
  const std::string table = JetTableName(prefix, NumSheet);
  if (fn.empty()) return false;
  if (isRegularFile(fn) && !YesRewrite) return false;
  if (!ThisDiskIsWritable(fn)) return false;

  // The application starts with one new workbook, visible only when asked.
  Variant excel = Excel_Open(YesVisible ? 1 : 0, 1);
  if (!YesLinkToOLE(excel)) return false;
  bool saved = false;
  // A throw from the sheet work first quits the application and is then rethrown, so the
  // application is not left running.
  try {
    saved = fillAndSave(excel, fn, Names, NumSheet, NumRow_ColNames, NumFirstCol_ColNames, table);
  } catch (...) {
    quit(excel, true);
    throw;
  }
  quit(excel, false);
  return saved;
}

}  // namespace

std::string JetConnectionText(std::string_view fn) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + std::string(fn) +
         "\";Extended Properties=Excel 8.0;";
}

// For example, prefix "Data" and sheet 2 give Data2, and an empty prefix gives Sheet2.
std::string JetTableName(std::string_view prefixSheetName, int NumSheet) {
  std::string prefix = Trim(prefixSheetName);
  if (prefix.empty()) prefix = "Sheet";
  return prefix + std::to_string(NumSheet);
}

std::string JetInsertStatement(int NumSheet, std::string_view Names, std::string_view Values,
                               std::string_view prefixSheetName) {
  // The table goes in brackets with a trailing $. Without Names the column list is left out: sheet
  // 1 with values 'Tea',12 gives insert into [Sheet1$] values ('Tea',12);.
  const std::string table = "insert into [" + JetTableName(prefixSheetName, NumSheet) + "$]";
  const std::string names = Trim(Names);
  if (names.empty()) return table + " values (" + Trim(Values) + ");";
  return table + " (" + names + ")  values (" + Trim(Values) + ");";
}

Variant JetOLEDB40_Create_to_Excel(std::string_view fn, std::string_view Names, bool YesRewrite,
                                   int NumSheet, int NumRow_ColNames, int NumFirstCol_ColNames,
                                   std::string_view prefixSheetName, bool YesVisible) {
  // The build's outcome is not looked at: an existing file is connected to in any case.
  (void)buildWorkbook(fn, Names, YesRewrite, NumSheet, NumRow_ColNames, NumFirstCol_ColNames,
                      prefixSheetName, YesVisible);
  // The file on disk after the build, new or older, decides whether a connection is made; with no
  // file the handle is empty.
  const std::string name = Trim(fn);
  if (!isRegularFile(name)) return {};
  // The connection object is opened with the connection text before it is returned, so the caller
  // gets a connection ready for Execute.
  Variant cnn = engine::CreateOleObject(kConnectionProgId);
  std::array<Variant, 1> text{Variant::fromOleStr(JetConnectionText(name))};
  call(cnn, "Open", text, false);
  return cnn;
}

bool JetOLEDB40_Close(const Variant& cnn) {
  if (!YesLinkToOLE(cnn)) return false;
  call(cnn, "close", {}, false);
  return true;
}

bool JetOLEDB40_Insert_in_Excel(const Variant& cnn, int NumSheet, std::string_view Names,
                                std::string_view Values, std::string_view prefixSheetName) {
  // Only the sheet number and the handle are checked. Names and Values go into the statement
  // trimmed but otherwise as given, and the statement is passed with a by-reference mask of 1,
  // where the other calls here pass 0.
  if (NumSheet <= 0 || !YesLinkToOLE(cnn)) return false;
  std::array<Variant, 1> statement{
      Variant::fromOleStr(JetInsertStatement(NumSheet, Names, Values, prefixSheetName))};
  CallMember(cnn, "Execute", engine::kDispatchMethod, statement, 1, false);
  return true;
}

}  // namespace kv::lib
