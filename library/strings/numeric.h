// Numeric methods of the function library: random numbers of several distributions, rounding
// and tolerant comparison, linear interpolation, least-squares fits of a line and a parabola
// to points held as text lines, and a discrete convolution of a signal held as text lines.
//
//   double a = 0, b = 0;
//   if (Regress_Line(points, a, b)) ...                  // y = a x + b
//   Treat_Signal_with_Convolution(signal, kernel, out);  // one output line per signal line
//
// Extended values are long double. Every draw comes from the one process-wide generator
// (platform/random.h). Numeric faults raise the engine's run-time error with the platform's
// text ("Floating point overflow", "Floating point division by zero", "Invalid floating point
// operation"); no routine returns an infinity or a NaN. Lists are line lists named by handle
// ids; an absent list gives the routine's neutral result.
#pragma once

#include <cstdint>

#include "library/strings/lists.h"

namespace kv::lib {

// ---- random numbers ----------------------------------------------------------------------
// U is one draw in [0, 1); where its logarithm is taken, a draw of exactly 0 is drawn again.
// Round is to the nearest integer, halves to even.

// Polar method: Mx + Sigma * u * sqrt(-2 ln(s) / s) for the first 0 < s = u^2 + v^2 < 1.
long double RandomGauss(long double Mx, long double Sigma);
// -ex * ln(U).
long double RandomExponent(long double ex);
// -ln(P) / a, ln(P) the sum of the logarithms of Round(k) draws (0 when Round(k) <= 0);
// a = 0 raises.
long double RandomGamma(long double k, long double a);
// ln(P) / ln(q), with ln(P) as for RandomGamma; q = 1 and q <= 0 raise.
long double RandomPascal(long double k, long double q);
// How many of Round(n) draws are <= p; 0 when Round(n) <= 0.
long double RandomBinom(long double n, long double p);
// Round(ns) draws without replacement from tn items: a draw hits when U <= p, and after every
// draw but the last p becomes (tn * p - hit) / (tn - 1), tn staying the same (so p may leave
// 0..1). The count of hits; 0 when Round(ns) <= 0. tn = 1 raises once a second draw follows.
long double RandomGipgeo(long double tn, long double ns, long double p);

// ---- rounding and comparison ---------------------------------------------------------------

// X rounded to |Prec| decimals (at most 18) through its fixed-notation text, locale-blind.
long double kvRoundExtended(long double X, int Prec);
// Both rounded by kvRoundExtended: 1, 0 or -1 as X1 is greater, equal or smaller.
std::int8_t kvCompareTwoExtended(long double X1, long double X2, int Prec);
// 0 when |X1 - X2| <= |dX|; else 1 when X1 - X2 >= 0, -1 when below.
std::int8_t kvCompareTwoExtended_Ext(long double X1, long double X2, long double dX);
// The line through (X1, Y1) and (X2, Y2) at Xx; Y1 when |X2 - X1| <= 0.000001.
long double Interpol_Line(long double X1, long double Y1, long double X2, long double Y2,
                          long double Xx);

// ---- fits --------------------------------------------------------------------------------
// A point line holds x and y as its first two words (separated by TAB, blank, ';', '=' or
// '|'), read with a comma or a point; an unreadable word counts 0. Lines are blank-trimmed;
// empty lines and lines starting with '*', '/', ';' or '{' are comments. The sums are taken
// in double precision; a determinant of exactly 0 gives false. The coefficients are set to 0
// first and hold the fit only when the result is true.

// y = A x + B. False for an absent list, 2 lines or fewer, fewer than 3 points.
bool Regress_Line(ListId ListData, double& A, double& B);
// y = A x^2 + B x + C by Cramer's rule. False for an absent list, 3 lines or fewer, fewer
// than 4 points.
bool Regress_Square(ListId ListData, double& A, double& B, double& C);

// ---- convolution ---------------------------------------------------------------------------
// Signal and kernel lines hold one number each, read with a comma or a point (unreadable: 0).

// With n kernel lines and h = n / 2 (truncated): Res = sum over j = 0..n-1 of
// kernel(n - 1 - j) * signal(NumPoint - h + j), and true. Res is DefY first and stays so on
// false: an absent list, or NumPoint < h or NumPoint > signal lines - 1 - h.
bool Get_Value_with_Convolution(int NumPoint, long double& Res, ListId SignalIN, ListId Convolution,
                                long double DefY = 0);
// Clears SignalOUT, then, when both inputs have lines, adds one line per signal line: the
// convolution there, or DefY where the kernel does not fit, written by kvFloatToStr. Events
// are pumped after each line; when one frees SignalOUT the routine ends with the lines
// written so far. The number of lines written; 0 for an absent SignalOUT.
int Treat_Signal_with_Convolution(ListId SignalIN, ListId Convolution, ListId SignalOUT,
                                  long double DefY = 0);

}  // namespace kv::lib
