#include "library/strings/numeric.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/runtime/values/errors.h"
#include "library/base/message_pump.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"
#include "platform/line_list.h"
#include "platform/random.h"

namespace kv::lib {

using engine::checked;
using engine::checkedDivide;
using engine::checkedLn;

namespace {

// ---- draws -----------------------------------------------------------------------------------

long double uniform() {
  return static_cast<long double>(NextRandom());
}

// A draw whose logarithm follows: never exactly 0.
long double positiveUniform() {
  for (;;)
    if (const long double u = uniform(); u > 0) return u;
}

// Round of the platform: to the nearest integer, halves to even; outside the 64-bit range an
// invalid operation.
std::int64_t roundCount(long double x) {
  const long double r = std::nearbyint(x);
  if (!std::isfinite(r) || std::fabs(r) >= 9.2e18L) engine::raise(engine::msg::kInvalidOp);
  return static_cast<std::int64_t>(r);
}

// ln of the product of Round(k) draws, as the sum of their logarithms; 0 for no draws.
long double lnProductOfDraws(long double k) {
  long double sum = 0;
  for (std::int64_t i = roundCount(k); i > 0; --i) sum += std::log(positiveUniform());
  return sum;
}

// ---- list readers ----------------------------------------------------------------------------

const TSetOfChars& pointSeparators() {
  static const TSetOfChars set = Convert_String_to_CharSet("\t ;=|");
  return set;
}

bool isCommentLine(std::string_view line) {
  return line.empty() || line[0] == '*' || line[0] == '/' || line[0] == ';' || line[0] == '{';
}

// kvStrToExtended(text, 0) of a list line. Plain decimals of up to 19 digits, the lines of
// a long signal, are read here: their digits and the power of ten that scales them are exact
// extended values, so one division (or product) rounds correctly, as the full reader would.
// Everything else goes to that reader.
long double listValue(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = 0;
  bool point = false;
  bool any = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (digits == 0 && c == '0') {
        if (point) ++decimals;
        continue;  // leading zeros count nothing
      }
      if (++count > 19) return kvStrToExtended(text, 0);
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) ++decimals;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      return kvStrToExtended(text, 0);
    }
  }
  if (!any || decimals > 27) return kvStrToExtended(text, 0);
  static constexpr auto kPowers = [] {
    std::array<long double, 28> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
  }();
  const long double v =
      static_cast<long double>(digits) / kPowers[static_cast<std::size_t>(decimals)];
  return negative ? -v : v;
}

// A number of a point list as double: unreadable text counts 0, a value beyond double's range
// is an overflow.
double pointValue(std::string_view word) {
  return checked(static_cast<double>(listValue(word)));
}

struct Point {
  double x;
  double y;
};

std::string_view blankTrimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Words 1 and 2 of a point line, as the word scanner finds them: the text blank-trimmed,
// cleared of separators at both ends and blank-trimmed again, then split at runs of
// separators; each word blank-trimmed. A missing word is empty.
void pointWords(std::string_view line, std::string_view& x, std::string_view& y) {
  const TSetOfChars& sep = pointSeparators();
  std::string_view s = blankTrimmed(line);
  while (!s.empty() && sep.contains(s.front())) s.remove_prefix(1);
  while (!s.empty() && sep.contains(s.back())) s.remove_suffix(1);
  s = blankTrimmed(s);
  std::string_view* words[2] = {&x, &y};
  x = y = {};
  std::size_t i = 0;
  for (std::string_view* word : words) {
    while (i < s.size() && sep.contains(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !sep.contains(s[i])) ++i;
    *word = blankTrimmed(s.substr(start, i - start));
  }
}

// The points of a list, read once; the caller has checked that the list is there.
std::vector<Point> readPoints(const LineList& list) {
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(list.count()));
  for (int i = 0; i < list.count(); ++i) {
    const std::string_view line = blankTrimmed(list[i]);
    if (isCommentLine(line)) continue;
    std::string_view x, y;
    pointWords(line, x, y);
    points.push_back({pointValue(x), pointValue(y)});
  }
  return points;
}

