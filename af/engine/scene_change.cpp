// Scene-change tests: the five-frame history of a monitoring period, its
// reference values, and the BV, FV and PD-goal tests that classify a frame.
#include <cstdlib>

#include "af_internal.h"
#include "af_shared_logic.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

namespace {

// Decides frame by frame whether the watched scene still matches its reference.
// CheckSceneStability is the entry point: it appends the frame to the history, refreshes the
// reference values when due, and from the sixth counted frame runs CheckSceneStable, which tries
// the PD goal, then BV, then FV and returns the first reason found. The result is also stored per
// camera in g_bv_fv_stable_check_result, where the monitoring stages read and sometimes overwrite
// it. The caller must advance scene_change_cnt, since both the reference and the start of testing
// depend on it.
bool CalValid(int cam) {
  const _CalData cal = get_g_cal_data(cam);
  return cal.paf_cal_invalid != 1 && cal.paf_cal_valid == 1;
}
bool TeleTripod() { return g_flag_tripod[1] == 1; }
// Tele crop width over the zoomed crop width above 1.7; an unset zoomed width
// (0) is no zoom.
bool TeleZoomedIn() {
  const uint16_t zoomed = ZoomCropWidth(1);
  // The zero test has to come first: a floating-point division by an unset width would give
  // infinity and pass as zoomed in.
  return zoomed != 0 && static_cast<double>(CropWidth(1)) / zoomed > 1.7;
}
// Larger of the two code gaps between slot c and the slots k below and above it; codes 200, 210
// and 224 give 14. It scales a threshold to how steep the table is around the lens.
int32_t SlotSpread(int cam, int c, int k) {
  const int32_t p = Rich(cam, c);
  const int32_t a = std::abs(Rich(cam, c - k) - p), b = std::abs(p - Rich(cam, c + k));
  return a > b ? a : b;
}

}  // namespace

void EnqueueSceneChangeBuffer(int cam, _CheckSceneChangeBuffer* buffer, _ContrastParam* contrast, uint16_t index,
                              int32_t goal, int32_t reliability) {
  if (!buffer || !contrast) return;
  // The normaliser is kept as an integer in thousandths, 1.25 becoming 1250, so that
  // CheckGainChange can compare frames for equality.
  const int i = Slot(index);
  afshared::ShiftSceneHistory(*buffer, Bv(cam), contrast->fv_main[i], contrast->fv_sub[i], goal, reliability,
                              afshared::SaturateToInt<int32_t>(GetFvNormalizeValue(cam) * 1000.0f));
}

int32_t GetThresholdForPhaseChangeCheck(int cam) {
  const int c = GetEflIndex(cam, CurrentLens(cam), 3);
  const bool wrn = IsWrn(cam);
  if (cam == 1)
    return afshared::TelePhaseThreshold(SlotSpread(cam, c, 2), TeleTripod(), Bv(1), IsQc(1));
  if (cam != 0) return 6;
  // When linked in mode 4 with a face present, the spread covers one slot to either side instead
  // of two.
  if (get_g_af_mode(0) == 4 && (RefLinked(0) || RefLinked(1))) {
    const int table = RefLinked(0) ? 0 : 1;
    if (FacePresent(table)) return afshared::FacePhaseThreshold(SlotSpread(cam, c, 1));
  }
  return afshared::WidePhaseThreshold(SlotSpread(cam, c, 2), Bv(0), wrn, g_gyroBuffer[0][0] == 1, ApertureValue(0));
}

// Both cameras need to pass their own goal test and then the shared reliability test at the end.
// The state, paf_mode and locus arguments have no effect on the result.
bool CheckPdafChange(int cam, _CheckSceneChangeBuffer* buffer, int32_t position, _SceneChangeState /*state*/,
                     int32_t ref_goal, int32_t /*paf_mode*/, const int32_t* /*locus*/, uint16_t /*locus_len*/) {
  if (!buffer) return false;
  const int32_t* g = buffer->pd_goal;
  if (cam == 1) {
    if (afshared::TeleGoalsSettled(buffer->pd_goal, g_final_pd_goal[1])) return false;
    if (g_final_pd_rel[1] < 50) return false;
  } else {
    const int32_t t = GetThresholdForPhaseChangeCheck(cam);
    // The allowance is 10 codes on top of the threshold: with a threshold of 6, a largest distance
    // of 16 is still no change.
    if (afshared::MaxGoalDistance(buffer->pd_goal, position) <= t + 10) return false;
    // The AF method number serves directly as the table number, and GetEflIndex gives slot 0 for
    // numbers other than 1, 2 and 3.
    const int table = get_g_af_method(0);
    const int32_t g0 = g[0] < 0 ? 0 : (g[0] > 511 ? 511 : g[0]);
    const int slots[4] = {GetEflIndex(0, g0, table), GetEflIndex(0, g[1], table), GetEflIndex(0, g[2], table),
                          GetEflIndex(0, g[3], table)};
    if (afshared::GoalSlotsSettled(slots, GetEflIndex(0, ref_goal, table))) return false;
  }
  return afshared::OlderReliabilitiesStrong(buffer->pd_reliability);
}

