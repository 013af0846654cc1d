#include "app/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace kv::app {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  // The layout gives the width; the text asks for none beyond a few characters.
  setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
  setWordWrap(false);
}

void ElidedLabel::setText(const QString& text) {
  QLabel::setText(text);
  refreshToolTip();
}

void ElidedLabel::setHint(const QString& hint) {
  hint_ = hint;
  refreshToolTip();
}

bool ElidedLabel::elided() const {
  return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize ElidedLabel::sizeHint() const {
  const QSize whole = QLabel::sizeHint();
  return {std::min(whole.width(), minimumSizeHint().width() * 4), whole.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
  const QSize whole = QLabel::minimumSizeHint();
  const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
  return {std::min(whole.width(), fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + margins),
          whole.height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  if (!elided()) return QLabel::paintEvent(event);
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  // Cut, the text starts at the left whatever the alignment, so its beginning shows.
  const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
  style()->drawItemText(&painter, area, static_cast<int>(Qt::AlignLeft | vertical), palette(),
                        isEnabled(), shown, foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refreshToolTip();
}

void ElidedLabel::refreshToolTip() {
  QString tip = hint_;
  if (elided()) tip = hint_.isEmpty() ? text() : text() + QLatin1Char('\n') + hint_;
  QLabel::setToolTip(tip);
}

}  // namespace kv::app
