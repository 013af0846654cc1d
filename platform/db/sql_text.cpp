#include "platform/db/sql_text.h"

#include "platform/cp1251.h"

namespace kv::db::sqltext {
namespace {

// What one lexeme is. ORDER: the lexers below return these; nothing is indexed by them.
enum class Kind {
  Code,       // a word, a number, a variable or one byte of punctuation
  Blank,      // a byte up to 32
  Quoted,     // a string, a quoted identifier or a dollar quote
  Comment,    // a line or block comment
  Semicolon,  // ';' outside everything else
  Cast,       // "::" (marker reading only)
  Marker,     // ":name" (marker reading only)
};

struct Token {
  Kind kind;
  std::size_t begin;
  std::size_t end;
  bool open = false;  // a quote or block comment that runs to the end of the text
};

// One way a server may read a text.
struct Reading {
  Dialect dialect = Dialect::Postgres;  // Sqlite or Postgres
  bool backslashStrings = false;        // PostgreSQL with standard_conforming_strings off
  bool modernNumbers = true;            // PostgreSQL 16's 0x1F, 0o17, 0b101 and 1_000
  bool markers = false;                 // ":name" and "::" are lexemes of their own
};

constexpr std::size_t npos = std::string_view::npos;

bool isLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool isNameStart(unsigned char c) {
  return isLetter(c) || c == '_' || c >= 128;
}
bool isNameChar(unsigned char c) {
  return isNameStart(c) || isDigit(c);
}
// Both dialects allow '$' after the first character of an identifier.
bool isWordChar(unsigned char c) {
  return isNameChar(c) || c == '$';
}
unsigned char at(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}
bool oneOf(unsigned char c, std::string_view set) {
  return c != 0 && set.find(static_cast<char>(c)) != npos;
}

// The end of a quote opened at i by q, where a doubled q stands for itself; npos when it
// never closes.
std::size_t quoteEnd(std::string_view s, std::size_t i, char q) {
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] != q) continue;
    if (j + 1 < s.size() && s[j + 1] == q) {
      ++j;
      continue;
    }
    return j + 1;
  }
  return npos;
}

// The end of a string opened at i in which a backslash takes the next byte along.
std::size_t escapeQuoteEnd(std::string_view s, std::size_t i) {
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] == '\\') {
      ++j;
    } else if (s[j] == '\'') {
      if (j + 1 < s.size() && s[j + 1] == '\'') {
        ++j;
        continue;
      }
      return j + 1;
    }
  }
  return npos;
}

// PostgreSQL continues a string closed at end when blanks holding a line break (and line
// comments) lead to another quote: the offset of that quote, npos when none follows.
std::size_t continuation(std::string_view s, std::size_t end) {
  std::size_t k = end;
  while (oneOf(at(s, k), " \t\f")) ++k;
  if (!oneOf(at(s, k), "\r\n")) return npos;
  ++k;
  for (;;) {
    if (oneOf(at(s, k), " \t\n\r\f\v")) {
      ++k;
    } else if (at(s, k) == '-' && at(s, k + 1) == '-') {
      k = s.find_first_of("\r\n", k + 2);
      if (k == npos) return npos;
      ++k;
    } else {
      break;
    }
  }
  return at(s, k) == '\'' ? k : npos;
}

Token quoted(std::size_t begin, std::size_t end, std::size_t size) {
  if (end == npos) return {Kind::Quoted, begin, size, true};
  return {Kind::Quoted, begin, end};
}

// A PostgreSQL string whose quote is at q (its prefix starts at begin).
Token pgString(std::string_view s, std::size_t begin, std::size_t q, bool escapes) {
  if (!escapes) return quoted(begin, quoteEnd(s, q, '\''), s.size());
  std::size_t end = escapeQuoteEnd(s, q);
  // A continued escape string keeps its backslash escapes.
  for (std::size_t next; end != npos && (next = continuation(s, end)) != npos;)
    end = escapeQuoteEnd(s, next);
  return quoted(begin, end, s.size());
}

// The length of a dollar-quote opener "$tag$" at i, 0 when there is none there.
std::size_t dollarTagLength(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  if (isNameStart(at(s, j)))
    while (isNameChar(at(s, j))) ++j;
  return at(s, j) == '$' ? j + 1 - i : 0;
}

// The end of a PostgreSQL number at i (a digit).
std::size_t pgNumberEnd(std::string_view s, std::size_t i, bool modern) {
  const auto run = [&](std::size_t j, auto&& digit) {
    while (digit(at(s, j)) || (modern && at(s, j) == '_' && digit(at(s, j + 1))))
      j += at(s, j) == '_' ? 2 : 1;
    return j;
  };
  const auto dec = [](unsigned char c) { return isDigit(c); };
  if (modern && s[i] == '0' && oneOf(at(s, i + 1), "xXoObB")) {
    const unsigned char b = at(s, i + 1) | 0x20;
    const auto digit = [b](unsigned char c) {
      if (b == 'x') return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
      if (b == 'o') return c >= '0' && c <= '7';
      return c == '0' || c == '1';
    };
    std::size_t j = i + 2;
    if (at(s, j) == '_') ++j;
    if (digit(at(s, j))) return run(j, digit);
    // "0x" without digits is an error there; the plain 0 reads the same.
  }
  std::size_t j = run(i, dec);
  if (at(s, j) == '.' && at(s, j + 1) != '.') j = run(j + 1, dec);
  if (oneOf(at(s, j), "eE")) {
    std::size_t k = j + 1;
    if (oneOf(at(s, k), "+-")) ++k;
    if (isDigit(at(s, k))) j = run(k, dec);
  }
  return j;
}

