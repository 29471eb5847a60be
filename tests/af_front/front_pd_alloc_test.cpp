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
// Lens moves and the debug-block hooks, likewise unrecorded.
void MoveWrnLens(int) {}
void MoveQcLens(void*, int) {}
void DebugReady() {}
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
    if (chip == 0) {
      host.func()[0] = reinterpret_cast<void*>(MoveWrnLens);
      host.func()[11] = host.func()[12] = reinterpret_cast<void*>(DebugReady);
    } else {
      host.func()[1] = reinterpret_cast<void*>(MoveQcLens);
    }
    void* keep = chip == 0 ? reinterpret_cast<void*>(KeepFinalResult) : reinterpret_cast<void*>(KeepQcBlock);
    host.func()[chip == 0 ? 21 : 20] = keep;  // PAF setting
    host.func()[chip == 0 ? 29 : 14] = keep;  // WDR
    ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
    ASSERT_EQ(lib.BootingInit(), 1);
    lib.AlgorithmInit();
    for (int i = 0; i < 4; ++i) lib.ExecuteMain();
    host.calls.clear();
    host.StopRecording();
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

// The engine's frames through a whole continuous contrast AF allocate
// nothing: the scan, the completion, the monitoring and a second search
// after the subject moves.
TEST(FrontEngineAlloc, ContrastAfFramesAllocateNothing) {
  for (uint32_t chip : {0u, 1u}) {
    fakehost::FrontAfLibrary lib;
    fakehost::FrontAfHost host(chip);
    fakehost::FrontAfScene scene(host, {fakehost::FvCurve::kV, 171, 1000000, 200});
    host.SetCalibration(chip == 0 ? 200 : 100, chip == 0 ? 600 : 300);
    host.v.apex[3] = 500;
    host.v.af_mode = 1;
    host.func()[0] = reinterpret_cast<void*>(MoveWrnLens);
    host.func()[1] = reinterpret_cast<void*>(MoveQcLens);
    host.func()[11] = host.func()[12] = reinterpret_cast<void*>(DebugReady);
    ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
    ASSERT_EQ(lib.BootingInit(), 1);
    lib.AlgorithmInit();
    bool focused_twice = false;
    int focused = 0;
    uint16_t last = 0;
    host.StopRecording();
    allocs::Start();
    for (int i = 0; i < 300 && !focused_twice; ++i) {
      if (i == 80) scene.SetCurve({fakehost::FvCurve::kV, 100, 1000000, 200});
      scene.Update();
      lib.ExecuteMain();
      if (host.v.af_status == 3 && last != 3) focused_twice = ++focused == 2;
      last = host.v.af_status;
    }
    EXPECT_EQ(allocs::Stop(), 0u) << chip;
    EXPECT_TRUE(focused_twice) << chip;
    lib.AlgorithmDeinit();
  }
}

// Factory AF frames allocate nothing either: a calibration scan, its end,
// the scene monitoring of AF mode 3 and the restarted run after a
// brightness step.
TEST(FrontFactoryAlloc, CalibrationFramesAllocateNothing) {
  for (uint32_t chip : {0u, 1u}) {
    fakehost::FrontAfLibrary lib;
    fakehost::FrontAfHost host(chip);
    fakehost::FrontAfScene scene(host, {fakehost::FvCurve::kV, 171, 1000000, 200});
    host.SetCalibration(0, chip == 0 ? 600 : 300);
    host.v.apex[3] = 500;
    host.v.af_mode = 3;
    ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
    ASSERT_EQ(lib.BootingInit(), 1);
    lib.AlgorithmInit();
    host.StopRecording();
    int focused = 0, monitored = 0;
    uint16_t last = 0;
    allocs::Start();
    for (int i = 0; i < 300 && focused < 2; ++i) {
      // The step comes after the monitoring took its scene reference.
      if (focused == 1 && ++monitored == 10) host.v.apex[3] = 1500;
      scene.Update();
      lib.ExecuteMain();
      if (host.v.af_status == 48 && last != 48) ++focused;
      last = host.v.af_status;
    }
    EXPECT_EQ(allocs::Stop(), 0u) << chip;
    EXPECT_EQ(focused, 2) << chip;
    lib.AlgorithmDeinit();
  }
}

}  // namespace
