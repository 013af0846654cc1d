#include "platform/sheets/files.h"

namespace kv::sheets {

Status loadWorkbook(const std::string& path, Workbook&, const ReadLimits&) {
  return Status::fail(Fault::Io, "reading workbooks is not built yet: " + path);
}
Status readXlsx(std::string_view, Workbook&, const ReadLimits&) {
  return Status::fail(Fault::Format, "reading workbooks is not built yet");
}
Status saveWorkbook(const Workbook&, const std::string& path) {
  return Status::fail(Fault::Io, "writing workbooks is not built yet: " + path);
}
Status writeXlsx(const Workbook&, const std::string& path) {
  return Status::fail(Fault::Io, "writing workbooks is not built yet: " + path);
}
bool isXlsName(std::string_view path) {
  return path.size() >= 4 && path[path.size() - 4] == '.' &&
         (path[path.size() - 3] | 0x20) == 'x' && (path[path.size() - 2] | 0x20) == 'l' &&
         (path[path.size() - 1] | 0x20) == 's';
}
namespace {
Converter& current() {
  static Converter c;
  return c;
}
}  // namespace
void setConverter(const Converter& c) { current() = c; }
Converter converter() { return current(); }
bool converterAvailable() { return false; }

}  // namespace kv::sheets
