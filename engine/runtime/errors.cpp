/*
 * Builds and throws the engine's ScriptError: formatMessage fills a pattern's placeholder, raise
 * throws, and the checked helpers turn NaN and infinite floating results into the platform's fault
 * messages.
 */
#include "engine/runtime/errors.h"

#include <cmath>

namespace kv::engine {

std::string formatMessage(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  // Stops one short of the end so a trailing '%' is never paired with a letter past the text; only
  // the first placeholder is filled, and a pattern without one comes back unchanged.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '%' && (out[i + 1] == 's' || out[i + 1] == 'd')) {
      out.replace(i, 2, arg);
      break;
    }
  }
  return out;
}

void raise(std::string_view message) {
  throw ScriptError(std::string(message));
}

void raise(std::string_view pattern, std::string_view arg) {
  throw ScriptError(formatMessage(pattern, arg));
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
  // For example 0/0 and NaN/0 raise the invalid operation, while 1/0 and -1/0 raise the division
  // by zero.
  if (y == 0) raise(x == 0 || std::isnan(x) ? msg::kInvalidOp : msg::kZeroDivide);
  return checked(x / y);
}

long double checkedLn(long double x) {
  // A negative x yields NaN from std::log, which checked reports as an invalid operation.
  if (x == 0) raise(msg::kZeroDivide);
  return checked(std::log(x));
}

}  // namespace kv::engine
