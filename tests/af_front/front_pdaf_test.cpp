// Front PDAF module on its own records: calibration with the orientation,
// module lifecycle and lens range, the main-window goal and PafMode
// decision, the group-delay test and output choice, the MIPI decoding, the
// grid placement and low-signal check, the exposure timing and the lens
// positions seen while the lens moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../af_shared/pdaf_fixture.h"
#include "front_af.h"
#include "front_pdaf.h"
#include "pdaf_core/pdaf_default_coef.h"

namespace {

using pdaftest::BlobBuilder;

// Module tuning words 0-30 of the built-in front record.
_sFrontPafTuneModule FrontModuleTuning() {
  const uint32_t w[31] = {0,   84720, 3260, 1000, 200, 500, 70,  50,  80,  456, 342, 496, 279, 340, 342, 235,
                          368, 276,   402,  226,  276, 276, 402, 191, 1,   0,   576, 52,  72,  20,  3};
  _sFrontPafTuneModule t{};
  std::memcpy(&t, w, sizeof w);
  return t;
}

// ---- calibration ------------------------------------------------------------

TEST(FrontPdafCal, OrientationRemapsEveryTable) {
  struct Case {
    int32_t orientation;
    uint32_t row, col;  // record cell of blob cell (0, 0)
  };
  for (const Case c : {Case{3, 8, 12}, Case{1, 0, 12}, Case{2, 0, 0}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.orientation);
    BlobBuilder blob(20200101, 6424);
    _sFrontCalDataPdaf cal{};
    const _sFrontPafTuneModule tune = FrontModuleTuning();
    Front_LoadCal(blob.bytes.data(), &cal, &tune, c.orientation);
    ASSERT_EQ(cal.header.CalDataLoadState, 3u);
    const uint32_t i = c.row * 13 + c.col;
    EXPECT_EQ(cal.normal.LowFreq[i][1], pdaftest::CellValue(0, 0, 1));
    EXPECT_EQ(cal.normal.Sad[i][3], pdaftest::CellValue(1, 0, 3));
    EXPECT_EQ(cal.normal.HighFreq[i][0], pdaftest::CellValue(2, 0, 0));
    EXPECT_EQ(cal.normal.BlendHighFreq[i], 0.0);
    EXPECT_EQ(cal.normal.BlendSad[i], 0.01);
    EXPECT_EQ(cal.normal.PanCalGap[i], pdaftest::CellValue(3, 0, 0));
    // The gap-SAD values go to the table the look-up reads, re-mapped alike.
    EXPECT_EQ(cal.normal.PanCalGapSad[i], pdaftest::CellValue(4, 0, 0));
    EXPECT_EQ(cal.header.OffsetPanCalGapSad, 6424u);
  }
}

TEST(FrontPdafCal, LookupReadsTheLoadedGapSad) {
  BlobBuilder blob(20200101, 6424);
  _sFrontCalDataPdaf cal{};
  const _sFrontPafTuneModule tune = FrontModuleTuning();
  Front_LoadCal(blob.bytes.data(), &cal, &tune, 0);
  double sad_blend, hf_blend, low[4], sad[4], hf[4], sad_gap, hf_gap, b2[4] = {}, b1[4] = {};
  // Below the ROI start: column 0; far past the grid: the last row.
  Front_SetCoef(0, 100000, &sad_blend, &hf_blend, low, sad, hf, &sad_gap, &hf_gap, b2, b1, &cal);
  const uint32_t cell = 8 * 13;
  EXPECT_EQ(sad_gap, pdaftest::CellValue(4, cell, 0));
  EXPECT_EQ(hf_gap, pdaftest::CellValue(3, cell, 0));
  EXPECT_EQ(low[0], pdaftest::CellValue(0, cell, 0));
  EXPECT_EQ(low[2], 0.0);
}

TEST(FrontPdafCal, RefusedBlobsLoadTheDefaults) {
  struct Case {
    const char* name;
    uint32_t date, cols, rows;
    uint32_t low_offset;
    uint32_t state;
  };
  const Case cases[] = {
      {"day before the range", 20151030, 13, 9, pdaftest::kLowOffset, 0},
      {"last day of the range", 20201230, 13, 9, pdaftest::kLowOffset, 3},
      {"no columns", 20200101, 0, 9, pdaftest::kLowOffset, 0},
      {"fourteen columns", 20200101, 14, 9, pdaftest::kLowOffset, 0},
      {"ten rows", 20200101, 13, 10, pdaftest::kLowOffset, 0},
      {"low-frequency table past the blob", 20200101, 13, 9, 8000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlobBuilder blob(c.date, 6424, c.cols, c.rows);
    blob.U32(8, pdaftest::kGapOffset << 16 | c.low_offset);
    _sFrontCalDataPdaf cal{};
    const _sFrontPafTuneModule tune = FrontModuleTuning();
    Front_LoadCal(blob.bytes.data(), &cal, &tune, 3);
    EXPECT_EQ(cal.header.CalDataLoadState, c.state);
    if (c.state != 0) continue;
    EXPECT_EQ(cal.header.CalRoiNoX, 13u);
    EXPECT_EQ(cal.header.CalRoiNoY, 9u);
    EXPECT_EQ(cal.header.Bin1Number, 4096u);
    // The rear's default tables, unmapped, and each cell's gap its own first
    // high-frequency coefficient.
    for (uint32_t i : {0u, 12u, 116u}) {
      EXPECT_EQ(cal.normal.LowFreq[i][0], InitialLowFreqCoef0[i]);
      EXPECT_EQ(cal.normal.BlendHighFreq[i], InitialBlendingHighFreq[i]);
      EXPECT_EQ(cal.normal.PanCalGap[i], cal.normal.HighFreq[i][0]);
      EXPECT_EQ(cal.small.PanCalGap[i], cal.normal.HighFreq[i][0]);
    }
  }
}

TEST(FrontPdafCal, DefaultGapStaysOnItsCellUnderEveryOrientation) {
  for (int32_t orientation : {0, 1, 3}) {
    SCOPED_TRACE(orientation);
    BlobBuilder blob(20200101, 6424, 13, 9, false);
    _sFrontCalDataPdaf cal{};
    const _sFrontPafTuneModule tune = FrontModuleTuning();
    Front_LoadCal(blob.bytes.data(), &cal, &tune, orientation);
    for (uint32_t i = 0; i < pdafcore::kCalCells; ++i) {
      EXPECT_EQ(cal.normal.PanCalGap[i], cal.normal.HighFreq[i][0]);
      EXPECT_EQ(cal.small.PanCalGap[i], cal.normal.HighFreq[i][0]);
    }
  }
}

// ---- module lifecycle --------------------------------------------------------

TEST(FrontPdafModule, InitAllocatesOnceAndTheEndFreesAll) {
  BlobBuilder blob(20200101, 6424);
  _sFrontPafTuneModule tune = FrontModuleTuning();
  _sPafTuneRoi main{}, multi{};
  EXPECT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune, &main, &multi), 1u);
  FrontPdafRecords& r = Front_PdafRecords();
  ASSERT_NE(r.lens, nullptr);
  EXPECT_EQ(r.lens->Inf, 71);
  EXPECT_EQ(r.lens->Far, 120);
  EXPECT_EQ(r.lens->Near, 320);
  EXPECT_EQ(r.lens->Mid, 170);
  EXPECT_EQ(r.main->TuneRoi, r.tune_main);
  EXPECT_EQ(r.multi->TuneRoi, r.tune_multi);
  ASSERT_NE(Front_PdafMultiExtension(), nullptr);
  // A second init allocates only the missing record.
  const void* main_before = r.main;
  const void* ext_before = Front_PdafMultiExtension();
  std::free(r.cal);
  r.cal = nullptr;
  EXPECT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune, &main, &multi), 1u);
  EXPECT_EQ(r.main, main_before);
  EXPECT_EQ(Front_PdafMultiExtension(), ext_before);
  EXPECT_NE(r.cal, nullptr);
  Front_ProcessPafEnd();
  EXPECT_EQ(r.main, nullptr);
  EXPECT_EQ(r.lens, nullptr);
  EXPECT_EQ(r.cal, nullptr);
  EXPECT_EQ(r.tune_module, nullptr);
  EXPECT_EQ(r.tune_main, nullptr);
  EXPECT_EQ(r.multi, nullptr);
  EXPECT_EQ(r.tune_multi, nullptr);
  EXPECT_EQ(Front_PdafMultiExtension(), nullptr);
}

