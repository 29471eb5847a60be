// Per-frame cost of the front AE library as a host drives it: the state
// machine's frame (QvAeState_Main) and the live-view factors of its EV
// (QvAeResource_GetValue(0)). The library is loaded by dlopen from
// $QV_LIB_DIR (default: the build's lib folder), beside the rear objects
// this executable links.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "host/dl_library.h"

namespace {

constexpr uint64_t kFrontBlock = 16712;

void BM_FrontAeFrame(benchmark::State& state) {
  hostdl::DlLibrary lib("B58ZE_libQvAeFront.so");
  if (!lib.Loaded()) {
    state.SkipWithError("B58ZE_libQvAeFront.so not found (set QV_LIB_DIR)");
    return;
  }
  auto init = lib.Get<int32_t(uint64_t, uint64_t)>("QvAeResource_Init");
  auto stateInit = lib.Get<int32_t()>("QvAeState_Init");
  auto main = lib.Get<int32_t()>("QvAeState_Main");
  auto value = lib.Get<void*(int32_t)>("QvAeResource_GetValue");
  auto destroy = lib.Get<int32_t()>("QvAeResource_Destory");
  hostdl::GuardedBuffer work(kFrontBlock);
  init(work.Address(), kFrontBlock);
  stateInit();
  for (auto _ : state) {
    benchmark::DoNotOptimize(main());
    benchmark::DoNotOptimize(value(0));
  }
  destroy();
}

}  // namespace

BENCHMARK(BM_FrontAeFrame);
