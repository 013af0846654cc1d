// The import settings dialog of workbooks (Dlg_Excel_Open): the user opens a workbook, picks
// a sheet, the row of field names and the block of data, reads the names, marks the fields,
// sets their types, sizes and precisions and names the key field; the settings come back as
// name=value lines and the chosen fields as "Name=TYPE size precision column" lines. The
// dialog imports nothing.
//
// ExcelOpenDialog is the form's logic in plain C++: the controls' values and colours by the
// form's names, its handlers by name, the field grid, the two handles and Execute. The
// program's Qt form (library/dialogs/excel_open_dialog) shows one of these and installs it
// for Excel_SelectFile; with none installed a headless one answers, whose modal run counts
// as Cancel. The application is reached through the spreadsheet bridge and quit whenever
// the dialog closes. Texts are CP1251.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime/values/variant.h"
#include "library/sheets/string_grid.h"
#include "platform/line_list.h"

namespace kv::lib {

// ---- settings lines, field lines and type names

struct ExcelImportSettings {
  std::string fileName;  // Excel_FileName
  int numList = 0;       // Excel_NumList
  int row0 = 0;          // Excel_Row_0: the row of the field names
  int row1 = 0, row2 = 0;
  int col1 = 0, col2 = 0;
  std::string keyField;   // DB_TableFieldKey
  bool yesInsert = true;  // DB_YesInsert
  bool yesUpdate = true;  // DB_YesUpdate
};

// The settings of the lines: numbers by kvStrToInt(value, 0), flags by kvStrToBoolean(value,
// true), texts trimmed; a missing line gives 0, true or ''.
ExcelImportSettings ReadExcelImportSettings(const kv::LineList& ListParam);
// The ten lines in their order through Values (a line with an empty value is left out); the
// list is emptied first.
void WriteExcelImportSettings(const ExcelImportSettings& s, kv::LineList& ListParam);

// "NUMBER", "STRING" or "DATE" for a text of the synonym table (trimmed, upper-cased), nullopt
// for any other.
std::optional<std::string> ExcelFieldTypeOf(std::string_view type);
// The type as a field line writes it: its table name, or the text upper-cased.
std::string NormaliseExcelFieldType(std::string_view type);

// ---- the form

// Colours in the system's layout (red in the low byte); kBtnFace is the system colour.
inline constexpr std::uint32_t kClWhite = 0xFFFFFF;
inline constexpr std::uint32_t kClRed = 0x0000FF;
inline constexpr std::uint32_t kClBtnFace = 0x8000000F;
inline constexpr std::uint32_t kClYellow = 0x00FFFF;
inline constexpr std::uint32_t kClSilver = 0xC0C0C0;

class ExcelOpenDialog {
 public:
  // The field grid's columns.
  enum Column { kMark = 0, kName, kType, kSize, kPrecision, kKey, kColumn, kColumnCount };

  ExcelOpenDialog();  // FormCreate
  virtual ~ExcelOpenDialog();
  ExcelOpenDialog(const ExcelOpenDialog&) = delete;
  ExcelOpenDialog& operator=(const ExcelOpenDialog&) = delete;

  // The controls, by the form's names: texts as typed (spin edits hold their raw text).
  std::string Edit_Excel_FN;
  std::string SE_ListNum = "1";
  std::string ListExcel_Name = "???";
  std::string SE_ROW_1 = "2", SE_ROW_2 = "2", SE_COL_1 = "1", SE_COL_2 = "1";
  std::string SE_Row_0 = "1";
  std::string Edit_KeyField;
  bool Yes_Insert = true, Yes_UpDate = true;
  bool CB_YesCloseExcel = false, CB_YesCloseExcelEnabled = true;
  // Colours of the controls that validation and the handlers paint.
  std::uint32_t colorSE_Row_0 = kClWhite, colorSE_ROW_1 = kClWhite, colorSE_ROW_2 = kClWhite,
                colorSE_COL_1 = kClWhite, colorSE_COL_2 = kClWhite;
  std::uint32_t colorEdit_KeyField = kClYellow;
  std::uint32_t colorYes_Insert = kClBtnFace, colorYes_UpDate = kClBtnFace;
  StringGrid SG_Fields;  // its current cell is the double-clicked one

  // The form's fields.
  engine::Variant ExcelApp, ExcelList;

  // TDlg_Excel_Open.Execute.
  bool Execute(kv::LineList* ListParam, kv::LineList* ListFields);

  // The handlers.
  void FormCreate();
  void SpeedButton4Click();  // "...": choose a file
  void SpeedButton5Click();  // open
  void SpeedButton1Click();  // close
  void SE_ListNumChange();
  void SE_ListNumExit();
  void SE_Row_0Exit();
  void SE_ROW_1Exit();
  void SE_ROW_2Exit();
  void SE_COL_1Exit();
  void SE_COL_2Exit();
  void SpeedButton6Click();  // read the field names
  void SG_FieldsDblClick();
  void Edit_KeyFieldChange();
  void Yes_InsertClick();
  void Yes_UpDateClick();
  void SpeedButton2Click();  // mark all
  void SpeedButton3Click();  // clear every mark
  void SpeedButton7Click();  // invert the marks

  void CloseExcel();
  void InitFieldGrid();
  bool ValidateSettings();

  // The settings as the controls hold them, and the controls set from settings.
  ExcelImportSettings settings() const;
  void setSettings(const ExcelImportSettings& s);

 protected:
  // The modal run: true when the user pressed OK. The headless form answers Cancel.
  virtual bool RunModal() { return false; }
  // The open-file dialog, starting from a name; nullopt when cancelled. Headless: cancelled.
  virtual std::optional<std::string> PickFile(std::string_view /*start*/) { return std::nullopt; }
  // Shows the controls as the logic left them (after Execute, when no handler runs).
  virtual void Refresh() {}
};

// The dialog Excel_SelectFile runs; nullptr puts the headless one back. Returns the previous
// one. Not owned.
ExcelOpenDialog* setExcelOpenDialog(ExcelOpenDialog* dialog);
ExcelOpenDialog& excelOpenDialog();

// Execute of the installed dialog. Without ListParam or ListFields false and no dialog (a
// given ListParam is read and emptied all the same).
bool Excel_SelectFile(kv::LineList* ListParam, kv::LineList* ListFields);

}  // namespace kv::lib