Token blockComment(std::string_view s, std::size_t i, bool nested) {
  if (!nested) {
    const std::size_t close = s.find("*/", i + 2);
    if (close == npos) return {Kind::Comment, i, s.size(), true};
    return {Kind::Comment, i, close + 2};
  }
  int depth = 1;
  for (std::size_t j = i + 2; j + 1 < s.size();) {
    if (s[j] == '/' && s[j + 1] == '*') {
      ++depth;
      j += 2;
    } else if (s[j] == '*' && s[j + 1] == '/') {
      j += 2;
      if (--depth == 0) return {Kind::Comment, i, j};
    } else {
      ++j;
    }
  }
  return {Kind::Comment, i, s.size(), true};
}

Token lineComment(std::string_view s, std::size_t i, std::string_view ends) {
  const std::size_t eol = s.find_first_of(ends, i + 2);
  return {Kind::Comment, i, eol == npos ? s.size() : eol};
}

// ":name" or "::" at i, where markers are read; false when neither stands there.
bool markerAt(std::string_view s, std::size_t i, Token& t) {
  if (at(s, i + 1) == ':') {
    t = {Kind::Cast, i, i + 2};
    return true;
  }
  if (!isNameStart(at(s, i + 1))) return false;
  std::size_t j = i + 2;
  while (isNameChar(at(s, j))) ++j;
  t = {Kind::Marker, i, j};
  return true;
}

// The next PostgreSQL lexeme starting at i (i < s.size()).
Token nextPostgres(std::string_view s, std::size_t i, const Reading& r) {
  const unsigned char c = at(s, i), d = at(s, i + 1);
  if (c <= 32) return {Kind::Blank, i, i + 1};
  if (c == '-' && d == '-') return lineComment(s, i, "\r\n");
  if (c == '/' && d == '*') return blockComment(s, i, true);
  if (c == '\'') return pgString(s, i, i, r.backslashStrings);
  if (c == '"') return quoted(i, quoteEnd(s, i, '"'), s.size());
  if (isNameStart(c)) {
    // A prefix letter right before the quote: E'', B'', X'', N'', U&'' and U&"".
    if (d == '\'') {
      if (oneOf(c, "eE")) return pgString(s, i, i + 1, true);
      if (oneOf(c, "bBxX")) return pgString(s, i, i + 1, false);
      if (oneOf(c, "nN")) return pgString(s, i, i + 1, r.backslashStrings);
    }
    if (oneOf(c, "uU") && d == '&' && oneOf(at(s, i + 2), "'\""))
      return quoted(i, quoteEnd(s, i + 2, s[i + 2]), s.size());
    std::size_t j = i + 1;
    while (isWordChar(at(s, j))) ++j;
    return {Kind::Code, i, j};
  }
  if (isDigit(c)) return {Kind::Code, i, pgNumberEnd(s, i, r.modernNumbers)};
  if (c == '$') {
    if (const std::size_t n = dollarTagLength(s, i)) {
      const std::size_t close = s.find(s.substr(i, n), i + n);
      return quoted(i, close == npos ? npos : close + n, s.size());
    }
    std::size_t j = i + 1;
    while (isDigit(at(s, j))) ++j;  // a parameter $1
    return {Kind::Code, i, j};
  }
  if (c == ';') return {Kind::Semicolon, i, i + 1};
  if (Token t{}; c == ':' && r.markers && markerAt(s, i, t)) return t;
  return {Kind::Code, i, i + 1};
}

bool isSqliteSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The next SQLite lexeme starting at i (i < s.size()).
Token nextSqlite(std::string_view s, std::size_t i, const Reading& r) {
  const unsigned char c = at(s, i), d = at(s, i + 1);
  if (c <= 32) return {Kind::Blank, i, i + 1};
  if (c == '-' && d == '-') return lineComment(s, i, "\n");
  if (c == '/' && d == '*') return blockComment(s, i, false);
  if (c == '\'' || c == '"' || c == '`') return quoted(i, quoteEnd(s, i, s[i]), s.size());
  if (c == '[') {
    const std::size_t close = s.find(']', i + 1);
    return quoted(i, close == npos ? npos : close + 1, s.size());
  }
  if (isNameChar(c)) {
    std::size_t j = i + 1;
    while (isWordChar(at(s, j))) ++j;
    return {Kind::Code, i, j};
  }
  if (c == ';') return {Kind::Semicolon, i, i + 1};
  if (Token t{}; c == ':' && r.markers && markerAt(s, i, t)) return t;
  if (oneOf(c, "$@#:")) {
    // A variable: name bytes and "::", or a Tcl-style "(...)" suffix up to a blank or ')'.
    std::size_t j = i + 1;
    bool named = false;
    for (;;) {
      const unsigned char b = at(s, j);
      if (isWordChar(b)) {
        named = true;
        ++j;
      } else if (b == '(' && named) {
        ++j;
        while (j < s.size() && !isSqliteSpace(at(s, j)) && s[j] != ')') ++j;
        if (at(s, j) == ')') ++j;
        break;
      } else if (b == ':' && at(s, j + 1) == ':') {
        j += 2;
      } else {
        break;
      }
    }
    return {Kind::Code, i, j};
  }
  return {Kind::Code, i, i + 1};
}