bool CheckBvChange(int cam, _CheckSceneChangeBuffer* buffer, _SceneChangeState state, int32_t ref_bv) {
  if (!buffer) return false;
  // Later assignments win over earlier ones. A calibrated tele camera on a tripod at BV -600 with
  // valid statistics may first get 50 but ends with 70.
  int32_t w = 100;
  switch (GetChipType(cam)) {
    case CHIP_WRN: w = ShootingMode(cam) == 126 ? 50 : 100; break;
    case CHIP_QC:
      if (get_g_af_method(cam) != AF_METHOD_PHASE && g_flag_tripod[Cam(cam)] == 0) return false;
      break;
    default: break;
  }
  if (CalValid(cam) && GetPafStatsValidity(cam) == 1 && Bv(cam) < -500 && get_g_af_mode(cam) != 4) w = 50;
  if (cam == 1 && TeleTripod() && Bv(1) < 0) w = 70;
  bool changed = afshared::BvOutsideBands(buffer->bv, state, ref_bv, w);
  // Off the tripod, the tele camera drops a BV change that coincides with a reliability of 8 or a
  // zoomed-in crop; CheckFvChange applies the same veto.
  if (cam == 1 && !TeleTripod() && (afshared::AnyReliabilityIs8(buffer->pd_reliability) || TeleZoomedIn()))
    changed = false;
  return changed;
}

bool CheckFvChange(int cam, _CheckSceneChangeBuffer* buffer, _SceneChangeState state, uint64_t ref_fv_main,
                   uint64_t ref_fv_sub) {
  if (!buffer) return false;
  const _CalData cal = get_g_cal_data(cam);
  const int32_t L = CurrentLens(cam);
  // Tolerance of the FV comparison. One doubling takes the wide camera from 0.1 to 0.2 and the
  // tele camera from 0.2 to 0.4, which the cap brings down to 0.3. The two special cases come
  // after the cap and replace the result with 0.2.
  double r = cam == 1 ? 0.2 : 0.1;
  if (L > static_cast<int64_t>(cal.add_50)) r *= 2;
  if (L < static_cast<int64_t>(cal.far_code)) r *= 2;
  if (r > 0.3) r = 0.3;
  if (cam == 1 && TeleTripod() && state == 0) r = 0.2;
  if (IsWrn(cam) && (ShootingMode(cam) == 126 || get_g_apex_data(cam).fps == 240)) r = 0.2;
  if (afshared::FvMeansWithin(buffer->fv_main, buffer->fv_sub, ref_fv_main, ref_fv_sub, r)) return false;
  const bool factory_qc = IsQc(cam) && g_factory_af_validity[0] == 1;
  if (!afshared::FvTrendChange(buffer->fv_main, factory_qc, g_flag_tripod[Cam(cam)] != 0)) return false;
  if (cam != 1 || TeleTripod()) return true;
  return !(afshared::AnyReliabilityIs8(buffer->pd_reliability) || TeleZoomedIn());
}

