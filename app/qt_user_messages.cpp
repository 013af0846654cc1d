#include "app/qt_user_messages.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "app/core/ui_texts.h"
#include "app/main_window.h"

namespace kv::app {
namespace {

using kv::lib::Answer;
using kv::lib::MessageIcon;
using kv::lib::QuestionButtons;

QMessageBox::Icon iconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QWidget* owner() {
  return QApplication::activeWindow();
}

QString caption() {
  const QWidget* window = owner();
  return window ? window->window()->windowTitle() : toQt(text::kCaption);
}

}  // namespace

void QtUserMessages::show(std::string_view text, MessageIcon icon) {
  QMessageBox box(iconOf(icon), caption(), toQt(text), QMessageBox::Ok, owner());
  box.exec();
}

Answer QtUserMessages::ask(std::string_view text, QuestionButtons buttons) {
  QMessageBox::StandardButtons shown = QMessageBox::Ok | QMessageBox::Cancel;
  if (buttons == QuestionButtons::YesNo) shown = QMessageBox::Yes | QMessageBox::No;
  if (buttons == QuestionButtons::YesNoCancel)
    shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox box(QMessageBox::Question, caption(), toQt(text), shown, owner());
  switch (box.exec()) {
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

std::optional<std::string> QtUserMessages::input(std::string_view caption, std::string_view prompt,
                                                 std::string_view value) {
  bool ok = false;
  const QString text = QInputDialog::getText(owner(), toQt(caption), toQt(prompt),
                                             QLineEdit::Normal, toQt(value), &ok);
  if (!ok) return std::nullopt;
  return fromQt(text);
}

}  // namespace kv::app
