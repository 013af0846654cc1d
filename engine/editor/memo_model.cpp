/*
 * Keeps the text of a syntax-colored editor as a vector of shared, immutable line strings, and
 * turns keys, typed characters, mouse events and clipboard calls into edits of those lines. It
 * also tracks the caret, a selection from an anchor to an end, the scroll origin, bookmarks and an
 * undo stack. Most edits follow one sequence: take a snapshot, rebuild the affected lines, shift
 * bookmarks to follow the text, place the caret through SetPos, then call MarkModified and
 * RefreshView. RefreshView rescans the whole text for syntax attributes and asks the attached view
 * to repaint. Positions are 1-based columns X and lines Y, while bookmarks hold 0-based line
 * indexes. Keys are matched against an ordered binding table, and printable characters go in
 * through ReplaceSel.
 */
#include "engine/editor/memo_model.h"

#include <algorithm>
#include <optional>

#include "platform/cp1251.h"

namespace kv::editor {

namespace {

// Identifier characters are '$', digits, ASCII letters, '_' and every byte from 192 up, which in
// CP1251 are the Cyrillic letters.
bool IsIdent(unsigned char c) {
  return c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' ||
         (c >= 'a' && c <= 'z') || c >= 192;
}

// Drops every trailing byte of value 32 or less: blanks, tabs, CR, LF and other control bytes.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

bool IsBlankText(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// Column of the first character that is neither blank nor tab; 1 for a line without one.
int IndentCol(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != ' ' && s[i] != '\t') return static_cast<int>(i) + 1;
  return 1;
}

bool HasNonBlank(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c != ' ' && c != '\t'; });
}

// Orders positions line first: Y * kMaxLineLength + X puts any column 1..kMaxLineLength of a later
// line after every column of an earlier one.
int PosKey(TextPos p) {
  return p.Y * kMaxLineLength + p.X;
}

// Splits at CR, LF and CR LF; n line breaks give n + 1 pieces.
std::vector<std::string> SplitPieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      pieces.emplace_back(text.substr(start, i - start));
      // A CR directly followed by LF counts as one break, so "a\r\nb\rc" gives "a", "b" and "c".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // The piece after the last break is always added, so empty text gives one empty piece and "x\n"
  // gives "x" and "".
  pieces.emplace_back(text.substr(start));
  return pieces;
}

}  // namespace

// Bookmarks start unset (-1) and the text starts as one empty line; AssignLines and the erasing
// edits keep the model at one line or more.
SyntaxMemoModel::SyntaxMemoModel() {
  bookmarks_.fill(-1);
  lines_.push_back(std::make_shared<const std::string>());
  LoadKeywords();
  SetPos(1, 1);
}

// --- Lines ---

int SyntaxMemoModel::Length(int y) const {
  // Length ignores trailing blanks and control bytes, so "ab  " has length 2 even though the caret
  // may stand beyond it.
  return static_cast<int>(TrimRight(Line(y)).size());
}

void SyntaxMemoModel::SetLine(int y, std::string text) {
  // y is 1-based and unchecked; callers pass a line inside 1..LineCount.
  lines_[static_cast<std::size_t>(y - 1)] = std::make_shared<const std::string>(std::move(text));
}

void SyntaxMemoModel::InsertLine(int y, std::string text) {
  lines_.insert(lines_.begin() + (y - 1), std::make_shared<const std::string>(std::move(text)));
}

void SyntaxMemoModel::EraseLine(int y) {
  lines_.erase(lines_.begin() + (y - 1));
}

// An incoming line that holds CR or LF is split into several stored lines, so no stored line
// contains a break; empty input leaves one empty line.
void SyntaxMemoModel::AssignLines(std::vector<std::string> lines) {
  lines_.clear();
  lines_.reserve(lines.size() + 1);
  for (std::string& line : lines) {
    if (line.find_first_of("\r\n") == std::string::npos) {
      lines_.push_back(std::make_shared<const std::string>(std::move(line)));
    } else {
      for (std::string& piece : SplitPieces(line))
        lines_.push_back(std::make_shared<const std::string>(std::move(piece)));
    }
  }
  if (lines_.empty()) lines_.push_back(std::make_shared<const std::string>());
}

kv::LineList SyntaxMemoModel::Lines() const {
  std::vector<std::string> out;
  out.reserve(lines_.size());
  // Trailing blanks are trimmed on the way out, so text read back can be shorter than what was
  // stored.
  for (const LinePtr& line : lines_) out.emplace_back(TrimRight(*line));
  return kv::LineList(std::move(out));
}

// New text drops the undo history, puts the caret at 1,1 with the view at the top, and resets the
// anchor to 0,0, as ClearSelection does.
void SyntaxMemoModel::SetLines(const kv::LineList& lines) {
  AssignLines(lines.lines());
  undo_.Clear();
  caret_ = {1, 1};
  leftCol_ = 0;
  topLine_ = 0;
  selAnchor_ = {0, 0};
  RefreshView();
  UpdateCaret();
  UpdateScrollBar();
}

void SyntaxMemoModel::SetText(std::string_view text) {
  kv::LineList list;
  list.setText(text);
  SetLines(list);
}

// --- Properties ---

void SyntaxMemoModel::SetSyntaxType(TSyntaxType type) {
  syntaxType_ = type;
  LoadKeywords();
}

