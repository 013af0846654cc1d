// Line lists, SDF text and the clipboard of the string conversions module.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/base/clipboard.h"
#include "library/base/message_pump.h"
#include "library/strings/lists.h"

namespace kv::lib {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Lists named by handle ids, as scripts hand them over; released at the end of a test.
class ListTest : public ::testing::Test {
 protected:
  // The lines become a LineList registered in the shared handle table, and the id is recorded so
  // TearDown releases it even when the test fails.
  ListId make(Lines lines) {
    ListId id = kv::HandleTable::instance().add(std::make_unique<kv::LineList>(std::move(lines)));
    ids_.push_back(id);
    return id;
  }
  Lines lines(ListId id) { return listOf(id)->lines(); }
  // An id that named a list once and is dead now.
  ListId freedId() {
    ListId id = make({"x"});
    kv::HandleTable::instance().release(id);
    return id;
  }
  void TearDown() override {
    for (ListId id : ids_) kv::HandleTable::instance().release(id);
  }

 private:
  std::vector<ListId> ids_;
};

TEST_F(ListTest, AbsentListsGiveNeutralResults) {
  // The null id, an id far past any issued and a released id must all be treated as no list. Each
  // routine returns empty text, zero, -1, false or the given default rather than throwing.
  for (ListId id : {ListId{0}, ListId{987654}, freedId()}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(listOf(id), nullptr);
    EXPECT_EQ(Get_Value_from_List(1, id), "");
    EXPECT_EQ(Get_ValueOfName_from_List("a", id, "def"), "def");
    EXPECT_EQ(List_DeleteEmptyLines(id), 0);
    EXPECT_EQ(Convert_List_to_String(0, " ", id), "");
    EXPECT_EQ(List_Find(true, false, false, id, "x"), -1);
    EXPECT_EQ(Convert_List_to_SDF(Convert_String_to_CharSet(""), id), "");
    EXPECT_EQ(Convert_SDF_to_List(Convert_String_to_CharSet(""), "a,b", id), 0);
    EXPECT_EQ(Put_to_Clipboard_from_List(id), 0);
    EXPECT_FALSE(Get_from_Clipboard_to_List(id, false));
    // Sort and clear return nothing, so for them only the absence of a crash or exception is
    // checked.
    List_Sort(TSetOfBytes{}, Convert_String_to_CharSet(" "), 0, id);
    List_Clear(id);
  }
}

TEST_F(ListTest, ClearFreesTheListAndKillsTheId) {
  ListId id = make({"a", "b"});
  // Clearing destroys the list and releases its handle, rather than just emptying it.
  List_Clear(id);
  EXPECT_EQ(listOf(id), nullptr);
  EXPECT_EQ(kv::HandleTable::instance().find(id), nullptr);
  List_Clear(id);  // a second clear of the dead id does nothing
  EXPECT_EQ(Get_Value_from_List(1, id), "");
}

TEST_F(ListTest, ClearLeavesObjectsOfOtherKindsAlone) {
  // Other is a handle object but not a LineList, so List_Clear must leave both it and its id
  // alive.
  struct Other : kv::HandleObject {};
  ListId id = kv::HandleTable::instance().add(std::make_unique<Other>());
  List_Clear(id);
  EXPECT_NE(kv::HandleTable::instance().find(id), nullptr);
  kv::HandleTable::instance().release(id);
}

TEST_F(ListTest, BorrowedListNamesTheCallersList) {
  kv::LineList mine({" a ", "b"});
  ListId id;
  {
    // The borrow gives a caller-owned list a temporary id; the list itself never passes to the
    // table, so it outlives that id.
    BorrowedList borrowed(mine);
    id = borrowed.id();
    // Value 1 is the first line, trimmed: " a " reads as "a".
    EXPECT_EQ(Get_Value_from_List(1, id), "a");
    {
      // A second borrow of the same list shares the id and does not end it.
      BorrowedList again(mine);
      EXPECT_EQ(again.id(), id);
    }
    EXPECT_EQ(listOf(id), &mine);
  }
  EXPECT_EQ(listOf(id), nullptr);
  EXPECT_EQ(mine.count(), 2);
}

TEST_F(ListTest, ValueByNumberAndByName) {
  // Lines count from 1, and 0, negative or past-the-end numbers give empty text. A name lookup
  // returns the text after the first '=' of the first line whose name matches case-blind, so "x"
  // finds "x=1" ahead of "X=2". Lines without '=' and an empty name give the default.
  ListId id = make({"  one ", "two", "\xC8\xEC\xFF=\xE7\xED\xE0\xF7", "x=1", "X=2", "noequals"});
  EXPECT_EQ(Get_Value_from_List(1, id), "one");
  EXPECT_EQ(Get_Value_from_List(0, id), "");
  EXPECT_EQ(Get_Value_from_List(7, id), "");
  EXPECT_EQ(Get_Value_from_List(-1, id), "");
  // "ИМЯ" finds "Имя=значение" without regard to case.
  EXPECT_EQ(Get_ValueOfName_from_List("\xC8\xCC\xDF", id, "d"), "\xE7\xED\xE0\xF7");
  EXPECT_EQ(Get_ValueOfName_from_List("x", id, "d"), "1");
  EXPECT_EQ(Get_ValueOfName_from_List("noequals", id, "d"), "d");
  EXPECT_EQ(Get_ValueOfName_from_List("", id, "d"), "d");
}

TEST_F(ListTest, DeleteEmptyLinesKeepsOtherLinesAsTheyAre) {
  ListId id = make({" a ", "", "   ", "\t", "b"});
  // Lines that are empty or hold only spaces are deleted and counted, and the lines kept retain
  // their own spaces.
  EXPECT_EQ(List_DeleteEmptyLines(id), 3);
  // A TAB is no blank, so its line stays.
  EXPECT_EQ(lines(id), (Lines{" a ", "\t", "b"}));
  EXPECT_EQ(List_DeleteEmptyLines(make({})), 0);
}

TEST_F(ListTest, JoinLines) {
  struct Case {
    int maxLen;
    std::string sep;
    Lines lines;
    std::string out;
  };
  // Lines are trimmed, empty ones are skipped, and sep goes before each line taken, so ';' leads
  // the result. The outcome matches trimming the joined text and cutting it to a positive maxLen,
  // e.g. " abc def" becomes "abc def" and then "abc d". 0 means no limit, and a negative limit
  // gives empty text.
  const Case cases[] = {
      {5, " ", {"abc", "def"}, "abc d"},
      {0, " ", {" a ", "", "  ", "b"}, "a b"},
      {0, ";", {"a", "b"}, ";a;b"},
      {0, "", {"1", " 2 "}, "12"},
      {-1, " ", {"a"}, ""},
      {0, " ", {}, ""},
      // The limit stops taking lines once reached.
      {3, "", {"abc", "def"}, "abc"},
      {4, "", {"abc", "def"}, "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(Convert_List_to_String(c.maxLen, c.sep, make(c.lines)), c.out);
  }
}

TEST_F(ListTest, FindLines) {
  const std::string longLine = "abc" + std::string(300, 'z');
  ListId id = make({"", " Hello world ", "hello", longLine, "\xE0\xE1\xE2"});  // "абв"
  struct Case {
    bool whole, begin, upCase;
    int start;
    std::string s;
    int out;
  };
  // whole compares the full line, or only its start when begin is set, and the trailing space of "
  // Hello world " does not stop a whole-line match; otherwise s is searched inside each line.
  // upCase makes the match case-blind. Results are 0-based indices or -1, a negative start counts
  // as 0, a start past the end finds nothing, and empty or blank s never matches.
  const Case cases[] = {
      {true, false, false, 0, "hello", 2},
      {true, false, true, 0, "HELLO", 2},
      {true, false, false, 0, "Hello", -1},
      {true, false, false, 0, " Hello world", 1},
      {true, true, false, 0, "Hello", 1},
      {true, true, true, 0, "hello", 1},
      {true, true, true, 2, "hello", 2},
      // The whole prefix is compared, however long the line is.
      {true, true, false, 0, "abc", 3},
      {false, false, false, 0, "world", 1},
      {false, false, false, 0, "zzz", 3},
      {false, false, true, 0, "\xC1", 4},  // "Б" in "абв"
      {false, false, false, 0, "\xC1", -1},
      {false, false, false, -5, "hello", 2},
      {false, false, false, 99, "hello", -1},
      {false, false, false, 0, "   ", -1},
      {false, false, false, 0, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s + "/" + std::to_string(c.start));
    // List_Find takes no start, so it is checked only on rows starting at 0, where it must agree
    // with the indexed search.
    if (c.start == 0) {
      EXPECT_EQ(List_Find(c.whole, c.begin, c.upCase, id, c.s), c.out);
    }
    EXPECT_EQ(List_Find_from_Index(c.whole, c.begin, c.upCase, id, c.start, c.s), c.out);
  }
}

TEST_F(ListTest, SortByOption) {
  struct Case {
    std::string options;
    Lines in, out;
  };
  // An empty set sorts by bytes, 2 makes the sort case-blind, 3 numeric with comma or point, and 4
  // by dd.mm.yyyy date; the combined rows show 3 and 4 beating 2, and 2 beating 1. The sort is
  // stable, and text that is no number keys as 0, so "abc" stays before "0".
  const Case cases[] = {
      {"3", {"10", "9", "x"}, {"x", "9", "10"}},
      {"1", {"10", "9", "x"}, {"10", "9", "x"}},
      {"", {"b", "a", "B"}, {"B", "a", "b"}},
      {"2,3", {"10", "9", "x"}, {"x", "9", "10"}},
      // Case-blind, and equal keys keep their order.
      {"2", {"b", "a", "A", "B"}, {"a", "A", "b", "B"}},
      {"1,2", {"b", "A", "a"}, {"A", "a", "b"}},
      {"3", {"1,5", "1.25", "-2", "abc", "0"}, {"-2", "abc", "0", "1.25", "1,5"}},
      // Invalid dates count as 0 and come first.
      {"4",
       {"01.02.2004", "bad", "31.12.2003", "15.01.2004"},
       {"bad", "31.12.2003", "15.01.2004", "01.02.2004"}},
      {"4,2", {"01.02.2004", "31.12.2003"}, {"31.12.2003", "01.02.2004"}},
      // Byte order: Cyrillic letters (codes above 127) after Latin ones.
      {"1", {"\xE0", "z", "A"}, {"A", "z", "\xE0"}},
      // Only numbers outside 1..4: nothing is sorted.
      {"7,0", {"b", "a"}, {"b", "a"}},
      {"1", {"only"}, {"only"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    ListId id = make(c.in);
    List_Sort(Convert_String_to_ByteSet(c.options), Convert_String_to_CharSet(" "), 0, id);
    EXPECT_EQ(lines(id), c.out);
  }
}

TEST_F(ListTest, SortByWord) {
  // Words are split on the given separators and counted from 1, so word 2 of "x;30;b" is 30, and
  // the numeric order puts 4 before 30 before 100. Sorting on word 3 in byte order keeps the same
  // order: empty, then a, b, c.
  ListId id = make({"x;30;b", "y;4;a", "z;100;c", "w"});
  List_Sort(Convert_String_to_ByteSet("3"), Convert_String_to_CharSet(";"), 2, id);
  // "w" has no word 2: its key is empty and reads as 0.
  EXPECT_EQ(lines(id), (Lines{"w", "y;4;a", "x;30;b", "z;100;c"}));
  List_Sort(Convert_String_to_ByteSet("1"), Convert_String_to_CharSet(";"), 3, id);
  EXPECT_EQ(lines(id), (Lines{"w", "y;4;a", "x;30;b", "z;100;c"}));
}

TEST_F(ListTest, SortPumpsMessages) {
  int pumped = 0;
  // The hook is removed before the check, so a failing expectation cannot leave a lambda that
  // refers to a local installed for later tests.
  setMessagePump([&] { ++pumped; });
  List_Sort(TSetOfBytes{}, Convert_String_to_CharSet(" "), 0, make({"b", "a"}));
  setMessagePump({});
  EXPECT_GE(pumped, 1);
}

TEST_F(ListTest, ListToSdf) {
  const auto none = Convert_String_to_CharSet("");
  // Each line becomes a quoted field with inner quotes doubled, and the fields are joined by
  // commas. The charset lists characters trimmed from both ends first, so " a; " becomes a and
  // ";;" becomes empty.
  EXPECT_EQ(Convert_List_to_SDF(none, make({"a", "b\"c", ""})), "\"a\",\"b\"\"c\",\"\"");
  EXPECT_EQ(Convert_List_to_SDF(Convert_String_to_CharSet(" ;"), make({" a; ", ";;"})),
            "\"a\",\"\"");
  EXPECT_EQ(Convert_List_to_SDF(none, make({})), "");
}

TEST_F(ListTest, SdfToList) {
  struct Case {
    std::string seps, text;
    Lines out;
  };
  // Unquoted fields split at commas and blanks, while quoted fields keep both and read a doubled
  // quote as one. An unclosed quote runs to the end, and a NUL byte ends the text. A trailing
  // comma adds one empty field unless only blanks follow, and with "[]" the brackets do not reach
  // the fields.
  const Case cases[] = {
      {"", "a b,c", {"a", "b", "c"}},
      {"", "\"x, y\",\"q\"\"r\"", {"x, y", "q\"r"}},
      {"", "a,,b", {"a", "", "b"}},
      {"", "a,", {"a", ""}},
      {"", "a, ", {"a"}},
      {"", " \t,a", {"", "a"}},
      {"", "\"open", {"open"}},
      {"", "\"a\"b", {"a", "b"}},
      {"[]", "[a,b]", {"a", "b"}},
      {"", "", {}},
      {"", "   ", {}},
      {"", "a\0b"s, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The stale line shows that the list is replaced rather than appended to, and the return value
    // is the field count.
    ListId id = make({"stale"});
    EXPECT_EQ(Convert_SDF_to_List(Convert_String_to_CharSet(c.seps), c.text, id),
              static_cast<int>(c.out.size()));
    EXPECT_EQ(lines(id), c.out);
  }
}

TEST_F(ListTest, SdfRoundTrip) {
  // Commas, quotes, an empty line and high bytes must all survive the trip to SDF and back
  // unchanged.
  const Lines original = {"plain", "with, comma", "quote \" inside", "", "\xCF\xF0\xE8"};
  const auto none = Convert_String_to_CharSet("");
  std::string sdf = Convert_List_to_SDF(none, make(original));
  ListId back = make({});
  EXPECT_EQ(Convert_SDF_to_List(none, sdf, back), 5);
  EXPECT_EQ(lines(back), original);
}

class ClipboardTest : public ListTest {
 protected:
  // Every clipboard call in these tests goes to the in-memory board_, and TearDown uninstalls it
  // before the lists are released.
  void SetUp() override { setClipboard(&board_); }
  void TearDown() override {
    setClipboard(nullptr);
    ListTest::TearDown();
  }
  MemoryClipboard board_;
};

TEST_F(ClipboardTest, PutListAndString) {
  // Each line is written followed by CR LF, and the line count is returned. An empty string puts
  // nothing and leaves the old text in place.
  EXPECT_EQ(Put_to_Clipboard_from_List(make({"a", "b"})), 2);
  EXPECT_EQ(board_.text(), "a\r\nb\r\n");
  EXPECT_FALSE(Put_to_Clipboard_from_String(""));
  EXPECT_EQ(board_.text(), "a\r\nb\r\n");
  EXPECT_TRUE(Put_to_Clipboard_from_String("x"));
  EXPECT_EQ(board_.text(), "x");
}

TEST_F(ClipboardTest, GetIntoList) {
  // Reading accepts both CRLF and LF line ends and replaces the list; a true second argument also
  // clears the board after reading.
  board_.setText("one\r\ntwo\nthree");
  ListId id = make({"stale"});
  EXPECT_TRUE(Get_from_Clipboard_to_List(id, false));
  EXPECT_EQ(lines(id), (Lines{"one", "two", "three"}));
  EXPECT_TRUE(board_.hasText());
  EXPECT_TRUE(Get_from_Clipboard_to_List(id, true));
  EXPECT_FALSE(board_.hasText());
  // No text: the list is still cleared.
  EXPECT_FALSE(Get_from_Clipboard_to_List(id, false));
  EXPECT_TRUE(lines(id).empty());
  // The empty text gives no line.
  board_.setText("");
  EXPECT_FALSE(Get_from_Clipboard_to_List(id, false));
}

TEST_F(ClipboardTest, GetAsStringAndClear) {
  board_.setText(" a \r\n\r\n  b\r\n");
  // The string form trims each line, drops empty ones and joins the rest with single spaces.
  EXPECT_EQ(Get_from_Clipboard_to_String(false), "a b");
  EXPECT_EQ(Get_from_Clipboard_to_String(true), "a b");
  EXPECT_FALSE(board_.hasText());
  EXPECT_EQ(Get_from_Clipboard_to_String(false), "");
  // The result tells whether there was text to clear.
  EXPECT_FALSE(Clear_Clipboard_If_Text());
  board_.setText("z");
  EXPECT_TRUE(Clear_Clipboard_If_Text());
  EXPECT_FALSE(board_.hasText());
}

TEST(ClipboardHook, BuiltInServesUntilOneIsInstalled) {
  // With no hook installed, a built-in board serves and keeps its text while another board is
  // installed. It is cleared at the end so its text does not reach later tests.
  setClipboard(nullptr);
  clipboard().setText("built-in");
  MemoryClipboard mine;
  setClipboard(&mine);
  EXPECT_FALSE(clipboard().hasText());
  setClipboard(nullptr);
  EXPECT_EQ(clipboard().text(), "built-in");
  clipboard().clear();
}

}  // namespace
}  // namespace kv::lib
