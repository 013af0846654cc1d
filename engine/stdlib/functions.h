// The standard library: the 62 routines and 25 Variant type constants that every script sees
// without declaring them, registered into GlobalScript at engine start under the library's
// own tag and removed at shutdown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "engine/runtime/engine_service.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/variant.h"

namespace kv::engine {

class TFunctions : public EngineService {
 public:
  static constexpr std::array<std::string_view, 6> kCategories = {"ctConv", "ctDate",  "ctFormat",
                                                                  "ctMath", "ctOther", "ctString"};

  // Registers every routine and constant into GlobalScript (created when it does not exist).
  TFunctions();
  // Removes them again when GlobalScript still exists.
  ~TFunctions() override;
  TFunctions(const TFunctions&) = delete;
  TFunctions& operator=(const TFunctions&) = delete;
};

// Read-only Integer constants of a table, as rows of a script made at their first use.
struct IntegerConstant {
  std::string_view name;
  std::int32_t value;
};

class IntegerConstantRows final : public TfsDeferredItems {
 public:
  // The table must outlive the rows (the libraries' tables are constants).
  explicit IntegerConstantRows(std::span<const IntegerConstant> table) : table_(table) {}
  std::string_view Name(std::size_t row) const override { return table_[row].name; }
  TfsTypeCode TypeCode(std::size_t) const override;
  std::unique_ptr<TfsCustomVariable> Make(std::size_t row, const TfsScript&) const override;

 private:
  std::span<const IntegerConstant> table_;
};

// The number of routines a registration adds. Each reads its parameters from its prototype at
// their first use (once per process), so a start parses only the prototypes its scripts use.
std::size_t StandardRoutineCount();

// The engine module entry of the library.
std::unique_ptr<EngineService> StartStandardLibrary();

// Where ShowMessage shows its text (CP1251): a message box in the application, standard
// output in scriptrun, a recorder in tests. Without a hook the text goes to standard output.
using ShowMessageHook = std::function<void(std::string_view text)>;
void SetShowMessageHook(ShowMessageHook hook);

}  // namespace kv::engine
