// Per-frame cost of the front AF entries through the loaded library, as the
// host calls them: a Wrn frame with valid PD statistics (single-window
// intake, window choice, hand-over and host records) and a MIPI frame (the
// full 7 x 11 grid result). The statistics hold V curves in every record:
// the main-window step decodes all nine, the grid step all 77 windows.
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

}  // namespace

BENCHMARK_MAIN();
