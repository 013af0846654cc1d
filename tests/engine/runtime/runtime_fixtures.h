// Small fixtures for the runtime tests: statements that act when a block runs them, and a
// registration tag that removes what a test registered into GlobalScript.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "engine/runtime/statements.h"
#include "engine/runtime/values/errors.h"

namespace kv::engine::testing {

// A statement that runs a function of the test.
class ActionStmt : public TfsStatement {
 public:
  ActionStmt(TfsScript* program, std::function<void()> action)
      : TfsStatement(program, "", "1:1"), action_(std::move(action)) {}
  void Execute() override { action_(); }

 private:
  std::function<void()> action_;
};

inline void addAction(TfsScript& scope, std::function<void()> action) {
  scope.MainBlock().Add(std::make_unique<ActionStmt>(&scope, std::move(action)));
}

// What an access path does for a call: the arguments into the parameters in order (the
// declared defaults for the missing ones), then the item's value.
inline Variant callItem(TfsCustomVariable& item, const std::vector<Variant>& args,
                        const Variant& parentValue = Variant::null()) {
  for (int i = 0; i < item.Count(); ++i) {
    TfsParamItem* p = item.Param(i);
    p->SetValue(static_cast<std::size_t>(i) < args.size() ? args[static_cast<std::size_t>(i)]
                                                          : p->DefValue);
  }
  if (auto* helper = dynamic_cast<TfsCustomHelper*>(&item)) helper->ParentValue = parentValue;
  return item.GetValue();
}

// Registers into GlobalScript under its own tag for the lifetime of the object.
class GlobalRegistration {
 public:
  GlobalRegistration() = default;
  ~GlobalRegistration() {
    if (TfsScript* g = GlobalScript()) g->RemoveItems(this);
  }
  GlobalRegistration(const GlobalRegistration&) = delete;
  GlobalRegistration& operator=(const GlobalRegistration&) = delete;

  template <class F>
  auto operator()(F register_) {
    TfsScript* g = GlobalScript();
    g->AddedBy = this;
    auto result = register_(*g);
    g->AddedBy = nullptr;
    return result;
  }
};

// A host call event that records its calls and answers with a fixed value.
struct CallLog {
  struct Call {
    HandleObject* instance;
    const HostClass* classType;
    std::string name;
    std::vector<Variant> params;
  };
  std::vector<Call> calls;
  Variant answer = Variant(0);
  // Applied to the parameter array before returning (a host writing by-reference values).
  std::function<void(Variant&)> edit;

  TfsMethodCallEvent event() {
    return [this](HandleObject* instance, const HostClass* classType, std::string_view name,
                  Variant& params) {
      Call call{instance, classType, std::string(name), {}};
      if (params.isArray())
        for (int i = params.arrayLowBound(); i <= params.arrayHighBound(); ++i)
          call.params.push_back(params.getElement(i));
      calls.push_back(std::move(call));
      if (edit) edit(params);
      return answer;
    };
  }
};

// The message of the ScriptError that f raises, "(no error)" when it raises none.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ScriptError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace kv::engine::testing
