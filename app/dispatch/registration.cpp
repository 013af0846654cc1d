#include "app/dispatch/registration.h"

#include <array>
#include <mutex>
#include <optional>
#include <vector>

#include "app/dispatch/components.h"
#include "app/dispatch/control_classes.h"
#include "app/dispatch/function_list.h"
#include "app/dispatch/function_table.h"
#include "app/dispatch/tree_view_class.h"
#include "engine/runtime/prototype.h"
#include "engine/runtime/types.h"
#include "engine/runtime/values/name_key.h"
#include "engine/stdlib/classes.h"
#include "platform/file_names.h"

namespace kv::app {
namespace {

using engine::Variant;

Variant constantValue(const ScriptConstantEntry& c, const RegistrationContext& ctx) {
  struct Visit {
    const RegistrationContext& ctx;
    Variant operator()(int i) const { return Variant(i); }
    Variant operator()(double d) const { return Variant(d); }
    Variant operator()(std::string_view s) const { return Variant(s); }
    Variant operator()(ConstantSource s) const {
      const std::string& file = ctx.currentScriptFile;
      switch (s) {
        case ConstantSource::ProgramDir:
          return Variant(ctx.programDir);
        case ConstantSource::ScriptFile:
          return Variant(file);
        case ConstantSource::ScriptDir:
          return Variant(folderOf(file));
        case ConstantSource::ScriptFileShort:
          return Variant(nameOf(file));
      }
      return Variant(std::string_view());
    }
  };
  return std::visit(Visit{ctx}, c.value);
}

}  // namespace

const engine::HostClass& stringGridClass() {
  return scriptControlClass("TStringGrid");
}

namespace {

// The descriptions of the function table, each read at its first request, once per process:
// a start reads only the prototypes of the routines its scripts use.
struct ParsedFunctions {
  std::mutex mutex;
  std::array<std::unique_ptr<engine::TfsCustomVariable>, kScriptFunctionCount> parsed;
};

ParsedFunctions& parsedFunctions() {
  static ParsedFunctions functions;
  return functions;
}

const engine::TfsCustomVariable& describedScriptFunction(std::size_t index) {
  ParsedFunctions& functions = parsedFunctions();
  const std::lock_guard lock(functions.mutex);
  std::unique_ptr<engine::TfsCustomVariable>& slot = functions.parsed.at(index);
  if (!slot) slot = engine::ParseRoutinePrototype(scriptFunctions()[index].prototype);
  return *slot;
}

// The name and result type of every routine, read from its prototype while the program is
// built; each head is plain and names the routine of its table row.
constexpr auto kHeads = [] {
  std::array<engine::RoutineHead, kScriptFunctionCount> heads{};
  for (std::size_t i = 0; i < kScriptFunctionCount; ++i)
    heads[i] = engine::ReadRoutineHead(kScriptFunctionList[i].prototype).value();
  return heads;
}();
static_assert([] {
  for (std::size_t i = 0; i < kScriptFunctionCount; ++i)
    if (kHeads[i].name != kScriptFunctionList[i].name) return false;
  return true;
}());

// The hashes of the routines' names, as the script's index files them.
constexpr auto kNameHashes = [] {
  std::array<std::uint32_t, kScriptFunctionCount> hashes{};
  for (std::size_t i = 0; i < kScriptFunctionCount; ++i)
    hashes[i] = engine::FoldedHashAscii(kHeads[i].name);
  return hashes;
}();
static_assert([] {
  for (const engine::RoutineHead& head : kHeads)
    for (char c : head.name)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}());

// The 327 routines as rows of the script: each becomes its helper when a script first names
// it or a listing first reaches it. The dispatcher serves them all, each called by position
// with its registration index, so a call needs neither a parameter array nor a name lookup.
class ScriptFunctionRows final : public engine::TfsDeferredItems {
 public:
  explicit ScriptFunctionRows(ScriptDispatcher& dispatcher) : dispatcher_(&dispatcher) {}
  std::string_view Name(std::size_t row) const override { return kHeads[row].name; }
  std::uint32_t Hash(std::size_t row) const override { return kNameHashes[row]; }
  engine::TfsTypeCode TypeCode(std::size_t row) const override {
    return engine::TypeCodeOfName(kHeads[row].typeName);
  }
  std::unique_ptr<engine::TfsCustomVariable> Make(std::size_t row,
                                                  const engine::TfsScript&) const override {
    const engine::RoutineHead& head = kHeads[row];
    auto helper = std::make_unique<engine::TfsMethodHelper>(
        engine::ItemText(head.name), engine::ItemText(head.typeName),
        engine::TypeCodeOfName(head.typeName), kScriptFunctionList[row].prototype,
        dispatcher_->positionalCall(row), &describedScriptFunction, row);
    helper->Description = helper->Name;  // an empty description becomes the name
    return helper;
  }

 private:
  ScriptDispatcher* dispatcher_;  // not owned
};

// The 62 constants as rows, with the values of the registration's context.
class ScriptConstantRows final : public engine::TfsDeferredItems {
 public:
  explicit ScriptConstantRows(const RegistrationContext& context) {
    context_.programDir = context.programDir;
    context_.currentScriptFile = context.currentScriptFile;
  }
  std::string_view Name(std::size_t row) const override { return scriptConstants()[row].name; }
  engine::TfsTypeCode TypeCode(std::size_t row) const override {
    return engine::TypeCodeOfName(scriptConstants()[row].typeName);
  }
  std::unique_ptr<engine::TfsCustomVariable> Make(std::size_t row,
                                                  const engine::TfsScript&) const override {
    const ScriptConstantEntry& c = scriptConstants()[row];
    auto item = std::make_unique<engine::TfsVariable>(
        std::string(c.name), engine::TypeCodeOfName(c.typeName), std::string(c.typeName));
    item->Value = constantValue(c, context_);
    item->IsReadOnly = true;
    return item;
  }

 private:
  RegistrationContext context_;  // its two texts
};

}  // namespace

std::span<const std::unique_ptr<engine::TfsCustomVariable>> parsedScriptFunctions() {
  for (std::size_t i = 0; i < kScriptFunctionCount; ++i) describedScriptFunction(i);
  return parsedFunctions().parsed;
}

bool RegisterScriptFunctions(engine::TfsScript& script, ScriptDispatcher& dispatcher,
                             const RegistrationContext& context) {
  dispatcher.setScript(&script);
  script.Reserve(kScriptFunctionCount + kScriptConstantCount);
  script.AddDeferred(std::make_shared<ScriptFunctionRows>(dispatcher), kScriptFunctionCount);
  // As AddConst: a name the chain already knows is not added.
  script.AddDeferred(std::make_shared<ScriptConstantRows>(context), kScriptConstantCount, true);

  if (context.loadUserConstants)
    context.loadUserConstants(script, context.programDir + kUserConstantsFileName);

  // The sets' names are split once per process.
  static const auto enumSets = [] {
    std::vector<std::shared_ptr<const engine::TfsEnumRows>> sets;
    for (const auto& e : scriptEnumSets())
      sets.push_back(std::make_shared<engine::TfsEnumRows>(e.typeName, e.members, true));
    return sets;
  }();
  for (const auto& rows : enumSets) script.AddDeferred(rows, rows->Count());

  if (script.Parent) {
    registerControlClasses(*script.Parent);
    for (const auto& c : scriptClasses())
      script.Parent->AddClassLater(scriptControlClass(c.className), c.ancestorName);
    RegisterDatabaseClasses(*script.Parent);
    registerComponentClasses(*script.Parent);
    registerTreeViewClasses(*script.Parent);
  }
  return true;
}

}  // namespace kv::app
