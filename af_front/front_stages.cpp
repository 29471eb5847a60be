// Front AF stage handlers: the contrast search (wobbling, coarse scan, ready
// to capture), the monitoring stages (gyro, scene change, scene stable), the
// completion and the error end, the scene exits and the face-ROI monitor.
#include <cmath>
#include <cstdlib>

#include "front_stage_rules.h"

using namespace frontrules;

namespace {

uint32_t g_error_end_extra_frame = 0;

void Refocus(_FrontAfLibVariable* p, _FrontAfStage stage, int line) {
  Front_InitUserAfVariable(p);
  Front_SetAfStage(p, stage, line);
  RaiseSceneChangeFlag();
}

void NextSceneCount(_FrontAfLibVariable* p) { p->scene_change_cnt = p->scene_change_cnt == 104 ? 5 : p->scene_change_cnt + 1; }

void LogSceneCount(_FrontAfLibVariable* p, const char* fn) {
  Front_EmptyPrintf("[VRL_AF_FUNC]%s (line %d) : scene_change_cnt = %d, cur_af_method= %d\n", fn, __LINE__,
                    p->scene_change_cnt, front_get_g_af_method());
}

// The face presence changed between the start and the end of a search.
bool FacePresenceChanged(const _FrontAfLibVariable* p) { return (p->fd_af_flag != 0) != FaceValid(); }

// Shared end of the completion and the error end: the reset of the search
// flags and the face debug record.
void ResetAfterAfFinish(_FrontAfLibVariable* p) {
  afshared::ResetAfFinishFields(*p, p->stage == FRONT_AF_STAGE_COMPLETED);
  front_set_g_face_debug_data(1, front_get_g_face_data());
}

void ClearCafInit() {
  if (front_get_g_flag_caf_init() == 1) set_g_flag_caf_init(0);
}

// Steps shared by the completion and the error end after the status report.
void ReportAfResult(_FrontAfLibVariable* p, bool save_stats) {
  if (save_stats) Front_SaveFinalContrastStat(p);
  Front_UpdateDebugData(static_cast<short>(Front_GetCompensatedOffsetPosition() + 1000), 0, 0, 0, 0, 0);
  FRONT_AF_LOG("[VRL_EFL] %s (line %d) : cur_position %d , bv %d , af_method %d , roi_type %d, fd_cnt %d \n",
               "Front_LogPrintAfResult", __LINE__, front_host::LensPosition(), Bv(), front_get_g_af_method(),
               front_get_g_roi_type(), front_host::FaceCount());
  if (GetPafStatsValidity() == 1) front_set_g_af_method(AF_METHOD_PHASE);
  p->flag_method_changed = 0;
}

}  // namespace

// ---- contrast search --------------------------------------------------------------

