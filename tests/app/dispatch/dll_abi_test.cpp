// User libraries through the published interface: values each way, errors of entry points,
// what a library leaves read back defensively, and the README's example.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/dispatch/dll_abi/call_arena.h"
#include "app/dispatch/dll_slots.h"
#include "app/dispatch/script_host.h"
#include "engine/engine_init.h"
#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/format_settings.h"
#include "tests/support/run_command.h"

namespace kv::app {
namespace {

using engine::Variant;
using ::testing::HasSubstr;

// Runs f and returns the message of the ScriptError it throws, or "(no error)" when f returns
// normally; any other exception type passes through and fails the test.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const engine::ScriptError& e) {
    return e.what();
  }
  return "(no error)";
}

// The kinds are always compared, but the values go through engine::compare only for scalar kinds;
// a kind mismatch skips the value check so that one fault does not report twice.
void expectSame(const Variant& got, const Variant& want, const std::string& what) {
  EXPECT_EQ(got.type(), want.type()) << what;
  if (got.type() == want.type() && !got.isArray() && !got.isEmpty() && !got.isNull()) {
    EXPECT_EQ(engine::compare(got, want), 0) << what << ": " << got.toString();
  }
}

// Every test gets fresh slots with the C test library loaded into slot 0; a failed load stops the
// test before any call.
class DllAbi : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(slots_.load(0, KVORAN_TEST_DLL)); }
  DllSlots slots_;
};

TEST_F(DllAbi, ValuesCrossBothWays) {
  const std::string withNul("a\0b", 3);
  const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in CP1251
  struct Case {
    const char* what;
    Variant value;
    std::string described;
  };
  // The lowest int32 is written as -2147483647 - 1 because 2147483648 alone does not fit an int;
  // the text with a NUL checks that a length, not a terminator, carries a text; unassigned and
  // null reach kv_describe's default branch as vt 0 and vt 1.
  const Case cases[] = {
      {"integer", Variant(41), "i4 41"},
      {"negative integer", Variant(-2147483647 - 1), "i4 -2147483648"},
      {"double", Variant(2.5), "r8 2.5"},
      {"Boolean true", Variant(true), "bool 1"},
      {"Boolean false", Variant(false), "bool 0"},
      {"text with a NUL", Variant(withNul), "str 3:" + withNul},
      {"Cyrillic text", Variant(cyrillic), "str 6:" + cyrillic},
      {"empty text", Variant(""), "str 0:"},
      {"unassigned", Variant(), "vt 0"},
      {"null", Variant::null(), "vt 1"},
  };
  for (const auto& c : cases) {
    // kv_echo rebuilds the value only through the interface's setters, so a match shows both the
    // reading and the writing; kv_describe shows the kind and bytes exactly as the library read
    // them.
    expectSame(slots_.callFunc(0, "kv_echo", c.value), c.value, c.what);
    EXPECT_EQ(slots_.callFunc(0, "kv_describe", c.value).toString(), c.described) << c.what;
  }
}

TEST_F(DllAbi, ArraysCrossElementByElement) {
  const Variant nested = Variant::arrayOf(
      {Variant(1), Variant("two"), Variant::arrayOf({Variant(3.5), Variant(true)})});
  const Variant echoed = slots_.callFunc(0, "kv_echo", nested);
  ASSERT_TRUE(echoed.isArray());
  // arrayOf gives bounds 0..2, so the high bound is 2 and element 2 is the inner two-element
  // array.
  EXPECT_EQ(echoed.arrayHighBound(), 2);
  EXPECT_EQ(echoed.getElement(1).toString(), "two");
  EXPECT_EQ(echoed.getElement(2).getElement(0).toDouble(), 3.5);

  // An array left in the parameter is read back with the result function.
  ASSERT_TRUE(slots_.callProc(0, "kv_three", Variant()));
  // kv_three leaves 10, "twenty" and 30.5 at indexes 0..2; result(2) reads the third, and
  // result(3), past the high bound, is expected to be unassigned rather than an error.
  expectSame(slots_.result(2), Variant(30.5), "third");
  expectSame(slots_.result(3), Variant(), "past the end");

  const Variant bounded = Variant::arrayOf({Variant(1), Variant(2), Variant(3)});
  // With three elements, indexes -1 and 3 give NULL and index 0 gives an element; kv_str on an
  // array gives NULL, and asking for -1 elements is refused.
  EXPECT_TRUE(slots_.callFunc(0, "kv_bounds", bounded).toBool());
}

