/*
 * Maps the library's icon kinds and button sets onto QMessageBox through tables indexed by each
 * enum's value, and runs every box through runModal. The free functions take their owner and
 * caption as arguments. QtUserMessages supplies the active window as owner and that window's
 * top-level title as caption, or the program's caption when no window is active. input runs a
 * text-mode QInputDialog and returns nullopt unless it is accepted.
 */
#include "app/qt_user_messages.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <array>

#include "app/core/ui_texts.h"
#include "library/dialogs/modal.h"
#include "platform/qt_text.h"

namespace kv::app {
namespace {

using kv::lib::Answer;
using kv::lib::MessageIcon;
using kv::lib::QuestionButtons;

// ORDER: MessageIcon.
constexpr std::array<QMessageBox::Icon, 5> kIcons{{
    QMessageBox::NoIcon,       // None
    QMessageBox::Information,  // Information
    QMessageBox::Warning,      // Warning
    QMessageBox::Critical,     // Error
    QMessageBox::Question,     // Question
}};

// ORDER: QuestionButtons.
constexpr std::array<QMessageBox::StandardButtons, 3> kQuestionButtons{{
    QMessageBox::Ok | QMessageBox::Cancel,                     // OkCancel
    QMessageBox::Yes | QMessageBox::No,                        // YesNo
    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,  // YesNoCancel
}};

// Null when none of the application's windows is active, and the boxes then have no parent.
QWidget* owner() {
  return QApplication::activeWindow();
}

QString caption() {
  const QWidget* window = owner();
  // window() climbs to the top-level window, so a dialog's inner widget being active still gives
  // its window's title.
  return window ? window->window()->windowTitle() : toQt(text::kCaption);
}

}  // namespace

void ShowMessageBox(QWidget* owner, const QString& caption, std::string_view text,
                    MessageIcon icon) {
  // The enum value indexes kIcons directly, so MessageIcon and the table must keep the same order
  // and length.
  QMessageBox box(kIcons[static_cast<std::size_t>(icon)], caption, toQt(text), QMessageBox::Ok,
                  owner);
  lib::dialogs::runModal(box);
}

Answer AskQuestionBox(QWidget* owner, const QString& caption, std::string_view text,
                      QuestionButtons buttons) {
  QMessageBox box(QMessageBox::Question, caption, toQt(text),
                  kQuestionButtons[static_cast<std::size_t>(buttons)], owner);
  // Any result other than Ok, Yes or No, such as closing the box, becomes Cancel. For YesNo, which
  // has no Cancel button, it becomes No.
  switch (lib::dialogs::runModal(box)) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return buttons == QuestionButtons::YesNo ? Answer::No : Answer::Cancel;
  }
}

void QtUserMessages::show(std::string_view text, MessageIcon icon) {
  ShowMessageBox(owner(), caption(), text, icon);
}

Answer QtUserMessages::ask(std::string_view text, QuestionButtons buttons) {
  return AskQuestionBox(owner(), caption(), text, buttons);
}

std::optional<std::string> QtUserMessages::input(std::string_view caption, std::string_view prompt,
                                                 std::string_view value) {
  QInputDialog dialog(owner());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(toQt(caption));
  dialog.setLabelText(toQt(prompt));
  dialog.setTextValue(toQt(value));
  if (lib::dialogs::runModal(dialog) != QDialog::Accepted) return std::nullopt;
  // Only an accepted dialog returns text, and the result may be empty.
  return fromQt(dialog.textValue());
}

}  // namespace kv::app
