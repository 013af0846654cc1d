/*
 * Tokenizes one text held by the parser, at 1-based positions, by settings for comment openers,
 * the string quote, the hex prefix, identifier characters, a line-continuation character and a
 * keyword list. Keyword lists are shared between tokenizers and copied only when one of them adds
 * a word; lookups go through an open-addressing table of upper-cased words. Freezing copies
 * precomputed scan tables into the parser and caches the last word read, so that rereading from
 * the same position costs nothing. Line and column are worked out on demand, and other line ends
 * are indexed only when a position past the first line end is asked for.
 */
#include "engine/frontend/tokenizer/parser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/cp1251.h"
#include "platform/cp1251_text.h"

namespace kv::engine {

namespace {

bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Gives -1 for any byte that is not a hex digit; callers test only its sign to stop a run of
// digits.
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Opener and closer of a block-comment setting written as "opener,closer".
std::pair<std::string_view, std::string_view> splitBlock(std::string_view setting) {
  // Without a comma the whole setting is the opener and the closer is empty, and skipBlanksFully
  // then never treats that setting as a block comment.
  std::size_t comma = setting.find(',');
  if (comma == std::string_view::npos) return {setting, {}};
  return {setting.substr(0, comma), setting.substr(comma + 1)};
}

// Writes the decimal digits of n (not negative) at out; returns the end.
char* writeNumber(char* out, int n) {
  // Lines and columns are mostly under 100.
  if (n >= 0 && n < 10) {
    *out++ = static_cast<char>('0' + n);
    return out;
  }
  if (n >= 10 && n < 100) {
    *out++ = static_cast<char>('0' + n / 10);
    *out++ = static_cast<char>('0' + n % 10);
    return out;
  }
  // Longer numbers go through a reversed digit buffer: 345 collects "543", then writes it back as
  // "345". Twelve places are more than any int needs.
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < 12);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// FNV-1a over the upper-cased characters.
std::size_t foldedHash(std::string_view s, const unsigned char* fold = cp1251::kUpper.data()) {
  // These are the 32-bit FNV-1a offset basis and prime. Each byte is folded before mixing, so
  // words differing only in letter case hash alike; contains passes the same fold table it
  // compares with.
  std::uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ fold[static_cast<unsigned char>(c)]) * 16777619u;
  return h;
}

std::string upperWord(std::string_view w) {
  return cp1251::upper(w);
}

}  // namespace

namespace {

const std::bitset<256>& defaultIdentChars() {
  // Made once: every prototype parsed at start-up resets a tokenizer.
  static const std::bitset<256> kDefaultIdentChars = [] {
    // Digits are identifier characters, but ReadWordView refuses one as a word's first character.
    // Bytes 192 to 255 are the cp1251 Cyrillic letters.
    std::bitset<256> chars;
    for (int c = '0'; c <= '9'; ++c) chars.set(static_cast<std::size_t>(c));
    for (int c = 'A'; c <= 'Z'; ++c) chars.set(static_cast<std::size_t>(c));
    for (int c = 'a'; c <= 'z'; ++c) chars.set(static_cast<std::size_t>(c));
    chars.set('_');
    for (int c = 192; c <= 255; ++c) chars.set(static_cast<std::size_t>(c));
    return chars;
  }();
  return kDefaultIdentChars;
}

}  // namespace

// The text settings start with their defaults where they are declared.
TfsParser::TfsParser() : IdentChars(defaultIdentChars()) {
  // Every parser starts on the shared empty keyword list.
  ClearKeywords();
}

void TfsParser::ResetSettings() {
  CommentLine1 = "//";
  CommentLine2.clear();
  CommentBlock1 = "{,}";
  CommentBlock2 = "(*,*)";
  StringQuotes = "'";
  HexSequence = "$";
  IdentChars = defaultIdentChars();
  SkipEOL = true;
  SkipChar.clear();
  ClearKeywords();
}

// Shares from's keyword list instead of copying it. This parser's own AddKeyword copies the list
// before changing it.
void TfsParser::CopySettings(const TfsParser& from) {
  CommentLine1 = from.CommentLine1;
  CommentLine2 = from.CommentLine2;
  CommentBlock1 = from.CommentBlock1;
  CommentBlock2 = from.CommentBlock2;
  StringQuotes = from.StringQuotes;
  HexSequence = from.HexSequence;
  IdentChars = from.IdentChars;
  SkipEOL = from.SkipEOL;
  SkipChar = from.SkipChar;
  SetKeywords(from.keywords_);
}

