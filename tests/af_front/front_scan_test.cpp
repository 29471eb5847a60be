// Front contrast-scan arithmetic on the fake front host: intake, peak
// validity and ratio, reversal, error ends, next step and scan range.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "front_fixture.h"

namespace {

using frontfixture::FrontCurve;
using frontfixture::Logged;

struct FrontScan : FrontCurve {
  explicit FrontScan(uint32_t chip = 0) : FrontCurve(chip) {
    C().fv_normalize_value = 1.0f;
    Bv(500);
  }
  void Fv(std::initializer_list<uint64_t> fv) {
    int k = 0;
    for (uint64_t v : fv) p.fv_main[k++] = v;
    p.total_frame_cnt = k - 1;
  }
  void PutU64(uint8_t* base, size_t offset, uint64_t v) { std::memcpy(base + offset, &v, sizeof v); }
  _FrontAfLibVariable& p = Front_AfLibVar;
};
struct FrontScanQc : FrontScan {
  FrontScanQc() : FrontScan(1) {}
};

TEST_F(FrontScan, WrnIntakeNormalisesAndTracksTheExtremes) {
  PutU64(host.v.context70, 24, 1000);
  PutU64(host.v.context70, 40, 3000);
  C().fv_normalize_value = 2.0f;
  Lens(120);
  p.scan_frame_cnt = 4;
  p.min_fv = p.sub_min_fv = ~0ull;
  Front_SaveContrastStatsValueToBuffer(&p);
  EXPECT_EQ(p.fv_main[0], 500u);
  EXPECT_EQ(p.fv_sub[0], 1500u);
  EXPECT_EQ(p.lens_pos[0], 120);
  EXPECT_EQ(p.lens_pos_b[0], 120);
  EXPECT_EQ(p.max_fv, 500u);
  EXPECT_EQ(p.max_pos, 120);
  EXPECT_EQ(p.max_frame, 4);
  EXPECT_EQ(p.min_fv, 500u);
  EXPECT_EQ(p.prev_fv_main, 500u);  // frame 0 is its own previous frame
  EXPECT_EQ(p.curr_fv_sub, 1500u);
}

TEST_F(FrontScan, IntakePastTheBuffersStoresNothing) {
  PutU64(host.v.context70, 24, 1000);
  for (int32_t i : {80, 81, -1}) {
    p.total_frame_cnt = i;
    const _FrontAfLibVariable before = p;
    Front_SaveContrastStatsValueToBuffer(&p);
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0) << i;
  }
}

TEST_F(FrontScanQc, QcIntakeSumsTheStatisticsRecord) {
  for (int k = 0; k < 16; ++k) PutU64(host.v.block73, 6744 + 8 * k, 100);
  p.total_frame_cnt = 3;
  Front_SaveContrastStatsValueToBuffer(&p);
  EXPECT_EQ(p.fv_main[3], 100u);  // 1600 / 16
  EXPECT_EQ(p.fv_sub[3], 100u);
  // Values at the top of the range saturate instead of wrapping.
  for (int k = 0; k < 16; ++k) PutU64(host.v.block73, 6744 + 8 * k, ~0ull);
  Front_SaveContrastStatsValueToBuffer(&p);
  EXPECT_GT(p.fv_main[3], 1ull << 59);
  host.ref()[73] = nullptr;
  Front_SaveContrastStatsValueToBuffer(&p);
  EXPECT_EQ(p.fv_main[3], 0u);
  EXPECT_EQ(p.fv_sub[3], 0u);
}

TEST_F(FrontScanQc, DarkQcScenesUseTheSubWindow) {
  for (int k = 0; k < 16; ++k) PutU64(host.v.block73, 6744 + 8 * k, 16);
  Bv(199);
  p.total_frame_cnt = 1;
  p.fv_sub[1] = 7;
  Front_SelectMainFv(&p);  // frame 1 sets the choice
  p.fv_main[1] = 3;
  p.fv_sub[1] = 9;
  p.total_frame_cnt = 2;
  Front_SelectMainFv(&p);
  EXPECT_EQ(p.fv_main[1], 3u);  // frame 2 swaps its own entries only
  p.total_frame_cnt = 1;
  Bv(200);
  p.fv_main[1] = 3;
  p.fv_sub[1] = 9;
  Front_SelectMainFv(&p);
  EXPECT_EQ(p.fv_main[1], 3u);  // cleared again on QC
}

