// What the forms share at the Widgets edge: a memo's lines, the toolbar's speed buttons, a
// titled frame.
// The text crossing itself is platform/qt_text.h.
#pragma once

#include <QStyle>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt_text.h"

class QFont;
class QGroupBox;
class QPlainTextEdit;
class QToolButton;
class QWidget;

namespace kv::lib {
struct GridFont;
}

namespace kv::lib::dialogs {

// The memo's text as CP1251 lines, split as a line list splits it; none for an empty memo.
std::vector<std::string> linesOf(const QPlainTextEdit& memo);
// Shows the lines one below the other, with no empty line after the last.
void setLines(QPlainTextEdit& memo, const std::vector<std::string>& lines);

// A toolbar button with its object name and hint, showing the style's icon, or the Latin
// caption when one is given in its place.
QToolButton* speedButton(QWidget* parent, const char* name, std::string_view hint,
                         QStyle::StandardPixmap icon, const char* caption = nullptr);

// The grid's font as Qt draws it.
QFont toQFont(const GridFont& font);

// A titled frame around one widget.
QGroupBox* box(std::string_view title, QWidget* inside, QWidget* parent);

}  // namespace kv::lib::dialogs