void Front_AfStageContrastWobbling(_FrontAfLibVariable* p) {
  Front_DetermineContrastScanRange(p);
  const int32_t mode = front_get_g_af_mode();
  if (SingleMode(mode)) p->flag_contrast_fallback = 0;
  else Front_UpdateAfStatus(2);
  const int32_t lens = Lens();
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  const int el = Front_GetEflIndex(lens, front_get_g_af_method());
  const int eg = Front_GetEflIndex(g.goal, front_get_g_af_method());
  Front_InitUserAfVariable(p);
  const _ApexData apex = front_get_g_apex_data();
  p->stage_entry[0] = afshared::SaturateToInt<int32_t>(apex.gain * 1000.0);
  p->stage_entry[1] = apex.bv;
  p->stage_entry[2] = g.goal;
  p->stage_entry[3] = apex.ev;
  p->roi_setting_delay = (Qc() && mode == 7) || GetPafStatsValidity() != 1 ? 2 : 1;
  if (!Front_SetAfRoi(p)) return;
  const int32_t bv = apex.bv;
  const bool dark = bv < 100 || (p->flag_slow_motion && bv < 0) || (MovieMode(mode) && bv < -700) ||
                    (IsFactoryBinary() && SingleMode(mode));
  if (GetPafStatsValidity() != 0 && g.reliability > 49) {
    const bool near_macro = el < p->macro_limit_index || eg < p->macro_limit_index;
    p->scan_direction = near_macro ? (eg < el ? FRONT_SCAN_TO_INFINITY : FRONT_SCAN_TO_MACRO) : FRONT_SCAN_TO_INFINITY;
    Front_EmptyPrintf(near_macro ? "[VRL_AF_META] ScanDir = %d. currPos(%d) currEfl(%d), goalPos(%d), currEfl(%d)\n"
                                 : "[VRL_AF_META][melko] ScanDir = %d. currPos(%d) currEfl(%d), goalPos(%d), currEfl(%d)\n",
                      p->scan_direction, lens, el, g.goal, eg);
  } else if (lens <= Cdaf(13)) {
    p->scan_direction = FRONT_SCAN_TO_MACRO;
    if (dark) front_set_g_lens_position(Cdaf(10));
  } else {
    p->scan_direction = FRONT_SCAN_TO_INFINITY;
  }
  // The exposure settles before the scan: the sensor gain holds within 0.2 of the last frame's.
  const float gain = std::exp2(static_cast<float>(apex.sv) / 256.0f - 4.0f);
  if (p->gain_wait_value != 0.0f && std::fabs(p->gain_wait_value - gain) <= 0.2f) {
    p->gain_wait_value = 0.0f;
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_CONTRAST_COARSE_SCAN);
  } else {
    p->gain_wait_value = gain;
  }
}

void Front_AfStageContrastCoarseScan(_FrontAfLibVariable* p) {
  const int32_t delay = Qc() || p->flag_slow_motion ? 3 : 1;
  if (p->scan_start_wait_cnt < delay) {
    ++p->scan_start_wait_cnt;
    return;
  }
  if (p->flag_slow_motion && Bv() < 1) {
    Front_RunContrastFullScan(p);
    return;
  }
  p->scan_start_pd_goal = p->pd_goal;
  p->peak_search_start =
      p->total_frame_cnt < p->scan_frame_cnt ? p->total_frame_cnt : p->total_frame_cnt - p->scan_frame_cnt;
  if (Front_FindContrastValidPeak(p)) return;
  if (p->edge_decrease_cnt != 0) {
    Front_CheckContrastFvDecreseCondition(p);
    return;
  }
  if (Front_CheckContrastMacroErrorEnd(p) || Front_CheckContrastPeakOnNextMacro(p) || Front_CheckContrastTagMinMaxEFL(p) ||
      Front_CheckContrastExceedMaxFrame(p))
    return;
  Front_MoveToNextLensPosition(p);
}

int Front_AfStageContrastReadyToCapture(_FrontAfLibVariable* p) {
  return Front_MoveToGoalPositionSmoothly(p, Front_GetContrastGoalPosition(p) + Front_GetCompensatedOffsetPosition(),
                                          Lens(), FRONT_AF_STAGE_COMPLETED);
}

void Front_AfStageReadyToAf(_FrontAfLibVariable* p) {
  switch (front_get_g_af_method()) {
    case AF_METHOD_CONTRAST: FRONT_SET_STAGE(p, FRONT_AF_STAGE_CONTRAST_WOBBLING); break;
    case AF_METHOD_PHASE: FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_FIND_GOAL); break;
    default: FRONT_SET_STAGE(p, FRONT_AF_STAGE_ERROR_END); break;
  }
}

// ---- phase search -------------------------------------------------------------------