TEST_F(FrontScan, ValidPeakRatio) {
  struct Case {
    const char* what;
    std::initializer_list<uint64_t> fv;
    int32_t peak_frame, bv;
    double ratio;
  } cases[] = {
      {"inc + dec = 3 at base 15", {10, 20, 30, 25}, 2, 0, 85},
      {"inc + dec = 6 at base 15", {10, 20, 30, 40, 35, 30, 25}, 3, 0, 97},
      {"inc + dec = 5 below -700 (base 7)", {10, 20, 30, 40, 35, 30}, 3, -701, 97},
      {"inc + dec = 4 below -700", {10, 20, 30, 25, 20}, 2, -701, 96.5},
  };
  for (const Case& c : cases) {
    p = _FrontAfLibVariable{};
    Fv(c.fv);
    p.peak_frame = c.peak_frame;
    p.scan_direction = FRONT_SCAN_TO_MACRO;
    Bv(c.bv);
    EXPECT_DOUBLE_EQ(Front_DetermineContrastValidPeakRatio(&p), c.ratio) << c.what;
  }
  // The peak frame's lens is not the lens of the maximum: 85.
  p.lens_pos[p.peak_frame] = 300;
  EXPECT_DOUBLE_EQ(Front_DetermineContrastValidPeakRatio(&p), 85);
}

TEST_F(FrontScanQc, NoiseChartRatioBelowBvMinus1000) {
  // The ratio runs the tripod test on the gyro itself; the frame's stored
  // tripod flag does not decide.
  C().flag_tripod = 0;
  host.v.gyro = {0.0f, 0.0f, 0.0f, 0};
  Fv({10, 20, 30, 25, 20});  // two decreases after the peak
  p.peak_frame = 2;
  p.scan_direction = FRONT_SCAN_TO_MACRO;
  Bv(-1001);
  EXPECT_DOUBLE_EQ(Front_DetermineContrastValidPeakRatio(&p), 99);
  Bv(-1000);
  EXPECT_DOUBLE_EQ(Front_DetermineContrastValidPeakRatio(&p), 96.5);  // 100 - 7 / 2
  C().flag_tripod = 1;
  host.v.gyro = {0.006f, 0.0f, 0.0f, 0};
  Bv(-1001);
  EXPECT_DOUBLE_EQ(Front_DetermineContrastValidPeakRatio(&p), 96.5);
  // Each ratio decision on this path pushed a sample: 19 still samples after
  // the moving one keep the tripod test at 0, the 20th clears it.
  host.v.gyro = {0.0f, 0.0f, 0.0f, 0};
  for (int k = 0; k < 18; ++k) EXPECT_EQ(Front_CheckTripodFlag(), 0) << k;
  EXPECT_DOUBLE_EQ(Front_DetermineContrastValidPeakRatio(&p), 96.5);
  EXPECT_EQ(Front_CheckTripodFlag(), 1);
}

TEST_F(FrontScanQc, SceneCheckPhaseChangeTakesATripodSample) {
  host.v.gyro = {0.006f, 0.0f, 0.0f, 0};
  EXPECT_EQ(Front_CheckTripodFlag(), 0);
  host.v.gyro = {0.0f, 0.0f, 0.0f, 0};
  for (int k = 0; k < 18; ++k) EXPECT_EQ(Front_CheckTripodFlag(), 0) << k;
  EXPECT_EQ(Front_CheckPhaseChange_SceneCheckStage(0, 0, 0, 0, 100, 100), 0);
  EXPECT_EQ(Front_CheckTripodFlag(), 1);  // the moving sample left with the variant's sample
}

