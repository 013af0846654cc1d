// Where a visible spreadsheet application shows: one installed view (the program's sheet
// window, library/dialogs/sheet_window). The view keeps a reference to each application it
// shows until the user closes its window, so what a script handed to the user stays.
// Without a view (tests, the command-line runner) nothing shows and every question is
// answered No, which leaves files as they are.
#pragma once

#include <string_view>

#include "platform/sheets/workbook.h"

namespace kv::lib::servers {

class ExcelApplication;

class SheetView {
 public:
  virtual ~SheetView() = default;
  // The application became visible: show its window (again).
  virtual void show(ExcelApplication& app) = 0;
  // The application quit or went invisible: close its window.
  virtual void hide(ExcelApplication& app) = 0;
  // Its workbooks changed: repaint when convenient.
  virtual void changed(ExcelApplication& app) = 0;
  // A question of the application (CP1251 text); true for Yes.
  virtual bool askYesNo(ExcelApplication& app, std::string_view text) = 0;
  // The width of a text as a cell shows it in the font, in column-width units with the cell's
  // margins (how AutoFit sizes columns where fonts can be measured).
  virtual double textWidth(std::string_view shownUtf8, const sheets::Font& font) = 0;
};

// Installs the view; nullptr removes it.
void setSheetView(SheetView* view);
SheetView* sheetView();

}  // namespace kv::lib::servers