// Grows the slot table ahead of count more words to a power of two at least four times the
// expected total, and never below 16. For example, 10 words plus a reserve of 20 need 120 slots,
// so the table doubles from 16 to 128 and every word is placed again.
void TfsKeywordList::reserve(std::size_t count) {
  words.reserve(words.size() + count);
  upper.reserve(upper.size() + count);
  std::size_t size = std::max<std::size_t>(slots.size(), 16);
  while (size < (upper.size() + count) * 4) size *= 2;
  if (size == slots.size()) return;
  slots.assign(size, -1);
  for (std::size_t i = 0; i < upper.size(); ++i) place(i);
}

void TfsKeywordList::place(std::size_t i) {
  // The mask works only because the slot count is a power of two. Linear probing always ends on a
  // free slot, since the table is kept at most a quarter full.
  const std::size_t mask = slots.size() - 1;
  std::size_t at = foldedHash(upper[i]) & mask;
  while (slots[at] >= 0) at = (at + 1) & mask;
  slots[at] = static_cast<int>(i);
}

void TfsKeywordList::add(std::string_view word) {
  // words keeps every word as given, duplicates included; upper keeps each distinct upper-cased
  // word once.
  words.emplace_back(word);
  std::string up = upperWord(word);
  // A word already there once is not listed twice (the empty word is never looked up).
  if (up.empty() ? std::find(upper.begin(), upper.end(), up) != upper.end() : contains(up)) return;
  longest = std::max(longest, up.size());
  if (!up.empty()) {
    // One bit per word length, with lengths of 31 and above sharing bit 31, is kept for each first
    // and each last character. "BEGIN" sets bit 5 of firstLengths['B'] and of lastLengths['N'],
    // and contains uses these bits to reject most words without hashing.
    const std::uint32_t bit = std::uint32_t{1} << std::min<std::size_t>(up.size(), 31);
    firstLengths[static_cast<unsigned char>(up.front())] |= bit;
    lastLengths[static_cast<unsigned char>(up.back())] |= bit;
  }
  upper.push_back(std::move(up));
  // A table at most a quarter full keeps probe chains short; it is made anew only when it
  // grows (a grammar reserves room for its keywords first).
  if (!slots.empty() && upper.size() * 4 <= slots.size()) {
    place(upper.size() - 1);
    return;
  }
  // Rebuilds at the smallest power of two, from 16, that holds four slots per word. The fifth word
  // in a 16-slot table needs 20 slots, so the table becomes 32 slots and all five words are placed
  // again.
  std::size_t size = 16;
  while (size < upper.size() * 4) size *= 2;
  slots.assign(size, -1);
  for (std::size_t i = 0; i < upper.size(); ++i) place(i);
}

bool TfsKeywordList::contains(std::string_view word) const {
  // Words longer than the longest keyword, and any word whose first and last characters fail the
  // length bits, are rejected before any probe.
  if (slots.empty() || word.empty() || word.size() > longest) return false;
  const unsigned char* fold = cp1251::kUpper.data();
  const std::uint32_t bit = std::uint32_t{1} << std::min<std::size_t>(word.size(), 31);
  if ((firstLengths[fold[static_cast<unsigned char>(word.front())]] & bit) == 0 ||
      (lastLengths[fold[static_cast<unsigned char>(word.back())]] & bit) == 0)
    return false;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = foldedHash(word, fold) & mask; slots[at] >= 0; at = (at + 1) & mask) {
    const std::string& k = upper[static_cast<std::size_t>(slots[at])];
    // Stored words are already upper-cased, so only the probed word's characters are folded for
    // the comparison.
    if (k.size() != word.size()) continue;
    std::size_t i = 0;
    while (i < k.size() &&
           static_cast<unsigned char>(k[i]) == fold[static_cast<unsigned char>(word[i])]) {
      ++i;
    }
    if (i == k.size()) return true;
  }
  return false;
}

void TfsParser::ClearKeywords() {
  // One empty list for every tokenizer; AddKeyword makes a list of its own first.
  static const auto kEmpty = std::make_shared<const TfsKeywordList>();
  lastWord_ = {};
  ownKeywords_.reset();
  keywords_ = kEmpty;
}

