/*
 * Parses the two texts the workbook connection accepts. parseConnectionText walks the text part by
 * part, splitting on ';' outside quotes, and keeps three keys before checking them. parseInsert
 * drives Reader, a cursor whose methods skip blanks first and then either consume one token or
 * report that it is not there. Any departure from the grammar returns nullopt with a fixed reason
 * in error.
 */
#include "library/servers/jet_text.h"

#include <cmath>
#include <cstdlib>

#include "platform/cp1251.h"

namespace kv::lib::servers {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// ---- connection text

}  // namespace

std::optional<JetConnectionText> parseConnectionText(std::string_view text, std::string& error) {
  JetConnectionText out;
  bool haveProvider = false, haveSource = false, haveProperties = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t eq = text.find('=', i);
    const std::size_t semi = text.find(';', i);
    // A part with no '=' before the next ';' must be blank: in "a;b=1" the part "a" is refused,
    // while ";;" and a trailing ';' are skipped.
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      // Only blanks may stand between two separators or after the last one.
      const std::size_t stop = semi == std::string_view::npos ? text.size() : semi;
      if (!trimmed(text.substr(i, stop - i)).empty()) {
        error = "a connection text part without '='";
        return std::nullopt;
      }
      i = stop + 1;
      continue;
    }
    // Keys are trimmed and lowered, so " Data Source " matches "data source".
    const std::string key = cp1251::lowerAscii(trimmed(text.substr(i, eq - i)));
    if (key.empty()) {
      error = "a connection text part without a name";
      return std::nullopt;
    }
    std::size_t j = eq + 1;
    while (j < text.size() && isSpace(text[j])) ++j;
    std::string value;
    // A quoted value keeps its text as written, with a doubled quote read as one: Data
    // Source='it''s.xls' gives it's.xls.
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
      const char quote = text[j++];
      bool closed = false;
      while (j < text.size()) {
        if (text[j] == quote) {
          if (j + 1 < text.size() && text[j + 1] == quote) {
            value += quote;
            j += 2;
            continue;
          }
          ++j;
          closed = true;
          break;
        }
        value += text[j++];
      }
      if (!closed) {
        error = "an unclosed quote in the connection text";
        return std::nullopt;
      }
      while (j < text.size() && isSpace(text[j])) ++j;
      // After the closing quote only blanks may come before the next ';' or the end.
      if (j < text.size() && text[j] != ';') {
        error = "text after a quoted value in the connection text";
        return std::nullopt;
      }
    } else {
      // An unquoted value runs to the next ';', so it may hold '=' ("a=b=c" gives key a, value
      // "b=c") but never ';'.
      const std::size_t stop = text.find(';', j);
      value = std::string(
          trimmed(text.substr(j, (stop == std::string_view::npos ? text.size() : stop) - j)));
      j = stop == std::string_view::npos ? text.size() : stop;
    }
    // j stands on the ';' or at the end, so the next part starts after it.
    i = j + 1;
    // A key given twice keeps its last value.
    if (key == "provider") {
      out.provider = std::move(value);
      haveProvider = true;
    } else if (key == "data source") {
      out.dataSource = std::move(value);
      haveSource = true;
    } else if (key == "extended properties") {
      out.extendedProperties = std::move(value);
      haveProperties = true;
    }
    // Other keys (user id, password, mode...) mean nothing to a workbook and are ignored.
  }
  if (!haveProvider || !cp1251::sameTextAscii(out.provider, "Microsoft.Jet.OLEDB.4.0")) {
    error = "the provider is not Microsoft.Jet.OLEDB.4.0";
    return std::nullopt;
  }
  if (!haveSource || out.dataSource.empty()) {
    error = "no data source";
    return std::nullopt;
  }
  // "Excel 8.0" passes, but "Excel" alone does not, because after trimming it has no blank after
  // the word.
  const std::string props = cp1251::lowerAscii(trimmed(out.extendedProperties));
  if (!haveProperties || !props.starts_with("excel ")) {
    error = "the extended properties name no Excel format";
    return std::nullopt;
  }
  return out;
}