std::vector<long double> readValues(const LineList& list) {
  std::vector<long double> values;
  values.reserve(static_cast<std::size_t>(list.count()));
  for (int i = 0; i < list.count(); ++i) values.push_back(listValue(list[i]));
  return values;
}

// Sums of finite terms: one that is not finite came from an overflow (inf - inf included).
void checkSums(std::initializer_list<double> sums) {
  for (double s : sums)
    if (!std::isfinite(s)) engine::raise(engine::msg::kOverflow);
}

double det3(const double a[3][3]) {
  return checked(a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                 a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                 a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]));
}

// The convolution at one point of values already read; false where the kernel does not fit.
bool convolve(std::size_t point, const std::vector<long double>& signal,
              const std::vector<long double>& kernel, long double& res) {
  const std::size_t n = kernel.size();
  const std::size_t h = n / 2;
  if (point < h || point + h + 1 > signal.size()) return false;
  long double sum = 0;
  for (std::size_t j = 0; j < n; ++j) sum += kernel[n - 1 - j] * signal[point - h + j];
  // The terms are finite, so a sum that is not came from an overflow (inf - inf included).
  if (!std::isfinite(sum)) engine::raise(engine::msg::kOverflow);
  res = sum;
  return true;
}

}  // namespace

// ---- random numbers --------------------------------------------------------------------------

long double RandomGauss(long double Mx, long double Sigma) {
  long double u = 0;
  long double s = 0;
  do {
    u = 2 * uniform() - 1;
    const long double v = 2 * uniform() - 1;
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  return checked(Mx + Sigma * u * std::sqrt(-2 * std::log(s) / s));
}

long double RandomExponent(long double ex) {
  return checked(-ex * std::log(positiveUniform()));
}

long double RandomGamma(long double k, long double a) {
  // -ln P / a, written so that no draws give +0.
  return checkedDivide(0 - lnProductOfDraws(k), a);
}

long double RandomPascal(long double k, long double q) {
  return checkedDivide(lnProductOfDraws(k), checkedLn(q));
}

long double RandomBinom(long double n, long double p) {
  std::int64_t count = 0;
  for (std::int64_t i = roundCount(n); i > 0; --i)
    if (uniform() <= p) ++count;
  return static_cast<long double>(count);
}

long double RandomGipgeo(long double tn, long double ns, long double p) {
  const std::int64_t n = roundCount(ns);
  std::int64_t count = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const bool hit = uniform() <= p;
    if (hit) ++count;
    if (i + 1 < n) p = checkedDivide(tn * p - (hit ? 1 : 0), tn - 1);
  }
  return static_cast<long double>(count);
}

// ---- rounding and comparison -------------------------------------------------------------------

