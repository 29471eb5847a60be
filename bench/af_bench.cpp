// Per-frame cost of the rear AF entries over the fake host.
#include <benchmark/benchmark.h>

#include "aflib/aflib.h"
#include "host/af_host.h"

namespace {

void BM_AfExecuteMain(benchmark::State& state) {
  const uint32_t chip = static_cast<uint32_t>(state.range(0));
  fakehost::AfHost host(0, chip);
  host.v.af_mode = 3;
  AfLib_AfTableLink(host.func(), host.ref(), 0);
  AfLib_BootingInit(0);
  AfLib_AlgorithmInit(0);
  int frame = 0;
  for (auto _ : state) {
    host.v.lens_position = static_cast<uint16_t>(100 + (frame++ & 63));
    AfLib_ExecuteMain(0);
    host.calls.clear();
  }
}
BENCHMARK(BM_AfExecuteMain)->Arg(0)->Arg(1)->ArgName("chip");

void BM_AfExecuteMainMipi(benchmark::State& state) {
  fakehost::AfHost host(0, 1);
  AfLib_AfTableLink(host.func(), host.ref(), 0);
  AfLib_BootingInit(0);
  AfLib_AlgorithmInit(0);
  for (auto _ : state) AfLib_ExecuteMainMipi(0);
}
BENCHMARK(BM_AfExecuteMainMipi);

}  // namespace

BENCHMARK_MAIN();