TEST_F(DllAbi, WhatALibraryLeavesIsReadDefensively) {
  const char* const entries[] = {"kv_garbage_kind", "kv_forged_text", "kv_forged_array"};
  for (const char* entry : entries) {
    // Each entry overwrites the parameter with an unknown kind or with a kind pointing at a static
    // buffer; the call still succeeds, and the value read back is unassigned.
    ASSERT_TRUE(slots_.callProc(0, entry, Variant(5)));
    EXPECT_TRUE(slots_.result(0).isEmpty()) << entry;
  }
  // An array that holds itself is followed once: the inner copy is unassigned.
  ASSERT_TRUE(slots_.callProc(0, "kv_cycle", Variant()));
  // kv_cycle sets bounds 1..2, so result(1) is the 5 it stored at index 1.
  expectSame(slots_.result(1), Variant(5), "first element");
  expectSame(slots_.result(2), Variant(), "the array itself");
}

TEST_F(DllAbi, ErrorsOfEntryPointsBecomeScriptErrors) {
  // kv_fail sets the parameter to 7 and then raises; the raised text becomes the ScriptError
  // message unchanged.
  EXPECT_EQ(errorOf([&] { slots_.callProc(0, "kv_fail", Variant(1)); }), "the library refused");
  // The parameter value is kept as the library left it.
  expectSame(slots_.result(0), Variant(), "not an array");
  // A NULL message falls back to "exception in " followed by the entry point's name.
  EXPECT_EQ(errorOf([&] { slots_.callProc(0, "kv_fail_null", Variant(1)); }),
            "exception in kv_fail_null");
  // kv_fail_long raises 9999 'x' characters; the message is expected back exactly
  // CallArena::kMaxMessage characters long.
  EXPECT_EQ(errorOf([&] { slots_.callProc(0, "kv_fail_long", Variant(1)); }).size(),
            dll::CallArena::kMaxMessage);

  // The throwing library goes into slot 1, so slot 0 stays loaded; a std::exception gives its
  // what() text, and a thrown int gives the generic entry-point message.
  ASSERT_TRUE(slots_.load(1, KVORAN_TEST_DLL_THROW));
  EXPECT_EQ(errorOf([&] { slots_.callProc(1, "kv_throw", Variant()); }), "thrown by the library");
  EXPECT_EQ(errorOf([&] { slots_.callProc(1, "kv_throw_int", Variant()); }),
            "exception in kv_throw_int");
}

// A dispatch value that no library can read.
class NullDispatch : public engine::Dispatch {
 public:
  // Every name is unknown and every invoke fails, so the object has no member a library could use.
  engine::OleStatus lookup(std::string_view, engine::DispId&) override {
    return engine::kOleUnknownName;
  }
  engine::OleStatus invoke(engine::DispId, engine::DispatchFlags, std::span<Variant>,
                           engine::ByRefMask, Variant*) override {
    return engine::kOleMemberNotFound;
  }
};

TEST_F(DllAbi, ValuesWithoutACFormAreRefusedBeforeTheCall) {
  const Variant object(engine::DispatchPtr(new NullDispatch));
  const Variant inArray = Variant::arrayOf({Variant(1), object});
  // Two dimensions, with bounds 0..1 each, cannot be passed even though the elements are plain
  // integers.
  const Variant twoDims = Variant::createArray({{0, 1}, {0, 1}}, engine::varInteger);
  for (const Variant& v : {object, inArray, twoDims}) {
    EXPECT_EQ(errorOf([&] { slots_.callProc(0, "kv_counted", v); }),
              "SYS_CallProcDLL: value cannot be passed to a library");
    EXPECT_EQ(errorOf([&] { slots_.callFunc(0, "kv_counted", v); }),
              "SYS_CallFuncDLL: value cannot be passed to a library");
  }
  // kv_count still returning 0 proves that none of the six refused calls reached kv_counted.
  expectSame(slots_.callFunc(0, "kv_count", Variant()), Variant(0), "never called");
}

TEST(DllAbiOutsideACall, TheInterfaceMakesNothing) {
  // With no library call in progress, the setters return 0 and leave the value KV_EMPTY, kv_str
  // gives NULL, and kv_raise has no effect; only kv_abi_version still answers.
  kv_value v{};
  kv_set_i4(&v, 3);
  EXPECT_EQ(kv_set_str(&v, "abc", 3), 0);
  EXPECT_EQ(v.vt, KV_EMPTY);
  EXPECT_EQ(kv_set_array(&v, 0, 2), 0);
  EXPECT_EQ(kv_str(&v, nullptr), nullptr);
  EXPECT_EQ(kv_abi_version(), KV_ABI_VERSION);
  kv_raise("ignored");
}

// Scripts, on a script object prepared as the main window prepares it.
class DllScripts : public ::testing::Test {
 protected:
  // The format settings are set before the engine scope is created, and both are kept for every
  // test in the suite.
  static void SetUpTestSuite() {
    engine::setFormatSettings(engine::FormatSettings::fixed());
    engine_ = std::make_unique<engine::EngineScope>();
  }
  static void TearDownTestSuite() { engine_.reset(); }

