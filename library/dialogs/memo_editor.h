// The memo editor "Содержание MEMO-поля": a memo field's text, read-only or editable, with
// copy and paste through the clipboard.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QKeyEvent;

namespace kv::lib::dialogs {

class TDlg_EditMemo : public QDialog {
  Q_OBJECT
 public:
  explicit TDlg_EditMemo(QWidget* parent = nullptr);
  bool Execute(const std::string& Text, bool ReadOnly);
  std::string text() const;  // INFO's lines

  void copyToClipboard();
  void pasteFromClipboard();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPlainTextEdit* INFO;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QPushButton* OKButton;
  QPushButton* Button1;
};

}  // namespace kv::lib::dialogs
