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
