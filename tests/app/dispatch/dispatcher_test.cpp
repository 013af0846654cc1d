/*
 * Tests ScriptDispatcher, which takes an upper-cased routine name and an array of Variants,
 * converts the arguments, runs the routine, writes by-reference parameters back into the array and
 * returns the result. Conversion and domain failures must reach the script as ScriptError with set
 * messages. Lists and queries travel as ids from the HandleTable singleton, so those tests release
 * or clear what they add. The tests also check that each implemented routine's arity matches its
 * declared prototype, that the wired list only grows, and how file, MessageDlg, DLL-slot and
 * RandomN calls behave. A test that needs state across calls keeps one dispatcher.
 */
#include "app/dispatch/dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "app/dispatch/function_table.h"
#include "engine/runtime/values/errors.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"
#include "platform/random.h"

namespace kv::app {
namespace {

using engine::Variant;
using ::testing::HasSubstr;

// Calls a routine as the engine does: the name upper-cased, one value per parameter.
Variant callAs(std::string_view name, std::vector<Variant>& params) {
  // Each call uses a fresh dispatcher, so nothing carries over from one call to the next.
  ScriptDispatcher d;
  // The parameters are passed by reference, so values a routine writes back are seen by the
  // caller.
  return d.call(cp1251::upperAscii(name), params);
}
Variant callAs(std::string_view name, std::vector<Variant>&& params) {
  // The rvalue overload lets a braced list be passed. Inside this function params has a name, so
  // it binds to the lvalue overload.
  return callAs(name, params);
}

// Only a ScriptError is caught, and any other exception propagates. The "(no error)" text makes an
// EXPECT_EQ failure show that nothing was thrown.
std::string errorOf(std::string_view name, std::vector<Variant> params) {
  try {
    callAs(name, params);
  } catch (const engine::ScriptError& e) {
    return e.what();
  }
  return "(no error)";
}

// Same kind and same value.
void expectValue(const Variant& got, const Variant& want, const std::string& what) {
  // The type is compared first, because an integer 1 and a floating 1.0 must count as different
  // results.
  EXPECT_EQ(got.type(), want.type()) << what;
  // An empty expected value is checked by type alone. On a type mismatch the value is not
  // compared, which avoids a second, misleading failure.
  if (want.isEmpty() || got.type() != want.type()) return;
  // Floating values are compared within a few ULPs, and all other values by their text form.
  if (want.isFloat())
    EXPECT_DOUBLE_EQ(got.toDouble(), want.toDouble()) << what;
  else
    EXPECT_EQ(got.toString(), want.toString()) << what;
}

TEST(Dispatcher, SelectsTheRoutineByItsUpperCasedName) {
  EXPECT_EQ(callAs("AllTrim", {" a "}).toString(), "a");
  // The engine always upper-cases; any other spelling and any unknown name is no case.
  ScriptDispatcher d;
  std::vector<Variant> one{Variant(" a ")};
  // A name not in upper case is looked up as written and not found, so the result is the integer
  // 0, the same as for an unknown name.
  expectValue(d.call("AllTrim", one), Variant(0), "spelled as registered");
  expectValue(d.call("NO_SUCH_ROUTINE", one), Variant(0), "unknown name");
}

TEST(Dispatcher, RoutineWithoutImplementationIsNotAvailable) {
  // The message names the routine as registered, not as the engine passed it. MessageDlg
  // needs a window to show its box; a dispatcher without one has none.
  EXPECT_EQ(errorOf("MessageDlg", {"x", 2, 2}), "MessageDlg: not available");
}

TEST(Dispatcher, ConvertsArgumentsAndResults) {
  struct Case {
    std::string_view name;
    std::vector<Variant> args;
    Variant result;
  };
  // Worked cases: index 2.5 rounds to 2 ("b") and 3.5 rounds to 4 ("d"). 48 + 256 = 304 keeps its
  // low byte 48, the character '0'. Mode 0 pads on the left ("007") and mode 5 pads on the right
  // ("700"). -1 as a cardinal is 0xFFFFFFFF. Factorial truncates 2.7 to 2, while IntPower rounds
  // 2.7 to 3, giving 2^3 = 8. 13! = 6,227,020,800 exceeds the Integer range, so it comes back as a
  // floating value. 200 grads are pi radians.
  const Case cases[] = {
      // Texts: a number arrives as its decimal text.
      {"AllTrim", {123}, "123"},
      {"UpCaseCyrLatStr", {"\xB8\xEB\xEA\xE0 Zz"}, "\xA8\xCB\xCA\xC0 ZZ"},
      // Integers round half to even; a text that reads as a number is accepted.
      {"Get_WordFromString", {",", "a,b,c,d", 2.5}, "b"},
      {"Get_WordFromString", {",", "a,b,c,d", 3.5}, "d"},
      {"Get_WordFromString", {",", "a,b,c,d", "3"}, "c"},
      // Separator texts become character sets.
      {"AllTrimSep", {",;", ";a,;"}, "a"},
      {"Delete_Chars_From_String", {"-.", "1-2.3"}, "123"},
      // A byte takes the low 8 bits; the mode numbers are mapped for the routine.
      {"Append_Char_to_String", {48 + 256, "7", 3, 0}, "007"},
      {"Append_Char_to_String", {48, "7", 3, 5}, "700"},
      {"Move_Text_in_String", {"ab", 7, -1}, "ab     "},
      {"Move_Text_in_String", {"ab", 7, 0}, "  ab   "},
      // The number readers get their text trimmed of control characters too.
      {"kvStrToInt", {"\t12 \r\n", 0}, 12},
      {"RomanToDec", {" XIV "}, 14},
      // Cardinals take the low 32 bits and come back as the Integer of the same bits.
      {"Int10_to_Another", {-1, 16}, "FFFFFFFF"},
      {"IntAnother_to_10", {"FFFFFFFF", 16}, -1},
      {"IntAnother_to_10", {"ff", 16}, 255},
      {"kvBooleanToStr", {true, 257}, "TRUE"},
      // Floating arguments keep their precision; truncated and rounded integers differ.
      {"sqr", {0.00001}, 0.00001 * 0.00001},
      {"Factorial", {2.7}, 2},
      {"IntPower", {2, 2.7}, 8.0},
      {"IntPower", {2, -1}, 0.5},
      {"Factorial", {0}, 0},
      {"Factorial", {12}, 479001600},
      {"Factorial", {13}, 6227020800.0},
      {"Odd", {3}, true},
      {"Odd", {4.0}, false},
      // Unit conversions with a truncated mode.
      {"um_Area", {3, 1.9}, 30000.0},
      {"um_Volume", {2, 1}, 2000000.0},
      {"um_Volume", {2, -7}, 2000000.0},
      {"um_Volume", {2, 9}, 0.002},
      {"um_Density", {1000, 1}, 1.0},
      {"um_Density", {1, 2}, 1000.0},
      {"um_Preasure", {9.81, 1}, 1.0},
      {"force2mass", {1000, 1000, 1}, 6.672e-11 * 1000 * 1000},
      {"force2mass", {1, 1, -2}, 0},
      {"Min", {1.5, 2.7}, 1.5},
      {"Max", {-0.25, -0.5}, -0.25},
      {"Sign", {0.00001}, 1},
      {"Sign", {0}, 0},
      {"GradToRad", {200}, std::numbers::pi},
      {"Log10", {1000}, 3.0},
      {"LogN", {2, 8}, 3.0},
      {"Power", {0, 0}, 1.0},
      {"RandomN", {1}, 0.0},
      {"RandomN", {0.5}, 0.0},
      // File names split at '\', '/' and the drive colon.
      {"ExtractFilePath", {"c:\\a\\b.txt"}, "c:\\a\\"},
      {"ExtractFilePath", {"name.txt"}, ""},
      {"ExtractFileName", {"/tmp/x/y.pas"}, "y.pas"},
      {"ExtractFileExt", {"c:\\dir.x\\name"}, ""},
      {"ExtractFileExt", {"a/b.tar.gz"}, ".gz"},
      {"UnAssigned", {}, Variant()},
      // Regular expressions over CP1251 bytes; the replacement is literal.
      {"RegExpr_Exec", {"a+b", "xaab"}, true},
      {"RegExpr_Exec", {"^b", "ab"}, false},
      {"RegExpr_Exec", {"\xC0+\xFF", "x\xC0\xC0\xFF"}, true},
      {"RegExpr_Replace", {"a+", "caaat", "$1"}, "c$1t"},
      {"RegExpr_Replace", {"[0-9]", "a1b22", "#"}, "a#b##"},
      {"RegExpr_Replace", {"z", "abc", "#"}, "abc"},
  };
  // The arguments are copied because a routine may write back into them. The label carries the
  // case's index in the table.
  for (const auto& c : cases) {
    std::vector<Variant> args = c.args;
    std::string what = std::string(c.name) + " #" + std::to_string(&c - cases);
    // A thrown exception is recorded as a failure for this case only, so the remaining cases still
    // run.
    try {
      expectValue(callAs(c.name, args), c.result, what);
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << e.what();
    }
  }
}

TEST(Dispatcher, BadArgumentsAndDomainErrorsAreRunTimeErrors) {
  // Each of these passes a value of the wrong kind, for example "x" where an integer index is
  // expected or null where a text is expected.
  const std::pair<std::string_view, std::vector<Variant>> typeErrors[] = {
      {"Get_WordFromString", {",", "a", "x"}},
      {"AllTrim", {Variant::null()}},
      // A forced text accepts only a text: a number there is a conversion error.
      {"List_Sort", {1, "", 0, 0}},
      {"GetListDrives", {true, false, 0, false}},
      {"kvStrToInt", {"1", "many"}},
  };
  // The message must name the routine, the word "argument" and the variant conversion error.
  for (const auto& [name, args] : typeErrors) {
    const std::string msg = errorOf(name, args);
    EXPECT_THAT(msg, HasSubstr(std::string(name) + ": argument ")) << name;
    EXPECT_THAT(msg, HasSubstr("Invalid variant type conversion")) << name;
  }
  // Arguments are numbered from 1: List_Sort's first value is argument 1, and kvStrToInt's "many"
  // is argument 2.
  EXPECT_THAT(errorOf("List_Sort", {1, "", 0, 0}), HasSubstr("argument 1"));
  EXPECT_THAT(errorOf("kvStrToInt", {"1", "many"}), HasSubstr("argument 2"));

  // Log10 of 0 is a division by zero, while Log10 of a negative number is an invalid operation.
  const std::pair<std::vector<Variant>, std::string_view> domain[] = {
      {{0}, "Floating point division by zero"},
      {{-1}, "Invalid floating point operation"},
  };
  for (const auto& [args, msg] : domain) EXPECT_EQ(errorOf("Log10", args), msg);
  EXPECT_EQ(errorOf("ArcSin", {2}), "Invalid floating point operation");
  // A negative base with a fractional exponent has no real result.
  EXPECT_EQ(errorOf("Power", {-8, 1.0 / 3}), "Invalid floating point operation");
  // 0 to the power -1 is 1 / 0.
  EXPECT_EQ(errorOf("IntPower", {0, -1}), "Floating point division by zero");
  EXPECT_EQ(errorOf("ArcTanh", {1}), "Floating point division by zero");
  // A negative count read as an unsigned number overflows at step 171.
  EXPECT_EQ(errorOf("Factorial", {-1}), "Floating point overflow");
  // 170! is about 7.3e306, the largest that fits a double, so step 171 overflows.
  EXPECT_EQ(errorOf("Factorial", {171}), "Floating point overflow");
  EXPECT_THAT(errorOf("RegExpr_Exec", {"(a", "a"}), HasSubstr("RegExpr: "));
  EXPECT_THAT(errorOf("RegExpr_Replace", {"a", 12, "b"}), HasSubstr("argument 2"));
  // The library's own error reaches the script as a run-time error.
  EXPECT_EQ(errorOf("RomanToDec", {"XQ"}), "Invalid character: Q");
  // Fewer values than parameters: nothing is read past the array.
  EXPECT_THAT(errorOf("Get_WordFromString", {",", "a"}), HasSubstr("3 arguments expected"));
}

// DeleteStr counts positions from 1. Index 2 with count 3 removes "bcd", leaving "aef". Index 0 or
// a position past the end changes nothing, and a count running past the end stops at the end.
// InsertStr puts X at the front for positions 1 or below and at the end for positions past the
// length.
TEST(Dispatcher, WritesByReferenceParametersBack) {
  struct Case {
    std::string_view name;
    std::vector<Variant> args;
    std::size_t refIndex;
    std::string after;
  };
  const Case cases[] = {
      {"DeleteStr", {"abcdef", 2, 3}, 0, "aef"},    {"DeleteStr", {"abcdef", 0, 3}, 0, "abcdef"},
      {"DeleteStr", {"abcdef", 7, 1}, 0, "abcdef"}, {"DeleteStr", {"abcdef", 5, 99}, 0, "abcd"},
      {"InsertStr", {"X", "ab", 1}, 1, "Xab"},      {"InsertStr", {"X", "ab", -3}, 1, "Xab"},
      {"InsertStr", {"X", "ab", 3}, 1, "abX"},      {"InsertStr", {"X", "ab", 99}, 1, "abX"},
  };
  for (const auto& c : cases) {
    std::vector<Variant> args = c.args;
    // Both routines are procedures, so the call itself returns the integer 0.
    const Variant result = callAs(c.name, args);
    expectValue(result, Variant(0), std::string(c.name) + " result");
    // refIndex names the by-reference argument that must hold the new text.
    EXPECT_EQ(args[c.refIndex].toString(), c.after) << c.name << " " << c.args[1].toString();
  }

  // Through the engine's parameter array, as the call event receives it.
  Variant params = Variant::arrayOf({Variant("abcdef"), Variant(1), Variant(2)});
  ScriptDispatcher d;
  // Here the parameters come as one array Variant. DELETESTR("abcdef", 1, 2) removes "ab" in
  // place, and the value parameter at element 1 stays 1.
  d.DispatchScriptCall("DELETESTR", params);
  EXPECT_EQ(params.getElement(0).toString(), "cdef");
  EXPECT_EQ(params.getElement(1).toInt(), 1);
}

TEST(Dispatcher, ListsTravelAsHandles) {
  auto& table = HandleTable::instance();
  // The singleton table owns the list, and id is the handle that scripts pass around.
  const auto id = table.add(std::make_unique<LineList>());
  auto* list = table.get<LineList>(id);
  ASSERT_NE(list, nullptr);

  // The quoted SDF splits into two lines, with the comma inside the quotes kept. The call returns
  // the line count 2.
  expectValue(callAs("Convert_SDF_to_List", {",", "\"b\",\"a,c\"", id}), Variant(2), "SDF");
  EXPECT_THAT(list->lines(), ::testing::ElementsAre("b", "a,c"));
  // List positions count from 1, so 2 is the second line.
  EXPECT_EQ(callAs("Get_Value_from_List", {2, id}).toString(), "a,c");
  // An empty UnChars is a blank; the empty option text sorts as text.
  expectValue(callAs("List_Sort", {"", "", 0, id}), Variant(0), "procedure result");
  EXPECT_THAT(list->lines(), ::testing::ElementsAre("a,c", "b"));
  // An id that names nothing is no list: the neutral result.
  EXPECT_EQ(callAs("Get_Value_from_List", {1, 999999}).toString(), "");
  expectValue(callAs("Convert_SDF_to_List", {",", "x", 0}), Variant(0), "nil list");

  // List_Clear frees the list and removes its id from the table.
  callAs("List_Clear", {id});
  EXPECT_EQ(table.find(id), nullptr);
}

// The number of parameters a prototype declares.
int declaredParameterCount(std::string_view proto) {
  // Counts parameter names between the first '(' and the ')' that follows it. Only words seen
  // before a ':' count, and a ';' starts the next group. A prototype with no '(' has 0 parameters.
  const auto open = proto.find('(');
  if (open == std::string_view::npos) return 0;
  const auto close = proto.find(')', open);
  int count = 0;
  bool inName = false;
  bool afterColon = false;
  // Trace of "(a, b: Integer; var c: string)": a and b count, Integer follows ':', then var and c
  // count after ';'. That gives 4, and the modifier loop below takes one away for "var ", leaving
  // 3.
  for (char c : proto.substr(open + 1, close - open - 1)) {
    if (c == ':') afterColon = true;
    if (c == ';') afterColon = false;
    const bool word = std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    if (!afterColon && word && !inName) ++count;
    inName = word;
  }
  // Modifiers are words too.
  for (std::string_view m : {"var ", "Var ", "const "})
    for (auto p = proto.find(m, open); p < close; p = proto.find(m, p + 1)) --count;
  return count;
}

// Routines without an implementation have a null call and are skipped. For the others, the arity
// the dispatcher checks must equal the prototype's parameter count.
TEST(Dispatcher, WiredRoutinesReadExactlyTheirDeclaredParameters) {
  for (const auto& f : scriptFunctions()) {
    const Binding b = ScriptDispatcher::bindingOf(f.name);
    if (b.call) {
      EXPECT_EQ(b.arity, declaredParameterCount(f.prototype)) << f.prototype;
    }
  }
}

// Routines carried out so far. This list only grows.
TEST(Dispatcher, WiredRoutines) {
  const std::string_view wired[] = {
      // String basics.
      "LTrim",
      "RTrim",
      "AllTrim",
      "LTrimSep",
      "RTrimSep",
      "AllTrimSep",
      "Delete_Chars_From_String",
      "UpCaseCyrLatStr",
      "ReverseString",
      "Get_WordFromString",
      "Get_CountWordInString",
      "Append_Char_to_String",
      "Move_Text_in_String",
      // Conversions and lists.
      "Convert_SDF_to_List",
      "Convert_List_to_SDF",
      "Get_ParamValue_from_String",
      "Get_ParamName_from_String",
      "Get_Value_from_List",
      "Get_from_Clipboard_to_List",
      "Put_to_Clipboard_from_List",
      "Clear_Clipboard_If_Text",
      "kvStrToInt",
      "kvStrToReal",
      "kvStrToExtended",
      "kvStrToCardinal",
      "kvStrToBoolean",
      "kvRealToStr",
      "kvBooleanToStr",
      "Int10_to_Another",
      "IntAnother_to_10",
      "RomanToDec",
      "DecToRoman",
      "List_Clear",
      "List_Sort",
      // Dates.
      "IsNumber",
      "IsDate",
      "NormalDateString",
      "Get_IDDate",
      "IDDate_to_StringDate",
      "GetPred_Date",
      "GetNext_Date",
      "Get_Days_between_Dates",
      // Files, directories, drives, INI files.
      "SelectFile_Open",
      "SelectFile_Save",
      "SelectDir",
      "PutToINI_StringParamW",
      "GetFromINI_StringParamDef",
      "GetFileAttr",
      "SetFileAttr",
      "kvCreateFile",
      "CopyFile",
      "RenameFile",
      "MoveFile",
      "GetUniFileName",
      "GetFileSize",
      "GetFilesMaskSize",
      "GetFilesListSize",
      "GetListFiles",
      "GetCountFiles",
      "GetWindowsDirectory",
      "DirExist",
      "CreateDir",
      "GetListDirs",
      "GetListDrives",
      "ThisDiskIsReadOnly",
      "GetDiskSize",
      "GetDiskFree",
      "DiskExist",
      // Unit conversions and mathematics.
      "Log10",
      "Log2",
      "LogN",
      "IntPower",
      "Power",
      "Hypot",
      "sqr",
      "ArcCos",
      "ArcSin",
      "DegToRad",
      "RadToDeg",
      "GradToRad",
      "RadToGrad",
      "Min",
      "Max",
      "RandomN",
      "force2mass",
      "um_Density",
      "um_Volume",
      "um_Area",
      "um_Preasure",
      "um_Preasure10",
      "Cosh",
      "Sinh",
      "Tanh",
      "ArcCosh",
      "ArcSinh",
      "ArcTanh",
      "Sign",
      "Factorial",
      "Odd",
      // Other functions of the dispatcher.
      "DeleteStr",
      "InsertStr",
      "FileExists",
      "ExtractFilePath",
      "ExtractFileName",
      "ExtractFileExt",
      "UnAssigned",
      "RegExpr_Exec",
      "RegExpr_Replace",
      // Shown by the main window's message box.
      "MessageDlg",
      // Dynamic-library slots.
      "SYS_LoadDLL",
      "SYS_CallProcDLL",
      "SYS_CallFuncDLL",
      "SYS_ProcFuncDLL_GetResult",
      "SYS_UnLoadDLL",
      // The served script's items.
      "fs_GetListVars",
      "fs_GetVarNamesString",
      "fs_GetVarCount",
      "fs_GetListConsts",
      "fs_GetConstNamesString",
      "fs_GetConstCount",
      "fs_GetList",
      "fs_GetCount",
      "fs_GetVal",
      "fs_GetName",
      "fs_GetIndex",
      "fs_GetNamesString",
      // Database helpers and SQL builders.
      "DB_GetFieldValue",
      "DB_GetRecValue",
      "DB_GroupBy",
      "DB_OrderBy",
      "DB_GetFieldNames",
      "DB_ExecSQL",
      "Query_Clear",
      "Table_Clear",
      "DB_RecordCount",
      "DB_TField_Attr_Assign",
      "DB_TField_Create",
      "DB_GetAliasBDE5_Info",
      "DB_TFieldType_to_String",
      "DB_String_to_TFieldType",
      "DB_TFieldType_to_Integer",
      "DB_GetFieldType",
      "DB_PutFieldValue",
      "DB_PutMemoFieldValue",
      "DB_UpdateRecValue",
      "DB_InsertRecValue",
      "DB_DeleteRecords",
      // Query results.
      "DB_SQL_Open_to_Variant",
      "DB_SQL_Open_to_SDF",
      "DB_SQL_Open_to_PHP",
      "Query_View",
      "DB_Table_Edit",
      "DB_SQL_ExportTo",
      // Viewers and string grids.
      "List_View",
      "Sel_from_List",
      "Text_View",
      "StringGrid_View",
      "StringGrid_Row",
      "StringGrid_Col",
      "StringGrid_Cells_Put",
      "StringGrid_Cells_Get",
      "StringGrid_Clear",
      "StringGrid_AutoResize",
      "fs_Create_StringGrid",
      // Network, shell and system.
      "NET_GetThisCompName",
      "NET_GetUserName",
      "NET_SetConnect",
      "NET_DisConnect",
      "NET_OpenDialogConnect",
      "NET_OpenDialogDisconnect",
      "NET_SendMSG",
      "NET_YesNetCard",
      "NET_YesConnectToInternet",
      "NET_DownloadFileFromInternet",
      "DOC_OpenHTML",
      "DOC_Open",
      "EXE_Open",
      "SYS_SetKeyboardLayout",
      "SYS_BlockInputDevice",
      "SYS_LockWorkStation",
      "SYS_Get_hWND_Window",
      "SYS_ShowWindow",
      // Sound, encodings and scramblers.
      "PlaySound",
      "PlayWAVfromFile",
      "PlayMIDIfromFile",
      "MD5",
      "Base64_Encode",
      "Base64_Decode",
      "XOR_EncodeDecode",
      "Spec_EncodeDecode",
      "GarbageInText",
      // The desktop.
      "MessageBeep",
      "SYS_ScreenWidth",
      "SYS_ScreenHeight",
      "SYS_FindComponent",
      // The message window.
      "Application_ProcessMessages",
      "Message_DeleteAllFromWindow",
      "Msg_ClearAll",
      "Message_AddToWindow",
      "Msg_Writeln",
      "Message_InsertToWindow",
      "Message_DeleteFromWindow",
      "Message_ChangeInWindow",
      "Message_GetFromWindow",
      "Message_GoToInWindow",
      "Message_CountInWindow",
      "Message_WhereInWindow",
      "Message_Window_LoadFromFile",
      "Message_Window_SaveToFile",
      // The 1C:Enterprise bridge.
      "ConnectTo_1Cv7",
      "DisconnectFrom_1Cv7",
      "FindAndShow_1Cv7",
      "CreateObject_1Cv7",
      "DestroyObject_1Cv7",
      "GetProperty_1Cv7",
      "Get_Count_SbCnts_1Cv7",
      "Get_Count_Consts_1Cv7",
      "Get_Count_Regs_1Cv7",
      "Get_Count_TypeDocs_1Cv7",
      "Get_Regs_to_List_1Cv7",
      "Get_SbCnts_to_List_1Cv7",
      "Get_TypeDocs_to_List_1Cv7",
      "Get_Consts_to_List_1Cv7",
      "Get_CountAttrOfReg_1Cv7",
      "Get_CountMeasureOfReg_1Cv7",
      "Get_CountResOfReg_1Cv7",
      "Get_AttrOfReg_to_List_1Cv7",
      "Get_MeasureOfReg_to_List_1Cv7",
      "Get_ResOfReg_to_List_1Cv7",
      "Get_AttrCommonOfDocs_to_List_1Cv7",
      "Get_AttrHeadOfDoc_to_List_1Cv7",
      "Get_AttrTableOfDoc_to_List_1Cv7",
      "Get_AttrOfDoc_to_List_1Cv7",
      "Get_CountAttrCommonOfDocs_1Cv7",
      "Get_CountAttrHeadOfDoc_1Cv7",
      "Get_CountAttrTableOfDoc_1Cv7",
      "Get_CountAttrOfDoc_1Cv7",
      "Get_CountAttrOfSbcnt_1Cv7",
      "Get_AttrOfSbcnt_to_List_1Cv7",
      "Get_InfoAttrOfSbcnt_to_List_1Cv7",
      "Get_InfoSbcnt_to_List_1Cv7",
      "ConnectTo_1Cv8",
      "ConnectTo_1Cv8_COM",
      "DisconnectFrom_1Cv8",
      // The Rational Rose bridge.
      "RRose_Open",
      "RRose_Close",
      "RRose_Model_Get",
      "RRose_Model_Load",
      "RRose_Model_Reset_ReadOnly",
      "RRose_Model_Set_ReadOnly",
      "RRose_Classes_List_Get",
      "RRose_Packages_List_Get",
      "RRose_Categories_List_Get",
      // Numeric methods, variant helpers and the controls.
      "RandomGauss",
      "RandomExponent",
      "RandomGamma",
      "RandomPascal",
      "RandomBinom",
      "RandomGipgeo",
      "kvRoundExtended",
      "kvCompareTwoExtended",
      "kvCompareTwoExtended_Ext",
      "Interpol_Line",
      "Regress_Line",
      "Regress_Square",
      "Get_Value_with_Convolution",
      "Treat_Signal_with_Convolution",
      "UnAssignedVariant",
      "Get_Size_ArrayVariant",
      "fs_Create_RadioGroup",
      // The spreadsheet bridge, the Jet workbook files and the import dialog.
      "ConnectToExcel",
      "Excel_Open",
      "Excel_GetList",
      "Excel_OpenFile",
      "Excel_SelectFile",
      "Excel_SaveFile",
      "JetOLEDB40_Create_to_Excel",
      "JetOLEDB40_Close",
      "JetOLEDB40_Insert_in_Excel",
      "Excel_GetCoordLastCellInList",
      "Excel_GetNameList",
      "Excel_PutValue_to_Cell",
      "Excel_GetValue_from_Cell",
      "Excel_PutPicture_to_Cell",
      "Excel_SetBkColor_to_Cell",
      "Excel_SetColWidth_to_Cell",
      "Excel_SetRowHeight_to_Cell",
      "Excel_Column_Autofit",
      "Excel_Columns_Autofit",
      "Excel_SetBorder1_to_Cell",
      "Excel_GetBorder1_LineStyle_in_Cell",
      "Excel_SetOrientation_to_Cell",
      "Excel_GetRow_to_Strings",
      "Excel_GetCells_to_Variant",
      "Excel_PutCells_from_Variant",
      "Excel_TreeViewToExcel",
      "YesLinkToOLE",
  };
  for (auto name : wired) EXPECT_TRUE(ScriptDispatcher::isWired(name)) << name;
  // More routines may be wired than this list names, but never fewer.
  EXPECT_GE(ScriptDispatcher::wiredFunctions().size(), std::size(wired));
}

}  // namespace
}  // namespace kv::app

