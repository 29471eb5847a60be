// Per-frame cost of the rear AE entries: the state machine's frame, metering
// a backlit host frame with every statistic the entry carries (the
// pixel-histogram, backlit, histogram, face and touch terms on, with a face
// and a touch point), and the factors of its EV; a real-time HDR frame; and
// a flash frame: a pre-flash frame followed by the main-flash call that
// computes the main-flash factors.
#include <benchmark/benchmark.h>

#include <vector>

#include "ae_framework.h"
#include "host/ae_scene.h"
#include "qvae_api.h"

namespace {

// Brings the library up over a backlit frame with every term on.
struct SBenchHost {
  SBenchHost(int32_t flicker, int32_t mode) : work(3 * sizeof(SAeSensorBlock) / 8 + 1) {
    QvAeResource_Init(reinterpret_cast<uint64_t>(work.data()), 3 * sizeof(SAeSensorBlock));
    QvAeState_Init();
    QvAE_FlickerCompensationMode_set(flicker);
    QvAE_MeteringMode_set(mode, 0);
    SMeteringProperty& metering = QvAeResource_GetAeProperty()->metering;
    metering.switches[3] = 1;  // pixel-histogram corrections
    metering.switches[4] = 1;  // backlit term
    metering.switches[0] = 1;  // histogram term
    QvAE_FaceDetectionMode_set(1);
    QvAE_TouchAeMode_set(1);
    entry = QvAeResource_GetAeEntry();
    fakehost::AeScene scene(fakehost::AeScene::kBacklit, 2304 + 256);
    scene.Hold(2304);
    scene.Render(entry);
    entry->face1 = SSubjectInfo{200, 120, 360, 300, 640, 480, 1};
    entry->face2 = SSubjectInfo{400, 140, 520, 280, 640, 480, 1};
    entry->touch = SSubjectInfo{300, 200, 340, 240, 640, 480, 1};
  }
  ~SBenchHost() { QvAeResource_Destory(); }
  void Run(benchmark::State& state) {
    int frame = 0;
    for (auto _ : state) {
      entry->motionIndicator = frame++ & 1;
      benchmark::DoNotOptimize(QvAeState_Main());
      benchmark::DoNotOptimize(QvAeResource_GetValue(0, 0));
    }
  }
  std::vector<uint64_t> work;
  SAeEntry* entry = nullptr;
};

void BM_AeFrame(benchmark::State& state) {
  SBenchHost host(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  host.Run(state);
}

// A real-time HDR frame: the short exposure's luminance histograms with it.
void BM_AeRtHdrFrame(benchmark::State& state) {
  SBenchHost host(0, 0);
  static uint32_t shortHist[128];
  for (int i = 0; i < 128; ++i) shortHist[i] = static_cast<uint32_t>(400 + 37 * (i % 11) + (i > 110 ? 900 : 0));
  SAeEntry* e = host.entry;
  e->rtHdrShortLumaHist = e->rtHdrShortFastLumaHist = shortHist;
  e->rtHdrShortRedHist = e->rtHdrShortGreenHist = e->rtHdrShortBlueHist = e->rtHdrLongLumaHist = shortHist;
  QvAeResource_GetAeProperty()->metering.rtHdrMode = 1;
  host.Run(state);
}
// The pre-flash frame, the pre-flash latch and the main-flash call, made
// ready at once: the wait counter past its limit.
void BM_AeFlashFrame(benchmark::State& state) {
  SBenchHost host(static_cast<int32_t>(state.range(0)), 0);
  for (int f = 0; f < 10; ++f) QvAeState_Main();
  QvAeFlash_SetState(kFlashNoFlashLatched);
  QvAeFlashState_Change(kFlashSeqPreFlashStart);
  QvAe::SStateValues& v = QvAe::CContext::GetInstance()->Current()->m_values;
  for (auto _ : state) {
    benchmark::DoNotOptimize(QvAeState_Main());
    benchmark::DoNotOptimize(QvAeResource_GetValue(0, 0));
    QvAeFlash_SetState(kFlashPreFlashLatched);
    v.flashStats.mainFlashWait = 255;
    QvAeFlashState_Change(kFlashSeqMainFlash);
    if (QvAeFlash_GetState() != kFlashMainReady) state.SkipWithError("main flash not ready");
  }
}
BENCHMARK(BM_AeFrame)->ArgsProduct({{0, 1}, {0, 1, 2, 4, 5}})->ArgNames({"flicker", "mode"});
BENCHMARK(BM_AeRtHdrFrame);
BENCHMARK(BM_AeFlashFrame)->Arg(0)->Arg(1)->ArgName("flicker");

}  // namespace

BENCHMARK_MAIN();
