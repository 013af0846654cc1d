// Listing and reading the items of the script the dispatcher serves: its variables, its
// constants and every other registered name, in item order.
#include <functional>
#include <string>

#include "app/dispatch/binding_table.h"
#include "app/dispatch/dispatcher.h"
#include "app/dispatch/introspection.h"
#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"

namespace kv::app {

using namespace args;
using engine::TfsCustomVariable;
using engine::Variant;

// The name is matched without regard to case: both sides are upper-cased with UpCaseCyrLatStr, and
// the item names are not trimmed. The first match wins. An empty name or a null script gives -1.
int ScriptItemIndex(const engine::TfsScript* script, std::string_view name) {
  const std::string wanted = lib::UpCaseCyrLatStr(lib::AllTrim(name));
  if (wanted.empty() || !script) return -1;
  for (int i = 0; i < script->Count(); ++i)
    if (lib::UpCaseCyrLatStr(script->Items(i)->Name) == wanted) return i;
  return -1;
}

Variant ScriptItemValue(const engine::TfsScript* script, std::string_view name) {
  // Trim runs here and AllTrim runs again inside ScriptItemIndex.
  const int i = ScriptItemIndex(script, lib::Trim(name));
  if (i < 0) return Variant();
  TfsCustomVariable& item = *script->Items(i);
  // Only TfsVariable items, which include constants, give a value. Every other item gives an
  // unassigned Variant without GetValue being called.
  if (!dynamic_cast<engine::TfsVariable*>(&item)) return Variant();
  return item.GetValue();
}

namespace {

enum class Kind { Any, Variables, Constants };

bool isKind(const TfsCustomVariable& item, Kind kind) {
  if (kind == Kind::Any) return true;
  if (!dynamic_cast<const engine::TfsVariable*>(&item)) return false;
  // A constant is a TfsVariable with IsReadOnly set. Kind::Any also counts items that are not
  // variables.
  return item.IsReadOnly == (kind == Kind::Constants);
}

void forEachItem(const CallFrame& f, Kind kind,
                 const std::function<void(TfsCustomVariable&)>& visit) {
  const engine::TfsScript* script = f.host->script();
  // With no script, nothing is visited, so counts are 0, name texts are empty and lists are left
  // cleared.
  if (!script) return;
  for (int i = 0; i < script->Count(); ++i) {
    TfsCustomVariable& item = *script->Items(i);
    if (isKind(item, kind)) visit(item);
  }
}

int countOf(const CallFrame& f, Kind kind) {
  int n = 0;
  forEachItem(f, kind, [&n](TfsCustomVariable&) { ++n; });
  return n;
}

// Each blank-trimmed name followed by ';'; the dispatcher trims the whole once more.
std::string namesOf(const CallFrame& f, Kind kind) {
  // For items A and B of the chosen kind, the text is "A;B;" before the final Trim.
  std::string names;
  forEachItem(f, kind, [&names](TfsCustomVariable& item) {
    names += lib::AllTrim(item.Name);
    names += ';';
  });
  return lib::Trim(names);
}

std::string typeText(const TfsCustomVariable& item) {
  std::string t = item.DisplayTypeName();
  // An item whose type name is empty is shown as "<<?>>".
  return t.empty() ? "<<?>>" : t;
}

// Lines "name=type": as they are for every item, blank-trimmed for variables and constants.
int listOf(const CallFrame& f, Kind kind, lib::ListId id) {
  LineList* list = lib::listOf(id);
  // An unknown list id returns 0 without walking the items.
  if (!list) return 0;
  // The list is cleared first, so it holds only this call's lines. The count returned is the
  // list's own count.
  list->clear();
  forEachItem(f, kind, [&](TfsCustomVariable& item) {
    if (kind == Kind::Any)
      list->add(item.Name + "=" + typeText(item));
    else
      list->add(lib::AllTrim(item.Name) + "=" + lib::AllTrim(typeText(item)));
  });
  return list->count();
}

int indexOf(const CallFrame& f, std::string_view name) {
  return ScriptItemIndex(f.host->script(), name);
}

}  // namespace

void wireIntrospectionFunctions(BindingTable& t) {
  t.add("fs_GetList",
        bind([](CallFrame& f, lib::ListId List) { return listOf(f, Kind::Any, List); }));
  t.add("fs_GetListVars", bind([](CallFrame& f, lib::ListId ListVars) {
          return listOf(f, Kind::Variables, ListVars);
        }));
  t.add("fs_GetListConsts", bind([](CallFrame& f, lib::ListId ListVars) {
          return listOf(f, Kind::Constants, ListVars);
        }));
  t.add("fs_GetCount", bind([](CallFrame& f) { return countOf(f, Kind::Any); }));
  t.add("fs_GetVarCount", bind([](CallFrame& f) { return countOf(f, Kind::Variables); }));
  t.add("fs_GetConstCount", bind([](CallFrame& f) { return countOf(f, Kind::Constants); }));
  t.add("fs_GetNamesString", bind([](CallFrame& f) { return namesOf(f, Kind::Any); }));
  t.add("fs_GetVarNamesString", bind([](CallFrame& f) { return namesOf(f, Kind::Variables); }));
  t.add("fs_GetConstNamesString", bind([](CallFrame& f) { return namesOf(f, Kind::Constants); }));
  t.add("fs_GetName", bind([](CallFrame& f, int Index) -> std::string {
          const engine::TfsScript* script = f.host->script();
          // An index out of range, or no script at all, gives an empty text.
          if (!script || Index < 0 || Index >= script->Count()) return {};
          return lib::Trim(lib::AllTrim(script->Items(Index)->Name));
        }));
  // sName arrives blank-trimmed, and ScriptItemIndex trims and upper-cases it again.
  t.add("fs_GetIndex", bind([](CallFrame& f, BlankTrimmed sName) { return indexOf(f, sName); }));
  // Only variables and constants are read; any other item gives an unassigned value, so
  // reading a name never runs a routine.
  t.add("fs_GetVal", bind([](CallFrame& f, Trimmed sName) -> Variant {
          return ScriptItemValue(f.host->script(), sName);
        }));
}

}  // namespace kv::app
