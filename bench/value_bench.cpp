// Speed of the script value on the interpreter's hot paths.
#include <benchmark/benchmark.h>

#include "engine/runtime/values/variant.h"

namespace {

using kv::engine::BinOp;
using kv::engine::Variant;

void BM_IntegerAdd(benchmark::State& state) {
  Variant acc(0);
  const Variant one(1);
  for (auto _ : state) {
    // The result goes back into acc, so each iteration adds to the previous sum rather than to a
    // fixed value.
    acc = acc + one;
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(BM_IntegerAdd);

void BM_MixedIntegerFloatMul(benchmark::State& state) {
  // An integer times a floating value, mixing the two numeric kinds in one operation.
  const Variant a(3), b(1.0001);
  for (auto _ : state) {
    Variant r = a * b;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MixedIntegerFloatMul);

void BM_Compare(benchmark::State& state) {
  const Variant a(3), b(4.5);
  for (auto _ : state) benchmark::DoNotOptimize(kv::engine::compare(a, b));
}
BENCHMARK(BM_Compare);

void BM_CopyString(benchmark::State& state) {
  // Each iteration copies a 100-character string value, so the time reflects what a copy of a
  // string value costs.
  const Variant s(std::string(100, 'x'));
  for (auto _ : state) {
    Variant c = s;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_CopyString);

void BM_StringConcat(benchmark::State& state) {
  const Variant part("abc");
  for (auto _ : state) {
    Variant s("");
    // Each step builds a new value from s + part and assigns it; BM_StringAppendInPlace makes the
    // same 64 appends (192 characters) through binaryOpAssign.
    for (int i = 0; i < 64; ++i) s = s + part;
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_StringConcat);

void BM_StringAppendInPlace(benchmark::State& state) {
  const Variant part("abc");
  for (auto _ : state) {
    Variant s("");
    for (int i = 0; i < 64; ++i) kv::engine::binaryOpAssign(BinOp::Add, s, part);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_StringAppendInPlace);

void BM_ArrayElementGetPut(benchmark::State& state) {
  // Indexes run 0..999, and i wraps at 1,000, so every put and get stays in bounds.
  Variant arr = Variant::createArray({{0, 999}}, kv::engine::varVariant);
  int i = 0;
  for (auto _ : state) {
    arr.putElement(i, Variant(i));
    benchmark::DoNotOptimize(arr.getElement(i));
    i = (i + 1) % 1000;
  }
}
BENCHMARK(BM_ArrayElementGetPut);

void BM_ArrayElement2D(benchmark::State& state) {
  // A 30 x 30 array of doubles; only the diagonal cells (r, r) are written and read, 30 of each
  // per iteration.
  Variant arr = Variant::createArray({{1, 30}, {1, 30}}, kv::engine::varDouble);
  for (auto _ : state) {
    for (int r = 1; r <= 30; ++r) {
      const int idx[] = {r, r};
      arr.putElement(idx, Variant(r * 0.5));
      benchmark::DoNotOptimize(arr.getElement(idx));
    }
  }
}
BENCHMARK(BM_ArrayElement2D);

}  // namespace
