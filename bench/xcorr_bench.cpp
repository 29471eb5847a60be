// One frame of the tele software correlation, per stream scenario, with the
// scalar reference stages and with the vector stages the frame runs, side by
// side; and the per-frame entry itself on scenario 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "xcorr_internal.h"

namespace {
constexpr int kStreamCols = 504, kStreamLines = 744;

std::vector<uint16_t> Stream() {
  std::vector<uint16_t> stream(size_t{kStreamCols} * kStreamLines);
  for (size_t i = 0; i < stream.size(); ++i)
    stream[i] = uint16_t(400 + 300 * std::sin(0.3 * double(i % kStreamCols)) + 40 * std::sin(0.05 * double(i)));
  return stream;
}

// The engine with a scenario's configuration (level correction on), its
// unity level gains and the synthetic stream; released at the end.
struct Bench {
  sPAFConfigData cfg{};
  std::vector<uint16_t> stream = Stream();
  _sTeleMWCorrSTAT stat{};
  explicit Bench(int scenario) {
    InitTelePafCorrelation();
    LoadCalTele(nullptr, 0, 0);
    BeginTeleConfigData(&cfg, static_cast<_TelePhaseRatio>(scenario), 1);
    cfg.i_alc_on = 1;
  }
  ~Bench() { DeinitTelePafCorrelation(); }
  sPAFParam* Ready() {
    paf_read_cfg(&cfg, g_tele_paf_param);
    return g_tele_paf_param;
  }
};

void Frame(benchmark::State& state, const PafStages& stages) {
  Bench b(static_cast<int>(state.range(0)));
  sPAFParam* p = b.Ready();
  for (auto _ : state) {
    paf_run_frame(p, b.stream.data(), &b.stat, stages);
    benchmark::DoNotOptimize(b.stat);
  }
}

void BM_FrameScalar(benchmark::State& state) { Frame(state, kPafScalarStages); }
void BM_FrameVector(benchmark::State& state) { Frame(state, kPafVectorStages); }

// One stage (0 extraction, 1 level correction, 2 saturation, 3 band filter,
// 4 correlation) on the state a scenario-0 frame leaves: each stage rewrites
// its outputs from the same inputs, so every repetition costs the same.
void Stage(benchmark::State& state, const PafStages& stages) {
  Bench b(TELE_PHASE_504x744);
  sPAFParam* p = b.Ready();
  paf_run_frame(p, b.stream.data(), &b.stat, stages);
  const int stage = static_cast<int>(state.range(0));
  for (auto _ : state) {
    switch (stage) {
      case 0: stages.daf(p, b.stream.data()); break;
      case 1: stages.alc(p); break;
      case 2: stages.satu(p); break;
      case 3: stages.filter(p, 0); break;
      default: stages.xcor(p, 0); break;
    }
    benchmark::ClobberMemory();
  }
}
void BM_StageScalar(benchmark::State& state) { Stage(state, kPafScalarStages); }
void BM_StageVector(benchmark::State& state) { Stage(state, kPafVectorStages); }

// The per-frame entry (configuration copy, vector frame, validity flag).
void BM_OperationTelePafCorrelation(benchmark::State& state) {
  Bench b(TELE_PHASE_504x744);
  for (auto _ : state) {
    OperationTelePafCorrelation(&b.cfg, b.stream.data(), &b.stat);
    benchmark::DoNotOptimize(b.stat);
  }
}
}  // namespace

BENCHMARK(BM_FrameScalar)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameVector)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageScalar)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageVector)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OperationTelePafCorrelation)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
