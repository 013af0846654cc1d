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

QString ElidedLabel::visiblePart() const {
  return text().left(std::max(contentsRect().width(), 0) + 1);
}

bool ElidedLabel::elided() const {
  const QString part = visiblePart();
  return part.size() < text().size() ||
         fontMetrics().horizontalAdvance(part) > contentsRect().width();
}

namespace {

// A text longer than this is wider than any hint below: its whole is never laid out for one
// (a settings value of megabytes would take seconds).
constexpr qsizetype kMeasuredChars = 4096;

}  // namespace

QSize ElidedLabel::lineHint() const {
  const QMargins m = contentsMargins();
  return {m.left() + m.right() + 2 * margin(),
          fontMetrics().height() + m.top() + m.bottom() + 2 * margin()};
}

QSize ElidedLabel::sizeHint() const {
  if (text().size() > kMeasuredChars) return {minimumSizeHint().width() * 4, lineHint().height()};
  const QSize whole = QLabel::sizeHint();
  return {std::min(whole.width(), minimumSizeHint().width() * 4), whole.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
  const int least = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + lineHint().width();
  if (text().size() > kMeasuredChars) return {least, lineHint().height()};
  const QSize whole = QLabel::minimumSizeHint();
  return {std::min(whole.width(), least), whole.height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  if (!elided()) return QLabel::paintEvent(event);
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const QString shown = fontMetrics().elidedText(visiblePart(), Qt::ElideRight, area.width());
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
