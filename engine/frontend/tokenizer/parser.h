// TfsParser: the character scanner under the grammar walker and the prototype reader. It does
// not cut the text into tokens: the caller stands at a position and asks for one kind of token,
// and gets its text or '' when no such token starts there. Backtracking is done by the caller
// through SetPosition. Every lexical convention is a setting filled from a grammar.
#pragma once

#include <bitset>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::engine {

// Reserved words as the tokenizer keeps them; one list can be shared by every tokenizer that
// reads one grammar.
struct TfsKeywordList {
  std::vector<std::string> words;
  std::vector<std::string> upper;  // the words upper-cased, each once
  std::vector<int> slots;          // open hash table of indices into upper; -1 is free
  std::size_t longest = 0;         // no longer word is a keyword
  // Bit n of lengths[c]: a keyword of n letters (31 and more on bit 31) begins, or ends, with
  // the letter c folded; a word that fits neither is no keyword without a look at the table.
  std::uint32_t firstLengths[256] = {};
  std::uint32_t lastLengths[256] = {};
  void add(std::string_view word);
  // Room for count more words, the table sized for them at once.
  void reserve(std::size_t count);
  bool contains(std::string_view word) const;

 private:
  void place(std::size_t i);
};

// The settings that decide what SkipBlanks skips, and the character tables made from them.
struct TfsScanTables {
  std::string commentLine1, commentLine2, commentBlock1, commentBlock2, skipChar;
  std::bitset<256> identChars;
  bool skipEOL = true;
  std::bitset<256> blank;    // skipped as blanks
  std::bitset<256> special;  // may open a comment or continue a line
  // Both as bits of one byte per character (kBlankClass, kSpecialClass), for the frozen scan:
  // there NUL is no blank but special, so that the scan stops at the text's closing NUL and
  // leaves a NUL inside the text to the full skip.
  static constexpr std::uint8_t kBlankClass = 1, kSpecialClass = 2;
  std::uint8_t classes[256] = {};
  // The comment openers (line comments 1 and 2, then the block comments' openers) as the
  // lengths of the settings' prefixes that they are; bit i of openersAt[c]: opener i begins
  // with c. exact: the openers are matched exactly (none reads as a word, no continuation).
  std::uint8_t openerLength[4] = {};
  std::uint8_t openersAt[256] = {};
  bool exact = false;
};

class TfsParser {
 public:
  TfsParser();

  // Settings; the defaults are the Pascal conventions.
  std::string CommentLine1 = "//";
  std::string CommentLine2;
  std::string CommentBlock1 = "{,}";
  std::string CommentBlock2 = "(*,*)";
  std::string StringQuotes = "'";
  std::string HexSequence = "$";
  std::bitset<256> IdentChars;
  bool SkipEOL = true;
  std::string SkipChar;

  // Puts every setting and the keyword list back to the defaults; the text and position stay.
  void ResetSettings();
  // Takes every setting and the keyword list (shared) of another tokenizer; the text and
  // position stay.
  void CopySettings(const TfsParser& from);

  // Reserved words, compared case-blind (CP1251 letters too).
  void ClearKeywords();
  void AddKeyword(std::string_view word);
  // Takes a prepared list without copying it; a later AddKeyword copies it first.
  void SetKeywords(std::shared_ptr<const TfsKeywordList> list);
  const std::vector<std::string>& Keywords() const { return keywords_->words; }
  bool IsKeyword(std::string_view word) const;

  void SetText(std::string_view text);
  // The text; reads past its end see a NUL, which belongs to no character class.
  const std::string& Text() const { return text_; }
  int Size() const { return size_; }
  int Position() const { return position_; }
  int TokenStart() const { return tokenStart_; }
  void SetPosition(int position) { position_ = tokenStart_ = position; }
  void SetIdentChars(std::string_view chars);

