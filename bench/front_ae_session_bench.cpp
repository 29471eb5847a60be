// Per-frame cost of the front AE library with every metering term live:
// QvAeState_Main and QvAeResource_GetValue(0) through dlopen over a rendered
// backlit scene with a face and a touch point, without and with real-time
// HDR (the latter with the five real-time-HDR histograms rendered at the
// returned short and long EVs). The library is loaded from $QV_LIB_DIR.
#include <benchmark/benchmark.h>

#include "ae_front/front_dl_host.h"
#include "ae_front/front_entry.h"
#include "ae_front/rt_hdr_host.h"
#include "host/ae_scene.h"

namespace {

using namespace frontae;

#define FN(name) FRONT_FN(lib, name)

void BM_FrontAeLiveFrame(benchmark::State& state) {
  const bool rtHdr = state.range(0) != 0;
  Library lib;
  if (!lib.Loaded()) {
    state.SkipWithError("B58ZE_libQvAeFront.so not found (set QV_LIB_DIR)");
    return;
  }
  GuardedBuffer work{kBlockSize};
  FN(QvAeResource_Init)(work.Address(), kBlockSize);
  FN(QvAeState_Init)();
  SAeProperty* property = FN(QvAeResource_GetAeProperty)();
  SAeEntry* entry = FN(QvAeResource_GetAeEntry)();
  property->metering.faceDetectionMode = 1;
  property->metering.switches[6] = 1;  // touch AE
  property->metering.rtHdrMode = rtHdr ? 1 : 0;
  FillEntry(entry, EntryWords{.face = true, .touch = true});
  fakehost::AeScene scene(fakehost::AeScene::kBacklit, 2304, 2271, 3);
  RtHdrFrames frames(3);
  scene.Render(entry);
  frames.Render(scene, entry);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FN(QvAeState_Main)());
    benchmark::DoNotOptimize(FN(QvAeResource_GetValue)(kValueLiveview));
  }
  FN(QvAeResource_Destory)();
}

}  // namespace

BENCHMARK(BM_FrontAeLiveFrame)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