// Module init asks for every record whatever the module id; the grid
// tuning is taken for module 0 only.
TEST(FrontPdafModule, InitAllocatesTheGridForEveryModule) {
  BlobBuilder blob(20200101, 6424);
  _sFrontPafTuneModule tune = FrontModuleTuning();
  tune.ModuleId = 1;
  _sPafTuneRoi main{}, multi{};
  EXPECT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune, &main, &multi), 1u);
  const FrontPdafRecords& r = Front_PdafRecords();
  ASSERT_NE(r.multi, nullptr);
  EXPECT_NE(r.tune_multi, nullptr);
  EXPECT_EQ(r.multi->TuneRoi, nullptr);
  Front_ProcessPafEnd();
}

TEST(FrontPdafModule, OutOfDateBlobAnswersZero) {
  BlobBuilder blob(20151030, 6424);
  _sFrontPafTuneModule tune = FrontModuleTuning();
  _sPafTuneRoi main{}, multi{};
  EXPECT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune, &main, &multi), 0u);
  EXPECT_EQ(Front_PdafRecords().cal->header.CalDataLoadState, 0u);
  EXPECT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, nullptr, &main, &multi), 0u);
  Front_ProcessPafEnd();
}

TEST(FrontPdafModule, ExposureTiming) {
  struct Case {
    int sparse, mode;
    uint32_t line, timing, line_after, factor;
  };
  const Case cases[] = {
      {0, 7, 40000, 127183, 40000, 8}, {0, 5, 19999, 50424, 33333, 4}, {0, 5, 20000, 110075, 20000, 8},
      {0, 1, 100, 50424, 33333, 4},    {0, 6, 100, 82575, 100, 8},     {0, 2, 100, 82575, 100, 8},
      {0, 3, 100, 127183, 100, 8},     {0, 0, 100, 83064, 100, 8},     {0, 9, 100, 83064, 100, 8},
      {1, 7, 19, 0, 19, 3},            {1, 7, 20, 777, 20, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    uint32_t line = c.line, timing = 777, factor = 0;
    Front_GetMoveExposureTiming(c.sparse, c.mode, &line, &timing, &factor);
    EXPECT_EQ(timing, c.timing);
    EXPECT_EQ(line, c.line_after);
    EXPECT_EQ(factor, c.factor);
  }
}

TEST(FrontPdafModule, GeometryFromTheWindowBlocks) {
  BlobBuilder blob(20200101, 6424);
  _sFrontPafTuneModule tune = FrontModuleTuning();
  _sPafTuneRoi main{}, multi{};
  ASSERT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune, &main, &multi), 1u);
  const FrontPdafRecords& r = Front_PdafRecords();
  // Mode 6 crops the width (words 9 and 20: offset (456 - 276) / 2 = 90), mode
  // 7 the height (words 10 and 23: (342 - 191) >> 1 = 75).
  struct Case {
    int mode;
    uint32_t ox, oy;
  };
  for (const Case c : {Case{0, 0, 0}, Case{6, 90, 0}, Case{7, 0, 75}, Case{2, 58, 0}, Case{5, 0, 58}}) {
    SCOPED_TRACE(c.mode);
    uint32_t ox = 1, oy = 1;
    Front_GetPafRoiModeOffset(c.mode, tune, &ox, &oy);
    EXPECT_EQ(ox, c.ox);
    EXPECT_EQ(oy, c.oy);
  }
  const _FrontMultiMainWindowsP5K8 win{40, 40, 192, 129, 311, 248};
  Front_UpdateFactorMainRoi(0, 1, 0, 7, &win);
  EXPECT_EQ(r.main->EndRow, 190);
  EXPECT_EQ(r.main->UnitSize[4], 1600u);
  // The centre unit takes the calibration cell under its centre plus the offset.
  const uint32_t x = r.main->UnitX[4], y = r.main->UnitY[4] + 75;
  const uint32_t cell = std::min((y - 8) / 40, 8u) * 13 + std::min((x - 32) / 34, 12u);
  EXPECT_EQ(r.main->UnitRoi[4].Band[0].Coef[0], pdaftest::CellValue(0, cell, 0));
  // The grid: counts copied, the result cleared; module 1 changes nothing.
  const _FrontMultiSubWindowsP5K8 sub{1, 0, 20, 16, 40, 40, 4, 4, 9, 5};
  _FrontAfPdafMultiResultFromPdaf result{};
  result.Goal[0] = 7;
  Front_UpdateFactorMultiRoi(1, 0, &sub, &result);
  EXPECT_EQ(result.Goal[0], 7);
  Front_UpdateFactorMultiRoi(0, 0, &sub, &result);
  EXPECT_EQ(result.Goal[0], 0);
  EXPECT_EQ(r.multi->OriROI_NoX, 9u);
  EXPECT_EQ(r.multi->RoiArea, 1600u);
  EXPECT_EQ(r.multi->WinX[1], 20u + 20 + 44);
  Front_ProcessPafEnd();
}

