/*
 * Rewrites a formula token by token. Quoted texts, bracketed parts and numbers are copied
 * unchanged. Each name token that is not a function or sheet name goes to shiftRef, which moves
 * its column and row that have no '$', or writes #REF! when the result leaves the sheet. Any other
 * character is copied one at a time.
 */
#include "platform/sheets/formula_shift.h"

#include "platform/sheets/workbook.h"

namespace kv::sheets {

namespace {

bool letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool digit(char c) {
  return c >= '0' && c <= '9';
}
// Name tokens include '$', '.', '_', '\\' and any byte from 0x80 up, so a reference and whatever
// is glued to it form one token; "A1.B" then fails as a reference.
bool nameChar(char c) {
  return letter(c) || digit(c) || c == '$' || c == '_' || c == '.' || c == '\\' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// A1, $A1, A$1, $A$1 shifted; false when the token is no cell reference.
bool shiftRef(std::string_view t, int dRow, int dCol, std::string& out) {
  std::size_t i = 0;
  bool absCol = i < t.size() && t[i] == '$';
  if (absCol) ++i;
  std::size_t l = i;
  // Column letters are read in base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28. Up to four letters
  // are read, so a fourth one fails the next check.
  long long col = 0;
  while (i < t.size() && letter(t[i]) && i - l < 4) col = col * 26 + ((t[i++] | 0x20) - 'a' + 1);
  if (i == l || i - l > 3) return false;
  bool absRow = i < t.size() && t[i] == '$';
  if (absRow) ++i;
  std::size_t d = i;
  long long row = 0;
  while (i < t.size() && digit(t[i]) && i - d < 8) row = row * 10 + (t[i++] - '0');
  // The whole token must be the reference: "B3x" or a nine-digit row fails and is copied
  // unchanged.
  if (i == d || i != t.size() || col > kMaxCols || row < 1 || row > kMaxRows) return false;
  if (!absCol) col += dCol;
  if (!absRow) row += dRow;
  // "A1" moved by dRow = -1 gives row 0 and becomes #REF!.
  if (col < 1 || col > kMaxCols || row < 1 || row > kMaxRows) {
    out += "#REF!";
    return true;
  }
  if (absCol) out += '$';
  std::string letters;
  // Back to letters: 28 gives 'A' + 27 % 26 = 'B', then (27) / 26 = 1 gives 'A', so "AB".
  for (long long c = col; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  out += letters;
  if (absRow) out += '$';
  out += std::to_string(row);
  return true;
}

}  // namespace

std::string shiftFormula(std::string_view f, int dRow, int dCol) {
  std::string out;
  out.reserve(f.size() + 8);
  std::size_t i = 0;
  const std::size_t n = f.size();
  // Copies a quoted text or sheet name, where a doubled quote inside counts as one character; an
  // unclosed quote copies to the end.
  auto copyQuoted = [&](char q) {
    std::size_t j = i + 1;
    while (j < n) {
      if (f[j] == q) {
        if (j + 1 < n && f[j + 1] == q) {
          j += 2;
          continue;
        }
        ++j;
        break;
      }
      ++j;
    }
    out.append(f.substr(i, j - i));
    i = j;
  };
  while (i < n) {
    char c = f[i];
    if (c == '"' || c == '\'') {
      copyQuoted(c);
    } else if (c == '[') {
      std::size_t j = f.find(']', i);
      j = j == std::string_view::npos ? n : j + 1;
      out.append(f.substr(i, j - i));
      i = j;
    } else if (digit(c) || (c == '.' && i + 1 < n && digit(f[i + 1]))) {
      std::size_t j = i;
      while (j < n && (digit(f[j]) || f[j] == '.')) ++j;
      if (j < n && (f[j] == 'E' || f[j] == 'e') && j + 1 < n &&
          (digit(f[j + 1]) ||
           ((f[j + 1] == '+' || f[j + 1] == '-') && j + 2 < n && digit(f[j + 2])))) {
        j += 2;
        while (j < n && digit(f[j])) ++j;
      }
      out.append(f.substr(i, j - i));
      i = j;
    } else if (nameChar(c)) {
      std::size_t j = i;
      while (j < n && nameChar(f[j])) ++j;
      std::string_view token = f.substr(i, j - i);
      // A token before '(' is a function name and a token before '!' is a sheet name: in
      // "Sheet2!B3" only B3 moves.
      bool call = j < n && (f[j] == '(' || f[j] == '!');
      if (call || !shiftRef(token, dRow, dCol, out)) out.append(token);
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace kv::sheets
