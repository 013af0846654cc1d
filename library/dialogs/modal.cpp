#include "library/dialogs/modal.h"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <iostream>
#include <utility>

namespace kv::lib::dialogs {
namespace {

ModalHandler& installed() {
  static ModalHandler handler;
  return handler;
}

// One line: the box's line breaks become blanks.
std::string oneLine(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text.toStdString();
}

QString textOf(const QDialog& dialog) {
  if (const auto* box = qobject_cast<const QMessageBox*>(&dialog)) return box->text();
  if (const auto* input = qobject_cast<const QInputDialog*>(&dialog)) return input->labelText();
  if (const auto* files = qobject_cast<const QFileDialog*>(&dialog))
    return files->directory().absolutePath();
  for (const QLabel* label : dialog.findChildren<const QLabel*>())
    if (!label->text().isEmpty()) return label->text();
  return {};
}

}  // namespace

ModalHandler setModalHandler(ModalHandler handler) {
  return std::exchange(installed(), std::move(handler));
}

bool hasDisplay() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int execModal(QDialog& dialog) {
  return dialog.exec();
}

std::string headlessReport(const QDialog& dialog) {
  return oneLine(dialog.windowTitle()) + '\n' + oneLine(textOf(dialog)) + '\n';
}

int runModal(QDialog& dialog) {
  // A copy: the handler may open a nested form, which runs through the same hook.
  const ModalHandler handler = installed();
  if (handler) return handler(dialog);
  if (hasDisplay()) return dialog.exec();
  std::cerr << headlessReport(dialog) << std::flush;
  return QDialog::Rejected;
}

}  // namespace kv::lib::dialogs
