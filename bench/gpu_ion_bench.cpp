// Allocate-flush-free cycles of the GPU library's ion buffers: the time of a
// cycle after 0 and after 5,000 earlier cycles. The ion stand-in keeps no
// bookkeeping of freed buffers, so both are the same.
#include <benchmark/benchmark.h>

#include "gpu_ion.h"

namespace {

void Cycle() {
  gpu_ion_mem_info m = gpu_ion_alloc(3592, 1);
  gpu_ion_flush(&m);
  gpu_ion_sync(&m);
  gpu_ion_free(&m);
}

void BM_IonAllocFlushFree(benchmark::State& state) {
  for (int64_t i = 0; i < state.range(0); ++i) Cycle();
  for (auto _ : state) Cycle();
}
BENCHMARK(BM_IonAllocFlushFree)->Arg(0)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
