// The window of a visible spreadsheet application (library/servers): its workbooks, one tab
// per sheet, the cells with their formats (fonts, colours, fills, borders, alignment, widths
// and heights) and pictures, and Save As. A cell edited in place is entered as typed, as a
// text written to its Value is, into the workbook itself, so a save keeps it. The window
// holds its application until the user closes it, so what a script handed over stays; a
// script's Quit closes it. Shown while a modal dialog runs, the window is made that dialog's
// child window, so it stays usable beside it.
//
//   installQtSheetView();        // the program, once: visible applications show here
//   ...
//   removeQtSheetView();         // closes every window
#pragma once

#include <QWidget>
#include <memory>

#include "engine/runtime/values/refcounted.h"
#include "library/servers/excel_server.h"

class QComboBox;
class QTabBar;
class QTableView;

namespace kv::lib::dialogs {

class SheetModel;

class SheetWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SheetWindow(servers::ExcelApplication& app, QWidget* parent = nullptr);
  ~SheetWindow() override;

  servers::ExcelApplication& application() const { return *app_; }
  // Shows the application's workbooks as they are now.
  void refresh();
  // A refresh when the event loop next runs (changes come cell by cell).
  void scheduleRefresh();
  // Saves the shown workbook; false, after a message, when it failed.
  bool saveShownAs(const QString& path);
  // Closes without the questions of a user's close (the application quit).
  void closeQuietly();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void showBook(int index);
  void showSheet(int index);
  void saveAsDialog();

  engine::IntrusivePtr<servers::ExcelApplication> app_;
  QComboBox* books_;
  QTabBar* tabs_;
  QTableView* table_;
  SheetModel* model_;
  bool refreshPending_ = false;
  bool quiet_ = false;
};

// Installs the view of the spreadsheet servers over these windows; removing closes them.
void installQtSheetView();
void removeQtSheetView();
// The window of an application, nullptr when it shows none.
SheetWindow* sheetWindowOf(const servers::ExcelApplication& app);

}  // namespace kv::lib::dialogs
