#include "app/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace kv::app {

namespace {

// Room a tooltip takes beside its text (its frame and margins), and its distance from the
// screen's edges.
constexpr int kTipAllowance = 32;

}  // namespace

QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int width, int maxLines) {
  width = std::max(width, metrics.horizontalAdvance(QLatin1Char('W')));
  QStringList lines;
  const auto add = [&](QString line) {
    if (lines.size() < maxLines) lines << std::move(line);
  };
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    qsizetype start = 0;
    do {
      // The longest run from start that fits, and its last blank.
      int used = 0;
      qsizetype end = start, blank = -1;
      while (end < paragraph.size()) {
        const int w = metrics.horizontalAdvance(paragraph[end]);
        if (used + w > width && end > start) break;
        used += w;
        if (paragraph[end] == QLatin1Char(' ')) blank = end;
        ++end;
      }
      if (end < paragraph.size() && blank > start) end = blank + 1;
      add(paragraph.mid(start, end - start));
      start = end;
    } while (start < paragraph.size() && lines.size() < maxLines);
    if (lines.size() >= maxLines) break;
  }
  // The whole text did not fit: the last line says so.
  if (lines.size() >= maxLines && lines.join(QLatin1Char('\n')).size() < text.size())
    lines.back() = QString(QChar(0x2026));
  return lines.join(QLatin1Char('\n'));
}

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
  if (elided()) {
    // Qt does not wrap a plain tooltip: a long text would run past the screen's edge.
    QString whole = text();
    if (const QScreen* s = screen()) {
      const QRect area = s->availableGeometry();
      const QFontMetrics metrics(QToolTip::font());
      whole =
          WrapToWidth(whole, metrics, area.width() - 2 * kTipAllowance,
                      std::max(1, (area.height() - 2 * kTipAllowance) / metrics.lineSpacing() - 1));
    }
    tip = hint_.isEmpty() ? whole : whole + QLatin1Char('\n') + hint_;
  }
  QLabel::setToolTip(tip);
}

}  // namespace kv::app
