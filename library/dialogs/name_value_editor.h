// The name=value editor "Ввод информации в список": a two-column grid of a list's names and
// their values.
#pragma once

#include <QDialog>
#include <string>

#include "platform/line_list.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace kv::lib::dialogs {

class TDlg_Input_In_List : public QDialog {
  Q_OBJECT
 public:
  explicit TDlg_Input_In_List(QWidget* parent = nullptr);
  QLabel* Label_Head;
  QLabel* Label_Head2;
  QTableWidget* SG_Info;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QToolButton* SB_Resize;
  void resetGrid();
  void autoResize();
};

// Edits List's name=value lines on the form; True on OK, List then holds the named rows with
// a value.
bool InputInList(TDlg_Input_In_List& Dialog, const std::string& Caption, const std::string& Head,
                 const std::string& Head2, LineList* List);

}  // namespace kv::lib::dialogs
