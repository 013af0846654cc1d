// Automation objects driven from scripts: member paths over an object made by
// CreateOleObject, with the whole conversation that the object saw.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/script.h"
#include "engine/runtime/values/ole_registry.h"
#include "engine/stdlib/functions.h"
#include "tests/support/recording_dispatch.h"

namespace kv::engine {
namespace {

using kv::testing::CallLog;
using kv::testing::RecordingDispatch;
using Lines = std::vector<std::string>;

// Each test gets its own log_ and cells_, and SetUp points the ProgId at makeObject, so every
// object a script creates, and every child it hands out, records into one log in call order.
class OleInScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first test asks for 'kvoran.oletest' in lower case and still reaches this factory, so
    // ProgId lookup ignores case.
    RegisterProgId("Kvoran.OleTest", [this] { return DispatchPtr(makeObject()); });
  }
  // Tests that register the same ProgId again replace this factory, and this one call removes
  // whichever factory is registered last.
  void TearDown() override { UnregisterProgId("Kvoran.OleTest"); }

  // An object with a method, properties of each result kind, an indexed property, a child
  // object and a member that fails the way a server's own error does.
  IntrusivePtr<RecordingDispatch> makeObject() {
    auto o = makeIntrusive<RecordingDispatch>(log_);
    o->on("Quit",
          [](std::span<Variant>, Variant* r) {
            // Each handler checks r before writing, so it works whether or not the caller passes a
            // result slot.
            if (r) *r = Variant("bye");
            return kOleOk;
          })
        .on("Join",
            [](std::span<Variant> a, Variant* r) {
              std::string s;
              // Each argument is followed by a bar: (1, 'two', 3.5) gives "1|two|3.5|".
              for (const Variant& v : a) s += varToStr(v) + "|";
              if (r) *r = Variant(s);
              return kOleOk;
            })
        .on("Cells",
            [this](std::span<Variant> a, Variant* r) {
              // The first two arguments form the key, so Cells(2, 3) uses "2,3". An assignment
              // arrives with the written value as a third argument. Reading a key never written
              // yields an empty text, because operator[] inserts it.
              const std::string key = varToStr(a[0]) + "," + varToStr(a[1]);
              if (a.size() == 3) cells_[key] = varToStr(a[2]);
              if (r) *r = Variant(cells_[key]);
              return kOleOk;
            })
        .on("Child", [this](std::span<Variant>, Variant* r) {
          // A new child is made on every call and records into the same log, so Child.Name logs
          // both reads.
          auto child = makeIntrusive<RecordingDispatch>(log_);
          child->value("Name", Variant("child"));
          if (r) *r = Variant(DispatchPtr(child));
          return kOleOk;
        });
    // Empty, Null and a null object pointer. The last makes o.Nil.Name fail with the conversion
    // error rather than an OLE error.
    o->value("Nothing", Variant())
        .value("NullValue", Variant::null())
        .value("Nil", Variant(DispatchPtr()));
    // Kind does nothing; its use is the log line, which shows how each argument arrived.
    o->on("Kind", [](std::span<Variant>, Variant*) { return kOleOk; });
    // A member that answers kOleException, which the script sees as "OLE error 80020009: Fail".
    o->on("Fail", [](std::span<Variant>, Variant*) { return kOleException; });
    return o;
  }

  // The ShowMessage texts of the run, then "error: ..." when it ends in an error.
  Lines run(std::string_view text) {
    Lines shown;
    // The hook captures shown by reference, so it is cleared before shown is returned; a later
    // ShowMessage would otherwise write to a dead local.
    SetShowMessageHook([&](std::string_view t) { shown.emplace_back(t); });
    TfsScript script;
    // With GlobalScript as parent, the script sees library routines such as CreateOleObject and
    // ShowMessage.
    script.Parent = GlobalScript();
    script.Lines.setText(text);
    try {
      // A compile failure or a run-time exception ends the list with one marked line, so tests
      // compare the whole output including the failure.
      if (!script.Compile())
        shown.push_back("compile error: " + script.ErrorMsg + " at " + script.ErrorPos);
      else
        script.Execute();
    } catch (const std::exception& e) {
      shown.push_back(std::string("error: ") + e.what());
    }
    SetShowMessageHook(nullptr);
    return shown;
  }

  // Shared with every RecordingDispatch made, so the fixture can still read the log after the
  // script has released its objects.
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
  // Kept on the fixture, so a value written through one object is read back by any other object
  // made in the same test.
  std::map<std::string, std::string> cells_;
};

