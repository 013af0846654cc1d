/*
 * Carries a script call, given its upper-cased name or its registration index, to the library
 * binding at that index. Two tables are built once on first use, and both follow the registration
 * order of scriptFunctions(). One maps upper-cased names to indices; the other collects what each
 * area's wiring fills in. DispatchScriptCall and call resolve a name, positional calls reach
 * callAt through this dispatcher's slots, and callAt runs the binding inside HostCall. The virtual
 * answers below are the ones for running without a main window.
 */
#include "app/dispatch/dispatcher.h"

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "app/dispatch/areas.h"
#include "app/dispatch/binding_table.h"
#include "app/dispatch/function_table.h"
#include "engine/runtime/items.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/errors.h"
#include "library/strings/str_basics.h"
#include "platform/random.h"
#include "platform/screen_size.h"

namespace kv::app {
namespace {

// Registered names upper-cased as the dispatcher compares them, to their registration index.
const std::unordered_map<std::string, std::size_t>& upperNameIndex() {
  // Built once on the first call. If two registered names upper-case to the same key, emplace
  // keeps the first index.
  static const auto map = [] {
    std::unordered_map<std::string, std::size_t> m;
    const auto fns = scriptFunctions();
    for (std::size_t i = 0; i < fns.size(); ++i) m.emplace(lib::UpCaseCyrLatStr(fns[i].name), i);
    return m;
  }();
  return map;
}

}  // namespace

const BindingTable& BindingTable::instance() {
  // Every area in areaWirings() fills its entries into this one table on the first call; after
  // that the table is only read.
  static const BindingTable table = [] {
    BindingTable t;
    for (const AreaWiring& area : areaWirings()) area.wire(t);
    return t;
  }();
  return table;
}

engine::Variant ScriptDispatcher::DispatchScriptCall(std::string_view methodName,
                                                     engine::Variant& params) {
  // A params value that is not an array is treated as an empty argument list, so a routine with no
  // parameters still runs.
  if (!params.isArray()) return call(methodName, {});
  return call(methodName, params.mutableArrayElements());
}

engine::Variant ScriptDispatcher::call(std::string_view methodName,
                                       std::span<engine::Variant> params) {
  const auto& names = upperNameIndex();
  // The lookup is exact, so methodName must already be upper-cased like the map keys. An unknown
  // name gives the integer 0, not an error.
  const auto it = names.find(std::string(methodName));
  if (it == names.end()) return engine::Variant(0);
  return callAt(it->second, params);
}

engine::Variant ScriptDispatcher::callSlot(const void* slot, std::string_view,
                                           std::span<engine::Variant> params) {
  // slot is the address of one element of slots_, handed out by positionalCall. The name argument
  // is ignored because the index already picks the routine.
  const auto& s = *static_cast<const RoutineSlot*>(slot);
  return s.dispatcher->callAt(s.index, params);
}

engine::TfsPositionalCall ScriptDispatcher::positionalCall(std::size_t index) const {
  // at() throws std::out_of_range for an index of kScriptFunctionCount or more. The slot's address
  // lasts as long as this dispatcher, since slots_ is a fixed array member.
  return {&callSlot, &slots_.at(index)};
}

engine::Variant ScriptDispatcher::callAt(std::size_t index, std::span<engine::Variant> params) {
  const auto& entry = scriptFunctions()[index];
  const Binding& binding = BindingTable::instance().at(index);
  // A routine with no wired call raises a script error such as "Foo: not available".
  if (!binding.call) throw engine::ScriptError(std::string(entry.name) + ": not available");
  CallFrame frame{entry.name, params, this};
  // The library's own errors end the script with a run-time error that the script can catch,
  // an allocation failure with "Out of memory"; a programming error stays one.
  return engine::HostCall([&] { return binding.call(frame); });
}

ScriptDispatcher::ScriptDispatcher() {
  // Each slot points back at this dispatcher, which is why copying is deleted: a copy would call
  // through the original.
  for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i] = {this, i};
}

double ScriptDispatcher::randomBelow(std::int32_t n) {
  if (n == 0) return 0;
  // For negative n the magnitude is taken in unsigned arithmetic, so INT32_MIN gives 2147483648
  // without overflow. For example, n = -5 gives range 5 and r in 0..4, so the result is one of 0,
  // -1, -2, -3, -4.
  const std::uint32_t range =
      n > 0 ? static_cast<std::uint32_t>(n) : 0u - static_cast<std::uint32_t>(n);
  const std::uint32_t r = RandomBelow(range);
  return n > 0 ? static_cast<double>(r) : -static_cast<double>(r);
}

ScriptDispatcher::ScreenSize ScriptDispatcher::screenSize() {
  const kv::ScreenSize size = kv::screenSize();
  return {size.width, size.height};
}

std::int32_t ScriptDispatcher::findComponent(std::string_view) {
  return 0;
}

int ScriptDispatcher::showMessageBox(const MessageBoxRequest&) {
  throw engine::ScriptError("MessageDlg: not available");
}

bool ScriptDispatcher::isWired(std::string_view name) {
  return bindingOf(name).call != nullptr;
}

Binding ScriptDispatcher::bindingOf(std::string_view name) {
  // Unlike call, this matches the exact registered spelling through scriptFunctionIndex, not the
  // upper-cased map.
  const int index = scriptFunctionIndex(name);
  if (index < 0) return {};
  return BindingTable::instance().at(static_cast<std::size_t>(index));
}

std::vector<std::string_view> ScriptDispatcher::wiredFunctions() {
  std::vector<std::string_view> names;
  const auto fns = scriptFunctions();
  for (std::size_t i = 0; i < fns.size(); ++i)
    if (BindingTable::instance().at(i).call) names.push_back(fns[i].name);
  return names;
}

}  // namespace kv::app
