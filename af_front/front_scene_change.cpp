// Scene-change buffer and tests of the front camera, the phase-change
// threshold and the phase-change decision. The five-entry histories, band
// and trend rules are the rear's shared rules on the front buffer; the
// thresholds and the decision rows are the front's own.
#include <cmath>
#include <cstdlib>

#include "front_engine.h"

using namespace front_host;

namespace {

// Decides whether the scene has changed enough to refocus, with two sets of tests. One compares a
// five-entry buffer, fed by Front_EnqueueSceneChangeBuffer, with reference values and reports a
// phase, brightness or contrast change. The other gathers the current PD goals, appends them to a
// history and walks ordered rows until one answers. Both rely on the same lens-dependent
// threshold. The two phase-change entry points keep separate histories, and each call adds a
// sample, so an extra call shifts later answers.
int32_t CurrentLens() { return front_get_g_lens_position(2); }

// Shooting mode 126 or 240 fps counts on the Wrn chip only. It overrides the other brightness
// bands and doubles the contrast band.
bool Wrn240OrSlowMotion(const _ApexData& apex) {
  return Front_GetChipType() == FRONT_CHIP_WRN && (ShootingMode() == 126 || apex.fps == 240);
}

// Calibration and PAF calibration valid, and the host's PD statistics valid.
bool PdStatisticsUsable() {
  const _FrontCalData cal = front_get_g_cal_data();
  return cal.factory_af_flag != 1 && cal.paf_cal_valid != 0 && PafStatsValid() == 1;
}

int32_t Dist(int32_t lens, int32_t x) {
  // The difference is taken in 64 bits and capped at INT32_MAX, because two extreme 32-bit values
  // can lie further apart than an int32_t holds.
  const int64_t d = static_cast<int64_t>(lens) - x;
  return static_cast<int32_t>(d < 0 ? (-d > INT32_MAX ? INT32_MAX : -d) : (d > INT32_MAX ? INT32_MAX : d));
}

}  // namespace

void Front_EnqueueSceneChangeBuffer(_FrontCheckSceneChangeBuffer* buffer, const _FrontAfLibVariable* contrast,
                                    uint16_t index, int32_t goal, int32_t reliability) {
  if (!buffer || !contrast) return;
  // Main and sub contrast are read from the same slot, so one history entry describes a single
  // frame.
  const int i = afshared::FrameSlot(index, kFrontScanFrames);
  afshared::ShiftSceneHistory(*buffer, front_get_g_apex_data().bv, contrast->fv_main[i], contrast->fv_sub[i], goal,
                              reliability, 0);
}

int CheckBvChange(const _FrontCheckSceneChangeBuffer* buffer, int32_t stage, int32_t reference_bv) {
  const _ApexData apex = front_get_g_apex_data();
  int32_t band;
  if (Wrn240OrSlowMotion(apex)) {
    band = 50;
  } else if (!PdStatisticsUsable()) {
    band = 100;
  } else {
    const bool movie = front_get_g_af_mode() == 4;
    // The darkest band is tested first. In movie mode a bv of -2500 gives 300 and -1800 gives 200.
    // At -1000 the general rule gives 50, and at 0 it gives 100.
    if (movie && apex.bv < -2000) band = 300;
    else if (movie && apex.bv < -1500) band = 200;
    else band = apex.bv < -500 ? 50 : 100;
  }
  return afshared::BvOutsideBands(buffer->bv, stage, reference_bv, band) ? 1 : 0;
}

int CheckFvChange(const _FrontCheckSceneChangeBuffer* buffer, int32_t, uint64_t reference_fv, uint64_t) {
  const double x = Wrn240OrSlowMotion(front_get_g_apex_data()) ? 0.2 : 0.1;
  // For a reference of 1000, the ordinary band runs from 900 to 1100 and the Wrn high-speed band
  // from 800 to 1200.
  if (afshared::WithinScaledBand(afshared::FvMean5(buffer->fv_main), reference_fv, 1.0 - x, 1.0 + x)) return 0;
  // Outside the band: a change only while the FVs run one way over all five entries.
  return afshared::FvTrendChange(buffer->fv_main, true, false) ? 1 : 0;
}