void SyntaxMemoModel::SetKeyWords_LoadFromFile(bool on) {
  // The keyword list is reloaded only when the setting actually changes.
  if (on == keyWordsFromFile_) return;
  keyWordsFromFile_ = on;
  LoadKeywords();
}

void SyntaxMemoModel::LoadKeywords() {
  keywordList_ = LoadKeywordList(syntaxType_, keyWordsFromFile_, dirKeyWords_);
  keywords_.Assign(keywordList_);
  RefreshView();
}

void SyntaxMemoModel::SetShiftSizeForShiftSelected(int n) {
  // Widths outside 1..10 are clamped, so 0 becomes 1 and 12 becomes 10.
  shiftSize_ = std::clamp(n, 1, 10);
}
void SyntaxMemoModel::SetTabWidth(int n) {
  // Kept in 0..8; MakeIndent uses the width only from 1 up.
  tabWidth_ = std::clamp(n, 0, 8);
}

void SyntaxMemoModel::SetShowGutter(bool on) {
  gutterWidth_ = on ? kGutterWidth : 0;
  Repaint();
}

void SyntaxMemoModel::SetShowFooter(bool on) {
  footerHeight_ = on ? kFooterHeight : 0;
  Repaint();
}

void SyntaxMemoModel::SetMetrics(int charWidth, int lineHeight) {
  // Sizes below 1 become 1, so CellAt never divides by zero.
  charWidth_ = std::max(1, charWidth);
  lineHeight_ = std::max(1, lineHeight);
}

void SyntaxMemoModel::SetViewSize(int visibleCols, int visibleLines) {
  visibleCols_ = std::max(0, visibleCols);
  visibleLines_ = std::max(0, visibleLines);
  UpdateScrollBar();
}

// --- Caret and view ---

void SyntaxMemoModel::SetPos(int X, int Y) {
  // The first caret move clears a pending message, such as a failed search, from the view.
  if (!messageText_.empty()) {
    messageText_.clear();
    Repaint();
  }
  X = std::clamp(X, 1, kMaxLineLength);
  Y = std::clamp(Y, 1, LineCount());
  caret_ = {X, Y};
  // Without a known view size the caret moves but nothing scrolls, and neither the view nor
  // OnChangePOS is told.
  if (visibleCols_ == 0 || visibleLines_ == 0) return;
  // A top line past the text, which PageDown or ScrollTo can leave at LineCount, is pulled back to
  // the last line.
  if (topLine_ >= LineCount()) topLine_ = LineCount() - 1;
  // One direction at most: a jump that needs both scrolls only horizontally.
  bool scrolled = true;
  // The column or line is brought to the near edge: with 80 visible columns and leftCol 0, X 100
  // sets leftCol to 20; with 30 visible lines and topLine 0, Y 40 sets topLine to 10.
  if (X > leftCol_ + visibleCols_)
    leftCol_ = X - visibleCols_;
  else if (X <= leftCol_)
    leftCol_ = X - 1;
  else if (Y > topLine_ + visibleLines_)
    topLine_ = Y - visibleLines_;
  else if (Y <= topLine_)
    topLine_ = Y - 1;
  else
    scrolled = false;
  if (scrolled) Repaint();
  UpdateCaret();
  UpdateScrollBar();
}

void SyntaxMemoModel::UpdateCaret() {
  if (view_) view_->CaretPlaced();
  if (OnChangePOS) OnChangePOS(caret_.Y, caret_.X);
}

// The bar shows only when more lines exist than fit; 100 lines in a 30-line view give maximum 100,
// page 30 and position topLine_.
ScrollBarState SyntaxMemoModel::ScrollBar() const {
  ScrollBarState s;
  s.maximum = LineCount();
  s.visible = visibleLines_ < s.maximum;
  s.page = s.visible ? visibleLines_ : 0;
  s.position = topLine_;
  return s;
}

void SyntaxMemoModel::UpdateScrollBar() {
  if (view_) view_->ScrollBarChanged();
}

void SyntaxMemoModel::ScrollTo(int position) {
  // Position may equal LineCount, one past the last line that can stand at the top.
  topLine_ = std::clamp(position, 0, LineCount());
  UpdateCaret();
  Repaint();
}

void SyntaxMemoModel::Wheel(int notches) {
  // The lowest reachable top line leaves one empty row below the text: 100 lines in a 30-line view
  // give 71. Positive notches move up by wheelStep_ lines each.
  const int last = std::max(0, LineCount() - visibleLines_ + 1);
  const int target = std::clamp(topLine_ - notches * wheelStep_, 0, last);
  if (target == topLine_) return;
  ScrollTo(target);
  UpdateScrollBar();
}

TextPos SyntaxMemoModel::CellAt(int x, int y) const {
  // Pixels to cell: with gutter 40, char width 8 and leftCol 0, x 57 gives column (57 - 40) / 8 +
  // 1 = 3.
  return {(x - gutterWidth_) / charWidth_ + leftCol_ + 1, y / lineHeight_ + topLine_ + 1};
}

void SyntaxMemoModel::Repaint() {
  if (view_) view_->Repaint();
}

void SyntaxMemoModel::PageUp() {
  const int V = visibleLines_, T = topLine_;
  int Y = caret_.Y;
  if (V < T) {
    topLine_ = T - V + 1;
    Y = Y - V + 1;
  } else if (T <= 0) {
    Y = 1;
  } else {
    Y = Y - T;
    topLine_ = 0;
  }
  SetPos(caret_.X, Y);
  Repaint();
}

