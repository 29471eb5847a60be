// Front PDAF frames allocate nothing: every heap allocation of the process is
// counted while the main-window, the software grid and the hardware grid
// steps run frame after frame (two-frame band, Kalman filter and low-light
// extension on).
#include <gtest/gtest.h>

#include <vector>

#include "../af_shared/pdaf_fixture.h"
#include "../host/alloc_counter.h"
#include "front_af.h"
#include "front_pdaf.h"

namespace {

TEST(FrontPdafAllocations, FramesAllocateNothing) {
  pdaftest::BlobBuilder blob(20200101, 6424);
  _sFrontPafTuneModule tune{0, 84720, 3260, 1000, 200, 500, 70, 50, 80, 456, 342};
  _sPafTuneRoi main = pdaftest::BusyFrameTuning(), multi = pdaftest::BusyFrameTuning();
  ASSERT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune, &main, &multi), 1u);
  const _FrontMultiMainWindowsP5K8 main_win{40, 40, 192, 129, 311, 248};
  Front_UpdateFactorMainRoi(0, 0, 0, 0, &main_win);
  const _FrontMultiSubWindowsP5K8 grid{1, 0, 20, 16, 40, 40, 4, 4, 11, 7};
  _FrontAfPdafMultiResultFromPdaf multi_result{};
  Front_UpdateFactorMultiRoi(0, 0, &grid, &multi_result);
  const std::vector<uint8_t> main_stats = pdaftest::MainStats(3, 3);
  const std::vector<uint8_t> mipi = pdaftest::MipiStats(77, 3, 3);
  const std::vector<uint8_t> hw = pdaftest::QcStats(77, 3, 1, 0, 3);
  const std::vector<uint8_t> qc_block(12 * 77);
  const _sPafAeInfo ae{1536, 1536, 0, 0, 30, 33333, 0, 0};
  _FrontAfPdafSingleResultFromPdaf single{};
  allocs::Start();
  for (int i = 0; i < 20; ++i) {
    GetPafGoalRoiMainModuleMain(main_stats.data(), 200 + i, &ae, &single, 1, 0, 0);
    Front_GetPafGoalMulti(mipi.data(), 200 + i, &multi_result, 1, 512, 0);
    Front_GetPafGoalMulti_QCHW(hw.data(), qc_block.data(), 200 + i, &multi_result, 1, 0, 0, 3);
  }
  EXPECT_EQ(allocs::Stop(), 0u);
  EXPECT_NE(single.Goal, 0);
  EXPECT_NE(multi_result.Goal[3 * 11 + 5], 0);
  Front_ProcessPafEnd();
}

}  // namespace
