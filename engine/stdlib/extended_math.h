// Exp and Ln of the standard library: computed in extended precision and rounded to a double,
// so that scripts get the results they always got. Most arguments are computed here in pairs of
// doubles instead, with an error bound that proves the rounding the same; the rest (results
// that round near a boundary, subnormal or out-of-range results, the edges) take the extended
// routine.
#pragma once

namespace kv::engine {

// The extended exponential of x rounded to a double (infinity where it overflows a double).
double ExtendedExp(double x);
// The extended natural logarithm of x rounded to a double (its edges as the extended routine
// gives them: x <= 0, infinity, NaN).
double ExtendedLn(double x);

}  // namespace kv::engine