// ---- main window ---------------------------------------------------------------

// ROI tuning of the goal cases: T0 10, T1 500, Th 100 100 200 200, f 0.5,
// convex factor 1.0, blend ratios 0.2 / 0.8, saturation ratios 1000.
_sPafTuneRoi GoalTuning() {
  _sPafTuneRoi t{};
  t.word[pdafcore::kGoalLimit0] = 10;
  t.word[pdafcore::kResidueLimit] = 500;
  t.word[pdafcore::kAgreeReliTh0] = 100;
  t.word[pdafcore::kAgreeReliTh0 + 1] = 100;
  t.word[pdafcore::kRangeReliTh0] = 200;
  t.word[pdafcore::kRangeReliTh0 + 1] = 200;
  t.word[pdafcore::kDispDiffLimit] = 500;
  t.word[17] = 1024;
  t.word[18] = 200;
  t.word[19] = 800;
  for (int i = 0; i < 3; ++i) t.word[pdafcore::kSaturationRatio0 + i] = 1000;
  return t;
}

// A unit with band-0 defocus 100 x d0 and band-2 defocus 100 x d2 (limits
// +-100, so T[2] = 100 and h = 80), band signals s0, s2 and band-0 fit
// residue n0.
_sPafUnitRoi GoalUnit(double d0, double d2, int32_t s0, int32_t s2, int32_t n0) {
  _sPafUnitRoi u{};
  u.Band[0].Coef[1] = 1.0;
  u.Band[0].Disp = d0;
  u.Band[0].Reli = s0;
  u.Band[0].Noise = n0;
  u.Band[2].Coef[1] = 1.0;
  u.Band[2].Coef[3] = 1e-12;
  u.Band[2].Blend = 1.0;
  u.Band[2].Disp = d2;
  u.Band[2].Reli = s2;
  u.Band[3].MinIndex = -1;
  const double limits[4] = {-100, 100, -10, 10};
  std::memcpy(u.Band2Limit, limits, sizeof limits);
  return u;
}

constexpr _sLensInfo kLens{50, 120, 320, 120};
constexpr int32_t kLensPos = 200;  // in range: -120 < band-0 defocus < 150

struct GoalAnswer {
  uint32_t goal;
  int32_t reli;
};
GoalAnswer Goal0(_sPafUnitRoi& u, const _sLensInfo& lens = kLens) {
  GoalAnswer a{0, -99};
  Front_CalculateGoal0(lens, kLensPos, 0, 1.0, 100, 0, GoalTuning(), u, &a.goal, &a.reli, 0);
  return a;
}