namespace kv::app {
namespace {

// A scratch directory for the file functions.
class DispatcherFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name combines the process id and the test name, so parallel processes and
    // separate tests each get their own.
    dir_ = std::filesystem::temp_directory_path() /
           ("kv_dispatch_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // The directory and everything the test made in it are removed even when the test fails.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// Both the leading tab and the trailing " \r\n" must be stripped before the file is made.
TEST_F(DispatcherFiles, FileFunctionsTrimNamesAndWriteAttributesBack) {
  const std::string f = path("a.txt");
  // The name is trimmed of control characters before the file is made.
  expectValue(callAs("kvCreateFile", {"\t" + f + " \r\n"}), Variant(true), "create");
  ASSERT_TRUE(std::filesystem::exists(f));
  expectValue(callAs("FileExists", {f}), Variant(true), "exists");
  // FileExists is true only for files, so a directory gives false.
  expectValue(callAs("FileExists", {dir_.string()}), Variant(false), "a directory is no file");

  // A is written back whatever the script's variable held before.
  std::vector<Variant> args{Variant(" " + f), Variant::null()};
  // The result is false when the file has no attribute bits set. A comes back as 0 even though it
  // held null before the call.
  expectValue(callAs("GetFileAttr", args), Variant(false), "no attribute bits");
  expectValue(args[1], Variant(0), "A of a plain file");
  // Removing owner write permission is what makes the file read-only, so GetFileAttr reports bit 1
  // and true.
  std::filesystem::permissions(f, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  args = {Variant(f), Variant()};
  expectValue(callAs("GetFileAttr", args), Variant(true), "read-only");
  expectValue(args[1], Variant(1), "A holds faReadOnly");
  // ThisDiskIsReadOnly is true while the path cannot be written and false once write permission is
  // back.
  expectValue(callAs("ThisDiskIsReadOnly", {f}), Variant(true), "negated write guard");
  std::filesystem::permissions(f, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  expectValue(callAs("ThisDiskIsReadOnly", {f}), Variant(false), "writable again");

  // 64-bit sizes come back as floating values.
  writeFileBytes(osPath(f), "12345");
  // The size arrives as the floating 5.0, not the integer 5, so expectValue's type check matters
  // here.
  expectValue(callAs("GetFileSize", {f}), Variant(5.0), "size");
  expectValue(callAs("CopyFile", {f, path("b.txt")}), Variant(true), "copy");
  // After the copy, both a.txt and b.txt match the mask.
  expectValue(callAs("GetCountFiles", {path("*.txt")}), Variant(2), "count");
}

// The value is stored trimmed of its blanks. The default is trimmed as well when the key is
// missing.
TEST_F(DispatcherFiles, IniValuesAreBlankTrimmedAndProceduresGiveZero) {
  const std::string ini = path("s.ini");
  expectValue(callAs("PutToINI_StringParamW", {ini, "Top", "Key", "  value  "}), Variant(0),
              "procedure result");
  EXPECT_EQ(callAs("GetFromINI_StringParamDef", {ini, "Top", "Key", "def"}).toString(), "value");
  EXPECT_EQ(callAs("GetFromINI_StringParamDef", {ini, "Top", "Missing", " def "}).toString(),
            "def");
}

}  // namespace
}  // namespace kv::app

namespace kv::app {
namespace {

// A message box that records what it was asked to show and presses its first button (the
// close box when it has none).
class RecordingDispatcher : public ScriptDispatcher {
 public:
  // Stores the request so the test can inspect it. It answers with the modal result of the first
  // button, or kModalCancel when no button was asked for.
  int showMessageBox(const MessageBoxRequest& request) override {
    last = request;
    return request.buttons.empty() ? kModalCancel : modalResultOf(request.buttons.front());
  }
  MessageBoxRequest last;
};

TEST(MessageDlg, MapsKindsAndButtonsAndAnswersTheModalResult) {
  using B = MessageButton;
  using K = MessageKind;
  struct Case {
    Variant msg;
    int dlgType;
    int buttons;
    K kind;
    std::vector<B> shown;
    int result;
  };
  // dlgType 0 gives Warning, 1 Error, 2 Information, 3 Confirmation and 4 Custom; other values
  // such as 7 or -1 give Information. Button codes 2, 5, 0, 9 and 10 show OK, Retry, Yes, YesToAll
  // and Help. 400, 500 and 1500 show Yes/No/Cancel, OK/Cancel and Abort/Retry/Ignore, and 600
  // shows none. The result is the first button's value: OK 1, Abort 3, Retry 4, Yes 6 and YesToAll
  // 10.
  const Case cases[] = {
      {"x", 7, 2, K::Information, {B::OK}, 1},
      {"x", 0, 5, K::Warning, {B::Retry}, 4},
      {"x", 2, 600, K::Information, {}, kModalCancel},
      {"x", 1, 0, K::Error, {B::Yes}, 6},
      {"x", 3, 400, K::Confirmation, {B::Yes, B::No, B::Cancel}, 6},
      {"x", 4, 500, K::Custom, {B::OK, B::Cancel}, 1},
      {"x", -1, 1500, K::Information, {B::Abort, B::Retry, B::Ignore}, 3},
      // 2 + 3 is no set: 5 is Retry.
      {"x", 2, 2 + 3, K::Information, {B::Retry}, 4},
      {"x", 2, 10, K::Information, {B::Help}, kModalNone},
      {"x", 2, 9, K::Information, {B::YesToAll}, 10},
      // The text is blank-trimmed, and a number shows as its text.
      {"  two words  ", 2, 2, K::Information, {B::OK}, 1},
      {42, 2, 2, K::Information, {B::OK}, 1},
  };
  for (const auto& c : cases) {
    // A fresh dispatcher for each case ensures last describes this call only.
    RecordingDispatcher d;
    std::vector<Variant> args{c.msg, c.dlgType, c.buttons};
    const Variant r = d.call("MESSAGEDLG", args);
    EXPECT_EQ(r.toInt(), c.result) << c.dlgType << "/" << c.buttons;
    EXPECT_EQ(d.last.kind, c.kind) << c.dlgType;
    EXPECT_EQ(d.last.buttons, c.shown) << c.buttons;
  }
  RecordingDispatcher d;
  std::vector<Variant> args{Variant("  two words  "), Variant(2), Variant(2)};
  d.call("MESSAGEDLG", args);
  // The text itself is checked separately: the blanks around it are removed.
  EXPECT_EQ(d.last.text, "two words");
}

}  // namespace
}  // namespace kv::app

namespace kv::app {
namespace {

TEST(DllSlots, LoadCallAndReadBack) {
  // One dispatcher serves every step, because a slot loaded by one call is used by the calls that
  // follow.
  ScriptDispatcher d;
  auto call = [&d](std::string_view name, std::vector<Variant> args) {
    return d.call(cp1251::upperAscii(name), args);
  };
  const std::string dll = KVORAN_TEST_DLL;
  // Slots are 0..2; an empty or unloadable name loads nothing.
  expectValue(call("SYS_LoadDLL", {3, dll}), Variant(false), "slot 3");
  expectValue(call("SYS_LoadDLL", {0, "  "}), Variant(false), "empty name");
  expectValue(call("SYS_LoadDLL", {0, "/no/such/lib.so"}), Variant(false), "missing library");
  // The name is trimmed before loading, and the library goes into slot 1.
  expectValue(call("SYS_LoadDLL", {1, " " + dll + "\t"}), Variant(true), "trimmed name");

  // The script's Params is not changed; the value the entry point left is read back.
  std::vector<Variant> args{Variant(1), Variant("kv_inc"), Variant(41)};
  expectValue(d.call("SYS_CALLPROCDLL", args), Variant(true), "proc");
  expectValue(args[2], Variant(41), "Params untouched");
  // kv_inc leaves no array, so reading index 0 gives an empty value.
  expectValue(call("SYS_ProcFuncDLL_GetResult", {0}), Variant(), "not an array");

  // kv_three leaves a three-element array. Indexes start at 0, and 3 or -1 give an empty value.
  expectValue(call("SYS_CallProcDLL", {1, "kv_three", Variant()}), Variant(true), "array");
  expectValue(call("SYS_ProcFuncDLL_GetResult", {0}), Variant(10), "first");
  expectValue(call("SYS_ProcFuncDLL_GetResult", {1}), Variant("twenty"), "second");
  expectValue(call("SYS_ProcFuncDLL_GetResult", {2}), Variant(30.5), "third");
  expectValue(call("SYS_ProcFuncDLL_GetResult", {3}), Variant(), "past the end");
  expectValue(call("SYS_ProcFuncDLL_GetResult", {-1}), Variant(), "before the start");

  // A function call returns the entry point's result: 21 becomes 42.
  expectValue(call("SYS_CallFuncDLL", {1, "kv_twice", 21}), Variant(42), "function");
  // An entry point that is not there is never called.
  expectValue(call("SYS_CallProcDLL", {1, "no_such_entry", 0}), Variant(false), "no entry");
  // A failed call also clears the array left by the earlier call.
  expectValue(call("SYS_ProcFuncDLL_GetResult", {0}), Variant(), "cleared by the call");
  // Variables the library exports are found by the loader but are no entry points.
  expectValue(call("SYS_CallProcDLL", {1, "kv_counter", 0}), Variant(false), "data symbol");
  expectValue(call("SYS_CallFuncDLL", {1, "kv_text", 0}), Variant(), "constant data symbol");
  // The name is 8 bytes with a NUL inside. It must be refused rather than cut short to "kv_inc".
  expectValue(call("SYS_CallProcDLL", {1, std::string("kv_inc\0x", 8), 0}), Variant(false),
              "name with NUL");
  // Slot 0 was never loaded, because both earlier loads into it failed.
  expectValue(call("SYS_CallFuncDLL", {0, "kv_twice", 1}), Variant(), "empty slot");
  expectValue(call("SYS_CallFuncDLL", {7, "kv_twice", 1}), Variant(), "bad slot");

  expectValue(call("SYS_UnLoadDLL", {1}), Variant(true), "unload");
  // Unloading an empty slot still reports true, while an index outside 0 to 2 reports false.
  expectValue(call("SYS_UnLoadDLL", {1}), Variant(true), "unload an empty slot");
  expectValue(call("SYS_UnLoadDLL", {-1}), Variant(false), "bad slot");
  // Once slot 1 is unloaded, its entry points can no longer be called.
  expectValue(call("SYS_CallFuncDLL", {1, "kv_twice", 1}), Variant(), "after unloading");
}

TEST(RandomN, DrawsFromTheEngineGeneratorThatRandomUses) {
  // Random and RandomN advance one sequence: the same seed gives the same draws.
  kv::RandSeed() = 12345;
  const double first = kv::NextRandom();
  const double second = kv::NextRandom();
  const double third = kv::NextRandom();
  kv::RandSeed() = 12345;
  // The draw is scaled by the argument and truncated toward zero, so a negative argument gives a
  // result of 0 or below.
  EXPECT_EQ(callAs("RandomN", {1000}).toDouble(), std::trunc(1000 * first));
  EXPECT_EQ(callAs("RandomN", {-1000}).toDouble(), std::trunc(-1000 * second));
  // Each RandomN call uses exactly one draw, so the next plain draw is the third one.
  EXPECT_EQ(kv::NextRandom(), third);
  for (int i = 0; i < 200; ++i) {
    const double r = callAs("RandomN", {-3}).toDouble();
    EXPECT_TRUE(r > -3 && r <= 0) << r;
    // The test expects each draw to lie in [0, 1). Truncating it times 1 is then always 0, and
    // times -3 it falls in (-3, 0].
    EXPECT_EQ(callAs("RandomN", {1}).toDouble(), 0.0);
  }
}

}  // namespace
}  // namespace kv::app
