// The text viewer form "Текст": a text to read, or to edit, load, save and copy, as the
// option lines of the caller set it up (library/desktop/viewers.h prepares the TextViewerState).
#pragma once

#include <QDialog>
#include <QPlainTextEdit>

#include "library/desktop/viewers.h"

class QCheckBox;
class QColorDialog;
class QFileDialog;
class QFontDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kv::lib::dialogs {

// The text control: Enter closes the form with OK while OK is the default button and types a
// line break otherwise.
class ViewerTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  using QPlainTextEdit::QPlainTextEdit;
  bool enterCloses = true;

 signals:
  void enterPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TDlg_TextView : public QDialog {
  Q_OBJECT
 public:
  explicit TDlg_TextView(QWidget* parent = nullptr);

  void load(const TextViewerState& state);
  // The text and the dialogs' file names into the state.
  void store(TextViewerState& state) const;

  // The commands of the speed buttons.
  void newText();
  void takeFromClipboard();
  void loadFromFile();
  void chooseFont();
  void copyToClipboard();
  void saveToFile();
  void chooseBackground();

 private:
  void applyState();  // the edit mode, default button and scroll bars of state_
  void setScroll(int item);
  std::vector<std::string> lines() const;
  void setLines(const std::vector<std::string>& lines);

  TextViewerState state_;
  QLabel* Label_Head;
  ViewerTextEdit* RE_Text;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QCheckBox* CB_Edition;
  QToolButton* SpeedButton[7];
  QCheckBox* CB_YesWordWrap;
  QGroupBox* RG_Scroll;
  QRadioButton* RG_Items[4];
  QFontDialog* FD;
  QColorDialog* CD;
  QFileDialog* OD;
  QFileDialog* SD;
};

}  // namespace kv::lib::dialogs