namespace {

using U128 = unsigned __int128;

constexpr auto kPow10 = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

U128 pow10Wide(int k) {
  return k <= 19 ? U128{kPow10[static_cast<std::size_t>(k)]}
                 : U128{kPow10[19]} * kPow10[static_cast<std::size_t>(k - 19)];
}

// 10^k exact in extended precision (k <= 27), as the reader of short number texts divides.
constexpr auto kPow10Extended = [] {
  std::array<long double, 19> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

// 0.9 x 10^-(d + 1), near enough: a threshold with room to spare.
constexpr auto kNoughtBelow = [] {
  std::array<double, 19> p{};
  double t = 0.09;
  for (double& v : p) {
    v = t;
    t /= 10;
  }
  return p;
}();

// The value that the fixed text of r with `decimals` places reads back as (kvRealToStr, then
// the reader), computed in integers: the 18 significant digits of r rounded to nearest, ties to
// even, then rounded half away from zero at the last place kept, and the digits divided by the
// power of ten once, as the reader divides them. False where the text way must run: a value
// outside 1e-5 .. 1e17 that does not round to zero, a non-finite one (its text raises), and a
// text of more than 19 significant digits (the reader then takes the C library's conversion).
bool roundedByDigits(double r, int decimals, long double& out) {
  if (!std::isfinite(r)) return false;
  const double a = std::fabs(r);
  // Below 0.9 x 10^-(decimals + 1) even the 18-digit rounding stays below the last place's
  // half, and the text is all zeros, which carries no sign.
  if (a == 0 || a < kNoughtBelow[static_cast<std::size_t>(decimals)]) {
    out = 0.0L;
    return true;
  }
  if (a < 1e-5 || a >= 1e17) return false;
  // a is normal here: a = m x 2^e exactly, m of 53 bits, and a lies in [2^(binary-1), 2^binary).
  const auto bits = std::bit_cast<std::uint64_t>(a);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int binary = static_cast<int>(bits >> 52) - 1022;
  const int e = binary - 53;
  // S = a x 10^(17 - E) has 18 digits before the point: E is the decimal exponent of a.
  // a lies in [2^(binary-1), 2^binary): its decimal exponent is floor((binary - 1) log10 2) or
  // one more; the loop steps to it.
  int E = ((binary - 1) * 78913) >> 18;
  U128 q = 0, rem = 0;
  for (int tries = 0;; ++tries) {
    if (tries == 3) return false;
    const int k = 17 - E;
    if (k < 0 || k > 22) return false;
    U128 num = U128{m} * pow10Wide(k);
    if (e >= 0) {
      q = num << e;
      rem = 0;
    } else {
      q = num >> -e;
      rem = num - (q << -e);
    }
    if (q < kPow10[17]) {
      --E;
    } else if (q >= kPow10[18]) {
      ++E;
    } else {
      break;
    }
  }
  if (e < 0) {
    const U128 half = U128{1} << (-e - 1);
    if (rem > half || (rem == half && (q & 1) != 0)) ++q;
  }
  if (q == kPow10[18]) {
    q = kPow10[17];
    ++E;
  }
  const auto digits = static_cast<std::uint64_t>(q);
  // The places kept, from the first significant digit down to 10^-decimals.
  const int keep = E + 1 + decimals;
  std::uint64_t n = 0;
  if (keep >= 18) {
    if (keep > 19) return false;
    n = digits * kPow10[static_cast<std::size_t>(keep - 18)];
  } else if (keep >= 0) {
    const std::uint64_t unit = kPow10[static_cast<std::size_t>(18 - keep)];
    n = digits / unit + ((digits / (unit / 10)) % 10 >= 5 ? 1 : 0);
  }
  if (n == 0) {
    out = 0.0L;
    return true;
  }
  const long double v =
      static_cast<long double>(n) / kPow10Extended[static_cast<std::size_t>(decimals)];
  out = std::signbit(r) ? -v : v;
  return true;
}

}  // namespace

long double kvRoundExtended(long double X, int Prec) {
  const int decimals = Prec == INT32_MIN ? 18 : std::min(std::abs(Prec), 18);
  const auto r = static_cast<double>(X);
  if (long double v = 0; roundedByDigits(r, decimals, v)) return v;
  const std::string text = Trim(kvRealToStr(r, decimals));
  const auto value = parseFloat(text);
  if (!value) engine::raise(engine::msg::kInvalidFloat, text);
  return *value;
}

std::int8_t kvCompareTwoExtended(long double X1, long double X2, int Prec) {
  const long double r1 = kvRoundExtended(X1, Prec);
  const long double r2 = kvRoundExtended(X2, Prec);
  return r1 > r2 ? 1 : r1 == r2 ? 0 : -1;
}

std::int8_t kvCompareTwoExtended_Ext(long double X1, long double X2, long double dX) {
  const long double d = checked(X1 - X2);
  if (std::fabs(d) <= std::fabs(dX)) return 0;
  return d >= 0 ? 1 : -1;
}

long double Interpol_Line(long double X1, long double Y1, long double X2, long double Y2,
                          long double Xx) {
  if (std::fabs(checked(X2 - X1)) <= 0.000001L) return Y1;
  return checked(Y1 + checkedDivide(checked((Y2 - Y1) * (Xx - X1)), X2 - X1));
}

// ---- fits
// ----------------------------------------------------------------------------------------

bool Regress_Line(ListId ListData, double& A, double& B) {
  A = B = 0;
  const LineList* list = listOf(ListData);
  if (!list || list->count() <= 2) return false;
  const std::vector<Point> points = readPoints(*list);
  if (points.size() < 3) return false;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const Point& p : points) {
    sx += p.x;
    sy += p.y;
    sxx += p.x * p.x;
    sxy += p.x * p.y;
  }
  checkSums({sx, sy, sxx, sxy});
  const auto m = static_cast<double>(points.size());
  const double d = checked(checked(m * sxx) - checked(sx * sx));
  if (d == 0) return false;
  A = checked(checked(checked(m * sxy) - checked(sx * sy)) / d);
  B = checked(checked(checked(sxx * sy) - checked(sxy * sx)) / d);
  return true;
}

