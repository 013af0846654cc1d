/*
 * Checks the member table from two sides. First, the flat list from ToolsEntries must match a
 * fixed sequence of names and kinds. Second, for each dispatch id from 1 to 27, the forward and
 * reverse name lookups and the entry's parameter and result types must agree with a hand-written
 * table. Signatures are compared as compact letter strings, so one check covers a whole parameter
 * list. The final checks cover case-insensitive lookup, ids out of range and asking for the wrong
 * entry kind.
 */
#include "app/automation/member_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::app::automation {
namespace {

// Visible and StayOnTop each appear twice, once for get and once for put, so 27 members give 29
// entries.
TEST(MemberTable, EntriesFollowTheInterfaceOrder) {
  // The typed interface's order, read off the interface description.
  const char* order[] = {"Visible",
                         "Visible",
                         "GetListFiles",
                         "EvalExpr",
                         "ConnectTo_1Cv7",
                         "FindAndShow_1Cv7",
                         "SYS_ShowWindow",
                         "Get_SbCnts_to_List_1Cv7",
                         "Get_Count_SbCnts_1Cv7",
                         "Get_CountAttrOfSbcnt_1Cv7",
                         "Get_AttrOfSbcnt_to_List_1Cv7",
                         "Get_InfoSbcnt_to_List_1Cv7",
                         "Get_InfoAttrOfSbcnt_to_List_1Cv7",
                         "DisconnectFrom_1Cv7",
                         "Get_TypeDocs_to_List_1Cv7",
                         "Get_Regs_to_List_1Cv7",
                         "Get_Consts_to_List_1Cv7",
                         "Get_Count_TypeDocs_1Cv7",
                         "Get_Count_Regs_1Cv7",
                         "Get_Count_Consts_1Cv7",
                         "CreateObject_1Cv7",
                         "DestroyObject_1Cv7",
                         "GetProperty_1Cv7",
                         "ExecuteBatch",
                         "ExecuteBatchF",
                         "ExecuteBatch_Result",
                         "fs_GetVal",
                         "StayOnTop",
                         "StayOnTop"};
  const auto entries = ToolsEntries();
  // ASSERT rather than EXPECT, because the loop runs to entries.size() and would read past the end
  // of order if the list were longer.
  ASSERT_EQ(std::size(order), entries.size());
  // Streaming i into the failure message names the index that differs.
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].name, order[i]) << i;
  EXPECT_EQ(entries[0].kind, EntryKind::PropertyGet);
  EXPECT_EQ(entries[1].kind, EntryKind::PropertyPut);
  // Index 28 is the last entry, the second StayOnTop, which is its setter.
  EXPECT_EQ(entries[28].kind, EntryKind::PropertyPut);
}

TEST(MemberTable, DispIdsNamesAndSignatures) {
  struct Row {
    int id;
    const char* name;
    std::string
        params;  // one letter per parameter: t text, l long, u unsigned, v variant, V in-out
    char result;
  };
  const Row rows[] = {
      {1, "Visible", "", 'l'},
      {2, "GetListFiles", "t", 't'},
      {3, "ConnectTo_1Cv7", "ttt", 'v'},
      {4, "FindAndShow_1Cv7", "t", 'u'},
      {5, "SYS_ShowWindow", "ul", 'l'},
      {6, "Get_SbCnts_to_List_1Cv7", "v", 't'},
      {7, "Get_Count_SbCnts_1Cv7", "v", 'l'},
      {8, "EvalExpr", "tl", 'v'},
      {9, "Get_CountAttrOfSbcnt_1Cv7", "vt", 'l'},
      {10, "Get_AttrOfSbcnt_to_List_1Cv7", "vt", 't'},
      {11, "Get_InfoSbcnt_to_List_1Cv7", "vt", 't'},
      {12, "Get_InfoAttrOfSbcnt_to_List_1Cv7", "vtt", 't'},
      {13, "DisconnectFrom_1Cv7", "V", 'l'},
      {14, "Get_TypeDocs_to_List_1Cv7", "v", 't'},
      {15, "Get_Regs_to_List_1Cv7", "vl", 't'},
      {16, "Get_Consts_to_List_1Cv7", "v", 't'},
      {17, "Get_Count_TypeDocs_1Cv7", "v", 'l'},
      {18, "Get_Count_Regs_1Cv7", "v", 'l'},
      {19, "Get_Count_Consts_1Cv7", "v", 'l'},
      {20, "CreateObject_1Cv7", "vt", 'v'},
      {21, "DestroyObject_1Cv7", "V", 'l'},
      {22, "GetProperty_1Cv7", "vl", 't'},
      {23, "ExecuteBatch", "tlt", 'l'},
      {24, "ExecuteBatchF", "tlt", 'l'},
      {25, "ExecuteBatch_Result", "", 't'},
      {26, "fs_GetVal", "t", 'v'},
      {27, "StayOnTop", "", 'l'},
  };
  // Turns a parameter type into its letter from the Row key; a variant becomes 'V' only when it is
  // in-out. The '?' after the switch gives a return value for values outside the listed cases.
  auto letter = [](ParamType t, bool inOut) {
    switch (t) {
      case ParamType::Text:
        return 't';
      case ParamType::Long:
        return 'l';
      case ParamType::ULong:
        return 'u';
      case ParamType::Variant:
        return inOut ? 'V' : 'v';
    }
    return '?';
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(MemberNameOf(r.id), r.name);
    EXPECT_EQ(DispIdOfName(r.name), r.id);
    // Properties such as Visible and StayOnTop are fetched through their PropertyGet entry and all
    // other members as Method. For Visible, the empty parameter list and the 'l' result expected
    // in the table therefore describe the getter.
    const ToolsEntry* e =
        EntryOf(r.id, IsProperty(r.id) ? EntryKind::PropertyGet : EntryKind::Method);
    ASSERT_NE(e, nullptr);
    std::string params;
    for (const ToolsParam& p : e->parameters()) params += letter(p.type, p.inOut);
    EXPECT_EQ(params, r.params);
    EXPECT_EQ(letter(e->result, false), r.result);
    // The result name depends on the kind: "Value" for properties and "Res" for methods.
    EXPECT_EQ(e->resultName, IsProperty(r.id) ? "Value" : "Res");
  }
  // Name lookup ignores case, so "EVALEXPR" finds 8. It matches whole names only, so the prefix
  // "EvalExp" and the empty name both give -1.
  EXPECT_EQ(DispIdOfName("EVALEXPR"), 8);
  EXPECT_EQ(DispIdOfName("fs_getval"), 26);
  EXPECT_EQ(DispIdOfName("EvalExp"), -1);
  EXPECT_EQ(DispIdOfName(""), -1);
  // Ids 0 and 28 lie just outside the range 1..27 and yield an empty name.
  EXPECT_EQ(MemberNameOf(0), "");
  EXPECT_EQ(MemberNameOf(28), "");
  // The kind must match. EvalExpr (id 8) is a method, so it has no PropertyGet entry. Visible (id
  // 1) is a property, so it has no Method entry.
  EXPECT_EQ(EntryOf(8, EntryKind::PropertyGet), nullptr);
  EXPECT_EQ(EntryOf(1, EntryKind::Method), nullptr);
}

}  // namespace
}  // namespace kv::app::automation
