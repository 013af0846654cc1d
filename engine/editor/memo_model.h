// The text model of the script editor: lines of CP1251 text, a caret that may stand in
// virtual space, the selection, every editing command and key binding, undo, bookmarks,
// search and the colouring map. It knows nothing of Qt: the widget feeds it key and mouse
// events (with key codes of our own) and paints what it holds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/editor/syntax.h"
#include "engine/editor/undo_stack.h"
#include "platform/line_list.h"

namespace kv::editor {

inline constexpr int kMaxLineLength = 1024;  // the largest caret column
inline constexpr int kUndoDepth = 32;
inline constexpr int kBookmarkCount = 10;
inline constexpr int kGutterWidth = 20;
inline constexpr int kFooterHeight = 20;

// A column and a line, both counted from 1.
struct TextPos {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TextPos&, const TextPos&) = default;
};

// Key codes of the model. Letters and digits are their upper-case ASCII codes.
enum Key : int {
  kKeyBackspace = 0x100,
  kKeyTab,
  kKeyEnter,
  kKeyPageUp,
  kKeyPageDown,
  kKeyEnd,
  kKeyHome,
  kKeyLeft,
  kKeyUp,
  kKeyRight,
  kKeyDown,
  kKeyInsert,
  kKeyDelete,
  kKeyF3,
};
enum ShiftState : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };

// The code that character input carries for Ctrl with a letter ('C' gives 3).
constexpr unsigned char ControlCode(char letter) {
  return static_cast<unsigned char>(letter - 'A' + 1);
}

// Which modifiers a row of the key table asks for.
enum class KeyMods {
  Any,           // whatever is held
  None,          // no modifier at all
  Ctrl,          // Ctrl, with or without others
  Shift,         // Shift, with or without others
  CtrlOnly,      // Ctrl alone
  CtrlShiftOnly  // Ctrl and Shift without Alt
};
// What a key does to the selection and whether it counts as handled.
enum class KeyEffect {
  Move,      // the caret moved: the selection extends with Shift, else it is cleared
  Edit,      // the selection is left to the command
  Unhandled  // as Edit, but the key is reported as not handled
};

enum class MouseButton { Left, Right, Middle };

// Attribute flags of one character position, for painting.
enum AttrFlag : unsigned {
  kFlagText = 1,
  kFlagSelected = 2,
  kFlagComment = 4,
  kFlagKeyword = 8,
  kFlagString = 16,
};

// The clipboard as the editor uses it (text only, CP1251).
class MemoClipboard {
 public:
  virtual ~MemoClipboard() = default;
  virtual std::string GetText() const = 0;  // empty when the clipboard holds no text
  virtual void SetText(std::string_view text) = 0;
};

// What the model asks of whoever shows it. Every call has a do-nothing default.
class MemoView {
 public:
  virtual ~MemoView() = default;
  virtual void Repaint() {}
  // The caret was placed: move the system caret and redraw the status line.
  virtual void CaretPlaced() {}
  virtual void ScrollBarChanged() {}
  // The search dialog: shows text for editing; true when the user accepts.
  virtual bool AskSearchText(std::string& text) {
    (void)text;
    return false;
  }
  virtual void ShowEditPopup(int x, int y) {
    (void)x;
    (void)y;
  }
  virtual void TakeFocus() {}
};

struct ScrollBarState {
  bool visible = false;
  int maximum = 0;  // the line count; positions run 0..maximum - page + 1
  int page = 0;
  int position = 0;
};

class SyntaxMemoModel {
 public:
  SyntaxMemoModel();
  SyntaxMemoModel(const SyntaxMemoModel&) = delete;
  SyntaxMemoModel& operator=(const SyntaxMemoModel&) = delete;

  // Neither is owned; null detaches.
  void SetView(MemoView* view) { view_ = view; }
  void SetClipboard(MemoClipboard* clipboard) { clipboard_ = clipboard; }