TEST(FrontPdafMain, GoalOfEveryBandDecision) {
  struct Case {
    const char* name;
    double d0, d2;
    int32_t s0, s2, n0;
    int32_t mode, reli;
    uint32_t goal;
  };
  const Case cases[] = {
      {"weak band 0: large defocus", 0.5, 0.25, 5, 0, 0, 1, 5, 150},
      {"band-0 residue", 0.5, 0.25, 50, 0, 600, 14, 0, 150},
      {"bands disagree", 0.5, -0.5, 150, 160, 0, 12, 150, 150},
      {"band 2 near focus", 0.5, 0.25, 150, 160, 0, 2, 160, 175},
      {"band 2 far", 1.0, 1.0, 150, 160, 0, 3, 160, 100},
      {"band 2 blended towards band 0", 0.75, 0.875, 150, 160, 0, 2, 160, 120},
      {"band 0 in range, near", 0.5, 0.25, 250, 50, 0, 11, 250, 150},
      {"band 0 in range, far", -1.0, -0.25, 250, 50, 0, 9, 250, 300},
      {"band 2 only", 0.5, 0.25, 90, 250, 0, 6, 250, 175},
      {"band 2 signal at least 20", 0.5, 0.25, 90, 30, 0, 3, 30, 175},
      {"blend of the bands", 0.5, 0.25, 40, 16, 0, 3, 32, 158},
      {"out of range", 2.0, 0.25, 150, 160, 0, 10, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _sPafUnitRoi u = GoalUnit(c.d0, c.d2, c.s0, c.s2, c.n0);
    const GoalAnswer a = Goal0(u);
    EXPECT_EQ(u.PafMode, c.mode);
    EXPECT_EQ(a.reli, c.reli);
    EXPECT_EQ(a.goal, c.goal);
  }
}

TEST(FrontPdafMain, SaturationAndRefusals) {
  const _sPafTuneRoi tune = GoalTuning();
  struct Case {
    const char* name;
    double d0;
    uint32_t saturation;
    int32_t min_index;
    int32_t mode, reli;
    uint32_t goal;
  };
  const Case cases[] = {
      // T[5] x area = 100000 against counts << 11.
      {"saturated in range", 0.5, 100, 4, 8, 160, 175},
      {"not quite saturated", 0.5, 48, 4, 2, 160, 175},
      {"saturated out of range", -2.0, 100, 4, 10, 0, 400},
      {"minimum index past the curve", 0.5, 0, 9, 10, 0, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _sPafUnitRoi u = GoalUnit(c.d0, 0.25, 150, 160, 0);
    u.SatAf1[2] = c.saturation;
    u.Band[0].MinIndex = c.min_index;
    const GoalAnswer a = Goal0(u);
    EXPECT_EQ(u.PafMode, c.mode);
    EXPECT_EQ(a.reli, c.reli);
    EXPECT_EQ(a.goal, c.goal);
  }
  // No range (near code 0): PafMode 10 whatever the bands say.
  _sPafUnitRoi u = GoalUnit(0.5, 0.25, 150, 160, 0);
  Goal0(u, _sLensInfo{50, 120, 0, 120});
  EXPECT_EQ(u.PafMode, 10);
  uint32_t goal = 0;
  int32_t reli = 0;
  // The filter marks the unusable modes.
  Front_CalculateGoal(_sLensInfo{50, 120, 0, 120}, kLensPos, 0, 1.0, 100, 0, tune, u, &goal, &reli, 0);
  EXPECT_EQ(reli, -10);
}

TEST(FrontPdafMain, SparseSensorGoal) {
  struct Case {
    const char* name;
    double d0;
    int32_t s0, s2;  // signals before the shift by 4
    uint32_t saturation0;
    int32_t mode, reli;
  };
  const Case cases[] = {
      {"band 2 dominates", 0.5, 320, 640, 0, 6, 40},
      {"band 0 signal 0 after the shift", 0.5, 15, 640, 0, 2, 40},
      {"band 0 dominates", 0.5, 640, 320, 0, 2, 20},
      {"band 0 saturated", 0.5, 320, 640, 1000, 8, -8},
      {"out of range", 2.0, 320, 640, 0, 10, -10},
  };
  const _sPafTuneRoi tune = GoalTuning();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _sPafUnitRoi u = GoalUnit(c.d0, 0.25, c.s0, c.s2, 0);
    u.SatAf2[0] = c.saturation0;
    uint32_t goal = 0;
    int32_t reli = 0;
    Front_CalculateGoalSparse(kLens, kLensPos, 0, 1.0, 100, tune, u, &goal, &reli);
    EXPECT_EQ(u.PafMode, c.mode);
    EXPECT_EQ(reli, c.reli);
    EXPECT_EQ(goal, 175u);  // lens minus the band-2 first-order defocus
  }
}

TEST(FrontPdafMain, GroupDelayMarksTheCentre) {
  auto window = [] {
    static _sFrontAfDataMainWin w;
    std::memset(&w, 0, sizeof w);
    w.Reli[4] = 40;
    w.UnitRoi[3].Band[2].Reli = 60;
    return &w;
  };
  _sFrontAfDataMainWin* w = window();
  w->UnitRoi[4].Band[2].Reli = 5;
  Front_CheckGropuDelayMainRoi(*w);
  EXPECT_EQ(w->Reli[4], -15);
  EXPECT_EQ(w->UnitRoi[4].PafMode, 15);
  // A signal of 100 is never marked.
  w = window();
  w->UnitRoi[4].Band[2].Reli = 100;
  w->UnitRoi[3].Band[2].Reli = 5000;
  Front_CheckGropuDelayMainRoi(*w);
  EXPECT_EQ(w->Reli[4], 40);
  // Two saturated ROIs (count 8) mark it 18; then 5 keeps the mark.
  w = window();
  w->UnitRoi[4].Band[2].Reli = 60;
  w->UnitRoi[0].PafMode = w->UnitRoi[1].PafMode = 8;
  Front_CheckGropuDelayMainRoi(*w);
  EXPECT_EQ(w->Reli[4], -18);
  EXPECT_EQ(w->UnitRoi[4].PafMode, 18);
  w = window();
  w->UnitRoi[4].Band[2].Reli = 60;
  w->UnitRoi[0].PafMode = 8;
  w->UnitRoi[1].PafMode = 10;
  Front_CheckGropuDelayMainRoi(*w);
  EXPECT_EQ(w->Reli[4], -18);
}

TEST(FrontPdafMain, OutputChoice) {
  static _sFrontAfDataMainWin w;
  w.Goal[4] = 204;
  w.Goal[16] = 216;
  w.Reli[4] = -40;
  w.Reli[16] = 160;
  w.UnitRoi[16].PafMode = 2;
  struct Step {
    uint32_t module;
    int32_t roi_type;
    double gain;
    int unit;
  };
  // Face: the centre; gain 20 sets the low-light flag, 14 keeps it, 12 clears it.
  for (const Step s : {Step{0, 2, 20.0, 4}, Step{0, 0, 20.0, 16}, Step{0, 0, 14.0, 16}, Step{0, 0, 12.0, 4},
                       Step{0, 0, 14.0, 4}, Step{1, 0, 1.0, 16}, Step{2, 0, 30.0, 4}}) {
    SCOPED_TRACE(s.gain);
    w.RoiType = s.roi_type;
    w.Gain = s.gain;
    Front_SelectMainOutput(s.module, w);
    EXPECT_EQ(w.OutUnit, s.unit);
    EXPECT_EQ(w.OutGoal, s.unit == 4 ? 204 : 216);
    EXPECT_EQ(w.OutReli, s.unit == 4 ? 40 : 160);  // magnitude, not halved
  }
}

TEST(FrontPdafMain, MainWindowStepOnAValidModule) {
  BlobBuilder blob(20200101, 6424);
  _sFrontPafTuneModule tune = FrontModuleTuning();
  _sPafTuneRoi main = GoalTuning(), multi{};
  ASSERT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune, &main, &multi), 1u);
  _sFrontAfDataMainWin& w = *Front_PdafRecords().main;
  for (int i = 0; i < 17; ++i) w.UnitSize[i] = 1600;
  _FrontAfPdafSingleResultFromPdaf result{};
  const _sPafAeInfo ae{0, 1536, 500, 0, 30, 33, 0, 0};  // gain 4
  // A minimum-index byte above 8 refuses every ROI: nothing past the curve is read.
  std::vector<uint8_t> stats = pdaftest::MainStats(4, 200);
  GetPafGoalRoiMainModuleMain(stats.data(), 200, &ae, &result, 1, 2, 0);
  EXPECT_EQ(result.Unit, 4);
  EXPECT_EQ(Front_PdafRecords().multi->Gain, 4.0);  // the grid takes the frame's gain
  EXPECT_EQ(result.UnitPafMode[4], 10);
  EXPECT_EQ(result.Reli, 10);  // magnitude of the -10 mark
  Front_ProcessPafEnd();
  // Without the module: a zero result.
  result.Goal = 5;
  GetPafGoalRoiMainModuleMain(stats.data(), 200, &ae, &result, 1, 2, 0);
  EXPECT_EQ(result.Goal, 0);
}

// A cleared main-window record on `tune` at gain 1, its nine ROIs of
// `pixels` pixels each.
_sFrontAfDataMainWin& MainWindow(const _sPafTuneRoi& tune, uint32_t pixels) {
  static _sFrontAfDataMainWin w;
  std::memset(&w, 0, sizeof w);
  w.TuneRoi = &tune;
  w.Gain = 1.0;
  for (int i = 0; i < 9; ++i) w.UnitSize[i] = pixels;
  return w;
}