// Pending: the phase find-goal stage; nothing moves.
void Front_AfStagePhaseFindGoal(_FrontAfLibVariable*) {}
// Pending: the phase ready-to-capture stage; nothing moves.
void Front_AfStagePhaseReadyToCapture(_FrontAfLibVariable*) {}
// Pending: the phase maintenance; the stage handler runs every frame.
bool Front_MaintenancePhaseAf(_FrontAfLibVariable*) { return true; }
// Pending: the strong-phase movie move; the lens stays.
void Front_MoveLensPositionByStrongPafReliabilityForMovie(_FrontAfLibVariable*) {}
// Pending: the strong-phase preview move; the lens stays.
void Front_MoveLensPositionByStrongPafReliabilityForPreview(_FrontAfLibVariable*) {}
// Pending: the phase restart after an error end; no restart.
int Front_CheckNeedToRestartAfterErrorEnd(_FrontAfLibVariable*, int) { return 0; }
// Pending: the phase scene exits; the scene stays monitored.
bool Front_CheckSceneStableForPhasePreview(_FrontAfLibVariable*) { return false; }
bool Front_CheckSceneStableForPhaseMovie(_FrontAfLibVariable*) { return false; }
bool Front_CheckSceneChangeForPhase(_FrontAfLibVariable*) { return false; }

// ---- monitoring -----------------------------------------------------------------------

void Front_SetAfStageForFdRoiChange(_FrontAfLibVariable* p) {
  Front_InitUserAfVariable(p);
  RaiseSceneChangeFlag();
  Front_EmptyPrintf("af_scene_change %d", 1);
  switch (front_get_g_af_method()) {
    case AF_METHOD_CONTRAST:
      if (p->stage != FRONT_AF_STAGE_ERROR_END) FRONT_SET_STAGE(p, FRONT_AF_STAGE_READY_TO_AF);
      break;
    case AF_METHOD_PHASE: FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_FIND_GOAL); break;
    default: break;
  }
}

void Front_AfStageGyroStableWait(_FrontAfLibVariable* p) {
  if (QcDarkMovie()) {
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_CHANGE_WAIT);
    Front_EmptyPrintf("[VRL_WUQ] %s AF Not operation by BV under 1500. Current bv = %d \n", "Front_AfStageGyroStableWait",
                      Bv());
    return;
  }
  Front_UpdateAfStatus(1);
  p->flag_contrast_fallback = 0;
  p->flag_lens_moved_on_gyro = 0;
  const bool movie = MovieMode(front_get_g_af_mode());
  if (Front_CheckGyroStable(movie ? 4 : 1) == 2) {
    p->fd_af_flag = FaceValid() ? 1 : 0;
    Front_SetAfRoi(p);
    Front_SetAfStageForFdRoiChange(p);
    p->gyro_stable_cnt = 0;
    return;
  }
  ++p->gyro_stable_cnt;
  if (movie) Front_MoveLensPositionByStrongPafReliabilityForMovie(p);
  else Front_MoveLensPositionByStrongPafReliabilityForPreview(p);
}

bool Front_CheckSceneChangeForContrast(_FrontAfLibVariable* p) {
  int reason = Front_CheckSceneStability(p);
  if (MovieMode(front_get_g_af_mode()) && p->flag_movie_af == 1) reason = 0;
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  if (reason == 0 && GetPafStatsValidity() == 1 && g.reliability > 300 && std::abs(Lens() - g.goal) > 5) {
    Front_InitUserAfVariable(p);
    p->flag_method_changed = 0;
    front_set_g_af_method(AF_METHOD_PHASE);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_FIND_GOAL);
    RaiseSceneChangeFlag();
    return true;
  }
  static const char* const kReason[] = {nullptr, "[melko]Scene Change From PDAF !! [%s (line %d)]\n",
                                        "[melko]Scene Change From BV !! [%s (line %d)]\n",
                                        "[melko]Scene Change From FV !! [%s (line %d)]\n"};
  if (reason >= 1 && reason <= 3) {
    Front_EmptyPrintf(kReason[reason], "Front_CheckSceneChangeForContrast", __LINE__);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_STABLE_WAIT);
    return true;
  }
  if (p->fd_af_flag && !FaceValid()) {
    Front_EmptyPrintf("[melko]Scene Change From FD REMOVED !! [%s (line %d)]\n", "Front_CheckSceneChangeForContrast",
                      __LINE__);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_STABLE_WAIT);
    return true;
  }
  return false;
}

