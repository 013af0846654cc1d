// The grid viewer form "Таблица": its own copy of a string grid with column-width tools, the
// current record as a list, and the export dialog (library/desktop/viewers.h prepares the state).
#pragma once

#include <QDialog>

#include "library/desktop/viewers.h"

class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kv::lib::dialogs {

class SpinEdit;

class TDlgView_StringGrid_0 : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgView_StringGrid_0(QWidget* parent = nullptr);

  void load(const GridViewerState& state);
  void store(GridViewerState& state) const;

  // The commands of the menus.
  void autoFormat();
  void fixedWidths();
  void exportInteractive();
  void showRecord();

 private:
  void showGrid();    // the model's cells, sizes and current cell into the table
  void showWidths();  // the model's column widths and row height
  void takeMemos();

  GridViewerState state_;
  QMenuBar* menuBar_;
  QLabel* Label_Head;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPlainTextEdit* Memo_1;
  QPlainTextEdit* Memo_2;
  QTableWidget* StringGrid;
  QLabel* Label_CountRec;
  QCheckBox* CB_Yes_COL_DispW;
  SpinEdit* SE_COL_DispW;
  QLabel* Label1;
  QMenu* PopupMenu;
};

}  // namespace kv::lib::dialogs