bool Regress_Square(ListId ListData, double& A, double& B, double& C) {
  A = B = C = 0;
  const LineList* list = listOf(ListData);
  if (!list || list->count() <= 3) return false;
  const std::vector<Point> points = readPoints(*list);
  if (points.size() < 4) return false;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0, sy = 0, sxy = 0, sx2y = 0;
  for (const Point& p : points) {
    const double x2 = p.x * p.x;
    s1 += p.x;
    s2 += x2;
    s3 += x2 * p.x;
    s4 += x2 * x2;
    sy += p.y;
    sxy += p.x * p.y;
    sx2y += x2 * p.y;
  }
  checkSums({s1, s2, s3, s4, sy, sxy, sx2y});
  const auto m = static_cast<double>(points.size());
  const double coef[3][3] = {{s4, s3, s2}, {s3, s2, s1}, {s2, s1, m}};
  const double rhs[3] = {sx2y, sxy, sy};
  const double d = det3(coef);
  if (d == 0) return false;
  double out[3];
  for (int col = 0; col < 3; ++col) {
    double a[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[r][c] = c == col ? rhs[r] : coef[r][c];
    out[col] = checked(det3(a) / d);
  }
  A = out[0];
  B = out[1];
  C = out[2];
  return true;
}

// ---- convolution
// ---------------------------------------------------------------------------------

bool Get_Value_with_Convolution(int NumPoint, long double& Res, ListId SignalIN, ListId Convolution,
                                long double DefY) {
  Res = DefY;
  const LineList* signal = listOf(SignalIN);
  const LineList* kernel = listOf(Convolution);
  if (!signal || !kernel || NumPoint < 0) return false;
  // The window test needs only the counts: the lines are read when it passes.
  const int h = kernel->count() / 2;
  if (NumPoint < h || NumPoint > signal->count() - 1 - h) return false;
  return convolve(static_cast<std::size_t>(NumPoint), readValues(*signal), readValues(*kernel),
                  Res);
}

int Treat_Signal_with_Convolution(ListId SignalIN, ListId Convolution, ListId SignalOUT,
                                  long double DefY) {
  LineList* out = listOf(SignalOUT);
  if (!out) return 0;
  out->clear();
  const LineList* signalList = listOf(SignalIN);
  const LineList* kernelList = listOf(Convolution);
  if (!signalList || !kernelList || signalList->count() == 0 || kernelList->count() == 0) return 0;
  const std::vector<long double> signal = readValues(*signalList);
  const std::vector<long double> kernel = readValues(*kernelList);
  int written = 0;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    long double value = DefY;
    convolve(i, signal, kernel, value);
    // An event of the last pump may have freed the output.
    out = listOf(SignalOUT);
    if (!out) return written;
    out->add(kvFloatToStr(value));
    ++written;
    pumpMessages();
  }
  out = listOf(SignalOUT);
  return out ? out->count() : written;
}

}  // namespace kv::lib