void Front_AfStageSceneChangeWait(_FrontAfLibVariable* p) {
  LogSceneCount(p, "Front_AfStageSceneChangeWait");
  if (QcDarkMovie()) {
    Front_EmptyPrintf("[VRL_WUQ] %s AF Not operation by BV under 1500. Current bv = %d \n",
                      "Front_AfStageSceneChangeWait", Bv());
    return;
  }
  if (front_get_g_flag_caf_init() == 1) Front_UpdateAfStatus(3);
  front_g_keep_phase_roi = 0;
  const int32_t m = front_get_g_af_method();
  if (m == AF_METHOD_CONTRAST && FaceValid()) {
    Front_EmptyPrintf("[tarvo] %s (line %d)  FD condition\n", "Front_AfStageSceneChangeWait", __LINE__);
    return;
  }
  if ((m == AF_METHOD_CONTRAST || p->flag_contrast_fallback) && Front_CheckSceneChangeForContrast(p)) return;
  if (m == AF_METHOD_PHASE && Front_CheckSceneChangeForPhase(p)) return;
  NextSceneCount(p);
}

bool Front_CheckSceneStableForContrastPreview(_FrontAfLibVariable* p) {
  const int reason = Front_CheckSceneStability(p);
  if (front_get_g_flag_caf_init() == 1) {
    set_g_flag_caf_init(0);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_READY_TO_AF);
    RaiseSceneChangeFlag();
    return true;
  }
  if (p->scene_change_cnt >= 4 && reason == 0) {
    Refocus(p, FRONT_AF_STAGE_CONTRAST_WOBBLING, __LINE__);
    return true;
  }
  return false;
}

bool Front_CheckSceneStableForContrastMovie(_FrontAfLibVariable* p) {
  const int reason = Front_CheckSceneStability(p);
  uint32_t wait = GetPafStatsValidity() != 0 ? 10 : 12;
  if (p->flag_slow_motion) wait = 4;
  if (front_get_g_flag_caf_init() == 1) wait = 0;
  const int32_t lens = Lens();
  if (lens > Cdaf(23)) {
    Front_MoveToGoalPositionSmoothly(p, Cdaf(17), lens, FRONT_AF_STAGE_SCENE_STABLE_WAIT);
    return true;
  }
  if (p->scene_change_cnt < 4) return false;
  if (reason != 0 && p->scene_stable_wait_cnt == 0) return false;
  ++p->scene_stable_wait_cnt;
  if (reason != 0) {
    p->scene_change_cnt = 0;
    p->scene_stable_wait_cnt = 0;
    return true;
  }
  if (p->scene_stable_wait_cnt < wait) return false;
  const _FrontCheckSceneChangeBuffer& b = p->scene_change_buffer;
  const double k = p->flag_slow_motion ? 0.1 : 0.05;
  const bool same = std::abs(static_cast<int64_t>(b.bv[4]) - p->final_bv) <= 100 &&
                    afshared::WithinScaledBand(b.fv_main[4], p->final_fv_main, 1.0 - k, 1.0 + k) &&
                    afshared::WithinScaledBand(b.fv_sub[4], p->final_fv_sub, 1.0 - k, 1.0 + k);
  p->scene_stable_wait_cnt = 0;
  if (same) {
    p->scene_change_cnt = 0;
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_CHANGE_WAIT);
  } else {
    Refocus(p, FRONT_AF_STAGE_CONTRAST_WOBBLING, __LINE__);
  }
  return true;
}

void Front_AfStageSceneStableWait(_FrontAfLibVariable* p) {
  LogSceneCount(p, "Front_AfStageSceneStableWait");
  if (front_get_g_af_method() == AF_METHOD_PHASE && GetPafStatsValidity() == 0) front_set_g_af_method(AF_METHOD_CONTRAST);
  Front_UpdateAfStatus(1);
  p->flag_scene_stable_wait = 1;
  const bool movie = MovieMode(front_get_g_af_mode());
  bool done = false;
  switch (front_get_g_af_method()) {
    case AF_METHOD_PHASE:
      done = movie ? Front_CheckSceneStableForPhaseMovie(p) : Front_CheckSceneStableForPhasePreview(p);
      break;
    case AF_METHOD_CONTRAST:
      done = movie ? Front_CheckSceneStableForContrastMovie(p) : Front_CheckSceneStableForContrastPreview(p);
      break;
    default: break;
  }
  if (!done) NextSceneCount(p);
}

