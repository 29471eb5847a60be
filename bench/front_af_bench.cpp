// Per-frame cost of the front AF entries through the loaded library, as the
// host calls them: a Wrn frame with valid PD statistics (the module's
// main-window step on the window the camera start set, window choice,
// hand-over and host records, the engine in continuous AF starting with the
// phase method), a MIPI frame (the full 7 x 11 grid result on the grid the
// camera start set) and a frame of the engine's contrast scan. The
// statistics hold V curves in every record: the main-window step decodes all
// nine, the grid step all 77 windows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "af_shared/pdaf_fixture.h"
#include "host/front_af_host.h"

namespace {

int KeepFinalResult(const void*) { return 1; }

struct BootedFront {
  BootedFront() : host(0) {
    host.SetCalibration(240, 700);
    host.v.paf_stats_valid = 1;
    host.v.af_mode = 3;
    host.v.crop_width = 3648;
    host.v.crop_height = 2736;
    host.func()[42] = reinterpret_cast<void*>(KeepFinalResult);
    const std::vector<uint8_t> main = pdaftest::MainStats(4, 4);
    std::memcpy(host.v.spi_stats, main.data(), main.size());
    const std::vector<uint8_t> mipi = pdaftest::MipiStats(77, 4, 4);
    std::memcpy(host.v.mipi, mipi.data(), mipi.size());
    lib.AfTableLink(host.func(), host.ref());
    lib.BootingInit();
    lib.AlgorithmInit();
    for (int i = 0; i < 4; ++i) lib.ExecuteMain();
    lib.ExecuteMainMipi();
    host.calls.clear();
  }
  fakehost::FrontAfLibrary lib;
  fakehost::FrontAfHost host;
};

void BM_FrontAfExecuteMain(benchmark::State& state) {
  BootedFront f;
  int frame = 0;
  for (auto _ : state) {
    f.host.v.lens_position = static_cast<uint16_t>(200 + 2 * (frame++ & 63));
    f.lib.ExecuteMain();
    f.host.calls.clear();
  }
}
BENCHMARK(BM_FrontAfExecuteMain);

void BM_FrontAfExecuteMainMipi(benchmark::State& state) {
  BootedFront f;
  for (auto _ : state) f.lib.ExecuteMainMipi();
}
BENCHMARK(BM_FrontAfExecuteMainMipi);

// A frame of the engine's contrast scan: single AF over a V curve on Wrn,
// started again (outside the timing) whenever it reports its result.
void BM_FrontAfExecuteMainContrastScan(benchmark::State& state) {
  fakehost::FrontAfHost host(0);
  fakehost::FrontAfLibrary lib;
  fakehost::FrontAfScene scene(host, {fakehost::FvCurve::kV, 171, 1000000, 200});
  host.SetCalibration(200, 600);
  host.v.apex[3] = 500;
  host.v.af_mode = 0;
  lib.AfTableLink(host.func(), host.ref());
  lib.BootingInit();
  lib.AlgorithmInit();
  for (int i = 0; i < 4; ++i) lib.ExecuteMain();
  for (auto _ : state) {
    scene.Update();
    lib.ExecuteMain();
    if (host.v.af_status == 48 || host.v.af_status == 64) {
      state.PauseTiming();
      host.v.lens_position = 0;
      lib.AlgorithmInit();
      host.calls.clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FrontAfExecuteMainContrastScan);

// A frame of factory AF's calibration scan (far code 0) over a V curve, on
// Wrn (argument 0) and QC (1); the run starts again (outside the timing)
// whenever it reports its result.
void BM_FrontAfExecuteMainFactoryScan(benchmark::State& state) {
  const auto chip = static_cast<uint32_t>(state.range(0));
  fakehost::FrontAfHost host(chip);
  fakehost::FrontAfLibrary lib;
  fakehost::FrontAfScene scene(host, {fakehost::FvCurve::kV, 171, 1000000, 200});
  host.SetCalibration(0, chip == 0 ? 600 : 300);
  host.v.apex[3] = 500;
  host.v.af_mode = 0;
  lib.AfTableLink(host.func(), host.ref());
  lib.BootingInit();
  lib.AlgorithmInit();
  for (int i = 0; i < 4; ++i) lib.ExecuteMain();
  host.StopRecording();
  for (auto _ : state) {
    scene.Update();
    lib.ExecuteMain();
    if (host.v.af_status == 48 || host.v.af_status == 64) {
      state.PauseTiming();
      lib.AlgorithmInit();
      host.calls.clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FrontAfExecuteMainFactoryScan)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
