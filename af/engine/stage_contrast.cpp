// Stage handlers of the contrast and hybrid searches: the contrast start
// (stage 5) and coarse scan (stage 1), the hybrid tentative goal (stage 6) and
// hybrid scan (stage 7), the ready-to-capture moves, and their helpers.
#include <cmath>
#include <cstdlib>

#include "af_internal.h"
#include "af_log.h"
#include "af_shared_logic.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

// Each handler does one frame's work for one camera and leaves the rest to later frames by
// returning without a stage change. The contrast start picks a range and a direction, then waits
// for a steady sensor gain before the coarse scan. The hybrid start places the lens near the phase
// goal and passes on to the hybrid scan, or completes at once when the phase goal is far and
// strong. Both scans share one chain of checks, and the lens steps on only when none of them ends
// the frame. Run state lives in _AfLibVariable, with waits and flags in per-camera arrays.
int32_t g_keep_phase_roi[kAfCameraCount];
int32_t g_af_force_moving_to_error_pos[kAfCameraCount];

namespace {

// The gain is 2^(sv/256 - 4), so sv 1024 gives 1.0 and sv 1280 gives 2.0.
float SensorGain(int cam) { return static_cast<float>(std::exp2(get_g_apex_data(cam).sv / 256.0 - 4.0)); }


void TakeStartSnapshot(_AfLibVariable* e) { SaveContrastInitApexData(e); }

// Steps 4 to 10 of the coarse scan, shared with the hybrid scan.
void RunScanSteps(_AfLibVariable* e, bool ae_restart_ends_frame) {
  // CheckContrastAeChangeOnScan must stay on the left of the && below, so that it runs even when
  // its result does not end the frame.
  const int cam = e->cam_id;
  // With slow motion or super night an AE restart (to stage 13) does not end
  // the frame: the scan steps still run in it.
  if (CheckContrastAeChangeOnScan(e) && ae_restart_ends_frame) return;
  if (CheckContrastScanFrameLimit(e)) return;
  SetContrastScanStartCounter(e);
  // A true result means the run has already been reset and its stage changed, so the remaining
  // steps must not touch it.
  if (IsQc(e) && !CheckLumoraMode(cam) && CheckStopAfConditionDueToUnstableGyroState(e)) return;
  if (FindContrastValidPeak(e)) return;
  if (CheckContrastFvDecreseCondition(e)) return;
  if (CheckContrastMacroErrorEnd(e) || CheckContrastPeakOnNextMacro(e) || CheckContrastTagMinMaxEFL(e) ||
      CheckContrastExceedMaxFrame(e))
    return;
  MoveToNextLensPosition(e);
}

int32_t g_tentative_goal_wait[kAfCameraCount];
afshared::BvStableWait g_bv_stable_wait[kAfCameraCount];
int32_t g_odd_frame_count[kAfCameraCount];

}  // namespace

// ---- stage 5: contrast start -------------------------------------------------------

