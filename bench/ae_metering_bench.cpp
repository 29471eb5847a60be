// Per-frame cost of the rear AE metering (statistics rebuilt from the planes,
// preparation, base metering, averages and terms) over the fake host's scene.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ae_framework.h"
#include "host/ae_scene.h"
#include "qvae_api.h"

namespace {

void BM_AeMeteringGetDeltaEv(benchmark::State& state) {
  // Sized in 8-byte words for alignment; the 64 spare words also absorb the remainder that the
  // division by 8 drops.
  std::vector<uint64_t> buffer(3 * sizeof(SAeSensorBlock) / 8 + 64);
  QvAeResource_Init(reinterpret_cast<uint64_t>(buffer.data()), buffer.size() * 8);
  SAeConfigData config{};
  const uint16_t coeff[3] = {512, 1280, 256};
  // The three weights sum to 2048, giving shares of 1/4, 5/8 and 1/8.
  std::memcpy(config.rgbCoeff, coeff, sizeof coeff);
  // Stores the address of a local, so config has to stay alive until the last GetDeltaEv call.
  QvAe::CSceneKeeper::GetInstance()->m_psArea[QvAe::kCurrent]->config = &config;
  SMeteringProperty* mp = QvAe::CParamKeeper::GetInstance()->GetMeteringProperty(QvAe::kCurrent);
  mp->targetLevel = 2271;
  mp->meteringMode = static_cast<int32_t>(state.range(0));
  QvAe::CMetering& m = QvAe::CContext::GetInstance()->Current()->m_metering;
  m.UpdateParameter();
  fakehost::AeScene scene(fakehost::AeScene::kCentreBright, 2560);
  SAeEntry* entry = QvAeResource_GetAeEntry();
  // Rendered once before the loop, so the timing covers GetDeltaEv alone, with the same 2560 the
  // scene was built with.
  scene.Render(entry);
  for (auto _ : state) benchmark::DoNotOptimize(m.GetDeltaEv(2560));
  QvAeResource_Destory();
}
BENCHMARK(BM_AeMeteringGetDeltaEv)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->ArgName("mode");

}  // namespace

BENCHMARK_MAIN();
