/*
 * Tests of SyntaxMemoModel, the editor model driven with no window: keys go in through KeyDown and
 * KeyPress, the mouse through MouseDown, MouseMove, MouseUp, DblClick and Wheel, and dialogs and
 * the clipboard through a FakeView and a FakeClipboard. Most tests are tables. Each case builds a
 * fresh model, loads its text, places the caret, runs an Action and checks the text, caret,
 * selection, modified flag, undo count or bookmarks. In the case texts a bar stands for each line
 * break. Positions are TextPos with column X and line Y, both counted from 1, while TopLine and
 * LeftCol are offsets from 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/editor/memo_model.h"
#include "test_support.h"

namespace kv::editor {
namespace {

using test::FakeClipboard;
using test::FakeView;
using test::TextOf;
using Action = std::function<void(SyntaxMemoModel&)>;

// Wraps one key-down with its modifier bits as an Action, so a table case can hold a single key
// the same way as a lambda of several calls. With no modifier given, the key is plain.
Action Key(int key, unsigned shift = 0) {
  return [=](SyntaxMemoModel& m) { m.KeyDown(key, shift); };
}
// Wraps one typed character as an Action. Codes 3, 21, 22, 24 and 26 act in these tests as copy,
// unindent, paste, cut and undo rather than as text.
Action Char(unsigned char c) {
  return [=](SyntaxMemoModel& m) { m.KeyPress(c); };
}

// --- Caret moves ---

struct MoveCase {
  // One caret move: the case's text, the start position, a key with its modifiers, and the
  // position expected afterwards.
  const char* name;
  const char* text;
  // A column may lie past its line's end, in virtual space; 1024 is the highest column the caret
  // reaches.
  TextPos from;
  int key;
  unsigned shift;
  TextPos to;
};

// The table pins edge rules. Down from column 6 of "abcdef" lands on column 6 of the one-character
// line, so the column is kept. Ctrl+Right past the end of the only line goes back to (1, 1).
// Ctrl+Left from column 20 of "foo bar" stops at 5, the start of "bar".
TEST(CaretTest, MovesByKey) {
  const MoveCase cases[] = {
      {"right stops at the last column", "ab", {1024, 1}, kKeyRight, 0, {1024, 1}},
      {"left stops at column 1", "ab|cd", {1, 2}, kKeyLeft, 0, {1, 2}},
      {"right does not wrap", "ab|cd", {3, 1}, kKeyRight, 0, {4, 1}},
      {"up stops at line 1", "ab|cd", {2, 1}, kKeyUp, 0, {2, 1}},
      {"down stops at the last line", "ab|cd", {2, 2}, kKeyDown, 0, {2, 2}},
      {"down keeps a virtual column", "abcdef|x", {6, 1}, kKeyDown, 0, {6, 2}},
      {"home", "  ab", {4, 1}, kKeyHome, 0, {1, 1}},
      {"end ignores trailing blanks", "  ab  ", {1, 1}, kKeyEnd, 0, {5, 1}},
      {"ctrl+home", "ab|cd", {2, 2}, kKeyHome, kCtrl, {1, 1}},
      {"ctrl+end", "a|bcd", {1, 1}, kKeyEnd, kCtrl, {4, 2}},
      {"ctrl+right to the next word", "foo bar", {1, 1}, kKeyRight, kCtrl, {5, 1}},
      {"ctrl+right to the line end", "foo bar", {5, 1}, kKeyRight, kCtrl, {8, 1}},
      {"ctrl+right from punctuation", "x = 1", {3, 1}, kKeyRight, kCtrl, {5, 1}},
      {"ctrl+right at the end goes down", "foo|  bar", {4, 1}, kKeyRight, kCtrl, {3, 2}},
      {"ctrl+right past the last line's end", "foo bar", {8, 1}, kKeyRight, kCtrl, {1, 1}},
      {"ctrl+right far past the last line", "x|  y z", {30, 2}, kKeyRight, kCtrl, {3, 2}},
      {"ctrl+right takes $ as a word character", "$a+b", {1, 1}, kKeyRight, kCtrl, {4, 1}},
      {"ctrl+left to the word start", "foo bar", {8, 1}, kKeyLeft, kCtrl, {5, 1}},
      {"ctrl+left over blanks", "foo bar", {5, 1}, kKeyLeft, kCtrl, {1, 1}},
      {"ctrl+left from virtual space", "foo bar", {20, 1}, kKeyLeft, kCtrl, {5, 1}},
      {"ctrl+left at a line start", "abc|x", {1, 2}, kKeyLeft, kCtrl, {4, 1}},
      {"ctrl+left over indentation", "ab|  cd", {3, 2}, kKeyLeft, kCtrl, {3, 1}},
      {"ctrl+left at the text start", "ab", {1, 1}, kKeyLeft, kCtrl, {1, 1}},
  };
  // Each case starts from a fresh model so that no caret, selection or flag carries over.
  for (const MoveCase& c : cases) {
    SyntaxMemoModel m;
    test::Load(m, c.text);
    // SetPos takes the column first, then the line.
    m.SetPos(c.from.X, c.from.Y);
    m.KeyDown(c.key, c.shift);
    EXPECT_EQ(m.GetPos(), c.to) << c.name;
    // A caret move by itself never selects text or marks the model modified.
    EXPECT_FALSE(m.HasSelection()) << c.name;
    EXPECT_FALSE(m.Modified()) << c.name;
  }
}

TEST(CaretTest, SetPosClampsToTheText) {
  SyntaxMemoModel m;
  m.SetText("a\nb");
  m.SetPos(0, 0);
  EXPECT_EQ(m.GetPos(), (TextPos{1, 1}));
  m.SetPos(5000, 3);
  EXPECT_EQ(m.GetPos(), (TextPos{1024, 2}));
}

TEST(CaretTest, PlacementScrollsInOneDirectionAndReports) {
  SyntaxMemoModel m;
  std::vector<std::pair<int, int>> reported;
  m.OnChangePOS = [&](int row, int col) { reported.emplace_back(row, col); };
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\n";
  m.SetText(text);
  m.SetViewSize(10, 5);
  m.SetPos(15, 1);
  EXPECT_EQ(m.LeftCol(), 5);
  m.SetPos(15, 12);
  EXPECT_EQ(m.TopLine(), 7);
  EXPECT_EQ(m.LeftCol(), 5);
  // Both directions needed: only the horizontal offset moves.
  m.SetPos(1, 1);
  EXPECT_EQ(m.LeftCol(), 0);
  EXPECT_EQ(m.TopLine(), 7);
  EXPECT_EQ(reported.back(), std::make_pair(1, 1));
  EXPECT_EQ(reported[reported.size() - 2], std::make_pair(12, 15));
}

// Each page step moves the caret and the view top by 9 lines on a 10-line view: caret 1 → 10 → 19
// and top 0 → 9 → 18, then back the same way.
TEST(CaretTest, PagesMoveTheViewAndTheCaret) {
  SyntaxMemoModel m;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "x\n";
  m.SetText(text);
  m.SetViewSize(40, 10);
  const std::pair<int, TextPos> steps[] = {{kKeyPageDown, {1, 10}},
                                           {kKeyPageDown, {1, 19}},
                                           {kKeyPageUp, {1, 10}},
                                           {kKeyPageUp, {1, 1}}};
  const int tops[] = {9, 18, 9, 0};
  for (int i = 0; i < 4; ++i) {
    m.KeyDown(steps[i].first, 0);
    EXPECT_EQ(m.GetPos(), steps[i].second) << i;
    EXPECT_EQ(m.TopLine(), tops[i]) << i;
  }
  m.SetText(std::string(11, '\n'));  // 11 empty lines
  m.KeyDown(kKeyPageDown, 0);
  m.KeyDown(kKeyPageDown, 0);
  EXPECT_EQ(m.GetPos(), (TextPos{1, 11}));
  EXPECT_EQ(m.TopLine(), 10);
}

// --- Selection ---

TEST(SelectionTest, ShiftExtendsAndPlainMovesClear) {
  // Two Shift+Right presses keep the anchor at (1, 1) and move the end to (3, 1).
  SyntaxMemoModel m;
  m.SetText("abc\ndef");
  m.KeyDown(kKeyRight, kShift);
  m.KeyDown(kKeyRight, kShift);
  EXPECT_EQ(m.SelAnchor(), (TextPos{1, 1}));
  EXPECT_EQ(m.SelEnd(), (TextPos{3, 1}));
  EXPECT_EQ(m.GetSelText(), "ab");
  m.KeyDown(kKeyDown, kShift);
  // Selected text joins its lines with CR LF, although SetText was given a bare LF.
  EXPECT_EQ(m.GetSelText(), "abc\r\nde");
  EXPECT_TRUE(m.IsSelected({1, 1}));
  // The end position itself lies outside the selection: (3, 2) is where this selection ends.
  EXPECT_FALSE(m.IsSelected({3, 2}));
  // A plain move drops the selection, and the selected text becomes empty.
  m.KeyDown(kKeyLeft, 0);
  EXPECT_FALSE(m.HasSelection());
  EXPECT_EQ(m.GetSelText(), "");
}

// A selection from anchor to end and the text GetSelText must return for it.
struct SelCase {
  const char* name;
  const char* text;
  TextPos anchor, end;
  const char* selected;
};

// The table shows how the selection text handles virtual space. An end past its line's end takes
// the whole line. In these cases a start at or past the end of its line's text drops that line's
// break, except at column 1, where even an empty or blank line keeps its blanks and its break. A
// selection lying only in virtual space yields nothing.
TEST(SelectionTest, SelectedText) {
  const SelCase cases[] = {
      {"inside a line", "abcdef", {2, 1}, {4, 1}, "bc"},
      {"upward gives the same", "abcdef", {4, 1}, {2, 1}, "bc"},
      {"whole lines", "ab|cd|ef", {1, 1}, {1, 3}, "ab\r\ncd\r\n"},
      {"across a break", "ab|cd", {2, 1}, {2, 2}, "b\r\nc"},
      {"end beyond its line", "ab|cd", {1, 1}, {9, 2}, "ab\r\ncd"},
      {"start beyond its line", "ab|cd", {5, 1}, {2, 2}, "c"},
      {"start just after the line end", "ab|cd", {3, 1}, {3, 2}, "cd"},
      {"only virtual space", "ab", {5, 1}, {9, 1}, ""},
      {"empty end line", "ab|", {1, 1}, {4, 2}, "ab\r\n"},
      {"from the start of an empty line", "ab||cd", {1, 2}, {2, 3}, "\r\nc"},
      {"from the start of a blank line", "  |cd", {1, 1}, {2, 2}, "  \r\nc"},
      {"from inside a blank line's blanks", "  |cd", {2, 1}, {2, 2}, "c"},
      {"anchor equals end", "abc", {2, 1}, {2, 1}, ""},
  };
  for (const SelCase& c : cases) {
    SyntaxMemoModel m;
    test::Load(m, c.text);
    // The selection is set directly, leaving the caret where it was.
    m.SetSelection(c.anchor, c.end);
    EXPECT_EQ(m.GetSelText(), c.selected) << c.name;
  }
}

// Ctrl+A leaves out the trailing blanks of "cd  " and puts the caret just after "cd", at (3, 2).
TEST(SelectionTest, SelectAllCoversTheText) {
  SyntaxMemoModel m;
  m.SetText("ab\ncd  ");
  m.KeyDown('A', kCtrl);
  EXPECT_EQ(m.GetSelText(), "ab\r\ncd");
  EXPECT_EQ(m.GetPos(), (TextPos{3, 2}));
}

TEST(SelectionTest, ClearingTheWholeTextLeavesOneEmptyLine) {
  // Ctrl+A and then Backspace or Delete, over texts of every shape: one empty line stays, the
  // caret at (1, 1), the view at the top with no scroll bar, and what is typed next is line 1.
  const char* texts[] = {"begin|end.", "begin|  end.|",  "|begin", "  |x", "x",
                         "",           "a|b|c|d|e|f|g|h"};
  for (int key : {kKeyBackspace, kKeyDelete}) {
    for (const char* text : texts) {
      SyntaxMemoModel m;
      // A 5-line view, so that the eight-line text can scroll away from the top.
      m.SetViewSize(40, 5);
      test::Load(m, text);
      m.SetPos(1, m.LineCount());  // a long text scrolls the view down
      m.KeyDown('A', kCtrl);
      m.KeyDown(key, 0);
      EXPECT_EQ(m.LineCount(), 1) << text;
      EXPECT_EQ(m.GetPos(), (TextPos{1, 1})) << text;
      EXPECT_EQ(m.TopLine(), 0) << text;
      // The scroll bar must be hidden too once the text fits in the view again.
      EXPECT_FALSE(m.ScrollBar().visible) << text;
      m.KeyPress('Z');
      EXPECT_EQ(TextOf(m), "Z") << text;
    }
  }
}

// --- Editing ---

struct EditCase {
  // One edit: the case's text and caret, the action, the text expected afterwards, and the caret
  // expected afterwards.
  const char* name;
  const char* text;
  TextPos caret;
  Action act;
  const char* result;
  TextPos caretAfter;
};

// Notable rules: typing in virtual space pads with blanks, so column 10 gets nine blanks before
// "x". Enter carries the line's indentation to the new line. Backspace in indentation goes back to
// a smaller indentation above, skipping blank lines. Tab only moves the caret to the start of the
// next word of a suitable line above, or just past its end.
TEST(EditTest, Commands) {
  const EditCase cases[] = {
      {"type in virtual space", "", {10, 1}, Char('x'), "         x", {11, 1}},
      {"type at the end", "ab", {3, 1}, Char('c'), "abc", {4, 1}},
      {"type code 127 and a CP1251 letter",
       "",
       {1, 1},
       [](SyntaxMemoModel& m) {
         // Code 127 and a byte above 127 are typed as characters, while code 9 in the next case is
         // not inserted.
         m.KeyPress(127);
         m.KeyPress(0xE0);
       },
       "\x7F\xE0",
       {3, 1}},
      {"control codes are not typed", "ab", {1, 1}, Char(9), "ab", {1, 1}},
      {"enter keeps the indentation", "  abcd", {5, 1}, Key(kKeyEnter), "  ab|  cd", {3, 2}},
      {"enter in the indentation", "    foo", {5, 1}, Key(kKeyEnter), "|    foo", {5, 2}},
      {"enter at the end", "begin", {6, 1}, Key(kKeyEnter), "begin|", {1, 2}},
      {"enter in virtual space", "  x", {10, 1}, Key(kKeyEnter), "  x|", {3, 2}},
      {"enter on a blank line", "", {4, 1}, Key(kKeyEnter), "|", {4, 2}},
      {"enter with a modifier does nothing", "ab", {2, 1}, Key(kKeyEnter, kShift), "ab", {2, 1}},
      {"backspace to the outer indentation", "a|    b", {5, 2}, Key(kKeyBackspace), "a|b", {1, 2}},
      {"backspace under the same indentation",
       "    a|    b",
       {5, 2},
       Key(kKeyBackspace),
       "    a|   b",
       {4, 2}},
      {"backspace skips blank lines above",
       "  a||      b",
       {7, 3},
       Key(kKeyBackspace),
       "  a||  b",
       {3, 3}},
      {"backspace inside a word", "abc", {3, 1}, Key(kKeyBackspace), "ac", {2, 1}},
      {"backspace joins lines", "ab  |cd", {1, 2}, Key(kKeyBackspace), "abcd", {3, 1}},
      {"backspace at the text start", "ab", {1, 1}, Key(kKeyBackspace), "ab", {1, 1}},
      {"backspace on a blank line", "    x|", {9, 2}, Key(kKeyBackspace), "    x|", {5, 2}},
      {"backspace beyond the line end", "ab", {6, 1}, Key(kKeyBackspace), "ab", {5, 1}},
      {"backspace removes the selection",
       "abcd",
       {1, 1},
       [](SyntaxMemoModel& m) {
         m.SetSelection({2, 1}, {4, 1});
         m.KeyDown(kKeyBackspace, 0);
       },
       "ad",
       {2, 1}},
      {"delete joins at the line end", "ab|cd", {3, 1}, Key(kKeyDelete), "abcd", {3, 1}},
      {"delete pads from virtual space", "ab|cd", {6, 1}, Key(kKeyDelete), "ab   cd", {6, 1}},
      {"delete joins the trimmed next line", "a|b  ", {2, 1}, Key(kKeyDelete), "ab", {2, 1}},
      {"delete at the end of the last line", "ab", {3, 1}, Key(kKeyDelete), "ab", {3, 1}},
      {"delete a character", "abc", {2, 1}, Key(kKeyDelete), "ac", {2, 1}},
      {"ctrl+y deletes a middle line", "a|b|c", {2, 2}, Key('Y', kCtrl), "a|c", {2, 2}},
      {"ctrl+y empties the last line", "a|bc", {3, 2}, Key('Y', kCtrl), "a|", {1, 2}},
      {"tab lines up with the next word above",
       "begin  x|",
       {1, 2},
       Key(kKeyTab),
       "begin  x|",
       {8, 2}},
      {"tab from a blank above", "a   b|", {2, 2}, Key(kKeyTab), "a   b|", {5, 2}},
      {"tab skips short lines above", "  foo bar|x|", {3, 3}, Key(kKeyTab), "  foo bar|x|", {7, 3}},
      {"tab stops after the line above", "ab|", {2, 2}, Key(kKeyTab), "ab|", {3, 2}},
      {"typing replaces the selection",
       "hello",
       {1, 1},
       [](SyntaxMemoModel& m) {
         m.SetSelection({1, 1}, {3, 1});
         m.KeyPress('X');
       },
       "Xllo",
       {2, 1}},
      {"typing over a selection in virtual space",
       "ab|cd",
       {1, 1},
       [](SyntaxMemoModel& m) {
         m.SetSelection({5, 1}, {8, 1});
         m.KeyPress('X');
       },
       "ab  X|cd",
       {6, 1}},
  };
  // The caret is placed before the action, so an action that sets a selection works from that
  // caret.
  for (const EditCase& c : cases) {
    SyntaxMemoModel m;
    test::Load(m, c.text);
    m.SetPos(c.caret.X, c.caret.Y);
    c.act(m);
    EXPECT_EQ(TextOf(m), c.result) << c.name;
    EXPECT_EQ(m.GetPos(), c.caretAfter) << c.name;
  }
}

// The raw line keeps trailing blanks after the typed "x" that Lines() drops when read. Line counts
// from 1 and Lines() from 0.
TEST(EditTest, TypedBlanksStayInTheRawLineUntilRead) {
  SyntaxMemoModel m;
  m.SetPos(10, 1);
  m.KeyPress('x');
  EXPECT_EQ(m.Line(1), "         x  ");
  EXPECT_EQ(m.Lines()[0], "         x");
}

TEST(EditTest, EnterOnAVeryLongLineKeepsTheRest) {
  SyntaxMemoModel m;
  m.SetText(std::string(1500, 'a'));
  m.SetPos(10, 1);
  m.KeyDown(kKeyEnter, 0);
  ASSERT_EQ(m.LineCount(), 2);
  EXPECT_EQ(m.Line(1), std::string(9, 'a'));
  EXPECT_EQ(m.Line(2), std::string(1491, 'a'));
}

// Each action leaves the text "ab" as it was, yet must mark the model modified and fire OnChange
// at least once.
TEST(EditTest, QuirksThatMarkModifiedWithoutAChange) {
  const std::pair<const char*, Action> cases[] = {
      {"tab on line 1", Key(kKeyTab)},
      {"delete at the end of the last line",
       [](SyntaxMemoModel& m) {
         m.SetPos(3, 1);
         m.KeyDown(kKeyDelete, 0);
       }},
      {"paste of an empty clipboard", Key(kKeyInsert, kShift)},
      {"enter then undo",
       [](SyntaxMemoModel& m) {
         m.KeyDown(kKeyEnter, 0);
         m.KeyPress(26);
       }},
  };
  for (const auto& [name, act] : cases) {
    SyntaxMemoModel m;
    int changes = 0;
    m.OnChange = [&] { ++changes; };
    m.SetText("ab");
    act(m);
    EXPECT_EQ(TextOf(m), "ab") << name;
    EXPECT_TRUE(m.Modified()) << name;
    EXPECT_GE(changes, 1) << name;
  }
  // Tab on an untouched, empty model also leaves one undo snapshot.
  SyntaxMemoModel m;
  m.KeyDown(kKeyTab, 0);
  EXPECT_EQ(m.UndoCount(), 1);
  // Backspace at the very start changes nothing and marks nothing.
  SyntaxMemoModel n;
  n.SetText("ab");
  n.KeyDown(kKeyBackspace, 0);
  EXPECT_FALSE(n.Modified());
  EXPECT_EQ(n.UndoCount(), 0);
}

// Every editing path is tried against a read-only model holding a selection. The text must stay "q
// ab|cd" and the model unmodified.
TEST(EditTest, ReadOnlyRefusesEveryChange) {
  const std::pair<const char*, Action> cases[] = {
      {"type", Char('x')},         {"backspace", Key(kKeyBackspace)},
      {"delete", Key(kKeyDelete)}, {"enter", Key(kKeyEnter)},
      {"ctrl+y", Key('Y', kCtrl)}, {"undo", Char(26)},
      {"paste", Char(22)},         {"cut", Char(24)},
      {"tab", Key(kKeyTab)},       {"ctrl+i", Key('I', kCtrl)},
      {"ctrl+u", Char(21)},        {"drop", [](SyntaxMemoModel& m) { m.DropText(30, 0, "x"); }},
  };
  for (const auto& [name, act] : cases) {
    SyntaxMemoModel m;
    FakeClipboard clip;
    clip.text = "zz";
    m.SetClipboard(&clip);
    m.SetText("  ab\ncd");
    m.KeyPress('q');  // one undo snapshot for the undo case
    m.SetModified(false);
    m.SetReadOnly(true);
    // With a selection set, cut, typing over it and the block shifts all have something they could
    // change.
    m.SetSelection({1, 1}, {3, 2});
    act(m);
    EXPECT_EQ(TextOf(m), "q  ab|cd") << name;
    EXPECT_FALSE(m.Modified()) << name;
  }
  // Navigation, selection and copy still work.
  SyntaxMemoModel m;
  FakeClipboard clip;
  m.SetClipboard(&clip);
  m.SetText("abc");
  m.SetReadOnly(true);
  m.KeyDown(kKeyRight, kShift);
  // Code 3 copies the one selected character "a" while the model is read-only.
  m.KeyPress(3);
  EXPECT_EQ(clip.text, "a");
}

// --- Block shift ---

struct ShiftCase {
  const char* name;
  const char* text;
  TextPos anchor, end;
  int shiftSize, tabWidth;
  Action act;
  const char* result;
};

// A selection ending at column 1 leaves its last line out, while an end inside that line takes it
// in. Ctrl+U removes the smallest indentation among non-blank lines, capped at the shift size and
// counted in characters, so one tab is removed from each line of "\ta|\t\tb".
TEST(BlockShiftTest, IndentAndUnindent) {
  const ShiftCase cases[] = {
      {"ctrl+i by the shift size", "a|b|c", {1, 1}, {1, 3}, 2, 0, Key('I', kCtrl), "  a|  b|c"},
      {"ctrl+i selected upward", "a|b|c", {1, 3}, {1, 1}, 2, 0, Key('I', kCtrl), "  a|  b|c"},
      {"end inside the last line", "a|b|c", {2, 3}, {2, 1}, 1, 0, Key('I', kCtrl), " a| b| c"},
      {"tab inserts a tab character", "a|b", {1, 1}, {2, 2}, 3, 0, Key(kKeyTab), "\ta|\tb"},
      {"tab inserts blanks with a tab width",
       "a|b",
       {1, 1},
       {2, 2},
       3,
       3,
       Key(kKeyTab),
       "   a|   b"},
      {"ctrl+u by the smallest indentation", "    a|  b", {1, 1}, {2, 2}, 3, 0, Char(21), "  a|b"},
      {"ctrl+u ignores blank lines", "   a||   b", {1, 1}, {2, 3}, 2, 0, Char(21), " a|| b"},
      {"ctrl+u on an unindented line", "a|  b", {1, 1}, {2, 2}, 2, 0, Char(21), "a|  b"},
      {"ctrl+u takes tabs as indentation", "\ta|\t\tb", {1, 1}, {2, 2}, 4, 0, Char(21), "a|\tb"},
  };
  for (const ShiftCase& c : cases) {
    SyntaxMemoModel m;
    test::Load(m, c.text);
    m.SetShiftSizeForShiftSelected(c.shiftSize);
    m.SetTabWidth(c.tabWidth);
    m.SetSelection(c.anchor, c.end);
    c.act(m);
    EXPECT_EQ(TextOf(m), c.result) << c.name;
    // Every case marks the model modified and leaves exactly one snapshot, even the Ctrl+U case
    // that leaves the text unchanged.
    EXPECT_TRUE(m.Modified()) << c.name;
    EXPECT_EQ(m.UndoCount(), 1) << c.name;
    EXPECT_EQ(m.SelAnchor(), c.anchor) << c.name;  // the selection keeps its positions
    EXPECT_EQ(m.SelEnd(), c.end) << c.name;
  }
}

TEST(BlockShiftTest, NeedsASelectionAndClampsItsSettings) {
  SyntaxMemoModel m;
  m.SetText("a");
  m.KeyDown('I', kCtrl);
  m.KeyPress(21);
  EXPECT_EQ(TextOf(m), "a");
  EXPECT_FALSE(m.Modified());
  m.SetShiftSizeForShiftSelected(0);
  EXPECT_EQ(m.ShiftSizeForShiftSelected(), 1);
  m.SetShiftSizeForShiftSelected(20);
  EXPECT_EQ(m.ShiftSizeForShiftSelected(), 10);
  m.SetTabWidth(9);
  EXPECT_EQ(m.TabWidth(), 8);
  m.SetTabWidth(-1);
  EXPECT_EQ(m.TabWidth(), 0);
  EXPECT_EQ(m.MakeIndent(3, 5), "\t\t\t");  // codes below 9 stand for a tab
}

// --- Undo ---

TEST(UndoTest, KeepsThe32LatestSnapshots) {
  // 33 typed characters push 33 snapshots, but only the latest 32 are kept, so the empty text
  // before the first "a" is lost. The first 32 undos come back to "a", and the 33rd finds nothing
  // to undo.
  SyntaxMemoModel m;
  for (int i = 0; i < 33; ++i) m.KeyPress(static_cast<unsigned char>('a' + i % 26));
  EXPECT_EQ(m.UndoCount(), 32);
  for (int i = 0; i < 33; ++i) m.KeyPress(26);
  EXPECT_EQ(TextOf(m), "a");
  EXPECT_EQ(m.UndoCount(), 0);
}

// The snapshot holds the text and the caret only. Bookmark 1, removed after the edit, stays
// removed after the undo.
TEST(UndoTest, RestoresTextAndCaretButNotSelectionOrBookmarks) {
  SyntaxMemoModel m;
  m.SetText("  x\ny");
  m.SetPos(4, 1);
  m.KeyDown('1', kCtrl | kShift);  // bookmark 1 on line 1
  m.SetPos(4, 1);
  m.KeyDown(kKeyEnter, 0);  // one snapshot, indentation included
  EXPECT_EQ(m.UndoCount(), 1);
  m.SetPos(1, 1);
  m.KeyDown('1', kCtrl | kShift);  // toggles it off
  m.SetModified(false);
  // Undoing marks the model modified even though it returns to earlier text.
  m.KeyPress(26);
  EXPECT_EQ(TextOf(m), "  x|y");
  EXPECT_EQ(m.GetPos(), (TextPos{4, 1}));
  EXPECT_TRUE(m.Modified());
  EXPECT_EQ(m.Bookmarks()[1], -1);
  m.KeyPress(26);  // nothing left, no redo
  EXPECT_EQ(TextOf(m), "  x|y");
}

// --- Bookmarks ---

TEST(BookmarkTest, ToggleSetsMovesAndRemoves) {
  // Bookmarks() is indexed by bookmark number and holds a line counted from 0, or −1 when unset.
  // Toggling bookmark 2 on a line that holds bookmark 1 does nothing. Moving bookmark 1 to another
  // line fires an add with no delete.
  SyntaxMemoModel m;
  std::vector<std::string> events;
  m.OnBookmarkAdd = [&](int n, int line) {
    events.push_back("add " + std::to_string(n) + " " + std::to_string(line));
  };
  m.OnBookmarkDelete = [&](int n) { events.push_back("del " + std::to_string(n)); };
  m.SetText("a\nb\nc");
  m.SetPos(1, 2);
  m.KeyDown('1', kCtrl | kShift);
  m.KeyDown('1', kCtrl | kShift);
  m.KeyDown('1', kCtrl | kShift);
  m.KeyDown('2', kCtrl | kShift);  // the line already holds bookmark 1
  m.SetPos(1, 3);
  m.KeyDown('1', kCtrl | kShift);  // moves bookmark 1 here
  EXPECT_EQ(events, (std::vector<std::string>{"add 1 1", "del 1", "add 1 1", "add 1 2"}));
  EXPECT_EQ(m.Bookmarks()[1], 2);
  EXPECT_EQ(m.Bookmarks()[2], -1);
  // BookmarkOnLine takes a line counted from 0 and gives the bookmark number there, or −1.
  EXPECT_EQ(m.BookmarkOnLine(1), -1);
  EXPECT_EQ(m.BookmarkOnLine(2), 1);
}

// Going to a bookmark places the caret at column 1 of its line, not at the column where it was
// set.
TEST(BookmarkTest, GotoPlacesTheCaret) {
  SyntaxMemoModel m;
  std::vector<int> gone;
  m.OnBookmarkGoto = [&](int n) { gone.push_back(n); };
  m.SetText("a\nbb\nc");
  m.SetPos(2, 2);
  m.KeyDown('7', kCtrl | kShift);
  m.SetPos(1, 3);
  // An unset bookmark neither moves the caret nor fires OnBookmarkGoto.
  m.KeyDown('3', kCtrl);  // not set: nothing
  EXPECT_EQ(m.GetPos(), (TextPos{1, 3}));
  m.KeyDown('7', kCtrl);
  EXPECT_EQ(m.GetPos(), (TextPos{1, 2}));
  EXPECT_EQ(gone, std::vector<int>{7});
}

// markAfter is also counted from 0.
struct MarkCase {
  const char* name;
  const char* text;
  int mark;  // line counted from 0
  TextPos caret;
  Action act;
  int markAfter;
};

// Bookmark 5 is set on the case's line, then the edit runs and the new line is checked. A line
// added or removed above the mark shifts it. Enter inside the marked line keeps it, while a paste
// at that line's column 1 moves it down by the pasted break.
TEST(BookmarkTest, MovesWithEdits) {
  auto paste = [](const char* t) { return [t](SyntaxMemoModel& m) { m.ReplaceSel(t); }; };
  const MarkCase cases[] = {
      {"enter above", "a|b|c", 2, {2, 1}, Key(kKeyEnter), 3},
      {"enter on the marked line", "a|b|c", 1, {2, 2}, Key(kKeyEnter), 1},
      {"backspace joins a line above it", "a|b|c|d", 3, {1, 3}, Key(kKeyBackspace), 2},
      {"backspace joins the marked line away", "a|b|c|d", 2, {1, 3}, Key(kKeyBackspace), 2},
      {"delete joins the next line", "a|b|c", 2, {2, 2}, Key(kKeyDelete), 1},
      {"ctrl+y above", "a|b|c", 2, {1, 2}, Key('Y', kCtrl), 1},
      {"ctrl+y on the marked line", "a|b|c", 1, {1, 2}, Key('Y', kCtrl), 1},
      {"paste of two lines above", "a|b", 1, {1, 1}, paste("x\r\ny\r\n"), 3},
      {"paste on the marked line", "a|b", 0, {1, 1}, paste("x\ny"), 1},
      {"typing on a line", "a|b", 1, {1, 1}, Char('x'), 1},
      {"removing lines above",
       "a|b|c|d|e",
       4,
       {1, 1},
       [](SyntaxMemoModel& m) {
         m.SetSelection({1, 2}, {1, 4});
         m.KeyDown(kKeyDelete, 0);
       },
       2},
      {"removing into the marked line",
       "a|b|c|d|e",
       3,
       {1, 1},
       [](SyntaxMemoModel& m) {
         m.SetSelection({1, 2}, {1, 4});
         m.KeyDown(kKeyDelete, 0);
       },
       1},
      {"undo does not move it back",
       "a|b|c",
       2,
       {2, 1},
       [](SyntaxMemoModel& m) {
         // Enter moves the mark from 2 to 3. Undo then restores the three lines without moving it
         // back, and 2 is the last line that remains.
         m.KeyDown(kKeyEnter, 0);
         m.KeyPress(26);
       },
       2},
      {"kept inside a shrunken text",
       "a|b|c",
       2,
       {1, 3},
       [](SyntaxMemoModel& m) {
         // The second undo finds nothing. A one-line text then leaves only index 0 for the mark.
         m.KeyDown(kKeyEnter, 0);
         m.KeyPress(26);
         m.KeyPress(26);
         m.SetText("x");
       },
       0},
      {"kept inside after a join at the end", "a|b", 1, {1, 2}, Key(kKeyBackspace), 0},
  };
  for (const MarkCase& c : cases) {
    SyntaxMemoModel m;
    test::Load(m, c.text);
    m.SetPos(1, c.mark + 1);
    m.KeyDown('5', kCtrl | kShift);
    m.SetPos(c.caret.X, c.caret.Y);
    c.act(m);
    // The case sets the mark through the same Ctrl+Shift+5 key, so bookmark 5 is the one checked.
    EXPECT_EQ(m.Bookmarks()[5], c.markAfter) << c.name;
  }
}

// --- Search ---

struct FindCase {
  // found is the column and line where the match starts, or (0, 0) when nothing is found.
  const char* name;
  const char* text;
  int caretLine;
  const char* wanted;
  TextPos found;
};

// The search begins on the line after the caret and never reaches back to the top or to the
// caret's own line. It ignores case, for the CP1251 Cyrillic capitals and small letters too.
TEST(SearchTest, FindsFromTheLineAfterTheCaret) {
  const FindCase cases[] = {
      {"next line, any case", "abc|xABCx", 1, "abc", {2, 2}},
      {"the caret's own line is skipped", "abc|x", 1, "abc", {0, 0}},
      {"nothing below the last line", "abc|abc", 2, "abc", {0, 0}},
      {"one line is never searched", "abc", 1, "abc", {0, 0}},
      {"no wrap to the top", "abc|x|y", 2, "abc", {0, 0}},
      {"first line that holds it", "a|b|xbb|bb", 1, "b", {1, 2}},
      {"cyrillic in either case", "x|\xC0\xC1\xC2", 1, "\xE0\xE1\xE2", {1, 2}},
      {"an empty text is not found", "a|b", 1, "", {0, 0}},
  };
  for (const FindCase& c : cases) {
    SyntaxMemoModel m;
    test::Load(m, c.text);
    m.SetPos(1, c.caretLine);
    EXPECT_EQ(m.FindInLines(c.wanted), c.found) << c.name;
  }
}

TEST(SearchTest, DialogThenF3AndTheNotFoundMessage) {
  SyntaxMemoModel m;
  FakeView view;
  m.SetView(&view);
  m.SetText("begin\n  x := 1;\n  x := 2;\nend.");
  view.answer = "X";
  m.KeyDown('F', kCtrl);
  EXPECT_EQ(view.shownSearchText, "");
  EXPECT_EQ(m.GetPos(), (TextPos{3, 2}));
  EXPECT_FALSE(m.HasSelection());
  m.KeyDown(kKeyF3, 0);
  EXPECT_EQ(m.GetPos(), (TextPos{3, 3}));
  m.KeyDown(kKeyF3, kShift);
  EXPECT_EQ(m.GetPos(), (TextPos{3, 3}));
  EXPECT_EQ(m.MessageText(), "Text \"X\" not found.");
  m.KeyDown(kKeyUp, 0);  // the next placement clears it
  EXPECT_EQ(m.MessageText(), "");
}

// A cancelled dialog offers the selected "ab", leaves the caret and message untouched, and still
// keeps the typed "zz" as the last search text.
TEST(SearchTest, DialogStartsWithTheSelectionAndKeepsCancelledText) {
  SyntaxMemoModel m;
  FakeView view;
  m.SetView(&view);
  m.SetText("abc\nabc");
  m.SetSelection({1, 1}, {3, 1});
  view.answer = "zz";
  view.accept = false;
  m.KeyDown('F', kCtrl);
  EXPECT_EQ(view.shownSearchText, "ab");
  EXPECT_EQ(m.GetPos(), (TextPos{1, 1}));
  EXPECT_EQ(m.LastSearchText(), "zz");
  EXPECT_EQ(m.MessageText(), "");
  m.ShowSearchDialog("given");
  EXPECT_EQ(view.shownSearchText, "given");
}

// --- Clipboard ---

TEST(ClipboardTest, CopyCutAndPaste) {
  // Ctrl+Insert copies, Shift+Delete cuts and Shift+Insert pastes, as the key codes 3, 24 and 22
  // do.
  SyntaxMemoModel m;
  FakeClipboard clip;
  m.SetClipboard(&clip);
  m.SetText("abcd\nef");
  m.KeyPress(3);  // nothing selected: the clipboard stays
  EXPECT_EQ(clip.text, "");
  m.SetSelection({2, 1}, {4, 1});
  m.KeyDown(kKeyInsert, kCtrl);
  EXPECT_EQ(clip.text, "bc");
  m.KeyDown(kKeyDelete, kShift);
  EXPECT_EQ(TextOf(m), "ad|ef");
  EXPECT_EQ(m.GetPos(), (TextPos{2, 1}));
  clip.text = "x\ny";  // line feeds alone also break lines
  m.KeyDown(kKeyInsert, kShift);
  // Pasting at (2, 1) splits "ad" around the two pasted lines and leaves the caret after "y", at
  // (2, 2).
  EXPECT_EQ(TextOf(m), "ax|yd|ef");
  EXPECT_EQ(m.GetPos(), (TextPos{2, 2}));
  m.SetSelection({1, 1}, {1, 3});
  m.KeyPress(24);
  // Cut text is written with CR LF breaks, including the break after the last whole line.
  EXPECT_EQ(clip.text, "ax\r\nyd\r\n");
  EXPECT_EQ(TextOf(m), "ef");
  m.KeyPress(22);
  EXPECT_EQ(TextOf(m), "ax|yd|ef");
  // Pasting back at (1, 1) puts the caret at the start of the line after the pasted text.
  EXPECT_EQ(m.GetPos(), (TextPos{1, 3}));
}

// --- Lines from and to the host ---

TEST(LinesTest, AlwaysAtLeastOneLine) {
  // A new model and an empty line list both give exactly one empty line.
  SyntaxMemoModel m;
  EXPECT_EQ(m.LineCount(), 1);
  m.SetLines(kv::LineList());
  EXPECT_EQ(m.LineCount(), 1);
  EXPECT_EQ(TextOf(m), "");
}

// Reading lines only trims copies of them. The raw line, the undo history and the caret are left
// as they were.
TEST(LinesTest, ReadingChangesNothing) {
  SyntaxMemoModel m;
  m.SetText("a  \nb");
  m.SetPos(3, 1);
  m.KeyPress('x');
  m.SetModified(false);
  const std::string raw = m.Line(1);
  const kv::LineList read = m.Lines();
  EXPECT_EQ(read[0], "a x");
  EXPECT_EQ(m.Line(1), raw);
  EXPECT_EQ(m.Lines().count(), 2);
  EXPECT_EQ(m.UndoCount(), 1);
  EXPECT_EQ(m.GetPos(), (TextPos{4, 1}));
  m.KeyPress('y');  // editing after a read keeps the history
  EXPECT_EQ(m.UndoCount(), 2);
}

// SetLines puts the caret, both view offsets, the selection and the undo history back to their
// start, but leaves the modified flag as it was.
TEST(LinesTest, WritingResetsCaretViewSelectionAndUndo) {
  SyntaxMemoModel m;
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line\n";
  m.SetText(text);
  m.SetViewSize(10, 5);
  m.SetPos(20, 40);
  m.KeyPress('x');
  m.SetSelection({1, 1}, {2, 2});
  ASSERT_TRUE(m.Modified());
  kv::LineList lines;
  lines.add("one\r\ntwo");  // a line holding a break becomes two lines
  m.SetLines(lines);
  EXPECT_EQ(TextOf(m), "one|two");
  EXPECT_EQ(m.GetPos(), (TextPos{1, 1}));
  EXPECT_EQ(m.TopLine(), 0);
  EXPECT_EQ(m.LeftCol(), 0);
  EXPECT_FALSE(m.HasSelection());
  EXPECT_EQ(m.UndoCount(), 0);
  EXPECT_TRUE(m.Modified());  // the reset is not an edit
}

// --- Mouse ---

TEST(MouseTest, ClickDragAndRightClick) {
  // With the gutter shown and cells 8 by 16 pixels, the test's arithmetic puts text column 1 at x
  // 20. A drag from (4, 2) back to (2, 1) selects "bcdef\r\nghi". Once the button is up, moves
  // neither select nor move the caret. A right click without the popup flag asks the view for a
  // menu and leaves the caret. With the flag, the click places the caret.
  SyntaxMemoModel m;
  FakeView view;
  m.SetView(&view);
  m.SetShowGutter(true);
  m.SetMetrics(8, 16);
  m.SetViewSize(40, 10);
  m.SetText("abcdef\nghijkl\nmn");
  m.MouseDown(MouseButton::Left, 20 + 8 * 3 + 1, 16 + 2);
  EXPECT_EQ(m.GetPos(), (TextPos{4, 2}));
  m.MouseMove(20 + 8 * 1, 2);
  m.MouseMove(20 + 8 * 1 + 3, 4);  // same cell: nothing more
  EXPECT_EQ(m.GetSelText(), "bcdef\r\nghi");
  m.MouseUp();
  m.MouseMove(20, 40);
  EXPECT_EQ(m.GetPos(), (TextPos{2, 1}));
  // x 0 lies in the gutter and gives column 1, and y 200 is clamped to the last line, 3.
  m.MouseDown(MouseButton::Left, 0, 200);  // beyond the text: clamped, selection cleared
  EXPECT_EQ(m.GetPos(), (TextPos{1, 3}));
  EXPECT_FALSE(m.HasSelection());
  m.MouseDown(MouseButton::Right, 100, 0);
  EXPECT_EQ(view.popups, 1);
  EXPECT_EQ(m.GetPos(), (TextPos{1, 3}));
  m.MouseDown(MouseButton::Right, 20, 0, /*hasPopupMenu=*/true);
  EXPECT_EQ(m.GetPos(), (TextPos{1, 1}));
}

