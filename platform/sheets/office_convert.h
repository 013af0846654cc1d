// LibreOffice's headless converter, run as a child with an argument vector, its own profile
// folder and a time limit (internal).
#pragma once

#include <string>
#include <string_view>

#include "platform/sheets/files.h"

namespace kv::sheets {

// A private folder under TMPDIR, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Converts input (a file in scratch) into scratch/out with the filter ("xlsx:Calc MS Excel
// 2007 XML", "xls:MS Excel 97"); output gets the path of the result. pump runs while the
// converter works (see ConvertPump).
Status officeConvert(const ScratchDir& scratch, const std::string& input, std::string_view filter,
                     std::string_view extension, std::string& output, const ConvertPump& pump);

}  // namespace kv::sheets