uint8_t CheckSceneStable(int cam, _CheckSceneChangeBuffer* buffer, int32_t position, _SceneChangeState state,
                         int32_t ref_goal, int32_t ref_bv, uint64_t ref_fv_main, uint64_t ref_fv_sub,
                         int32_t paf_mode, const int32_t* locus, uint16_t locus_len) {
  if (!buffer) return SCENE_STABLE;
  if (FacePresent(cam)) return SCENE_STABLE;
  if (CalValid(cam)) {
    const uint16_t valid = GetPafStatsValidity(cam);
    // This does not test the camera, so a tele camera using the phase method also qualifies.
    const bool wide_phase = valid == 1 && get_g_af_method(cam) == AF_METHOD_PHASE;
    const bool tele_hybrid = valid == 2 && cam == 1 && get_g_af_method(1) == AF_METHOD_HYBRID && state == 0 &&
                             TeleTripod();
    if ((wide_phase || tele_hybrid) &&
        CheckPdafChange(cam, buffer, position, state, ref_goal, paf_mode, locus, locus_len))
      return SCENE_CHANGE_PD;
  }
  // Below BV -299, or during a forced move to the error position, only the PD test above can
  // report a change.
  if (g_af_force_moving_to_error_pos[Cam(cam)] == 0 && Bv(cam) >= -299) {
    if (CheckBvChange(cam, buffer, state, ref_bv)) return SCENE_CHANGE_BV;
    if (CheckFvChange(cam, buffer, state, ref_fv_main, ref_fv_sub)) return SCENE_CHANGE_FV;
  }
  return SCENE_STABLE;
}

int32_t CheckSceneStability(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int c = Cam(cam);
  const _AfPdafMainGoalInfoInAf live = get_g_pdaf_main_goal_info(cam);
  _CheckSceneChangeBuffer& b = e->scene_change_buffer;
  EnqueueSceneChangeBuffer(cam, &b, &e->contrast, static_cast<uint16_t>(Slot(e->total_frame_cnt)), live.goal,
                           live.reliability);
  // The tele camera and slow motion compare with the statistics of the last finished AF, so a slow
  // drift during the wait is not absorbed into the reference.
  if ((cam == 1 || e->flag_slow_motion) && get_g_flag_caf_init(cam) != 1 && e->scene_state == 0) {
    e->ref_bv = e->final_bv;
    e->ref_fv_main = e->final_fv_main;
    e->ref_fv_sub = e->final_fv_sub;
    e->ref_pd_goal = e->final_pd_goal;
    e->ref_pd_reliability = e->final_pd_reliability;
  } else if (e->af_stage == AF_STAGE_SCENE_STABLE_WAIT ? e->scene_change_cnt >= 4 : e->scene_change_cnt == 4) {
    const afshared::SceneMeans m = afshared::SceneHistoryMeans(b);
    e->ref_bv = m.bv;
    e->ref_fv_main = m.fv_main;
    e->ref_fv_sub = m.fv_sub;
    e->ref_pd_goal = m.goal;
    e->ref_pd_reliability = m.reliability;
  }
  int32_t reason = SCENE_STABLE;
  if (e->scene_change_cnt > 4)
    reason = CheckSceneStable(cam, &b, CurrentLens(cam), e->scene_state, e->ref_pd_goal, e->ref_bv,
                              e->ref_fv_main, e->ref_fv_sub, live.paf_mode, g_cdaf_locus_table[c], kCdafLocusSlots);
  g_bv_fv_stable_check_result[c] = static_cast<uint32_t>(reason);
  return reason;
}

// Clears the scene-change monitoring state (count, scene state, histories)
// and the final statistics of the last AF; the FV-normaliser history stays.
void InitSceneChangeVariable(_AfLibVariable* e) { afshared::ClearSceneHistory(*e); }

int CheckGainChange(int cam, _CheckSceneChangeBuffer* buffer, _SceneChangeState state) {
  // Entry 0 is left out of the comparison, so a gain step between entries 0 and 1 does not count.
  if (!buffer || state == 0 || get_g_apex_data(cam).fps == 240) return 0;
  const int32_t* n = buffer->fv_normalizer;
  return (n[1] == n[2] && n[2] == n[3] && n[3] == n[4]) ? 0 : 1;
}

// Returns 1 when a and b are close enough, or when b is 0. With threshold 6, margin 4 and BV -800
// the limit is 6 + 4 + 10 = 20, so a difference of 20 gives 1 and 21 gives 0.
int CheckSceneChange(int cam, uint16_t a, uint16_t b, uint8_t margin) {
  if (b == 0) return 1;
  int32_t t = GetThresholdForPhaseChangeCheck(cam) + margin;
  if (Bv(cam) <= -701) t += 10;
  return std::abs(static_cast<int32_t>(a) - b) <= static_cast<uint8_t>(t) ? 1 : 0;
}
