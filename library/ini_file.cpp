/*
 * Each routine here ignores its arguments: the readers return empty text, 0 or false, the IniFile
 * readers give nothing, and load, save and write answer false. The writers and setText change
 * nothing, so no setting is read from or written to any file through this code.
 */
#include "library/ini_file.h"

// TODO: stubs until the routines land.
namespace kv::lib {
std::string GetFromINI_StringParamDef(const std::string&, const std::string&, const std::string&,
                                      const std::string&, bool) {
  return {};
}
int GetFromINI_IntegerParamDef(const std::string&, const std::string&, const std::string&, int) {
  return 0;
}
bool GetFromINI_BooleanParamDef(const std::string&, const std::string&, const std::string&, bool) {
  return false;
}
void PutToINI_StringParamW(const std::string&, const std::string&, const std::string&,
                           const std::string&) {}
void PutToINI_IntegerParamW(const std::string&, const std::string&, const std::string&, int) {}
void PutToINI_BooleanParamW(const std::string&, const std::string&, const std::string&, bool) {}
void PutToINI_StringParam(const std::string&, const std::string&, const std::string&,
                          const std::string&) {}
void PutToINI_IntegerParam(const std::string&, const std::string&, const std::string&, int) {}
void PutToINI_BooleanParam(const std::string&, const std::string&, const std::string&, bool) {}

}  // namespace kv::lib

namespace kv::lib {
bool IniFile::load(const std::string&) {
  return false;
}
bool IniFile::save(const std::string&) const {
  return false;
}
void IniFile::setText(std::string_view) {}
std::string IniFile::text() const {
  return {};
}
std::optional<std::string> IniFile::read(std::string_view, std::string_view) const {
  return {};
}
bool IniFile::write(std::string_view, std::string_view, std::string_view) {
  return false;
}
bool IniFile::hasSection(std::string_view) const {
  return false;
}
std::vector<std::string> IniFile::sections() const {
  return {};
}
}  // namespace kv::lib
