// One frame of the tele software correlation on the scenario-0 stream.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "xcorr_internal.h"

static void BM_OperationTelePafCorrelation(benchmark::State& state) {
  InitTelePafCorrelation();
  LoadCalTele(nullptr, 0, 0);
  sPAFConfigData cfg{};
  BeginTeleConfigData(&cfg, TELE_PHASE_504x744, 1);
  cfg.i_alc_on = 1;
  std::vector<uint16_t> stream(504 * 744);
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = uint16_t(400 + 300 * std::sin(0.3 * double(i % 504)));
  _sTeleMWCorrSTAT stat{};
  for (auto _ : state) {
    OperationTelePafCorrelation(&cfg, stream.data(), &stat);
    benchmark::DoNotOptimize(stat);
  }
  DeinitTelePafCorrelation();
}
BENCHMARK(BM_OperationTelePafCorrelation)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
