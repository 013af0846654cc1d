/*
 * Checks the script routine table and its lists of constants, enumeration sets and classes against
 * fixed expectations. The routines from scriptFunctions are checked for their count and for names
 * that stay distinct when case-folded. They are also checked for order landmarks and for the shape
 * of each prototype, and scriptFunctionIndex is cross-checked against table positions.
 * declaredName re-reads the name inside each prototype so it can be compared with the table's own
 * name. The constants are checked position by position in typed groups, then the float, text and
 * source-tagged ones follow; the sets and classes are checked for names, ancestors and member
 * counts.
 */
#include "app/dispatch/function_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "platform/cp1251.h"

namespace kv::app {
namespace {

// The word after "function"/"procedure", read the way a prototype reader does.
std::string declaredName(std::string_view proto) {
  // The name starts after the first blank, which ends the keyword; any further blanks are skipped.
  // For "function Odd(N : Cardinal) : boolean;" the blank is at 8, so i becomes 9.
  std::size_t i = proto.find(' ');
  while (i < proto.size() && proto[i] == ' ') ++i;
  // j walks over the name; in the Odd example it stops at the '(' at 12.
  std::size_t j = i;
  // Name characters are letters, digits and underscores; the cast to unsigned char keeps bytes
  // above 127 valid input for isalnum.
  while (j < proto.size() &&
         (std::isalnum(static_cast<unsigned char>(proto[j])) || proto[j] == '_'))
    ++j;
  // The length is j - i, so "Odd" in the example; it is an empty string when no name character
  // follows the blanks.
  return std::string(proto.substr(i, j - i));
}

// Checks the table size, that names stay distinct under case-folding, and the fixed position of
// chosen routines.
TEST(FunctionTable, HoldsEveryRoutineOnceInRegistrationOrder) {
  auto fns = scriptFunctions();
  // ASSERT rather than EXPECT, so the fixed positions indexed below stay in range.
  ASSERT_EQ(fns.size(), 327u);
  // Names are found case-blind by the engine, so they must differ beyond letter case.
  std::set<std::string> folded;
  // insert().second is false for a name whose upper-case form is already present, and the failing
  // name is streamed with the failure.
  for (const auto& f : fns) EXPECT_TRUE(folded.insert(cp1251::upper(f.name)).second) << f.name;

  // Landmarks of the order: the first and last of each group of ten that the table lists.
  const std::pair<int, std::string_view> landmarks[] = {
      {1, "MessageDlg"},
      {10, "Message_ChangeInWindow"},
      {16, "LTrim"},
      {31, "Convert_SDF_to_List"},
      {61, "Log10"},
      {91, "Odd"},
      {98, "SelectFile_Open"},
      {128, "ConnectTo_1Cv7"},
      {163, "UnAssignedVariant"},
      {182, "JetOLEDB40_Create_to_Excel"},
      {202, "DB_GetFieldValue"},
      {242, "MessageBeep"},
      {276, "List_Clear"},
      {301, "SYS_LoadDLL"},
      {314, "fs_GetListVars"},
      {327, "fs_Create_StringGrid"},
  };
  // Landmark positions count from 1, so the table entry is fns[pos - 1].
  for (auto [pos, name] : landmarks) {
    EXPECT_EQ(fns[pos - 1].name, name) << "position " << pos;
    // scriptFunctionIndex answers the 0-based position, matching the vector index.
    EXPECT_EQ(scriptFunctionIndex(name), pos - 1);
  }
  // The lookup matches the exact spelling only: the lower-case spelling of a listed name answers
  // -1.
  EXPECT_EQ(scriptFunctionIndex("messagedlg"), -1);
}

// Every prototype must start with its keyword, name its own routine, end in ';' and keep its
// parentheses and quotes paired.
TEST(FunctionTable, EachPrototypeIsWellFormedAndNamesItsOwnRoutine) {
  for (const auto& f : scriptFunctions()) {
    // Labels each failure inside the loop with the routine it came from.
    SCOPED_TRACE(std::string(f.name));
    const std::string_view p = f.prototype;
    // The keyword decides which result-type rule applies at the end of the loop body.
    const bool isFunction = p.starts_with("function ");
    EXPECT_TRUE(isFunction || p.starts_with("procedure ")) << p;
    // The name after the keyword must equal the table's name exactly, letter case included.
    EXPECT_EQ(declaredName(p), f.name);
    EXPECT_TRUE(p.ends_with(";")) << p;
    // Balanced parentheses and quotes, so the reader never runs off the text.
    int depth = 0;
    // Apostrophes are counted; an even total means every literal, such as a default of '', is
    // closed.
    int quotes = 0;
    for (char c : p) {
      // Depth goes up on '(' and down on ')', including any that sit inside quotes.
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      // A negative depth means a ')' came before its '('.
      EXPECT_GE(depth, 0);
      quotes += c == '\'';
    }
    // Zero at the end means every '(' was closed.
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(quotes % 2, 0);
    // A function's result type follows its last colon; a procedure has none after the list.
    const auto close = p.rfind(')');
    const auto colon = p.rfind(':');
    // A function needs a colon. When it has a parameter list, the last colon must come after the
    // last ')', as in "...Cardinal) : boolean;".
    if (isFunction) {
      ASSERT_NE(colon, std::string_view::npos);
      EXPECT_TRUE(close == std::string_view::npos || colon > close) << p;
    } else {
      // A procedure passes if it has no list, or no colon, or its last colon is inside the list,
      // as in "InsertStr(s: String; ...) ;".
      EXPECT_TRUE(close == std::string_view::npos || colon == std::string_view::npos ||
                  colon < close)
          << p;
    }
  }
}

// Prototypes with doubled blanks, blanks before ':' or ';', missing blanks after ';' and defaults
// are compared byte for byte.
TEST(FunctionTable, IrregularPrototypesKeepTheirExactSpelling) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"RandomN", "function RandomN(N :  Integer): Extended;"},
      {"BMP_GetTextWidth", "function BMP_GetTextWidth(Text : string)  : integer;"},
      {"InsertStr", "procedure InsertStr(s: String; var s2: String; pos: Integer) ;"},
      {"MessageDlg",
       "function MessageDlg(const Msg: string; DlgType: integer; Buttons: integer): integer;"},
      {"Odd", "function Odd(N : Cardinal) : boolean;"},
      {"JetOLEDB40_Create_to_Excel",
       "function JetOLEDB40_Create_to_Excel(fn : string; Names : string; YesRewrite : boolean = "
       "false; NumSheet : integer = 1;NumRow_ColNames : integer = 1; NumFirstCol_ColNames : "
       "integer = 1; prefixSheetName : string = '';YesVisible : boolean = false) : Variant;"},
      {"fs_Create_RadioGroup",
       "function fs_Create_RadioGroup(Owner : TComponent; Parent :  TWinControl) : TRadioGroup;"},
      {"DB_TField_Create",
       "function DB_TField_Create(FieldName, FieldClassName : string; DS : TDataSet; SizeF : "
       "integer; YesCalc : integer; ListParam : TStrings = NIL) : TField;"},
  };
  for (auto [name, proto] : cases) {
    const int i = scriptFunctionIndex(name);
    // Stops before a missing name's -1 would be cast to a huge index.
    ASSERT_GE(i, 0) << name;
    EXPECT_EQ(scriptFunctions()[static_cast<std::size_t>(i)].prototype, proto);
  }
}

