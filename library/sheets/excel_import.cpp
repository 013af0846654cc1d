/*
 * Runs the dialog that maps the columns of an Excel worksheet to import fields. The settings live
 * in a LineList under the Excel_ and DB_ keys and pass between that list and the form's edits
 * through ExcelImportSettings. The user opens a workbook through the Excel automation object,
 * reads the header cells of a row into the field grid, then marks fields, types and a key. Execute
 * writes the settings and one line per marked field back into the caller's lists. The program
 * installs one dialog with setExcelOpenDialog; without one, a static headless dialog serves
 * Excel_SelectFile.
 */
#include "library/sheets/excel_import.h"

#include <array>

#include "engine/runtime/values/dispatch.h"
#include "library/base/user_messages.h"
#include "library/sheets/grid_helpers.h"
#include "library/sheets/spreadsheet.h"
#include "library/strings/dates.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"
#include "platform/cp1251.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"

namespace kv::lib {

using namespace kv::cp1251::literals;
using engine::Variant;

namespace {

constexpr std::string_view kFileName = "Excel_FileName";
constexpr std::string_view kNumList = "Excel_NumList";
constexpr std::string_view kRow0 = "Excel_Row_0";
constexpr std::string_view kRow1 = "Excel_Row_1";
constexpr std::string_view kRow2 = "Excel_Row_2";
constexpr std::string_view kCol1 = "Excel_Col_1";
constexpr std::string_view kCol2 = "Excel_Col_2";
constexpr std::string_view kKeyField = "DB_TableFieldKey";
constexpr std::string_view kYesInsert = "DB_YesInsert";
constexpr std::string_view kYesUpdate = "DB_YesUpdate";

constexpr std::string_view kNotFound = "Excel-файл не найден"_cp1251;
constexpr std::string_view kBadSettings = "Ошибка в настройках на Excel"_cp1251;
constexpr std::string_view kNoSheet = "Не корректное соединение с листом Excel"_cp1251;
constexpr std::string_view kAskType = "Тип поля(String,Number,Date)"_cp1251;
constexpr std::string_view kAskSize = "Размер поля"_cp1251;
constexpr std::string_view kAskPrecision = "Точность значений (кол-во зн.после запятой)"_cp1251;
constexpr std::string_view kEnter = "Введите"_cp1251;
constexpr std::string_view kDefaultType = "Строка"_cp1251;
constexpr std::string_view kPlus = "+";

constexpr std::array<std::string_view, ExcelOpenDialog::kColumnCount> kHeaders = {
    "да"_cp1251,       "Имя поля"_cp1251, "Тип"_cp1251,     "Размер"_cp1251,
    "Точность"_cp1251, "Ключевое"_cp1251, "Nстолбца"_cp1251};

// Each canonical type with the uppercase spellings that name it; ExcelFieldTypeOf skips the empty
// entries that fill the array.
struct Synonyms {
  std::string_view type;
  std::array<std::string_view, 7> texts;  // '' fills the rest
};
constexpr std::array<Synonyms, 3> kSynonyms = {{
    {"NUMBER", {"NUMBER", "ЧИСЛО"_cp1251, "NUM", "N", "Ч"_cp1251}},
    {"STRING", {"STRING", "СТРОКА"_cp1251, "STR", "С"_cp1251, "S", "CHAR", "VARCHAR"}},
    {"DATE", {"DATE", "ДАТА"_cp1251, "DAT", "D", "Д"_cp1251}},
}};

int intOf(const std::string& text) {
  return kvStrToInt(text, 0);
}
// The spin edit repair of an exit: an invalid text or a value below `least` becomes `to`.
void repair(std::string& spin, int least, int to) {
  // For example, repair(SE_ROW_1, 2, 2) turns "1" or "abc" into "2".
  if (!IsNumber(spin) || intOf(spin) < least) spin = std::to_string(to);
}
// "Number", "String" or "Date" as the grid shows a type.
std::string shownType(std::string_view type) {
  // "NUMBER" becomes "Number": the whole text is lowercased, then its first character is
  // uppercased.
  std::string s(type);
  LowCaseCyrLatVar(s);
  if (!s.empty()) UpCaseCyrLatChar(s[0]);
  return s;
}

ExcelOpenDialog& headless() {
  // Built on first use and kept for the rest of the program.
  static ExcelOpenDialog d;
  return d;
}
// Set by setExcelOpenDialog, and cleared by that dialog's destructor while it is still installed.
ExcelOpenDialog* installed = nullptr;

}  // namespace

// ---- settings and fields

ExcelImportSettings ReadExcelImportSettings(const kv::LineList& l) {
  ExcelImportSettings s;
  s.fileName = Trim(l.value(kFileName));
  s.numList = kvStrToInt(l.value(kNumList), 0);
  s.row0 = kvStrToInt(l.value(kRow0), 0);
  s.row1 = kvStrToInt(l.value(kRow1), 0);
  s.row2 = kvStrToInt(l.value(kRow2), 0);
  s.col1 = kvStrToInt(l.value(kCol1), 0);
  s.col2 = kvStrToInt(l.value(kCol2), 0);
  s.keyField = Trim(l.value(kKeyField));
  s.yesInsert = kvStrToBoolean(l.value(kYesInsert), true);
  s.yesUpdate = kvStrToBoolean(l.value(kYesUpdate), true);
  return s;
}

void WriteExcelImportSettings(const ExcelImportSettings& s, kv::LineList& l) {
  // The list is cleared first, so it holds exactly these ten keys afterwards.
  l.clear();
  l.setValue(kFileName, Trim(s.fileName));
  l.setValue(kNumList, std::to_string(s.numList));
  l.setValue(kRow0, std::to_string(s.row0));
  l.setValue(kRow1, std::to_string(s.row1));
  l.setValue(kRow2, std::to_string(s.row2));
  l.setValue(kCol1, std::to_string(s.col1));
  l.setValue(kCol2, std::to_string(s.col2));
  l.setValue(kKeyField, Trim(s.keyField));
  l.setValue(kYesInsert, kvBooleanToStr(s.yesInsert, 1));
  l.setValue(kYesUpdate, kvBooleanToStr(s.yesUpdate, 1));
}

std::optional<std::string> ExcelFieldTypeOf(std::string_view type) {
  // The match is made on the trimmed, uppercased text, so " num " or "ч" both give "NUMBER".
  const std::string t = UpCaseCyrLatStr(Trim(type));
  if (t.empty()) return std::nullopt;
  for (const Synonyms& s : kSynonyms)
    for (std::string_view text : s.texts)
      if (!text.empty() && text == t) return std::string(s.type);
  return std::nullopt;
}

std::string NormaliseExcelFieldType(std::string_view type) {
  // An unknown type is kept in its trimmed uppercase form: "Money" gives "MONEY".
  return ExcelFieldTypeOf(type).value_or(UpCaseCyrLatStr(Trim(type)));
}

// ---- the form

ExcelOpenDialog::ExcelOpenDialog() {
  // Row 0 is the fixed header row, and field rows start at 1.
  SG_Fields.setFixedCols(0);
  SG_Fields.setFixedRows(1);
  FormCreate();
}

ExcelOpenDialog::~ExcelOpenDialog() {
  if (installed == this) installed = nullptr;
}

void ExcelOpenDialog::FormCreate() {
  CB_YesCloseExcel = true;
  ExcelApp = Variant();
  ExcelList = Variant();
}

ExcelImportSettings ExcelOpenDialog::settings() const {
  ExcelImportSettings s;
  s.fileName = Trim(Edit_Excel_FN);
  s.numList = intOf(SE_ListNum);
  s.row0 = intOf(SE_Row_0);
  s.row1 = intOf(SE_ROW_1);
  s.row2 = intOf(SE_ROW_2);
  s.col1 = intOf(SE_COL_1);
  s.col2 = intOf(SE_COL_2);
  s.keyField = Trim(Edit_KeyField);
  s.yesInsert = Yes_Insert;
  s.yesUpdate = Yes_UpDate;
  return s;
}

void ExcelOpenDialog::setSettings(const ExcelImportSettings& s) {
  Edit_Excel_FN = s.fileName;
  SE_ListNum = std::to_string(s.numList);
  SE_Row_0 = std::to_string(s.row0);
  SE_ROW_1 = std::to_string(s.row1);
  SE_ROW_2 = std::to_string(s.row2);
  SE_COL_1 = std::to_string(s.col1);
  SE_COL_2 = std::to_string(s.col2);
  Edit_KeyField = s.keyField;
  Yes_Insert = s.yesInsert;
  Yes_UpDate = s.yesUpdate;
}

bool ExcelOpenDialog::Execute(kv::LineList* ListParam, kv::LineList* ListFields) {
  if (ListParam) {
    // The settings are loaded and ListParam is emptied before the null check, so a call with a
    // null ListFields still empties ListParam and returns false.
    setSettings(ListParam->count() > 0 ? ReadExcelImportSettings(*ListParam)
                                       : ExcelImportSettings{});
    ListParam->clear();
  }
  if (!ListParam || !ListFields) return false;
  ListFields->clear();
  CB_YesCloseExcelEnabled = false;
  bool accepted = false;
  try {
    // The call is accepted only if the modal run returns true and both the application and the
    // sheet handles are linked.
    accepted = RunModal() && YesLinkToOLE(ExcelApp) && YesLinkToOLE(ExcelList);
  } catch (...) {
    // On any exception, Excel is closed and the close-Excel check is enabled again before the
    // exception is rethrown.
    CloseExcel();
    CB_YesCloseExcelEnabled = true;
    Refresh();
    throw;
  }
  CloseExcel();
  ListFields->clear();
  if (!accepted) {
    CB_YesCloseExcelEnabled = true;
    Refresh();
    return false;
  }

  // The key field is always imported; a key that names no field makes the result false.
  const std::string key = Trim(Edit_KeyField);
  // An empty key makes the result false, but the settings and marked fields are still written.
  bool result = !key.empty();
  if (result) {
    int found = -1;
    for (int r = 1; r < SG_Fields.rowCount() && found < 0; ++r)
      if (cp1251::sameText(SG_Fields.cell(kName, r), key)) found = r;
    // The search starts at row 1, so a match is always above 0. The key's row is marked '+', which
    // makes the key always imported.
    if (found > 0)
      SG_Fields.setCell(kMark, found, std::string(kPlus));
    else
      result = false;
  }

  WriteExcelImportSettings(settings(), *ListParam);
  for (int r = 1; r < SG_Fields.rowCount(); ++r) {
    if (Trim(SG_Fields.cell(kMark, r)).empty()) continue;
    // A size, precision or column that does not read as a number is written as -1.
    const auto number = [&](int c) {
      return std::to_string(kvStrToInt(Trim(SG_Fields.cell(c, r)), -1));
    };
    // For example, a marked row with type "Number", size 10, precision 2 and column 3 gives the
    // value "NUMBER 10 2 3" under the field's name.
    ListFields->setValue(Trim(SG_Fields.cell(kName, r)),
                         NormaliseExcelFieldType(SG_Fields.cell(kType, r)) + " " + number(kSize) +
                             " " + number(kPrecision) + " " + number(kColumn));
  }
  // No marked row makes the result false.
  if (ListFields->count() == 0) result = false;
  CB_YesCloseExcelEnabled = true;
  Refresh();
  return result;
}

void ExcelOpenDialog::CloseExcel() {
  if (YesLinkToOLE(ExcelApp)) {
    // A copy of the handle keeps the application reachable for Quit after both fields are cleared.
    const Variant app = ExcelApp;
    // The handles go first, so a failing Quit leaves no handle to a dead application.
    ExcelApp = Variant();
    ExcelList = Variant();
    engine::CallMember(app, "Quit", engine::kDispatchMethod, {}, 0, false);
  }
  ExcelApp = Variant();
  ExcelList = Variant();
  Edit_Excel_FN = Trim(Edit_Excel_FN);
}

void ExcelOpenDialog::SpeedButton4Click() {
  // If the file choice is cancelled, nothing changes. Otherwise the open workbook is closed first,
  // since it belongs to the old file name.
  if (const auto chosen = PickFile(Trim(Edit_Excel_FN))) {
    CloseExcel();
    Edit_Excel_FN = *chosen;
  }
}

void ExcelOpenDialog::SpeedButton5Click() {
  CloseExcel();
  const std::string name = Trim(Edit_Excel_FN);
  if (name.empty()) return;
  // CloseExcel has already run, so a missing file leaves both handles empty.
  if (!isRegularFile(name)) {
    showUserMessage(kNotFound);
    return;
  }
  ExcelApp = Excel_OpenExistingFile(name);
  ExcelList = Excel_GetList(ExcelApp, intOf(SE_ListNum));
  ListExcel_Name = Excel_GetListName(ExcelApp, intOf(SE_ListNum));
}

void ExcelOpenDialog::SpeedButton1Click() {
  CloseExcel();
}

void ExcelOpenDialog::SE_ListNumChange() {
  // Every edit drops the sheet handle. The sheet name is looked up again only when the text is a
  // number, and the sheet itself is fetched again by SpeedButton6Click.
  ExcelList = Variant();
  ListExcel_Name.clear();
  if (IsNumber(SE_ListNum)) ListExcel_Name = Excel_GetListName(ExcelApp, intOf(SE_ListNum));
}

void ExcelOpenDialog::SE_ListNumExit() {
  ExcelList = Variant();
  repair(SE_ListNum, 1, 1);
  ListExcel_Name = Excel_GetListName(ExcelApp, intOf(SE_ListNum));
}

void ExcelOpenDialog::SE_Row_0Exit() {
  repair(SE_Row_0, 1, 1);
}
void ExcelOpenDialog::SE_ROW_1Exit() {
  repair(SE_ROW_1, 2, 2);
}
void ExcelOpenDialog::SE_ROW_2Exit() {
  repair(SE_ROW_2, 2, 2);
}
void ExcelOpenDialog::SE_COL_1Exit() {
  repair(SE_COL_1, 1, 1);
}
void ExcelOpenDialog::SE_COL_2Exit() {
  repair(SE_COL_2, 1, 1);
}

void ExcelOpenDialog::InitFieldGrid() {
  SG_Fields.setColCount(kColumnCount);
  SG_Fields.setRowCount(2);
  for (int c = 0; c < kColumnCount; ++c) {
    SG_Fields.setCell(c, 0, std::string(kHeaders[static_cast<std::size_t>(c)]));
    SG_Fields.setCell(c, 1, "");
  }
}

bool ExcelOpenDialog::ValidateSettings() {
  // All colours are reset first, so only the current failures show red.
  colorSE_Row_0 = colorSE_ROW_1 = colorSE_ROW_2 = colorSE_COL_1 = colorSE_COL_2 = kClWhite;
  colorYes_Insert = colorYes_UpDate = kClBtnFace;
  bool ok = true;
  const auto fail = [&ok](std::uint32_t& color) {
    color = kClRed;
    ok = false;
  };
  // At least one of insert and update must be chosen.
  if (!Yes_Insert && !Yes_UpDate) {
    fail(colorYes_Insert);
    fail(colorYes_UpDate);
  }
  const int row0 = intOf(SE_Row_0), row1 = intOf(SE_ROW_1), row2 = intOf(SE_ROW_2);
  const int col1 = intOf(SE_COL_1), col2 = intOf(SE_COL_2);
  // The rules are row0 at least 1, row1 above row0, row2 not below row1, col1 at least 1 and col2
  // not below col1. For example, row0 1 and row1 1 turn ROW_1 red.
  if (row0 <= 0) fail(colorSE_Row_0);
  if (row1 <= row0) fail(colorSE_ROW_1);
  if (row2 < row1) fail(colorSE_ROW_2);
  if (col1 <= 0) fail(colorSE_COL_1);
  if (col2 < col1) fail(colorSE_COL_2);
  return ok;
}

void ExcelOpenDialog::SpeedButton6Click() {
  InitFieldGrid();
  ExcelList = Variant();
  if (!ValidateSettings()) {
    showUserMessage(kBadSettings);
    return;
  }
  ExcelList = Excel_GetList(ExcelApp, intOf(SE_ListNum));
  if (!YesLinkToOLE(ExcelList)) {
    showUserMessage(kNoSheet);
    return;
  }
  TSetOfChars quotes;
  quotes.insert(' ');
  quotes.insert('\'');
  const int row0 = intOf(SE_Row_0);
  int row = 0;
  for (int c = intOf(SE_COL_1); c <= intOf(SE_COL_2); ++c) {
    // Blanks and apostrophes are stripped from both ends of a header: "'Name '" gives "Name".
    // Empty headers are skipped.
    const std::string name = AllTrimSep(quotes, Excel_GetValue_from_Cell(ExcelList, row0, c));
    if (name.empty()) continue;
    // The first name fills the blank row 1 that InitFieldGrid left, and each later name adds a
    // row. For example, headers only in columns 2 and 4 give rows 1 and 2 with column numbers "2"
    // and "4".
    if (row == 0)
      row = 1;
    else
      SG_Fields.setRowCount((row = SG_Fields.rowCount()) + 1);
    const std::array<std::string, kColumnCount> cells = {
        std::string(kPlus), name, "String", "0", "0", "", std::to_string(c)};
    for (int k = 0; k < kColumnCount; ++k)
      SG_Fields.setCell(k, row, cells[static_cast<std::size_t>(k)]);
  }
  Edit_KeyField = Trim(Edit_KeyField);
  if (!Edit_KeyField.empty())
    for (int r = 0; r < SG_Fields.rowCount(); ++r)
      if (cp1251::sameText(SG_Fields.cell(kName, r), Edit_KeyField)) {
        SG_Fields.setCell(kKey, r, std::string(kPlus));
        break;
      }
  StringGrid_AutoResize(&SG_Fields, false, 0, 65, 119);
}

void ExcelOpenDialog::SG_FieldsDblClick() {
  const int r = SG_Fields.row(), c = SG_Fields.col();
  // Clicks on the header row or on a row without a name do nothing.
  if (r < 1 || Trim(SG_Fields.cell(kName, r)).empty()) return;
  std::string type = Trim(SG_Fields.cell(kType, r));
  if (type.empty()) type = std::string(kDefaultType);
  // Size and precision are asked for only when this uppercase text is exactly NUMBER or STRING, or
  // exactly NUMBER for precision.
  const std::string upperType = UpCaseCyrLatStr(type);
  // A number asked for a size or a precision: stored when it reads as 0 or more.
  const auto askNumber = [&](std::string_view caption, int column) {
    if (const auto answer = inputFromUser(caption, kEnter, SG_Fields.cell(column, r))) {
      const int n = kvStrToInt(*answer, -1);
      // A negative or non-numeric answer leaves the cell unchanged, and a cancelled input does
      // too.
      if (n >= 0) SG_Fields.setCell(column, r, std::to_string(n));
    }
  };
  switch (c) {
    case kMark:
      SG_Fields.setCell(kMark, r, SG_Fields.cell(kMark, r) == kPlus ? "" : std::string(kPlus));
      break;
    case kName:
    case kKey:
      // Only one key is allowed: every row's key cell is cleared, this row is marked, and its name
      // goes into the key edit, which is then recoloured.
      for (int k = 0; k < SG_Fields.rowCount(); ++k) SG_Fields.setCell(kKey, k, "");
      SG_Fields.setCell(kKey, r, std::string(kPlus));
      Edit_KeyField = SG_Fields.cell(kName, r);
      Edit_KeyFieldChange();
      break;
    case kType: {
      const auto answer = inputFromUser(kAskType, kEnter, type);
      if (!answer) break;
      const std::string text = UpCaseCyrLatStr(Trim(*answer));
      // An unknown type is ignored, while a known one is stored in its shown form. String then
      // sets the precision to 0, and Date sets the size to 8 and the precision to 0.
      const auto chosen = text.empty() ? std::nullopt : ExcelFieldTypeOf(text);
      if (!chosen) break;
      SG_Fields.setCell(kType, r, shownType(*chosen));
      if (*chosen == "STRING") SG_Fields.setCell(kPrecision, r, "0");
      if (*chosen == "DATE") {
        SG_Fields.setCell(kSize, r, "8");
        SG_Fields.setCell(kPrecision, r, "0");
      }
      break;
    }
    case kSize:
      if (upperType == "NUMBER" || upperType == "STRING") askNumber(kAskSize, kSize);
      break;
    case kPrecision:
      if (upperType == "NUMBER") askNumber(kAskPrecision, kPrecision);
      break;
    default:
      break;
  }
}

void ExcelOpenDialog::Edit_KeyFieldChange() {
  colorEdit_KeyField = Trim(Edit_KeyField).empty() ? kClRed : kClWhite;
}

void ExcelOpenDialog::Yes_InsertClick() {
  // Both boxes turn red when neither is checked; Yes_UpDateClick shares this check.
  colorYes_Insert = colorYes_UpDate = (!Yes_Insert && !Yes_UpDate) ? kClRed : kClBtnFace;
}
void ExcelOpenDialog::Yes_UpDateClick() {
  Yes_InsertClick();
}

void ExcelOpenDialog::SpeedButton2Click() {
  // The buttons below mark, unmark or invert every row that has a field name.
  for (int r = 1; r < SG_Fields.rowCount(); ++r)
    if (!Trim(SG_Fields.cell(kName, r)).empty()) SG_Fields.setCell(kMark, r, std::string(kPlus));
}
void ExcelOpenDialog::SpeedButton3Click() {
  for (int r = 1; r < SG_Fields.rowCount(); ++r)
    if (!Trim(SG_Fields.cell(kName, r)).empty()) SG_Fields.setCell(kMark, r, "");
}
void ExcelOpenDialog::SpeedButton7Click() {
  for (int r = 1; r < SG_Fields.rowCount(); ++r)
    if (!Trim(SG_Fields.cell(kName, r)).empty())
      SG_Fields.setCell(kMark, r, SG_Fields.cell(kMark, r) == kPlus ? "" : std::string(kPlus));
}

ExcelOpenDialog* setExcelOpenDialog(ExcelOpenDialog* dialog) {
  // The previous dialog is returned so the caller can install it again.
  ExcelOpenDialog* previous = installed;
  installed = dialog;
  return previous;
}

ExcelOpenDialog& excelOpenDialog() {
  // Falls back to the headless dialog when none is installed.
  return installed ? *installed : headless();
}

bool Excel_SelectFile(kv::LineList* ListParam, kv::LineList* ListFields) {
  return excelOpenDialog().Execute(ListParam, ListFields);
}

}  // namespace kv::lib