int Front_CheckPdafChange(const _FrontCheckSceneChangeBuffer* buffer, int32_t position) {
  const int64_t threshold = Front_GetThresholdForPhaseChangeCheck();
  // The largest goal distance must exceed the threshold by more than 10: with a threshold of 6, a
  // distance of 16 is no change and 17 goes on to the next tests.
  if (threshold + 10 >= afshared::MaxGoalDistance(buffer->pd_goal, position)) return 0;
  // The AF method number doubles as the table kind for Front_GetEflIndex, so the goals and the
  // position are indexed in the same table.
  const int table = front_get_g_af_method();
  int slots[4];
  for (int k = 0; k < 4; ++k) slots[k] = Front_GetEflIndex(buffer->pd_goal[k], table);
  if (afshared::GoalSlotsSettled(slots, Front_GetEflIndex(position, table))) return 0;
  return afshared::OlderReliabilitiesStrong(buffer->pd_reliability) ? 1 : 0;
}

int Front_CheckSceneStable(const _FrontCheckSceneChangeBuffer* buffer, int32_t position, int32_t stage, int32_t,
                           int32_t reference_bv, uint64_t reference_fv, uint64_t, int32_t, int32_t*, uint16_t) {
  // The first test that fires sets the answer: 1 for phase, 2 for brightness, 3 for contrast, and
  // 0 when the scene is stable. The phase test needs usable statistics and the phase method.
  if (PdStatisticsUsable() && front_get_g_af_method() == AF_METHOD_PHASE && Front_CheckPdafChange(buffer, position))
    return 1;
  if (CheckBvChange(buffer, stage, reference_bv)) return 2;
  if (CheckFvChange(buffer, stage, reference_fv, 0)) return 3;
  return 0;
}

int32_t Front_GetThresholdForPhaseChangeCheck() {
  const int i = Front_GetEflIndex(CurrentLens(), 3);
  const int32_t here = Front_GetLensPosFromEflIndex(i, 3);
  // Measures the local spacing two rich-table entries to either side. Near the low end the index
  // can go negative, and the lookup then returns 0, so the distance becomes the present code
  // itself.
  const int32_t a = std::abs(Front_GetLensPosFromEflIndex(i - 2, 3) - here);
  const int32_t b = std::abs(here - Front_GetLensPosFromEflIndex(i + 2, 3));
  const int32_t m = a > b ? a : b;
  // Half the larger spacing, but at least 6: a spacing of 24 gives 12, and 13 gives 6. The dark
  // face movie case then doubles the result.
  const int32_t base = m < 14 ? 6 : m >> 1;
  // A face in a dark movie needs a larger goal change.
  const bool dark_face_movie = front_get_g_af_mode() == 4 && front_get_g_face_data().flag == 1 && Linked() &&
                               front_get_g_apex_data().bv < -799;
  return dark_face_movie ? base * 2 : base;
}

// ---- phase-change decision ---------------------------------------------------------