template <class F>
void forEachToken(std::string_view s, const Reading& r, F&& f) {
  for (std::size_t i = 0; i < s.size();) {
    const Token t = r.dialect == Dialect::Sqlite ? nextSqlite(s, i, r) : nextPostgres(s, i, r);
    f(t);
    i = t.end;
  }
}

bool significant(Kind k) {
  return k != Kind::Blank && k != Kind::Comment && k != Kind::Semicolon;
}

// The reading that decides bodies and markers: the server's defaults.
Reading mainReading(Dialect d, bool markers = false) {
  Reading r;
  r.dialect = d == Dialect::Sqlite ? Dialect::Sqlite : Dialect::Postgres;
  r.markers = markers;
  return r;
}

bool several(std::string_view sql, const Reading& r) {
  bool afterSemicolon = false;
  bool more = false;
  forEachToken(sql, r, [&](const Token& t) {
    if (t.kind == Kind::Semicolon)
      afterSemicolon = true;
    else if (afterSemicolon && significant(t.kind))
      more = true;
  });
  return more;
}

// The text without its trailing ';' and blanks.
std::string_view trimmedTail(std::string_view sql) {
  std::size_t end = sql.size();
  while (end > 0 && (static_cast<unsigned char>(sql[end - 1]) <= 32 || sql[end - 1] == ';')) --end;
  return sql.substr(0, end);
}

}  // namespace

Dialect dialectOfDriver(std::string_view driver) {
  if (driver == "QSQLITE") return Dialect::Sqlite;
  if (driver == "QPSQL") return Dialect::Postgres;
  return Dialect::Strict;
}

Verdict checkStatement(std::string_view sql, Dialect dialect) {
  if (sql.find('\0') != npos) return Verdict::HasNul;
  switch (dialect) {
    case Dialect::Sqlite:
      return several(sql, mainReading(dialect)) ? Verdict::Several : Verdict::Single;
    case Dialect::Postgres:
      for (const bool backslashes : {false, true})
        for (const bool modern : {true, false})
          if (several(sql, {Dialect::Postgres, backslashes, modern, false}))
            return Verdict::Several;
      return Verdict::Single;
    case Dialect::Strict:
      break;
  }
  return trimmedTail(sql).find(';') == npos ? Verdict::Single : Verdict::Several;
}

std::string_view statementBody(std::string_view sql, Dialect dialect) {
  if (dialect == Dialect::Strict) return trimmedTail(sql);
  std::size_t end = 0;
  forEachToken(sql, mainReading(dialect), [&](const Token& t) {
    // A block comment that never closes stays for the database to refuse.
    if (significant(t.kind) || t.open) end = t.end;
  });
  // Comments inside the statement stay; only what follows its last lexeme goes.
  return sql.substr(0, end);
}

Markers parseMarkers(std::string_view sql, Dialect dialect) {
  Markers m;
  m.rewritten.reserve(sql.size());
  std::vector<std::string> folded;
  forEachToken(sql, mainReading(dialect, true), [&](const Token& t) {
    if (t.kind != Kind::Marker) {
      m.rewritten.append(sql.substr(t.begin, t.end - t.begin));
      return;
    }
    const std::string_view name = sql.substr(t.begin + 1, t.end - t.begin - 1);
    const std::string key = cp1251::upper(name);
    int index = -1;
    for (std::size_t k = 0; k < folded.size(); ++k)
      if (folded[k] == key) index = static_cast<int>(k);
    if (index < 0) {
      index = static_cast<int>(m.names.size());
      m.names.emplace_back(name);
      folded.push_back(key);
    }
    m.order.push_back(index);
    m.positions.push_back(m.rewritten.size());
    m.rewritten.push_back('?');
  });
  return m;
}

std::vector<std::size_t> placeholders(std::string_view sql, Dialect dialect) {
  std::vector<std::size_t> at;
  forEachToken(sql, mainReading(dialect), [&](const Token& t) {
    if (t.kind == Kind::Code && t.end == t.begin + 1 && sql[t.begin] == '?') at.push_back(t.begin);
  });
  return at;
}

}  // namespace kv::db::sqltext