void TfsParser::SetKeywords(std::shared_ptr<const TfsKeywordList> list) {
  lastWord_ = {};
  ownKeywords_.reset();
  keywords_ = list ? std::move(list) : std::make_shared<const TfsKeywordList>();
}

void TfsParser::AddKeyword(std::string_view word) {
  lastWord_ = {};
  if (!ownKeywords_) {
    // Copy on write: the first added word after sharing copies the list, so the other tokenizers
    // holding it see no change.
    ownKeywords_ = std::make_shared<TfsKeywordList>(*keywords_);
    keywords_ = ownKeywords_;
  }
  ownKeywords_->add(word);
}

bool TfsParser::IsKeyword(std::string_view word) const {
  return keywords_->contains(word);
}

void TfsParser::SetText(std::string_view text) {
  lastWord_ = {};
  // The cached word refers to positions in the old text, so it is dropped.
  text_.assign(text);
  size_ = static_cast<int>(text_.size());
  // Only the first line end now: the positions of a one-line text (an evaluation) and of a
  // text's first line need no index of the others.
  crs_.clear();
  lfs_.clear();
  lineEndsIndexed_ = false;
  const std::size_t cr = text_.find('\r');
  const std::size_t lf = text_.find('\n');
  const std::size_t first = std::min(cr, lf);
  // firstLineEnd_ is the 1-based position of the first CR or LF, or INT_MAX when there is none. In
  // "ab\ncd" the LF is at index 2, so firstLineEnd_ is 3.
  firstLineEnd_ = first == std::string::npos ? INT_MAX : static_cast<int>(first) + 1;
  SetPosition(1);
}

void TfsParser::indexLineEnds() const {
  // By a search each (short texts such as prototypes have none).
  for (std::size_t at = text_.find('\r'); at != std::string::npos; at = text_.find('\r', at + 1))
    crs_.push_back(static_cast<int>(at) + 1);
  for (std::size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1))
    lfs_.push_back(static_cast<int>(at) + 1);
  lineEndsIndexed_ = true;
}

void TfsParser::SetIdentChars(std::string_view chars) {
  // Replaces the whole set rather than adding to it.
  IdentChars.reset();
  for (char c : chars) IdentChars.set(static_cast<unsigned char>(c));
}

bool TfsParser::startsWith(int position, std::string_view s) const {
  // Fails for an empty s and for any s that would run past the text. The first character is
  // compared before the full substring.
  if (s.empty() || position < 1 || position - 1 + static_cast<int>(s.size()) > size_) return false;
  if (text_[static_cast<std::size_t>(position - 1)] != s[0]) return false;
  return std::string_view(text_).substr(static_cast<std::size_t>(position - 1), s.size()) == s;
}

bool TfsParser::matchLineComment(std::string_view opener) const {
  if (opener.empty()) return false;
  // An opener made of identifier characters (Basic's rem) is a word: it matches in any
  // letter case and only when no identifier character follows it.
  bool wordLike = std::all_of(opener.begin(), opener.end(), [this](char c) {
    return IdentChars.test(static_cast<unsigned char>(c));
  });
  // A word-like opener such as "rem" matches "REM x", but not "remark", because an identifier
  // character follows it there.
  if (!wordLike) return startsWith(position_, opener);
  int end = position_ + static_cast<int>(opener.size());
  // end is the position just after the opener; the check refuses an opener that would run past the
  // text.
  if (end - 1 > size_) return false;
  std::string_view here =
      std::string_view(text_).substr(static_cast<std::size_t>(position_ - 1), opener.size());
  if (!cp1251::sameText(here, opener)) return false;
  return end > size_ || !IdentChars.test(at(end));
}

bool TfsParser::mayOpenComment(unsigned char c) const {
  // The first character of an opener; a word-like opener matches in any letter case.
  for (const std::string* s : {&CommentLine1, &CommentLine2, &CommentBlock1, &CommentBlock2}) {
    if (s->empty()) continue;
    const auto first = static_cast<unsigned char>((*s)[0]);
    // For a block setting, its first character is also the first character of the opener before
    // the comma.
    if (first == c || (IdentChars.test(first) && cp1251::upCase(first) == cp1251::upCase(c))) {
      return true;
    }
  }
  return false;
}

bool TfsParser::madeFor(const TfsScanTables& t) const {
  // Prepared tables are used only when they were made from exactly the settings that
  // MakeScanTables reads.
  return t.skipEOL == SkipEOL && t.identChars == IdentChars && t.commentLine1 == CommentLine1 &&
         t.commentLine2 == CommentLine2 && t.commentBlock1 == CommentBlock1 &&
         t.commentBlock2 == CommentBlock2 && t.skipChar == SkipChar;
}