// The centre's band 0 nearly flat with two minima is noise (PafMode 14, -14
// before the group-delay test); a deeper curve or a single minimum is not.
TEST(FrontPdafMain, FlatCentreCurveWithTwoMinimaIsNoise) {
  struct Case {
    const char* name;
    uint32_t curve[9];
    bool noise;
  };
  const Case cases[] = {
      {"two minima within 15 %", {1000, 950, 1000, 1000, 960, 1000, 1000, 1000, 1000}, true},
      {"two minima, one deeper", {1000, 800, 1000, 1000, 960, 1000, 1000, 1000, 1000}, false},
      {"one minimum", {1000, 990, 980, 970, 960, 970, 980, 990, 1000}, false},
  };
  _sPafTuneRoi tune = GoalTuning();
  tune.word[pdafcore::kResidueLimit] = 1000000;  // no residue marks
  const _sFrontPafTuneModule module = FrontModuleTuning();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _sFrontAfDataMainWin& w = MainWindow(tune, 1600);
    w.RoiType = 2;  // face: the centre is reported
    std::vector<uint8_t> stats = pdaftest::MainStats(4, 4);
    pdaftest::BandRecord(&stats[132 * 4], c.curve, 4);
    Front_ProcessAfMainWindow(stats.data(), module, kLens, w, 1);
    EXPECT_EQ(w.OutPafMode == 14, c.noise) << w.OutPafMode;
    if (c.noise) {
      EXPECT_EQ(w.Reli[4], -14);
    }
  }
}

// Sparse-sensor records: the odd shifts of each band are lowered by a
// quarter of the ROI's pixel count and may take over the minimum (a tie
// stays with the shift nearer the centre).
TEST(FrontPdafMain, SparseRecordsLowerTheOddShifts) {
  struct Case {
    uint32_t pixels;
    int32_t min_index;
    uint32_t corr1, corr3;
  };
  // V curve 700 .. 300 .. 700 around shift 4.
  const Case cases[] = {
      {0, 4, 600, 400},
      {400, 4, 500, 300},  // shift 3 ties the minimum, shift 4 is nearer the centre
      {800, 3, 400, 200},  // shifts 3 and 5 both reach 200: the first stays
      {4000, 3, 0, 0},     // all odd shifts reach 0: shift 3 is the nearest
  };
  _sPafTuneRoi tune = GoalTuning();
  _sFrontPafTuneModule module = FrontModuleTuning();
  module.ModuleId = 1;
  const std::vector<uint8_t> stats = pdaftest::MainStats(4, 4, 72);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    _sFrontAfDataMainWin& w = MainWindow(tune, c.pixels);
    Front_ProcessAfMainWindow(stats.data(), module, kLens, w, 1);
    for (const int band : {0, 2}) {
      const _sPafUnitBand& b = w.UnitRoi[0].Band[band];
      EXPECT_EQ(b.MinIndex, c.min_index);
      EXPECT_EQ(b.Corr[1], c.corr1);
      EXPECT_EQ(b.Corr[3], c.corr3);
      EXPECT_EQ(b.Corr[4], 300u);
    }
  }
}

// A sparse sensor's goal step adapts to the mode of the last frame: after
// PafMode 10 the wider margin takes the same defocus in range.
TEST(FrontPdafMain, SparseGoalFollowsTheLastFramesMode) {
  _sPafTuneRoi tune = GoalTuning();
  tune.word[pdafcore::kMarginInf] = 0;
  tune.word[pdafcore::kMarginInfAfterMode10] = 100;
  _sFrontPafTuneModule module = FrontModuleTuning();
  module.ModuleId = 1;
  _sFrontAfDataMainWin& w = MainWindow(tune, 1600);
  for (int32_t& p : w.MovingLensPos) p = kLensPos;
  // Band-0 defocus 200 for both reported units: out of range with margin 0
  // (200 < 200 + 0 - 71 fails), in range with 100.
  for (const int i : {4, 16}) {
    w.UnitRoi[i].Band[0].Coef[0] = 2.0;
    w.UnitRoi[i].Band[2].Blend = 1.0;
  }
  const std::vector<uint8_t> stats = pdaftest::MainStats(4, 4, 72);
  Front_ProcessAfMainWindow(stats.data(), module, kLens, w, 1);
  EXPECT_EQ(w.UnitRoi[4].PafMode, 10);
  EXPECT_EQ(w.OutUnit, 16);
  Front_ProcessAfMainWindow(stats.data(), module, kLens, w, 1);
  EXPECT_EQ(w.UnitRoi[4].PafMode, 2);
  EXPECT_EQ(w.UnitRoi[16].PafMode, 2);
}

// ---- moving lens -----------------------------------------------------------------

// Lens positions seen by the main window's three row bands and the grid's
// rows while the lens moves from 100 to 300. The window spans rows
// 100-1299 with a 400-row centre (bands 100-499, 500-899, 900-1299); the
// grid's five rows of 200 start at row 100, 20 apart. The lens move is timed
// from the main window's last row for both. Long exposures start before the
// move and see some of the old position, the top rows most.
struct MovingCase {
  const char* name;
  uint32_t module;
  int mode;
  int32_t frame_us;
  double exposure_ms;
  int32_t prev, cur;
  int32_t band[3];
  int32_t row[5];
};
const MovingCase kMovingCases[] = {
    {"module 0 keeps the current position", 0, 0, 33333, 30, 100, 300, {300, 300, 300}, {300, 300, 300, 300, 300}},
    {"no move", 2, 0, 33333, 30, 300, 300, {300, 300, 300}, {300, 300, 300, 300, 300}},
    {"short exposure after the move", 2, 0, 33333, 5, 100, 300, {300, 300, 300}, {300, 300, 300, 300, 300}},
    {"no exposure", 2, 0, 33333, 0, 100, 300, {300, 300, 300}, {300, 300, 300, 300, 300}},
    {"long exposure", 2, 0, 33333, 30, 100, 300, {200, 227, 255}, {193, 208, 223, 238, 254}},
    {"longer exposure", 2, 0, 33333, 40, 100, 300, {175, 196, 216}, {170, 181, 192, 204, 215}},
    {"moving away", 2, 0, 33333, 30, 300, 100, {200, 173, 145}, {207, 192, 177, 162, 146}},
    {"slow frame: the move starts earlier", 2, 0, 100000, 30, 100, 300, {300, 300, 300}, {300, 300, 300, 300, 300}},
    {"mode 7 line time", 2, 7, 33333, 30, 100, 300, {163, 205, 248}, {152, 176, 199, 222, 246}},
    {"mode 5 short frame, 20 ms", 2, 5, 19999, 20, 100, 300, {300, 300, 300}, {300, 300, 300, 300, 300}},
    {"mode 5 short frame, 30 ms", 2, 5, 19999, 30, 100, 300, {254, 270, 287}, {249, 259, 268, 277, 286}},
    {"sparse: the module's timing", 1, 0, 33333, 30, 100, 300, {232, 260, 288}, {225, 240, 256, 271, 287}},
    {"sparse, no frame time", 1, 0, 10, 30, 100, 300, {100, 100, 100}, {100, 100, 100, 100, 100}},
};