void SyntaxMemoModel::PageDown() {
  const int V = visibleLines_, T = topLine_;
  int Y = caret_.Y;
  // If another page remains, view and caret drop V - 1 lines (T 0, V 30, caret 5 gives top 29,
  // caret 34); otherwise both go to the end, and SetPos clamps the caret to the last line.
  if (T + V < LineCount()) {
    topLine_ = std::max(0, T + V - 1);
    Y = Y + V - 1;
  } else {
    topLine_ = LineCount();
    Y = LineCount();
  }
  SetPos(caret_.X, Y);
  // Without a view size SetPos leaves the view alone; keep the top line inside the text.
  topLine_ = std::clamp(topLine_, 0, LineCount() - 1);
  Repaint();
}

void SyntaxMemoModel::WordLeft() {
  const int y = caret_.Y;
  const std::string& s = Line(y);
  // A caret beyond the trimmed end counts from the end, so "foo bar" with the caret at 8 or at 7
  // lands on 5.
  int x = std::min(caret_.X, Length(y));
  int p = x - 1;  // the column of the character before the caret
  while (p >= 1 && !IsIdent(static_cast<unsigned char>(s[static_cast<std::size_t>(p - 1)]))) --p;
  if (p < 1) {
    // Reached the line break: the caret goes to the end of the line above.
    if (y > 1)
      SetPos(RawLength(y - 1) + 1, y - 1);
    else
      SetPos(1, 1);
    return;
  }
  while (p >= 1 && IsIdent(static_cast<unsigned char>(s[static_cast<std::size_t>(p - 1)]))) --p;
  SetPos(p + 1, y);
}

void SyntaxMemoModel::WordRight() {
  int y = caret_.Y;
  int x = caret_.X;
  auto at = [this](int line, int col) {
    return static_cast<unsigned char>(Line(line)[static_cast<std::size_t>(col - 1)]);
  };
  // Skips the rest of the current identifier and then the characters that are not identifier ones,
  // stopping at the next word or past the line's raw end; from beyond the trimmed end it starts at
  // column 1 of the next line.
  if (x > Length(y)) {
    // From the line break before the next line (the same line on the last one).
    if (y < LineCount()) ++y;
    x = 1;
  } else {
    while (x <= RawLength(y) && IsIdent(at(y, x))) ++x;
  }
  while (x <= RawLength(y) && !IsIdent(at(y, x))) ++x;
  SetPos(x, y);
}

// --- Selection ---

std::pair<TextPos, TextPos> SyntaxMemoModel::Ordered() const {
  // Both ends are clamped into the text and returned in document order, so an anchor after the end
  // acts like one before it.
  TextPos a = selAnchor_, e = selEnd_;
  a.Y = std::clamp(a.Y, 1, LineCount());
  e.Y = std::clamp(e.Y, 1, LineCount());
  a.X = std::clamp(a.X, 1, kMaxLineLength);
  e.X = std::clamp(e.X, 1, kMaxLineLength);
  if (PosKey(e) < PosKey(a)) std::swap(a, e);
  return {a, e};
}

SyntaxMemoModel::Range SyntaxMemoModel::SelectionRange() const {
  auto [start, end] = Ordered();
  // A start after its line's end takes nothing of that line, not even its break; column 1
  // is the line's own start, also on an empty line, whose break is then taken (else Select All
  // over a text that begins with an empty line would leave that line standing).
  if (start.X > 1 && start.X > Length(start.Y)) start = {1, start.Y + 1};
  // The last character taken is the one before the end, at most the end line's last one;
  // column 0 stands for the line break before the end line.
  const int last = std::min(end.X - 1, Length(end.Y));
  const TextPos to = last == 0 ? TextPos{1, end.Y} : TextPos{last + 1, end.Y};
  // Empty when the adjusted start is at or after the end, for example when anchor and end both lie
  // beyond the end of the same line.
  const bool empty = start.Y > to.Y || (start.Y == to.Y && start.X >= to.X);
  return {start, to, empty};
}

bool SyntaxMemoModel::IsSelected(TextPos p) const {
  if (!HasSelection()) return false;
  // This uses the raw anchor and end, not SelectionRange, so cells past the text on a selected
  // line also show as selected; the end cell itself is excluded.
  const int a = PosKey(selAnchor_), e = PosKey(selEnd_), k = PosKey(p);
  return std::min(a, e) <= k && k < std::max(a, e);
}

std::string SyntaxMemoModel::GetSelText() const {
  if (!HasSelection()) return {};
  const Range r = SelectionRange();
  if (r.empty) return {};
  const auto from = static_cast<std::size_t>(r.from.X - 1);
  const auto to = static_cast<std::size_t>(r.to.X - 1);
  // Lines are joined with CR LF: from column 3 of "abcd" to column 2 of the line "xy" gives
  // "cd\r\nx". Middle lines are taken untrimmed.
  if (r.from.Y == r.to.Y) return Line(r.from.Y).substr(from, to - from);
  std::string text = Line(r.from.Y).substr(from);
  for (int y = r.from.Y + 1; y < r.to.Y; ++y) {
    text += "\r\n";
    text += Line(y);
  }
  text += "\r\n";
  text += Line(r.to.Y).substr(0, to);
  return text;
}

void SyntaxMemoModel::SetSelection(TextPos anchor, TextPos end) {
  selAnchor_ = anchor;
  selEnd_ = end;
  Repaint();
}