namespace {

// One history serves the ordinary check and the other the scene-check stage, so neither check
// feeds samples to the other.
FrontPhaseHistory g_phase_history{};
FrontPhaseHistory g_scene_phase_history{};

// Integer part of the spread of n goals around their truncated mean.
int32_t GoalDeviation(const int32_t* x, int n) {
  float sum = 0.0f;
  for (int k = 0; k < n; ++k) sum += static_cast<float>(x[k]);
  // The cast drops the fraction: goals 100, 101 and 103 have a mean of 101, squared distances of
  // 1, 0 and 4, and a returned deviation of 1.
  const int64_t mean = static_cast<int64_t>(sum / static_cast<float>(n));
  float sq = 0.0f;
  for (int k = 0; k < n; ++k) {
    const int64_t d = x[k] - mean;
    sq += static_cast<float>(d * d);
  }
  return static_cast<int32_t>(std::sqrt(sq / static_cast<float>(n)));
}

// Appends this call's goals; the deviations come once the history is full
// (-1 before, which no deviation row accepts).
void UpdateHistory(FrontPhaseHistory& h, int n, int32_t goal, int32_t multi_goal, int32_t* dev_main,
                   int32_t* dev_multi) {
  if (h.count < 0) h.count = 0;
  if (h.count < n) {
    h.main[h.count] = goal;
    h.multi[h.count] = multi_goal;
    ++h.count;
    *dev_main = *dev_multi = -1;
    return;
  }
  // The required length can change between calls. When it drops from 10 to 3, entries past the
  // third leave the history; when it rises again, the history fills up before deviations return.
  h.count = n;
  for (int k = 0; k + 1 < n; ++k) {
    h.main[k] = h.main[k + 1];
    h.multi[k] = h.multi[k + 1];
  }
  h.main[n - 1] = goal;
  h.multi[n - 1] = multi_goal;
  *dev_main = GoalDeviation(h.main, n);
  *dev_multi = GoalDeviation(h.multi, n);
}

// Used both to pick the alternative window and to accept its result in the decision rows, so the
// two agree for the same bv.
int32_t MultiReliabilityThreshold(int32_t bv) { return bv > 99 ? 100 : 30; }

// The fixed-focus variant's leading rows: a still tripod scene without a face
// whose FV has not moved keeps the lens.
bool SceneCheckKeeps(const FrontPhaseChangeInputs& in, uint64_t fv1, uint64_t fv2) {
  // The tripod test takes another gyro sample into its histories.
  if (Front_CheckTripodFlag() != 1 || front_get_g_face_data().flag == 1) return false;
  const bool main = in.window == kFrontPdMainWindow;
  const int32_t rel = main ? in.reliability : in.multi_reliability;
  const int32_t goal = main ? in.goal : in.multi_goal;
  // Keeps the lens although the goal is beyond the threshold, since the unchanged FV contradicts a
  // real scene change. When the goal is within the threshold this answers false and leaves the
  // decision to the rows.
  return in.bv >= -699 && rel > 29 && in.backlit == 0 && Dist(in.lens, goal) > in.threshold &&
         Front_Change_FV_Check(fv1, fv2) == 0;
}

// The rows are tried in order and the first match answers: 1 for a phase change, 0 for none.
// Moving a row changes which cases reach the later ones.
int DecideRows(const FrontPhaseChangeInputs& in, int32_t dev_main, int32_t dev_multi, const char** trace) {
  const int32_t p = in.threshold;
  const int32_t d = in.bv < -99 ? 12 : 6;
  const bool main = in.window == kFrontPdMainWindow;
  const bool dark_or_backlit = in.bv < -700 || in.backlit == 1;
  const bool goal_far = Dist(in.lens, in.goal) > p;
  auto row = [&](const char* code, int answer) {
    *trace = code;
    Front_EmptyPrintf(
        "Front_CheckPhaseChange. %s. bv(%d) backlit(%d) main_roi(%d) posThreshold(%d) pMainGoalDev(%d) curr(%d) "
        "gpos(%d) grel(%d)\n",
        code, in.bv, in.backlit, in.window, p, dev_main, in.lens, in.goal, in.reliability);
    return answer;
  };
  if (main && in.bv >= -699 && in.backlit == 0 && goal_far && in.reliability >= 31) return row("C204", 1);
  // A steady history lets a reliability of 31 suffice even in dark or backlit scenes. The -1 of an
  // unfilled history fails the test for zero or more.
  if ((dark_or_backlit || main) && dev_main >= 0 && dev_main <= d && goal_far && in.reliability >= 31)
    return row("C104", 1);
  // Without a steady history, a dark or backlit scene needs a reliability of 300 for the distance
  // alone to decide.
  if (dark_or_backlit && in.reliability >= 300) return goal_far ? row("C002", 1) : row("C001", 0);
  if (dark_or_backlit)
    return in.reliability != 0 && in.goal != 0 && goal_far ? row("C004", 1) : row("C0041", 0);
  // Dark, backlit and main-window cases have all been answered by here, so the remaining rows
  // judge the multi window.
  if (main) return row("C012", 0);
  const bool multi_far = Dist(in.lens, in.multi_goal) > p;
  if (dev_multi >= 0 && dev_multi <= d && multi_far) return row("M101", 1);
  if (in.alt_window < 0 || in.multi_reliability < MultiReliabilityThreshold(in.bv)) return row("M005", 0);
  if (multi_far) return row("M004", 1);
  return row("M003", 0);
}

int HistoryLength(const FrontPhaseChangeInputs& in) {
  // Movie mode, darkness and backlight average over ten samples; other scenes use three, so their
  // deviations are available sooner.
  return in.af_mode == 4 || in.bv < -699 || in.backlit == 1 ? 10 : 3;
}

}  // namespace