TEST_F(FrontScan, PeakValidityAnswersAtOnceForAnotherScanType) {
  Lens(150);
  Fv({10, 20, 30});
  p.main_peak_state = FRONT_PEAK_MAIN;
  p.main_peak_position = 150;
  EXPECT_EQ(CheckContrastPeakValidity(&p, 2), 150);
  EXPECT_EQ(CheckContrastPeakValidity(&p, 0), 0);  // the ratio path waits one more frame first
  EXPECT_EQ(p.extra_frame_cnt, 1);
}

TEST_F(FrontScan, ValidPeakMovesTheLensToTheGoal) {
  // Rising then falling after a one-frame wait below code 400.
  const int32_t lens[5] = {100, 110, 120, 130, 140};
  const uint64_t fv[5] = {100, 200, 400, 300, 100};
  p.scan_direction = FRONT_SCAN_TO_MACRO;
  p.min_fv = p.sub_min_fv = ~0ull;
  for (int i = 0; i < 5; ++i) {
    Lens(lens[i]);
    p.total_frame_cnt = i;
    PutU64(host.v.context70, 24, fv[i]);
    PutU64(host.v.context70, 40, fv[i]);
    Front_SaveContrastStatsValueToBuffer(&p);
    p.scan_frame_cnt = static_cast<uint16_t>(i + 1);
    if (Front_FindContrastValidPeak(&p)) break;
  }
  EXPECT_EQ(p.stage, FRONT_AF_STAGE_COMPLETED);
  EXPECT_EQ(p.main_peak_position, 122);  // equiangular fit over 110, 120, 130
  EXPECT_EQ(host.v.lens_position, 244);  // doubled on Wrn
}

TEST_F(FrontScan, ReversalOnTwoDecreasesIsARatio) {
  struct Case {
    std::initializer_list<uint64_t> fv;
    bool reverses;
  } cases[] = {
      {{50, 100, 92, 84}, true},   // 84 / 100
      {{50, 100, 93, 86}, false},  // 86 / 100
      {{50, 100, 99, 98, 97}, true},  // three decreases before any reversal
  };
  for (const Case& c : cases) {
    p = _FrontAfLibVariable{};
    Fv(c.fv);
    EXPECT_EQ(CheckContrastNeedToChangeScanDirection(&p), c.reverses) << p.fv_main[p.total_frame_cnt];
    EXPECT_EQ(p.edge_decrease_cnt, c.reverses ? 1 : 0);
  }
  p.dir_change_cnt = 1;  // after a reversal three decreases are not enough
  EXPECT_FALSE(CheckContrastNeedToChangeScanDirection(&p));
}

TEST_F(FrontScan, FrameCountEndFromFrame79) {
  p.total_frame_cnt = 78;
  EXPECT_FALSE(Front_CheckContrastExceedMaxFrame(&p));
  p.total_frame_cnt = 79;
  p.error_end_kind = -77;
  qvlog::StartCapture();
  EXPECT_TRUE(Front_CheckContrastExceedMaxFrame(&p));
  EXPECT_EQ(p.stage, FRONT_AF_STAGE_ERROR_END);
  EXPECT_TRUE(Logged("CoarseScan Max Count Error End Condition!! (err_pos = -77)"));
  // A sub peak stronger than the frame's sub FV is taken as the goal.
  p = _FrontAfLibVariable{};
  p.total_frame_cnt = 79;
  p.sub_peak_position = 140;
  p.sub_peak_fv = 10;
  EXPECT_TRUE(Front_CheckContrastExceedMaxFrame(&p));
  EXPECT_EQ(p.stage, FRONT_AF_STAGE_COMPLETED);
  EXPECT_EQ(p.main_peak_state, FRONT_PEAK_SUB_GOAL);
  EXPECT_EQ(host.v.lens_position, 280);
  p.fv_sub[79] = 10;
  p.stage = 0;
  EXPECT_TRUE(Front_CheckContrastExceedMaxFrame(&p));
  EXPECT_EQ(p.error_end_kind, -140);
  EXPECT_EQ(p.stage, FRONT_AF_STAGE_ERROR_END);
}