// The selection and caret expected after a double click on the cell at.
struct DblCase {
  const char* name;
  const char* text;
  TextPos at;
  const char* selected;
  TextPos caret;
};

TEST(MouseTest, DoubleClickSelectsAWord) {
  const DblCase cases[] = {
      {"inside a word", "abc def", {6, 1}, "def", {8, 1}},
      {"on its last character", "abc def", {7, 1}, "def", {8, 1}},
      {"on its first character", "abc def", {5, 1}, "abc", {4, 1}},
      {"first word of a lower line", "xy\nabc", {1, 2}, "", {3, 1}},
      {"first word of line 1", "abc def", {1, 1}, "abc", {4, 1}},
  };
  for (const DblCase& c : cases) {
    SyntaxMemoModel m;
    m.SetMetrics(8, 16);
    m.SetViewSize(40, 10);
    m.SetText(c.text);
    // No gutter here, so the pixel is one past the top-left corner of the cell.
    const int x = (c.at.X - 1) * 8 + 1, y = (c.at.Y - 1) * 16 + 1;
    m.MouseDown(MouseButton::Left, x, y);
    m.MouseUp();
    m.DblClick();
    m.MouseDown(MouseButton::Left, x, y);  // skipped: keeps the word selected
    EXPECT_EQ(m.GetSelText(), c.selected) << c.name;
    EXPECT_EQ(m.GetPos(), c.caret) << c.name;
  }
}