void SyntaxMemoModel::ExtendSelection() {
  // The anchor comes from the caret before the key only when nothing is selected yet, so repeated
  // Shift moves keep the first anchor.
  if (!HasSelection()) selAnchor_ = prevCaret_;
  selEnd_ = caret_;
  Repaint();
}

void SyntaxMemoModel::ClearSelection() {
  if (!HasSelection()) return;
  // Only the anchor is reset; selEnd_ keeps its old value until a new selection sets it.
  selAnchor_ = {0, 0};
  Repaint();
}

void SyntaxMemoModel::SelectAll() {
  // The second SetPos can scroll, so the view ends at the last line with the caret after its last
  // character.
  SetPos(1, 1);
  selAnchor_ = caret_;
  SetPos(Length(LineCount()) + 1, LineCount());
  selEnd_ = caret_;
  Repaint();
}

// --- Editing ---

void SyntaxMemoModel::SaveUndo() {
  // The snapshot copies the vector of line pointers. Lines are replaced and never changed in
  // place, so unchanged lines are shared with the live text.
  undo_.Push({caret_, lines_});
}

void SyntaxMemoModel::MarkModified() {
  modified_ = true;
  if (OnChange) OnChange();
}

void SyntaxMemoModel::RefreshView() {
  // Used after any change of line count: bookmarks are pulled back into the text before the
  // rescan, scroll bar update and repaint.
  ClampBookmarks();
  Rescan();
  UpdateScrollBar();
  Repaint();
}

void SyntaxMemoModel::Redraw() {
  // Redraw rescans and repaints, but leaves bookmarks and the scroll bar alone.
  Rescan();
  Repaint();
}

void SyntaxMemoModel::Rescan() {
  // Joins all lines with CR LF into one buffer and records each line's offset, so AttrCode can
  // look up a character's attribute by offset. Each call rescans the whole text.
  scanText_.clear();
  attrStart_.resize(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    attrStart_[i] = scanText_.size();
    scanText_ += *lines_[i];
    scanText_ += "\r\n";
  }
  ScanSyntax(scanText_, RulesOf(syntaxType_), keywords_, attrCodes_);
}

char SyntaxMemoModel::AttrCode(int x, int y) const {
  // Positions outside the text, or on a line the last rescan did not cover, read as plain text.
  if (y < 1 || y > LineCount() || x < 1 || x > RawLength(y)) return kAttrText;
  if (static_cast<std::size_t>(y) > attrStart_.size()) return kAttrText;
  const std::size_t i =
      attrStart_[static_cast<std::size_t>(y - 1)] + static_cast<std::size_t>(x - 1);
  return i < attrCodes_.size() ? attrCodes_[i] : kAttrText;
}

unsigned SyntaxMemoModel::CharAttrs(int x, int y) const {
  unsigned flags = 0;
  switch (AttrCode(x, y)) {
    case kAttrText:
      flags = kFlagText;
      break;
    case kAttrComment:
      flags = kFlagComment;
      break;
    case kAttrKeyword:
      flags = kFlagKeyword;
      break;
    case kAttrString:
      flags = kFlagString;
      break;
    default:
      break;
  }
  // The selected flag is added on top of the syntax kind, so one character can be, for example, a
  // selected keyword.
  if (IsSelected({x, y})) flags |= kFlagSelected;
  return flags;
}

void SyntaxMemoModel::ReplaceSel(std::string_view text) {
  ReplaceSelImpl(text, true);
}

void SyntaxMemoModel::ReplaceSelImpl(std::string_view text, bool takeSnapshot) {
  // Rebuilds the affected lines as head + text + tail, then splits the result at its breaks.
  // takeSnapshot is false when the caller has already saved the state, so that one Undo reverts
  // the caller's whole edit.
  if (readOnly_) return;
  if (takeSnapshot) SaveUndo();
  Range r{caret_, caret_, true};
  if (HasSelection()) {
    r = SelectionRange();
    // A selection that covers no character acts as the caret at its earlier end.
    if (r.empty) r = {Ordered().first, Ordered().first, true};
  }
  if (r.empty) {
    const int length = Length(r.from.Y);
    // A caret beyond the line's end pads the line first: "ab" with the caret at 5 gets four
    // blanks, so the head becomes "ab" plus two blanks.
    if (r.from.X > length)
      SetLine(r.from.Y,
              Line(r.from.Y) + std::string(static_cast<std::size_t>(r.from.X - length + 1), ' '));
    r.to = r.from;
  }
  std::string middle = Line(r.from.Y).substr(0, static_cast<std::size_t>(r.from.X - 1));
  middle += text;
  middle += std::string_view(Line(r.to.Y)).substr(static_cast<std::size_t>(r.to.X - 1));
  std::vector<std::string> pieces = SplitPieces(middle);
  const std::vector<std::string> inserted = SplitPieces(text);
  // The inserted text's break count, so "x\r\ny" gives 1.
  const int breaks = static_cast<int>(inserted.size()) - 1;

  // Stored lines hold no breaks, so the pieces number breaks + 1 and take the place of the range's
  // lines from r.from.Y to r.to.Y.
  lines_.erase(lines_.begin() + (r.from.Y - 1), lines_.begin() + r.to.Y);
  std::vector<LinePtr> fresh;
  fresh.reserve(pieces.size());
  for (std::string& piece : pieces)
    fresh.push_back(std::make_shared<const std::string>(std::move(piece)));
  lines_.insert(lines_.begin() + (r.from.Y - 1), fresh.begin(), fresh.end());

  // Lines from the end line of the range on follow the text they hold.
  MoveBookmarks(r.to.Y - 1, (r.from.Y - 1) + breaks - (r.to.Y - 1));
  // The caret goes after the inserted text: on the same line it moves right by the text's length,
  // or else after the last piece on the last new line. Inserting "ab\r\nc" at 5,3 puts it at 2,4.
  const TextPos caret =
      breaks == 0 ? TextPos{r.from.X + static_cast<int>(text.size()), r.from.Y}
                  : TextPos{static_cast<int>(inserted.back().size()) + 1, r.from.Y + breaks};
  SetPos(caret.X, caret.Y);
  ClearSelection();
  MarkModified();
  RefreshView();
}

