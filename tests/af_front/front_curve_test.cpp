// Front focus-value curve helpers, scene-change tests and the phase-change
// decision on the fake front host.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "front_fixture.h"
#include "front_pd_result.h"

namespace {

using frontfixture::FrontCurve;
using frontfixture::FrontCurveQc;
using frontfixture::Logged;

// ---- next lens position --------------------------------------------------------------

TEST_F(FrontCurve, ZeroStepWalksTheCdafTable) {
  // far 100 / near 300: CDAF 10..12 = 52, 86, 100; 20..23 = 511.
  struct Case {
    int32_t lens;
    uint8_t direction;
    int32_t next;
  } cases[] = {
      {86, 2, 52},  // index 11 toward infinity: index 10
      {52, 2, -1},  // index 10: no move
      {100, 2, 86}, {86, 1, 100}, {248, 1, 300},
      // Past the 17 entries the index lookup searches, the sweep goes on
      // along the table (it once jumped back to entry 1, code 20).
      {300, 1, 367}, {443, 1, 511}, {367, 2, 300},
      {86, 3, 86},    // another direction keeps the index
  };
  for (const Case& c : cases) {
    Lens(c.lens);
    uint8_t dir = c.direction;
    EXPECT_EQ(Front_DecideNextLensPosition(front_g_cdaf_locus_table, 0, &dir, kFrontCdafLocus), c.next)
        << c.lens << " dir " << int(c.direction);
  }
  // The narrow range (entries up to 16, 248) with the lens above it: the step
  // goes to the range's last entry either way, never back to the far end
  // (toward macro it once gave 20, toward infinity no move at all).
  const Case narrow[] = {{300, 1, 248}, {511, 1, 248}, {300, 2, 248}, {367, 2, 248},
                         {248, 2, 214}, {214, 1, 248}, {248, 1, 248}, {300, 3, 248}};
  for (const Case& c : narrow) {
    Lens(c.lens);
    uint8_t dir = c.direction;
    EXPECT_EQ(Front_DecideNextLensPosition(front_g_cdaf_locus_table, 0, &dir, 17), c.next)
        << "narrow " << c.lens << " dir " << int(c.direction);
  }
}

TEST_F(FrontCurve, ZeroStepStaysInsideTheTable) {
  // The whole table is searched on a 1988x1120 crop: the 511 plateau (20..23)
  // toward macro ends at the last entry.
  host.v.crop_width = 1988;
  host.v.crop_height = 1120;
  Lens(511);
  uint8_t dir = FRONT_SCAN_TO_MACRO;
  EXPECT_EQ(Front_DecideNextLensPosition(front_g_cdaf_locus_table, 0, &dir, kFrontCdafLocus), 511);
  // The lens index (17, code 300) lies past a narrow range: toward infinity
  // the step is the range's last entry (16), not one below it.
  Lens(300);
  dir = FRONT_SCAN_TO_INFINITY;
  EXPECT_EQ(Front_DecideNextLensPosition(front_g_cdaf_locus_table, 0, &dir, 17), 248);
  // Low entries clamped to 0 (far 10): the walk toward infinity stops at index 0.
  Calibrate(10, 300);
  ASSERT_EQ(front_g_cdaf_locus_table[0], 0);
  ASSERT_EQ(front_g_cdaf_locus_table[11], 0);
  Lens(1);
  dir = FRONT_SCAN_TO_INFINITY;
  EXPECT_EQ(Front_DecideNextLensPosition(front_g_cdaf_locus_table, 0, &dir, kFrontCdafLocus), -1);
  // No locus table for the AF method: no move.
  Calibrate(100, 300);
  C().af_method = AF_METHOD_NONE;
  Lens(100);
  dir = FRONT_SCAN_TO_MACRO;
  EXPECT_EQ(Front_DecideNextLensPosition(front_g_cdaf_locus_table, 0, &dir, kFrontCdafLocus), -1);
}

TEST_F(FrontCurve, NonZeroStepsAndNullPointers) {
  struct Case {
    int32_t lens, step;
    uint8_t direction;
    int32_t next;
  } cases[] = {
      {200, 10, 1, 210}, {505, 10, 1, 511},  // capped at the last entry (511)
      {20, 10, 2, 15},                       // held at table[0]
      {200, -1, 1, 199},                     // -1 is an ordinary step here
      {200, 10, 0, -1},
  };
  for (const Case& c : cases) {
    Lens(c.lens);
    uint8_t dir = c.direction;
    EXPECT_EQ(Front_DecideNextLensPosition(front_g_cdaf_locus_table, c.step, &dir, kFrontCdafLocus), c.next)
        << c.lens << " " << c.step;
  }
  qvlog::StartCapture();
  uint8_t dir = 1;
  EXPECT_EQ(Front_DecideNextLensPosition(nullptr, 0, &dir, kFrontCdafLocus), 100);
  EXPECT_TRUE(Logged("Pan position return!!"));
  Front_ChangeScanDirection(nullptr);
  EXPECT_TRUE(Logged("direction is NULL!!"));
  Front_ChangeScanDirection(&dir);
  EXPECT_EQ(dir, 2);
}

// ---- peak estimate -----------------------------------------------------------------------

TEST_F(FrontCurve, PeakEstimateCases) {
  const int32_t pos[4] = {100, 110, 120, 120};
  struct Case {
    uint64_t d, e, f;
    uint16_t n;
    int32_t position;
    uint64_t value;
  } cases[] = {
      {100, 200, 150, 2, 112, 220},  // peak: fitted on the steeper side
      {1000000, 1000000, 999999, 2, FRONT_PEAK_FLAT_TOP, 1},
      {1000000, 1000000, 999998, 2, 105, 1000001},
      {300, 200, 100, 2, FRONT_PEAK_FALLING, 1},
      {300, 200, 250, 2, FRONT_PEAK_VALLEY, 1},
      {100, 200, 300, 2, FRONT_PEAK_RISING, 1},
      {100, 200, 150, 3, FRONT_PEAK_RISING, 1},  // middle position equals its neighbour
      {100, 200, 150, 1, FRONT_PEAK_BAD_INPUT, 1},
      {0, 200, 150, 2, FRONT_PEAK_BAD_INPUT, 1},
  };
  for (const Case& c : cases) {
    uint64_t fv[4] = {c.d, c.d, c.d, c.d};
    fv[c.n - 2 < 0 ? 0 : c.n - 2] = c.d;
    if (c.n >= 2) {
      fv[c.n - 1] = c.e;
      fv[c.n] = c.f;
    }
    _FrontPeakInfo peak{};
    Front_EstimatePeakPositionByEquiangular(pos, fv, 4, c.n, &peak);
    EXPECT_EQ(peak.position, c.position) << c.d << " " << c.e << " " << c.f;
    EXPECT_EQ(peak.fv, c.value) << c.d << " " << c.e << " " << c.f;
  }
}

TEST_F(FrontCurve, ZeroFvIsLoggedOnlyAboveLowLight) {
  const int32_t pos[3] = {100, 110, 120};
  const uint64_t fv[3] = {100, 0, 50};
  for (int32_t bv : {-699, -700}) {
    Bv(bv);
    qvlog::StartCapture();
    _FrontPeakInfo peak{};
    Front_EstimatePeakPositionByEquiangular(pos, fv, 3, 2, &peak);
    EXPECT_EQ(peak.position, FRONT_PEAK_BAD_INPUT);
    EXPECT_EQ(Logged("Edge Value Error!! (100, 0, 50)"), bv == -699) << bv;
  }
}

// ---- lens at exposure -----------------------------------------------------------------------

TEST_F(FrontCurveQc, LensAtExposureTakesNoInterpolation) {
  Lens(222);
  // Lines 0.01 ms apart, window lines 100..200 exposed from -9 ms to 2 ms;
  // the move (0.01038 ms per line, offset 12 ms) ends at 18.6 ms and starts
  // one frame earlier: it overlaps the window, which reads the current code.
  _FrontMovingLensCompParam t{100, 200, 200, 150, 160, 170, 10000, 33333, 0.01};
  EXPECT_EQ(Front_GetCafMvExpoPosition(&t), 222);
  t.prev_position = t.curr_position = t.curr_position2 = 150;
  EXPECT_EQ(Front_GetCafMvExpoPosition(&t), 150);  // no move
  // A zero-height window at line 2000; the move ends at 37.3 ms, starts at 3.9 ms.
  t = {2000, 2000, 2000, 150, 160, 170, 30000, 33333, 0.01};
  EXPECT_EQ(Front_GetCafMvExpoPosition(&t), 160);  // window (-10 .. 20 ms) after the move start
  t.line_time_ms = 0.03;                            // window 30 .. 60 ms: the move ends inside it
  EXPECT_EQ(Front_GetCafMvExpoPosition(&t), 170);
}

// ---- scene-change buffer and tests ---------------------------------------------------------

struct FrontScene : FrontCurve {
  void Fill(const int32_t (&bv)[5], uint64_t fv = 1000) {
    for (int k = 0; k < 5; ++k) {
      b.bv[k] = bv[k];
      b.fv_main[k] = fv;
    }
  }
  _FrontCheckSceneChangeBuffer b{};
};

TEST_F(FrontScene, EnqueueShiftsFiveRows) {
  _FrontAfLibVariable p{};
  p.fv_main[79] = 7;
  p.fv_sub[79] = 8;
  for (int k = 0; k < 6; ++k) {
    Bv(k);
    Front_EnqueueSceneChangeBuffer(&b, &p, 80 + k, 100 + k, 200 + k);  // past the buffers: the last frame
  }
  EXPECT_EQ(b.bv[0], 1);
  EXPECT_EQ(b.bv[4], 5);
  EXPECT_EQ(b.pd_goal[4], 105);
  EXPECT_EQ(b.pd_reliability[0], 201);
  EXPECT_EQ(b.fv_main[4], 7u);
  EXPECT_EQ(b.fv_sub[4], 8u);
}

TEST_F(FrontScene, BvChangeThresholds) {
  struct Case {
    const char* what;
    int32_t shooting_mode, fps, af_mode, bv;
    uint16_t stats_valid;
    uint8_t pdaf;
    int32_t band;
  } cases[] = {
      {"Wrn 240 fps", 0, 240, 0, 0, 1, 1, 50},
      {"Wrn shooting mode 126", 126, 30, 0, 0, 0, 0, 50},
      {"movie below -2000", 0, 30, 4, -2001, 1, 1, 300},
      {"movie below -1500", 0, 30, 4, -1501, 1, 1, 200},
      {"movie at -1500", 0, 30, 4, -1500, 1, 1, 50},
      {"below -500", 0, 30, 0, -501, 1, 1, 50},
      {"at -500", 0, 30, 0, -500, 1, 1, 100},
      {"no PAF calibration", 0, 30, 4, -2001, 1, 0, 100},
      {"PD statistics not valid", 0, 30, 0, -501, 2, 1, 100},
  };
  for (const Case& c : cases) {
    Calibrate(100, 300, c.pdaf);
    host.v.shooting_mode = c.shooting_mode;
    host.v.paf_stats_valid = c.stats_valid;
    C().apex_data.fps = c.fps;
    C().af_mode = c.af_mode;
    Bv(c.bv);
    // Newest entry exactly at the band's edge, then one past it.
    Fill({0, 0, 0, 0, c.band});
    EXPECT_EQ(CheckBvChange(&b, 1, 0), 0) << c.what;
    b.bv[4] = c.band + 1;
    EXPECT_EQ(CheckBvChange(&b, 1, 0), 1) << c.what;
  }
}

TEST_F(FrontScene, BvChangeReadsTheReferenceOnlyInStageZero) {
  Fill({1000, 1000, 1000, 1000, 1000});
  EXPECT_EQ(CheckBvChange(&b, 1, -5000), 0);
  EXPECT_EQ(CheckBvChange(&b, 0, -5000), 1);
  EXPECT_EQ(CheckBvChange(&b, 0, 1000 - 100), 0);
  // The four-entry mean truncates toward zero: (-1 -1 -1 0) / 4 = 0.
  Fill({-1, -1, -1, 0, 100});
  EXPECT_EQ(CheckBvChange(&b, 1, 0), 0);
}

TEST_F(FrontScene, FvChange) {
  // Rising FVs with the mean inside the 10 % band: no change.
  const uint64_t rising[5] = {960, 980, 1000, 1020, 1040};
  std::memcpy(b.fv_main, rising, sizeof rising);
  EXPECT_EQ(CheckFvChange(&b, 0, 1000, 0), 0);
  EXPECT_EQ(CheckFvChange(&b, 0, 1120, 0), 1);  // outside: a rising run
  const uint64_t mixed[5] = {960, 1100, 960, 1100, 880};
  std::memcpy(b.fv_main, mixed, sizeof mixed);
  EXPECT_EQ(CheckFvChange(&b, 0, 2000, 0), 0);  // outside but no run
  // 0.2 on Wrn at 240 fps: 1000 against 1240 is within 20 %.
  Fill({0, 0, 0, 0, 0}, 1000);
  EXPECT_EQ(CheckFvChange(&b, 0, 1240, 0), 1);
  C().apex_data.fps = 240;
  EXPECT_EQ(CheckFvChange(&b, 0, 1240, 0), 0);
  // FVs at the top of the range neither wrap nor turn negative.
  Fill({0, 0, 0, 0, 0}, std::numeric_limits<uint64_t>::max() - 4);
  EXPECT_EQ(CheckFvChange(&b, 0, std::numeric_limits<uint64_t>::max(), 0), 0);
}

TEST_F(FrontScene, SceneStableOrderAndPdChange) {
  Calibrate(100, 300, 1);
  host.v.paf_stats_valid = 1;
  C().af_method = AF_METHOD_PHASE;
  Lens(100);
  Fill({0, 0, 0, 0, 0});
  for (int k = 0; k < 5; ++k) {
    b.pd_goal[k] = 300;
    b.pd_reliability[k] = 50;
  }
  // Goals far from the position with strong reliabilities: PD change first,
  // although the BV also moved.
  b.bv[4] = 1000;
  EXPECT_EQ(Front_CheckSceneStable(&b, 100, 1, 0, 0, 1000, 0, 0, nullptr, 0), 1);
  b.pd_reliability[3] = 49;
  EXPECT_EQ(Front_CheckPdafChange(&b, 100), 0);
  EXPECT_EQ(Front_CheckSceneStable(&b, 100, 1, 0, 0, 1000, 0, 0, nullptr, 0), 2);
  b.bv[4] = 0;
  b.fv_main[2] = 500;
  b.fv_main[4] = 5000;  // mean 1700 against 1000, but no run over five entries
  EXPECT_EQ(Front_CheckSceneStable(&b, 100, 1, 0, 0, 1000, 0, 0, nullptr, 0), 0);
  Fill({0, 0, 0, 0, 0}, 2000);
  EXPECT_EQ(Front_CheckSceneStable(&b, 100, 1, 0, 0, 1000, 0, 0, nullptr, 0), 3);
  // Goals within the threshold (14 at code 100) + 10 codes.
  const int32_t t = Front_GetThresholdForPhaseChangeCheck();
  for (int k = 0; k < 5; ++k) b.pd_goal[k] = 100 + t + 10;
  b.pd_reliability[3] = 50;
  EXPECT_EQ(Front_CheckPdafChange(&b, 100), 0);
  for (int k = 0; k < 5; ++k) b.pd_goal[k] = 100 + t + 11;
  EXPECT_EQ(Front_CheckPdafChange(&b, 100), 0);  // slots within 1 of each other and 3 of the position
  // Without a usable PD calibration the PD test is not asked.
  Calibrate(100, 300, 0);
  for (int k = 0; k < 5; ++k) b.pd_goal[k] = 300;
  EXPECT_EQ(Front_CheckPdafChange(&b, 100), 1);
  EXPECT_EQ(Front_CheckSceneStable(&b, 100, 1, 0, 0, 2000, 0, 0, nullptr, 0), 0);
}

// ---- phase-change threshold and decision ---------------------------------------------------

TEST_F(FrontCurve, PhaseChangeThreshold) {
  // Rich table (far 100 / near 300): ..., 43, 46, 49, 52, 67, 76, 86, 100, 114, ...
  struct Case {
    int32_t lens;
    int32_t af_mode, bv;
    uint8_t face;
    int32_t threshold;
  } cases[] = {
      {46, 0, 0, 0, 6},     // m = 6 < 14
      {67, 0, 0, 0, 9},     // m = max(67 - 49, 86 - 67) = 19
      {100, 0, 0, 0, 14},   // m = max(100 - 76, 129 - 100) = 29 -> 14
      {100, 4, -800, 1, 28},  // doubled: movie, a face, Bv below -799
      {100, 4, -799, 1, 14},
      {100, 4, -800, 0, 14},
      {100, 0, -800, 1, 14},
  };
  for (const Case& c : cases) {
    Lens(c.lens);
    C().af_mode = c.af_mode;
    C().face_data.flag = c.face;
    Bv(c.bv);
    EXPECT_EQ(Front_GetThresholdForPhaseChangeCheck(), c.threshold) << c.lens << " " << c.af_mode << " " << c.bv;
  }
}

FrontPhaseChangeInputs Inputs() {
  FrontPhaseChangeInputs in{};
  in.threshold = 6;
  in.bv = 0;
  in.window = kFrontPdMainWindow;
  in.goal = 400;
  in.reliability = 31;
  in.alt_window = -1;
  in.lens = 380;
  return in;
}

int Decide(const FrontPhaseChangeInputs& in, FrontPhaseHistory& h, std::string* code) {
  const char* trace = nullptr;
  const int r = Front_DecidePhaseChange(in, h, &trace);
  *code = trace ? trace : "";
  return r;
}

// Fills a history of N goals so that the next call computes deviations.
void FillHistory(FrontPhaseHistory& h, const FrontPhaseChangeInputs& in, int n) {
  std::string code;
  for (int k = 0; k < n; ++k) Decide(in, h, &code);
}

TEST(FrontPhaseChange, OneCasePerRow) {
  struct Case {
    const char* code;
    int answer;
    bool full_history;
    void (*set)(FrontPhaseChangeInputs&);
  } cases[] = {
      {"C204", 1, false, [](FrontPhaseChangeInputs&) {}},
      {"C104", 1, true, [](FrontPhaseChangeInputs& i) { i.bv = -800; }},
      {"C002", 1, false, [](FrontPhaseChangeInputs& i) { i.backlit = 1, i.reliability = 300; }},
      {"C001", 0, false, [](FrontPhaseChangeInputs& i) { i.backlit = 1, i.reliability = 300, i.goal = 384; }},
      {"C004", 1, false, [](FrontPhaseChangeInputs& i) { i.bv = -701, i.reliability = 20; }},
      {"C0041", 0, false, [](FrontPhaseChangeInputs& i) { i.bv = -701, i.reliability = 20, i.goal = 0; }},
      {"C012", 0, false, [](FrontPhaseChangeInputs& i) { i.reliability = 30; }},
      {"M101", 1, true, [](FrontPhaseChangeInputs& i) { i.window = 5, i.multi_goal = 400; }},
      {"M005", 0, false, [](FrontPhaseChangeInputs& i) { i.window = 5, i.multi_goal = 400; }},
      {"M004", 1, false,
       [](FrontPhaseChangeInputs& i) { i.window = 5, i.alt_window = 7, i.multi_goal = 400, i.multi_reliability = 30; }},
      {"M003", 0, false,
       [](FrontPhaseChangeInputs& i) { i.window = 5, i.alt_window = 7, i.multi_goal = 383, i.multi_reliability = 30; }},
  };
  for (const Case& c : cases) {
    FrontPhaseHistory h{};
    FrontPhaseChangeInputs in = Inputs();
    c.set(in);
    if (c.full_history) FillHistory(h, in, 10);
    std::string code;
    EXPECT_EQ(Decide(in, h, &code), c.answer) << c.code;
    EXPECT_EQ(code, c.code);
  }
}

TEST(FrontPhaseChange, MultiWindowDeviationFiresBeforeTheReliabilityRow) {
  // Grid window, Bv >= -700, not backlit, history full of multi goal 400,
  // lens 380, P 6, MR below Q: DevMulti 0, so M101 answers 1 (M005 would not).
  FrontPhaseChangeInputs in = Inputs();
  in.window = 5;
  in.alt_window = 7;
  in.multi_goal = 400;
  in.multi_reliability = 10;
  FrontPhaseHistory h{};
  std::string code;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Decide(in, h, &code), 0) << "call " << k + 1;  // calls 1..N: deviations -1
    EXPECT_EQ(code, "M005");
  }
  EXPECT_EQ(Decide(in, h, &code), 1);  // call N + 1
  EXPECT_EQ(code, "M101");
  EXPECT_EQ(h.count, 3);
}