// Each negative notch scrolls down one line and each positive notch scrolls up one, clamped at 0.
// With 20 lines and 5 visible, the lowest top is 20 − 5 + 1 = 16, which the scroll bar reports
// with maximum 20 and page 5.
TEST(MouseTest, WheelScrollsOneLinePerNotch) {
  SyntaxMemoModel m;
  m.SetText(std::string(20, '\n'));
  m.SetViewSize(10, 5);
  m.Wheel(-1);
  m.Wheel(-1);
  EXPECT_EQ(m.TopLine(), 2);
  m.Wheel(1);
  m.Wheel(5);
  EXPECT_EQ(m.TopLine(), 0);
  m.Wheel(-100);
  EXPECT_EQ(m.TopLine(), 20 - 5 + 1);
  EXPECT_EQ(m.GetPos(), (TextPos{1, 1}));  // the caret keeps its place in the text
  const ScrollBarState bar = m.ScrollBar();
  EXPECT_TRUE(bar.visible);
  EXPECT_EQ(bar.maximum, 20);
  EXPECT_EQ(bar.page, 5);
  EXPECT_EQ(bar.position, 16);
}

TEST(MouseTest, DropInsertsAtTheCell) {
  SyntaxMemoModel m;
  m.SetMetrics(8, 16);
  m.SetText("ab\ncd");
  m.DropText(8 * 1 + 2, 16 + 3, "XY");
  EXPECT_EQ(TextOf(m), "ab|cXYd");
  EXPECT_TRUE(m.Modified());
}

}  // namespace
}  // namespace kv::editor
