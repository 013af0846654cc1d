/*
 * Small helpers the Widgets forms share, converting between CP1251 strings and Qt text through
 * toQt and fromQt.
 */
#include "library/dialogs/form_widgets.h"

#include <QFont>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/sheets/string_grid.h"
#include "platform/line_list.h"

namespace kv::lib::dialogs {

QFont toQFont(const GridFont& font) {
  QFont f(toQt(font.name), font.size);
  f.setBold(font.bold);
  f.setItalic(font.italic);
  return f;
}

// An empty memo gives an empty vector rather than one empty line; any other text is split by
// LineList.
std::vector<std::string> linesOf(const QPlainTextEdit& memo) {
  const QString text = memo.toPlainText();
  if (text.isEmpty()) return {};
  LineList list;
  list.setText(fromQt(text));
  return list.lines();
}

// Lines are joined with '\n' only between them, so {"a","b"} shows as "a\nb" and an empty vector
// clears the memo.
void setLines(QPlainTextEdit& memo, const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  memo.setPlainText(toQt(text));
}

QToolButton* speedButton(QWidget* parent, const char* name, std::string_view hint,
                         QStyle::StandardPixmap icon, const char* caption) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(toQt(hint));
  // A given caption replaces the icon, and the icon argument is then ignored.
  if (caption)
    b->setText(QString::fromLatin1(caption));
  else
    b->setIcon(parent->style()->standardIcon(icon));
  return b;
}

QGroupBox* box(std::string_view title, QWidget* inside, QWidget* parent) {
  auto* b = new QGroupBox(toQt(title), parent);
  auto* l = new QVBoxLayout(b);
  l->setContentsMargins(4, 4, 4, 4);
  l->addWidget(inside);
  return b;
}

}  // namespace kv::lib::dialogs