TEST_F(OleInScripts, StatementsExpressionsAndWrites) {
  // o is null when the script is compiled: every path over it is built at its first use.
  EXPECT_EQ(run("var o: Variant;\n"
                "begin\n"
                "  o := CreateOleObject('kvoran.oletest');\n"
                "  o.Quit;\n"
                "  ShowMessage(o.Quit);\n"
                "  ShowMessage(o.Join(1, 'two', 3.5));\n"
                "  o.Cells(2, 3) := 'v';\n"
                "  ShowMessage(o.Cells(2, 3));\n"
                "  ShowMessage(o.Child.Name);\n"
                "end."),
            (Lines{"bye", "1|two|3.5|", "v", "child"}));
  // The number after each name tells the kinds of call apart. A bare statement without arguments
  // and calls with arguments log 1. An argument-free read inside an expression logs 3. An
  // assignment logs 4, with the written value last. The bracket lists argument type codes, here 3,
  // 8 and 5 for 1, 'two' and 3.5.
  EXPECT_EQ(*log_, (CallLog{"Quit 1 ()", "Quit 3 ()", "Join 1 (3,8,5)", "Cells 4 (3,3,8)",
                            "Cells 1 (3,3)", "Child 3 ()", "Name 3 ()"}));
}

TEST_F(OleInScripts, TextsCrossAsOleTextsAndEmptyStaysApartFromNull) {
  EXPECT_EQ(run("var o, t, e, n: Variant;\n"
                "begin\n"
                "  o := CreateOleObject('Kvoran.OleTest');\n"
                "  t := o.Join('a'); e := o.Nothing; n := o.NullValue;\n"
                "  o.Kind(t, e, n, 'lit', 7);\n"
                "end."),
            Lines{});
  // Traced by argument: t, a text fetched back from Join, logs 8 like the literal 'lit'. e keeps
  // Empty as 0, n keeps Null as 1, and 7 logs 3.
  EXPECT_EQ(log_->back(), "Kind 1 (8,0,1,8,3)");
}