void AfStageContrastWobbling(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int c = Cam(e);
  // This exit comes before the range, the snapshot and the ROI are set up.
  if (FacePresent(cam) && FaceMoving(cam)) {
    SetAfStage(e, AF_STAGE_READY_TO_AF, 30010);
    return;
  }
  DetermineContrastScanRange(e);
  const AfStageHold gyro_wait(e, e->af_stage == AF_STAGE_GYRO_STABLE_WAIT);
  if (IsSingleMode(e->af_mode)) e->p2c = 0;
  else UpdateAfStatus(cam, AF_STATE_CAF_SCANNING);
  g_af_force_moving_to_error_pos[c] = 0;
  const int L = CurrentLens(e);
  const int method = get_g_af_method(cam);
  const int cs = GetEflIndex(cam, L, method);
  const int gs = GetEflIndex(cam, e->curr_pd_goal_info.goal, method);
  // Goal and reliability are copied before InitUserAfVariable, so the direction choice further
  // down works on the values from before that call.
  const int32_t goal = e->curr_pd_goal_info.goal, rel = e->curr_pd_goal_info.reliability;
  InitUserAfVariable(e);
  TakeStartSnapshot(e);
  InitRoiSettingDelay(e);
  if (!SetAfRoi(e)) return;
  const int bv = Bv(e);
  const bool face = FacePresent(cam);
  if (IsQc(e) && face && bv < -999) {
    MoveToGoalPositionSmoothly(e, GetFaceEstimatedDistanceFromSize(cam) + 10, L, AF_STAGE_COMPLETED);
    return;
  }
  if (cam == 1 && get_g_apex_data(1).bv < -699 && GetButtonZoomRatio(cam) >= 6) {
    SetAfStage(e, AF_STAGE_ERROR_END, 30040);
    return;
  }
  const bool factory_single = IsFactoryBinary(cam) && IsSingleMode(e->af_mode);
  // start_far matters only in the branches where near holds or factory_single applies: the scan
  // then begins at slot 20 instead of at the current lens position.
  const bool start_far = (cam == 0 && bv < 100) || (e->flag_slow_motion && bv < 0) ||
                         (IsMovieMode(e->af_mode) && bv < -700) || factory_single;
  // Lower codes lie toward infinity, as the goal comparison below shows. A lens at or under this
  // slot scans upward, a lens above it scans back down.
  const bool near = cam == 0 ? L <= Cdaf(0, 28) : L <= Cdaf(1, 25);
  const uint16_t pd = GetPafStatsValidity(cam);
  uint8_t& dir = e->contrast.direction;
  // The cases are ordered by priority: a telephoto lens beyond slot 30 is pulled back to slot 28
  // and scans down, whatever the phase data says.
  if (!e->flag_lumora && cam == 1 && L > Cdaf(1, 30)) {
    set_g_lens_position(cam, Cdaf(cam, 28), 30050);
    dir = kMacro2Inf;
  } else if (pd == 0) {
    // With no phase statistics the lens position alone decides. factory_single implies start_far,
    // so in this branch a factory single AF starts at slot 20 and scans upward.
    if (!near && !factory_single) {
      dir = kMacro2Inf;
    } else {
      if (start_far) set_g_lens_position(cam, Cdaf(cam, 20), 30055);
      dir = kInf2Macro;
    }
  } else if (cam == 1 && bv < -699 && CropWidth(cam) == 4624) {
    dir = L < goal ? kInf2Macro : kMacro2Inf;
  } else if (rel < 50) {
    // A goal with reliability under 50 is ignored, and the direction again follows from the lens
    // position.
    if (near) {
      if (start_far) set_g_lens_position(cam, Cdaf(cam, 20), 30062);
      dir = kInf2Macro;
    } else {
      dir = kMacro2Inf;
    }
  } else {
    // The goal sets the direction only if the lens or the goal lies below the range start. With r
    // = 10, lens slot 8 and goal slot 15 scan upward, while lens slot 12 and goal slot 20 scan
    // downward.
    const int r = e->contrast.range_start_slot;
    dir = (cs < r || gs < r) ? (gs < cs ? kMacro2Inf : kInf2Macro) : kMacro2Inf;
  }
  // Slow motion starts the scan in this frame, without the gain wait below.
  if (e->flag_slow_motion) {
    SetAfStage(e, AF_STAGE_CONTRAST_COARSE_SCAN, 30070);
    return;
  }
  if (IsWrn(e)) PreMoveBeforeRealHybridAf(e, 0);
  const float gain = SensorGain(cam);
  // Zero means no earlier reading, so the first pass only stores the gain and the handler runs
  // again next frame. Readings of 2.0, 2.5 and 2.6 start the scan on the third, the first that
  // differs by no more than 0.2 from the one before.
  if (e->last_sensor_gain != 0.0f && std::fabs(e->last_sensor_gain - gain) <= 0.2f) {
    e->last_sensor_gain = 0.0f;
    SetAfStage(e, AF_STAGE_CONTRAST_COARSE_SCAN, 30078);
  } else {
    e->last_sensor_gain = gain;
  }
}

// ---- stage 1: contrast coarse scan ----------------------------------------------------

void AfStageContrastCoarseScan(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (WaitContrastInitDelay(e)) return;
  if (e->flag_slow_motion && (Bv(e) <= 0 || e->af_mode == 2 || e->af_mode == 6 || e->af_mode == 7)) {
    RunContrastFullScan(e);
    return;
  }
  if (cam == 1 && e->flag_super_night && get_g_apex_data(1).bv < -499) {
    RunContrastFullScan(e);
    return;
  }
  RunScanSteps(e, !(e->flag_slow_motion || e->flag_super_night));
}

// ---- stage 7: hybrid scan -----------------------------------------------------------------

