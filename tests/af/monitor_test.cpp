// Scene-change tests on tables of history buffers, and the monitoring stages
// of a continuous AF over the fake host's focus scene (stage by stage).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "forget_tables.h"
#include "host/af_host.h"
#include "host/af_scene.h"

using fakehost::AfHost;
using fakehost::AfHostValues;
using fakehost::AfScene;
using fakehost::FvCurve;

namespace {

// One linked and booted camera whose shared state the cases set directly.
class Camera {
 public:
  // Links and boots the library, then overwrites the shared state with fixed values. The overwrite
  // has to come after the boot so that these values are the ones in force when a case runs. The
  // lens code 200 lies between the far code 100 and add_50 400, so a case that wants the macro end
  // has to raise the lens itself, as the 420 in the FV table does.
  Camera(int cam, uint32_t chip) : host_(cam, chip), cam_(cam) {
    EXPECT_EQ(AfLib_AfTableLink(host_.func(), host_.ref(), cam), 1);
    EXPECT_EQ(AfLib_BootingInit(cam), 1);
    _AfCommonVariable& c = state();
    c.cal_data.far_code = 100;
    c.cal_data.add_50 = 400;
    c.cal_data.near_code = 450;
    c.lens_position[2] = 200;
    c.apex_data.bv = 500;
    c.af_method = AF_METHOD_CONTRAST;
    c.af_mode = 1;
    // These flags are globals that outlive a test, so both cameras start off the tripod. A case
    // that wants a tripod must set its flag after the last Camera is built, since a second
    // constructor clears both again.
    g_flag_tripod[0] = g_flag_tripod[1] = 0;
  }
  // The destructor body runs before host_ is destroyed, so the host still exists while the
  // library's tables for this camera are being dropped.
  ~Camera() { aftest::ForgetTables(cam_, host_); }
  // Returns a reference into a global table: writes through it reach the library at once and stay
  // there after this object is gone.
  _AfCommonVariable& state() { return g_common_variable[cam_]; }
  AfHost& host() { return host_; }

