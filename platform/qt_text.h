// The one crossing between the program's CP1251 byte strings and Qt's strings (Qt Core only).
// Every byte maps to one UTF-16 unit and back (NUL bytes included, no length is lost);
// a character the code page lacks comes back as '?', one per character.
//
//   label->setText(kv::toQt(caption));
//   const std::string typed = kv::fromQt(edit->text());
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/cp1251.h"

namespace kv {

inline QString toQt(std::string_view cp1251) {
  return QString::fromStdU16String(cp1251::toUtf16(cp1251));
}

inline std::string fromQt(const QString& text) {
  return cp1251::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())));
}

}  // namespace kv