void SyntaxMemoModel::BreakLine() {
  if (readOnly_) return;
  SaveUndo();
  const int X = caret_.X, Y = caret_.Y;
  const std::string_view s = TrimRight(Line(Y));
  // A caret beyond the trimmed end cuts at the end, giving an empty new line.
  const std::size_t cut = std::min(s.size(), static_cast<std::size_t>(X - 1));
  // The new line takes the whole rest, even of a line over the column limit.
  std::string tail(s.substr(cut));
  std::string head(s.substr(0, cut));
  // The new line is indented to the head's first non-blank column, or to the caret column when the
  // head is blank. "    if x" gives four blanks.
  const int indent = HasNonBlank(head) ? IndentCol(head) : X;
  SetLine(Y, std::move(head));
  InsertLine(Y + 1, std::move(tail));
  MoveBookmarks(Y, 1);
  // The caret is placed directly and the snapshot is already taken, so the indent goes in at
  // column 1 of the new line and one Undo reverts the whole break.
  caret_ = {1, Y + 1};
  selAnchor_ = {0, 0};  // the indentation goes in at the caret, never over a selection
  ReplaceSelImpl(std::string(static_cast<std::size_t>(indent - 1), ' '), false);
}

void SyntaxMemoModel::SmartTab() {
  const int X = caret_.X;
  int target = X;
  // Uses the nearest line above that reaches the caret column. If no such line exists, target
  // stays X and nothing is inserted.
  for (int y = caret_.Y - 1; y >= 1; --y) {
    const int length = Length(y);
    if (length < X) continue;
    const std::string& s = Line(y);
    auto blank = [&](int col) { return s[static_cast<std::size_t>(col - 1)] == ' '; };
    int t = X;
    // Above "  foo   bar" with the caret at 3, the loops skip "foo" to 6 and the blanks to 9, so
    // six blanks are inserted.
    if (blank(X)) {
      while (t <= length && blank(t)) ++t;
    } else {
      while (t <= length && !blank(t)) ++t;
      while (t <= length && blank(t)) ++t;
    }
    target = std::min(t, length + 1);
    break;
  }
  ReplaceSel(std::string(static_cast<std::size_t>(target - X), ' '));
}

void SyntaxMemoModel::BackspaceChar() {
  if (readOnly_) return;
  messageText_.clear();
  if (HasSelection()) {
    ReplaceSel("");
    return;
  }
  const int X = caret_.X, Y = caret_.Y;
  const int length = Length(Y);
  // At a column past 1 on a blank line, or at the line's indent, Backspace removes a whole indent
  // level through UnindentBack.
  if (X > 1 && (length == 0 || X == IndentCol(Line(Y)))) {
    UnindentBack();
  } else if (X > 1) {
    SaveUndo();
    // A character is erased only when one exists before the caret; beyond the line's end the caret
    // just moves left.
    if (RawLength(Y) >= X - 1) {
      std::string line = Line(Y);
      line.erase(static_cast<std::size_t>(X - 2), 1);
      SetLine(Y, std::move(line));
    }
    SetPos(X - 1, Y);
    RefreshView();
    MarkModified();
  } else if (Y > 1) {
    SaveUndo();
    MoveBookmarks(Y, -1);
    // At column 1 the line joins the trimmed line above, with the caret at the join; bookmarks on
    // later lines move up by one.
    std::string up(TrimRight(Line(Y - 1)));
    const int col = static_cast<int>(up.size()) + 1;
    up += Line(Y);
    SetLine(Y - 1, std::move(up));
    EraseLine(Y);
    SetPos(col, Y - 1);
    RefreshView();
    MarkModified();
  }
}

void SyntaxMemoModel::UnindentBack() {
  const int X = caret_.X, Y = caret_.Y;
  // Deletes back to the indent of the nearest non-empty line above whose indent lies left of the
  // caret, or one column if no line qualifies. With the caret at 9 below a line indented to 5,
  // columns 5 to 8 go.
  int t = X - 1;
  for (int y = Y - 1; y >= 1; --y) {
    if (Length(y) == 0) continue;
    const int col = IndentCol(Line(y));
    if (col < X) {
      t = col;
      break;
    }
  }
  selAnchor_ = {t, Y};
  selEnd_ = {X, Y};
  ReplaceSel("");
}

