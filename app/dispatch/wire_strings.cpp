// Trims, words, case folding, conversions of numbers and texts, line lists and the clipboard.
#include "app/dispatch/binding_table.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"

namespace kv::app {

using namespace args;

void wireStringFunctions(BindingTable& t) {
  // Routines taken with the ordinary conversions of their parameters; separator texts
  // arrive as character sets.
  t.add("LTrim", bindFn<&lib::LTrim>());
  t.add("RTrim", bindFn<&lib::RTrim>());
  t.add("AllTrim", bindFn<&lib::AllTrim>());
  t.add("LTrimSep", bindFn<&lib::LTrimSep>());
  t.add("RTrimSep", bindFn<&lib::RTrimSep>());
  t.add("AllTrimSep", bindFn<&lib::AllTrimSep>());
  t.add("Delete_Chars_From_String", bindFn<&lib::Delete_Chars_From_String>());
  t.add("UpCaseCyrLatStr", bindFn<&lib::UpCaseCyrLatStr>());
  t.add("ReverseString", bindFn<&lib::ReverseString>());
  t.add("Get_WordFromString", bindFn<&lib::Get_WordFromString>());
  t.add("Get_CountWordInString", bindFn<&lib::Get_CountWordInString>());
  t.add("Convert_SDF_to_List", bindFn<&lib::Convert_SDF_to_List>());
  t.add("Convert_List_to_SDF", bindFn<&lib::Convert_List_to_SDF>());
  t.add("Get_ParamValue_from_String", bindFn<&lib::Get_ParamValue_from_String>());
  t.add("Get_ParamName_from_String", bindFn<&lib::Get_ParamName_from_String>());
  t.add("Get_Value_from_List", bindFn<&lib::Get_Value_from_List>());
  t.add("Get_from_Clipboard_to_List", bindFn<&lib::Get_from_Clipboard_to_List>());
  t.add("Put_to_Clipboard_from_List", bindFn<&lib::Put_to_Clipboard_from_List>());
  t.add("Clear_Clipboard_If_Text", bindFn<&lib::Clear_Clipboard_If_Text>());
  t.add("kvStrToBoolean", bindFn<&lib::kvStrToBoolean>());
  t.add("kvRealToStr", bindFn<&lib::kvRealToStr>());
  t.add("kvBooleanToStr", bindFn<&lib::kvBooleanToStr>());
  t.add("Int10_to_Another", bindFn<&lib::Int10_to_Another>());
  t.add("IntAnother_to_10", bindFn<&lib::IntAnother_to_10>());
  t.add("List_Clear", bindFn<&lib::List_Clear>());

  // The script's NrMode is mapped to the routine's mode byte.
  t.add("Append_Char_to_String",
        bind([](std::uint8_t CodeChar, std::string_view S, int CountChar, int NrMode) {
          return lib::Append_Char_to_String(CodeChar, S, CountChar,
                                            lib::AppendCharModeOfNrMode(NrMode));
        }));
  t.add("Move_Text_in_String", bind([](std::string_view S, int CountChar, int NrMode) {
          return lib::Move_Text_in_String(S, CountChar, lib::MoveTextModeOfNrMode(NrMode));
        }));

  // Number readers take their text trimmed.
  t.add("kvStrToInt", bindWith<&lib::kvStrToInt, Trimmed, int>());
  t.add("kvStrToCardinal", bindWith<&lib::kvStrToCardinal, Trimmed, std::uint32_t>());
  t.add("kvStrToReal", bindWith<&lib::kvStrToReal, Trimmed, double>());
  t.add("kvStrToExtended", bindWith<&lib::kvStrToExtended, Trimmed, long double>());

  t.add("RomanToDec", bindWith<&lib::RomanToDec, BlankTrimmed>());
  t.add("DecToRoman", bind([](std::uint32_t num) { return lib::AllTrim(lib::DecToRoman(num)); }));

  // Options is a number set; UnChars a character set where the empty text means a blank.
  t.add("List_Sort",
        bind([](ForcedText Options, ForcedText UnChars, int NumWord, lib::ListId List) {
          lib::List_Sort(
              lib::Convert_String_to_ByteSet(Options),
              lib::Convert_String_to_CharSet(UnChars.empty() ? std::string_view(" ") : UnChars),
              NumWord, List);
        }));
}

}  // namespace kv::app
