/*
 * Implements both caret helpers purely through the RichEditView interface, so any widget that
 * implements it gets line selection and last-visible-line lookup.
 */
#include "library/desktop/rich_edit.h"

namespace kv::lib {

void RichEdit_GoToLine(RichEditView& RichEdit, int NumLine, int Offset) {
  if (NumLine < 0 || NumLine >= RichEdit.lineCount()) return;
  // The length is the line's full length whatever Offset is, so a positive Offset extends the
  // selection into the next line.
  RichEdit.select(RichEdit.lineStart(NumLine) + Offset, RichEdit.lineLength(NumLine));
  RichEdit.scrollCaretIntoView();
}

int RichEdit_GetLastVisibleLine(const RichEditView& RichEdit) {
  RichEditView::Rect r = RichEdit.formattingRect();
  return RichEdit.lineAtPoint(r.left + 1, r.bottom - 2);
}

}  // namespace kv::lib
