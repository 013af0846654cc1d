// The list viewer form "Список": a list of lines to look at, copy or pick one from. It shows a
// ListViewerState and gives back the selected line; the steps around it are the library's.
#pragma once

#include <QDialog>

#include "library/desktop/viewers.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kv::lib::dialogs {

class TDlgView_List_1 : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgView_List_1(QWidget* parent = nullptr);

  void load(const ListViewerState& state);
  // The selected line (-1 for none) into state.selected.
  void store(ListViewerState& state) const;
  // "Copy": every line on the clipboard as text, through RE_Buf.
  void copyAll();

 private:
  QLabel* LabelHead;
  QLabel* Label_Count;
  QListWidget* ListView;
  QPlainTextEdit* RE_Buf;
  QToolButton* SpeedButton2;
  QPushButton* OKButton;
  QPushButton* CancelButton;
  QPushButton* SpeedButton1;
};

}  // namespace kv::lib::dialogs