void SyntaxMemoModel::DeleteChar() {
  if (readOnly_) return;
  messageText_.clear();
  if (HasSelection()) {
    ReplaceSel("");
    return;
  }
  SaveUndo();
  const int X = caret_.X, Y = caret_.Y;
  // Beyond the line's end, Delete pulls the next line up, first padding with blanks to the caret:
  // "ab" with the caret at 5 becomes "ab  " followed by the next line's trimmed text. On the last
  // line it does nothing.
  if (X > Length(Y)) {
    if (Y < LineCount()) {
      std::string line = Line(Y);
      const int pad = X - static_cast<int>(line.size()) - 1;
      if (pad > 0) line.append(static_cast<std::size_t>(pad), ' ');
      line += TrimRight(Line(Y + 1));
      SetLine(Y, std::move(line));
      EraseLine(Y + 1);
      MoveBookmarks(Y, -1);
    }
  } else {
    std::string line = Line(Y);
    line.erase(static_cast<std::size_t>(X - 1), 1);
    SetLine(Y, std::move(line));
  }
  UpdateScrollBar();
  RefreshView();
  MarkModified();
}

void SyntaxMemoModel::DeleteLine() {
  if (readOnly_) return;
  SaveUndo();
  const int Y = caret_.Y;
  // The last line is blanked rather than erased, so the text keeps at least one line.
  if (Y < LineCount()) {
    EraseLine(Y);
    MoveBookmarks(Y, -1);
  } else {
    SetLine(Y, "");
    SetPos(1, Y);
  }
  RefreshView();
  MarkModified();
}

std::string SyntaxMemoModel::MakeIndent(int n, char c) const {
  // Bytes below 9 count as tab. A tab with width 1..8 gives that many blanks regardless of n;
  // anything else gives n copies of c.
  if (static_cast<unsigned char>(c) < 9) c = '\t';
  if (c == '\t' && tabWidth_ >= 1 && tabWidth_ <= 8)
    return std::string(static_cast<std::size_t>(tabWidth_), ' ');
  return std::string(static_cast<std::size_t>(std::max(0, n)), c);
}

void SyntaxMemoModel::ShiftSelected(bool indent, bool tabVariant) {
  if (!HasSelection() || readOnly_) return;
  SaveUndo();
  auto [start, end] = Ordered();
  const int first = start.Y;
  // A selection that ends at column 1 leaves its end line untouched.
  const int last = end.X == 1 ? end.Y - 1 : end.Y;
  if (shiftSize_ < 1) shiftSize_ = 1;
  int n = tabVariant ? 1 : shiftSize_;
  const char fill = tabVariant ? '\t' : ' ';
  // Unindenting removes no more than the smallest indent among the non-empty selected lines, so
  // their relative indentation is kept.
  if (!indent) {
    for (int y = first; y <= last; ++y)
      if (Length(y) > 0) n = std::min(n, IndentCol(Line(y)) - 1);
  }
  if (n > 0) {
    for (int y = first; y <= last; ++y) {
      const std::string& line = Line(y);
      if (indent) {
        SetLine(y, MakeIndent(n, fill) + line);
      } else if (!line.empty() && (line[0] == '\t' || line[0] == ' ')) {
        SetLine(y, line.substr(std::min(line.size(), static_cast<std::size_t>(n))));
      }
    }
  }
  RefreshView();
  MarkModified();
}

void SyntaxMemoModel::Undo() {
  if (readOnly_) return;
  // Restores the line vector and caret of the latest snapshot; with an empty stack nothing
  // changes.
  std::optional<Snapshot> snap = undo_.Pop();
  if (!snap) return;
  lines_ = std::move(snap->lines);
  SetPos(snap->caret.X, snap->caret.Y);
  RefreshView();
  MarkModified();
}

// --- Clipboard ---

void SyntaxMemoModel::CopyToClipboard() {
  // Does nothing without a selection or without an attached clipboard.
  if (HasSelection() && clipboard_) clipboard_->SetText(GetSelText());
}

void SyntaxMemoModel::CutToClipboard() {
  if (!readOnly_ && HasSelection()) {
    CopyToClipboard();
    ReplaceSel("");
  }
  Repaint();
}

void SyntaxMemoModel::PasteFromClipboard() {
  if (readOnly_) return;
  // Without an attached clipboard, pasting replaces the selection with nothing.
  ReplaceSel(clipboard_ ? clipboard_->GetText() : std::string());
}

// --- Bookmarks ---

void SyntaxMemoModel::MoveBookmarks(int from, int delta) {
  for (int& b : bookmarks_)
    if (b >= from) b += delta;
  ClampBookmarks();
}

void SyntaxMemoModel::ClampBookmarks() {
  // Unset bookmarks (-1) stay unset; set ones beyond a shortened text move onto its last line.
  for (int& b : bookmarks_)
    if (b >= 0) b = std::min(b, LineCount() - 1);
}

int SyntaxMemoModel::BookmarkOnLine(int line0) const {
  for (int n = 0; n < kBookmarkCount; ++n)
    if (bookmarks_[static_cast<std::size_t>(n)] == line0) return n;
  return -1;
}

void SyntaxMemoModel::ToggleBookmark(int number) {
  if (number < 0 || number >= kBookmarkCount) return;
  const int line0 = caret_.Y - 1;
  const int current = BookmarkOnLine(line0);
  int& slot = bookmarks_[static_cast<std::size_t>(number)];
  // A line without a bookmark takes this one, moving it here if it was set elsewhere. The same
  // number on its own line is cleared. A line holding another number is left alone.
  if (current == -1) {
    slot = line0;
    Repaint();
    if (OnBookmarkAdd) OnBookmarkAdd(number, line0);
  } else if (current == number) {
    slot = -1;
    Repaint();
    if (OnBookmarkDelete) OnBookmarkDelete(number);
  }
}

