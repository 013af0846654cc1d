// Small helpers shared by the editor model tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/editor/memo_model.h"

#include <ostream>

namespace kv::editor {
inline void PrintTo(const TextPos& p, std::ostream* os) {
  *os << "(" << p.X << ", " << p.Y << ")";
}
}  // namespace kv::editor

namespace kv::editor::test {

// '|' separates lines in the texts of the tables below.
inline std::string Bars(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '|') c = '\n';
  return s;
}

// Loads a text whose lines are separated by '|' ("a|" is two lines, the second empty).
inline void Load(SyntaxMemoModel& m, std::string_view text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '|')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  m.SetLines(kv::LineList(std::move(lines)));
}

// The text as the host reads it, lines joined with '|'.
inline std::string TextOf(const SyntaxMemoModel& m) {
  std::string out;
  const kv::LineList lines = m.Lines();
  for (int i = 0; i < lines.count(); ++i) {
    if (i) out += '|';
    out += lines[i];
  }
  return out;
}

// One letter per character: '.' text, 'c' comment, 'k' keyword, 's' string; lines by '|'.
inline std::string AttrsOf(const SyntaxMemoModel& m) {
  std::string out;
  for (int y = 1; y <= m.LineCount(); ++y) {
    if (y > 1) out += '|';
    for (int x = 1; x <= static_cast<int>(m.Line(y).size()); ++x) {
      switch (m.AttrCode(x, y)) {
        case kAttrText:
          out += '.';
          break;
        case kAttrComment:
          out += 'c';
          break;
        case kAttrKeyword:
          out += 'k';
          break;
        case kAttrString:
          out += 's';
          break;
        default:
          out += '?';
          break;
      }
    }
  }
  return out;
}

class FakeClipboard : public MemoClipboard {
 public:
  std::string GetText() const override { return text; }
  void SetText(std::string_view t) override { text = t; }
  std::string text;
};

class FakeView : public MemoView {
 public:
  bool AskSearchText(std::string& text) override {
    shownSearchText = text;
    text = answer;
    return accept;
  }
  void ShowEditPopup(int, int) override { ++popups; }
  void CaretPlaced() override { ++caretPlacements; }
  std::string answer;
  bool accept = true;
  std::string shownSearchText;
  int popups = 0;
  int caretPlacements = 0;
};

}  // namespace kv::editor::test
