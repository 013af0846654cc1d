#include "app/dispatch/registration.h"

#include <vector>

#include "app/dispatch/function_table.h"
#include "engine/frontend/prototype.h"
#include "library/string_grid.h"

namespace kv::app {
namespace {

using engine::Variant;

// Split of a script file name at its last separator ('/' or '\').
std::size_t namePartStart(std::string_view fn) {
  const auto sep = fn.find_last_of("/\\");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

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
          return Variant(std::string_view(file).substr(0, namePartStart(file)));
        case ConstantSource::ScriptFileShort:
          return Variant(std::string_view(file).substr(namePartStart(file)));
      }
      return Variant(std::string_view());
    }
  };
  return std::visit(Visit{ctx}, c.value);
}

// An integer property of the string grid through its getter and setter.
template <int (lib::StringGrid::*Get)() const, class Set>
engine::PublishedProperty gridInteger(std::string name, Set set) {
  return {std::move(name), engine::PropKind::Integer, "",
          [](HandleObject& o) { return Variant((static_cast<lib::StringGrid&>(o).*Get)()); },
          [set](HandleObject& o, const Variant& v) {
            (static_cast<lib::StringGrid&>(o).*set)(v.toInt());
          }};
}

// The string grid's model; its published properties are those scripts set to build a table.
engine::HostClass makeStringGridClass() {
  using G = lib::StringGrid;
  auto c = engine::HostClass::of<G>("TStringGrid", nullptr);
  c.publish(gridInteger<&G::colCount>("ColCount", &G::setColCount));
  c.publish(gridInteger<&G::rowCount>("RowCount", &G::setRowCount));
  c.publish(gridInteger<&G::fixedCols>("FixedCols", &G::setFixedCols));
  c.publish(gridInteger<&G::fixedRows>("FixedRows", &G::setFixedRows));
  c.publish(gridInteger<&G::defaultColWidth>("DefaultColWidth", &G::setDefaultColWidth));
  c.publish(gridInteger<&G::defaultRowHeight>("DefaultRowHeight", &G::setDefaultRowHeight));
  c.publish(gridInteger<&G::row>("Row", &G::setRow));
  c.publish(gridInteger<&G::col>("Col", &G::setCol));
  c.publish(
      {"Visible", engine::PropKind::Enumeration, "Boolean",
       [](HandleObject& o) { return Variant(static_cast<G&>(o).visible() ? 1 : 0); },
       [](HandleObject& o, const Variant& v) { static_cast<G&>(o).setVisible(v.toInt() != 0); }});
  return c;
}

const engine::HostClass& controlClass(std::string_view name) {
  static const engine::HostClass radioGroup("TRadioGroup", nullptr, {}, {});
  static const engine::HostClass stringGrid = makeStringGridClass();
  return name == "TRadioGroup" ? radioGroup : stringGrid;
}

}  // namespace

const engine::HostClass& radioGroupClass() {
  return controlClass("TRadioGroup");
}
const engine::HostClass& stringGridClass() {
  return controlClass("TStringGrid");
}

std::span<const std::unique_ptr<engine::TfsCustomVariable>> parsedScriptFunctions() {
  static const auto parsed = [] {
    std::vector<std::unique_ptr<engine::TfsCustomVariable>> v;
    v.reserve(kScriptFunctionCount);
    for (const auto& f : scriptFunctions()) v.push_back(engine::ParseRoutinePrototype(f.prototype));
    return v;
  }();
  return parsed;
}

bool RegisterScriptFunctions(engine::TfsScript& script, ScriptDispatcher& dispatcher,
                             const RegistrationContext& context) {
  const engine::TfsMethodCallEvent callEvent =
      [&dispatcher](HandleObject*, const engine::HostClass*, std::string_view methodName,
                    Variant& params) { return dispatcher.DispatchScriptCall(methodName, params); };

  dispatcher.setScript(&script);
  const auto fns = scriptFunctions();
  const auto parsed = parsedScriptFunctions();
  for (std::size_t i = 0; i < fns.size(); ++i)
    script.AddMethod(*parsed[i], fns[i].prototype, callEvent);

  for (const auto& c : scriptConstants())
    script.AddConst(c.name, c.typeName, constantValue(c, context));

  if (context.loadUserConstants)
    context.loadUserConstants(script, context.programDir + kUserConstantsFileName);

  for (const auto& e : scriptEnumSets()) script.AddEnumSet(e.typeName, e.members);

  if (script.Parent) {
    for (const auto& c : scriptClasses())
      script.Parent->AddClass(controlClass(c.className), c.ancestorName);
    RegisterDatabaseClasses(*script.Parent);
  }
  return true;
}

}  // namespace kv::app