 private:
  AfHost host_;
  int cam_;
};

// Builds a five-entry history with the oldest frame at index 0 and the newest at index 4. Main and
// sub FV get the same values, and the fields not named here stay zero. The vectors are indexed
// without a check, so a case must supply at least five entries in each.
_CheckSceneChangeBuffer Buffer(std::vector<int32_t> bv, std::vector<uint64_t> fv = {1000, 1000, 1000, 1000, 1000},
                               std::vector<int32_t> rel = {0, 0, 0, 0, 0}) {
  _CheckSceneChangeBuffer b{};
  for (int i = 0; i < 5; ++i) {
    b.bv[i] = bv[i];
    b.fv_main[i] = b.fv_sub[i] = fv[i];
    b.pd_reliability[i] = rel[i];
  }
  return b;
}

// ---- BV test ------------------------------------------------------------------

struct BvCase {
  const char* name;
  uint32_t chip;
  int cam;
  // Oldest first: the last value is the newest frame, which is held against the mean of the four
  // before it.
  std::vector<int32_t> bv;
  // With state 0 the history is also compared with ref; the cases with state 1 show ref being
  // ignored.
  int32_t state, ref;
  bool expected;
  uint32_t shooting_mode = 0;
  uint32_t tripod = 0;  // of the camera under test
  std::vector<int32_t> rel = {0, 0, 0, 0, 0};
  // Crop width over this width is the zoom factor: 4000 / 2500 = 1.6 still detects a change, 4000
  // / 2000 = 2 does not. The cases that don't test zoom leave it at 0.
  uint16_t zoom_width = 0;  // tele zoomed crop width (crop width 4000)
};

// GoogleTest finds this overload through the argument's namespace and prints the case name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const BvCase& k, std::ostream* os) { *os << k.name; }

class BvChange : public ::testing::TestWithParam<BvCase> {};

// Fills the FVs with a flat history so that a failure can be put down to the BV, zoom, tripod or
// reliability inputs of the case.
TEST_P(BvChange, NewestBvAgainstTheOlderMeanAndTheReference) {
  const BvCase& k = GetParam();
  Camera cam(k.cam, k.chip);
  cam.host().v.shooting_mode = k.shooting_mode;
  cam.host().v.crop_width = 4000;
  cam.host().v.zoom_width = k.zoom_width;
  // Must follow the construction of cam, which clears the tripod flags.
  g_flag_tripod[k.cam] = k.tripod;
  _CheckSceneChangeBuffer b = Buffer(k.bv, {1000, 1000, 1000, 1000, 1000}, k.rel);
  EXPECT_EQ(CheckBvChange(k.cam, &b, k.state, k.ref), k.expected);
}

// The normal band is 100 wide and its edge is inside: with an older mean of 500, a newest BV of
// 600 is steady while 601 and 399 are changes. In slow motion 560, a step of 60, is already
// enough. In the truncation case -3 / 4 gives 0, so 100 sits on the edge; rounding down to -1
// would make the step 101 and report a change.
const BvCase kBvCases[] = {
    {"Steady", 0, 0, {500, 500, 500, 500, 500}, 1, 500, false},
    {"StepAboveTheBand", 0, 0, {500, 500, 500, 500, 601}, 1, 500, true},
    {"StepOnTheBandEdge", 0, 0, {500, 500, 500, 500, 600}, 1, 500, false},
    {"StepDownAboveTheBand", 0, 0, {500, 500, 500, 500, 399}, 1, 500, true},
    // The older mean truncates toward zero: (-1 -1 -1 0) / 4 = 0.
    {"MeanTruncatesTowardZero", 0, 0, {-1, -1, -1, 0, 100}, 1, 0, false},
    {"Scene0ComparesWithTheReference", 0, 0, {700, 700, 700, 700, 700}, 0, 500, true},
    {"LaterStatesIgnoreTheReference", 0, 0, {700, 700, 700, 700, 700}, 1, 500, false},
    {"SlowMotionShootingNarrowsTheBand", 0, 0, {500, 500, 500, 500, 560}, 1, 500, true, 126},
    {"QcContrastWithoutTripodNeverChanges", 1, 0, {500, 500, 500, 500, 1500}, 0, 500, false},
    {"QcOnTripodChanges", 1, 0, {500, 500, 500, 500, 1500}, 0, 500, true, 0, 1},
    {"TeleReliability8Silences", 0, 1, {500, 500, 500, 500, 900}, 1, 500, false, 0, 0, {0, 8, 0, 0, 0}},
    {"TeleReliability8OnTripodStillChanges", 0, 1, {500, 500, 500, 500, 900}, 1, 500, true, 0, 1, {0, 8, 0, 0, 0}},
    {"TeleZoomedInSilences", 0, 1, {500, 500, 500, 500, 900}, 1, 500, false, 0, 0, {0, 0, 0, 0, 0}, 2000},
    {"TeleZoomAt1Point6Changes", 0, 1, {500, 500, 500, 500, 900}, 1, 500, true, 0, 0, {0, 0, 0, 0, 0}, 2500},
};
INSTANTIATE_TEST_SUITE_P(Cases, BvChange, ::testing::ValuesIn(kBvCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- FV test ------------------------------------------------------------------

struct FvCase {
  const char* name;
  uint32_t chip;
  int cam;
  std::vector<uint64_t> fv;
  // Passed as both the main and the sub reference, matching the history, which also holds equal
  // main and sub FVs.
  uint64_t ref;
  bool expected;
  uint32_t tripod = 0;
  // Current lens code, compared with add_50 (400 in Camera) to choose the width of the band.
  int32_t lens = 200;
  uint8_t factory = 0;
  std::vector<int32_t> rel = {0, 0, 0, 0, 0};
};

void PrintTo(const FvCase& k, std::ostream* os) { *os << k.name; }

class FvChange : public ::testing::TestWithParam<FvCase> {};

// A change needs two things in the cases without a tripod: the means must leave the band around
// the reference, and the history must also run in one direction. On a tripod the band alone
// decides, except for the QC factory calibration case, which still needs the run.
TEST_P(FvChange, MeansAgainstTheReferenceThenTheTrend) {
  const FvCase& k = GetParam();
  Camera cam(k.cam, k.chip);
  cam.state().lens_position[2] = k.lens;
  g_flag_tripod[k.cam] = k.tripod;
  // Slot 0 is written in the tele cases too, and zero is written as well as one, so the setting of
  // an earlier case does not carry over to the next.
  g_factory_af_validity[0] = k.factory;
  _CheckSceneChangeBuffer b = Buffer({500, 500, 500, 500, 500}, k.fv, k.rel);
  EXPECT_EQ(CheckFvChange(k.cam, &b, 1, k.ref, k.ref), k.expected);
}

// Worked numbers against the reference 10000: a flat 11000 is exactly 10 % off and steady, while
// the rising run averages 11200 and is a change. The 14000/9000 history averages 12000, outside
// the band, but alternates, so it counts on a tripod and not without one. For the shift by 3,
// 16000 and 16007 both give 2000, whereas 16008 gives 2001 and breaks the run. Five entries of
// 2^62 sum to more than 2^64, so a plain 64-bit sum would wrap.
const FvCase kFvCases[] = {
    {"WithinTenPercent", 0, 0, {11000, 11000, 11000, 11000, 11000}, 10000, false},
    {"RisingRunOutsideTheBand", 0, 0, {11000, 11100, 11200, 11300, 11400}, 10000, true},
    {"FallingRunOutsideTheBand", 0, 0, {9000, 8900, 8800, 8700, 8600}, 10000, true},
    {"NoRunAndNoTripod", 0, 0, {14000, 9000, 14000, 9000, 14000}, 10000, false},
    {"NoRunOnTripod", 0, 0, {14000, 9000, 14000, 9000, 14000}, 10000, true, 1},
    // Entries are compared after a shift by 3: steps below 8 are flat, a run.
    {"WobbleBelow8IsFlat", 0, 0, {16000, 16007, 16000, 16007, 16000}, 10000, true},
    {"WobbleOf8IsNoRun", 0, 0, {16000, 16008, 16000, 16008, 16000}, 10000, false},
    // Near the macro end (above add_50) the band doubles to 20 %.
    {"MacroLensWidensTheBand", 0, 0, {11900, 11900, 11900, 11900, 11900}, 10000, false, 0, 420},
    {"MacroLensBandEdge", 0, 0, {12100, 12100, 12100, 12100, 12100}, 10000, true, 0, 420},
    {"QcFactoryCalNoRunOnTripod", 1, 0, {14000, 9000, 14000, 9000, 14000}, 10000, false, 1, 200, 1},
    {"QcFactoryCalFallingRun", 1, 0, {9000, 8900, 8800, 8700, 8600}, 10000, true, 0, 200, 1},
    {"TeleTwentyPercentBand", 0, 1, {11900, 11900, 11900, 11900, 11900}, 10000, false},
    {"TeleReliability8Silences", 0, 1, {8000, 7900, 7800, 7700, 7600}, 10000, false, 0, 200, 0, {8, 0, 0, 0, 0}},
    {"TeleTripodIgnoresReliability8", 0, 1, {8000, 7900, 7800, 7700, 7600}, 10000, true, 1, 200, 0, {8, 0, 0, 0, 0}},
    // FVs at the top of the u64 range: the means neither wrap nor turn
    // negative (a flat history is a run, so only the band keeps them steady).
    {"HugeFvsWithinTheBand", 0, 0, {1ull << 62, 1ull << 62, 1ull << 62, 1ull << 62, 1ull << 62}, 1ull << 62, false},
    {"LargestFvsWithinTheBand", 0, 0, {~0ull, ~0ull, ~0ull, ~0ull, ~0ull}, ~0ull, false},
    {"HugeFvsOutsideTheBand", 0, 0, {1ull << 63, 1ull << 63, 1ull << 63, 1ull << 63, 1ull << 63}, 1ull << 62, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, FvChange, ::testing::ValuesIn(kFvCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- PD goal test ---------------------------------------------------------------

_CheckSceneChangeBuffer Goals(std::vector<int32_t> goal, std::vector<int32_t> rel) {
  // BV and FV stay zero here, which is enough because these buffers go straight to CheckPdafChange
  // and not through the BV and FV tests.
  _CheckSceneChangeBuffer b{};
  for (int i = 0; i < 5; ++i) {
    b.pd_goal[i] = goal[i];
    b.pd_reliability[i] = rel[i];
  }
  return b;
}

// Starts from a set of goals that passes and then spoils one condition at a time: the distance
// from the lens, the reliability of one older entry, and the distance from the reference goal.
TEST(PdafChange, WideNeedsDistanceSlotSpreadAndFourStrongOlderEntries) {
  Camera cam(0, 0);
  // Same code that Camera stores as the lens position, so the threshold fetched next belongs to
  // the lens position passed to the check.
  const int32_t L = 200;
  // Asked from the library instead of written as a number, so the two goals below stay just inside
  // and clearly outside the limit if the threshold itself is retuned.
  const int32_t t = GetThresholdForPhaseChangeCheck(0);
  // The limit is the threshold plus 10 and is inclusive: a goal exactly t + 10 from the lens is no
  // change, one at t + 60 is.
  const int32_t near = L + t + 10, far = L + t + 60;
  const std::vector<int32_t> strong = {60, 60, 60, 60, 0};  // the newest entry takes no part
  // The newest goal, 500, is far from the lens but has reliability 0 and takes no part, so the
  // four older goals decide the result.
  _CheckSceneChangeBuffer b = Goals({near, near, near, near, 500}, strong);
  EXPECT_FALSE(CheckPdafChange(0, &b, L, 0, L, 0, nullptr, 0)) << "within threshold + 10";
  b = Goals({far, far, far, far, L}, strong);
  EXPECT_TRUE(CheckPdafChange(0, &b, L, 0, L, 0, nullptr, 0));
  b = Goals({far, far, far, far, L}, {60, 49, 60, 60, 60});
  EXPECT_FALSE(CheckPdafChange(0, &b, L, 0, L, 0, nullptr, 0)) << "one weak older entry";
  // Goals far from the lens but where the reference goal already is.
  b = Goals({far, far, far, far, far}, strong);
  // The fifth argument is the reference goal. It equals the goals in the buffer here, so a
  // distance of t + 60 from the lens alone does not count as a change.
  EXPECT_FALSE(CheckPdafChange(0, &b, L, 0, far, 0, nullptr, 0));
}

TEST(PdafChange, TeleComparesSpreadAndFinalGoalNotTheThreshold) {
  Camera cam(1, 0);
  const std::vector<int32_t> strong = {50, 50, 50, 50, 0};
  // The tele check takes the goal and reliability of the last AF from these per-camera globals, so
  // they have to be set before the calls.
  g_final_pd_goal[1] = 300;
  g_final_pd_rel[1] = 50;
  // The mean is 300, right on the final goal, and 320 - 280 = 40 is the largest spread accepted.
  // The next buffer raises one goal by 1, which makes the spread 41 and the result a change.
  _CheckSceneChangeBuffer b = Goals({280, 320, 300, 300, 0}, strong);
  EXPECT_FALSE(CheckPdafChange(1, &b, 300, 0, 0, 0, nullptr, 0)) << "spread 40, within 60 of the final goal";
  b = Goals({280, 321, 300, 300, 0}, strong);
  EXPECT_TRUE(CheckPdafChange(1, &b, 300, 0, 0, 0, nullptr, 0)) << "spread 41";
  // The spread is 0 and the lens argument is also 361, so what remains to trigger the change is
  // the distance to the final goal: 361 - 300 = 61, one more than the 60 allowed.
  b = Goals({361, 361, 361, 361, 0}, strong);
  EXPECT_TRUE(CheckPdafChange(1, &b, 361, 0, 0, 0, nullptr, 0)) << "61 from the final goal, at the lens";
  // The buffer is unchanged and its entries are still strong. Lowering the stored reliability from
  // 50 to 49 is enough to stop the comparison with the final goal.
  g_final_pd_rel[1] = 49;
  EXPECT_FALSE(CheckPdafChange(1, &b, 361, 0, 0, 0, nullptr, 0)) << "weak final reliability";
}

// ---- whole test ---------------------------------------------------------------

TEST(SceneStable, FaceMakesEveryFrameStable) {
  Camera cam(0, 0);
  // The BV steps by 1000 and the FVs rise in a run below the reference, so there is a change to
  // report. The two calls differ in the face flag alone, which ties the stable result to it.
  _CheckSceneChangeBuffer b = Buffer({500, 500, 500, 500, 1500}, {100, 200, 300, 400, 500});
  EXPECT_EQ(CheckSceneStable(0, &b, 200, 0, 0, 500, 1000, 1000, 0, nullptr, 0), SCENE_CHANGE_BV);
  cam.state().face_data.flag = 1;
  EXPECT_EQ(CheckSceneStable(0, &b, 200, 0, 0, 500, 1000, 1000, 0, nullptr, 0), SCENE_STABLE);
}

// The FV-only history shows that FV is reported when BV is steady; the second history changes in
// both, so its result shows which test wins and when both are silenced.
TEST(SceneStable, BvBeforeFvAndOnlyAboveMinus300) {
  Camera cam(0, 0);
  _CheckSceneChangeBuffer fv_only = Buffer({500, 500, 500, 500, 500}, {100, 200, 300, 400, 500});
  EXPECT_EQ(CheckSceneStable(0, &fv_only, 200, 1, 0, 500, 10000, 10000, 0, nullptr, 0), SCENE_CHANGE_FV);
  // The -300 limit is read from the shared state and not from the history: the same buffer, whose
  // newest BV is 1200 above its older mean, is stable at -300 and a BV change at -299.
  cam.state().apex_data.bv = -300;
  _CheckSceneChangeBuffer both = Buffer({-300, -300, -300, -300, 900}, {100, 200, 300, 400, 500});
  EXPECT_EQ(CheckSceneStable(0, &both, 200, 1, 0, -300, 10000, 10000, 0, nullptr, 0), SCENE_STABLE);
  cam.state().apex_data.bv = -299;
  EXPECT_EQ(CheckSceneStable(0, &both, 200, 1, 0, -300, 10000, 10000, 0, nullptr, 0), SCENE_CHANGE_BV);
  // While this flag is set the check reports stable even for a history that has just been reported
  // as a BV change.
  g_af_force_moving_to_error_pos[0] = 1;
  EXPECT_EQ(CheckSceneStable(0, &both, 200, 1, 0, -300, 10000, 10000, 0, nullptr, 0), SCENE_STABLE);
  // The flag is a global that Camera does not clear, so it is put back for later tests. The EXPECT
  // above does not leave the function on a failure, so this line is still reached.
  g_af_force_moving_to_error_pos[0] = 0;
}

TEST(SceneStable, PhaseChangeNeedsValidCalibrationAndThePhaseMethod) {
  Camera cam(0, 0);
  cam.host().v.wide_pd_validity = 1;
  cam.state().cal_data.paf_cal_valid = 1;
  cam.state().cal_data.paf_cal_invalid = 0;
  // The BV step is there on purpose: when the phase test is skipped, the result falls back to
  // SCENE_CHANGE_BV, which tells a skipped phase test from a passed one.
  _CheckSceneChangeBuffer b = Buffer({500, 500, 500, 500, 1500});
  for (int i = 0; i < 5; ++i) {
    // 450 is 250 codes from the lens and from the reference goal, both 200, and the reliability is
    // 100, so the goals themselves call for a change once the phase test is allowed to run.
    b.pd_goal[i] = 450;
    b.pd_reliability[i] = 100;
  }
  EXPECT_EQ(CheckSceneStable(0, &b, 200, 1, 200, 500, 1000, 1000, 0, nullptr, 0), SCENE_CHANGE_BV);
  cam.state().af_method = AF_METHOD_PHASE;
  EXPECT_EQ(CheckSceneStable(0, &b, 200, 1, 200, 500, 1000, 1000, 0, nullptr, 0), SCENE_CHANGE_PD);
  // paf_cal_valid is still 1 here; the separate invalid flag is enough to shut the phase test off.
  cam.state().cal_data.paf_cal_invalid = 1;
  EXPECT_EQ(CheckSceneStable(0, &b, 200, 1, 200, 500, 1000, 1000, 0, nullptr, 0), SCENE_CHANGE_BV);
}

// The steady test of the contrast movie wait compares the newest FVs with
// the final ones as unsigned values, up to the top of the u64 range.
TEST(SceneStable, ContrastMovieWaitTakesFullRangeFvs) {
  struct Case {
    uint64_t fv, final_fv;
    _AfStage stage;
  };
  // The first two pairs are practically equal, yet above the signed 64-bit range. In the third the
  // new FV is twice the final one, so the wait must end in a new search and not in focus.
  const Case cases[] = {{(1ull << 63) + 1000, 1ull << 63, AF_STAGE_SCENE_CHANGE_WAIT},
                        {~0ull, ~0ull, AF_STAGE_SCENE_CHANGE_WAIT},
                        {1ull << 63, 1ull << 62, AF_STAGE_CONTRAST_WOBBLING}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fv);
    // Built inside the loop so that its destructor drops the tables before the next pass links the
    // same camera again.
    Camera cam(0, 0);
    // The record is a process-wide global that may hold values from earlier tests, so the fields
    // this decision depends on are filled in by hand.
    _AfLibVariable& e = AfLibVarWide;
    e.cam_id = 0;
    set_g_flag_caf_init(0, 1);  // no wait length
    e.af_stage = AF_STAGE_SCENE_STABLE_WAIT;
    e.scene_change_cnt = 4;
    e.scene_stable_cnt[0] = 0;
    g_bv_fv_stable_check_result[0] = SCENE_STABLE;
    e.scene_change_buffer = Buffer({500, 500, 500, 500, 500}, {c.fv, c.fv, c.fv, c.fv, c.fv});
    e.final_bv = 500;
    e.final_fv_main = e.final_fv_sub = c.final_fv;
    // The return value is true for both outcomes, because it tells that the wait has decided; the
    // stage tells which way.
    EXPECT_TRUE(CheckSceneStableForContrastMovie(&e));
    EXPECT_EQ(e.af_stage, c.stage);
  }
}

// The phase movie wait keeps its steady-goal counter once it has decided:
// the next wait decides on its first frame.
TEST(SceneStable, PhaseMovieWaitKeepsItsCounter) {
  Camera cam(0, 0);
  _AfLibVariable& e = AfLibVarWide;
  e.cam_id = 0;
  // The engine record has its own copy of the calibration, separate from the shared one that
  // Camera edits, so it is copied over here.
  e.cal_data = cam.state().cal_data;
  e.scene_change_stable_wait_counter = 0;
  e.pre_goal = 0;
  // With an unchanging goal the counter goes 1, 2, 3 and the third call decides.
  EXPECT_FALSE(CheckSceneStableForPhaseMovie(&e));
  EXPECT_FALSE(CheckSceneStableForPhaseMovie(&e));
  EXPECT_TRUE(CheckSceneStableForPhaseMovie(&e));
  EXPECT_EQ(e.scene_change_stable_wait_counter, 3);
  e.af_stage = AF_STAGE_SCENE_STABLE_WAIT;
  EXPECT_TRUE(CheckSceneStableForPhaseMovie(&e));
}

// ---- thresholds -----------------------------------------------------------------

TEST(PhaseThreshold, BrightnessAndApertureFactors) {
  Camera cam(0, 0);
  // Index of the slot for code 200, the lens position set by Camera. The base threshold is the
  // larger of the code distances from there to the slots two before and two after, but at least 6.
  const int c = GetEflIndex(0, 200, 3);
  auto pos = [](int s) { return GetLensPosFromEflIndex(0, s, 3); };
  const int32_t base = std::max({std::abs(pos(c - 2) - pos(c)), std::abs(pos(c) - pos(c + 2)), 6});
  EXPECT_EQ(GetThresholdForPhaseChangeCheck(0), base);
  cam.host().v.aperture = 240;
  cam.state().apex_data.bv = 601;
  EXPECT_EQ(GetThresholdForPhaseChangeCheck(0), base) << "no aperture factor above BV 600";
  cam.state().apex_data.bv = 600;
  // Integer arithmetic: the product comes before the division, so a base of 7 gives 21 / 2 = 10.
  EXPECT_EQ(GetThresholdForPhaseChangeCheck(0), base * 3 / 2);
  // Cleared so that the aperture factor does not mix with the dark factors tested next.
  cam.host().v.aperture = 0;
  // Dark: on Wrn a still gyro keeps the base threshold; a moving one scales it.
  cam.state().apex_data.bv = -299;
  // The gyro state is a stored global: 2 stands for still and 1 for moving in these checks.
  g_gyroBuffer[0][0] = 2;
  EXPECT_EQ(GetThresholdForPhaseChangeCheck(0), base);
  g_gyroBuffer[0][0] = 1;
  EXPECT_EQ(GetThresholdForPhaseChangeCheck(0), base * 2);
  // The gyro value is still 1 from the step above. One BV lower the factor goes from 2 to 3, so
  // the smallest base, 6, would give 12 at -299 and 18 at -300.
  cam.state().apex_data.bv = -300;
  EXPECT_EQ(GetThresholdForPhaseChangeCheck(0), base * 3);
}

TEST(SceneHistory, EnqueueShiftsTowardTheOldestAndStoresTheFrame) {
  Camera cam(0, 0);
  _ContrastParam contrast{};
  // Index 7 is the one passed to the enqueue call; the other entries are zero, so reading a wrong
  // index would show up as a 0 in the history.
  contrast.fv_main[7] = 1234;
  contrast.fv_sub[7] = 567;
  _CheckSceneChangeBuffer b = Buffer({1, 2, 3, 4, 5});
  b.fv_normalizer[4] = 9;
  EnqueueSceneChangeBuffer(0, &b, &contrast, 7, 321, 88);
  // The oldest value, 1, drops out. The new 500 is not an argument of the call: it is the shared
  // BV that Camera set.
  EXPECT_THAT(b.bv, ::testing::ElementsAre(2, 3, 4, 5, 500));
  EXPECT_EQ(b.fv_main[4], 1234u);
  EXPECT_EQ(b.fv_sub[4], 567u);
  EXPECT_EQ(b.pd_goal[4], 321);
  EXPECT_EQ(b.pd_reliability[4], 88);
  EXPECT_EQ(b.fv_normalizer[3], 9);
  // The history keeps the float factor as an integer in thousandths, with the rest cut off: 1.5
  // would be stored as 1500.
  EXPECT_EQ(b.fv_normalizer[4], static_cast<int32_t>(GetFvNormalizeValue(0) * 1000.0f));
}

// ---- the stages over a focus scene ---------------------------------------------------

class Monitoring : public ::testing::TestWithParam<std::tuple<uint32_t, int>> {
 protected:
  uint32_t chip() const { return std::get<0>(GetParam()); }
  int cam() const { return std::get<1>(GetParam()); }
  // The order matters: the mode is on the host before linking, the far code is read from the
  // calibration after the boot, and the lens is put there before AlgorithmInit starts the run.
  void SetUp() override {
    host_ = std::make_unique<AfHost>(cam(), chip());
    scene_ = std::make_unique<AfScene>(*host_, fakehost::FvCurveSpec{FvCurve::kV, 260, 1000000, 60});
    host_->v.af_mode = 1;
    ASSERT_EQ(AfLib_AfTableLink(host_->func(), host_->ref(), cam()), 1);
    ASSERT_EQ(AfLib_BootingInit(cam()), 1);
    // The host counts lens positions in platform units, twice the 9-bit code on Wrn and the code
    // itself on Qc: a far code of 200 becomes 400 or 200.
    host_->v.lens_position = static_cast<uint16_t>(get_g_cal_data(cam()).far_code * (chip() == 0 ? 2 : 1));
    AfLib_AlgorithmInit(cam());
  }
  // Drops the library's tables while the host is still alive; the fixture's members are destroyed
  // later.
  void TearDown() override { aftest::ForgetTables(cam(), *host_); }
  _AfLibVariable& E() { return EngineRecord(cam()); }
  // Runs n frames and returns the stages they ended in, repeats folded.
  std::vector<int> Run(int n) {
    std::vector<int> stages;
    for (int i = 0; i < n; ++i) {
      // The scene is updated before the library runs, so that the frame is judged on statistics
      // for the present lens position and curve.
      scene_->Update();
      AfLib_ExecuteMain(cam());
      // The counter wraps during a long run, so its value after the run cannot show how high it
      // went; the peak is kept frame by frame.
      max_count_ = std::max(max_count_, E().scene_change_cnt);
      // Records a stage only when it differs from the one before: A A B B A becomes A B A.
      if (stages.empty() || stages.back() != E().af_stage) stages.push_back(E().af_stage);
    }
    return stages;
  }
  // Steps one frame at a time and stops on the first that ends in the wanted stage. At least one
  // frame runs, even if the engine is there already. False means that the budget ran out.
  bool RunUntil(int stage, int budget = 200) {
    for (int i = 0; i < budget; ++i) {
      if (Run(1).back() == stage) return true;
    }
    return false;
  }
  std::unique_ptr<AfHost> host_;
  // Built on *host_ and declared after it, so it is destroyed first.
  std::unique_ptr<AfScene> scene_;
  int max_count_ = 0;
};

TEST_P(Monitoring, SteadySceneStaysInTheSceneChangeWait) {
  ASSERT_TRUE(RunUntil(AF_STAGE_SCENE_CHANGE_WAIT));
  EXPECT_EQ(host_->v.af_status, AF_STATE_CAF_FOCUSED);
  // Forgets the counts seen during the first search, so that the peak below belongs to the steady
  // wait.
  max_count_ = 0;
  EXPECT_THAT(Run(150), ::testing::ElementsAre(AF_STAGE_SCENE_CHANGE_WAIT));
  EXPECT_EQ(host_->v.af_status, AF_STATE_CAF_FOCUSED);
  EXPECT_EQ(host_->v.scene_change, 0);
  // The range from 5 to 104 has 100 values, so 150 frames are long enough to reach the top and
  // wrap.
  EXPECT_EQ(max_count_, 104);  // wraps back to 5
  EXPECT_LE(E().scene_change_cnt, 104);
  EXPECT_GE(E().scene_change_cnt, 5);
}

TEST_P(Monitoring, BvStepWaitsForStabilityThenSearchesAgain) {
  ASSERT_TRUE(RunUntil(AF_STAGE_SCENE_CHANGE_WAIT));
  // Ten frames are more than the five that the history holds, so it is filled with the old level
  // before the step comes.
  Run(10);
  host_->v.apex[3] = 900;
  const std::vector<int> stages = Run(60);
  // The first frame after the step sees it (the history is full): stage 13
  // waits five frames for the new level to settle, then the search starts.
  ASSERT_GE(stages.size(), 3u);
  // Just the opening stages are fixed here. The later scan stages are left open, since the last
  // entry already proves that the search ended in focus.
  EXPECT_THAT(std::vector<int>(stages.begin(), stages.begin() + 3),
              ::testing::ElementsAre(AF_STAGE_SCENE_STABLE_WAIT, AF_STAGE_CONTRAST_WOBBLING,
                                     AF_STAGE_CONTRAST_COARSE_SCAN));
  EXPECT_EQ(stages.back(), AF_STAGE_SCENE_CHANGE_WAIT);
  // The reason for the refocus is cleared once the new search is done, so a later change does not
  // start from an old result.
  EXPECT_EQ(g_bv_fv_stable_check_result[cam()], 0u);
  EXPECT_EQ(host_->v.af_status, AF_STATE_CAF_FOCUSED);
}

TEST_P(Monitoring, MovedSubjectRefocusesOnItsNewPeak) {
  ASSERT_TRUE(RunUntil(AF_STAGE_SCENE_CHANGE_WAIT));
  Run(10);
  // Four slots away from the slot of code 260, plus one code. The lens may settle on the slot
  // itself, one code short of the peak, which is why the final check allows a difference of 1.
  const int peak = GetLensPosFromEflIndex(cam(), GetEflIndex(cam(), 260, 1) + 4, 1) + 1;
  scene_->SetCurve({FvCurve::kV, peak, 1000000, 60});
  int reason = 0;
  // Goes frame by frame to read the reason in the very frame that leaves the wait; after the
  // refocus it would read 0.
  for (int i = 0; i < 20 && E().af_stage == AF_STAGE_SCENE_CHANGE_WAIT; ++i) {
    Run(1);
    reason = static_cast<int>(E().af_stage == AF_STAGE_SCENE_STABLE_WAIT ? g_bv_fv_stable_check_result[cam()] : 0);
  }
  ASSERT_EQ(E().af_stage, AF_STAGE_SCENE_STABLE_WAIT);
  EXPECT_EQ(reason, SCENE_CHANGE_FV);
  ASSERT_TRUE(RunUntil(AF_STAGE_SCENE_CHANGE_WAIT));
  EXPECT_NEAR(scene_->LensCode(), peak, 1);
}

TEST_P(Monitoring, GyroShakingWaitsInStageElevenThenRestarts) {
  ASSERT_TRUE(RunUntil(AF_STAGE_SCENE_CHANGE_WAIT));
  Run(5);
  host_->v.gyro[0] = 1.0f;
  // A single stage in the list means that the wait began with the first shaking frame and held for
  // the full twelve.
  EXPECT_THAT(Run(12), ::testing::ElementsAre(AF_STAGE_GYRO_STABLE_WAIT));
  EXPECT_EQ(host_->v.af_status, AF_STATE_SCENE_CHANGING);
  EXPECT_EQ(g_bv_fv_stable_check_result[cam()], static_cast<uint32_t>(SCENE_CHANGE_GYRO));
  host_->v.gyro[0] = 0.01f;
  const std::vector<int> stages = Run(60);
  ASSERT_GE(stages.size(), 3u);
  // The first still frame ends in the gyro wait, then the engine goes through READY_TO_AF. Unlike
  // after a BV step, SCENE_STABLE_WAIT does not appear between the shaking and the new search.
  EXPECT_THAT(std::vector<int>(stages.begin(), stages.begin() + 3),
              ::testing::ElementsAre(AF_STAGE_GYRO_STABLE_WAIT, AF_STAGE_READY_TO_AF,
                                     AF_STAGE_CONTRAST_WOBBLING));
  EXPECT_EQ(stages.back(), AF_STAGE_SCENE_CHANGE_WAIT);
  EXPECT_EQ(g_af_refocusing_from_gyro[cam()], 0);  // cleared by the new run
}

INSTANTIATE_TEST_SUITE_P(Platforms, Monitoring, ::testing::Combine(::testing::Values(0u, 1u), ::testing::Values(0, 1)),
                         [](const auto& i) {
                           // Yields WrnWide, WrnTele, QcWide and QcTele; GoogleTest requires the
                           // names within a suite to be unique.
                           return std::string(std::get<0>(i.param) == 0 ? "Wrn" : "Qc") +
                                  (std::get<1>(i.param) == 0 ? "Wide" : "Tele");
                         });

// ---- face ROI change monitoring -------------------------------------------------

class FaceCheck : public ::testing::Test {
 protected:
  // Puts the engine in the state after a finished AF on the face: the face from 1000 to 1400 on
  // both axes has size 400 and centre 1200, 1200, the very values stored in final_face. Crop and
  // zoom are equal, so no zoom is involved. Tests change single fields after this call.
  void Start(uint32_t chip) {
    cam_ = std::make_unique<Camera>(0, chip);
    cam_->host().v.crop_width = 4000;
    cam_->host().v.crop_height = 3000;
    cam_->host().v.zoom_width = 4000;
    cam_->host().v.zoom_height = 3000;
    cam_->state().flag_caf_init = 0;
    SetFace(1, 1000, 1000, 1400, 1400);
    _AfLibVariable& e = AfLibVarWide;
    e.cam_id = 0;
    e.af_stage = AF_STAGE_SCENE_CHANGE_WAIT;
    // Resets the samples and averages left in the global record by an earlier test; the fields set
    // below must come after it.
    e.face_check = _AfFaceCheckState{};
    e.face_check.change_state = 2;
    e.face_check.final_face[0] = 400;
    e.face_check.final_face[1] = 1200;
    e.face_check.final_face[2] = 1200;
    e.start_fd_caf_flag = 1;
    e.fd_frame_count = 0;
  }
  // The host reports a face; the shared state takes it as the ROI code does.
  void SetFace(uint8_t count, uint16_t l, uint16_t t, uint16_t r, uint16_t b) {
    // Writes the host side first and then lets UpdateFaceData carry it into the shared state,
    // which is what the check works on. It needs the camera made by Start.
    AfHostValues& v = cam_->host().v;
    v.face_flag = 1;
    v.face_count = count;
    v.face[0] = l, v.face[1] = t, v.face[2] = r, v.face[3] = b;
    UpdateFaceData(0);
    ASSERT_EQ(cam_->state().face_data.flag, 1);
  }
  std::vector<int> Frames(int n) {
    std::vector<int> out;
    // Calls the check once per simulated frame and keeps the results in order, without running the
    // rest of the engine.
    for (int i = 0; i < n; ++i) out.push_back(CheckFdRoiChange(&AfLibVarWide));
    return out;
  }
  std::unique_ptr<Camera> cam_;
};

TEST_F(FaceCheck, WrnFirstFaceWaitsThenSettlesWithOneRestart) {
  Start(0);
  AfLibVarWide.start_fd_caf_flag = 0;  // the ROI was last set without a face
  // First frame, three samples, two averages, then the comparison.
  EXPECT_THAT(Frames(7), ::testing::ElementsAre(1, 1, 1, 1, 1, 1, 4));
  // The restart marks the AF as started with a face, so the same face does not cause a second one
  // in the frames that follow.
  EXPECT_EQ(AfLibVarWide.start_fd_caf_flag, 1);
  EXPECT_EQ(AfLibVarWide.face_check.change_state, 2);
  // Stable against the face of the last AF: watched, no restart.
  EXPECT_THAT(Frames(8), ::testing::Each(2));
}

TEST_F(FaceCheck, WrnMovedFaceChangesThenRestartsOnceSettled) {
  Start(0);
  EXPECT_THAT(Frames(6), ::testing::Each(2));
  // The centre moves from 1200 to 1600, while 20 % of the stored 1200 is 240.
  SetFace(1, 1400, 1000, 1800, 1400);  // 400 px to the right: beyond 20 % of the last AF's centre
  // The averages follow the face over three samples; once they leave the
  // band of the last AF's face the check waits (1) until the face settles
  // at its new place, then restarts once (4) and watches again (2).
  const std::vector<int> r = Frames(12);
  // Looks for the order 2, 1, 4 instead of fixed frame numbers, because the averaging decides in
  // which frame the face leaves the band.
  const auto changing = std::find(r.begin(), r.end(), 1);
  ASSERT_NE(changing, r.end());
  EXPECT_TRUE(std::all_of(r.begin(), changing, [](int v) { return v == 2; }));
  const auto restart = std::find(changing, r.end(), 4);
  ASSERT_NE(restart, r.end());
  EXPECT_TRUE(std::all_of(changing, restart, [](int v) { return v == 1; }));
  EXPECT_EQ(std::count(r.begin(), r.end(), 4), 1);
  EXPECT_EQ(AfLibVarWide.face_check.change_state, 2);
  // The new AF ends on the new face: it is watched from then on.
  AfLibVarWide.face_check.final_face[1] = 1600;
  EXPECT_THAT(Frames(10), ::testing::Each(2));
}

TEST_F(FaceCheck, WrnFaceCountChangeResetsWithoutRestart) {
  Start(0);
  Frames(4);
  SetFace(2, 1000, 1000, 1400, 1400);
  EXPECT_EQ(CheckFdRoiChange(&AfLibVarWide), 1);
  // A different number of faces discards the samples taken so far: they describe another set of
  // faces and must not enter the new average.
  EXPECT_EQ(AfLibVarWide.face_check.face_data_count, 0);
  EXPECT_EQ(AfLibVarWide.face_check.change_state, 1);
  // Done without SetFace, which asserts that the shared face flag is set, and that does not fit a
  // frame without faces.
  cam_->host().v.face_count = 0;
  UpdateFaceData(0);
  EXPECT_EQ(CheckFdRoiChange(&AfLibVarWide), 4) << "no face: restart on the normal ROI";
}

struct QcFaceCase {
  const char* name;
  // Size and centre of the last AF's face. The live face stays at size 400 and centre 1200, so a
  // case creates its difference through these stored values.
  int32_t final_size, final_x;
  int32_t fd_frames;
  // A 1 is also the answer while samples are gathered, so for the comparing frame it means that no
  // restart is asked for; 4 asks for one.
  int expected;  // result of the first comparing frame
};
void PrintTo(const QcFaceCase& k, std::ostream* os) { *os << k.name; }
class QcFaceCheck : public FaceCheck, public ::testing::WithParamInterface<QcFaceCase> {};

TEST_P(QcFaceCheck, SizeAlwaysCountsPositionOnlyInTheFirst60Frames) {
  const QcFaceCase& k = GetParam();
  Start(1);
  AfLibVarWide.face_check.final_face[0] = k.final_size;
  AfLibVarWide.face_check.final_face[1] = k.final_x;
  AfLibVarWide.fd_frame_count = k.fd_frames;
  // Three samples, two averages, then the comparison.
  const std::vector<int> r = Frames(6);
  EXPECT_THAT(std::vector<int>(r.begin(), r.begin() + 5), ::testing::Each(1));
  EXPECT_EQ(r[5], k.expected);
}
// A centre of 1344 is 144 away, 12 % of 1200: it restarts at frame count 0 but not at 60. The size
// counts at 60 as well, where 420 against 400 restarts and 412 does not.
const QcFaceCase kQcFaceCases[] = {
    {"Unchanged", 400, 1200, 0, 1},
    {"CentreShift12PercentEarly", 400, 1344, 0, 4},
    {"CentreShift12PercentAfter60Frames", 400, 1344, 60, 1},
    {"Size5PercentAfter60Frames", 420, 1200, 60, 4},
    {"Size3PercentIsNoChange", 412, 1200, 60, 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, QcFaceCheck, ::testing::ValuesIn(kQcFaceCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(FaceCheck, InitRoiComparedOnlyForHybridFaceAf) {
  Start(1);
  uint16_t* roi = AfLibVarWide.face_check.caf_start_roi;
  // The same rectangle as the face set by Start, so the distance is zero. The phase method still
  // returns true, since it makes no comparison.
  roi[0] = 1000, roi[1] = 1000, roi[2] = 1400, roi[3] = 1400;
  cam_->state().af_method = AF_METHOD_PHASE;
  EXPECT_TRUE(CheckFaceRoiChangeWithInitRoi(&AfLibVarWide, 1));
  cam_->state().af_method = AF_METHOD_HYBRID;
  EXPECT_FALSE(CheckFaceRoiChangeWithInitRoi(&AfLibVarWide, 1));
  EXPECT_TRUE(CheckFaceRoiChangeWithInitRoi(&AfLibVarWide, 0));
  // The centre goes from 1200 to 2001. The limit is 4000 / 5 = 800 and inclusive, so 801 is a
  // change and the 800 of the next rectangle is not.
  SetFace(1, 1801, 1000, 2201, 1400);  // centre 801 px away: more than a fifth of 4000
  EXPECT_TRUE(CheckFaceRoiChangeWithInitRoi(&AfLibVarWide, 1));
  SetFace(1, 1800, 1000, 2200, 1400);
  EXPECT_FALSE(CheckFaceRoiChangeWithInitRoi(&AfLibVarWide, 1));
}

// The tele camera on a tripod holds a near object the wide camera focused:
// its lens goes to the near slot (stage 15, failed) until the wide camera
// fails or focuses far again.
TEST(NearObjectForTele, WideFocusOnANearObjectHoldsTheTele) {
  // Both cameras are needed, because the tele check reads the wide camera's status and hint.
  Camera wide(0, 1), tele(1, 1);
  // Set after both constructors, since building the second camera clears the flag for both.
  g_flag_tripod[1] = 1;
  const int near = GetLensPosFromEflIndex(1, 30, 1);
  // The hint is in platform units, which on Qc are the plain lens codes, so the slot code goes in
  // unscaled.
  wide.host().v.peer_lens_hint = static_cast<uint16_t>(near);
  _AfLibVariable& e = AfLibVarTele;
  e.cam_id = 1;
  e.af_stage = AF_STAGE_SCENE_CHANGE_WAIT;
  // This first call lets the check see the wide camera scanning, so that the next one recognises
  // the change to focused.
  wide.host().v.af_status = AF_STATE_CAF_SCANNING;
  EXPECT_EQ(CheckNearObjectConditionForTele(&e), 0);
  wide.host().v.af_status = AF_STATE_CAF_FOCUSED;  // just focused, near
  EXPECT_EQ(CheckNearObjectConditionForTele(&e), 1);
  EXPECT_EQ(e.af_stage, AF_STAGE_ERROR_END);
  EXPECT_EQ(tele.host().v.af_status, AF_STATE_CAF_FAILED);
  auto last_move = [&tele] {
    // Takes the newest request, with the code as the second argument after the context; -1 stands
    // for no move at all and cannot match a slot's code.
    const auto moves = tele.host().CallsTo(1);  // QC lens slot: context, code
    return moves.empty() ? -1 : static_cast<int>(moves.back().args[1]);
  };
  // The held lens goes to slot 28, not to slot 30 that the hint named.
  EXPECT_EQ(last_move(), GetLensPosFromEflIndex(1, 28, 1));
  // With the call above these make five held calls that still report failed. The sixth one holds
  // too, but its status has turned to scanning.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CheckNearObjectConditionForTele(&e), 1);
  EXPECT_EQ(tele.host().v.af_status, AF_STATE_CAF_FAILED);
  EXPECT_EQ(CheckNearObjectConditionForTele(&e), 1);
  EXPECT_EQ(tele.host().v.af_status, AF_STATE_CAF_SCANNING) << "the countdown ran out";
  // A failed wide camera ends the hold: the tele goes to the stable wait to search again, and its
  // lens moves to the hinted code.
  wide.host().v.af_status = AF_STATE_CAF_FAILED;
  EXPECT_EQ(CheckNearObjectConditionForTele(&e), 0);
  EXPECT_EQ(e.af_stage, AF_STAGE_SCENE_STABLE_WAIT);
  EXPECT_EQ(last_move(), near);
}

}  // namespace
