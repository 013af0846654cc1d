// A line edit with up and down arrows that keeps whatever text is typed: the arrows step the
// number it holds (a text that is not a number steps from 0), and handlers read the raw text.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kv::lib::dialogs {

class SpinEdit : public QWidget {
  Q_OBJECT
 public:
  explicit SpinEdit(QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  // The arrows' step; no limits.
  void step(int delta);
  QLineEdit* lineEdit() const { return edit_; }

 signals:
  void textChanged(const QString& text);

 private:
  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace kv::lib::dialogs