namespace {

// ---- statement: a small reader over the text.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  void skipSpace() {
    while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
  }
  bool atEnd() {
    skipSpace();
    return i_ == s_.size();
  }
  bool peek(char c) {
    skipSpace();
    return i_ < s_.size() && s_[i_] == c;
  }
  bool take(char c) {
    if (!peek(c)) return false;
    ++i_;
    return true;
  }
  // A keyword in any case, not followed by a letter, digit or '_'.
  bool keyword(std::string_view word) {
    skipSpace();
    // i_ never passes the end, so the subtraction cannot wrap.
    if (s_.size() - i_ < word.size() || !cp1251::sameTextAscii(s_.substr(i_, word.size()), word))
      return false;
    const std::size_t after = i_ + word.size();
    // "insertx" is not the keyword "insert", while "INSERT" is.
    if (after < s_.size() && isNameChar(s_[after])) return false;
    i_ = after;
    return true;
  }
  // [text] without ']' inside; the text as written.
  std::optional<std::string> bracketed() {
    if (!take('[')) return std::nullopt;
    // There is no escape for ']': the first one ends the text.
    const std::size_t close = s_.find(']', i_);
    if (close == std::string_view::npos) return std::nullopt;
    std::string out(s_.substr(i_, close - i_));
    i_ = close + 1;
    return out;
  }
  std::optional<std::string> columnName() {
    // peek has already skipped blanks, so a bare name starts at its first character.
    if (peek('[')) {
      auto name = bracketed();
      if (!name || trimmed(*name).empty()) return std::nullopt;
      return std::string(trimmed(*name));
    }
    const std::size_t from = i_;
    while (i_ < s_.size() && isNameChar(s_[i_])) ++i_;
    if (i_ == from) return std::nullopt;
    return std::string(s_.substr(from, i_ - from));
  }
  std::optional<JetLiteral> literal() {
    skipSpace();
    JetLiteral lit;
    if (i_ < s_.size() && s_[i_] == '\'') {
      ++i_;
      lit.kind = LiteralKind::Text;
      while (true) {
        if (i_ >= s_.size()) return std::nullopt;
        if (s_[i_] == '\'') {
          if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
            lit.text += '\'';
            i_ += 2;
            continue;
          }
          ++i_;
          return lit;
        }
        lit.text += s_[i_++];
      }
    }
    // NULL keeps the default kind, Null.
    if (keyword("null")) return lit;
    std::string plain;
    // The sign must touch the digits: "- 5" is refused.
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) plain += s_[i_++];
    std::size_t digits = 0;
    while (i_ < s_.size() && isDigit(s_[i_])) plain += s_[i_++], ++digits;
    if (i_ < s_.size() && s_[i_] == '.') {
      plain += s_[i_++];
      while (i_ < s_.size() && isDigit(s_[i_])) plain += s_[i_++], ++digits;
    }
    // Digits may stand on either side of the point, so ".5" and "5." pass and "." alone does not.
    if (digits == 0) return std::nullopt;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      plain += s_[i_++];
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) plain += s_[i_++];
      std::size_t expDigits = 0;
      while (i_ < s_.size() && isDigit(s_[i_])) plain += s_[i_++], ++expDigits;
      if (expDigits == 0) return std::nullopt;
    }
    // A number running straight into a name character is refused instead of being split into two
    // tokens.
    if (i_ < s_.size() && isNameChar(s_[i_])) return std::nullopt;  // "12abc"
    char* end = nullptr;
    lit.number = std::strtod(plain.c_str(), &end);
    // strtod must consume the whole text, and an overflow such as 1e999 gives an infinity, which
    // is refused.
    if (end != plain.c_str() + plain.size() || !std::isfinite(lit.number)) return std::nullopt;
    lit.kind = LiteralKind::Number;
    return lit;
  }

 private:
  // Letters (Latin and any byte above 127, so CP1251 and UTF-8 names), digits and '_'.
  static bool isNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return isDigit(c) || c == '_' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 128;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

// "insert into [Sheet1$] (A,B) values (1,'x');" gives sheet "Sheet1", columns A and B, and the
// values 1 and the text x.
std::optional<JetInsert> parseInsert(std::string_view sql, std::string& error) {
  Reader r(sql);
  JetInsert out;
  auto fail = [&](const char* why) -> std::optional<JetInsert> {
    error = why;
    return std::nullopt;
  };
  if (!r.keyword("insert") || !r.keyword("into"))
    return fail("only 'insert into [Sheet$] ... values (...)' is supported");
  auto table = r.bracketed();
  // "[$]" is refused because the name before the '$' would be empty.
  if (!table || table->size() < 2 || table->back() != '$')
    return fail("the table must be written [Name$]");
  out.sheet = table->substr(0, table->size() - 1);
  if (r.take('(')) {
    do {
      auto name = r.columnName();
      if (!name) return fail("a column name is missing");
      for (const std::string& seen : out.columns)
        if (cp1251::sameText(seen, *name)) return fail("a column is named twice");
      out.columns.push_back(std::move(*name));
    } while (r.take(','));
    if (!r.take(')')) return fail("the column list is not closed");
  }
  if (!r.keyword("values") || !r.take('(')) return fail("'values (' is missing");
  do {
    auto lit = r.literal();
    if (!lit) return fail("a value is not a number, a quoted text or NULL");
    out.values.push_back(std::move(*lit));
  } while (r.take(','));
  if (!r.take(')')) return fail("the value list is not closed");
  // The closing ';' is optional, but after it only blanks may follow.
  r.take(';');
  if (!r.atEnd()) return fail("text after the statement");
  // Without a column list the number of values is checked later, against the sheet's used columns
  // in appendRow.
  if (!out.columns.empty() && out.columns.size() != out.values.size())
    return fail("the columns and the values are not as many");
  return out;
}

}  // namespace kv::lib::servers