TEST_F(FrontScan, NextStep) {
  p.macro_limit_index = 23;
  p.scan_direction = FRONT_SCAN_TO_MACRO;
  Lens(86);
  Front_MoveToNextLensPosition(&p);
  EXPECT_EQ(host.v.lens_position, 200);
  EXPECT_EQ(p.scan_frame_cnt, 1);
  // From CDAF[10] toward infinity there is no next position.
  Lens(52);
  p.scan_direction = FRONT_SCAN_TO_INFINITY;
  Front_MoveToNextLensPosition(&p);
  EXPECT_EQ(p.stage, FRONT_AF_STAGE_ERROR_END);
  EXPECT_EQ(p.error_end_kind, -52);
  EXPECT_EQ(p.scan_frame_cnt, 1);
}

TEST_F(FrontScan, BothLimitsEndTheScanOnlyTogether) {
  p.far_limit_index = 0;
  p.macro_limit_index = 23;
  p.scan_direction = FRONT_SCAN_TO_MACRO;
  Lens(511);
  EXPECT_FALSE(Front_CheckContrastTagMinMaxEFL(&p));  // the sweep just turns
  EXPECT_EQ(p.scan_direction, FRONT_SCAN_TO_INFINITY);
  EXPECT_EQ(p.flag_macro_limit, 1);
  EXPECT_EQ(p.dir_change_cnt, 1);
  EXPECT_NE(p.stage, FRONT_AF_STAGE_ERROR_END);
  Lens(15);
  p.sub_peak_position = 90;
  EXPECT_TRUE(Front_CheckContrastTagMinMaxEFL(&p));
  EXPECT_EQ(p.stage, FRONT_AF_STAGE_ERROR_END);
  EXPECT_EQ(p.error_end_kind, -90);
  EXPECT_EQ(p.flag_scan_error, 1u);
}

TEST_F(FrontScan, ScanRange) {
  struct Case {
    int32_t af_mode, fps, bv;
    uint8_t face;
    int32_t far_index, macro_index;
  } cases[] = {
      {4, 60, 0, 0, 10, 16},   {7, 30, -701, 0, 10, 16}, {4, 30, -1, 1, 10, 16},
      {4, 30, 0, 1, 0, 23},    {4, 30, -700, 0, 0, 23},  {0, 60, -800, 1, 0, 23},
  };
  for (const Case& c : cases) {
    C().af_mode = c.af_mode;
    C().apex_data.fps = c.fps;
    C().face_data.flag = c.face;
    Bv(c.bv);
    Front_DetermineContrastScanRange(&p);
    EXPECT_EQ(p.far_limit_index, c.far_index) << c.af_mode << " " << c.fps << " " << c.bv;
    EXPECT_EQ(p.macro_limit_index, c.macro_index) << c.af_mode << " " << c.fps << " " << c.bv;
  }
}

TEST_F(FrontScan, FullScanStepsTenCodesUntilTheFvFalls) {
  p.total_frame_cnt = 3;
  Front_RunContrastFullScan(&p);
  EXPECT_EQ(host.v.lens_position, 2 * 15);  // CDAF[0]
  p.total_frame_cnt = 10;
  p.max_fv = 1000;
  p.max_pos = 200;
  p.min_fv = 100;
  p.fv_main[10] = 960;
  Lens(300);
  Front_RunContrastFullScan(&p);
  EXPECT_EQ(host.v.lens_position, 620);
  p.fv_main[10] = 940;
  Front_RunContrastFullScan(&p);
  EXPECT_EQ(p.stage, FRONT_AF_STAGE_COMPLETED);
  EXPECT_EQ(host.v.lens_position, 400);
  p.min_fv = 960;  // a flat curve: the error end at CDAF[12]
  Front_RunContrastFullScan(&p);
  EXPECT_EQ(p.stage, FRONT_AF_STAGE_ERROR_END);
  EXPECT_EQ(p.main_peak_position, 100);
}

}  // namespace
