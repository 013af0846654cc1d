// The help browser "Элементы языка скриптов": the names of the script language beside their
// description, read from the program's help files (app/core/help_index.h holds the model and
// its commands). Made once at start and opened modally by F1, Ctrl+F1 and SpeedButton7.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>
#include <string_view>

#include "app/core/help_index.h"
#include "library/dialogs/modal.h"

class QAction;
class QListWidget;
class QMenu;
class QPlainTextEdit;

namespace kv::app {

class TDlg_ListFunc_Scripts : public QDialog {
  Q_OBJECT

 public:
  // The help files are read from programDir when it holds them, else from shippedDir.
  TDlg_ListFunc_Scripts(std::string programDir, std::string shippedDir, QWidget* parent = nullptr);

  // True when closed with OK.
  bool Execute(std::string_view SearchText);

  HelpBrowser& model() { return model_; }
  // The modal run; tests replace it to act on the open window and close it.
  std::function<int(QDialog&)> runModal = [](QDialog& d) { return lib::dialogs::runModal(d); };

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the model's state: the list's selection, the description's selection and
  // scrolling, the pane with the focus and the pop-up's items.
  void refresh();
  // The same, painted at once (before a question about the hit shown).
  void present();
  void command(const std::function<void()>& run);

  std::string programDir_;
  std::string shippedDir_;
  HelpBrowser model_;
  QListWidget* ListFunc = nullptr;
  QPlainTextEdit* RE_Func = nullptr;
  QMenu* menu_ = nullptr;
  QAction* N2 = nullptr;  // "совпадение"
  QAction* N5 = nullptr;  // "в списке ..."
  QTimer Timer1;
  bool syncing_ = false;
};

}  // namespace kv::app
