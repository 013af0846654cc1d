// The about box: the program's icon, name, version, maker, web address and a short
// description with the credits of the libraries this build links.
#pragma once

#include <QDialog>
#include <QIcon>
#include <functional>
#include <string_view>

class QLabel;

namespace kv::app {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QLabel* Version = nullptr;  // design text "Версия 1.00 от 25.01.2007"
  QLabel* Label3 = nullptr;   // the web address

  // Opens the web address (DOC_OpenHTML with NrErr 1 and show command 5); tests replace it.
  std::function<void(std::string_view address)> openAddress;
  void Label3Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The program's icon, drawn for it: also the windows' icon.
QIcon programIcon();

}  // namespace kv::app
