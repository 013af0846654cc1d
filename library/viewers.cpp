/*
 * Keeps one installed Viewers pointer in a function-local static and forwards List_View and
 * Text_View to it as request structs. With none installed, or with a null list, the call returns
 * false and nothing is shown.
 */
#include "library/viewers.h"

#include <utility>

namespace kv::lib {
namespace {

Viewers*& installed() {
  static Viewers* current = nullptr;
  return current;
}

}  // namespace

Viewers* setViewers(Viewers* next) {
  return std::exchange(installed(), next);
}

Viewers* viewers() {
  return installed();
}

bool List_View(const std::string& Head, const LineList* List, bool YesVisibleCancel) {
  if (List == nullptr || installed() == nullptr) return false;
  return installed()->showList({Head, List, YesVisibleCancel});
}

bool Text_View(const std::string& sCaption, const std::string& sHead, LineList* Text,
               LineList* ListInit) {
  if (installed() == nullptr) return false;
  return installed()->showText({sCaption, sHead, Text, ListInit});
}

}  // namespace kv::lib