void AfStageHybridScan(_AfLibVariable* e) {
  // Step and range are worked out anew each frame, so the step shrinks as the lens nears the phase
  // goal.
  DetermineHybridScanStep(e);
  DetermineContrastScanRange(e);
  const AfStageHold gyro_wait(e, e->af_stage == AF_STAGE_GYRO_STABLE_WAIT);
  RunScanSteps(e, true);
}

// ---- stage 6: hybrid tentative goal -----------------------------------------------------

void AfStageHybridFindTentativeGoal(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int c = Cam(e);
  const int bv = Bv(e);
  if (IsQc(e) && FacePresent(cam) && bv < -999) {
    MoveToGoalPositionSmoothly(e, GetFaceEstimatedDistanceFromSize(cam) + 10, CurrentLens(e), AF_STAGE_COMPLETED);
    return;
  }
  if (!IsSingleMode(e->af_mode)) UpdateAfStatus(cam, AF_STATE_CAF_SCANNING);
  if (IsWrn(e)) PreMoveBeforeRealHybridAf(e, 0);
  g_af_force_moving_to_error_pos[c] = 0;
  g_af_set_direction_for_pseudo_phase_af[c] = 0;
  const int L = CurrentLens(e);
  TakeStartSnapshot(e);
  DetermineHybridScanStep(e);
  DetermineContrastScanRange(e);
  const AfStageHold gyro_wait(e, e->af_stage == AF_STAGE_GYRO_STABLE_WAIT);
  e->p2c = 0;
  const int m = g_hcaf_tele_efl_max;
  // A telephoto lens at or past the table limit is first brought one slot inside it. The frame
  // ends here, so the start position is computed on a later frame.
  if (IsQc(e) && cam == 1 && L >= Hcaf(1, m)) {
    const int code = Hcaf(1, m - 1);
    set_g_lens_position(cam, code, 30120);
    AF_LOG("[VRL_AF_META][cam_id_%d] %s (line %d) : GOTO INIT_30cm Position (%d)\n", cam,
           "AfStageHybridFindTentativeGoal", 30121, code);
    e->hybrid_start_delay = 2;
    return;
  }
  if (WaitHybridInitDelay(e)) return;
  if (IsFactoryBinary(cam) == 1 && cam == 1 && WaitHybridGainStableForFactoryBinary(e)) return;
  const int32_t P = GetHybridScanInitialPosition(e);
  const _AfPdafMainGoalInfoInAf live = get_g_pdaf_main_goal_info(cam);
  AF_LOG("[VRL_AF_META][cam_id_%d] %s (line %d) : curr_lens_pos = %d, init_lens_pos = %d, Pdaf Goal = %d, reli = %d\n",
         cam, "AfStageHybridFindTentativeGoal", 30130, L, P, live.goal, live.reliability);
  // The start position is past the limit slot and a reliable live goal lies further still, so the
  // lens goes to the start position and the run completes without a scan.
  if (cam == 1 && m < 45 && Hcaf(1, m) < P && P < live.goal && live.reliability > 199 && live.paf_mode == 2) {
    set_g_lens_position(cam, P, 30134);
    SetAfStage(e, AF_STAGE_COMPLETED, 30135);
    g_keep_phase_roi[c] = 0;
    AF_LOG("[VRL_AF_META][cam_id_%d] %s (line %d) : AF FINISH.\n", cam, "AfStageHybridFindTentativeGoal", 30137);
    return;
  }
  // While the lock is set, the goal from an earlier frame stays in force.
  if (!e->hybrid_start_lock) e->goal_position = P;
  const _AfMode mode = e->af_mode;
  if (IsSingleOrMovieMode(mode)) {
    g_tentative_goal_wait[c] = 0;
    // A zero result ends the frame here, so the flags at the end of the handler are set only once
    // the move returns nonzero.
    if (!MoveToGoalPositionSmoothly(e, e->goal_position, L, AF_STAGE_HYBRID_SCAN)) return;
  } else if (e->curr_pd_goal_info.goal - L <= 100 || e->curr_pd_goal_info.reliability < 501) {
    // The difference is signed, so a goal below the lens also lands here. With the lens at 300,
    // goals of 200 and 380 are scanned, while 450 with reliability 600 goes to the wait below.
    g_tentative_goal_wait[c] = 0;
    set_g_lens_position(cam, e->goal_position, 30150);
    SetAfStage(e, AF_STAGE_HYBRID_SCAN, 30151);
  } else {
    // Two frames are held while the counter goes from 0 to 2, and the third moves straight to the
    // phase goal and completes. A frame that takes another branch restarts the count.
    if (g_tentative_goal_wait[c] < 2) {
      ++g_tentative_goal_wait[c];
      return;
    }
    g_tentative_goal_wait[c] = 0;
    set_g_lens_position(cam, e->curr_pd_goal_info.goal, 30158);
    SetAfStage(e, AF_STAGE_COMPLETED, 30159);
    e->flag_pd_retry = 0;
  }
  g_keep_phase_roi[c] = 1;
  e->factory_gain_wait_flag = 0;
}

