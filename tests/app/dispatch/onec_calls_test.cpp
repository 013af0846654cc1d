// Scripts driving 1C:Enterprise through the calculator's functions, against the recording
// stand-in: handles as values, lists as ids, texts blank-trimmed, a disconnected handle
// unassigned.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/values/errors.h"
#include "tests/app/dispatch/script_run_fixture.h"
#include "tests/support/onec_standin.h"

namespace kv::app {
namespace {

using engine::Variant;
using kv::testing::CallLog;
using kv::testing::logOf;
using kv::testing::W;

class OneCCalls : public test::ScriptRunSuite {
 protected:
  kv::testing::OneCStandIn oneC_;
  ScriptHost& host() override { return host_; }
  ScriptHost host_;
};

TEST_F(OneCCalls, AScriptConnectsReadsAndDisconnects) {
  EXPECT_EQ(run("var h, o: Variant; l: TStringList; n, c, cp: Integer; t: String;\n"
                "  linked, again: Boolean;\n"
                "begin\n"
                "  h := ConnectTo_1Cv7('  ', ' /D ', '');\n"
                "  n := Get_Count_TypeDocs_1Cv7(h);\n"
                "  l := TStringList.Create;\n"
                "  c := Get_TypeDocs_to_List_1Cv7(h, l);\n"
                "  t := l.Text;\n"
                "  cp := Get_Regs_to_List_1Cv7(h, 1, nil);\n"
                "  o := CreateObject_1Cv7(h, ' Object ');\n"
                "  linked := DisconnectFrom_1Cv7(h);\n"
                "  again := DisconnectFrom_1Cv7(h);\n"
                "  l.Free;\n"
                "end."),
            "");
  EXPECT_EQ(var("n").toInt(), 2);
  EXPECT_EQ(var("c").toInt(), 2);
  EXPECT_EQ(var("t").str(), W("Счет\r\nНакладная\r\n"));
  EXPECT_EQ(var("cp").toInt(), 0);  // no list: nothing called
  EXPECT_TRUE(var("o").isDispatch());
  EXPECT_TRUE(var("linked").toBool());
  EXPECT_FALSE(var("again").toBool());
  EXPECT_TRUE(var("h").isEmpty());
  EXPECT_EQ(*oneC_.log,
            logOf({"RMTrade 1 ()", "Initialize 1 (9,8&,8&)", "Метаданные 1 ()", "Документ 1 ()",
                   "Метаданные 1 ()", "Документ 1 ()", "Метаданные 1 ()", "Документ 1 (3)",
                   "Идентификатор 1 ()", "Метаданные 1 ()", "Документ 1 (3)", "Идентификатор 1 ()",
                   "CreateObject 1 (8&)"}));
}

TEST_F(OneCCalls, HandlesThatAreNoObject) {
  // A script's Variant starts as Null, which counts as linked; a disconnect leaves it
  // unassigned, which is no connection.
  EXPECT_EQ(run("var h: Variant; n: Integer; b: Boolean;\n"
                "begin b := DisconnectFrom_1Cv8(h); n := Get_Count_Regs_1Cv7(h); end."),
            "");
  EXPECT_TRUE(var("b").toBool());
  EXPECT_EQ(var("n").toInt(), 0);
  // Null and a text fail at the first call.
  EXPECT_EQ(run("var h: Variant; n: Integer;\nbegin n := Get_Count_Regs_1Cv7(h); end."),
            engine::msg::kInvalidVarCast);
  EXPECT_EQ(run("var n: Integer;\nbegin n := Get_Count_Regs_1Cv7('V77'); end."),
            engine::msg::kInvalidVarCast);
  EXPECT_EQ(*oneC_.log, CallLog{});
}

TEST_F(OneCCalls, ErrorsOf1CReachTheScriptInTheOleText) {
  EXPECT_EQ(run("var h: Variant;\n"
                "begin h := ConnectTo_1Cv8('No.Such.Server', '', True); end."),
            engine::msg::kInvalidClassString);
  EXPECT_EQ(run("var h: Variant; n: Integer; s: String;\n"
                "begin\n"
                "  h := ConnectTo_1Cv8_COM('', 'Srvr');\n"
                "  try n := Get_Count_Regs_1Cv7(h); except s := 'caught'; end;\n"
                "end."),
            "");
  EXPECT_EQ(var("s").str(), "caught");
  EXPECT_EQ(oneC_.log->back(), W("?Метаданные"));  // the connector has no metadata
}

}  // namespace
}  // namespace kv::app