TfsScanTables TfsParser::MakeScanTables() const {
  TfsScanTables t;
  t.commentLine1 = CommentLine1;
  t.commentLine2 = CommentLine2;
  t.commentBlock1 = CommentBlock1;
  t.commentBlock2 = CommentBlock2;
  t.skipChar = SkipChar;
  t.identChars = IdentChars;
  t.skipEOL = SkipEOL;
  // Bytes 0 to 32 are blanks, except CR when line ends are not skipped; LF stays a blank.
  for (int c = 0; c <= 32; ++c) t.blank.set(static_cast<unsigned char>(c));
  if (!SkipEOL) t.blank.reset('\r');
  // The characters that mayOpenComment accepts, from the openers' first characters.
  for (const std::string* s : {&CommentLine1, &CommentLine2, &CommentBlock1, &CommentBlock2}) {
    if (s->empty()) continue;
    const auto first = static_cast<unsigned char>((*s)[0]);
    t.special.set(first);
    if (!IdentChars.test(first)) continue;
    for (int c = 0; c < 256; ++c) {
      const auto u = static_cast<unsigned char>(c);
      if (cp1251::upCase(u) == cp1251::upCase(first)) t.special.set(u);
    }
  }
  if (!SkipChar.empty()) t.special.set(static_cast<unsigned char>(SkipChar[0]));
  for (int c = 0; c < 256; ++c) {
    const auto u = static_cast<unsigned char>(c);
    t.classes[u] =
        static_cast<std::uint8_t>((t.blank.test(u) ? TfsScanTables::kBlankClass : 0) |
                                  (t.special.test(u) ? TfsScanTables::kSpecialClass : 0));
  }
  // The NUL after the text is marked special only, never blank, so that a run of blanks stops at
  // the end.
  t.classes[0] = TfsScanTables::kSpecialClass;
  const std::string_view openers[4] = {CommentLine1, CommentLine2, splitBlock(CommentBlock1).first,
                                       splitBlock(CommentBlock2).first};
  // exact means that the openersAt masks alone decide whether a comment opens. It is false when
  // there is a continuation character, when an opener is word-like (any letter case matches), or
  // when an opener is longer than 255 bytes.
  t.exact = SkipChar.empty();
  for (std::size_t i = 0; i < std::size(openers); ++i) {
    const std::string_view opener = openers[i];
    // An opener too long for the table is never matched exactly.
    if (opener.size() > UINT8_MAX) t.exact = false;
    t.openerLength[i] = static_cast<std::uint8_t>(std::min<std::size_t>(opener.size(), UINT8_MAX));
    if (opener.empty()) continue;
    if (IdentChars.test(static_cast<unsigned char>(opener[0]))) t.exact = false;
    // Bit i of openersAt[c] says that opener i starts with byte c; the block openers count only
    // the part before the comma.
    t.openersAt[static_cast<unsigned char>(opener[0])] |= static_cast<std::uint8_t>(1u << i);
  }
  return t;
}

void TfsParser::freeze(const TfsScanTables* prepared) {
  if (prepared != nullptr && madeFor(*prepared)) {
    freezeWith(*prepared);
  } else {
    freezeWith(MakeScanTables());  // tables of their own, made apart from the usual path
  }
}

void TfsParser::freezeWith(const TfsScanTables& tables) {
  const TfsScanTables* const prepared = &tables;
  std::memcpy(classes_, prepared->classes, sizeof classes_);
  // Views of this tokenizer's own settings, which stay while frozen.
  const std::string_view settings[4] = {CommentLine1, CommentLine2, CommentBlock1, CommentBlock2};
  for (std::size_t i = 0; i < std::size(settings); ++i)
    frozenOpeners_[i] = settings[i].substr(0, prepared->openerLength[i]);
  std::memcpy(openersAt_, prepared->openersAt, sizeof openersAt_);
  frozenExact_ = prepared->exact;
  lastWord_ = {};
  frozen_ = true;
}

