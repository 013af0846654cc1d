/*
 * Builds run-time error messages from named patterns and throws them as ScriptError. It also
 * checks floating results, turning a NaN or an infinity into the matching error text.
 */
#include "engine/runtime/values/errors.h"

#include <cmath>

namespace kv::engine {

// Each "%s" or "%d" pair is replaced by the next argument while arguments remain; later marks and
// a lone trailing '%' are copied as they are. For example, ("Language '%s' not found", {"X"})
// gives "Language 'X' not found".
std::string formatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  const std::string_view* next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (next != args.end() && pattern[i] == '%' && i + 1 < pattern.size() &&
        (pattern[i + 1] == 's' || pattern[i + 1] == 'd')) {
      out.append(*next++);
      ++i;
      continue;
    }
    out.push_back(pattern[i]);
  }
  return out;
}

void raise(std::string_view message) {
  throw ScriptError(std::string(message));
}

void raise(std::string_view pattern, std::string_view arg) {
  throw ScriptError(formatMessage(pattern, {arg}));
}

void raise(std::string_view pattern, std::string_view arg1, std::string_view arg2) {
  throw ScriptError(formatMessage(pattern, {arg1, arg2}));
}

namespace {
template <class F>
F checkedFloat(F r, FloatFault onInfinite) {
  if (std::isnan(r)) raise(msg::kInvalidOp);
  if (std::isinf(r))
    raise(onInfinite == FloatFault::ZeroDivide ? msg::kZeroDivide : msg::kOverflow);
  return r;
}
}  // namespace

double checked(double r, FloatFault onInfinite) {
  return checkedFloat(r, onInfinite);
}
long double checked(long double r, FloatFault onInfinite) {
  return checkedFloat(r, onInfinite);
}

long double checkedDivide(long double x, long double y) {
  // The zero divisor is tested before dividing: 0 / 0 or NaN / 0 raises an invalid operation, and
  // 5 / 0 raises division by zero. checked then catches an infinite quotient as an overflow.
  if (y == 0) raise(x == 0 || std::isnan(x) ? msg::kInvalidOp : msg::kZeroDivide);
  return checked(x / y);
}

long double checkedLn(long double x) {
  // ln(0) would give negative infinity, so it is raised as division by zero first. A negative x
  // makes std::log return NaN, which checked raises as an invalid operation.
  if (x == 0) raise(msg::kZeroDivide);
  return checked(std::log(x));
}

}  // namespace kv::engine