// Band of each unit: 0-2 and 12 the top, 6-8 and 14 the bottom, the others the middle.
constexpr int kBandOfUnit[17] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 1, 1, 1, 0, 1, 2, 1, 1};

TEST(FrontPdafMoving, RowBandsOfTheMainWindow) {
  for (const MovingCase& c : kMovingCases) {
    SCOPED_TRACE(c.name);
    _sFrontPafTuneModule tune = FrontModuleTuning();
    tune.ModuleId = c.module;
    _sFrontAfDataMainWin w{};
    w.StartY = 100;
    w.EndY = 1299;
    w.CellHeight = 400;
    w.FrameTime = c.frame_us;
    w.ExposureMs = c.exposure_ms;
    w.LensPosPrev = c.prev;
    w.LensPos = c.cur;
    Front_GetMovingLensPosMain(tune, c.mode, w);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(w.MovingLensPos[i], c.band[kBandOfUnit[i]]) << "unit " << i;
  }
}

TEST(FrontPdafMoving, RowsOfTheGrid) {
  for (const MovingCase& c : kMovingCases) {
    SCOPED_TRACE(c.name);
    _sFrontPafTuneModule tune = FrontModuleTuning();
    tune.ModuleId = c.module;
    _sFrontAfDataMainWin w{};
    w.EndY = 1299;
    w.FrameTime = c.frame_us;
    w.ExposureMs = c.exposure_ms;
    w.LensPosPrev = c.prev;
    static _sFrontAfDataMultiWin m;
    std::memset(&m, 0, sizeof m);
    m.StartY = 100;
    m.SizeY = 200;
    m.GapY = 20;
    m.OriROI_NoY = 5;
    m.LensPosMain = c.cur;
    std::fill(std::begin(m.MovingLensPos), std::end(m.MovingLensPos), -1);
    Front_GetMovingLensPosMulti(tune, c.mode, &w, m);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(m.MovingLensPos[r], c.row[r]) << "row " << r;
    // Rows past the grid's count take the current position.
    EXPECT_EQ(m.MovingLensPos[5], c.cur);
    EXPECT_EQ(m.MovingLensPos[6], c.cur);
    // Without the main window's times every row stays at the current position.
    Front_GetMovingLensPosMulti(tune, c.mode, nullptr, m);
    for (int r = 0; r < 7; ++r) EXPECT_EQ(m.MovingLensPos[r], c.cur);
  }
}

// A main window of a 33.3 ms frame exposed for 30 ms while the lens moved
// from 100 to 300.
_sFrontAfDataMainWin MovingMainWindow() {
  _sFrontAfDataMainWin w{};
  w.FrameTime = 33333;
  w.ExposureMs = 30;
  w.LensPosPrev = 100;
  w.LensPos = 300;
  return w;
}

// The lens moves once a frame: grid rows on the lines of the main window's
// bands see the bands' positions, whatever the grid's own extent.
TEST(FrontPdafMoving, GridRowsSeeTheMainWindowsMove) {
  _sFrontPafTuneModule tune = FrontModuleTuning();
  tune.ModuleId = 2;
  _sFrontAfDataMainWin w = MovingMainWindow();
  w.StartY = 100;
  w.EndY = 1299;
  w.CellHeight = 400;
  Front_GetMovingLensPosMain(tune, 0, w);
  static _sFrontAfDataMultiWin m;
  for (const uint32_t rows : {1u, 2u, 3u}) {
    SCOPED_TRACE(rows);
    std::memset(&m, 0, sizeof m);
    m.StartY = 100;
    m.SizeY = 400;
    m.OriROI_NoY = rows;
    m.LensPosMain = 300;
    Front_GetMovingLensPosMulti(tune, 0, &w, m);
    EXPECT_EQ(m.MovingLensPos[0], w.MovingLensPos[0]);
    if (rows > 1) EXPECT_EQ(m.MovingLensPos[1], w.MovingLensPos[4]);
    if (rows > 2) EXPECT_EQ(m.MovingLensPos[2], w.MovingLensPos[8]);
  }
}

// Window geometry that leaves a band empty or reversed reads one line;
// counts above the grid clamp to its seven rows.
TEST(FrontPdafMoving, DegenerateGeometry) {
  _sFrontPafTuneModule tune = FrontModuleTuning();
  tune.ModuleId = 2;
  _sFrontAfDataMainWin w = MovingMainWindow();
  struct Geometry {
    uint32_t start, end, height;
  };
  for (const Geometry g : {Geometry{100, 1299, 0}, Geometry{1299, 100, 400}, Geometry{0, 0, 5000}}) {
    SCOPED_TRACE(g.height);
    w.StartY = g.start;
    w.EndY = g.end;
    w.CellHeight = g.height;
    Front_GetMovingLensPosMain(tune, 0, w);
    for (int32_t p : w.MovingLensPos) {
      EXPECT_GE(p, 100);
      EXPECT_LE(p, 300);
    }
  }
  static _sFrontAfDataMultiWin m;
  std::memset(&m, 0, sizeof m);
  m.StartY = 0;
  m.SizeY = 100;
  m.OriROI_NoY = 30;
  m.LensPosMain = 300;
  Front_GetMovingLensPosMulti(tune, 0, &w, m);
  EXPECT_LT(m.MovingLensPos[0], m.MovingLensPos[6]);
  EXPECT_LE(m.MovingLensPos[6], 300);
}

