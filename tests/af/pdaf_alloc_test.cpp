// Main-window PD frames allocate nothing: every heap allocation of the
// process is counted while both cameras process frames.
#include <gtest/gtest.h>

#include <memory>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/alloc_counter.h"
#include "host/af_host.h"
#include "host/pd_stats.h"
#include "pdaf_module.h"

namespace {

TEST(PdafAllocations, MainWindowFramesAllocateNothing) {
  fakehost::AfHost wide(0, 1), tele(1, 1);
  for (fakehost::AfHost* h : {&wide, &tele}) {
    ASSERT_EQ(AfLib_AfTableLink(h->func(), h->ref(), h->cam()), 1);
    h->SetCalibration(100, 400, 400);
    fakehost::WritePdConversionTables(h->paf_blob);
    ASSERT_EQ(AfLib_BootingInit(h->cam()), 1);
    const _MultiMainWindowsP5K8 win{40, 40, 192, 129, 311, 248};
    UpdateFactorMainRoi(h->cam(), 0, 0, 0, 0, &win);
  }
  const std::vector<uint8_t> stats = fakehost::MainPdStats(0.25, 0);
  const _sPafAeInfo ae{1536, 1024, 0, 0, 30, 33333, 0, 0};
  _AfPdafSingleResultFromPdaf r{};
  allocs::Start();
  for (int i = 0; i < 50; ++i) {
    GetPafGoalRoiMainModuleMain(stats.data(), 300, &ae, &r, 1, ROI_TYPE_NORMAL, 0, 0);
    GetPafGoalRoiMainModuleSub(stats.data(), 300, &ae, &r, 1, nullptr, 0);
  }
  EXPECT_EQ(allocs::Stop(), 0u);
  EXPECT_EQ(r.Goal, 275);
}

// A block that cannot be allocated leaves the module uninitialised: the
// initialisation answers 0, frees the blocks it had, and frames answer zero
// results until an initialisation succeeds.
TEST(PdafAllocations, FailedBlockLeavesTheModuleUninitialised) {
  fakehost::AfHost wide(0, 1);
  wide.SetCalibration(100, 400, 400);
  fakehost::WritePdConversionTables(wide.paf_blob);
  LoadPhaseLibTuningParam();
  auto init = [&] {
    return InitializePdafModuleMain(wide.paf_blob, wide.paf_blob, 100, 400, get_address_g_pdaf_tune_common(),
                                    get_address_g_pdaf_tune_main(), get_address_g_pdaf_tune_multi());
  };
  const std::vector<uint8_t> stats = fakehost::MainPdStats(0.25, 0);
  const _sPafAeInfo ae{1536, 1024, 0, 0, 30, 33333, 0, 0};
  for (unsigned long n = 1; n <= 8; ++n) {  // the seven blocks, then the extension block
    SCOPED_TRACE(n);
    ProcessPafEnd(0);
    allocs::FailCallocAt(n);
    EXPECT_EQ(init(), 0u);
    allocs::FailCallocAt(0);
    EXPECT_EQ(PdafCameraBlocks(0), nullptr);
    _AfPdafSingleResultFromPdaf r{};
    r.Goal = 1;
    GetPafGoalRoiMainModuleMain(stats.data(), 300, &ae, &r, 1, ROI_TYPE_NORMAL, 0, 0);
    EXPECT_EQ(r.Goal, 0);
  }
  EXPECT_EQ(init(), 1u);
  EXPECT_NE(PdafCameraBlocks(0), nullptr);
  ProcessPafEnd(0);
}

}  // namespace

namespace {

// A block that cannot be allocated: the boot reports the module as not
// initialised, frames answer zero results, and the next boot with memory
// initialises it again.
TEST(PdafAllocations, FailedAllocationLeavesTheModuleUninitialised) {
  fakehost::AfHost wide(0, 1);
  ASSERT_EQ(AfLib_AfTableLink(wide.func(), wide.ref(), 0), 1);
  wide.SetCalibration(100, 400, 400);
  fakehost::WritePdConversionTables(wide.paf_blob);
  allocs::FailCalloc(sizeof(_sAfDataMainWin));
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  allocs::FailCalloc(0);
  EXPECT_EQ(g_flag_phase_lib[0], 0u);
  EXPECT_EQ(PdafCameraBlocks(0), nullptr);
  const std::vector<uint8_t> stats = fakehost::MainPdStats(0.25, 0);
  const _sPafAeInfo ae{1536, 1024, 0, 0, 30, 33333, 0, 0};
  _AfPdafSingleResultFromPdaf r{};
  r.Goal = 1;
  GetPafGoalRoiMainModuleMain(stats.data(), 300, &ae, &r, 1, ROI_TYPE_NORMAL, 0, 0);
  EXPECT_EQ(r.Goal, 0);
  EXPECT_EQ(r.Reli, 0);

  ASSERT_EQ(AfLib_BootingInit(0), 1);
  EXPECT_EQ(g_flag_phase_lib[0], 1u);
  const _MultiMainWindowsP5K8 win{40, 40, 192, 129, 311, 248};
  UpdateFactorMainRoi(0, 0, 0, 0, 0, &win);
  GetPafGoalRoiMainModuleMain(stats.data(), 300, &ae, &r, 1, ROI_TYPE_NORMAL, 0, 0);
  EXPECT_EQ(r.Goal, 275);
}

}  // namespace