  // --- What the host uses ---
  // A copy of the text with every line right-trimmed; reading changes nothing.
  kv::LineList Lines() const;
  // Replaces the text (a change from outside): caret to (1, 1), view to the top, selection
  // and undo history cleared; Modified is left as it was.
  void SetLines(const kv::LineList& lines);
  void SetText(std::string_view text);  // the same, from one text split at its line breaks

  TSyntaxType SyntaxType() const { return syntaxType_; }
  void SetSyntaxType(TSyntaxType type);
  const std::string& Dir_KeyWords() const { return dirKeyWords_; }
  void SetDir_KeyWords(std::string dir) { dirKeyWords_ = std::move(dir); }
  bool KeyWords_LoadFromFile() const { return keyWordsFromFile_; }
  void SetKeyWords_LoadFromFile(bool on);
  const std::string& KeywordList() const { return keywordList_; }

  TextPos GetPos() const { return caret_; }
  void SetPos(int X, int Y);
  std::string GetSelText() const;
  void Redraw();
  bool Modified() const { return modified_; }
  void SetModified(bool on) { modified_ = on; }

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  int ShiftSizeForShiftSelected() const { return shiftSize_; }
  void SetShiftSizeForShiftSelected(int n);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int n);
  bool ShowGutter() const { return gutterWidth_ > 0; }
  void SetShowGutter(bool on);
  bool ShowFooter() const { return footerHeight_ > 0; }
  void SetShowFooter(bool on);

  // Events (Line counts from 0 for bookmarks; Row and Col from 1 for the caret).
  std::function<void()> OnChange;
  std::function<void(int number, int line)> OnBookmarkAdd;
  std::function<void(int number)> OnBookmarkDelete;
  std::function<void(int number)> OnBookmarkGoto;
  std::function<void(int row, int col)> OnChangePOS;

  // --- Input ---
  // Key-down handling; true when the key counts as handled.
  bool KeyDown(int key, unsigned shift);
  // Character input: the control codes of Ctrl+C, U, V, X and Z, and 32..255; true when
  // handled.
  bool KeyPress(unsigned char code);
  void MouseDown(MouseButton button, int x, int y, bool hasPopupMenu = false);
  void MouseMove(int x, int y);
  void MouseUp() { mouseSelecting_ = false; }
  void DblClick();
  // The scroll bar was moved to a new position (the top line).
  void ScrollTo(int position);
  // Mouse wheel: notches > 0 scroll up.
  void Wheel(int notches);
  // A drop: the caret goes to the cell under (x, y) and the text is inserted there.
  void DropText(int x, int y, std::string_view text);

  // --- Commands ---
  void ReplaceSel(std::string_view text);
  void BreakLine();
  void SmartTab();
  void BackspaceChar();
  void DeleteChar();
  void DeleteLine();
  void ShiftSelected(bool indent, bool tabVariant);
  std::string MakeIndent(int n, char c) const;
  void Undo();
  void SelectAll();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void WordLeft();
  void WordRight();
  void PageUp();
  void PageDown();
  void ShowSearchDialog(std::string_view text);
  void FindText(std::string_view text);
  // The line and column of the first match below the caret's line; {0, 0} when none.
  TextPos FindInLines(std::string_view text) const;
  void ToggleBookmark(int number);
  void GotoBookmark(int number);

  // --- State for painting and tests ---
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // The raw text of line y (counted from 1).
  const std::string& Line(int y) const { return *lines_[static_cast<std::size_t>(y - 1)]; }
  TextPos SelAnchor() const { return selAnchor_; }
  TextPos SelEnd() const { return selEnd_; }
  bool HasSelection() const { return selAnchor_.X != 0; }
  // Sets both ends; an anchor in column 0 means no selection.
  void SetSelection(TextPos anchor, TextPos end);
  bool IsSelected(TextPos p) const;
  unsigned CharAttrs(int x, int y) const;
  char AttrCode(int x, int y) const;  // the map's code, kAttrText beyond the line
  const std::array<int, kBookmarkCount>& Bookmarks() const { return bookmarks_; }
  int BookmarkOnLine(int line0) const;  // the smallest number marking that line, or -1
  const std::string& MessageText() const { return messageText_; }
  const std::string& LastSearchText() const { return lastSearchText_; }
  int UndoCount() const { return static_cast<int>(undo_.Count()); }

  int LeftCol() const { return leftCol_; }
  int TopLine() const { return topLine_; }
  int VisibleCols() const { return visibleCols_; }
  int VisibleLines() const { return visibleLines_; }
  int GutterWidth() const { return gutterWidth_; }
  int FooterHeight() const { return footerHeight_; }
  int CharWidth() const { return charWidth_; }
  int LineHeight() const { return lineHeight_; }
  void SetMetrics(int charWidth, int lineHeight);
  void SetViewSize(int visibleCols, int visibleLines);
  TextPos CellAt(int x, int y) const;
  ScrollBarState ScrollBar() const;
  // Moves the system caret, redraws the status line and fires OnChangePOS.
  void UpdateCaret();

 private:
  using LinePtr = std::shared_ptr<const std::string>;
  struct Snapshot {
    TextPos caret;
    std::vector<LinePtr> lines;  // shares unchanged lines with the text
  };
  struct Range {
    TextPos from;  // first character removed
    TextPos to;    // position after the last character removed (exclusive)
    bool empty;
  };

  int Length(int y) const;  // right-trimmed length
  int RawLength(int y) const { return static_cast<int>(Line(y).size()); }
  void SetLine(int y, std::string text);
  void InsertLine(int y, std::string text);  // becomes line y
  void EraseLine(int y);
  void AssignLines(std::vector<std::string> lines);
  std::pair<TextPos, TextPos> Ordered() const;
  Range SelectionRange() const;
  void MoveBookmarks(int from, int delta);
  void ClampBookmarks();
  void SaveUndo();
  void MarkModified();
  void RefreshView();
  void UpdateScrollBar();
  void ReplaceSelImpl(std::string_view text, bool takeSnapshot);

  // One row of the key table: a key (or a range of keys), the modifiers it needs, the
  // command and its effect.
  struct KeyBinding {
    int firstKey;
    int lastKey;
    KeyMods mods;
    void (*command)(SyntaxMemoModel& model, int key);
    KeyEffect effect;
  };
  static std::span<const KeyBinding> KeyTable();
  void UnindentBack();
  void LoadKeywords();
  void Rescan();
  void ExtendSelection();
  void ClearSelection();
  void Repaint();

  std::vector<LinePtr> lines_;
  std::string attrCodes_;               // one code per character of the whole text
  std::string scanText_;                // the whole text as scanned (kept for its capacity)
  std::vector<std::size_t> attrStart_;  // where each line starts in attrCodes_
  TSyntaxType syntaxType_ = TSyntaxType::stPascal;
  std::string dirKeyWords_;
  bool keyWordsFromFile_ = false;
  std::string keywordList_;
  KeywordMatcher keywords_;

  TextPos caret_{1, 1};
  TextPos prevCaret_{1, 1};
  TextPos selAnchor_{0, 0};
  TextPos selEnd_{0, 0};
  UndoStack<Snapshot> undo_{kUndoDepth};
  std::array<int, kBookmarkCount> bookmarks_;
  std::string messageText_;
  std::string lastSearchText_;
  bool modified_ = false;
  bool readOnly_ = false;
  int shiftSize_ = 1;
  int tabWidth_ = 0;
  bool skipNextMouseDown_ = false;
  bool mouseSelecting_ = false;
  int leftCol_ = 0;
  int topLine_ = 0;
  int visibleCols_ = 0;
  int visibleLines_ = 0;
  int gutterWidth_ = 0;
  int footerHeight_ = 0;
  int charWidth_ = 8;
  int lineHeight_ = 16;
  int wheelStep_ = 1;

  MemoView* view_ = nullptr;
  MemoClipboard* clipboard_ = nullptr;
};

}  // namespace kv::editor