// The steps take the frame's times from the exposure record, the previous
// position from the last frame and the sensor mode from the last grid
// update.
TEST(FrontPdafMoving, StepsTakeTheFramesTiming) {
  BlobBuilder blob(20200101, 6424);
  _sFrontPafTuneModule tune = FrontModuleTuning();
  tune.ModuleId = 2;
  _sPafTuneRoi main = GoalTuning(), multi{};
  ASSERT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune, &main, &multi), 1u);
  const FrontPdafRecords& r = Front_PdafRecords();
  r.multi->TuneRoi = &multi;  // module init takes the grid tuning for module 0 only
  const _FrontMultiMainWindowsP5K8 win{400, 400, 100, 100, 1299, 1299};
  Front_UpdateFactorMainRoi(0, 0, 0, 7, &win);
  const _FrontMultiSubWindowsP5K8 sub{1, 0, 100, 100, 200, 200, 20, 20, 5, 5};
  _FrontAfPdafMultiResultFromPdaf grid{};
  Front_UpdateFactorMultiRoi(0, 7, &sub, &grid);
  const _sPafAeInfo ae{1280, 1536, 500, 0, 30, 33333, 0, 0};  // exposure 2^-5 s, gain 4
  const std::vector<uint8_t> stats = pdaftest::MainStats(4, 4), mipi = pdaftest::MipiStats(25, 4, 4);
  _FrontAfPdafSingleResultFromPdaf result{};
  GetPafGoalRoiMainModuleMain(stats.data(), 100, &ae, &result, 1, 0, 0);
  for (int32_t p : r.main->MovingLensPos) EXPECT_EQ(p, 100);  // the first frame has not moved
  GetPafGoalRoiMainModuleMain(stats.data(), 300, &ae, &result, 1, 0, 0);
  const int32_t band[3] = {160, 201, 242};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(r.main->MovingLensPos[i], band[kBandOfUnit[i]]) << "unit " << i;
  Front_GetPafGoalMulti(mipi.data(), 300, &grid, 1, 0, 0);
  const int32_t rows[7] = {150, 173, 195, 217, 240, 300, 300};
  for (int row = 0; row < 7; ++row) EXPECT_EQ(r.multi->MovingLensPos[row], rows[row]) << "row " << row;
  Front_ProcessPafEnd();
}

// The records end with the module; a new boot's first frame has no earlier
// position, so nothing moved, whatever the last boot's lens was.
TEST(FrontPdafMoving, NewBootStartsWithoutAMove) {
  BlobBuilder blob(20200101, 6424);
  _sFrontPafTuneModule tune = FrontModuleTuning();
  tune.ModuleId = 2;
  _sPafTuneRoi main = GoalTuning(), multi{};
  const _FrontMultiMainWindowsP5K8 win{400, 400, 100, 100, 1299, 1299};
  const _sPafAeInfo ae{1280, 1536, 500, 0, 30, 33333, 0, 0};
  const std::vector<uint8_t> stats = pdaftest::MainStats(4, 4);
  _FrontAfPdafSingleResultFromPdaf result{};
  for (const int32_t lens : {300, 100}) {
    SCOPED_TRACE(lens);
    ASSERT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune, &main, &multi), 1u);
    Front_UpdateFactorMainRoi(0, 0, 0, 7, &win);
    GetPafGoalRoiMainModuleMain(stats.data(), lens, &ae, &result, 1, 0, 0);
    for (int32_t p : Front_PdafRecords().main->MovingLensPos) EXPECT_EQ(p, lens);
    Front_ProcessPafEnd();
  }
}

// ---- multi window ------------------------------------------------------------------

TEST(FrontPdafMulti, MipiDecoding) {
  uint8_t rec[20];
  uint32_t v[9];
  pdaftest::VCurve(v, 4);
  struct Case {
    uint8_t shift, index;
    uint32_t threshold;
    int32_t min_index;
    uint32_t word0, word9;
  };
  const Case cases[] = {
      {0, 4, 0, 4, 700, 700},     // s = 0: the values at words 0-8, word 9 the largest
      {1, 4, 0, 4, 350, 350},     // right shift by 1
      {255, 4, 0, 4, 1400, 1400}, // left shift by 1
      // s = 4: words 0-3 the largest value, values spill into words 9-12;
      // only odd words compete with the byte's own position.
      {0, 10, 0, 7, 700, 400},
      {0, 6, 400, 5, 700, 500},   // s = 2, odd words lowered by 100: word 5 ties word 6 and is nearer 4
      {0, 13, 0, 13, 700, 0},     // past 12: kept, the disparity step refuses the band
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.index));
    pdaftest::BandRecord(rec, v, c.index, c.shift);
    _sPafUnitBand b{};
    Front_GetCorrDataMIPI(rec, c.threshold, b);
    EXPECT_EQ(b.MinIndex, c.min_index);
    EXPECT_EQ(b.Corr[0], c.word0);
    EXPECT_EQ(b.QcRecord[0], c.word9);
  }
  _sPafUnitBand b{};
  pdaftest::BandRecord(rec, v, 13);
  Front_GetCorrDataMIPI(rec, 0, b);
  Front_CalculateDispUnitRoi(0, b, 1600, 1.0);
  EXPECT_EQ(b.Reli, 0);
  EXPECT_EQ(b.Noise, 9999);
}

TEST(FrontPdafMulti, HardwareGoalFromTheRecordFlags) {
  struct Case {
    const char* name;
    uint8_t first, second;
    uint32_t k;  // band word 24
    int32_t signal, residue;
    uint32_t saturation;
    int32_t mode, reli;
  };
  const Case cases[] = {
      {"first flag 2", 2, 0, 60, 120, 0, 0, 7, 0},
      {"second flag set", 1, 1, 60, 120, 0, 0, 10, 0},
      {"first flag clear", 0, 0, 60, 120, 0, 0, 10, 0},
      {"small curve", 1, 0, 40, 120, 0, 0, 3, 120},
      {"residue", 1, 0, 60, 120, 500, 0, 14, 0},
      {"usable", 1, 0, 60, 120, 300, 0, 2, 120},
      {"weak signal", 1, 0, 60, 80, 0, 0, 1, 80},
      {"saturated", 1, 0, 60, 120, 300, 1, 8, 15},
  };
  _sPafTuneRoi tune{};
  tune.word[pdafcore::kQcMinSignal] = 50;
  tune.word[pdafcore::kGoalLimit0] = 100;
  tune.word[pdafcore::kResidueLimit] = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _sPafUnitRoi u{};
    auto& b = u.Band[1];
    b.Coef[1] = 1.0;
    b.Coef[3] = 1e-12;
    b.Blend = 1.0;
    b.Disp = 0.25;
    b.QcFlags[0] = c.first;
    b.QcFlags[1] = c.second;
    b.Signal = c.k;
    b.Reli = c.signal;
    b.Noise = c.residue;
    b.MinIndex = 4;
    const double limits[4] = {-100, 100, -10, 10};
    std::memcpy(u.Band1Limit, limits, sizeof limits);
    u.SatAf2[2] = c.saturation;
    uint32_t goal = 0;
    int32_t reli = -99;
    Front_CalculateGoal0_QCHW(kLens, kLensPos, 1600, tune, u, &goal, &reli, 0);
    EXPECT_EQ(u.PafMode, c.mode);
    EXPECT_EQ(reli, c.reli);
    EXPECT_EQ(goal, 175u);
  }
}

