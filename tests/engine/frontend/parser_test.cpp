#include "engine/frontend/tokenizer/parser.h"

#include <gtest/gtest.h>

#include "engine/frontend/grammar.h"
#include "engine/frontend/languages.h"

namespace kv::engine {
namespace {

TfsParser pascal(std::string_view text) {
  TfsParser p;
  p.SetText(text);
  return p;
}

// The C-like conventions: double quotes and 0x prefixes.
TfsParser cLike(std::string_view text) {
  TfsParser p;
  p.CommentBlock1 = "/*,*/";
  p.CommentBlock2 = "/*,*/";
  p.StringQuotes = "\"";
  p.HexSequence = "0x";
  p.SetText(text);
  return p;
}

TEST(Parser, SkipsEveryCommentKind) {
  TfsParser p = pascal("{brace} (*paren*) // line\r\nx");
  EXPECT_EQ(p.ReadWord(), "x");
  EXPECT_EQ(p.PositionText(), "2:2");
  // An unterminated block comment runs to the end.
  TfsParser q = pascal("{ never closed x");
  EXPECT_EQ(q.ReadWord(), "");
  EXPECT_EQ(q.Position(), q.Size() + 1);
}

TEST(Parser, KeywordsAndIdentifiers) {
  TfsParser p = pascal("Begin x");
  p.AddKeyword("begin");
  EXPECT_EQ(p.ReadIdent(), "");
  EXPECT_EQ(p.Position(), 6);  // after the keyword
  p.SetPosition(1);
  EXPECT_EQ(p.ReadKeyword(), "Begin");
  EXPECT_EQ(p.ReadIdent(), "x");
  // Cyrillic letters are identifier characters, Ё is not; digits cannot start a word.
  TfsParser c = pascal("\xEF\xF0\xE8\xE2\xE5\xF2 \xA8");
  EXPECT_EQ(c.ReadWord(), "\xEF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(c.ReadWord(), "");
  EXPECT_EQ(pascal("9abc").ReadWord(), "");
  TfsParser k = pascal("\xCD\xC0\xD7\xC0\xCB\xCE");  // upper-case Cyrillic keyword
  k.AddKeyword("\xED\xE0\xF7\xE0\xEB\xEE");
  EXPECT_EQ(k.ReadIdent(), "");
}

TEST(Parser, ReadNumber) {
  struct Case {
    const char* text;
    bool cStyle;
    const char* number;
    int positionAfter;
  } cases[] = {
      {"3.14e-2x", false, "3.14e-2", 8},
      {"3.x", false, "3", 2},
      {"$ff", false, "$ff", 4},
      {"0x1F", true, "$1F", 5},
      {"1..5", false, "1", 2},
      {"2e", false, "2", 2},
      {"2E+", false, "2", 2},
      {"7e+3;", false, "7e+3", 5},
      {"x1", false, "", 1},
      {"$g", false, "", 1},
      {"  42", false, "42", 5},
  };
  for (const Case& c : cases) {
    TfsParser p = c.cStyle ? cLike(c.text) : pascal(c.text);
    EXPECT_EQ(p.ReadNumber(), c.number) << c.text;
    EXPECT_EQ(p.Position(), c.positionAfter) << c.text;
    // The view is the number as written: the same but for the prefix of a rewritten one.
    p.SetPosition(1);
    const std::string_view view = p.ReadNumberView();
    EXPECT_EQ(p.Position(), c.positionAfter) << c.text;
    const bool prefixed = std::string_view(c.text).starts_with("0x");
    EXPECT_EQ(p.NumberNeedsRewrite(view), prefixed) << c.text;
    EXPECT_EQ(view, prefixed ? std::string_view(c.text) : std::string_view(c.number)) << c.text;
  }
}

TEST(Parser, ReadString) {
  struct Case {
    const char* text;
    bool cStyle;
    const char* literal;
  } cases[] = {
      {"'It''s'#33", false, "'It's!'"},
      {"'ab'#13#10'cd'", false, "'ab\r\ncd'"},
      {"#$41#66", false, "'AB'"},
      {"'ab' 'cd'", false, "'ab'"},  // parts must touch
      {"'a\tb'", false, ""},         // a control character ends no literal
      {"'open", false, ""},
      {"'line\r\nend'", false, ""},
      {"\"a\\tb\"", true, "'atb'"},
      {"\"q\\\"q\"", true, "'q\"q'"},
      {"\"\\n\\R\\x41\\x\\\\\"", true, "'\n\rA\\'"},
      {"\"a\"#0x42", true, "'aB'"},
      {"\"a\"\"b\"", true, "'ab'"},  // no doubling in double-quote style: two parts
      {"''", false, "''"},
  };
  for (const Case& c : cases) {
    TfsParser p = c.cStyle ? cLike(c.text) : pascal(c.text);
    EXPECT_EQ(p.ReadString(), c.literal) << c.text;
  }
  TfsParser failed = pascal("  'open");
  EXPECT_EQ(failed.ReadString(), "");
  EXPECT_EQ(failed.Position(), 3);  // where the skip of blanks ended
}

TEST(Parser, SymbolsAreNotSkippedTo) {
  TfsParser p = pascal(": =");
  EXPECT_EQ(p.ReadSymbol(), ":");
  EXPECT_EQ(p.ReadSymbol(), "");
  p.SkipBlanks();
  EXPECT_EQ(p.ReadSymbol(), "=");
  EXPECT_EQ(p.ReadSymbol(), "");  // at the end
  for (char c : std::string("_$@[`{~!/")) {
    TfsParser s = pascal(std::string(1, c));
    EXPECT_EQ(s.ReadSymbol(), std::string(1, c));
  }
}

TEST(Parser, LineEndsWhenTheyMatter) {
  // With SkipEOL false a line comment swallows the CR, so no line end follows.
  TfsParser p = pascal("x // note\r\ny");
  p.SkipEOL = false;
  EXPECT_EQ(p.ReadWord(), "x");
  EXPECT_FALSE(p.AtLineEnd());
  EXPECT_EQ(p.ReadWord(), "y");

  TfsParser q = pascal("x\r\n\r\ny");
  q.SkipEOL = false;
  EXPECT_EQ(q.ReadWord(), "x");
  EXPECT_TRUE(q.AtLineEnd());
  EXPECT_EQ(q.ReadWord(), "y");
  EXPECT_FALSE(q.AtLineEnd());  // end of text
}

TEST(Parser, ContinuationCharacter) {
  TfsParser p = pascal("_x");
  p.SkipChar = "_";
  EXPECT_EQ(p.ReadWord(), "x");
  // A continuation consumes the whole run of line ends after it.
  TfsParser q = pascal("a _\r\nb _ _\r\n\r\nc");
  q.SkipEOL = false;
  q.SkipChar = "_";
  EXPECT_EQ(q.ReadWord(), "a");
  EXPECT_EQ(q.ReadWord(), "b");
  EXPECT_FALSE(q.AtLineEnd());
  EXPECT_EQ(q.ReadWord(), "c");
  // Identifiers keep inner underscores.
  TfsParser r = pascal("a_b");
  r.SkipChar = "_";
  EXPECT_EQ(r.ReadWord(), "a_b");
}

TEST(Parser, RemCommentIsAWholeWordInAnyCase) {
  struct Case {
    const char* text;
    const char* word;
  } cases[] = {{"rem note\r\nx", "x"},
               {"REM note\r\nx", "x"},
               {"Rem\r\nx", "x"},
               {"remainder", "remainder"},
               {"rem_x", "rem_x"}};
  for (const Case& c : cases) {
    TfsParser p = pascal(c.text);
    p.CommentLine2 = "rem";
    EXPECT_EQ(p.ReadWord(), c.word) << c.text;
  }
}

TEST(Parser, ReadBracketText) {
  TfsParser p = pascal("a<b>'>'\">\"c>rest");
  p.SetPosition(1);
  EXPECT_EQ(p.ReadBracketText(), "a<b>'>'\">\"c");
  EXPECT_EQ(p.ReadSymbol(), ">");
  TfsParser open = pascal("no end");
  EXPECT_EQ(open.ReadBracketText(), "no end");
  EXPECT_EQ(open.Position(), open.Size() + 1);
}

TEST(Parser, PositionText) {
  TfsParser p = pascal("ab\r\ncd\r\n\r\nx\ny");
  struct Case {
    int position;
    const char* text;
  } cases[] = {{1, "1:1"}, {2, "1:2"},  {3, "2:0"},  {4, "2:0"},  {5, "2:1"},
               {9, "4:0"}, {11, "4:1"}, {12, "4:1"}, {13, "4:2"}, {14, "4:3"}};
  for (const Case& c : cases) EXPECT_EQ(p.PositionText(c.position), c.text) << c.position;
  // One tokenizer given text after text places them as it places each text alone: its index
  // of line ends is the current text's (first line ends CR, LF or none).
  struct Text {
    const char* text;
    const char* places;  // of positions 1 to 6
  } texts[] = {
      {"ab\r\ncd", "1:1 1:2 2:0 2:0 2:1 2:2"},
      {"abcde\r", "1:1 1:2 1:3 1:4 1:5 2:0"},
      {"a\nb\rc", "1:1 1:1 1:2 2:0 2:1 2:2"},
      {"abcdef", "1:1 1:2 1:3 1:4 1:5 1:6"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Text& t : texts) {
      p.SetText(t.text);
      std::string places;
      for (int at = 1; at <= 6; ++at) places += (at > 1 ? " " : "") + p.PositionText(at);
      EXPECT_EQ(places, t.places) << t.text;
    }
  }
}

TEST(Parser, ResetSettingsRestoresDefaults) {
  TfsParser p = cLike("x");
  p.SkipEOL = false;
  p.AddKeyword("x");
  p.ResetSettings();
  EXPECT_EQ(p.StringQuotes, "'");
  EXPECT_EQ(p.HexSequence, "$");
  EXPECT_TRUE(p.SkipEOL);
  EXPECT_FALSE(p.IsKeyword("x"));
  EXPECT_EQ(p.ReadIdent(), "x");  // the text stays
}

// The tables a frozen tokenizer skips by must stop where the full skip stops, for the settings
// of every language, from every position of texts full of comments and continuations.
TEST(Parser, FrozenSkipStopsWhereTheFullSkipStops) {
  const std::string texts[] = {
      "a { b } (* c *) // d\r\ne /* f */ g",
      "x = 1 ' note\r\nREM all\r\nRem x\r\nremainder rem\r\nrEm",
      "a _\r\n b _ _\r\n\r\nc _",
      "/\\ block /\\ z \t\r\n\x01 {",
      "\xC0\xE1 \xF0\xE5\xEC",
      // characters that begin an opener without opening anything
      "f(x) / (2) {a} (*b*) /c/ //d\r\n( /",
      // NUL characters inside the text are blanks; the one after it ends every scan
      std::string("a \0 b\0\0", 7),
  };
  for (const char* language : {"PascalScript", "C++Script", "JScript", "BasicScript"}) {
    TfsParser p;
    bool needDeclarations = true;
    ApplyGrammarSettings(*GetCompiledGrammar(language), p, needDeclarations);
    for (const std::string& text : texts) {
      p.SetText(text);
      std::vector<int> full;
      for (int at = 1; at <= p.Size() + 1; ++at) full.push_back(p.BlanksEnd(at));
      TfsParser::Frozen frozen(p);
      for (int at = 1; at <= p.Size() + 1; ++at) {
        EXPECT_EQ(p.BlanksEnd(at), full[static_cast<std::size_t>(at - 1)])
            << language << " [" << text << "] from " << at;
        p.SetPosition(at);
        p.SkipBlanks();
        EXPECT_EQ(p.Position(), full[static_cast<std::size_t>(at - 1)]);
        EXPECT_EQ(p.TokenStart(), p.Position());
      }
    }
  }
}

TEST(Parser, KeywordsCaseBlindIncludingCyrillic) {
  TfsParser p = pascal("");
  for (const char* word : {"begin", "end", "\xEA\xEE\xED\xE5\xF6"}) p.AddKeyword(word);
  const std::pair<const char*, bool> cases[] = {
      {"BEGIN", true},
      {"Begin", true},
      {"begins", false},
      {"beg", false},
      {"end", true},
      {"\xCA\xCE\xCD\xC5\xD6", true},
      {"\xCA\xCE\xCD", false},
      {"", false},
      {"nd", false},
      // first letter, last letter and length of a keyword, and still none
      {"bogin", false},
      {"eNd", true},
      {"ead", false},
  };
  for (const auto& [word, keyword] : cases) EXPECT_EQ(p.IsKeyword(word), keyword) << word;
  // Words of 31 letters and more share one length class.
  const std::string longWord = "a" + std::string(38, 'x') + "z";
  p.AddKeyword(longWord);
  EXPECT_TRUE(p.IsKeyword("A" + std::string(38, 'X') + "Z"));
  EXPECT_FALSE(p.IsKeyword("a" + std::string(31, 'x') + "z"));
  EXPECT_FALSE(p.IsKeyword("a" + std::string(38, 'y') + "z"));
}

// A frozen tokenizer reads a word once per position and hands it again to the next read there;
// every sequence of reads must give what an unfrozen one gives, texts, positions and all.
TEST(Parser, FrozenWordReadsMatchUnfrozen) {
  const std::string text = "begin  x1 {c} End;\r\n  ident(* *)then 12 $1F _a";
  using Read = std::string (*)(TfsParser&);
  const Read reads[] = {
      [](TfsParser& p) { return p.ReadWord(); },    [](TfsParser& p) { return p.ReadIdent(); },
      [](TfsParser& p) { return p.ReadKeyword(); }, [](TfsParser& p) { return p.ReadNumber(); },
      [](TfsParser& p) { return p.ReadSymbol(); },
  };
  TfsParser plain = pascal(text);
  TfsParser frozen = pascal(text);
  for (TfsParser* p : {&plain, &frozen})
    for (const char* word : {"begin", "end", "then"}) p->AddKeyword(word);
  TfsParser::Frozen freeze(frozen);
  for (int at = 1; at <= plain.Size() + 1; ++at) {
    // Each order of two reads, the second at the first's position or after it.
    for (std::size_t a = 0; a < std::size(reads); ++a) {
      for (std::size_t b = 0; b < std::size(reads); ++b) {
        for (bool again : {true, false}) {
          std::string got[2][2];
          int place[2][2];
          TfsParser* both[] = {&plain, &frozen};
          for (int k = 0; k < 2; ++k) {
            TfsParser& p = *both[k];
            p.SetPosition(at);
            got[k][0] = reads[a](p);
            place[k][0] = p.Position() * 1000 + p.TokenStart();
            if (again) p.SetPosition(at);
            got[k][1] = reads[b](p);
            place[k][1] = p.Position() * 1000 + p.TokenStart();
          }
          for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(got[1][r], got[0][r]) << "from " << at << " reads " << a << "," << b;
            EXPECT_EQ(place[1][r], place[0][r]) << "from " << at << " reads " << a << "," << b;
          }
        }
      }
    }
  }
  // A new text forgets the word read.
  frozen.SetText("other");
  frozen.SetPosition(1);
  EXPECT_EQ(frozen.ReadWord(), "other");
}

}  // namespace
}  // namespace kv::engine
