// A one-line label whose text never widens its window: a text longer than the label is shown
// cut with an ellipsis, and the whole text is its tooltip (after the label's own hint, which
// is the tooltip while the text fits), wrapped within the label's screen. text() stays the
// whole text.
#pragma once

#include <QLabel>

class QFontMetrics;

namespace kv::app {

// The text broken into lines of at most width pixels in that font: after the last blank that
// fits, or inside a word longer than a line; its own line breaks stay. Past maxLines the last
// line is an ellipsis.
QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int width, int maxLines);

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  // QLabel's setText and setToolTip hidden, so that the tooltip follows the text.
  void setText(const QString& text);
  void setHint(const QString& hint);
  bool elided() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The text's beginning one character longer than the label has pixels: no character shown
  // is narrower than a pixel, so this part decides the cut, and a text of megabytes costs no
  // more to measure than one that fills the label.
  QString visiblePart() const;
  // The margins' width, and the height of one line with its margins.
  QSize lineHint() const;
  void refreshToolTip();
  QString hint_;
};

}  // namespace kv::app
