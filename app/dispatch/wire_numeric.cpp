// The numeric methods: random numbers, rounding and comparison, interpolation, the fits and
// the convolution. Extended results leave as double-precision values; one beyond that range
// is an overflow, never an infinity.
#include "app/dispatch/binding_table.h"
#include "engine/runtime/values/errors.h"
#include "library/strings/numeric.h"

namespace kv::app {

using namespace args;

namespace {

double result(long double r) {
  return engine::checked(static_cast<double>(engine::checked(r)));
}

}  // namespace

void wireNumericFunctions(BindingTable& t) {
  t.add("RandomGauss", bind([](long double Mx, long double Sigma) {
          return result(lib::RandomGauss(Mx, Sigma));
        }));
  t.add("RandomExponent", bind([](long double ex) { return result(lib::RandomExponent(ex)); }));
  t.add("RandomGamma",
        bind([](long double k, long double a) { return result(lib::RandomGamma(k, a)); }));
  t.add("RandomPascal",
        bind([](long double k, long double q) { return result(lib::RandomPascal(k, q)); }));
  t.add("RandomBinom",
        bind([](long double n, long double p) { return result(lib::RandomBinom(n, p)); }));
  t.add("RandomGipgeo", bind([](long double tn, long double ns, long double p) {
          return result(lib::RandomGipgeo(tn, ns, p));
        }));
  t.add("kvRoundExtended",
        bind([](long double X, int Prec) { return result(lib::kvRoundExtended(X, Prec)); }));
  t.add("kvCompareTwoExtended", bindFn<&lib::kvCompareTwoExtended>());
  t.add("kvCompareTwoExtended_Ext", bindFn<&lib::kvCompareTwoExtended_Ext>());
  t.add("Interpol_Line",
        bind([](long double X1, long double Y1, long double X2, long double Y2, long double Xx) {
          return result(lib::Interpol_Line(X1, Y1, X2, Y2, Xx));
        }));
  // The coefficients are written back whatever the result: 0, or the fit.
  t.add("Regress_Line", bind([](lib::ListId ListData, Out<double>& A, Out<double>& B) {
          return lib::Regress_Line(ListData, A.value, B.value);
        }));
  t.add("Regress_Square",
        bind([](lib::ListId ListData, Out<double>& A, Out<double>& B, Out<double>& C) {
          return lib::Regress_Square(ListData, A.value, B.value, C.value);
        }));
  // NumPoint is truncated; Res is 0 unless the value was computed (the library leaves DefY).
  t.add("Get_Value_with_Convolution",
        bind([](TruncInt NumPoint, Out<double>& Res, lib::ListId SignalIN, lib::ListId Convolution,
                long double DefY) {
          long double value = 0;
          const bool ok =
              lib::Get_Value_with_Convolution(NumPoint, value, SignalIN, Convolution, DefY);
          if (ok) Res.value = result(value);
          return ok;
        }));
  t.add("Treat_Signal_with_Convolution", bind([](lib::ListId SignalIN, lib::ListId Convolution,
                                                 lib::ListId SignalOUT, long double DefY) {
          return lib::Treat_Signal_with_Convolution(SignalIN, Convolution, SignalOUT, DefY);
        }));
}

}  // namespace kv::app
