#include "library/dates.h"

// TODO: stubs until the routines land.
namespace kv::lib {
bool IsNumber(const std::string&) {
  return false;
}
bool IsDate(const std::string&) {
  return false;
}
std::string NormalDateString(const std::string&) {
  return {};
}
int Get_IDDate(const std::string&) {
  return 0;
}
std::string IDDate_to_StringDate(int, const std::string&) {
  return {};
}
std::string GetNext_Date(const std::string&) {
  return {};
}
std::string GetPred_Date(const std::string&) {
  return {};
}
int Get_Days_between_Dates(const std::string&, const std::string&) {
  return 0;
}
int FullYearOfTwoDigits(int) {
  return 0;
}

}  // namespace kv::lib
