// The import settings dialog "Диалог выбора Excel-файла и настройки для импорта из него ...":
// the Qt face of lib::ExcelOpenDialog (library/sheets/excel_import.h). Every control carries the
// form's name as its object name; each handler takes the controls into the logic, runs it
// and shows the result, so the logic's rules and colours are what the user sees. Made once at
// start and kept for the run, so the field grid keeps its rows between calls.
#pragma once

#include <QDialog>

#include "library/sheets/excel_import.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace kv::lib::dialogs {

class SpinEdit;

class TDlg_Excel_Open : public QDialog, public ExcelOpenDialog {
  Q_OBJECT
 public:
  explicit TDlg_Excel_Open(QWidget* parent = nullptr);
  ~TDlg_Excel_Open() override;

  // The controls into the logic, and the logic into the controls.
  void take();
  void showState();

 protected:
  bool RunModal() override;
  std::optional<std::string> PickFile(std::string_view start) override;
  void Refresh() override { showState(); }

 private:
  // Runs a handler of the logic between take() and showState().
  void handle(void (ExcelOpenDialog::*handler)());

  QLineEdit* Edit_Excel_FN_;
  QToolButton* SpeedButton4;
  QToolButton* SpeedButton5;
  QToolButton* SpeedButton1;
  SpinEdit* SE_ListNum_;
  QLabel* ListExcel_Name_;
  SpinEdit* SE_ROW_1_;
  SpinEdit* SE_ROW_2_;
  SpinEdit* SE_COL_1_;
  SpinEdit* SE_COL_2_;
  SpinEdit* SE_Row_0_;
  QToolButton* SpeedButton6;
  QLineEdit* Edit_KeyField_;
  QTableWidget* SG_Fields_;
  QToolButton* SpeedButton2;
  QToolButton* SpeedButton3;
  QToolButton* SpeedButton7;
  QCheckBox* Yes_Insert_;
  QCheckBox* Yes_UpDate_;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QCheckBox* CB_YesCloseExcel_;
  bool syncing_ = false;  // showState() is writing the controls: their signals are not handlers
};

}  // namespace kv::lib::dialogs
