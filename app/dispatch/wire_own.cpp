// Functions the dispatcher carries out itself: string editing, file names, the empty value,
// unit conversions and the mathematics wrappers.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <random>
#include <system_error>

#include "app/dispatch/binding_table.h"
#include "app/dispatch/dispatcher.h"
#include "app/dispatch/regexpr.h"
#include "engine/runtime/values/errors.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kv::app {

using namespace args;
using engine::Variant;

namespace {

// The script functions split at the drive colon too, as their names were written for it.
std::string extractFilePath(std::string_view fn) {
  return std::string(folderOf(fn, kFolderOrDriveSeparators));
}
std::string extractFileName(std::string_view fn) {
  return std::string(nameOf(fn, kFolderOrDriveSeparators));
}
std::string extractFileExt(std::string_view fn) {
  return std::string(extensionOf(fn, kFolderOrDriveSeparators));
}

// Anything of that name but a directory counts, a device or a pipe too, as the function is
// defined; the program's own files ask kv::isRegularFile.
bool fileExists(const std::string& fn) {
  if (fn.empty()) return false;
  std::error_code ec;
  const auto st = std::filesystem::status(kv::osPath(fn), ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

// Delete(s, from, count) of the platform: a position outside the text removes nothing, a
// count beyond the end removes to the end.
void deleteStr(std::string& s, int from, int count) {
  if (from < 1 || count <= 0 || static_cast<std::size_t>(from) > s.size()) return;
  s.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
}

// Insert(s, s2, pos): before position pos; pos < 1 at the front, beyond the end appended.
void insertStr(std::string_view s, std::string& s2, int pos) {
  const std::size_t at = pos < 1 ? 0 : std::min(static_cast<std::size_t>(pos - 1), s2.size());
  s2.insert(at, s);
}

// The platform's mathematics raises on a result that leaves the real numbers: an invalid
// operation for a NaN, a division by zero for a pole (logarithm of zero, ArcTanh(1),
// IntPower(0, -1)), an overflow for a result too large.
using engine::checked;
using Fault = engine::FloatFault;

double logOf(double x) {
  if (x == 0) engine::raise(engine::msg::kZeroDivide);
  return checked(std::log(x));
}

double intPower(double base, int exponent) {
  if (exponent < 0) {
    if (base == 0) engine::raise(engine::msg::kZeroDivide);
    return checked(1.0 / std::pow(base, -static_cast<double>(exponent)));
  }
  return checked(std::pow(base, exponent));
}

double power(double base, double exponent) {
  if (exponent == 0) return 1.0;
  if (base == 0) {
    if (exponent > 0) return 0.0;
    engine::raise(engine::msg::kZeroDivide);
  }
  return checked(std::pow(base, exponent));
}

// The unit conversions: a factor by mode, the first column for every mode up to 1 and the
// last for every mode beyond the table.
double byMode(double x, int mode, std::initializer_list<std::pair<bool, double>> steps) {
  const auto n = static_cast<int>(steps.size());
  const int column = std::clamp(mode, 1, n) - 1;
  const auto [multiply, factor] = *(steps.begin() + column);
  return multiply ? x * factor : x / factor;
}

Variant factorial(std::uint32_t n) {
  if (n == 0) return Variant(0);
  std::int64_t exact = 1;
  std::uint32_t i = 1;
  for (; i <= n; ++i) {
    if (exact * i > std::numeric_limits<std::int32_t>::max()) break;
    exact *= i;
  }
  if (i > n) return Variant(static_cast<std::int32_t>(exact));
  double product = static_cast<double>(exact);
  for (; i <= n; ++i) product = checked(product * i);
  return Variant(product);
}

}  // namespace

void wireOwnFunctions(BindingTable& t) {
  t.add("MessageDlg", bind([](CallFrame& f, BlankTrimmed Msg, int DlgType, int Buttons) {
          MessageBoxRequest request{Msg, messageKindOfCode(DlgType), messageButtonsOfCode(Buttons)};
          return f.host->showMessageBox(request);
        }));
  t.add("DeleteStr",
        bind([](InOut<std::string>& s, int from, int count) { deleteStr(s.value, from, count); }));
  t.add("InsertStr", bind([](std::string_view s, InOut<std::string>& s2, int pos) {
          insertStr(s, s2.value, pos);
        }));
  t.add("FileExists", bind([](const std::string& fn) { return fileExists(fn); }));
  t.add("ExtractFilePath", bind([](std::string_view fn) { return extractFilePath(fn); }));
  t.add("ExtractFileName", bind([](std::string_view fn) { return extractFileName(fn); }));
  t.add("ExtractFileExt", bind([](std::string_view fn) { return extractFileExt(fn); }));
  t.add("UnAssigned", bind([] { return Variant(); }));
  // The texts must arrive as texts.
  t.add("RegExpr_Exec",
        bind([](ForcedText sRegExpr, ForcedText Sx) { return RegExprExec(sRegExpr, Sx); }));
  t.add("RegExpr_Replace", bind([](ForcedText sRegExpr, ForcedText Sx, ForcedText sReplace) {
          return RegExprReplace(sRegExpr, Sx, sReplace);
        }));

  // Unit conversions; the mode is truncated.
  t.add("force2mass", bind([](double m1, double m2, double r) -> Variant {
          if (r <= 0) return Variant(0);
          double f = 6.672e-11 * m1;
          f = f * m2;
          return Variant(checked(f / (r * r)));
        }));
  t.add("um_Density", bind([](double X, TruncInt NrMode) {
          return byMode(X, NrMode, {{false, 1000}, {true, 1000}});
        }));
  t.add("um_Volume", bind([](double X, TruncInt NrMode) {
          return byMode(
              X, NrMode,
              {{true, 1e6}, {false, 1e6}, {true, 1e9}, {false, 1e9}, {true, 1e3}, {false, 1e3}});
        }));
  t.add("um_Area", bind([](double X, TruncInt NrMode) {
          return byMode(
              X, NrMode,
              {{true, 1e4}, {false, 1e4}, {true, 1e6}, {false, 1e6}, {true, 100}, {false, 100}});
        }));
  t.add("um_Preasure", bind([](double X, TruncInt NrMode) {
          return byMode(X, NrMode, {{false, 9.81}, {true, 9.81}});
        }));
  t.add("um_Preasure10", bind([](double X, TruncInt NrMode) {
          return byMode(X, NrMode, {{false, 10}, {true, 10}});
        }));

  // Mathematics.
  t.add("Log10", bind([](double X) { return logOf(X) / std::numbers::ln10; }));
  t.add("Log2", bind([](double X) { return logOf(X) / std::numbers::ln2; }));
  t.add("LogN", bind([](double Base, double X) {
          return checked(logOf(X) / logOf(Base), Fault::ZeroDivide);
        }));
  t.add("IntPower", bind([](double Base, int Exponent) { return intPower(Base, Exponent); }));
  t.add("Power", bind([](double Base, double Exponent) { return power(Base, Exponent); }));
  t.add("Hypot", bind([](double X, double Y) { return checked(std::hypot(X, Y)); }));
  t.add("sqr", bind([](double X) { return checked(X * X); }));
  t.add("ArcCos", bind([](double X) { return checked(std::acos(X)); }));
  t.add("ArcSin", bind([](double X) { return checked(std::asin(X)); }));
  t.add("DegToRad", bind([](double D) { return D * (std::numbers::pi / 180); }));
  t.add("RadToDeg", bind([](double R) { return R * (180 / std::numbers::pi); }));
  t.add("GradToRad", bind([](double G) { return G * (std::numbers::pi / 200); }));
  t.add("RadToGrad", bind([](double R) { return R * (200 / std::numbers::pi); }));
  t.add("Min", bind([](double A, double B) { return A < B ? A : B; }));
  t.add("Max", bind([](double A, double B) { return A > B ? A : B; }));
  t.add("Cosh", bind([](double X) { return checked(std::cosh(X)); }));
  t.add("Sinh", bind([](double X) { return checked(std::sinh(X)); }));
  t.add("Tanh", bind([](double X) { return checked(std::tanh(X)); }));
  t.add("ArcCosh", bind([](double X) { return checked(std::acosh(X)); }));
  t.add("ArcSinh", bind([](double X) { return checked(std::asinh(X)); }));
  t.add("ArcTanh", bind([](double X) { return checked(std::atanh(X), Fault::ZeroDivide); }));
  t.add("Sign", bind([](double X) { return X < 0 ? -1 : X > 0 ? 1 : 0; }));
  t.add("Factorial",
        bind([](TruncInt N) { return factorial(static_cast<std::uint32_t>(N.value)); }));
  t.add("RandomN", bind([](CallFrame& f, TruncInt N) { return f.host->randomBelow(N); }));
  // Dynamic-library slots. Params is declared by reference but never written back: the value
  // the entry point left is read with SYS_ProcFuncDLL_GetResult.
  t.add("SYS_LoadDLL", bind([](CallFrame& f, int NumDLL, Trimmed DLL_FileName) {
          return f.host->dllSlots().load(NumDLL, DLL_FileName);
        }));
  t.add("SYS_UnLoadDLL",
        bind([](CallFrame& f, int NumDLL) { return f.host->dllSlots().unload(NumDLL); }));
  t.add("SYS_CallProcDLL", bind([](CallFrame& f, int Num, Trimmed FuncName, Variant Params) {
          return f.host->dllSlots().callProc(Num, FuncName, Params);
        }));
  t.add("SYS_CallFuncDLL", bind([](CallFrame& f, int Num, Trimmed FuncName, Variant Params) {
          return f.host->dllSlots().callFunc(Num, FuncName, Params);
        }));
  t.add("SYS_ProcFuncDLL_GetResult",
        bind([](CallFrame& f, int IndexParam) { return f.host->dllSlots().result(IndexParam); }));
  // Odd computes the parity of its argument.
  t.add("Odd", bind([](std::uint32_t N) { return (N & 1u) != 0; }));
}

}  // namespace kv::app
