// The message window's text as the script functions see it: a list of lines and a selection,
// answered at once. The window's widget mirrors it (at most once per frame); the command-line
// runner prints what is appended. The model is a rich-text view, so the library's caret
// helpers select its lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/desktop/rich_edit.h"

namespace kv::app {

class MessageWindow : public lib::RichEditView {
 public:
  // What the widget (or a printer) hears of the model.
  class Observer {
   public:
    virtual ~Observer() = default;
    // Lines or selection changed: the widget mirrors the model at its next frame.
    virtual void changed() {}
    // A line appended by Message_AddToWindow or Msg_Writeln.
    virtual void appended(std::string_view /*line*/) {}
    // Whether the window is shown, and the request to show it (the show command).
    virtual bool shown() const { return true; }
    virtual void show() {}
  };

  void setObserver(Observer* observer) { observer_ = observer; }
  // Runs the show command when the window is hidden.
  void ensureShown();

  const std::vector<std::string>& lines() const { return lines_; }
  int count() const { return static_cast<int>(lines_.size()); }
  bool valid(int line) const { return line >= 0 && line < count(); }
  // The whole text: lines separated by one line-break character each (as the rich edit
  // counts them for the selection).
  std::string text() const;

  // A text with CR, LF or CR LF is as many lines.
  static std::vector<std::string> splitLines(std::string_view text);

  void clear();
  // Appends the text's lines; answers the line count after.
  int append(std::string_view text);
  // Inserts the text's lines before a valid line; false (nothing changed) otherwise.
  bool insert(int line, std::string_view text);
  // Removes a valid line and answers its text.
  std::string remove(int line);
  // Replaces a valid line by the text's lines and answers its text before.
  std::string change(int line, std::string_view text);
  // Replaces all lines by those of a file's bytes.
  void setText(std::string_view text);

  // Counts the changes that were not appends (a mirror that saw the same count need only
  // append the lines it has not shown yet).
  unsigned edits() const { return edits_; }

  // The selection: start and length in characters of text(); clamped to the text.
  int selStart() const { return selStart_; }
  int selLength() const { return selLength_; }
  std::string selectedText() const;
  // The line that holds a character index (the last line past the end; 0 when empty).
  int lineOf(int index) const;

  // RichEditView.
  int lineCount() const override { return count(); }
  int lineStart(int line) const override;
  int lineLength(int line) const override;
  void select(int start, int length) override;
  void scrollCaretIntoView() override {}
  Rect formattingRect() const override { return {}; }
  int lineAtPoint(int, int) const override { return 0; }

 private:
  int textLength() const;
  void notify();
  // Line starts are kept up to date from the first changed line on.
  void invalidateFrom(int line);
  void updateStarts() const;

  std::vector<std::string> lines_;
  mutable std::vector<int> starts_;  // starts_[i] valid for i < starts_.size()
  int selStart_ = 0;
  int selLength_ = 0;
  unsigned edits_ = 0;
  Observer* observer_ = nullptr;
};

}  // namespace kv::app