bool TfsParser::opensNothing(int p) const {
  // A false result means only that a comment may open at p; the caller then takes the full scan.
  if (!frozenExact_) return false;
  const std::string_view rest = std::string_view(text_).substr(static_cast<std::size_t>(p - 1));
  // mask &= mask - 1 clears the lowest bit on each pass, and countr_zero names the opener that bit
  // stands for.
  for (unsigned mask = openersAt_[static_cast<unsigned char>(rest[0])]; mask != 0;
       mask &= mask - 1) {
    if (rest.starts_with(frozenOpeners_[std::countr_zero(mask)])) return false;
  }
  return true;
}

int TfsParser::blanksEndFully(int position) {
  // Finds where blanks and comments end from position without moving the tokenizer: both position_
  // and tokenStart_ are put back.
  const int savePosition = position_;
  const int saveTokenStart = tokenStart_;
  position_ = position;
  skipBlanksFully();
  const int end = position_;
  position_ = savePosition;
  tokenStart_ = saveTokenStart;
  return end;
}

void TfsParser::skipBlanksFully() {
  bool eolPending = false;  // a continuation character waits to consume one line end
  for (;;) {
    while (position_ <= size_) {
      unsigned char c = at(position_);
      // Only CR stops this scan when line ends are kept; LF is always skipped.
      if (c > 32 || (c == '\r' && !SkipEOL)) break;
      ++position_;
    }
    if (!SkipChar.empty() && position_ <= size_ &&
        at(position_) == static_cast<unsigned char>(SkipChar[0])) {
      ++position_;
      // The continuation character lets the next run of line ends be skipped even when line ends
      // are otherwise kept.
      eolPending = true;
      continue;
    }
    // Most skips end on a character that opens no comment: test the openers' first
    // characters before the full matches.
    if (position_ < size_ && mayOpenComment(at(position_))) {
      if (matchLineComment(CommentLine1) || matchLineComment(CommentLine2)) {
        // A line comment ends with the position on its LF, so any CR before that LF goes with the
        // comment. Without an LF it ends past the text.
        std::size_t lf = text_.find('\n', static_cast<std::size_t>(position_ - 1));
        position_ = lf == std::string::npos ? size_ + 1 : static_cast<int>(lf) + 1;
        continue;
      }
      std::string_view closer;
      auto [open1, close1] = splitBlock(CommentBlock1);
      if (!close1.empty() && startsWith(position_, open1)) closer = close1;
      auto [open2, close2] = splitBlock(CommentBlock2);
      // When both block openers match, the second setting's closer wins, since it is tested last.
      if (!close2.empty() && startsWith(position_, open2)) closer = close2;
      if (!closer.empty()) {
        position_ += static_cast<int>(closer.size());
        std::size_t found = position_ > size_
                                ? std::string::npos
                                : text_.find(closer, static_cast<std::size_t>(position_ - 1));
        // An unclosed block comment runs to the end of the text; otherwise the position lands just
        // after the closer.
        position_ =
            found == std::string::npos ? size_ + 1 : static_cast<int>(found + closer.size()) + 1;
        continue;
      }
    }
    if (eolPending) {
      eolPending = false;
      if (position_ <= size_ && (at(position_) == '\r' || at(position_) == '\n')) {
        while (position_ <= size_ && (at(position_) == '\r' || at(position_) == '\n')) {
          ++position_;
        }
        continue;
      }
    }
    break;
  }
  // The next token starts where the blanks end.
  tokenStart_ = position_;
}

bool TfsParser::AtLineEnd() {
  SkipBlanks();
  if (position_ > size_) return false;
  unsigned char c = at(position_);
  // True only when blanks end on a CR or LF. The whole run of line ends is then consumed, so blank
  // lines count as one end; at the end of the text the result is false.
  if (c != '\r' && c != '\n') return false;
  while (position_ <= size_ && (at(position_) == '\r' || at(position_) == '\n')) ++position_;
  return true;
}

std::string_view TfsParser::ReadWordView() {
  const char* const text = text_.data();
  // Frozen, a read from the start of the last word returns it again without scanning.
  if (frozen_ && position_ == lastWord_.from) {
    tokenStart_ = lastWord_.start;
    position_ = lastWord_.end;
    return std::string_view(text + (tokenStart_ - 1),
                            static_cast<std::size_t>(position_ - tokenStart_));
  }
  const int from = position_;
  SkipBlanks();
  unsigned char c = at(position_);
  // With no word here the blanks stay skipped and an empty view is returned. The views point into
  // text_ and last only until the next SetText.
  if (c == 0 || !IdentChars[c] || isDigit(c)) return {};
  // The text is followed by its NUL, which is no identifier character.
  int p = position_ + 1;
  for (;;) {
    const auto next = static_cast<unsigned char>(text[p - 1]);
    if (next == 0 || !IdentChars[next]) break;
    ++p;
  }
  position_ = p;
  // -1 marks that whether the word is a keyword is not yet known.
  if (frozen_) lastWord_ = {from, tokenStart_, p, -1};
  return std::string_view(text + (tokenStart_ - 1), static_cast<std::size_t>(p - tokenStart_));
}

