// Colouring rules of the script editor: the syntax kinds, their comment and string
// delimiters, their keyword lists and keyword files, and the scanner that turns the text
// into one attribute code per character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::editor {

enum class TSyntaxType { stPascal, stCpp, stJs, stVB, stSQL, stText, stPHP, st1Cv7, stMdl };
inline constexpr int kSyntaxTypeCount = 9;

// Attribute codes held per character; characters below 32 keep their own code instead.
inline constexpr char kAttrText = 1;
inline constexpr char kAttrComment = 3;
inline constexpr char kAttrKeyword = 4;
inline constexpr char kAttrString = 5;

struct SyntaxRules {
  // The texts that open a comment to the end of the line; empty = none. They match where a
  // token begins; a word ("rem") matches in any letter case and only as a whole word, as the
  // engine's scanner takes it.
  std::string_view lineComment1;
  std::string_view lineComment2;
  bool braceComment;  // "{" to "}"
  char blockOpen;     // blockOpen '*' ... '*' blockClose; 0 = none
  char blockClose;
  char quote;                 // string quote; 0 = none
  std::string_view fileExt;   // keyword file extension; empty = none
  std::string_view keywords;  // built-in list as stored (comma-separated, mixed case)
};

const SyntaxRules& RulesOf(TSyntaxType type);

// "Ordelin_KW_synt-" + extension + ".txt" appended to the folder as given.
std::string KeywordFileName(std::string_view dir, TSyntaxType type);

// Builds the keyword list: from the keyword file in dirKeyWords (or, when that folder lacks
// it, beside the executable) when fromFile is set and the file exists with at least one line,
// otherwise the built-in list in lower case. While a file is looked up, dirKeyWords is trimmed
// and given a final backslash (written back).
std::string LoadKeywordList(TSyntaxType type, bool fromFile, std::string& dirKeyWords);

// The keyword list as a set of lower-cased entries, for one lookup per scanned word.
class KeywordMatcher {
 public:
  void Assign(std::string_view keywordList);
  // Case-blind (CP1251 letters) match of a whole entry.
  bool Match(std::string_view word) const;
  bool Empty() const { return count_ == 0; }

 private:
  // Entries grouped by length: a scanned word is compared only with entries of its length.
  std::vector<std::vector<std::string>> byLength_;
  int count_ = 0;
  mutable std::string scratch_;
};

// Scans data (the whole text, each line followed by CR LF) and writes one attribute code per
// byte into codes (same length as data).
void ScanSyntax(std::string_view data, const SyntaxRules& rules, const KeywordMatcher& keywords,
                std::string& codes);

}  // namespace kv::editor
