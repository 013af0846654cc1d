#include "platform/qt_text.h"

#include <gtest/gtest.h>

#include "platform/cp1251_text.h"

namespace kv {
namespace {

using namespace cp1251::literals;

TEST(QtText, EveryByteCrossesAndComesBack) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const QString shown = toQt(all);
  EXPECT_EQ(shown.size(), 256) << "one unit a byte, the NUL included";
  EXPECT_EQ(shown.at(0), QChar(u'\0'));
  EXPECT_EQ(shown.at(0xC0), QChar(u'А'));
  EXPECT_EQ(fromQt(shown), all);
  EXPECT_TRUE(toQt({}).isEmpty());
  EXPECT_EQ(toQt("Привет"_cp1251), QStringLiteral("Привет"));
}

TEST(QtText, CharactersTheCodePageLacksBecomeOneMarkEach) {
  struct Case {
    const char* name;
    std::u16string typed;
    std::string stored;
  } cases[] = {
      {"a character outside the page", u"a\u4E2Db", "a?b"},
      {"a surrogate pair is one character", u"a\U0001F600b", "a?b"},
      {"a lone high surrogate keeps the next unit",
       u"a\xD800"
       u"b",
       "a?b"},
      {"a lone high surrogate at the end", u"a\xD800", "a?"},
      {"a lone low surrogate",
       u"a\xDC00"
       u"b",
       "a?b"},
      {"a NUL inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fromQt(QString::fromStdU16String(c.typed)), c.stored) << c.name;
}

}  // namespace
}  // namespace kv
