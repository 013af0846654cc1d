#include "platform/line_list.h"

#include <gtest/gtest.h>

using kv::LineList;

TEST(LineList, SplitsAtEveryLineEnd) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\n\r\nd", {"a", "b", "c", "", "d"}},
      {"\n", {""}},
      {"a\n\n", {"a", ""}},
      {"a\r\r\n", {"a", ""}},
  };
  for (const auto& c : cases) {
    LineList l;
    l.setText(c.text);
    EXPECT_EQ(l.lines(), c.lines) << c.text;
  }
}

TEST(LineList, TextEndsEveryLineWithCrLf) {
  LineList l({"a", "", "b"});
  EXPECT_EQ(l.text(), "a\r\n\r\nb\r\n");
  EXPECT_EQ(LineList().text(), "");
}

TEST(LineList, NamesAndValues) {
  LineList l({"Key=1", "other", "k2=a=b"});
  EXPECT_EQ(l.indexOfName("KEY"), 0);
  EXPECT_EQ(l.value("k2"), "a=b");
  EXPECT_EQ(l.value("other"), "");
  l.setValue("new", "x");
  EXPECT_EQ(l[3], "new=x");
  l.setValue("key", "");
  EXPECT_EQ(l.indexOfName("Key"), -1);
}

TEST(LineList, AValueWrittenOnASortedListMovesWithItsObject) {
  // Two lines of one name: the first is written, and the new text sorts behind the second.
  LineList l;
  l.setSorted(true);
  l.setDuplicates(kv::kDupAccept);
  l.addObject("k=a", 1);
  l.addObject("k=b", 2);
  l.addObject("m=x", 3);
  l.setValue("k", "c");
  EXPECT_EQ(l.lines(), (std::vector<std::string>{"k=b", "k=c", "m=x"}));
  EXPECT_EQ(l.object(0), 2);
  EXPECT_EQ(l.object(1), 1);  // the written line keeps its object
  EXPECT_EQ(l.value("k"), "b");
  // Refused as a duplicate: the list stays as it was.
  l.setDuplicates(kv::kDupError);
  EXPECT_THROW(l.setValue("k", "C"), kv::ListError);
  EXPECT_EQ(l.lines(), (std::vector<std::string>{"k=b", "k=c", "m=x"}));
  // Its own text again, in other letters, is no duplicate.
  l.setValue("m", "X");
  EXPECT_EQ(l.lines(), (std::vector<std::string>{"k=b", "k=c", "m=X"}));
  EXPECT_EQ(l.object(2), 3);
}

TEST(LineList, CommaText) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"a,b", {"a", "b"}},         {"a b", {"a", "b"}},
      {" a , b ", {"a", "b"}},     {"a,,b", {"a", "", "b"}},
      {"\"a b\",c", {"a b", "c"}}, {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"a,", {"a", ""}},           {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LineList::splitCommaText(c.text), c.items) << c.text;
  LineList l({"a b", "c", ""});
  EXPECT_EQ(l.commaText(), "\"a b\",c,\"\"");
}