FrontPhaseChangeInputs Front_GatherPhaseChangeInputs() {
  FrontPhaseChangeInputs in{};
  in.threshold = Front_GetThresholdForPhaseChangeCheck();
  in.bv = front_get_g_apex_data().bv;
  in.backlit = Backlit();
  in.af_mode = front_get_g_af_mode();
  in.window = Front_GetSelectedPdWindow();
  Front_GetMainBackupGoal(&in.goal, &in.reliability);
  // Needs bv to be read already, because the reliability threshold depends on it. When no window
  // qualifies, the multi goal and reliability keep their zeros.
  in.alt_window = Front_GetAlternativeMultiRoi(MultiReliabilityThreshold(in.bv));
  if (in.alt_window >= 0) Front_GetMultiWindowResult(in.alt_window, &in.multi_goal, &in.multi_reliability);
  in.lens = CurrentLens();
  Front_EmptyPrintf("Front_CheckPhaseChange. (line %d)  bv(%d) posThreshold(%d) devThreshold(%d)\n", __LINE__, in.bv,
                    in.threshold, in.bv < -99 ? 12 : 6);
  return in;
}

// The history is advanced before the rows run, so the deviation includes the current goals. The
// caller owns the history and must pass the same one each time for the deviations to mean
// anything.
int Front_DecidePhaseChange(const FrontPhaseChangeInputs& in, FrontPhaseHistory& history, const char** trace) {
  int32_t dev_main, dev_multi;
  UpdateHistory(history, HistoryLength(in), in.goal, in.multi_goal, &dev_main, &dev_multi);
  return DecideRows(in, dev_main, dev_multi, trace);
}

int Front_CheckPhaseChange(int32_t, int32_t, int32_t, int32_t) {
  const char* trace = nullptr;
  return Front_DecidePhaseChange(Front_GatherPhaseChangeInputs(), g_phase_history, &trace);
}

int Front_CheckPhaseChange_SceneCheckStage(int32_t, int32_t, int32_t, int32_t, uint64_t fv1, uint64_t fv2) {
  const FrontPhaseChangeInputs in = Front_GatherPhaseChangeInputs();
  int32_t dev_main, dev_multi;
  // Comes before the keep test, so the history gains this sample even when the lens is kept.
  UpdateHistory(g_scene_phase_history, HistoryLength(in), in.goal, in.multi_goal, &dev_main, &dev_multi);
  if (SceneCheckKeeps(in, fv1, fv2)) return 0;
  const char* trace = nullptr;
  return DecideRows(in, dev_main, dev_multi, &trace);
}

// Empties both histories, so the deviation rows cannot match again until enough new samples have
// been collected.
void Front_ResetPhaseChangeHistory() {
  g_phase_history = FrontPhaseHistory{};
  g_scene_phase_history = FrontPhaseHistory{};
}
