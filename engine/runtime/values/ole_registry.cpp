/*
 * Keeps two process-wide maps keyed by the ASCII upper-cased ProgID, one of factories and one of
 * running objects, plus one installed resolver. Every lookup tries its map first and asks the
 * resolver only when the map has no usable entry for the name. CreateOleObject calls a local
 * factory itself, so that an empty result raises the server-failed message. Otherwise it goes
 * through CreateObject and turns the status into a raised error. GetActiveObject reports the
 * resolver's invalid-class answer as not running.
 */
#include "engine/runtime/values/ole_registry.h"

#include <map>
#include <string>

#include "engine/runtime/values/errors.h"
#include "platform/cp1251.h"

namespace kv::engine {

namespace {

// Both tables by the upper-cased name.
struct Tables {
  std::map<std::string, OleFactory> factories;
  std::map<std::string, DispatchPtr> running;
  OleResolver resolver;
};

// A function-local static, built on first use, so registrations made during other static
// initialisation find the tables ready.
Tables& tables() {
  static Tables t;
  return t;
}

const OleFactory* factoryOf(std::string_view progId) {
  const auto it = tables().factories.find(cp1251::upperAscii(progId));
  // An entry that holds an empty function counts as no entry, so LookupClass and CreateObject then
  // ask the resolver.
  return it == tables().factories.end() || !it->second ? nullptr : &it->second;
}

}  // namespace

void RegisterProgId(std::string_view progId, OleFactory factory) {
  tables().factories[cp1251::upperAscii(progId)] = std::move(factory);
}

void UnregisterProgId(std::string_view progId) {
  tables().factories.erase(cp1251::upperAscii(progId));
}

OleStatus LookupClass(std::string_view progId) {
  if (factoryOf(progId)) return kOleOk;
  const OleResolver& r = tables().resolver;
  return r.hasClass && r.hasClass(progId) ? kOleOk : kOleInvalidClass;
}

OleStatus CreateObject(std::string_view progId, DispatchPtr& object) {
  object = DispatchPtr();
  if (const OleFactory* factory = factoryOf(progId)) {
    object = (*factory)();
    return object ? kOleOk : kOleException;
  }
  const OleResolver& r = tables().resolver;
  if (!r.create) return kOleInvalidClass;
  const OleStatus s = r.create(progId, object);
  // A resolver that reports success but leaves the object null is answered with kOleException, so
  // a non-failed status here always comes with an object.
  if (!OleFailed(s) && !object) return kOleException;
  return s;
}

Variant CreateOleObject(std::string_view progId) {
  if (const OleFactory* factory = factoryOf(progId)) {
    DispatchPtr object = (*factory)();
    if (!object) raise(msg::kServerFailed);
    return Variant(std::move(object));
  }
  DispatchPtr object;
  const OleStatus s = CreateObject(progId, object);
  if (s == kOleInvalidClass) raise(msg::kInvalidClassString);
  if (OleFailed(s)) RaiseOleError(s, progId);
  return Variant(std::move(object));
}

void RegisterActiveObject(std::string_view progId, DispatchPtr object) {
  tables().running[cp1251::upperAscii(progId)] = std::move(object);
}

void RevokeActiveObject(std::string_view progId) {
  tables().running.erase(cp1251::upperAscii(progId));
}

OleStatus GetActiveObject(std::string_view progId, Variant& object) {
  object = Variant();
  const auto it = tables().running.find(cp1251::upperAscii(progId));
  // A null entry is skipped like a missing one, and the resolver is asked instead.
  if (it != tables().running.end() && it->second) {
    object = Variant(it->second);
    return kOleOk;
  }
  const OleResolver& r = tables().resolver;
  if (!r.getActive) return kOleNotRunning;
  DispatchPtr found;
  const OleStatus s = r.getActive(progId, found);
  // Folding invalid-class into not-running means callers see one status whether the name is
  // unknown or merely idle.
  if (s == kOleInvalidClass) return kOleNotRunning;  // no server of the name is running
  if (OleFailed(s)) return s;
  if (!found) return kOleNotRunning;
  object = Variant(std::move(found));
  return kOleOk;
}

void SetOleResolver(OleResolver resolver) {
  tables().resolver = std::move(resolver);
}

}  // namespace kv::engine
