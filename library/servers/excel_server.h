// "Excel.Application" served in-process: an application with its workbooks on the workbook
// store (platform/sheets), reached by scripts and the library's bridges through the dispatch
// channel only. Its object model is the part of a spreadsheet's that the bridges call:
//
//   Application  Visible, DisplayAlerts, Workbooks, ActiveWorkbook, ActiveSheet, Worksheets,
//                Sheets, Cells, Range, Columns, Rows, ActiveCell, Selection, Quit, Name...
//   Workbooks    Count, Item, Add, Open, Close
//   Workbook     Worksheets, Sheets, ActiveSheet, Name, FullName, Path, Saved, SaveAs, Save,
//                Close, Activate
//   Worksheets   Count, Item, Add        Worksheet  Name, Index, Cells, Range, Columns, Rows,
//                                                   UsedRange, Pictures, Activate, Select
//   Range        Value (blocks as 1-based two-dimensional arrays), Value2, Text, Formula,
//                Cells, Item, Row, Column, Count, Address, Font, Interior, Borders,
//                ColumnWidth, RowHeight, AutoFit, WrapText, HorizontalAlignment,
//                VerticalAlignment, Orientation, NumberFormat, Select, Activate,
//                SpecialCells(11), Clear, ClearContents, EntireColumn, EntireRow
//   Font         Bold, Italic, Underline, Size, Name, Color
//   Interior     Color, ColorIndex          Borders / Border  LineStyle, Weight, Color
//   Pictures     Insert, Count, Item        Picture  Name, Width, Height
//
// Reads answer the method and property-read flags alike. Texts cross as CP1251 and are kept
// as UTF-8 in the store; a text written to Value is entered as typed (typed_entry.h);
// colours are the script's layout (red in the low byte) and RGB in the store; Borders(1..4)
// are left, right, top, bottom. A new workbook has the sheets "Лист1" to "Лист3". Bad
// addresses, sheet names, indexes and failed file operations are OLE errors of the call.
//
// A visible application shows in the installed sheet view (sheet_view.h), which holds it
// until its window is closed; questions asked with DisplayAlerts on go to that view, and
// without one they answer No.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/values/dispatch.h"
#include "library/servers/server_object.h"
#include "platform/sheets/workbook.h"

namespace kv::lib::servers {

inline constexpr std::string_view kExcelProgId = "Excel.Application";

// One open workbook of an application. Shared by the application and the objects that
// reach into it, so a script's sheet handle stays valid after Close (its calls then fail).
struct OpenBook {
  sheets::Workbook book;
  std::string path;   // where it was opened from or last saved to (UTF-8); empty: new
  std::string name;   // the name shown: the file name, or "Книга1"... for a new one (UTF-8)
  bool saved = true;  // no change since it was opened or saved
  bool closed = false;
  // The active cell of each sheet, by sheet index (row, column).
  std::vector<std::pair<int, int>> activeCells;
  std::pair<int, int>& activeCell(int sheet);
};

// The application object: the C++ side that views use besides the channel's members.
class ExcelApplication : public TableObject<ExcelApplication> {
 public:
  ExcelApplication();
  ~ExcelApplication() override;
  static std::span<const Member<ExcelApplication>> members();

  // Open workbooks in the order they were opened; the active one is the last activated.
  const std::vector<std::shared_ptr<OpenBook>>& books() const { return books_; }
  std::shared_ptr<OpenBook> activeBook() const;
  void activate(const std::shared_ptr<OpenBook>& book);
  bool visible() const { return visible_; }
  bool hasQuit() const { return quit_; }
  bool displayAlerts() const { return displayAlerts_; }

  // Saves a workbook under a path (UTF-8), asking before replacing another file when alerts
  // are on and ask is true; throws ServerFault on failure, the old file intact.
  void saveAs(OpenBook& book, const std::string& path, bool ask = true);
  // Closes a workbook; with alerts on a changed one asks whether to save it first.
  void close(const std::shared_ptr<OpenBook>& book, int saveChanges /* -1 ask, 0 no, 1 yes */);
  // Quits: every workbook closed as Close with the question, the view closed.
  void doQuit();
  // The view closed the window: the application goes invisible (scripts keep their handles).
  void viewClosed() { visible_ = false; }

  // The members' state, set through the channel.
  void setVisible(bool on);
  void setDisplayAlerts(bool on) { displayAlerts_ = on; }
  std::shared_ptr<OpenBook> addBook();
  std::shared_ptr<OpenBook> openBook(const std::string& path);
  void touched(OpenBook& book);

 private:
  std::vector<std::shared_ptr<OpenBook>> books_;
  std::shared_ptr<OpenBook> active_;
  int newBooks_ = 0;
  bool visible_ = false;
  bool displayAlerts_ = true;
  bool quit_ = false;
};

engine::DispatchPtr makeExcelApplication();

}  // namespace kv::lib::servers