void SyntaxMemoModel::GotoBookmark(int number) {
  if (number < 0 || number >= kBookmarkCount) return;
  const int line0 = bookmarks_[static_cast<std::size_t>(number)];
  if (line0 < 0) return;
  SetPos(1, line0 + 1);
  if (OnBookmarkGoto) OnBookmarkGoto(number);
}

// --- Search ---

void SyntaxMemoModel::ShowSearchDialog(std::string_view text) {
  std::string initial;
  // The dialog starts from the given text unless it is blank, then from the selection unless that
  // is blank. The result is kept for F3 even if the dialog is declined.
  if (!IsBlankText(text)) {
    initial = text;
  } else if (std::string sel = GetSelText(); !IsBlankText(sel)) {
    initial = std::move(sel);
  }
  const bool accepted = view_ && view_->AskSearchText(initial);
  if (accepted) FindText(initial);
  lastSearchText_ = std::move(initial);
}

TextPos SyntaxMemoModel::FindInLines(std::string_view text) const {
  // Case-insensitive CP1251 search from the line after the caret's to the end; the caret's own
  // line is never searched. {0,0} means not found.
  if (LineCount() < 2 || caret_.Y >= LineCount() || text.empty()) return {0, 0};
  const std::string wanted = kv::cp1251::upper(text);
  for (int y = caret_.Y + 1; y <= LineCount(); ++y) {
    const std::size_t at = kv::cp1251::upper(Line(y)).find(wanted);
    if (at != std::string::npos) return {static_cast<int>(at) + 1, y};
  }
  return {0, 0};
}

void SyntaxMemoModel::FindText(std::string_view text) {
  const TextPos found = FindInLines(text);
  if (found.Y > 0) {
    SetPos(found.X, found.Y);
    return;
  }
  // The message stays shown until the next SetPos or Backspace or Delete clears it.
  messageText_ = "Text \"";
  messageText_ += text;
  messageText_ += "\" not found.";
  Repaint();
}

// --- Input ---

namespace {

bool modifiersMatch(KeyMods mods, unsigned shift) {
  // Ctrl and Shift accept any other modifiers; CtrlOnly rejects Shift and Alt, and CtrlShiftOnly
  // rejects Alt.
  const bool ctrl = shift & kCtrl, withShift = shift & kShift, alt = shift & kAlt;
  switch (mods) {
    case KeyMods::Any:
      return true;
    case KeyMods::None:
      return shift == 0;
    case KeyMods::Ctrl:
      return ctrl;
    case KeyMods::Shift:
      return withShift;
    case KeyMods::CtrlOnly:
      return ctrl && !withShift && !alt;
    case KeyMods::CtrlShiftOnly:
      return ctrl && withShift && !alt;
  }
  return false;
}

}  // namespace

std::span<const SyntaxMemoModel::KeyBinding> SyntaxMemoModel::KeyTable() {
  using M = SyntaxMemoModel;
  using enum KeyMods;
  using enum KeyEffect;
  // Rows are tried in order; the first whose key and modifiers match runs. A key with rows
  // for several modifiers lists the narrower ones first and ends with Any.
  static constexpr KeyBinding kTable[] = {
      {kKeyBackspace, kKeyBackspace, Any, [](M& m, int) { m.BackspaceChar(); }, Edit},
      {kKeyTab, kKeyTab, Any,
       [](M& m, int) {
         // With a selection, Tab indents the selected lines by one tab indent; without one it
         // aligns to the word above.
         if (m.HasSelection())
           m.ShiftSelected(true, true);
         else
           m.SmartTab();
       },
       Edit},
      {kKeyEnter, kKeyEnter, None, [](M& m, int) { m.BreakLine(); }, Edit},
      {kKeyEnter, kKeyEnter, Any, [](M&, int) {}, Edit},
      {kKeyPageUp, kKeyPageUp, Any, [](M& m, int) { m.PageUp(); }, Move},
      {kKeyPageDown, kKeyPageDown, Any, [](M& m, int) { m.PageDown(); }, Move},
      {kKeyHome, kKeyHome, Ctrl, [](M& m, int) { m.SetPos(1, 1); }, Move},
      {kKeyHome, kKeyHome, Any, [](M& m, int) { m.SetPos(1, m.caret_.Y); }, Move},
      {kKeyEnd, kKeyEnd, Ctrl,
       [](M& m, int) { m.SetPos(m.Length(m.LineCount()) + 1, m.LineCount()); }, Move},
      {kKeyEnd, kKeyEnd, Any, [](M& m, int) { m.SetPos(m.Length(m.caret_.Y) + 1, m.caret_.Y); },
       Move},
      {kKeyLeft, kKeyLeft, Ctrl, [](M& m, int) { m.WordLeft(); }, Move},
      {kKeyLeft, kKeyLeft, Any, [](M& m, int) { m.SetPos(m.caret_.X - 1, m.caret_.Y); }, Move},
      {kKeyRight, kKeyRight, Ctrl, [](M& m, int) { m.WordRight(); }, Move},
      {kKeyRight, kKeyRight, Any, [](M& m, int) { m.SetPos(m.caret_.X + 1, m.caret_.Y); }, Move},
      {kKeyUp, kKeyUp, Any, [](M& m, int) { m.SetPos(m.caret_.X, m.caret_.Y - 1); }, Move},
      {kKeyDown, kKeyDown, Any, [](M& m, int) { m.SetPos(m.caret_.X, m.caret_.Y + 1); }, Move},
      {kKeyInsert, kKeyInsert, Ctrl, [](M& m, int) { m.CopyToClipboard(); }, Edit},
      {kKeyInsert, kKeyInsert, Shift, [](M& m, int) { m.PasteFromClipboard(); }, Edit},
      {kKeyInsert, kKeyInsert, Any, [](M&, int) {}, Edit},
      {kKeyDelete, kKeyDelete, Shift, [](M& m, int) { m.CutToClipboard(); }, Edit},
      {kKeyDelete, kKeyDelete, Any, [](M& m, int) { m.DeleteChar(); }, Edit},
      {kKeyF3, kKeyF3, Any, [](M& m, int) { m.FindText(m.lastSearchText_); }, Edit},
      {'I', 'I', CtrlOnly,
       [](M& m, int) {
         if (m.HasSelection()) m.ShiftSelected(true, false);
       },
       Edit},
      // These act, yet the key is reported as not handled.
      {'A', 'A', CtrlOnly, [](M& m, int) { m.SelectAll(); }, Unhandled},
      {'F', 'F', CtrlOnly, [](M& m, int) { m.ShowSearchDialog(""); }, Unhandled},
      {'Y', 'Y', CtrlOnly, [](M& m, int) { m.DeleteLine(); }, Unhandled},
      {'0', '9', CtrlOnly, [](M& m, int key) { m.GotoBookmark(key - '0'); }, Unhandled},
      {'0', '9', CtrlShiftOnly, [](M& m, int key) { m.ToggleBookmark(key - '0'); }, Unhandled},
  };
  return kTable;
}

