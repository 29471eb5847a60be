// One frame of the correlation stages the GPU library's kernels and the
// software correlation engine share (binning / phase extraction, saturation
// counting, level correction, band filters, correlation and window
// accumulation of three bands) on the same 2,016 x 372 MIPI stream, the
// engine's largest: phase images of 504 x 372. Also one frame of the GPU
// library through its per-frame entry on that stream (multi-window program,
// host buffers in ion memory).
#include <benchmark/benchmark.h>
#include <ion/test_hooks.h>

#include <cmath>
#include <cstring>

#include "bench_stages.h"
#include "paf_driver.h"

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
  timer.GpuFrame();  // the first launches compile the kernels for the device
  for (auto _ : state)
    if (!timer.GpuFrame()) state.SkipWithError("a kernel stage did not run");
}
BENCHMARK(BM_GpuKernelFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Argument 0: the engine's scalar stages; 1: the vector stages its frame runs.
void BM_EngineFrame(benchmark::State& state) {
  BenchTimer timer(Frame());
  if (!timer.ready()) {
    state.SkipWithError("engine buffers");
    return;
  }
  for (auto _ : state) timer.EngineFrame(state.range(0) != 0);
}
BENCHMARK(BM_EngineFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A host buffer in the ion stand-in's memory.
struct HostBuffer {
  gpu_ion_mem_info mem{0, nullptr, -1, 0};
  explicit HostBuffer(size_t len) {
    mem.fd = qvion::HostAlloc(len, &mem.host_ptr);
    mem.len = len;
  }
  ~HostBuffer() { qvion::HostFree(mem.fd, mem.host_ptr, mem.len); }
};

void BM_GpuLibraryFrame(benchmark::State& state) {
  const BenchFrame f = Frame();
  HostBuffer pd(f.stream.size() * 2), stat(sizeof(sSTAT)), lut_a(kPafLutBytes), lut_b(kPafLutBytes);
  std::memcpy(pd.mem.host_ptr, f.stream.data(), f.stream.size() * 2);
  std::memcpy(lut_a.mem.host_ptr, f.lut[0], kPafLutBytes);
  std::memcpy(lut_b.mem.host_ptr, f.lut[1], kPafLutBytes);
  sPAFRefTable table{};
  table.i_col = f.cols, table.i_row = f.rows;
  table.i_paf_on = 1, table.i_MultiUse = 1, table.i_alc_on = 1;
  table.i_alc_gap_h = f.gap_h, table.i_alc_gap_v = f.gap_v;
  table.i_alc_gap_h_inv = f.gap_h_inv, table.i_alc_gap_v_inv = f.gap_v_inv;
  table.i_roi_ex = f.cols / 4 - 1, table.i_roi_ey = f.rows - 1;
  table.i_mwm_cx = 250, table.i_mwm_cy = 180;
  table.i_mwm_sx = 100, table.i_mwm_sy = 60, table.i_mwm_ex = 399, table.i_mwm_ey = 299;
  table.pd = pd.mem, table.stat = stat.mem, table.LUT_A = lut_a.mem, table.LUT_B = lut_b.mem;
  paf_table_link(nullptr, &table);
  paf_algorithm_init();
  if (table.ProcessStatus != kPafStatusOk) {
    state.SkipWithError("the library did not initialise (no OpenCL device?)");
    paf_algorithm_deinit();
    return;
  }
  paf_execute_main();  // the first launches compile the kernels for the device
  for (auto _ : state) {
    paf_execute_main();
    if (table.ProcessStatus != kPafStatusOk) state.SkipWithError("the frame failed");
  }
  paf_algorithm_deinit();
}
BENCHMARK(BM_GpuLibraryFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
