// Date texts of the library: day, month and year joined by separators ("dd.mm.yyyy" or
// "dd.mm.yy"), and IDDate, the integer year * 10000 + month * 100 + day. Plain calendar
// arithmetic; no date type of the platform is involved. Texts are CP1251.
#pragma once

#include <string>

namespace kv::lib {

// A valid date text: "dd?mm?yyyy" or "dd?mm?yy" (the separators at positions 3 and 6 are not
// examined) of an existing day in the years 1583..3100.
bool IsDate(const std::string& Sx);
// The date text with "." as both separators, the year kept with its two or four digits; ''
// when it is not a valid date.
std::string NormalDateString(const std::string& Sx);
// The IDDate of a date text (no year window); 0 when it is not a valid date.
int Get_IDDate(const std::string& sDate);
// "dd<sep>mm<sep>yyyy" of an IDDate, unchecked; sSep trimmed of blanks, "." when empty.
std::string IDDate_to_StringDate(int YMD, const std::string& sSep);
// The following and the preceding day as "dd.mm.yyyy"; '' when either date is not valid.
std::string GetNext_Date(const std::string& sDate);
std::string GetPred_Date(const std::string& sDate);
// Days from Date1 to Date2; -1 when either is not a valid date or Date2 lies before Date1.
int Get_Days_between_Dates(const std::string& Date1, const std::string& Date2);

// The full year of a two-digit year: up to (current year + 20) mod 100 it is 20YY, above
// that 19YY.
int FullYearOfTwoDigits(int yy);

}  // namespace kv::lib