std::string_view TfsParser::ReadIdentView() {
  const int from = position_;
  std::string_view word = ReadWordView();
  if (word.empty()) return word;
  bool keyword;
  if (frozen_ && lastWord_.from == from && lastWord_.keyword >= 0) {
    keyword = lastWord_.keyword != 0;
  } else {
    keyword = IsKeyword(word);
    if (frozen_ && lastWord_.from == from) lastWord_.keyword = keyword ? 1 : 0;
  }
  // A keyword reads as empty, but the tokenizer has still moved past it.
  return keyword ? std::string_view() : word;
}

bool TfsParser::readInteger() {
  // With an empty HexSequence startsWith fails, so only decimal digits are read. A hex prefix
  // needs at least one hex digit after it: "$1F" is read whole, while "$G" fails.
  if (startsWith(position_, HexSequence)) {
    int p = position_ + static_cast<int>(HexSequence.size());
    if (hexValue(at(p)) < 0) return false;
    while (hexValue(at(p)) >= 0) ++p;
    position_ = p;
    return true;
  }
  if (!isDigit(at(position_))) return false;
  while (isDigit(at(position_))) ++position_;
  return true;
}

bool TfsParser::readFloat() {
  if (!readInteger()) return false;
  if (at(position_) == '.') {
    // A dot without a digit after it makes readFloat fail, and ReadNumberView then reads only the
    // integer, leaving the dot for the next token, as in "1..2".
    if (!isDigit(at(position_ + 1))) return false;
    position_ += 1;
    while (isDigit(at(position_))) ++position_;
  }
  if (at(position_) == 'E' || at(position_) == 'e') {
    int p = position_ + 1;
    if (at(p) == '+' || at(p) == '-') ++p;
    // An exponent is taken only when digits follow it, so "1e" reads as 1 and leaves the e.
    if (isDigit(at(p))) {
      while (isDigit(at(p))) ++p;
      position_ = p;
    }
  }
  return true;
}

std::string_view TfsParser::ReadNumberView() {
  SkipBlanks();
  const int start = position_;
  if (!readFloat()) {
    // On failure the position goes back to where the blanks ended, not to where the call started.
    position_ = start;
    if (!readInteger()) {
      position_ = start;
      return {};
    }
  }
  return std::string_view(text_).substr(static_cast<std::size_t>(tokenStart_ - 1),
                                        static_cast<std::size_t>(position_ - tokenStart_));
}

std::string TfsParser::ReadNumber() {
  std::string result(ReadNumberView());
  // When NumberNeedsRewrite asks for it, every occurrence of the language's hex prefix becomes
  // "$". With a prefix of "0x", "0x1F" would become "$1F".
  if (NumberNeedsRewrite(result)) {
    for (std::size_t at = result.find(HexSequence); at != std::string::npos;
         at = result.find(HexSequence, at + 1)) {
      result.replace(at, HexSequence.size(), "$");
    }
  }
  return result;
}

bool TfsParser::readQuotedPart(std::string& out) {
  if (StringQuotes.empty()) return false;
  const unsigned char quote = static_cast<unsigned char>(StringQuotes[0]);
  if (at(position_) != quote) return false;
  // Backslash escapes exist only when the quote setting is exactly a double quote; any other
  // setting doubles the quote instead, so 'it''s' reads as it's.
  const bool doubleStyle = StringQuotes == "\"";
  // The part is built apart from out, so a literal that fails leaves out and the position
  // untouched.
  std::string part;
  int p = position_ + 1;
  for (;;) {
    unsigned char c = at(p);
    if (c < 32) return false;  // control characters (and the end) end no literal
    if (doubleStyle && c == '\\') {
      unsigned char n = at(p + 1);
      if (n < 32) return false;
      p += 2;
      switch (n) {
        case 'n':
        case 'N':
          part += '\n';
          break;
        case 'r':
        case 'R':
          part += '\r';
          break;
        case 'x':
        case 'X': {
          if (hexValue(at(p)) >= 0) {
            unsigned value = 0;
            while (hexValue(at(p)) >= 0) value = (value * 16 + unsigned(hexValue(at(p++)))) & 0xFF;
            part += static_cast<char>(value);
          }
          break;
        }
        default:
          part += static_cast<char>(n);
      }
      continue;
    }
    if (c == quote) {
      if (!doubleStyle && at(p + 1) == quote) {
        part += static_cast<char>(quote);
        p += 2;
        continue;
      }
      ++p;
      break;
    }
    part += static_cast<char>(c);
    ++p;
  }
  position_ = p;
  out += part;
  return true;
}

