/*
 * Tests how user constant definitions are read. `ParseUserConstantLine` splits one line into an
 * upper-cased name, an upper-cased known type and a value text. `AddUserConstants` adds the lines
 * of a `LineList` to a `TfsScript` as read-only string values, running the message pump once per
 * line. `LoadUserConstants` opens a file by a trimmed name, splits it as a `LineList` splits text
 * and adds the lines the same way. The last test goes through `RegisterScriptFunctions`, whose
 * context hook loads the program directory's file into a script that already holds the built-in
 * constants.
 */
#include "app/dispatch/user_constants.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "app/dispatch/registration.h"
#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "engine/runtime/types.h"
#include "library/base/message_pump.h"
#include "platform/file_io.h"
#include "platform/streams.h"

namespace kv::app {
namespace {

using engine::TfsScript;

// One row of the table; the name, type and value fields are read only when `added` is true, so
// rejected rows leave them empty.
struct LineCase {
  const char* name;
  std::string line;
  bool added;
  const char* constName = "";
  const char* typeName = "";
  const char* value = "";
};

TEST(UserConstants, LinesAreTakenApartByTheFileFormat) {
  // Name, type and value are separated by runs of blanks or any of | = : ; , and the value keeps
  // inner separators, losing only its first apostrophe and its outer blanks:
  // "Title=String='Report" gives TITLE, STRING and Report. Lines starting with *, //, ; or { are
  // comments, and a leading tab leaves an empty name, so both are rejected. The NUL row is built
  // with an explicit length of 12 so that its embedded NUL survives.
  const LineCase cases[] = {
      {"blank separated", "MAX_ROWS Integer 100", true, "MAX_ROWS", "INTEGER", "100"},
      {"leading apostrophe dropped", "Title=String='Report", true, "TITLE", "STRING", "Report"},
      {"bars with blanks", "Pi2 | Extended | 6.2832", true, "PI2", "EXTENDED", "6.2832"},
      {"only the first apostrophe goes", "Q String 'quoted'", true, "Q", "STRING", "quoted'"},
      {"type in any case", "x eXtEnDeD 1.5", true, "X", "EXTENDED", "1.5"},
      {"value keeps its separators", "s string a, b; c=d|  ", true, "S", "STRING", "a, b; c=d|"},
      {"runs of separators", "n:;=|,integer ,,7", true, "N", "INTEGER", "7"},
      {"cyrillic name upper-cased", "\xe8\xec\xff String \xe7", true, "\xc8\xcc\xdf", "STRING",
       "\xe7"},
      {"outer blanks ignored", "   k Byte 3   ", true, "K", "BYTE", "3"},
      {"no value", "PI_2 Real", false},
      {"separators but no value", "PI_2 Real ;;", false},
      {"only an apostrophe", "PI_2 Real '", false},
      {"only a name", "Lonely", false},
      {"unknown type", "big Int64 5", false},
      {"leading tab makes the name empty", "\tname Integer 1", false},
      {"comment star", "*a Integer 1", false},
      {"comment slash", "//a Integer 1", false},
      {"comment semicolon", ";a Integer 1", false},
      {"comment brace", "{a Integer 1}", false},
      {"empty", "", false},
      {"blanks only", "     ", false},
      {"NUL inside the value", std::string("z String a\0b", 12), true, "Z", "STRING", ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = ParseUserConstantLine(c.line);
    ASSERT_EQ(got.has_value(), c.added);
    if (!got) continue;
    EXPECT_EQ(got->name, c.constName);
    EXPECT_EQ(got->typeName, c.typeName);
    // The NUL row's table value cannot hold the NUL, so its expected three bytes are compared here
    // instead.
    if (std::string_view(c.name) == "NUL inside the value")
      EXPECT_EQ(got->value, std::string("a\0b", 3));
    else
      EXPECT_EQ(got->value, c.value);
  }
}

TEST(UserConstants, ValuesAreTextsAndIgnoredNamesStillCount) {
  TfsScript script;
  // Gives the script a constant before the file is read, to show which definition of a name wins.
  script.AddConst("EXP_E", "Extended", engine::Variant(2.718));
  int pumps = 0;
  lib::setMessagePump([&pumps] { ++pumps; });
  const LineList lines(
      {"exp_e Extended 3", "A Integer 100", "a Integer 200", "; comment", "B Int64 1"});
  // 3 is exp_e, A and a: lines that parse count even when their name already exists, while the
  // comment and the Int64 line do not.
  EXPECT_EQ(AddUserConstants(script, &lines), 3);
  // The pump lambda captures a local by reference, so it is removed before the counter goes out of
  // scope.
  lib::setMessagePump({});
  // One pump per line, counted or not.
  EXPECT_EQ(pumps, 5);
  // The first constant of a name stays; values are texts under the type named.
  EXPECT_DOUBLE_EQ(script.Find("EXP_E")->GetValue().toDouble(), 2.718);
  // "a" reaches the constant stored as A, and it holds 100, not the later 200.
  auto* a = script.Find("a");
  ASSERT_NE(a, nullptr);
  // The value stays a string even though the declared type is INTEGER.
  EXPECT_EQ(a->GetValue().type(), engine::varString);
  EXPECT_EQ(a->GetValue().toString(), "100");
  EXPECT_EQ(a->TypeName, "INTEGER");
  EXPECT_EQ(a->TypeCode, engine::TypeCodeOfName("INTEGER"));
  EXPECT_TRUE(a->IsReadOnly);
  EXPECT_EQ(script.Find("B"), nullptr);
  // A null list adds nothing and gives 0.
  EXPECT_EQ(AddUserConstants(script, nullptr), 0);
}

// Gives each test a fresh directory under /tmp and removes it with everything in it afterwards.
class UserConstantsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` rewrites the XXXXXX in place, which is why the pattern is a writable array and not
    // a literal.
    char pattern[] = "/tmp/kv_consts_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Writes the bytes exactly, embedded NULs included, and returns the full path. It uses EXPECT,
  // because an ASSERT cannot appear in a function that returns a value.
  std::string file(const std::string& name, std::string_view bytes) {
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(writeFileBytes(path, bytes));
    return path;
  }
  std::string dir_;
};

TEST_F(UserConstantsFile, FilesAreReadWithAnyLineEnds) {
  TfsScript script;
  // The three lines end in CRLF, LF and a lone CR.
  const std::string path = file("Kvoran_Consts.txt", "A Integer 1\r\nB String two\nC Real 3\r");
  // The file name is trimmed of its outer blanks and tab before it is opened.
  EXPECT_EQ(LoadUserConstants(script, "  " + path + "\t"), 3);
  EXPECT_EQ(script.Find("B")->GetValue().toString(), "two");
  EXPECT_EQ(LoadUserConstants(script, file("empty.txt", "")), 0);
  // A missing file gives 0 without an error, unlike the unreadable path tested below.
  EXPECT_EQ(LoadUserConstants(script, dir_ + "/missing.txt"), 0);
  EXPECT_EQ(LoadUserConstants(script, "   "), 0);
}

// Whether the file is in code page 1251 or in UTF-8, with or without the byte-order mark, the
// constant's value comes out as the same 1251 bytes.
TEST_F(UserConstantsFile, AFileInUtf8ReadsAsTheScriptsDo) {
  const std::string cp1251Title = "'\xCE\xF2\xF7\xB8\xF2";  // 'Отчёт
  const std::pair<const char*, std::string> files[] = {
      {"code page 1251", "TITLE String " + cp1251Title + "\r\n"},
      {"UTF-8", "TITLE String 'Отчёт\r\n"},
      {"UTF-8 with the mark", "\xEF\xBB\xBFTITLE String 'Отчёт\r\n"},
      {"UTF-8 name", "ИТОГ String 'Отчёт\r\n"},
  };
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    TfsScript script;
    EXPECT_EQ(LoadUserConstants(script, file("Kvoran_Consts.txt", bytes)), 1);
    // The row with the UTF-8 name is looked up by that name in its 1251 upper-case form.
    auto* title =
        script.FindLocal(bytes.find("ИТОГ") == std::string::npos ? "TITLE" : "\xC8\xD2\xCE\xC3");
    ASSERT_NE(title, nullptr);
    // substr(1) drops the leading apostrophe, which the parser removes from the value.
    EXPECT_EQ(title->GetValue().str(), cp1251Title.substr(1));
  }
}

// The file is split where a line list splits its text: the same constants, the same count and
// one pump per line, whatever the line ends.
TEST_F(UserConstantsFile, TheFileHasTheLinesOfALineList) {
  // The line ends include "\n\r", "\r\r\n", blank lines and a missing final end. The last text is
  // given a length of 25 so that its two NULs stay in.
  const std::string texts[] = {
      "A Integer 1",
      "A Integer 1\r\n",
      "A Integer 1\n\rB Integer 2",
      "\r\r\nA Integer 1\n\nB Integer 2\r",
      "A Integer 1\rB String x\r\n\r\nC Real 3\n",
      "A String a\r\r\n\n\rB String b\r\n",
      std::string("A String a\0b\r\nB String \0\n", 25),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    int pumps = 0;
    lib::setMessagePump([&pumps] { ++pumps; });
    TfsScript fromFile;
    const int counted = LoadUserConstants(fromFile, file("Kvoran_Consts.txt", text));
    // `std::exchange` keeps the pumps seen while the file was read and restarts the counter for
    // the list run.
    const int filePumps = std::exchange(pumps, 0);
    LineList lines;
    lines.setText(text);
    TfsScript fromList;
    EXPECT_EQ(counted, AddUserConstants(fromList, &lines));
    lib::setMessagePump({});
    // One pump per line of the list, blank lines included.
    EXPECT_EQ(filePumps, lines.count());
    for (const char* name : {"A", "B", "C"}) {
      auto* got = fromFile.FindLocal(name);
      auto* want = fromList.FindLocal(name);
      ASSERT_EQ(got != nullptr, want != nullptr) << name;
      if (want) {
        EXPECT_EQ(got->GetValue().str(), want->GetValue().str()) << name;
      }
    }
  }
}

// All 256 byte values, including NUL, CR and LF, come before a valid line, which must still be
// added.
TEST_F(UserConstantsFile, BinaryBytesNeverBreakTheReading) {
  TfsScript script;
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += "\nGOOD Integer 5\n";
  bytes += std::string("\0\0\0 String \0", 13);
  // At least 1, for GOOD; the lines made of the other bytes may or may not form constants.
  EXPECT_GE(LoadUserConstants(script, file("bin.txt", bytes)), 1);
  EXPECT_EQ(script.Find("GOOD")->GetValue().toString(), "5");
}

TEST_F(UserConstantsFile, AnUnreadableFileRaisesAnErrorNamingIt) {
  TfsScript script;
  // A directory under the name cannot be read as a file, whoever runs the test.
  const std::string path = dir_ + "/Kvoran_Consts.txt";
  std::filesystem::create_directory(path);
  try {
    LoadUserConstants(script, path);
    FAIL() << "no error";
  } catch (const StreamError& e) {
    // The message is "Cannot open file " followed by the path exactly as it was given.
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
  }
}

// `RegisterScriptFunctions` calls the context's `loadUserConstants` hook with the program
// directory's constants file, and the hook records what `LoadUserConstants` counted.
TEST_F(UserConstantsFile, BuiltInsWinOverTheFile) {
  file("Kvoran_Consts.txt", "exp_e String file\r\nMINE String file\r\n");
  RegistrationContext ctx;
  ctx.programDir = dir_ + "/";
  int counted = -1;
  ctx.loadUserConstants = [&counted](TfsScript& s, const std::string& name) {
    counted = LoadUserConstants(s, name);
  };
  ScriptDispatcher dispatcher;
  TfsScript script;
  RegisterScriptFunctions(script, dispatcher, ctx);
  // Both lines count, even though exp_e keeps the value it already had.
  EXPECT_EQ(counted, 2);
  EXPECT_NE(script.Find("EXP_E")->GetValue().toString(), "file");
  EXPECT_EQ(script.Find("MINE")->GetValue().toString(), "file");
}

}  // namespace
}  // namespace kv::app
