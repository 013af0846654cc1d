// CP1251 texts to and from the toolkit's strings, at the forms' edge.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/cp1251.h"

namespace kv::lib::dialogs {

inline QString toQ(std::string_view cp1251) {
  return QString::fromStdString(cp1251::toUtf8(cp1251));
}
inline std::string fromQ(const QString& s) {
  return cp1251::fromUtf8(s.toStdString());
}

}  // namespace kv::lib::dialogs