TEST(FrontPdafMulti, LowSignalNextToAStrongWindow) {
  static _sFrontAfDataMultiWin m;
  m.OriROI_NoX = 11;
  m.OriROI_NoY = 7;
  for (int i = 0; i < kFrontMultiCells; ++i) {
    m.Reli[i] = 50;
    m.Win[i].Band[2].Reli = 60;
  }
  m.Win[3].Band[2].Reli = 5;    // next to 60: marked
  m.Win[14].Band[2].Reli = 100; // never marked
  m.Win[22].Band[2].Reli = 5;   // column 0: no left neighbour, not inner
  m.Reli[25] = 0;               // not positive: kept
  m.Win[25].Band[2].Reli = 5;
  Front_CheckLowSignalMulti(m);
  EXPECT_EQ(m.Reli[3], -15);
  EXPECT_EQ(m.Reli[14], 50);
  EXPECT_EQ(m.Reli[22], 50);
  EXPECT_EQ(m.Reli[25], 0);
  EXPECT_EQ(m.Reli[4], 50);
}

class FrontPdafGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    BlobBuilder blob(20200101, 6424);
    tune_ = FrontModuleTuning();
    ASSERT_EQ(Front_InitializePdafModuleMain(blob.bytes.data(), 120, 320, 0, &tune_, &main_, &multi_), 1u);
    m_ = Front_PdafRecords().multi;
    m_->RoiArea = 1600;
    // The window records' first words mark each window in result plane 3.
    for (int i = 0; i < kFrontMultiCells; ++i) m_->Contrast[i][0] = static_cast<uint32_t>(1000 + i);
  }
  void TearDown() override { Front_ProcessPafEnd(); }
  // Result cell of sub-grid window (row, column), or -1.
  int CellOf(const _FrontAfPdafMultiResultFromPdaf& r, int row, int col) {
    for (int o = 0; o < kFrontMultiCells; ++o)
      if (r.Contrast[o] == 1000 + row * kFrontMultiCols + col) return o;
    return -1;
  }
  _sFrontPafTuneModule tune_;
  _sPafTuneRoi main_{}, multi_{};
  _sFrontAfDataMultiWin* m_ = nullptr;
};

TEST_F(FrontPdafGrid, SoftwareSubGridCentredAndMirrored) {
  m_->OriROI_NoX = 9;
  m_->OriROI_NoY = 5;
  std::vector<uint8_t> stats = pdaftest::MipiStats(45, 4, 4);
  _FrontAfPdafMultiResultFromPdaf r{};
  Front_GetPafGoalMulti(stats.data(), 200, &r, 1, 0, 0);
  EXPECT_EQ(CellOf(r, 0, 0), 1 * 11 + 9);
  EXPECT_EQ(CellOf(r, 0, 8), 1 * 11 + 1);
  EXPECT_EQ(CellOf(r, 4, 0), 5 * 11 + 9);
  for (int o = 0; o < kFrontMultiCells; ++o) {
    const int row = o / 11, col = o % 11;
    const bool inside = row >= 1 && row <= 5 && col >= 1 && col <= 9;
    EXPECT_EQ(r.Contrast[o] != 0, inside) << o;
  }
}

TEST_F(FrontPdafGrid, CountsAboveTheGridAreClamped) {
  m_->OriROI_NoX = 40;
  m_->OriROI_NoY = 30;
  std::vector<uint8_t> stats = pdaftest::MipiStats(77, 4, 4);
  _FrontAfPdafMultiResultFromPdaf r{};
  Front_GetPafGoalMulti(stats.data(), 200, &r, 1, 0, 0);
  EXPECT_EQ(CellOf(r, 0, 0), 10);
  EXPECT_EQ(CellOf(r, 6, 10), 66);
}

TEST_F(FrontPdafGrid, HardwareOrientation) {
  struct Case {
    int32_t orientation;
    uint32_t nx, ny;
    int row, col;  // result cell of sub-grid window (0, 0)
  };
  for (const Case c : {Case{3, 11, 7, 6, 0}, Case{1, 11, 7, 0, 0}, Case{0, 11, 7, 0, 10}, Case{0, 9, 5, 1, 9},
                       Case{3, 9, 5, 5, 1}}) {
    SCOPED_TRACE(c.orientation);
    m_->OriROI_NoX = c.nx;
    m_->OriROI_NoY = c.ny;
    std::vector<uint8_t> stats = pdaftest::QcStats(77, 4, 1, 0, 4);
    _FrontAfPdafMultiResultFromPdaf r{};
    Front_GetPafGoalMulti_QCHW(stats.data(), nullptr, 200, &r, 1, 0, 0, c.orientation);
    EXPECT_EQ(CellOf(r, 0, 0), c.row * 11 + c.col);
  }
}

TEST_F(FrontPdafGrid, HardwareIndexPastTheCurveIsRefused) {
  m_->OriROI_NoX = 11;
  m_->OriROI_NoY = 7;
  std::vector<uint8_t> stats = pdaftest::QcStats(77, 4, 1, 0, 9);
  _FrontAfPdafMultiResultFromPdaf r{};
  Front_GetPafGoalMulti_QCHW(stats.data(), nullptr, 200, &r, 1, 0, 0, 1);
  EXPECT_EQ(r.PafMode[38], 10);
  EXPECT_EQ(r.Reli[38], 0);
}

}  // namespace
