// The program's texts as its sources write them: Russian texts are readable UTF-8 in "..."_cp1251
// literals, encoded while compiling. These tests read every source file of the program and check
// each literal against that rule with the run-time converter, a second implementation of the
// same code page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp1251.h"

namespace {

namespace fs = std::filesystem;

struct Literal {
  std::string file;
  int line;
  std::string body;  // between the quotes, escapes as written
  bool cp1251;       // carries the _cp1251 suffix
};

// The string literals of a C++ source, past comments, character literals, digit separators and
// raw strings (whose bodies hold no texts of ours).
std::vector<Literal> literalsOf(const std::string& file, const std::string& text) {
  std::vector<Literal> out;
  int line = 1;
  const auto isWord = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                          text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
      i = end + 2;
    } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
               (i == 0 || !isWord(text[i - 1]))) {
      const std::size_t open = text.find('(', i);
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = text.find(close, open) + close.size();
      line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                          text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
      i = end;
    } else if (c == '\'' && i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]))) {
      ++i;  // a digit separator
    } else if (c == '"' || c == '\'') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != c) j += text[j] == '\\' ? 2 : 1;
      if (c == '"') {
        out.push_back(
            {file, line, text.substr(i + 1, j - i - 1), text.compare(j + 1, 7, "_cp1251") == 0});
      }
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// The byte of an escape at body[i] ('\\'), or -1 for one that writes no byte of the upper half.
int escapedHighByte(const std::string& body, std::size_t i) {
  const char n = i + 1 < body.size() ? body[i + 1] : '\0';
  std::size_t end = i + 2;
  int base = 0;
  if (n == 'x') {
    base = 16;
    while (end < body.size() && std::isxdigit(static_cast<unsigned char>(body[end]))) ++end;
  } else if (n >= '0' && n <= '7') {
    base = 8;
    end = i + 1;
    while (end < body.size() && end < i + 4 && body[end] >= '0' && body[end] <= '7') ++end;
  } else {
    return -1;
  }
  const std::size_t from = base == 16 ? i + 2 : i + 1;
  const int value = std::stoi(body.substr(from, end - from), nullptr, base);
  return value >= 0x80 ? value : -1;
}

std::vector<Literal> programLiterals() {
  std::vector<Literal> all;
  for (const char* folder : {"app", "engine", "library", "platform", "testclient"}) {
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(KVORAN_SOURCE_DIR) / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string name = fs::relative(entry.path(), KVORAN_SOURCE_DIR).generic_string();
      for (Literal& l : literalsOf(name, text.str())) all.push_back(std::move(l));
    }
  }
  return all;
}

TEST(SourceTexts, TheScannerFindsLiteralsPastCommentsRawStringsAndSeparators) {
  const auto found =
      literalsOf("x.cpp",
                 "int n = 1'000; // \"no\"\n"
                 "/* \"no\" */ auto r = R\"x(\"no\")x\";\n"
                 "char q = '\"'; auto a = \"a\\\"b\"; auto t = \"\xD0\x94\"_cp1251;\n");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].body, "a\\\"b");
  EXPECT_FALSE(found[0].cp1251);
  EXPECT_EQ(found[1].line, 3);
  EXPECT_TRUE(found[1].cp1251);
  EXPECT_EQ(escapedHighByte("\\xC4", 0), 0xC4);
  EXPECT_EQ(escapedHighByte("\\304", 0), 0xC4);
  EXPECT_EQ(escapedHighByte("\\x01", 0), -1);
}

// A text of the code page's upper half is written as UTF-8 with the suffix, never as escaped
// bytes; the files here hold bytes that are no text (signatures, byte-order marks, UTF-8).
TEST(SourceTexts, NoTextIsWrittenAsEscapedCodePageBytes) {
  const std::set<std::string> bytesNotTexts = {
      "platform/sheets/pictures.cpp",    // the PNG and JPEG signatures
      "platform/sheets/xlsx_write.cpp",  // the UTF-8 replacement character
      "platform/text_file.cpp",          // the UTF-8 byte-order mark
      "library/files/ini_file.cpp",      // the UTF-8 byte-order mark
  };
  const auto literals = programLiterals();
  ASSERT_GT(literals.size(), 1000u);
  for (const Literal& l : literals) {
    if (bytesNotTexts.count(l.file) != 0) continue;
    for (std::size_t i = 0; i < l.body.size(); ++i) {
      if (l.body[i] != '\\') continue;
      EXPECT_EQ(escapedHighByte(l.body, i), -1) << l.file << ":" << l.line << ": " << l.body;
      ++i;
    }
  }
}

// Every text converts to CP1251 and back without loss: the run-time converter, which writes '?'
// for a character the code page lacks, gives back the text as written.
TEST(SourceTexts, EveryTextRoundTripsThroughTheCodePage) {
  int texts = 0;
  for (const Literal& l : programLiterals()) {
    if (!l.cp1251 || l.body.find('\\') != std::string::npos) continue;  // escapes: built-in check
    ++texts;
    const std::string bytes = kv::cp1251::fromUtf8(l.body);
    EXPECT_EQ(kv::cp1251::toUtf8(bytes), l.body) << l.file << ":" << l.line;
    EXPECT_EQ(bytes.find('\x98'), std::string::npos) << l.file << ":" << l.line;  // unassigned
  }
  EXPECT_GT(texts, 400);
}

}  // namespace
