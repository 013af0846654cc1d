#include "platform/db/sql_text.h"

#include "platform/cp1251.h"

namespace kv::db::sqltext {
namespace {

// What one lexeme is. ORDER: the lexer below returns these; tokenKinds is not indexed by them.
enum class Kind {
  Code,       // any other byte of SQL
  Blank,      // a byte up to 32
  Quoted,     // a string, a quoted identifier or a dollar quote
  Comment,    // a line or block comment
  Semicolon,  // ';' outside everything else
  Cast,       // "::"
  Marker,     // ":name"
};

struct Token {
  Kind kind;
  std::size_t begin;
  std::size_t end;
};

bool isNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 128;
}
bool isNameChar(unsigned char c) {
  return isNameStart(c) || (c >= '0' && c <= '9');
}

// The end of a quote opened at i by q, where a doubled q stands for itself; the text's end
// when it never closes.
std::size_t quoteEnd(std::string_view s, std::size_t i, char q) {
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] != q) continue;
    if (j + 1 < s.size() && s[j + 1] == q) {
      ++j;
      continue;
    }
    return j + 1;
  }
  return s.size();
}

// The length of a dollar-quote opener "$tag$" at i, 0 when there is none there.
std::size_t dollarTagLength(std::string_view s, std::size_t i) {
  if (i > 0 && (isNameChar(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '$')) return 0;
  std::size_t j = i + 1;
  if (j < s.size() && isNameStart(static_cast<unsigned char>(s[j]))) {
    while (j < s.size() && isNameChar(static_cast<unsigned char>(s[j]))) ++j;
  }
  return j < s.size() && s[j] == '$' ? j + 1 - i : 0;
}

// The next lexeme starting at i (i < s.size()).
Token next(std::string_view s, std::size_t i) {
  const char c = s[i];
  const char d = i + 1 < s.size() ? s[i + 1] : '\0';
  if (c == '\'' || c == '"') return {Kind::Quoted, i, quoteEnd(s, i, c)};
  if (c == '-' && d == '-') {
    const std::size_t eol = s.find_first_of("\r\n", i + 2);
    return {Kind::Comment, i, eol == std::string_view::npos ? s.size() : eol};
  }
  if (c == '/' && d == '*') {
    const std::size_t close = s.find("*/", i + 2);
    return {Kind::Comment, i, close == std::string_view::npos ? s.size() : close + 2};
  }
  if (c == '$') {
    if (const std::size_t n = dollarTagLength(s, i)) {
      const std::size_t close = s.find(s.substr(i, n), i + n);
      return {Kind::Quoted, i, close == std::string_view::npos ? s.size() : close + n};
    }
  }
  if (c == ';') return {Kind::Semicolon, i, i + 1};
  if (c == ':') {
    if (d == ':') return {Kind::Cast, i, i + 2};
    if (isNameStart(static_cast<unsigned char>(d))) {
      std::size_t j = i + 2;
      while (j < s.size() && isNameChar(static_cast<unsigned char>(s[j]))) ++j;
      return {Kind::Marker, i, j};
    }
  }
  if (static_cast<unsigned char>(c) <= 32) return {Kind::Blank, i, i + 1};
  // A run of plain code up to the next byte that may open something.
  std::size_t j = i + 1;
  while (j < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[j]);
    if (b <= 32 || b == '\'' || b == '"' || b == '-' || b == '/' || b == '$' || b == ';' ||
        b == ':')
      break;
    ++j;
  }
  return {Kind::Code, i, j};
}

template <class F>
void forEachToken(std::string_view s, F&& f) {
  for (std::size_t i = 0; i < s.size();) {
    const Token t = next(s, i);
    f(t);
    i = t.end;
  }
}

bool significant(Kind k) {
  return k != Kind::Blank && k != Kind::Comment && k != Kind::Semicolon;
}

}  // namespace

Verdict checkStatement(std::string_view sql) {
  if (sql.find('\0') != std::string_view::npos) return Verdict::HasNul;
  bool afterSemicolon = false;
  bool several = false;
  forEachToken(sql, [&](const Token& t) {
    if (t.kind == Kind::Semicolon)
      afterSemicolon = true;
    else if (afterSemicolon && significant(t.kind))
      several = true;
  });
  return several ? Verdict::Several : Verdict::Single;
}

std::string_view statementBody(std::string_view sql) {
  std::size_t end = 0;
  forEachToken(sql, [&](const Token& t) {
    // A block comment that never closes stays for the database to refuse.
    const bool open = t.kind == Kind::Comment && sql[t.begin] == '/' &&
                      !(t.end - t.begin >= 4 && sql.substr(t.end - 2, 2) == "*/");
    if (significant(t.kind) || open) end = t.end;
  });
  // Comments inside the statement stay; only what follows its last lexeme goes.
  return sql.substr(0, end);
}

Markers parseMarkers(std::string_view sql) {
  Markers m;
  m.rewritten.reserve(sql.size());
  std::vector<std::string> folded;
  forEachToken(sql, [&](const Token& t) {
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

}  // namespace kv::db::sqltext
