/*
 * Checks the command-line parsing: which arguments count as server switches, that switches never
 * become the script parameter, and how a script parameter becomes a file name against a directory.
 */
#include "app/core/command_line.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

TEST(CommandLine, ServerSwitchesInAnyCaseWithOrWithoutPrefix) {
  struct Case {
    const char* arg;
    ServerSwitch kind;
  };
  // Matching ignores case and accepts at most one '-' or '/' prefix; extra text after the word, an
  // empty argument or a bare prefix all give None.
  const Case cases[] = {
      {"AUTOMATION", ServerSwitch::Automation},
      {"-automation", ServerSwitch::Automation},
      {"/Embedding", ServerSwitch::Embedding},
      {"regserver", ServerSwitch::RegServer},
      {"-UNREGSERVER", ServerSwitch::UnregServer},
      {"--automation", ServerSwitch::None},  // one prefix only
      {"automation.pas", ServerSwitch::None},
      {"", ServerSwitch::None},
      {"/", ServerSwitch::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ServerSwitchOf(c.arg), c.kind) << c.arg;
}

TEST(CommandLine, SwitchesAreNeverScriptNames) {
  const CommandLine line = ParseCommandLine({"-Embedding", "first.pas", "second.pas"});
  EXPECT_EQ(line.serverSwitch, ServerSwitch::Embedding);
  EXPECT_TRUE(line.startedForAutomation());
  // Only the first argument that is not a switch becomes the script parameter; later ones are
  // dropped.
  EXPECT_EQ(line.scriptParameter, "first.pas");

  const CommandLine onlySwitch = ParseCommandLine({"/REGSERVER"});
  // scriptParameter is optional: a line holding only a switch, or no arguments at all, leaves it
  // empty.
  EXPECT_FALSE(onlySwitch.scriptParameter);
  EXPECT_FALSE(onlySwitch.startedForAutomation());
  EXPECT_FALSE(ParseCommandLine({}).scriptParameter);
}

TEST(CommandLine, ScriptFileOfParameter) {
  struct Case {
    const char* parameter;
    const char* dir;
    const char* name;
  };
  // Outer blanks and quotes are stripped, and a bare name is joined to dir with exactly one slash,
  // whether or not dir already ends in one. A name with a directory part, absolute or with a drive
  // letter, comes back unchanged, and empty quotes give an empty name.
  const Case cases[] = {
      {"\"my script.pas\"", "/home/u", "/home/u/my script.pas"},
      {"  \" a.pas \"  ", "/home/u/", "/home/u/a.pas"},
      {"/abs/b.pas", "/home/u", "/abs/b.pas"},
      {"sub/c.pas", "/home/u", "sub/c.pas"},  // a directory part is kept as given
      {"C:\\x\\d.pas", "/home/u", "C:\\x\\d.pas"},
      {"\"\"", "/home/u", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptFileOfParameter(c.parameter, c.dir), c.name);
}

}  // namespace
}  // namespace kv::app