  // Resets the host, then compiles and executes text; it returns "compile: " plus the compiler's
  // message, the text of an uncaught ScriptError, or "ok".
  std::string run(const std::string& text) {
    host_.reset();
    host_.script().Lines.setText(text);
    if (!host_.script().Compile()) return "compile: " + host_.script().ErrorMsg;
    try {
      host_.script().Execute();
    } catch (const engine::ScriptError& e) {
      return e.what();
    }
    return "ok";
  }
  Variant var(std::string_view name) {
    auto* item = host_.script().FindLocal(name);
    // A variable name that is not found gives a null value instead of failing.
    return item ? item->GetValue() : Variant::null();
  }

  static std::unique_ptr<engine::EngineScope> engine_;
  ScriptHost host_;
};
std::unique_ptr<engine::EngineScope> DllScripts::engine_;

TEST_F(DllScripts, ARaisedMessageIsARunTimeErrorThatScriptsCatch) {
  const std::string load =
      std::string("var s: string;\nbegin\n  SYS_LoadDLL(0, '") + KVORAN_TEST_DLL + "');\n";
  // Uncaught, the library's message ends the run as the script's error text; inside try..except it
  // is handled like any run-time error, so the assignment in the handler survives.
  EXPECT_EQ(run(load + "  SYS_CallProcDLL(0, 'kv_fail', s);\nend."), "the library refused");
  EXPECT_EQ(run(load + "  try\n    SYS_CallProcDLL(0, 'kv_fail', s);\n  except\n"
                       "    s := 'caught';\n  end;\nend."),
            "ok");
  EXPECT_EQ(var("s").toString(), "caught");
}

TEST_F(DllScripts, ValuesLeftByALibraryOutliveIt) {
  // Slot 2 is unloaded before s is used again, so "kept!" shows that the echoed text does not
  // depend on the library staying loaded.
  EXPECT_EQ(run(std::string("var s: Variant;\nbegin\n  SYS_LoadDLL(2, '") + KVORAN_TEST_DLL +
                "');\n  s := SYS_CallFuncDLL(2, 'kv_echo', 'kept');\n  SYS_UnLoadDLL(2);\n"
                "  s := s + '!';\nend."),
            "ok");
  EXPECT_EQ(var("s").toString(), "kept!");
}

TEST_F(DllScripts, TheReadmeExampleIsTheOneBuiltAndItWorks) {
  std::ifstream readme(KVORAN_README), source(KVORAN_README_DLL_SOURCE);
  std::stringstream readmeText, sourceText;
  readmeText << readme.rdbuf();
  sourceText << source.rdbuf();
  ASSERT_FALSE(sourceText.str().empty());
  // The README must hold the built source verbatim inside a c code fence; the empty check keeps an
  // unreadable source file from passing.
  EXPECT_THAT(readmeText.str(), HasSubstr("```c\n" + sourceText.str() + "```"));

  // The integer 5 is not a text, so greet raises: caught, the handler sets e, and uncaught, the
  // message ends the run, as the next call shows.
  EXPECT_EQ(run(std::string("var s, e: Variant;\nbegin\n  SYS_LoadDLL(0, '") + KVORAN_README_DLL +
                "');\n  s := SYS_CallFuncDLL(0, 'greet', 'world');\n  try\n"
                "    SYS_CallFuncDLL(0, 'greet', 5);\n  except\n    e := 'caught';\n"
                "  end;\nend."),
            "ok");
  EXPECT_EQ(var("s").toString(), "Hello, world");
  EXPECT_EQ(var("e").toString(), "caught");
  EXPECT_EQ(run(std::string("begin\n  SYS_LoadDLL(0, '") + KVORAN_README_DLL +
                "');\n  SYS_CallFuncDLL(0, 'greet', 5);\nend."),
            "greet: a short text is wanted");
}

// The command-line runner exports none of the engine's names: the C library finds the
// interface's functions in libkvoran_dll, which the runner carries.
TEST(DllScriptrun, TheRunnerLoadsAndCallsALibrary) {
  const auto file =
      std::filesystem::temp_directory_path() / ("kv_dll_" + std::to_string(::getpid()) + ".pas");
  std::ofstream(file) << "var s: Variant; n: Integer;\n"
                         "begin\n"
                         "  SYS_LoadDLL(0, '" KVORAN_TEST_DLL
                         "');\n"
                         "  s := SYS_CallFuncDLL(0, 'kv_describe', 'abc');\n"
                         "  SYS_CallProcDLL(0, 'kv_three', n);\n"
                         "  n := SYS_ProcFuncDLL_GetResult(0);\n"
                         "end.\n";
  const std::string command =
      std::string(KVORAN_SCRIPTRUN) + " --app --var s --var n " + file.string() + " 2>&1";
  const kv::test::CommandResult r = kv::test::runCommand(command);
  std::filesystem::remove(file);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // kv_describe reports 'abc' as "str 3:abc", and GetResult(0) reads element 0 of the array
  // kv_three left in n, which is 10.
  EXPECT_EQ(r.out, "s=str 3:abc\nn=10\n");
}

}  // namespace
}  // namespace kv::app
