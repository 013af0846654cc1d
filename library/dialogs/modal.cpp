#include "library/dialogs/modal.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>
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

// The width no layout may go below: the caption's, so that the title bar shows it whole.
class CaptionSpacer : public QSpacerItem {
 public:
  explicit CaptionSpacer(int width) : QSpacerItem(width, 0, QSizePolicy::Fixed) {}
};

}  // namespace

int captionWidth(const QString& caption) {
  // Title bars write their caption in bold, beside the window's icon and its buttons.
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarFurniture;
}

void fitCaption(QDialog& dialog) {
  int width = captionWidth(dialog.windowTitle());
  if (const QScreen* screen = dialog.screen())
    width = std::min(width, screen->availableGeometry().width());
  // An input box builds its layout when first asked for its size.
  (void)dialog.minimumSizeHint();
  QLayout* layout = dialog.layout();
  if (!layout) {
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), width));
    return;
  }
  // A spacer in the layout: boxes that size themselves from it (a message box fixes its size,
  // an input box sets its minimum from its layout) take the width too.
  const QMargins margins = layout->contentsMargins();
  const int inner = std::max(0, width - margins.left() - margins.right());
  for (int i = 0; i < layout->count(); ++i) {
    if (auto* spacer = dynamic_cast<CaptionSpacer*>(layout->itemAt(i))) {
      spacer->changeSize(inner, 0, QSizePolicy::Fixed);
      layout->invalidate();
      return;
    }
  }
  if (auto* grid = qobject_cast<QGridLayout*>(layout))
    grid->addItem(new CaptionSpacer(inner), grid->rowCount(), 0, 1,
                  std::max(1, grid->columnCount()));
  else
    layout->addItem(new CaptionSpacer(inner));
  layout->invalidate();
}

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
  fitCaption(dialog);
  // A copy: the handler may open a nested form, which runs through the same hook.
  const ModalHandler handler = installed();
  if (handler) return handler(dialog);
  if (hasDisplay()) return dialog.exec();
  std::cerr << headlessReport(dialog) << std::flush;
  return QDialog::Rejected;
}

}  // namespace kv::lib::dialogs
