/*
 * Tests the automation object by calling its members through the dispatch ids that `DispIdOfName`
 * returns for their names. The calls cover batch runs and their result status, constants,
 * expression evaluation, window properties, file lists, the 1C bridge members, argument checks and
 * nested calls. `FakeHost` records every window change and pump in `log`. During a pump it can run
 * one injected step, which lets a test make a call while another is still in progress. Each test
 * gets a fresh temporary program directory, a host built on it and an `Outside` client object. All
 * three are torn down in reverse order.
 */
#include "app/automation/tools_object.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/automation/batch.h"
#include "engine/runtime/values/errors.h"
#include "library/base/message_pump.h"
#include "library/bridges/onec.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "tests/app/test_environment.h"
#include "tests/support/onec_standin.h"

namespace kv::app::automation {
namespace {

using engine::Variant;

// Registering a global environment makes gtest set up the engine once before any test here; gtest
// owns the object, and the constant exists only so the registration runs during static
// initialisation.
[[maybe_unused]] ::testing::Environment* const kEngine =
    ::testing::AddGlobalTestEnvironment(new test::EngineEnvironment);

// A window of plain fields over a real engine; pumps run an injected step once.
class FakeHost : public ToolsHost {
 public:
  // The fixture passes the program directory with a trailing slash, so files such as
  // `Kvoran_Consts.txt` are found by plain concatenation.
  explicit FakeHost(std::string programDir) : calc_(std::move(programDir)) {
    // The script gets `GlobalScript` as its parent before any reset, which is the same parent that
    // `ResetScriptEngine` sets.
    calc_.script().Parent = engine::GlobalScript();
  }
  CalculatorEngine& calculator() override { return calc_; }
  bool windowVisible() const override { return visible; }
  // Each setter appends to `log`, so tests can check the exact order of show, hide, top, normal
  // and pump steps that one member call causes.
  void setWindowVisible(bool v) override {
    visible = v;
    log.push_back(v ? "show" : "hide");
  }
  bool windowStayOnTop() const override { return onTop; }
  void setWindowStayOnTop(bool v) override {
    onTop = v;
    log.push_back(v ? "top" : "normal");
  }
  std::string batchStatus() const override { return status; }
  void setBatchStatus(std::string_view s) override { status = s; }
  void showDesktopWindow(std::uint32_t window, int flag) override {
    log.push_back("showWindow " + std::to_string(window) + " " + std::to_string(flag));
  }
  void pumpMessages() override {
    log.push_back("pump");
    ++pumps;
    // `std::exchange` empties `onPump` before the step runs, so the step runs once and any pump it
    // causes finds nothing to run instead of recursing.
    if (onPump) std::exchange(onPump, {})();
  }
  // The fixture's `Outside` object counts once here at construction; the in-process test checks
  // that its own object adds nothing.
  void clientObjectCreated() override { ++clients; }

  // The fields are public so that tests can preset them and read them back directly.
  bool visible = false;
  bool onTop = false;
  std::string status;
  std::vector<std::string> log;
  int pumps = 0;
  int clients = 0;
  std::function<void()> onPump;

