/*
 * Works on line lists named by ListId handles: looking up name=value pairs, finding, sorting,
 * joining, converting to and from quoted comma text, and moving text to and from the clipboard.
 * Each public function resolves its id through `listOf` and returns an empty or failing result
 * when no list comes back. `joinLines` serves both Convert_List_to_String and the clipboard string
 * reader. `appendSdfLine` writes the comma text and `splitSdf` reads it. BorrowedList gives an
 * unnamed list a handle for as long as the object lives.
 */
#include "library/strings/lists.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "library/base/clipboard.h"
#include "library/base/message_pump.h"
#include "library/strings/dates.h"
#include "library/strings/str_convert.h"
#include "platform/cp1251.h"

namespace kv::lib {

// Trimmed non-blank lines are appended, each preceded by `sep`. A `maxLen` of zero or less means
// no limit.
std::string joinLines(const kv::LineList& list, int maxLen, std::string_view sep) {
  std::string out;
  for (const std::string& raw : list.lines()) {
    std::string line = AllTrim(raw);
    if (line.empty()) continue;
    // The limit is checked before appending, so `out` may overshoot; the final trim and cut bring
    // it back. With sep " ", the lines "a", " " and "b" give " a b" and then "a b".
    if (maxLen > 0 && out.size() >= static_cast<std::size_t>(maxLen)) break;
    out.append(sep);
    out.append(line);
  }
  AllTrimVar(out);
  if (maxLen > 0 && out.size() > static_cast<std::size_t>(maxLen))
    out.resize(static_cast<std::size_t>(maxLen));
  return out;
}

namespace {

// The platform's comma-text split: blanks and control characters separate fields, a field
// in double quotes may hold them ("" is one quote), a comma followed by the end adds an
// empty field. A NUL ends the text.
std::vector<std::string> splitSdf(std::string_view s) {
  // Everything from a NUL on is ignored.
  if (auto nul = s.find('\0'); nul != std::string_view::npos) s = s.substr(0, nul);
  // Any byte up to 32, control characters included, separates fields.
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  while (i < s.size()) {
    std::string field;
    if (s[i] == '"') {
      ++i;
      while (i < s.size()) {
        if (s[i] == '"') {
          // Inside quotes, "" is one quote. A quote that is never closed runs to the end of the
          // text.
          if (i + 1 < s.size() && s[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += s[i++];
      }
    } else {
      while (i < s.size() && !isSpace(s[i]) && s[i] != ',') field += s[i++];
    }
    out.push_back(std::move(field));
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i < s.size() && s[i] == ',') {
      // Only a comma that is the very last character adds an empty field: "a," gives two fields,
      // but "a, " gives one.
      if (i + 1 == s.size()) out.emplace_back();
      ++i;
      while (i < s.size() && isSpace(s[i])) ++i;
    }
  }
  return out;
}

}  // namespace

// Id 0 gives nullptr without a lookup in the handle table.
kv::LineList* listOf(ListId List) {
  return List == 0 ? nullptr : kv::HandleTable::instance().get<kv::LineList>(List);
}

BorrowedList::BorrowedList(kv::LineList& list) {
  auto& table = kv::HandleTable::instance();
  // A list that already has an id keeps it; only an id made here is forgotten again.
  if (table.idOf(&list) != 0) {
    id_ = table.idOf(&list);
    owner_ = false;
  } else {
    id_ = table.addBorrowed(&list);
    owner_ = true;
  }
}

// Releases only an id that the constructor itself added.
BorrowedList::~BorrowedList() {
  if (owner_) kv::HandleTable::instance().release(id_);
}

// Takes the first line whose text before its first '=' matches Name without regard to case, and
// returns the rest of that line untrimmed. For example, "Port=8080" with Name "port" gives "8080".
std::string Get_ValueOfName_from_List(std::string_view Name, ListId List,
                                      std::string_view Default) {
  if (auto* list = listOf(List)) {
    for (std::string_view line : list->lines()) {
      auto eq = line.find('=');
      if (eq != std::string_view::npos && kv::cp1251::sameText(line.substr(0, eq), Name))
        return std::string(line.substr(eq + 1));
    }
  }
  return std::string(Default);
}

std::string Get_Value_from_List(int NumParam, ListId List) {
  auto* list = listOf(List);
  // NumParam counts from 1.
  if (!list || NumParam < 1 || NumParam > list->count()) return {};
  return AllTrim((*list)[NumParam - 1]);
}

void List_Clear(ListId List) {
  auto* list = listOf(List);
  if (!list) return;
  list->clear();
  // Besides emptying the list, it gives up List's entry in the handle table.
  kv::HandleTable::instance().release(List);
}

int List_DeleteEmptyLines(ListId List) {
  auto* list = listOf(List);
  if (!list) return 0;
  // Lines holding only blanks count as empty. The count that remains is returned.
  list->removeIf([](const std::string& l) { return AllTrim(l).empty(); });
  return list->count();
}

std::string Convert_List_to_String(int MaxLen, std::string_view Sep, ListId List) {
  auto* list = listOf(List);
  // A negative MaxLen gives ''; 0 means no limit.
  if (MaxLen < 0 || !list || list->empty()) return {};
  return joinLines(*list, MaxLen, Sep);
}

int List_Find(bool YesWhole, bool YesBegin, bool YesUpCase, ListId List, std::string_view S) {
  return List_Find_from_Index(YesWhole, YesBegin, YesUpCase, List, 0, S);
}

int List_Find_from_Index(bool YesWhole, bool YesBegin, bool YesUpCase, ListId List, int StartIndex,
                         std::string_view S) {
  auto* list = listOf(List);
  if (!list || list->empty()) return -1;
  std::string wanted = AllTrim(S);
  if (wanted.empty()) return -1;
  if (YesUpCase) UpCaseCyrLatVar(wanted);
  // A negative StartIndex starts from 0. Blank lines never match.
  for (int i = std::max(StartIndex, 0); i < list->count(); ++i) {
    std::string line = AllTrim((*list)[i]);
    if (line.empty()) continue;
    if (YesUpCase) UpCaseCyrLatVar(line);
    bool match;
    if (YesWhole) {
      // With YesBegin the line is cut to the wanted length, so "ABCD" matches "ABC" as a prefix.
      // Without YesWhole, YesBegin has no effect and any substring matches.
      if (YesBegin && line.size() > wanted.size()) line.resize(wanted.size());
      match = line == wanted;
    } else {
      match = line.find(wanted) != std::string::npos;
    }
    if (match) return i;
  }
  return -1;
}

void List_Sort(const TSetOfBytes& Options, const TSetOfChars& UnChars, int NumWord, ListId List) {
  auto* list = listOf(List);
  if (!list || list->count() < 2) return;
  // One option survives: 3 over 4, 4 over 2, 2 over 1; none given means 1.
  int option = 0;
  // With no options the sort is by plain text. When options are given but none of 1..4 is among
  // them, `option` stays 0 and the list is left as it is.
  if (Options.empty())
    option = 1;
  else
    for (int candidate : {3, 4, 2, 1})
      if (Options.containsNumber(candidate)) {
        option = candidate;
        break;
      }
  if (option == 0) return;

  const auto& lines = list->lines();
  std::vector<std::string> textKeys(lines.size());
  std::vector<long double> numberKeys(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A positive NumWord sorts by that word of each line, split by UnChars.
    std::string key = NumWord > 0 ? Get_WordFromString(UnChars, lines[i], NumWord) : lines[i];
    switch (option) {
      // Option 2 compares upper-cased text, 3 compares numbers (0 where a text does not read as
      // one), 4 compares IDDates (0 for an invalid date, so those come first), and 1 compares the
      // raw text.
      case 2:
        textKeys[i] = UpCaseCyrLatStr(key);
        break;
      case 3:
        numberKeys[i] = kvStrToExtended(key, 0);
        break;
      case 4:
        numberKeys[i] = Get_IDDate(key);
        break;
      default:
        textKeys[i] = std::move(key);
        break;
    }
  }
  // Only the index permutation is sorted; the list is then reordered in one step.
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Byte order of CP1251 codes: compare as unsigned characters.
  auto textLess = [&](std::size_t a, std::size_t b) {
    const std::string& x = textKeys[a];
    const std::string& y = textKeys[b];
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
  };
  auto numberLess = [&](std::size_t a, std::size_t b) { return numberKeys[a] < numberKeys[b]; };
  // A stable sort leaves equal keys in their order, as the neighbour-swapping sort does.
  if (option <= 2)
    std::stable_sort(order.begin(), order.end(), textLess);
  else
    std::stable_sort(order.begin(), order.end(), numberLess);
  list->reorder(order);
  pumpMessages();
}

std::string Convert_List_to_SDF(const TSetOfChars& CharsSep, ListId List) {
  auto* list = listOf(List);
  if (!list || list->empty()) return {};
  // The whole list becomes one comma line, with each list line as a field.
  std::vector<std::string_view> values(list->lines().begin(), list->lines().end());
  std::string out;
  appendSdfLine(CharsSep, values, out);
  return out;
}

void appendSdfLine(const TSetOfChars& CharsSep, std::span<const std::string_view> Values,
                   std::string& Out) {
  // A non-empty CharsSep strips those characters from both ends of each value before quoting.
  // Every value is quoted.
  const bool strip = !CharsSep.empty();
  for (std::size_t i = 0; i < Values.size(); ++i) {
    if (i) Out += ',';
    Out += '"';
    // Runs between quotes go in whole; each quote is doubled.
    std::string stripped;
    std::string_view v = Values[i];
    // `stripped` owns the text that `v` views for the rest of the iteration.
    if (strip) v = stripped = AllTrimSep(CharsSep, v);
    // Each quote is copied and then doubled, so a"b is written as "a""b".
    for (std::size_t q; (q = v.find('"')) != std::string_view::npos; v.remove_prefix(q + 1)) {
      Out.append(v.data(), q + 1);
      Out += '"';
    }
    Out += v;
    Out += '"';
  }
}

int Convert_SDF_to_List(const TSetOfChars& CharsSep, std::string_view Sx, ListId List) {
  auto* list = listOf(List);
  if (!list) return 0;
  list->clear();
  // The list is emptied even when the text is empty; the whole text is trimmed of CharsSep before
  // splitting.
  std::string s = AllTrimSep(CharsSep, Sx);
  if (!s.empty()) list->assignLines(splitSdf(s));
  return list->count();
}

int Put_to_Clipboard_from_List(ListId Buf) {
  auto* list = listOf(Buf);
  if (!list) return 0;
  // The list's text goes to the clipboard, and its line count is returned.
  clipboard().setText(list->text());
  return list->count();
}

bool Put_to_Clipboard_from_String(std::string_view S) {
  // An empty string leaves the clipboard untouched and returns false.
  if (S.empty()) return false;
  clipboard().setText(S);
  return true;
}

bool Get_from_Clipboard_to_List(ListId Buf, bool ClearAfter) {
  auto* list = listOf(Buf);
  if (!list) return false;
  // The list is emptied before the clipboard is checked, so a clipboard without text leaves it
  // empty and returns false.
  list->clear();
  Clipboard& board = clipboard();
  if (!board.hasText()) return false;
  list->setText(board.text());
  // The clipboard is cleared only after its text has been read.
  if (ClearAfter) board.clear();
  return list->count() > 0;
}

std::string Get_from_Clipboard_to_String(bool ClearAfter) {
  Clipboard& board = clipboard();
  if (!board.hasText()) return {};
  kv::LineList lines;
  lines.setText(board.text());
  if (ClearAfter) board.clear();
  // The clipboard's lines are joined with single blanks, with no length limit.
  return joinLines(lines, 0, " ");
}

bool Clear_Clipboard_If_Text() {
  Clipboard& board = clipboard();
  if (!board.hasText()) return false;
  board.clear();
  return true;
}

}  // namespace kv::lib