bool SyntaxMemoModel::KeyDown(int key, unsigned shift) {
  // Records the caret before the command, so a Shift move can anchor the selection there through
  // ExtendSelection.
  prevCaret_ = caret_;
  for (const KeyBinding& b : KeyTable()) {
    if (key < b.firstKey || key > b.lastKey || !modifiersMatch(b.mods, shift)) continue;
    b.command(*this, key);
    if (b.effect == KeyEffect::Move) {
      if (shift & kShift)
        ExtendSelection();
      else
        ClearSelection();
    }
    // Unhandled rows have already run their command but still return false.
    return b.effect != KeyEffect::Unhandled;
  }
  return false;
}

bool SyntaxMemoModel::KeyPress(unsigned char code) {
  using M = SyntaxMemoModel;
  static constexpr struct {
    unsigned char code;
    void (*command)(M&);
  } kControlCodes[] = {
      {ControlCode('C'), [](M& m) { m.CopyToClipboard(); }},
      {ControlCode('U'), [](M& m) { m.ShiftSelected(false, false); }},
      {ControlCode('V'), [](M& m) { m.PasteFromClipboard(); }},
      {ControlCode('X'), [](M& m) { m.CutToClipboard(); }},
      {ControlCode('Z'), [](M& m) { m.Undo(); }},
  };
  // The listed control codes run their command; any other code below 32 is refused, and printable
  // ones replace the selection.
  for (const auto& c : kControlCodes) {
    if (c.code != code) continue;
    c.command(*this);
    return true;
  }
  if (code < 32) return false;
  ReplaceSel(std::string(1, static_cast<char>(code)));
  return true;
}

void SyntaxMemoModel::MouseDown(MouseButton button, int x, int y, bool hasPopupMenu) {
  // DblClick sets this, so the next mouse-down neither moves the caret nor clears the word
  // selection.
  if (skipNextMouseDown_) {
    skipNextMouseDown_ = false;
    return;
  }
  // A right click with no popup menu shows the edit popup and leaves the caret alone.
  if (button == MouseButton::Right && !hasPopupMenu) {
    if (view_) view_->ShowEditPopup(x, y);
    return;
  }
  if (view_) view_->TakeFocus();
  mouseSelecting_ = true;
  const TextPos cell = CellAt(x, y);
  SetPos(cell.X, cell.Y);
  ClearSelection();
}

void SyntaxMemoModel::MouseMove(int x, int y) {
  if (!mouseSelecting_) return;
  prevCaret_ = caret_;
  TextPos cell = CellAt(x, y);
  // Clamped to the text, so dragging outside the window extends the selection to the text's edge.
  cell = {std::clamp(cell.X, 1, kMaxLineLength), std::clamp(cell.Y, 1, LineCount())};
  if (cell == caret_) return;
  SetPos(cell.X, cell.Y);
  ExtendSelection();
}

// Selects the identifier at the caret: WordLeft finds its start, then the caret moves right
// directly, without SetPos, while characters are identifier ones.
void SyntaxMemoModel::DblClick() {
  skipNextMouseDown_ = true;
  WordLeft();
  selAnchor_ = caret_;
  const std::string& s = Line(caret_.Y);
  while (caret_.X <= static_cast<int>(s.size()) &&
         IsIdent(static_cast<unsigned char>(s[static_cast<std::size_t>(caret_.X - 1)])))
    ++caret_.X;
  selEnd_ = caret_;
  Repaint();
}

void SyntaxMemoModel::DropText(int x, int y, std::string_view text) {
  const TextPos cell = CellAt(x, y);
  SetPos(cell.X, cell.Y);
  // The selection is cleared first, so the dropped text is inserted at the cell under the drop
  // point and replaces nothing.
  ClearSelection();
  ReplaceSel(text);
}

}  // namespace kv::editor