TEST_F(OleInScripts, FailuresRaiseTheOleErrorText) {
  const std::string prefix = "var o: Variant;\nbegin\n  o := CreateOleObject('Kvoran.OleTest');\n";
  struct Case {
    const char* body;
    const char* want;
  };
  std::string args65;
  // 65 comma-separated numbers; the run ends with the argument-count error instead of a call.
  for (int i = 1; i <= 65; ++i) args65 += (i > 1 ? "," : "") + std::to_string(i);
  const std::string tooMany = "  o.Join(" + args65 + ");\n";
  // Each case is one statement after the shared prefix. The try case shows that OLE failures are
  // ordinary script exceptions that except can catch.
  const Case cases[] = {
      {"  o.Foo;\n", "error: OLE error 80020006: Foo"},
      {"  o.Fail(1);\n", "error: OLE error 80020009: Fail"},
      {"  ShowMessage(o.Nil.Name);\n", "error: Invalid variant type conversion"},
      {tooMany.c_str(), "error: Too many arguments for an automation call"},
      {"  try o.Foo := 1 except ShowMessage('caught') end;\n", "caught"},
      {"  o := CreateOleObject('No.Such.Server');\n", "error: Invalid class string"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(prefix + c.body + "end."), Lines{c.want}) << c.body;
}

TEST_F(OleInScripts, ARoutineResultAsTheBaseIsMadeOncePerUse) {
  int made = 0;
  // Registering the ProgId again replaces the SetUp factory for this test, and made counts the
  // objects it builds.
  RegisterProgId("Kvoran.OleTest", [this, &made] {
    ++made;
    return DispatchPtr(makeObject());
  });
  EXPECT_EQ(run("var i: Integer;\nbegin\n"
                "  for i := 1 to 2 do ShowMessage(CreateOleObject('Kvoran.OleTest').Child.Name);\n"
                "end."),
            (Lines{"child", "child"}));
  // Two objects for two iterations: the CreateOleObject call at the base of the path is evaluated
  // on each pass, not kept from the first.
  EXPECT_EQ(made, 2);
  EXPECT_EQ(*log_, (CallLog{"Child 3 ()", "Name 3 ()", "Child 3 ()", "Name 3 ()"}));
}

TEST_F(OleInScripts, ALookupFailsWithTheObjectsOwnCodeAndMakesNoCall) {
  RegisterProgId("Kvoran.OleTest", [this] {
    auto o = makeObject();
    // Name lookup fails with the object's status, which appears in the message as 80020003.
    o->failLookupWith(kOleMemberNotFound);
    return DispatchPtr(o);
  });
  EXPECT_EQ(run("var o: Variant;\nbegin\n  o := CreateOleObject('Kvoran.OleTest');\n"
                "  o.Missing(1);\nend."),
            Lines{"error: OLE error 80020003: Missing"});
  // "?Missing" records the lookup alone; no invoke entry follows it.
  EXPECT_EQ(*log_, CallLog{"?Missing"});
}

TEST_F(OleInScripts, ABaseThatStopsBeingAnObjectFailsTheConversion) {
  // The path is built as automation members at its first use; the second use looks the
  // member up again on whatever the variable then holds.
  for (const char* other : {"5", "nil", "Null", "'text'"}) {
    // The fixture is shared across the loop, so the log is cleared before each value.
    log_->clear();
    EXPECT_EQ(run(std::string("var o: Variant; i: Integer;\n"
                              "begin\n"
                              "  o := CreateOleObject('Kvoran.OleTest');\n"
                              "  for i := 1 to 2 do begin ShowMessage(o.Quit); o := ") +
                  other + "; end;\nend."),
              (Lines{"bye", "error: Invalid variant type conversion"}))
        << other;
    // Only the first pass calls Quit. The second fails on the non-object before any lookup or call
    // is logged.
    EXPECT_EQ(*log_, CallLog{"Quit 3 ()"});
  }
}

TEST(OleRegistry, ClassesRunningObjectsAndTheResolver) {
  auto log = std::make_shared<CallLog>();
  const DispatchPtr local(makeIntrusive<RecordingDispatch>(log));
  // An unregistered name gives kOleInvalidClass; after registration the upper-case spelling is
  // found.
  EXPECT_EQ(LookupClass("Kvoran.Rot"), kOleInvalidClass);
  RegisterProgId("Kvoran.Rot", [&] { return local; });
  EXPECT_EQ(LookupClass("KVORAN.ROT"), kOleOk);

  Variant active(1);
  // active starts as 1 and is emptied when the object is not running, so a failed lookup leaves no
  // old value behind.
  EXPECT_EQ(GetActiveObject("Kvoran.Rot", active), kOleNotRunning);
  EXPECT_TRUE(active.isEmpty());
  RegisterActiveObject("Kvoran.Rot", local);
  EXPECT_EQ(GetActiveObject("kvoran.rot", active), kOleOk);
  // The running object comes back as the very pointer that was registered.
  EXPECT_EQ(active.dispatch(), local.get());
  RevokeActiveObject("Kvoran.Rot");
  EXPECT_EQ(GetActiveObject("Kvoran.Rot", active), kOleNotRunning);
  UnregisterProgId("Kvoran.Rot");

  // Names no factory serves go to the resolver, with its own statuses.
  const DispatchPtr remote(makeIntrusive<RecordingDispatch>(log));
  // The resolver takes three parts in this order: a test of whether it serves a name, a creator,
  // and a getter of the running object. Each returns its own status.
  SetOleResolver({[](std::string_view p) { return p == "Remote.App"; },
                  [&](std::string_view p, DispatchPtr& o) {
                    if (p != "Remote.App") return kOleInvalidClass;
                    o = remote;
                    return kOleOk;
                  },
                  [&](std::string_view, DispatchPtr&) { return kOleNotRunning; }});
  EXPECT_EQ(LookupClass("Remote.App"), kOleOk);
  EXPECT_EQ(CreateOleObject("Remote.App").dispatch(), remote.get());
  EXPECT_EQ(GetActiveObject("Remote.App", active), kOleNotRunning);
  DispatchPtr none;
  EXPECT_EQ(CreateObject("Other.App", none), kOleInvalidClass);
  // An empty resolver removes it, so Remote.App is again an invalid class.
  SetOleResolver({});
  EXPECT_EQ(LookupClass("Remote.App"), kOleInvalidClass);
}

TEST(OleValues, WhatMayCrossToAnotherProcess) {
  Variant text("abc");
  // ToOleValue turns a text into an OLE text in place, keeping its characters, and walks into
  // nested arrays; the converted array still counts as serialisable.
  ToOleValue(text);
  EXPECT_EQ(text.type(), varOleStr);
  EXPECT_EQ(text.str(), "abc");
  Variant nested = Variant::arrayOf({Variant("x"), Variant::arrayOf({Variant("y")})});
  ToOleValue(nested);
  EXPECT_EQ(nested.getElement(0).type(), varOleStr);
  EXPECT_EQ(nested.getElement(1).getElement(0).type(), varOleStr);
  EXPECT_TRUE(IsSerialisable(nested));
}

}  // namespace
}  // namespace kv::engine