TEST(FrontPhaseChange, MainWindowAtBvMinus700) {
  // Rows 1 and 3 do not apply at -700: row 2 once the history is full, row 5 before.
  FrontPhaseChangeInputs in = Inputs();
  in.bv = -700;
  in.reliability = 300;
  FrontPhaseHistory h{};
  std::string code;
  for (int k = 0; k < 10; ++k) {  // N = 10 at Bv below -699
    EXPECT_EQ(Decide(in, h, &code), 0) << "call " << k + 1;
    EXPECT_EQ(code, "C012");
  }
  EXPECT_EQ(Decide(in, h, &code), 1);
  EXPECT_EQ(code, "C104");
  // A goal that moves: the deviation exceeds D = 12, row 5 again.
  in.goal = 100;
  EXPECT_EQ(Decide(in, h, &code), 0);
  EXPECT_EQ(code, "C012");
}

TEST(FrontPhaseChange, HistoryShortensAtOnce) {
  FrontPhaseChangeInputs in = Inputs();
  in.window = 5;
  in.multi_goal = 400;
  in.af_mode = 4;  // N = 10
  FrontPhaseHistory h{};
  FillHistory(h, in, 7);
  EXPECT_EQ(h.count, 7);
  in.af_mode = 0;  // N = 3: the count is cut to 3 and the deviations come at once
  std::string code;
  EXPECT_EQ(Decide(in, h, &code), 1);
  EXPECT_EQ(code, "M101");
  EXPECT_EQ(h.count, 3);
}

// The main window selected and no phase result yet: nothing to refocus on.
TEST_F(FrontCurve, PhaseChangeWithoutPhaseResultsKeepsTheLens) {
  front_g_common_pdaf_2pd_param.selected_window_num_pdaf = kFrontMainWindow;
  Lens(300);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(Front_CheckPhaseChange(0, 0, 0, 0), 0);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(Front_CheckPhaseChange_SceneCheckStage(0, 0, 0, 0, 100, 100), 0);
}

}  // namespace
