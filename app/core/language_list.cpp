/*
 * Collects the engine's registered language names into a fresh list.
 */
#include "app/core/language_list.h"

#include "engine/frontend/languages.h"

namespace kv::app {

kv::LineList SupportedLanguages() {
  kv::LineList list;
  engine::ListLanguages(list);
  return list;
}

}  // namespace kv::app
