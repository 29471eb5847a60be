// The front library's PD frames allocate nothing: Wrn frames with valid PD
// statistics through both per-frame entries, after the boot's buffers, with
// the K8 setting and WDR blocks sent every frame.
#include <gtest/gtest.h>

#include "host/alloc_counter.h"
#include "host/front_af_host.h"

namespace {

// The host's receiver of the final phase result, without the fake host's
// recording (which allocates).
int KeepFinalResult(const void*) { return 1; }
// Receivers of the per-frame K8 setting and WDR blocks, likewise.
int KeepQcBlock(void*, void*) { return 1; }

TEST(FrontPdAlloc, FramesAllocateNothing) {
  for (uint32_t chip : {0u, 1u}) {
    fakehost::FrontAfLibrary lib;
    fakehost::FrontAfHost host(chip);
    host.SetCalibration(240, 700);
    host.v.paf_stats_valid = 1;
    host.v.af_mode = 3;
    host.func()[42] = reinterpret_cast<void*>(KeepFinalResult);
    void* keep = chip == 0 ? reinterpret_cast<void*>(KeepFinalResult) : reinterpret_cast<void*>(KeepQcBlock);
    host.func()[chip == 0 ? 21 : 20] = keep;  // PAF setting
    host.func()[chip == 0 ? 29 : 14] = keep;  // WDR
    ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
    ASSERT_EQ(lib.BootingInit(), 1);
    lib.AlgorithmInit();
    for (int i = 0; i < 4; ++i) lib.ExecuteMain();
    host.calls.clear();
    allocs::Start();
    for (int i = 0; i < 100; ++i) {
      host.v.apex[3] = static_cast<int16_t>(-2000 + 40 * i);
      lib.ExecuteMainMipi();
      lib.ExecuteMain();
    }
    EXPECT_EQ(allocs::Stop(), 0u) << chip;
    lib.AlgorithmDeinit();
  }
}

}  // namespace
