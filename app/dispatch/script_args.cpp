#include "app/dispatch/script_args.h"

#include <cmath>

#include "engine/runtime/values/errors.h"

namespace kv::app::args {

// The dispatcher joins an empty text with the value; only a text (or nothing) survives that.
std::string toForcedText(const Variant& v) {
  if (v.isString()) return v.str();
  if (v.isEmpty()) return {};
  engine::raise(engine::msg::kInvalidVarCast);
}

std::int32_t toTruncated(const Variant& v) {
  const double d = v.toDouble();
  if (!std::isfinite(d)) engine::raise(engine::msg::kInvalidOp);
  // Low 32 bits of the truncated value, computed without leaving the range of int64.
  const double low = std::fmod(std::trunc(d), 4294967296.0);
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::int64_t>(low) & 0xFFFFFFFF));
}

}  // namespace kv::app::args