// ---- stages 4 and 8 -----------------------------------------------------------------------

void AfStageContrastReadyToCapture(_AfLibVariable* e) {
  if (!e) return;
  // The goal is recomputed on each call, with the compensation offset added to the contrast
  // result.
  MoveToGoalPositionSmoothly(e, GetContrastGoalPosition(e) + GetCompensatedOffsetPosition(e->cam_id), CurrentLens(e),
                             AF_STAGE_COMPLETED);
}

void AfStageHybridReadyToCapture(_AfLibVariable* e) { AfStageContrastReadyToCapture(e); }

// ---- helpers of the stages --------------------------------------------------------------

bool CheckStopAfConditionDueToUnstableGyroState(_AfLibVariable* e) {
  const int s = e->af_stage;
  // The gyro is queried only in the scan and start stages; in other stages the short circuit
  // returns false first.
  if (!(s == 1 || s == 5 || s == 6 || s == 7) || !CheckGyroShaking(e)) return false;
  const int cam = e->cam_id;
  g_keep_phase_roi[Cam(e)] = 0;
  ClearSceneChangeFlag(cam);
  InitUserAfVariable(e);
  set_g_flag_caf_init(cam, 0);
  ResetFlagAndCountAfterAfFinish(e);
  set_g_face_debug_data(cam, FD_DEBUG_AF_END, get_g_face_data(cam));
  e->phase_restart_cnt = 0;
  // A goal and mode of -1 replace the stored final phase goal, so the aborted run leaves no
  // earlier goal behind as its result.
  _AfPdafMainGoalInfoInAf none{};
  none.goal = -1;
  none.paf_mode = -1;
  SetFinalPhaseGoalInfoInFocusedLensPosition(cam, none);
  InitSceneChangeVariable(e);
  SaveFinalContrastStat(e);
  SaveFinalFdInfo(e);
  UpdateAfStatus(cam, AF_STATE_CAF_FAILED);
  ResetAfMethodAfterAfFInish(e);
  g_bv_fv_stable_check_result[Cam(e)] = 5;
  SetAfStage(e, AF_STAGE_GYRO_STABLE_WAIT, 30220);
  return true;
}

// The step grows with the slot distance between lens and phase goal. Slots 20 and 14 give 8, or 5
// with a face on camera 0. Without phase statistics the goal slot counts as 0, so the distance is
// the lens slot itself.
void DetermineHybridScanStep(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int cs = GetEflIndex(cam, CurrentLens(e), 2);
  const int gs = GetPafStatsValidity(cam) == 0 ? 0 : GetEflIndex(cam, get_g_pdaf_main_goal_info(cam).goal, 2);
  const int d = std::abs(cs - gs);
  int32_t step;
  if (cam == 0 && FacePresent(cam)) step = d <= 2 ? 3 : 5;
  else step = d == 0 ? 3 : (d <= 4 ? 5 : 8);
  e->contrast.hybrid_scan_step = step;
}

// Moves the lens half of the way to a reliable phase goal that is more than 20 codes away and
// strictly inside the slot window. From 400 with a goal of 300 it goes to 350.
void PreMoveBeforeRealHybridAf(_AfLibVariable* e, int) {
  const int cam = e->cam_id;
  if (!IsWrn(e) || GetPafStatsValidity(cam) != 2) return;
  const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(cam);
  const int k = cam == 0 ? 46 : 28;
  if (g.reliability <= 150 || !(Hcaf(cam, 10) < g.goal && g.goal < Hcaf(cam, k))) return;
  const int L = CurrentLens(e);
  if (std::abs(g.goal - L) <= 20) return;
  set_g_lens_position(cam, L - (L - g.goal) / 2, 30250);
}

