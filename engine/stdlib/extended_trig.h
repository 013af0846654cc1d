// Sin and Cos of the standard library: computed in extended precision and rounded to a double,
// so that scripts get the results they always got. The extended routines reduce an argument
// beyond pi/4 slowly; most arguments are computed here in pairs of doubles instead, with an
// error bound that proves the rounding the same, and the rest take the extended routine.
#pragma once

namespace kv::engine {

// For a finite x: the extended sine or cosine of x rounded to a double.
double ExtendedSin(double x);
double ExtendedCos(double x);

}  // namespace kv::engine
