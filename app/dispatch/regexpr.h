// Regular expressions over CP1251 bytes (PCRE2, 8-bit, no UTF): the one-call match and the
// one-call replace of the script functions. A malformed expression raises the engine's
// run-time error "RegExpr: <reason> at <offset>".
#pragma once

#include <string>
#include <string_view>

namespace kv::app {

// True when Sx contains a match of the expression.
bool RegExprExec(std::string_view expression, std::string_view Sx);
// Sx with every match replaced by replacement, taken literally ("$1" stays "$1").
std::string RegExprReplace(std::string_view expression, std::string_view Sx,
                           std::string_view replacement);

}  // namespace kv::app
