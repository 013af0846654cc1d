/*
 * Builds a line edit beside two stacked, auto-repeating arrow buttons, each click stepping the
 * number in the text by one. The line edit's textChanged is forwarded as the widget's own signal,
 * so handlers see every raw text.
 */
#include "library/dialogs/spin_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::lib::dialogs {

SpinEdit::SpinEdit(QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
  edit_->setObjectName("Edit");
  up_->setObjectName("Up");
  down_->setObjectName("Down");
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    // Holding an arrow repeats its clicks, and each click steps once.
    b->setAutoRepeat(true);
    b->setFixedSize(16, 11);
  }
  auto* arrows = new QVBoxLayout;
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  arrows->addWidget(up_);
  arrows->addWidget(down_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  row->addWidget(edit_);
  row->addLayout(arrows);
  connect(up_, &QToolButton::clicked, this, [this] { step(1); });
  connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
  connect(edit_, &QLineEdit::textChanged, this, &SpinEdit::textChanged);
}

QString SpinEdit::text() const {
  return edit_->text();
}

void SpinEdit::setText(const QString& text) {
  edit_->setText(text);
}

void SpinEdit::step(int delta) {
  bool ok = false;
  // The text is trimmed before it is read as a whole number, so " 5 " stepped down gives "4" and
  // "abc" stepped up gives "1"; the new text fires textChanged.
  const qlonglong n = edit_->text().trimmed().toLongLong(&ok);
  edit_->setText(QString::number((ok ? n : 0) + delta));
}

}  // namespace kv::lib::dialogs