// Checks the constants in table order: six integer groups, then one float, one text and four
// source-tagged text constants.
TEST(FunctionTable, ConstantsInOrderWithTypesAndValues) {
  auto cs = scriptConstants();
  ASSERT_EQ(cs.size(), 62u);
  // A run of consecutive constants that share one type name; names and values are paired by
  // position.
  struct Group {
    std::vector<std::string_view> names;
    std::string_view type;
    std::vector<int> values;
  };
  // Type names are compared exactly, so the groups spelled "Integer" and "integer" must keep their
  // own case.
  const Group groups[] = {
      {{"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"},
       "Integer",
       {0, 1, 2, 3, 4}},
      {{"mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore", "mbAll", "mbNoToAll",
        "mbYesToAll", "mbHelp"},
       "Integer",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{"mbYesNoCancel", "mbOKCancel", "mbAbortRetryIgnore"}, "Integer", {400, 500, 1500}},
      {{"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore", "mrYes", "mrNo", "mrAll",
        "mrNoToAll", "mrYesToAll"},
       "Integer",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{"DRIVE_UNKNOWN", "DRIVE_NO_ROOT_DIR", "DRIVE_REMOVABLE", "DRIVE_FIXED", "DRIVE_REMOTE",
        "DRIVE_CDROM", "DRIVE_RAMDISK"},
       "integer",
       {0, 1, 2, 3, 4, 5, 6}},
      {{"ANSI_CHARSET", "DEFAULT_CHARSET", "SYMBOL_CHARSET", "MAC_CHARSET", "SHIFTJIS_CHARSET",
        "HANGEUL_CHARSET", "JOHAB_CHARSET", "GB2312_CHARSET", "CHINESEBIG5_CHARSET",
        "GREEK_CHARSET", "TURKISH_CHARSET", "VIETNAMESE_CHARSET", "HEBREW_CHARSET",
        "ARABIC_CHARSET", "BALTIC_CHARSET", "RUSSIAN_CHARSET", "THAI_CHARSET", "EASTEUROPE_CHARSET",
        "OEM_CHARSET"},
       "integer",
       {0, 1, 2, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238, 255}},
  };
  // i runs across all groups, so each group continues where the previous one stopped.
  std::size_t i = 0;
  for (const auto& g : groups) {
    // Guards the pairing: unequal lists would misread values.
    ASSERT_EQ(g.names.size(), g.values.size());
    for (std::size_t k = 0; k < g.names.size(); ++k, ++i) {
      EXPECT_EQ(cs[i].name, g.names[k]);
      EXPECT_EQ(cs[i].typeName, g.type) << cs[i].name;
      // Checking the alternative first turns a wrong kind into a test failure instead of a
      // bad_variant_access throw.
      ASSERT_TRUE(std::holds_alternative<int>(cs[i].value)) << cs[i].name;
      EXPECT_EQ(std::get<int>(cs[i].value), g.values[k]) << cs[i].name;
    }
  }
  // The six groups hold 5 + 11 + 3 + 11 + 7 + 19 = 56 constants, so the float constant is at 56.
  ASSERT_EQ(i, 56u);
  EXPECT_EQ(cs[56].name, "exp_e");
  EXPECT_EQ(cs[56].typeName, "extended");
  // The stored double must equal std::exp(1.0) exactly, not only approximately.
  EXPECT_EQ(std::get<double>(cs[56].value), std::exp(1.0));
  EXPECT_EQ(cs[57].name, "Kvoran_Version");
  EXPECT_EQ(std::get<std::string_view>(cs[57].value), "1.58  (19.05.2009)");
  // These constants carry a ConstantSource tag in place of a fixed text.
  const std::pair<std::string_view, ConstantSource> dynamic[] = {
      {"Kvoran_DirName", ConstantSource::ProgramDir},
      {"Kvoran_ScriptFileName", ConstantSource::ScriptFile},
      {"Kvoran_ScriptDirName", ConstantSource::ScriptDir},
      {"Kvoran_ScriptFileNameShort", ConstantSource::ScriptFileShort},
  };
  // They fill positions 58 to 61, the last four of the 62.
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& c = cs[58 + k];
    EXPECT_EQ(c.name, dynamic[k].first);
    EXPECT_EQ(c.typeName, "string");
    EXPECT_EQ(std::get<ConstantSource>(c.value), dynamic[k].second);
  }
}

