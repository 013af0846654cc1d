// Reads of a long text held in a Variant: a character by its index, and Length, Copy, Pos and
// Ord of it, must read the text where it stands rather than copy it. The test counts the bytes
// the heap hands out while a script reads a text of 1 MiB a thousand times: a copy per read
// would be a GiB. This binary replaces the global allocation functions to count them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "script_harness.h"

namespace {

std::size_t allocatedBytes = 0;

}  // namespace

void* operator new(std::size_t size) {
  allocatedBytes += size;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace kv::engine::testing {
namespace {

// A text of 1 MiB in s, then a thousand reads of it by the statement given.
struct ReadCase {
  std::string_view name;
  std::string_view language;
  std::string_view program;  // {read} stands for the statement
  std::string_view read;
};

constexpr std::string_view kPascal =
    "var s: Variant; c: Variant; i, n: Integer;\n"
    "begin\n"
    "  s := 'abcdefgh';\n"
    "  while Length(s) < 1048576 do s := s + s;\n"
    "  n := 0;\n"
    "  for i := 1 to 1000 do {read};\n"
    "end.";
constexpr std::string_view kJScript =
    "var s = \"abcdefgh\";\n"
    "while (Length(s) < 1048576) s = s + s;\n"
    "var n = 0, c;\n"
    "for (var i = 1; i <= 1000; i++) {read};\n";
constexpr std::string_view kBasic =
    "Dim s, c, n, i\n"
    "s = \"abcdefgh\"\n"
    "While Length(s) < 1048576\n"
    "  s = s + s\n"
    "Wend\n"
    "n = 0\n"
    "For i = 1 To 1000\n"
    "  {read}\n"
    "Next\n";

const ReadCase kCases[] = {
    {"a character", "PascalScript", kPascal, "c := s[i * 997]"},
    {"a character's code", "PascalScript", kPascal, "n := n + Ord(s[i])"},
    {"Length", "PascalScript", kPascal, "n := n + Length(s)"},
    {"Copy", "PascalScript", kPascal, "c := Copy(s, i * 1000, 3)"},
    {"Pos", "PascalScript", kPascal, "n := n + Pos('h', s)"},
    {"a character", "JScript", kJScript, "c = s[i * 997]"},
    {"Copy", "JScript", kJScript, "c = Copy(s, i * 1000, 3)"},
    {"a character", "BasicScript", kBasic, "c = s[i * 997]"},
};

TEST(VariantTextReads, ReadTheTextWhereItStands) {
  for (const ReadCase& c : kCases) {
    std::string text(c.program);
    text.replace(text.find("{read}"), 6, c.read);
    for (const Lowering lowering : kEveryLowering) {
      const LoweringScope scope(lowering);
      std::unique_ptr<TfsScript> script = prepareScript(text, std::string(c.language));
      ASSERT_TRUE(script) << c.name;
      const std::size_t before = allocatedBytes;
      const ScriptOutcome out = runPrepared(std::move(script));
      const std::size_t bytes = allocatedBytes - before;
      EXPECT_TRUE(out.compiled) << out.error;
      EXPECT_EQ(out.exception, "") << c.language << " " << c.name;
      // The text and its doublings are about 2 MiB; a copy per read would be 1,000 MiB.
      EXPECT_LT(bytes, 16u << 20) << c.language << " " << c.name << " under "
                                  << loweringName(lowering);
    }
  }
}

}  // namespace
}  // namespace kv::engine::testing