 private:
  CalculatorEngine calc_;
};

class ToolsObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` overwrites the X characters in place, so `pattern` then holds the path of the
    // created directory.
    char pattern[] = "/tmp/kv_tools_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    host_ = std::make_unique<FakeHost>(dir_ + "/");
    // The object keeps a reference to `*host_`, so the host must outlive it.
    tools_ = engine::makeIntrusive<ToolsObject>(*host_, ToolsObject::Client::Outside);
  }
  void TearDown() override {
    // The object is released before the host it refers to, and the directory is removed last.
    tools_ = nullptr;
    host_.reset();
    std::filesystem::remove_all(dir_);
  }
  Variant call(std::string_view member, std::vector<Variant> args,
               CallKind kind = CallKind::Method) {
    // Arguments are passed as a local copy, so values that a member writes back by reference are
    // lost; tests that need those values call `callMember` directly.
    return tools_->callMember(DispIdOfName(member), kind, args);
  }
  std::string file(const std::string& name, std::string_view bytes) {
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(writeFileBytes(path, bytes));
    return path;
  }
  // Returns the status of the `AutomationError` the call throws; if nothing is thrown it records a
  // failure and returns `Exception` so the caller still has a value to compare.
  OleStatus failure(std::string_view member, std::vector<Variant> args,
                    CallKind kind = CallKind::Method, std::string* message = nullptr) {
    try {
      call(member, std::move(args), kind);
    } catch (const AutomationError& e) {
      if (message) *message = e.what();
      return e.status();
    }
    // This is reached only when the call returned normally.
    ADD_FAILURE() << member << ": no error";
    return OleStatus::Exception;
  }

  std::string dir_;
  std::unique_ptr<FakeHost> host_;
  engine::IntrusivePtr<ToolsObject> tools_;
};

// A language code from 0 to 4 is accepted, and -1 or 5 is refused before compiling. A successful
// run returns 1 and leaves the status empty; any refusal returns 0 with an `err:` status.
TEST_F(ToolsObjectTest, BatchStatusesAndResults) {
  file("ok.pas", "var x: Integer;\r\nbegin x := 6 * 7 end.\r\n");
  struct Case {
    const char* name;
    const char* member;
    std::string text;
    int lang;
    int result;
    std::string status;
  };
  const Case cases[] = {
      {"ok", "ExecuteBatch", "var y: Integer; begin y := 1 end.", 1, 1, ""},
      {"empty text", "ExecuteBatch", "  \r\n ", 1, 0, "err: text is empty"},
      {"language below", "ExecuteBatch", "begin end.", -1, 0, "err: language is unknown"},
      {"language above", "ExecuteBatch", "begin end.", 5, 0, "err: language is unknown"},
      {"compile error", "ExecuteBatch", "begin x := end.", 0, 0, "err: compile -> "},
      {"file ok", "ExecuteBatchF", dir_ + "/ok.pas", 1, 1, ""},
      {"file name empty", "ExecuteBatchF", " \t", 1, 0, "err: FileName is empty"},
      {"file missing", "ExecuteBatchF", dir_ + "/none.pas", 1, 0, "err: file not found"},
      {"C++ text", "ExecuteBatch", "int z; { z = 3; }", 2, 1, ""},
      {"Basic text", "ExecuteBatch", "dim b\r\nb = 4", 3, 1, ""},
      {"JScript text", "ExecuteBatch", "var j; j = 5;", 4, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The third argument is the constants text, left empty here.
    const Variant r = call(c.member, {Variant(c.text), Variant(c.lang), Variant("")});
    EXPECT_EQ(r.toInt(), c.result);
    // `ExecuteBatch_Result` reads the status that the last run left behind.
    const std::string status = call("ExecuteBatch_Result", {}).toString();
    // A compile error's status carries the compiler's message and its position, so only its prefix
    // and the " at " separator are fixed.
    if (std::string_view(c.name) == "compile error") {
      EXPECT_TRUE(status.starts_with(c.status)) << status;
      EXPECT_NE(status.find(" at "), std::string::npos) << status;
    } else {
      EXPECT_EQ(status, c.status);
    }
  }
  // Variables of the last batch stay readable: the JScript case set `j` to 5.
  EXPECT_EQ(call("fs_GetVal", {Variant("j")}).toInt(), 5);
}

// The same script is stored as UTF-8, as UTF-8 with a byte order mark, and as CP1251. All three
// must run, and the variable's name and value come back in CP1251.
TEST_F(ToolsObjectTest, BatchFilesSavedAsUtf8RunInTheCodePage) {
  const std::string script = "var Итог: String;\r\nbegin Итог := 'Готово' end.\r\n";
  const std::pair<const char*, std::string> files[] = {
      {"utf8.pas", script},
      {"mark.pas", "\xEF\xBB\xBF" + script},
      {"cp1251.pas", cp1251::fromUtf8(script)},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    // The host's status is printed on failure to show why the run was refused.
    EXPECT_EQ(call("ExecuteBatchF", {Variant(file(name, bytes)), Variant(1), Variant("")}).toInt(),
              1)
        << host_->status;
    EXPECT_EQ(call("fs_GetVal", {Variant(cp1251::fromUtf8("Итог"))}).toString(),
              cp1251::fromUtf8("Готово"));
  }
}

// A run-time error is thrown to the caller and is also left in the batch status.
TEST_F(ToolsObjectTest, RunTimeErrorsComeBackTwice) {
  std::string message;
  EXPECT_EQ(failure("ExecuteBatch",
                    {Variant("var i: Integer; begin i := StrToInt('boom') end."), Variant(1),
                     Variant("")},
                    CallKind::Method, &message),
            OleStatus::Exception);
  // The thrown message includes the text that failed to convert.
  EXPECT_NE(message.find("boom"), std::string::npos) << message;
  // The status has the `realtime` prefix with an empty message and position.
  EXPECT_EQ(call("ExecuteBatch_Result", {}).toString(), "err: realtime ->  at ");
  // The object stays usable.
  EXPECT_EQ(call("EvalExpr", {Variant("1+1"), Variant(0)}).toInt(), 2);
}

// Each constants line holds a name, a type and a value, and lines are separated by CR LF. `LIMIT`
// is 21, so `total` becomes 42.
TEST_F(ToolsObjectTest, BatchVariablesStayForLaterCalls) {
  ASSERT_EQ(call("ExecuteBatch", {Variant("var total: Integer;\nbegin total := LIMIT * 2 end."),
                                  Variant(0), Variant("LIMIT Integer 21\r\nexp_e String mine")})
                .toInt(),
            1)
      << host_->status;
  // Name lookup ignores surrounding whitespace and letter case.
  EXPECT_EQ(call("fs_GetVal", {Variant("  TOTAL\t")}).toInt(), 42);
  // An evaluation sees the batch's variables: 42 + 1 gives 43.
  EXPECT_EQ(call("EvalExpr", {Variant("total + 1"), Variant(3)}).toInt(), 43);
  // Built-in constants win over a client's.
  EXPECT_NE(call("fs_GetVal", {Variant("exp_e")}).toString(), "mine");
  // An unknown name reads as Empty, not as an error.
  EXPECT_TRUE(call("fs_GetVal", {Variant("nosuch")}).isEmpty());
  // A routine is never run by reading its name.
  EXPECT_TRUE(call("fs_GetVal", {Variant("Get_WordFromString")}).isEmpty());
}

// A `Kvoran_Consts.txt` in the program directory defines the same name as the client's constants
// text.
TEST_F(ToolsObjectTest, ConstantsOfTheFileComeBeforeTheClients) {
  file("Kvoran_Consts.txt", "SHARED String file\r\n");
  ASSERT_EQ(call("ExecuteBatch", {Variant("var v: String; begin v := SHARED end."), Variant(1),
                                  Variant("SHARED String client")})
                .toInt(),
            1);
  // The file's value is the one the batch sees.
  EXPECT_EQ(call("fs_GetVal", {Variant("v")}).toString(), "file");
}

TEST_F(ToolsObjectTest, EvalExprCases) {
  // The registration is done here so that program functions such as `AllTrim` exist for the last
  // check.
  host_->calculator().ResetAndRegister();
  // Surrounding blanks and line breaks are ignored: 2 * 21 gives 42.
  EXPECT_EQ(call("EvalExpr", {Variant(" 2 * 21 \r\n"), Variant(0)}).toInt(), 42);
  // Codes 7 and -1 and a blank expression give Empty rather than an error.
  EXPECT_TRUE(call("EvalExpr", {Variant("1+1"), Variant(7)}).isEmpty());
  EXPECT_TRUE(call("EvalExpr", {Variant("1+1"), Variant(-1)}).isEmpty());
  EXPECT_TRUE(call("EvalExpr", {Variant("   "), Variant(1)}).isEmpty());
  // The expression is Pascal whatever the code says.
  EXPECT_EQ(call("EvalExpr", {Variant("7 div 2"), Variant(2)}).toInt(), 3);
  // The code is still stored as the script's syntax type: code 2 leaves `C++Script`, even though
  // the expression was evaluated as Pascal.
  EXPECT_EQ(host_->calculator().script().SyntaxType, "C++Script");
  // Program functions are there after a registration.
  EXPECT_EQ(call("EvalExpr", {Variant("AllTrim('  a ')"), Variant(1)}).toString(), "a");
}

// Writing `Visible` as 1 shows the window, puts it on top, pumps once and then drops it back to
// normal order.
TEST_F(ToolsObjectTest, WindowMembers) {
  EXPECT_EQ(call("Visible", {}, CallKind::PropertyGet).toInt(), 0);
  call("Visible", {Variant(1)}, CallKind::PropertyPut);
  EXPECT_EQ(host_->log, (std::vector<std::string>{"show", "top", "pump", "normal"}));
  EXPECT_EQ(call("Visible", {}, CallKind::PropertyGet).toInt(), 1);
  // A property read reached as a method call, as late binding does.
  EXPECT_EQ(call("visible", {}, CallKind::Method).toInt(), 1);
  host_->log.clear();
  // Any non-zero value turns `StayOnTop` on, so 2 reads back as 1.
  call("StayOnTop", {Variant(2)}, CallKind::PropertyPut);
  EXPECT_EQ(call("StayOnTop", {}, CallKind::PropertyGet).toInt(), 1);
  call("StayOnTop", {Variant(0)}, CallKind::PropertyPut);
  // Across the last three writes the log records show, top, normal and then hide, so the negative
  // `Visible` value ends in a hide.
  call("Visible", {Variant(-3)}, CallKind::PropertyPut);
  EXPECT_EQ(host_->log, (std::vector<std::string>{"show", "top", "normal", "hide"}));
  host_->log.clear();
  // Window 0, flag 11 and flag -1 are each refused with 0 and never reach the host; only 77 with
  // flag 3 is passed on and returns 1.
  EXPECT_EQ(call("SYS_ShowWindow", {Variant(0), Variant(1)}).toInt(), 0);
  EXPECT_EQ(call("SYS_ShowWindow", {Variant(5), Variant(11)}).toInt(), 0);
  EXPECT_EQ(call("SYS_ShowWindow", {Variant(5), Variant(-1)}).toInt(), 0);
  EXPECT_EQ(call("SYS_ShowWindow", {Variant(77), Variant(3)}).toInt(), 1);
  EXPECT_EQ(host_->log, (std::vector<std::string>{"showWindow 77 3"}));
  // The only client counted is the fixture's `Outside` object.
  EXPECT_EQ(host_->clients, 1);
}

TEST_F(ToolsObjectTest, ListFilesAndTheOneCMembers) {
  file("a.txt", "1");
  file("b.txt", "2");
  file("c.dat", "3");
  // The pattern is trimmed, and every matching path ends with CR LF.
  EXPECT_EQ(call("GetListFiles", {Variant("  " + dir_ + "/*.txt ")}).toString(),
            dir_ + "/a.txt\r\n" + dir_ + "/b.txt\r\n");
  // No match gives an empty text.
  EXPECT_EQ(call("GetListFiles", {Variant(dir_ + "/*.none")}).toString(), "");
  // Disconnect and destroy hand the value back unassigned.
  for (const char* member : {"DisconnectFrom_1Cv7", "DestroyObject_1Cv7"}) {
    std::vector<Variant> args{Variant(5)};
    // `callMember` is called directly so the argument the member clears can be checked afterwards.
    EXPECT_EQ(tools_->callMember(DispIdOfName(member), CallKind::Method, args).toInt(), 1);
    EXPECT_TRUE(args[0].isEmpty());
    // The now-empty argument makes the second call return 0.
    EXPECT_EQ(tools_->callMember(DispIdOfName(member), CallKind::Method, args).toInt(), 0);
  }
}

// Each 1C member gives what the bridge's routine of the same name gives on the same
// connection: a list as its CR LF text, a count, an object.
TEST_F(ToolsObjectTest, TheOneCMembersCallTheBridge) {
  kv::testing::OneCStandIn oneC;
  using kv::testing::W;
  // Connecting with three empty texts must still yield an object, which every later case uses.
  Variant conn = call("ConnectTo_1Cv7", {Variant(""), Variant(""), Variant("")});
  ASSERT_NE(conn.dispatch(), nullptr);
  // Fills a `LineList` by calling the bridge routine itself, so each expected value comes from the
  // same connection the member uses.
  auto text = [](auto fill) {
    LineList l;
    fill(&l);
    return l.text();
  };
  const std::string goods = W("Номенклатура");
  const std::string attr = W("Артикул");
  struct Case {
    const char* member;
    std::vector<Variant> args;
    Variant expected;
  };
  const Case cases[] = {
      {"Get_SbCnts_to_List_1Cv7", {conn}, Variant(text([&](LineList* l) {
         lib::Get_SbCnts_to_List_1Cv7(conn, l);
       }))},
      {"Get_Count_SbCnts_1Cv7", {conn}, Variant(lib::Get_Count_SbCnts_1Cv7(conn))},
      {"Get_CountAttrOfSbcnt_1Cv7",
       {conn, Variant(goods)},
       Variant(lib::Get_CountAttrOfSbcnt_1Cv7(conn, goods))},
      {"Get_AttrOfSbcnt_to_List_1Cv7", {conn, Variant(goods)}, Variant(text([&](LineList* l) {
         lib::Get_AttrOfSbcnt_to_List_1Cv7(conn, goods, l);
       }))},
      {"Get_InfoSbcnt_to_List_1Cv7", {conn, Variant(goods)}, Variant(text([&](LineList* l) {
         lib::Get_InfoSbcnt_to_List_1Cv7(conn, goods, l);
       }))},
      {"Get_InfoAttrOfSbcnt_to_List_1Cv7",
       {conn, Variant(goods), Variant(attr)},
       Variant(text(
           [&](LineList* l) { lib::Get_InfoAttrOfSbcnt_to_List_1Cv7(conn, goods, attr, l); }))},
      {"Get_TypeDocs_to_List_1Cv7", {conn}, Variant(text([&](LineList* l) {
         lib::Get_TypeDocs_to_List_1Cv7(conn, l);
       }))},
      {"Get_Regs_to_List_1Cv7", {conn, Variant(2)}, Variant(text([&](LineList* l) {
         lib::Get_Regs_to_List_1Cv7(conn, 2, l);
       }))},
      {"Get_Regs_to_List_1Cv7", {conn, Variant(0)}, Variant(text([&](LineList* l) {
         lib::Get_Regs_to_List_1Cv7(conn, 0, l);
       }))},
      {"Get_Consts_to_List_1Cv7", {conn}, Variant(text([&](LineList* l) {
         lib::Get_Consts_to_List_1Cv7(conn, l);
       }))},
      {"Get_Count_TypeDocs_1Cv7", {conn}, Variant(lib::Get_Count_TypeDocs_1Cv7(conn))},
      {"Get_Count_Regs_1Cv7", {conn}, Variant(lib::Get_Count_Regs_1Cv7(conn))},
      {"Get_Count_Consts_1Cv7", {conn}, Variant(lib::Get_Count_Consts_1Cv7(conn))},
      // YesUpCaseNameProp > 0 is the routine's switch.
      {"GetProperty_1Cv7", {conn, Variant(1)}, Variant(text([&](LineList* l) {
         lib::GetProperty_1Cv7(conn, l, true);
       }))},
      {"GetProperty_1Cv7", {conn, Variant(0)}, Variant(text([&](LineList* l) {
         lib::GetProperty_1Cv7(conn, l, false);
       }))},
      // An empty handle: the neutral results, nothing called.
      {"Get_SbCnts_to_List_1Cv7", {Variant()}, Variant("")},
      {"Get_Count_Consts_1Cv7", {Variant()}, Variant(0)},
      {"FindAndShow_1Cv7", {Variant("no such window caption")}, Variant::fromLongWord(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    std::vector<Variant> args = c.args;
    const Variant r = call(c.member, args);
    // Comparing the type as well as the text tells a count, a text and a `LongWord` apart even
    // when they print the same.
    EXPECT_EQ(r.type(), c.expected.type());
    EXPECT_EQ(r.toString(), c.expected.toString());
  }
  // A non-zero count shows the connection really answers, so the matching counts above were not
  // both empty.
  EXPECT_NE(call("Get_Count_SbCnts_1Cv7", {conn}).toInt(), 0);
  // Objects come back as objects; the connection is released by reference.
  EXPECT_NE(call("CreateObject_1Cv7", {conn, Variant(W("Справочник.") + goods)}).dispatch(),
            nullptr);
  // An empty handle gives Empty instead of an object.
  EXPECT_TRUE(call("CreateObject_1Cv7", {Variant(), Variant("x")}).isEmpty());
  // The connection moves into the argument vector and the local copy is cleared, so the disconnect
  // releases the only reference and the emptied argument can be checked.
  std::vector<Variant> byRef{conn};
  conn = Variant();
  EXPECT_EQ(
      tools_->callMember(DispIdOfName("DisconnectFrom_1Cv7"), CallKind::Method, byRef).toInt(), 1);
  EXPECT_TRUE(byRef[0].isEmpty());
  // 1C's own failures reach the caller as the member's exception.
  std::string message;
  // An integer passed where the connection is expected fails inside the bridge, and the bridge's
  // own message comes back in the exception.
  EXPECT_EQ(failure("Get_Count_Regs_1Cv7", {Variant(1)}, CallKind::Method, &message),
            OleStatus::Exception);
  EXPECT_EQ(message, "Invalid variant type conversion");
}

TEST_F(ToolsObjectTest, CallsOfTheWrongShapeAreRefusedByName) {
  // An unknown name has no dispatch id and yields -1.
  EXPECT_EQ(DispIdOfName("NoSuchMember"), -1);
  // One argument too few, or one too many, gives `BadParamCount`.
  EXPECT_EQ(failure("EvalExpr", {Variant("1")}), OleStatus::BadParamCount);
  EXPECT_EQ(failure("ExecuteBatch_Result", {Variant(1)}), OleStatus::BadParamCount);
  // A non-numeric text and a value too large for an integer both fail the integer coercion.
  EXPECT_EQ(failure("EvalExpr", {Variant("1"), Variant("abc")}), OleStatus::TypeMismatch);
  EXPECT_EQ(failure("EvalExpr", {Variant("1"), Variant(1e12)}), OleStatus::TypeMismatch);
  // The window argument takes only unsigned values, so -1 is refused.
  EXPECT_EQ(failure("SYS_ShowWindow", {Variant(-1), Variant(1)}), OleStatus::TypeMismatch);
  EXPECT_EQ(failure("GetListFiles", {Variant::arrayOf({Variant(1)})}), OleStatus::TypeMismatch);
  // A property write to a method is refused as `MemberNotFound`.
  EXPECT_EQ(failure("EvalExpr", {Variant("1"), Variant(1)}, CallKind::PropertyPut),
            OleStatus::MemberNotFound);
  std::vector<Variant> none;
  // Ids 0 and 99 belong to no member.
  EXPECT_THROW(tools_->callMember(0, CallKind::Method, none), AutomationError);
  EXPECT_THROW(tools_->callMember(99, CallKind::Method, none), AutomationError);
  // Halves round to even, as the interface's callers coerce.
  EXPECT_EQ(CoerceArgument(Variant(2.5), ParamType::Long).toInt(), 2);
  EXPECT_EQ(CoerceArgument(Variant("12"), ParamType::Long).toInt(), 12);
  // `ULong` holds the largest 32-bit unsigned value without wrapping.
  EXPECT_EQ(CoerceArgument(Variant(4294967295.0), ParamType::ULong).toInt64(), 4294967295LL);
  EXPECT_EQ(CoerceArgument(Variant(12), ParamType::Text).toString(), "12");
  // The object still works after all of these refusals.
  EXPECT_EQ(call("EvalExpr", {Variant("3"), Variant(0)}).toInt(), 3);
}

// While the outer batch pumps, a second batch is refused with status `err: busy`, but an
// expression can still be evaluated.
TEST_F(ToolsObjectTest, ABatchHoldsTheEngineThroughItsPumps) {
  std::string inner;
  Variant innerEval;
  host_->onPump = [&] {
    // A second client's batch, then an evaluation, while the first is between its steps.
    const Variant r = call("ExecuteBatch", {Variant("begin end."), Variant(1), Variant("")});
    inner = std::to_string(r.toInt()) + " " + host_->status;
    innerEval = call("EvalExpr", {Variant("2+2"), Variant(2)});
  };
  ASSERT_EQ(
      call("ExecuteBatch", {Variant("var k: Integer; begin k := 9 end."), Variant(1), Variant("")})
          .toInt(),
      1);
  // The inner batch got 0 and the busy status.
  EXPECT_EQ(inner, "0 err: busy");
  EXPECT_EQ(innerEval.toInt(), 4);
  // The evaluation in the pump set C++Script; the batch still compiled its Pascal.
  EXPECT_EQ(call("fs_GetVal", {Variant("k")}).toInt(), 9);
  // When the outer batch finishes, its status is empty again, replacing the busy status the inner
  // refusal had left.
  EXPECT_EQ(call("ExecuteBatch_Result", {}).toString(), "");
}

TEST_F(ToolsObjectTest, CallsNestedTooDeepAreRefusedAndTheOutermostGoesOn) {
  // Each pump brings the next call, as clients calling while a run pumps would.
  std::vector<std::string> inner;
  // Each pump runs one batch and one `Visible` write, and records their results and the write's
  // status and message.
  std::function<void()> next = [&] {
    const Variant r = call("ExecuteBatch", {Variant("begin end."), Variant(1), Variant("")});
    inner.push_back(std::to_string(r.toInt()) + " " + host_->status);
    std::string message;
    inner.push_back(std::to_string(static_cast<std::uint32_t>(
                        failure("Visible", {Variant(1)}, CallKind::PropertyPut, &message))) +
                    " " + message);
  };
  // Starting one level below `kMaxNestedCalls` leaves room only for the outer write, so both calls
  // made inside its pump exceed the bound.
  host_->nestedCalls = kMaxNestedCalls - 1;
  host_->onPump = next;
  // The property write pumps once; at its depth the next calls are beyond the bound.
  std::vector<Variant> show{Variant(1)};
  tools_->callMember(DispIdOfName("Visible"), CallKind::PropertyPut, show);
  // The batch answers in its usual way with 0 and a busy status; the property write throws with
  // the status shown and the busy message.
  EXPECT_EQ(inner, (std::vector<std::string>{
                       "0 err: busy", std::to_string(0x80010001u) + " The script engine is busy"}));
  // The depth is back where it started, so every refused call gave its level back.
  EXPECT_EQ(host_->nestedCalls, kMaxNestedCalls - 1);
  // With the depth cleared, ordinary calls go through again.
  host_->nestedCalls = 0;
  EXPECT_EQ(call("EvalExpr", {Variant("1+1"), Variant(0)}).toInt(), 2);
}

TEST_F(ToolsObjectTest, EveryConstantsLinePumpsAndCountsAsBusy) {
  // Every pump checks that the engine is marked busy at that moment.
  host_->onPump = [&] { EXPECT_TRUE(host_->calculator().busy()); };
  // The constants lines pump through the library's hook, the batch through the host.
  lib::setMessagePump([this] { host_->pumpMessages(); });
  std::string status;
  const LineList consts({"A Integer 1", "bad", "B String x"});
  const LineList text({"begin end."});
  // The malformed "bad" line does not stop the batch from succeeding.
  EXPECT_TRUE(RunBatch(*host_, 1, &text, status, &consts));
  // Three constants lines, then the batch's own two pumps; the run itself may poll as well.
  EXPECT_GE(host_->pumps, 5);
  // With no batch text the run fails with `err: unknown`, and the engine is no longer busy
  // afterwards.
  EXPECT_FALSE(RunBatch(*host_, 1, nullptr, status, &consts));
  EXPECT_EQ(status, "err: unknown");
  EXPECT_FALSE(host_->calculator().busy());
  lib::setMessagePump({});
}

// An `InProcess` object does not call `clientObjectCreated`, so the count stays at the fixture
// object's 1.
TEST_F(ToolsObjectTest, InProcessObjectsLeaveAutomationModeAlone) {
  const auto local = engine::makeIntrusive<ToolsObject>(*host_, ToolsObject::Client::InProcess);
  EXPECT_EQ(host_->clients, 1);
}

}  // namespace
}  // namespace kv::app::automation