  void SkipBlanks() {
    if (frozen_) {
      const int end = plainBlanksEnd(position_);
      if (end > 0) {
        position_ = tokenStart_ = end;
        return;
      }
    }
    skipBlanksFully();
  }
  // Where SkipBlanks from position would stop; Position and TokenStart stay as they are.
  int BlanksEnd(int position) {
    if (frozen_) {
      const int end = plainBlanksEnd(position);
      if (end > 0) return end;
    }
    return blanksEndFully(position);
  }
  // True when a line end follows (after blanks and comments); consumes the run of CR and LF.
  bool AtLineEnd();
  std::string ReadWord() { return std::string(ReadWordView()); }
  // ReadWord as a view into Text().
  std::string_view ReadWordView();
  // '' for a keyword, with the position after it.
  std::string ReadIdent() { return std::string(ReadIdentView()); }
  std::string_view ReadIdentView();
  std::string ReadKeyword() { return ReadWord(); }
  // One punctuation character; blanks are not skipped.
  std::string ReadSymbol() {
    const char c = ReadSymbolChar();
    return c == 0 ? std::string() : std::string(1, c);
  }
  // ReadSymbol as the character itself, NUL when none.
  char ReadSymbolChar() {
    const unsigned char c = at(position_);
    if (!IsSymbolChar(c)) return 0;
    ++position_;
    return static_cast<char>(c);
  }
  // The printable ASCII punctuation, '_' and '$' included.
  static constexpr bool IsSymbolChar(unsigned char c) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
           (c >= 123 && c <= 126);
  }
  // A literal as "'" + text + "'", escapes and #codes resolved; '' when none.
  std::string ReadString();
  // A number's text, hexadecimal always with "$"; '' when none.
  std::string ReadNumber();
  // The number as it stands in the text, its hexadecimal prefix as written; '' when none.
  // ReadNumber is this with the prefix written "$" (NumberNeedsRewrite says whether it
  // differs).
  std::string_view ReadNumberView();
  bool NumberNeedsRewrite(std::string_view number) const {
    return !HexSequence.empty() && HexSequence != "$" &&
           number.find(HexSequence) != std::string_view::npos;
  }
  // Raw text up to the '>' that closes a '<' already read; the position stays on that '>'.
  std::string ReadBracketText();

  // "line:column" of Position; see PositionText(int).
  std::string PositionText() const { return PositionText(position_); }
  // Over the characters 1..position: each CR starts a line with column 0, LF counts nothing,
  // any other character adds a column. Computed from an index of line ends.
  std::string PositionText(int position) const;
  void AppendPositionText(std::string& out, int position) const;
  // Writes PositionText(position) at out, at most kMaxPositionText characters; returns the end.
  static constexpr int kMaxPositionText = 24;
  char* WritePositionText(char* out, int position) const;
  // The line and column of PositionText(position) as numbers.
  void LineColumn(int position, int& line, int& column) const {
    // Before the first line end (an evaluated expression, the first line of a script): the
    // column is the position.
    if (position >= 0 && position <= size_ + 1 && position < firstLineEnd_) {
      line = 1;
      column = position;
      return;
    }
    lineColumnAfterLineEnds(position, line, column);
  }

  // The character at a 1-based position; NUL outside the text.
  unsigned char CharAt(int position) const { return at(position); }

  // The scan tables for the current settings.
  TfsScanTables MakeScanTables() const;

  // While a Frozen lives, the settings must not change: scans then use tables made from them
  // when it was created (or the prepared ones, when they were made for the same settings).
  // The translator freezes its tokenizer for one walk.
  class Frozen {
   public:
    explicit Frozen(TfsParser& p, const TfsScanTables* prepared = nullptr) : p_(p) {
      p_.freeze(prepared);
    }
    ~Frozen() {
      p_.frozen_ = false;
      p_.lastWord_ = {};
    }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;

   private:
    TfsParser& p_;
  };

 private:
  // The character at a 1-based position; NUL outside the text.
  unsigned char at(int position) const {
    // One compare for both ends: the NUL after the text is read as it stands.
    if (static_cast<unsigned>(position - 1) > static_cast<unsigned>(size_)) return 0;
    return static_cast<unsigned char>(text_[static_cast<std::size_t>(position - 1)]);
  }
  // Frozen only: the end of the blanks from position when no comment or continuation follows
  // them, else 0.
  int plainBlanksEnd(int p) const {
    if (p < 1 || p > size_ + 1) return 0;
    const char* const text = text_.data() - 1;  // 1-based; text[size_ + 1] is the NUL
    unsigned char c;
    while ((classes_[c = static_cast<unsigned char>(text[p])] & TfsScanTables::kBlankClass) != 0)
      ++p;
    if ((classes_[c] & TfsScanTables::kSpecialClass) == 0) return p;
    if (c == 0) return p > size_ ? p : 0;
    return opensNothing(p) ? p : 0;
  }
  // Frozen only: no comment opener and no continuation character starts at p (a character that
  // may begin one, such as the '(' of a call, mostly begins none).
  bool opensNothing(int p) const;
  void skipBlanksFully();
  int blanksEndFully(int position);
  bool startsWith(int position, std::string_view s) const;
  bool mayOpenComment(unsigned char c) const;
  void freeze(const TfsScanTables* prepared);
  void freezeWith(const TfsScanTables& tables);
  bool madeFor(const TfsScanTables& t) const;
  bool matchLineComment(std::string_view opener) const;
  bool readInteger();
  bool readFloat();
  void lineColumnAfterLineEnds(int position, int& line, int& column) const;
  bool readQuotedPart(std::string& out);
  bool readCodePart(std::string& out);

  std::string text_;
  int size_ = 0;
  int position_ = 1;
  int tokenStart_ = 1;
  // Positions of the CR and LF characters, ascending, made at the first place asked for past
  // the first line end (firstLineEnd_, the first CR or LF; INT_MAX for a text of one line).
  void indexLineEnds() const;
  int firstLineEnd_ = INT_MAX;
  mutable bool lineEndsIndexed_ = false;
  mutable std::vector<int> crs_;
  mutable std::vector<int> lfs_;
  std::shared_ptr<const TfsKeywordList> keywords_;
  std::shared_ptr<TfsKeywordList> ownKeywords_;  // keywords_ when this tokenizer may change it
  // Made by freeze from the settings: blank characters, and characters that may open a comment
  // or continue a line (SkipBlanks takes its full path only on those).
  bool frozen_ = false;
  std::uint8_t classes_[256] = {};  // TfsScanTables::classes
  // The comment openers (views of the settings, which stay while frozen), tested exactly when
  // none reads as a word and no continuation character is set; else frozenExact_ is false.
  std::string_view frozenOpeners_[4];
  bool frozenExact_ = false;
  // Bit i of openersAt_[c]: frozenOpeners_[i] begins with c.
  std::uint8_t openersAt_[256] = {};
  // While frozen: the last word read, by the position its read started from (-1: none), so
  // that the alternatives that read a word at one place scan it once. keyword: -1 not known.
  struct LastWord {
    int from = -1, start = 0, end = 0, keyword = -1;
  } lastWord_;
};

}  // namespace kv::engine