// Detects a lens peak that coincides with a goal dip over three frames, or the reverse, each by
// more than 8 codes. Lens 100, 120, 105 with goals 300, 280, 295 returns true.
bool CheckSawToothPafGoal(_AfLibVariable* e) {
  const int f = e->total_frame_cnt;
  // The frame count indexes the goal history at f, f - 1 and f - 2, so it must lie between 2 and
  // the last entry.
  if (IsQc(e) || f < 2 || f > kAfFrameHistory - 1) return false;
  const int cam = e->cam_id;
  const int p2 = CurrentLens(cam), p1 = get_g_lens_position(cam, 1), p0 = get_g_lens_position(cam, 0);
  const int g2 = e->pd_goal_info_history[f].goal, g1 = e->pd_goal_info_history[f - 1].goal,
            g0 = e->pd_goal_info_history[f - 2].goal;
  return (p2 + 8 < p1 && p0 + 8 < p1 && g1 < g2 - 8 && g1 < g0 - 8) ||
         (p1 < p2 - 8 && p1 < p0 - 8 && g2 + 8 < g1 && g0 + 8 < g1);
}

bool WaitBvStableForQcTouchZeroZeroPoint(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const afshared::QcTouchOrigin t{.qc = IsQc(e),
                                  .touch_x = TouchX(cam),
                                  .touch_y = TouchY(cam),
                                  .touch_roi = get_g_roi_type(cam) == ROI_TYPE_TOUCH,
                                  .area_flag = TouchAreaFlag(cam),
                                  .area_width = TouchAreaWidth(cam),
                                  .area_height = TouchAreaHeight(cam),
                                  .crop_width = CropWidth(cam),
                                  .crop_height = CropHeight(cam)};
  return afshared::WaitBvStableForQcTouchOrigin(t, e->total_frame_cnt, Bv(e), g_bv_stable_wait[Cam(e)]);
}

// ---- exported helpers the per-frame path does not call ----------------------------------

int WaitSensorGainStable(_AfLibVariable* e) {
  if (!e) return 0;
  if (IsWrn(e)) PreMoveBeforeRealHybridAf(e, 0);
  const float gain = SensorGain(e->cam_id);
  // This shares last_sensor_gain with the contrast start. Running both in one frame would compare
  // a reading with itself and end the wait early.
  if (e->last_sensor_gain != 0.0f && std::fabs(e->last_sensor_gain - gain) <= 0.2f) {
    e->last_sensor_gain = 0.0f;
    return 0;
  }
  e->last_sensor_gain = gain;
  return 1;
}

int CheckForceAfMethodChangeToPhaseOnHybrid(_AfLibVariable* e) {
  return e && e->curr_pd_goal_info.reliability > 150 ? 1 : 0;
}

// A bv below -700 is enough alone. At -600 it takes super night, or a still single AF on camera 1
// with a goal beyond slot 31.
int CheckForceAfMethodChangeToContrastOnHybrid(_AfLibVariable* e) {
  if (!e) return 0;
  const int bv = Bv(e);
  if (bv < -700) return 1;
  const _AfMode m = e->af_mode;
  if (IsStillSingleMode(m) && e->cam_id == 1 && e->curr_pd_goal_info.goal > Hcaf(1, 31)) return 1;
  return e->flag_super_night && bv < -499 ? 1 : 0;
}

// The wait advances total_frame_cnt itself, so a movie run starting at 0 is held for four calls if
// nothing else changes the count.
int WaitMinAfFrameForMovie(_AfLibVariable* e) {
  if (!e || !IsMovieMode(e->af_mode) || e->total_frame_cnt >= 4) return 0;
  ++e->total_frame_cnt;
  return 1;
}

int CheckTouchAf(_AfLibVariable* e) {
  return e && (e->af_mode == 2 || e->af_mode == 6 || e->af_mode == 7) ? 1 : 0;
}

// Returns 1 and 0 in turn for each camera, beginning with a skipped frame.
int WaitOddFrameSkipForTest(_AfLibVariable* e) {
  if (!e) return 0;
  int32_t& n = g_odd_frame_count[Cam(e)];
  if (n < 1) {
    ++n;
    AF_LOG("[melko_test][cam_id_%d] Skip Frame %s (line %d)\n", e->cam_id, "WaitOddFrameSkipForTest", 30330);
    return 1;
  }
  n = 0;
  AF_LOG("[melko_test][cam_id_%d] Execute Frame %s (line %d)\n", e->cam_id, "WaitOddFrameSkipForTest", 30334);
  return 0;
}
