// One frame of the correlation stages the GPU library's kernels and the
// software correlation engine share (binning / phase extraction, saturation
// counting, level correction) on the same 2,016 x 372 MIPI stream, the
// engine's largest: phase images of 504 x 372.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_stages.h"

namespace {

BenchFrame Frame() {
  BenchFrame f;
  f.cols = 2016, f.rows = 372;
  f.gap_h = 42, f.gap_v = 34, f.gap_h_inv = 65536 / 42, f.gap_v_inv = 65536 / 17;
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 4 * 143; ++i) f.lut[t][i] = 900 + (i * 37 + t * 11) % 300;
  f.stream.resize(static_cast<size_t>(f.cols) * f.rows);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      f.stream[static_cast<size_t>(r) * f.cols + c] =
          static_cast<uint16_t>(500 + 400 * std::sin(c * 0.05 + r * 0.03) + (c * 7 + r * 13) % 61);
  return f;
}

void BM_GpuKernelFrame(benchmark::State& state) {
  BenchTimer timer(Frame());
  if (!timer.ready()) {
    state.SkipWithError("no OpenCL device");
    return;
  }
  for (auto _ : state)
    if (!timer.GpuFrame()) state.SkipWithError("a kernel stage did not run");
}
BENCHMARK(BM_GpuKernelFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EngineFrame(benchmark::State& state) {
  BenchTimer timer(Frame());
  if (!timer.ready()) {
    state.SkipWithError("engine buffers");
    return;
  }
  for (auto _ : state) timer.EngineFrame();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
