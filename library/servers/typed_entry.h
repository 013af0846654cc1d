// Text entered into a cell as a spreadsheet takes what a user types: a leading apostrophe
// keeps the rest as text (the apostrophe is not part of the value); a number with ',' or '.'
// as its decimal separator becomes a number; a date dd.mm.yyyy with an optional time
// hh:mm[:ss] becomes a date; the empty text clears the cell; anything else stays text as
// given. Numbers and dates may have blanks around them.
//
//   enterAsTyped("12,5");          // Number 12.5
//   enterAsTyped("'007");          // Text "007"
//   enterAsTyped("01.02.2024");    // Date, the day count of 1 February 2024
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sheets/workbook.h"

namespace kv::lib::servers {

enum class EntryKind : std::uint8_t { Empty, Number, Date, Text };

struct TypedEntry {
  EntryKind kind = EntryKind::Empty;
  double number = 0;  // Number: the value; Date: days from 30.12.1899, time as the fraction
  std::string text;   // Text: the text without a leading apostrophe
};

// The bytes are taken as they are (CP1251 or UTF-8 alike): only ASCII decides the kind.
TypedEntry enterAsTyped(std::string_view text);

// The value a cell of the store takes for a text typed into it (UTF-8, as the store holds
// texts): what a text written to Value becomes; Empty clears the cell.
sheets::Value typedValue(std::string_view utf8);

// The number of a text that is a number as typed (sign, digits, one ',' or '.', an exponent),
// or false. Blanks around it are allowed; a value that is not finite is no number.
bool typedNumber(std::string_view text, double& value);

// The day count of a date d.m.yyyy (one or two digits for day and month, years 1900..9999)
// with an optional time h:mm or h:mm:ss after blanks, or false.
bool typedDate(std::string_view text, double& value);

}  // namespace kv::lib::servers