bool TfsParser::readCodePart(std::string& out) {
  if (at(position_) != '#') return false;
  const int start = position_;
  ++position_;
  const int digits = position_;
  // A '#' with no number after it is not a character code, and the position goes back to the '#'.
  if (!readInteger()) {
    position_ = start;
    return false;
  }
  unsigned value = 0;
  int p = digits;
  if (startsWith(p, HexSequence)) {
    p += static_cast<int>(HexSequence.size());
    for (; p < position_; ++p) value = (value * 16 + unsigned(hexValue(at(p)))) & 0xFF;
  } else {
    // The value is kept modulo 256 at each step: #300 gives 3, then 30, then 300 & 255 = 44. #$41
    // gives 65.
    for (; p < position_; ++p) value = (value * 10 + unsigned(at(p) - '0')) & 0xFF;
  }
  out += static_cast<char>(value);
  return true;
}

std::string TfsParser::ReadString() {
  SkipBlanks();
  std::string text;
  bool any = false;
  while (readQuotedPart(text) || readCodePart(text)) any = true;
  if (!any) return {};
  // The result is re-quoted with single quotes around the decoded text, and quotes inside it are
  // not doubled. No string at all gives an empty result, while '' gives "''".
  return "'" + text + "'";
}

std::string TfsParser::ReadBracketText() {
  const int start = position_;
  // depth starts at 1, counting the '<' already read. The text is returned up to the matching '>',
  // which is left unread, and '<' and '>' inside quotes do not count: "a<b>c>" gives "a<b>c". An
  // unclosed bracket runs to the end of the text.
  int depth = 1;
  bool inSingle = false;
  bool inDouble = false;
  while (position_ <= size_) {
    unsigned char c = at(position_);
    if (!inSingle && !inDouble) {
      if (c == '<') ++depth;
      if (c == '>' && --depth == 0) break;
    }
    if (c == '"' && !inSingle) inDouble = !inDouble;
    if (c == '\'' && !inDouble) inSingle = !inSingle;
    ++position_;
  }
  return text_.substr(static_cast<std::size_t>(start - 1),
                      static_cast<std::size_t>(position_ - start));
}

void TfsParser::lineColumnAfterLineEnds(int position, int& line, int& column) const {
  int p = std::clamp(position, 0, size_ + 1);
  if (p < firstLineEnd_) {
    // Before the first line end (an evaluated expression, the first line of a script): the
    // column is the position.
    line = 1;
    column = p;
    return;
  }
  if (!lineEndsIndexed_) indexLineEnds();
  auto crEnd = std::upper_bound(crs_.begin(), crs_.end(), p);
  line = 1 + static_cast<int>(crEnd - crs_.begin());
  const int lastCr = crEnd == crs_.begin() ? 0 : *(crEnd - 1);
  auto lfFrom = std::upper_bound(lfs_.begin(), lfs_.end(), lastCr);
  auto lfTo = std::upper_bound(lfFrom, lfs_.end(), p);
  column = (p - lastCr) - static_cast<int>(lfTo - lfFrom);
}

// Writes "line:column", such as "12:7", into a buffer of at least kMaxPositionText bytes and
// returns the end of what it wrote.
char* TfsParser::WritePositionText(char* out, int position) const {
  int line = 0;
  int column = 0;
  LineColumn(position, line, column);
  out = writeNumber(out, line);
  *out++ = ':';
  return writeNumber(out, column);
}

void TfsParser::AppendPositionText(std::string& out, int position) const {
  char buffer[kMaxPositionText];
  out.append(buffer, WritePositionText(buffer, position));
}

std::string TfsParser::PositionText(int position) const {
  std::string out;
  AppendPositionText(out, position);
  return out;
}

}  // namespace kv::engine
