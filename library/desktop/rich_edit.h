// Caret helpers for the rich-text views of the application (the message window, the help
// browser). The library knows such a view only through this interface; the application
// implements it over its text widget.
#pragma once

namespace kv::lib {

class RichEditView {
 public:
  struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  virtual ~RichEditView() = default;
  virtual int lineCount() const = 0;
  // Character index of the first character of a line (0-based), and the line's length.
  virtual int lineStart(int line) const = 0;
  virtual int lineLength(int line) const = 0;
  virtual void select(int start, int length) = 0;
  virtual void scrollCaretIntoView() = 0;
  // The rectangle the text is laid out in, and the line under a point of it.
  virtual Rect formattingRect() const = 0;
  virtual int lineAtPoint(int x, int y) const = 0;
};

// Selects, from character Offset of line NumLine (from 0), as many characters as the line
// has, and scrolls the caret into view. A line that does not exist changes nothing.
void RichEdit_GoToLine(RichEditView& RichEdit, int NumLine, int Offset);
// The last line that is visible: the one under the point one pixel right of the left edge
// and two pixels above the bottom edge of the formatting rectangle.
int RichEdit_GetLastVisibleLine(const RichEditView& RichEdit);

}  // namespace kv::lib
