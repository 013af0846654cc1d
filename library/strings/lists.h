// Line lists of the function library: lines by number and by name, clearing, finding and
// sorting, joined texts, SDF text and the clipboard as lines.
//
// Line lists are kv::LineList objects named by ids of the process-wide handle table; 0, an
// unknown or a released id is an absent list and gives the routine's neutral result.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "library/strings/str_basics.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"

namespace kv::lib {

using ListId = kv::HandleTable::Id;

// The live list of an id, or nullptr.
kv::LineList* listOf(ListId List);

// Names a list owned by the caller for as long as this object lives, so that routines taking
// a ListId can work on it.
class BorrowedList {
 public:
  explicit BorrowedList(kv::LineList& list);
  ~BorrowedList();
  BorrowedList(const BorrowedList&) = delete;
  BorrowedList& operator=(const BorrowedList&) = delete;
  ListId id() const { return id_; }

 private:
  ListId id_ = 0;
  bool owner_ = false;
};

// The value of the first line whose name (before its first '=') equals Name case-blind;
// Default when there is none.
std::string Get_ValueOfName_from_List(std::string_view Name, ListId List, std::string_view Default);

// Line lists.
// Line NumParam counted from 1, blank-trimmed; empty when absent or out of range.
std::string Get_Value_from_List(int NumParam, ListId List);
// Empties and frees the list; the id is dead afterwards.
void List_Clear(ListId List);
// Removes the lines that are empty after blank-trimming; returns the number kept.
int List_DeleteEmptyLines(ListId List);
// Sep + line for each non-empty blank-trimmed line, the whole blank-trimmed; with MaxLen > 0
// no line is taken once the text is that long, and the text is cut to MaxLen.
std::string Convert_List_to_String(int MaxLen, std::string_view Sep, ListId List);
// The same of a list the caller holds.
std::string joinLines(const kv::LineList& list, int maxLen, std::string_view sep);
// Index of the first line matching S (both blank-trimmed, neither empty): YesWhole equal
// (with YesBegin the line's first length(S) characters equal), else S anywhere in the line;
// YesUpCase compares upper-cased. -1 when none.
int List_Find(bool YesWhole, bool YesBegin, bool YesUpCase, ListId List, std::string_view S);
int List_Find_from_Index(bool YesWhole, bool YesBegin, bool YesUpCase, ListId List, int StartIndex,
                         std::string_view S);
// Stable ascending sort. Options: 3 numeric wins over 4 date, 4 over 2 case-blind text, 2
// over 1 text; empty means 1; only other numbers: no sort. With NumWord > 0 the key is that
// word of the line (UnChars the separators), else the whole line.
void List_Sort(const TSetOfBytes& Options, const TSetOfChars& UnChars, int NumWord, ListId List);

// SDF text: each line stripped of CharsSep at both ends, quotes doubled, quoted, joined by ','.
std::string Convert_List_to_SDF(const TSetOfChars& CharsSep, ListId List);
// Convert_List_to_SDF's rule over values in place of a list's lines, appended to Out (no
// values: nothing).
void appendSdfLine(const TSetOfChars& CharsSep, std::span<const std::string_view> Values,
                   std::string& Out);
// Clears the list and fills it with the fields of Sx (stripped of CharsSep at both ends) by
// the comma-text rules; returns the line count, 0 for an absent list.
int Convert_SDF_to_List(const TSetOfChars& CharsSep, std::string_view Sx, ListId List);

// The clipboard (see library/base/clipboard.h).
// The list's text (each line ended by CR LF) goes to the clipboard; returns the line count.
int Put_to_Clipboard_from_List(ListId Buf);
// A non-empty S goes to the clipboard (true); the empty text changes nothing (false).
bool Put_to_Clipboard_from_String(std::string_view S);
// Clears the list, then reads the clipboard's text into it; true when it got a line.
bool Get_from_Clipboard_to_List(ListId Buf, bool ClearAfter);
// The clipboard's non-empty lines, blank-trimmed, joined by single blanks.
std::string Get_from_Clipboard_to_String(bool ClearAfter);
// Empties a clipboard holding text; false when it holds none.
bool Clear_Clipboard_If_Text();

}  // namespace kv::lib
