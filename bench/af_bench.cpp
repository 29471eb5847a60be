// Per-frame cost of the rear AF entries over the fake host.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"
#include "host/af_scene.h"
#include "host/pd_stats.h"
#include "pdaf_module.h"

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

// One main-window PD frame of a camera (17 unit ROIs, bands 0 and 2, the
// two-frame band on the wide camera, Kalman step).
void BM_PdafMainWindowFrame(benchmark::State& state) {
  const int cam = static_cast<int>(state.range(0));
  fakehost::AfHost host(cam, 1);
  AfLib_AfTableLink(host.func(), host.ref(), cam);
  host.SetCalibration(100, 400, 400);
  fakehost::WritePdConversionTables(host.paf_blob);
  AfLib_BootingInit(cam);
  const _MultiMainWindowsP5K8 win{40, 40, 192, 129, 311, 248};
  UpdateFactorMainRoi(cam, 0, 0, 0, 0, &win);
  const std::vector<uint8_t> stats = fakehost::MainPdStats(0.25, 0);
  const _sPafAeInfo ae{1536, 1024, 0, 0, 30, 33333, 0, 0};
  _AfPdafSingleResultFromPdaf r{};
  for (auto _ : state) {
    if (cam == 0) GetPafGoalRoiMainModuleMain(stats.data(), 300, &ae, &r, 1, ROI_TYPE_NORMAL, 0, 0);
    else GetPafGoalRoiMainModuleSub(stats.data(), 300, &ae, &r, 1, nullptr, 0);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PdafMainWindowFrame)->Arg(0)->Arg(1)->ArgName("cam");

// One wide frame of continuous AF with phase statistics: the companion
// registers, the single-window intake with its gates, the phase window and
// the results to the host, then the engine.
// A wide camera booted for continuous AF with phase statistics of
// disparity 0.25 at gain 2^(sv / 256 - 4).
void BootPdHost(fakehost::AfHost& host, uint32_t chip, int16_t sv) {
  const uint32_t k = chip == 0 ? 2 : 1;
  host.SetCalibration(100 * k, 400 * k, 400 * k);
  fakehost::WritePdConversionTables(host.paf_blob);
  host.v.wide_pd_validity = 1;
  host.v.af_mode = 1;
  host.v.apex[2] = sv;
  const std::vector<uint8_t> stats = fakehost::MainPdStats(0.25, 0);
  std::copy(stats.begin(), stats.end(), host.v.pd_stats);
  AfLib_AfTableLink(host.func(), host.ref(), 0);
  AfLib_BootingInit(0);
  AfLib_AlgorithmInit(0);
}

void BM_AfExecuteMainPd(benchmark::State& state) {
  const uint32_t chip = static_cast<uint32_t>(state.range(0));
  fakehost::AfHost host(0, chip);
  BootPdHost(host, chip, 1024);
  const uint32_t k = chip == 0 ? 2 : 1;
  for (auto _ : state) {
    host.v.lens_position = static_cast<uint16_t>(300 * k);
    AfLib_ExecuteMain(0);
    host.calls.clear();
  }
}
BENCHMARK(BM_AfExecuteMainPd)->Arg(0)->Arg(1)->ArgName("chip");

// One PD frame with the whole multi-window grid: AfLib_ExecuteMainMipi (all
// 117 windows; at gain 30 on Wrn with the low-light extension) and then
// AfLib_ExecuteMain with the grid result to the host.
void BM_AfExecuteMainMipiPd(benchmark::State& state) {
  const uint32_t chip = static_cast<uint32_t>(state.range(0));
  fakehost::AfHost host(0, chip);
  BootPdHost(host, chip, static_cast<int16_t>(state.range(1)));
  for (int i = 0; i < 117; ++i) {
    const fakehost::GridPd w{0.25 + 0.125 * (i % 3), 400, 0};
    if (chip == 0) fakehost::WriteMipiWindow(host.v.mipi_stats, i, w);
    else fakehost::WriteQcWindow(host.v.hwpd_wide, host.v.qc_sat, i, w);
  }
  const uint32_t k = chip == 0 ? 2 : 1;
  for (auto _ : state) {
    host.v.lens_position = static_cast<uint16_t>(300 * k);
    AfLib_ExecuteMainMipi(0);
    AfLib_ExecuteMain(0);
    host.calls.clear();
  }
}
BENCHMARK(BM_AfExecuteMainMipiPd)->ArgsProduct({{0, 1}, {1024, 2280}})->ArgNames({"chip", "sv"});

// One frame of a single contrast AF while it scans: a V-shaped focus curve
// peaking near the macro end keeps the scan long; when a scan ends the AF is
// started again outside the timed region, so every timed frame is a frame of
// the contrast start or the coarse scan.
void BM_AfExecuteMainScan(benchmark::State& state) {
  const uint32_t chip = static_cast<uint32_t>(state.range(0));
  fakehost::AfHost host(0, chip);
  fakehost::AfScene scene(host, {fakehost::FvCurve::kV, 480, 1000000, 200});
  host.v.af_mode = 0;
  host.calls.reserve(1 << 16);
  AfLib_AfTableLink(host.func(), host.ref(), 0);
  AfLib_BootingInit(0);
  const auto restart = [&] {
    host.v.lens_position = static_cast<uint16_t>(host.cal.far_code);
    host.calls.clear();
    AfLib_AlgorithmInit(0);
  };
  restart();
  int64_t scan_frames = 0;
  for (auto _ : state) {
    scene.Update();
    AfLib_ExecuteMain(0);
    const _AfStage s = AfLibVarWide.af_stage;
    if (s == AF_STAGE_CONTRAST_COARSE_SCAN) ++scan_frames;
    if (s != AF_STAGE_CONTRAST_COARSE_SCAN && s != AF_STAGE_CONTRAST_WOBBLING) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
  }
  state.counters["scan_share"] =
      benchmark::Counter(static_cast<double>(scan_frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AfExecuteMainScan)->Arg(0)->Arg(1)->ArgName("chip")->Repetitions(9)->ReportAggregatesOnly(true);

// One frame of factory AF (no valid far code) while it scans; a finished
// scan is started again outside the timed region.
void BM_FactoryAfExecuteMainScan(benchmark::State& state) {
  const uint32_t chip = static_cast<uint32_t>(state.range(0));
  fakehost::AfHost host(0, chip);
  fakehost::AfScene scene(host, {fakehost::FvCurve::kV, 480, 1000000, 200});
  host.v.af_mode = 1;
  host.cal.far_code = 0;
  host.calls.reserve(1 << 16);
  AfLib_AfTableLink(host.func(), host.ref(), 0);
  AfLib_BootingInit(0);
  AfLib_AlgorithmInit(0);
  for (auto _ : state) {
    scene.Update();
    AfLib_ExecuteMain(0);
    if (FactoryAfLibVarWide.stage != FACTORY_STAGE_CONTRAST_COARSE_SCAN &&
        FactoryAfLibVarWide.stage != FACTORY_STAGE_SCENE_STABLE_WAIT) {
      state.PauseTiming();
      host.calls.clear();
      set_g_flag_caf_init(0, 1);  // the next run starts its scan at once
      AfLib_AlgorithmInit(0);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FactoryAfExecuteMainScan)->Arg(0)->Arg(1)->ArgName("chip")->Repetitions(9)->ReportAggregatesOnly(true);

void BM_AfExecuteMainMipi(benchmark::State& state) {
  fakehost::AfHost host(0, 1);
  AfLib_AfTableLink(host.func(), host.ref(), 0);
  AfLib_BootingInit(0);
  AfLib_AlgorithmInit(0);
  for (auto _ : state) AfLib_ExecuteMainMipi(0);
}
BENCHMARK(BM_AfExecuteMainMipi);

// A single AF of the wide camera with phase data, from the AF start to
// completion (status 48), over the phase scene with the subject at 330: the
// frames it takes and the time per frame.
void BM_PhaseSingleAf(benchmark::State& state) {
  const uint32_t chip = static_cast<uint32_t>(state.range(0));
  fakehost::AfHost host(0, chip);
  fakehost::AfScene scene(host, {fakehost::FvCurve::kV, 330, 1000000, 60});
  scene.EnablePhase({});
  host.v.af_mode = 0;
  AfLib_AfTableLink(host.func(), host.ref(), 0);
  AfLib_BootingInit(0);
  const uint16_t far_code = static_cast<uint16_t>(host.cal.far_code);
  int64_t frames = 0;
  for (auto _ : state) {
    host.v.lens_position = far_code;
    AfLib_AlgorithmInit(0);
    for (int i = 0; i < 40 && host.v.af_status != AF_STATE_SAF_FOCUSED; ++i, ++frames) {
      scene.Update();
      AfLib_ExecuteMain(0);
      host.calls.clear();
    }
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["time_per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhaseSingleAf)->Arg(0)->Arg(1)->ArgName("chip");

}  // namespace

BENCHMARK_MAIN();
