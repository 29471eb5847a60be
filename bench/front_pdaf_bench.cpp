// Per-frame cost of the front PDAF steps: the main-window step (17 unit
// ROIs, bands 0 and 2 and the two-frame band, goal, periodicity, group delay,
// Kalman) and the full 11 x 7 multi-window step (MIPI decoding, low-light
// extension, two-frame band, disparity, goals, low-signal and depth-spread
// checks, placement).
#include <benchmark/benchmark.h>

#include <vector>

#include "af_shared/pdaf_fixture.h"
#include "front_af.h"
#include "front_pdaf.h"

namespace {

// A module on the built-in default calibration (an out-of-date blob) with
// the two-frame band and the Kalman filter on.
struct FrontModule {
  pdaftest::BlobBuilder blob{20151030, 6424};
  _sFrontPafTuneModule tune{0, 84720, 3260, 1000, 200, 500, 70, 50, 80, 456, 342};
  _sPafTuneRoi main = pdaftest::BusyFrameTuning(), multi = pdaftest::BusyFrameTuning();
  FrontModule() {
    Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune, &main, &multi);
  }
  ~FrontModule() { Front_ProcessPafEnd(); }
};

void BM_FrontPdafMainWindowFrame(benchmark::State& state) {
  FrontModule module;
  const _FrontMultiMainWindowsP5K8 win{40, 40, 192, 129, 311, 248};
  Front_UpdateFactorMainRoi(0, 0, 0, 0, &win);
  const std::vector<uint8_t> stats = pdaftest::MainStats(3, 3);
  const _sPafAeInfo ae{1536, 1536, 0, 0, 30, 33333, 0, 0};
  _FrontAfPdafSingleResultFromPdaf r{};
  for (auto _ : state) {
    GetPafGoalRoiMainModuleMain(stats.data(), 200, &ae, &r, 0, 0, 0);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FrontPdafMainWindowFrame);

void BM_FrontPdafMultiWindowFrame(benchmark::State& state) {
  FrontModule module;
  const _FrontMultiSubWindowsP5K8 win{1, 0, 20, 16, 40, 40, 4, 4, 11, 7};
  _FrontAfPdafMultiResultFromPdaf r{};
  Front_UpdateFactorMultiRoi(0, 0, &win, &r);
  const std::vector<uint8_t> stats = pdaftest::MipiStats(77, 3, 3);
  for (auto _ : state) {
    Front_GetPafGoalMulti(stats.data(), 200, &r, 1, 512, 0);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FrontPdafMultiWindowFrame);

}  // namespace

BENCHMARK_MAIN();
