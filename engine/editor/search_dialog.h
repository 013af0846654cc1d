// The editor's small search dialog: one text field, "Search" and "Cancel".
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::editor {

class TfsSynMemoSearch : public QDialog {
  Q_OBJECT
 public:
  explicit TfsSynMemoSearch(QWidget* parent = nullptr);

  QLineEdit* Edit1() const { return edit1_; }

 private:
  QLabel* label1_;
  QLineEdit* edit1_;
  QPushButton* search_;
  QPushButton* button1_;
};

}  // namespace kv::editor