// Checks both enumeration sets, with their members kept as one comma-separated text, and both
// classes with their ancestors.
TEST(FunctionTable, EnumerationSetsAndClasses) {
  auto sets = scriptEnumSets();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].typeName, "TFontStyles");
  EXPECT_EQ(sets[0].members, "fsBold, fsItalic, fsUnderline, fsStrikeOut");
  EXPECT_EQ(sets[1].typeName, "TGridOptions");
  // goEditing is member 10, so its value is 1024.
  std::string members(sets[1].members);
  // Commas before the first "goEditing" give its 0-based place among the members.
  int commasBefore = 0;
  for (char c : members.substr(0, members.find("goEditing"))) commasBefore += c == ',';
  // Ten earlier commas make it member 10, which is bit 1 << 10, the 1024 the earlier comment
  // gives.
  EXPECT_EQ(commasBefore, 10);
  // Fourteen commas mean fifteen members in the set.
  EXPECT_EQ(std::count(members.begin(), members.end(), ','), 14);

  auto classes = scriptClasses();
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0].className, "TRadioGroup");
  EXPECT_EQ(classes[0].ancestorName, "TCustomRadioGroup");
  EXPECT_EQ(classes[1].className, "TStringGrid");
  EXPECT_EQ(classes[1].ancestorName, "TCustomGrid");
}

}  // namespace
}  // namespace kv::app
