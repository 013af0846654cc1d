// Page 2 of the main window: conversion of a number through the tree of conversion
// expressions, with the user's conversion script compiled at each entry, rounding, the
// clipboard and its watch.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/conversion.h"
#include "library/files/ini_file.h"

class QCheckBox;
class QLabel;

namespace kv::app {
class ElidedLabel;
}
class QLineEdit;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv::app {

class CalculatorEngine;

class ConvertPage : public QWidget {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<void(std::string_view)> showMessage;
    std::function<void(std::string_view)> showError;  // an exception's message
    std::function<bool(std::string_view)> confirm;    // OK
    std::function<void()> pumpMessages;
    std::function<std::string()> nowText;  // the template's date
  };
  // loadFunc: the load option of the settings page (kept by the window).
  ConvertPage(std::string programDir, CalculatorEngine& engine, QCheckBox* loadFunc, Hooks hooks,
              QWidget* parent = nullptr);
  ~ConvertPage() override;

  // The page was entered (the notebook's change to this page). Nothing while the engine is
  // busy.
  void TN1Change();
  // The first tick's steps: the tree and its selection without compiling, then the options.
  void FirstTickTree();
  void FirstTickOptions(bool yesClipboard, bool yesRound, const std::string& precision);
  // The close's UM keys.
  void SaveAtClose(lib::IniWrites& writes);

  void SB_Calc_UMClick();  // convert (button, double click on the tree, F2)
  void Timer2Timer();

  // The precision field's text and whether it holds a number.
  std::string precisionText() const;

  QTimer Timer2;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Convert(bool fromWatch);
  void clearTree(std::string_view firstNode);
  void loadTree(const std::string& fileName);
  void restoreSelection();
  std::optional<SelectedNode> selectedNode() const;
  ConvertFields fields() const;
  void showFields(const ConvertFields& f);
  ConvertHooks convertHooks();
  void SE_UM_PrecisExit();
  void copyAll(QLineEdit* edit);
  std::string iniName() const;

  std::string programDir_;
  CalculatorEngine& engine_;
  QCheckBox* CB_UM_YesLoadFunc;
  Hooks hooks_;
  WatchedClipboard clipboard_;

  ElidedLabel* Label_UM_FuncName = nullptr;
  QLineEdit* Edit_UM_X = nullptr;
  QToolButton* SB_Calc_UM = nullptr;
  QLineEdit* Edit_UM_Res = nullptr;
  QCheckBox* CB_UM_YesRound = nullptr;
  QSpinBox* SE_UM_Precis = nullptr;
  QLabel* Label1 = nullptr;
  QCheckBox* CB_UM_YesClipboard = nullptr;
  QCheckBox* CB_UM_YesClipboard_Auto = nullptr;
  QTreeWidget* TV_Func_UM = nullptr;
};

}  // namespace kv::app
