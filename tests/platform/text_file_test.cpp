#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

struct Case {
  const char* what;
  std::string bytes;
  TextEncoding encoding;
  std::string text;  // CP1251
};

TEST(TextFile, ReadsUtf8AndCp1251ByTheRule) {
  const Case cases[] = {
      {"empty", "", TextEncoding::Cp1251, ""},
      {"ASCII", "begin\r\nend.\r\n", TextEncoding::Cp1251, "begin\r\nend.\r\n"},
      {"CP1251 Cyrillic", "'\xC3\xEE\xF2\xEE\xE2\xEE'", TextEncoding::Cp1251,
       "'\xC3\xEE\xF2\xEE\xE2\xEE'"},
      {"UTF-8 Cyrillic", "'Готово'", TextEncoding::Utf8, "'\xC3\xEE\xF2\xEE\xE2\xEE'"},
      {"UTF-8 with the mark", "\xEF\xBB\xBF'Готово'", TextEncoding::Utf8WithMark,
       "'\xC3\xEE\xF2\xEE\xE2\xEE'"},
      {"the mark before ASCII", "\xEF\xBB\xBFx", TextEncoding::Utf8WithMark, "x"},
      // The euro sign and the numero sign have bytes in the code page; a Han character has none.
      {"UTF-8 beyond the code page", "€ № 中", TextEncoding::Utf8, "\x88 \xB9 ?"},
      // "Р°" in code page 1251 is D0 B0, which is UTF-8 for "а": the rule reads it as UTF-8.
      {"CP1251 that is valid UTF-8", "\xD0\xB0", TextEncoding::Utf8, "\xE0"},
      // Byte sequences that are no UTF-8 keep the code page.
      {"overlong form", "\xC0\x80\xC1", TextEncoding::Cp1251, "\xC0\x80\xC1"},
      {"surrogate", "\xED\xA0\x80", TextEncoding::Cp1251, "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", TextEncoding::Cp1251, "\xF4\x90\x80\x80"},
      {"cut short at the end", "ok \xD0", TextEncoding::Cp1251, "ok \xD0"},
      // With the mark the text is UTF-8 whatever follows; forms that are no UTF-8 are a
      // character the code page lacks, so none ends a comment or a text.
      {"the mark and an overlong line end", "\xEF\xBB\xBF// c\xC0\x8A ShowMessage('x')",
       TextEncoding::Utf8WithMark, "// c? ShowMessage('x')"},
      {"the mark and an overlong quote",
       "\xEF\xBB\xBF'a\xC0\xA7"
       "b'",
       TextEncoding::Utf8WithMark, "'a?b'"},
      {"the mark and an overlong slash", "\xEF\xBB\xBFx /\xC0\xAF y", TextEncoding::Utf8WithMark,
       "x /? y"},
      {"the mark and a surrogate", "\xEF\xBB\xBF\xED\xA0\x80", TextEncoding::Utf8WithMark, "?"},
      {"the mark and U+110000", "\xEF\xBB\xBF\xF4\x90\x80\x80", TextEncoding::Utf8WithMark, "?"},

      {"UTF-8 then a CP1251 letter", "Я \xDF", TextEncoding::Cp1251, "\xD0\xAF \xDF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextFile file = decodeTextFile(c.bytes);
    EXPECT_EQ(file.encoding, c.encoding);
    EXPECT_EQ(file.text, c.text);
    // What was read without loss goes back byte for byte.
    if (file.text.find('?') == std::string::npos) {
      EXPECT_EQ(encodeTextFile(file.text, file.encoding), c.bytes);
    }
  }
}

TEST(TextFile, Utf8Validity) {
  EXPECT_TRUE(
      isValidUtf8("a\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"));
  for (const char* bad : {"\x80", "\xC2", "\xC2\x41", "\xE0\x9F\x80", "\xE1\x80",
                          "\xF0\x8F\x80\x80", "\xF5\x80\x80\x80", "\xFF"})
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

}  // namespace
}  // namespace kv
