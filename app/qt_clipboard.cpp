#include "app/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/cp1251.h"

namespace kv::app {

namespace {
QClipboard* board() {
  return QGuiApplication::clipboard();
}
}  // namespace

bool QtClipboard::hasText() const {
  const QMimeData* data = board() ? board()->mimeData() : nullptr;
  return data && data->hasText();
}

std::string QtClipboard::text() const {
  if (!board()) return {};
  return cp1251::fromUtf16(board()->text().toStdU16String());
}

void QtClipboard::setText(std::string_view text) {
  if (!board()) return;
  const std::u16string wide = cp1251::toUtf16(text);
  board()->setText(QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())));
}

void QtClipboard::clear() {
  if (board()) board()->clear();
}

}  // namespace kv::app
