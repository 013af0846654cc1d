/*
 * Builds the default prompts once, as a function-local static, and hands out a reference to them,
 * so a caller can replace any of the three handlers before use. Messages use a plain box titled
 * with the application name, and errors a critical box over the active window.
 */
#include "prompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace testclient {

Prompts& prompts() {
  static Prompts p{
      [](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text,
                        QMessageBox::Ok);
        box.exec();
      },
      [](const QString& text) {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
      },
      [](const QString& caption, const QString& prompt,
         const QString& proposal) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                     QLineEdit::Normal, proposal, &ok);
        // Only Cancel gives nothing; an empty answer on OK is still an answer.
        if (!ok) return std::nullopt;
        return answer;
      },
  };
  return p;
}

}  // namespace testclient