// ---- end of an AF -------------------------------------------------------------------

void Front_AfStageComplete(_FrontAfLibVariable* p) {
  const int32_t goal = front_get_g_af_method() == AF_METHOD_PHASE ? Lens() : Front_GetContrastGoalPosition(p);
  front_g_keep_phase_roi = 0;
  const int32_t mode = front_get_g_af_mode();
  if (MovieMode(mode) && p->total_frame_cnt <= 3) {
    ++p->total_frame_cnt;
    return;
  }
  ResetAfterAfFinish(p);
  // Pending: the face-move restart during a phase search; it never restarts.
  p->fd_debug_step_cnt = 0;
  if (MovieMode(mode) && !Front_MoveToGoalPositionSmoothly(p, goal, Lens(), FRONT_AF_STAGE_COMPLETED)) return;
  const int i = FrameSlot(p->total_frame_cnt);
  if (SingleMode(mode)) {
    Front_UpdateAfStatus(48);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_IDLE);
    const uint16_t validity = GetPafStatsValidity();
    if (validity != 0 && PdGoal().reliability > 29 && p->flag_contrast_fallback) {
      if (validity == 1) front_set_g_af_method(AF_METHOD_PHASE);
      p->flag_method_changed = 0;
    }
  } else {
    Front_UpdateAfStatus(3);
    g_last_cdaf_fv[0] = p->fv_main[i];
    g_last_cdaf_fv[1] = p->fv_sub[i];
    ClearSceneChangeFlag();
  }
  ClearCafInit();
  front_set_g_paf_single_win_idx(PdGoal().selected_window_num);
  Front_SaveFinalFdInfo(p);
  if (!SingleMode(mode)) {
    if (FacePresenceChanged(p)) {
      Front_EmptyPrintf("[VRL_AF]Scene Change From FD_num Changed !! [%s (line %d)]\n", "Front_AfStageComplete", __LINE__);
      FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_STABLE_WAIT);
      return;
    }
    if (Front_CheckPhaseOneMoreAfterCdafOnWide(p)) FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_FIND_GOAL);
    else FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_CHANGE_WAIT);
  }
  ReportAfResult(p, true);
}

void Front_AfStageErrorEnd(_FrontAfLibVariable* p) {
  front_g_keep_phase_roi = 0;
  ResetAfterAfFinish(p);
  p->fd_debug_step_cnt = 0;
  const int32_t position = Front_DeterminErrorEndPosition(p);
  if (Front_CheckNeedToRestartAfterErrorEnd(p, position) ||
      Front_MoveToGoalPositionSmoothly(p, position, Lens(), FRONT_AF_STAGE_SCENE_CHANGE_WAIT) != 1)
    return;
  // One extra frame in the error end lets the last move settle.
  if (g_error_end_extra_frame == 0) {
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_ERROR_END);
    g_error_end_extra_frame = 1;
    return;
  }
  g_error_end_extra_frame = 0;
  p->flag_scan_error = 0;
  afshared::ClearSceneHistory(*p);
  Front_SaveFinalContrastStat(p);
  Front_SaveFinalFdInfo(p);
  const bool its = front_host::ItsTest() == 1;
  if (SingleMode(front_get_g_af_mode())) {
    if (its)
      Front_EmptyPrintf("[VOMPA] ITS Test is On & Forced( Single Fail -> OK) !! [%s (line %d)]\n", "Front_AfStageErrorEnd",
                        __LINE__);
    Front_UpdateAfStatus(its ? 48 : 64);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_IDLE);
    p->flag_method_changed = 0;
  } else {
    Front_UpdateAfStatus(its ? 3 : 4);
  }
  ClearSceneChangeFlag();
  ClearCafInit();
  front_set_g_paf_single_win_idx(PdGoal().selected_window_num);
  if (!SingleMode(front_get_g_af_mode()) && FacePresenceChanged(p)) {
    Front_EmptyPrintf("[VRL_AF]Scene Change From FD_num Changed !! [%s (line %d)]\n", "Front_AfStageErrorEnd", __LINE__);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_STABLE_WAIT);
    return;
  }
  ReportAfResult(p, false);
}

// ---- face ROI --------------------------------------------------------------------------

// Pending: the face-depth test and the three-sample face averages; a face that
// stays keeps the state.
uint32_t Front_CheckFdRoiChange(_FrontAfLibVariable* p) {
  if (QcDarkMovie()) {
    Front_EmptyPrintf("[VRL_WUQ] [%s (line %d)] Extream Low Light Condition(-1500 BV) !! Go to 40cm \n",
                      "Front_CheckFdRoiChange", __LINE__);
    front_set_g_lens_position(Cdaf(13));
    return 2;
  }
  const bool face = FaceValid();
  if (!face || front_get_g_flag_caf_init() == 1 || p->fd_roi_state == 0) {
    p->fd_roi_state = 2;
    return 4;
  }
  if (p->fd_af_flag && !face) {
    p->fd_roi_state = 4;
    p->fd_af_flag = 0;
    p->flag_lens_moved_on_gyro = 0;
    Front_SetAfRoi(p);
    return p->fd_roi_state;
  }
  if (!p->fd_af_flag && face) {
    p->fd_roi_state = 1;
    p->fd_af_flag = 1;
    p->flag_lens_moved_on_gyro = 0;
    Front_EmptyPrintf("[melko]CheckPreviewCafFdRoiChange. Face is detected !!, line(%d)\n", __LINE__);
    return 1;
  }
  return p->fd_roi_state;
}

// ---- status lines ----------------------------------------------------------------------

void Front_PrintContrastAfLog(_FrontAfLibVariable* p, bool) {
  const int i = FrameSlot(p->total_frame_cnt);
  if (GetPafStatsValidity() == 0) p->frame_pd_goal.goal = p->frame_pd_goal.reliability = 0;
  const _ApexData apex = front_get_g_apex_data();
  Front_EmptyPrintf("AF_MODE= %d STAGE= %2d State= 0x%02X Lens_Pos= %3d af_method= %d af_scene_change = %d fv_main= %10lld "
                    "fv_sub= %10lld paf_goal= %3d rel= %4d f_Cnt= %3d gyro( %d %d %d ) backlit= %d ROI_Ind= %3d bv= %4d gain= %d\n",
                    front_get_g_af_mode(), p->stage, Front_GetAfStatus(), Lens(), front_get_g_af_method(),
                    front_host::SceneChangeFlag(), static_cast<long long>(p->fv_main[i]),
                    static_cast<long long>(p->fv_sub[i]), p->frame_pd_goal.goal, p->frame_pd_goal.reliability,
                    p->total_frame_cnt, 0, 0, 0, front_host::Backlit(), front_get_g_paf_single_win_idx(), apex.bv,
                    afshared::SaturateToInt<int32_t>(apex.gain * 1000.0));
}

void Front_PrintPhaseAfLog(_FrontAfLibVariable* p, bool) {
  const int i = FrameSlot(p->total_frame_cnt);
  const _ApexData apex = front_get_g_apex_data();
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  Front_EmptyPrintf("AF_MODE= %d STAGE= %2d State= 0x%02X Lens_Pos= %3d af_method= %d af_scene_change = %d fv= %10lld "
                    "paf_goal= %3d rel= %4d f_Cnt= %3d backlit= %d ROI_Ind= %3d bv= %4d gain= %6d gyro( %d %d %d )\n",
                    front_get_g_af_mode(), p->stage, Front_GetAfStatus(), Lens(), front_get_g_af_method(),
                    front_host::SceneChangeFlag(), static_cast<long long>(p->fv_main[i]), g.goal, g.reliability,
                    p->total_frame_cnt, front_host::Backlit(), front_get_g_paf_single_win_idx(), apex.bv,
                    afshared::SaturateToInt<int32_t>(apex.gain * 1000.0), 0, 0, 0);
}
