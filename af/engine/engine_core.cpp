// Engine core: AF run start, per-frame checks, method maintenance, stage
// changes and the dispatch of the current stage to its handler.
#include <cstdlib>
#include <cstring>

#include "af_internal.h"
#include "af_log.h"
#include "aflib/aflib.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

// Drives AF for each camera as a stage machine. AfInit resets the run, sets the focus windows and
// picks the first stage; AfExecute then handles one frame: waits and change checks first, then
// MaintenanceAfMethod, then RunAfStage. A step that ends the frame keeps the later ones from
// running. MaintenanceAfMethod counts frames and judges failures in the engine record and can turn
// a phase or hybrid search into a contrast search, while InitUserAfVariable zeroes those counters
// for a fresh attempt. Stage changes go through SetAfStage, which a live AfStageHold blocks.
uint32_t bAfComplete[kAfCameraCount];
int32_t g_af_refocusing_from_gyro[kAfCameraCount];
int32_t g_af_set_direction_for_pseudo_phase_af[kAfCameraCount];

namespace {

constexpr int kMainWindow = 118;

// A result of 1 from CheckGyroStable counts as movement here, and it is believed only while the
// gyro is flagged reliable.
bool GyroMovedNow(int cam) { return get_g_flag_gyro_reliability(cam) == 1 && CheckGyroStable(cam, 0) == 1; }

// Tracking-box histories of CheckTrackingRoiStable, per camera: edge
// (left, right, top, bottom) by sample, sample 0 the oldest.
int32_t g_tracking_hist[kAfCameraCount][4][5];
// Box edges at the last unstable verdict. CheckTrackingRoiStable measures drift against these, so
// slow movement adds up until it passes the limit.
int32_t g_tracking_ref[kAfCameraCount][4];

// Stage 0 makes UpdateDebugData store fv itself rather than the phase window. The ROI type travels
// in the reliability slot.
void AddRoiDebugStep(_AfLibVariable* e, uint64_t fv, int32_t goal, int32_t roi_type) {
  UpdateDebugData(e->cam_id, static_cast<int16_t>(CurrentLens(e)), fv, goal, roi_type, 0,
                  SelectedPhaseWindow(e->cam_id));
}

// Goal test shared by the phase and hybrid maintenance.
bool GoalUsable(const _AfLibVariable* e, int32_t goal) {
  // The cast keeps the subtraction signed. The lowest accepted goal is 100 below the far code but
  // not under 30: a far code of 400 gives 300, and one of 120 gives 30 instead of 20.
  const int32_t far_code = static_cast<int32_t>(e->cal_data.far_code);
  return goal >= (far_code < 130 ? 30 : far_code - 100);
}

// The reset gives the contrast search its own frame budget, since total_frame_cnt and fail_cnt
// restart at 0. p2c records that phase has already been given up; MaintenancePhaseAf reads it to
// avoid falling back a second time.
void FallBackToContrast(_AfLibVariable* e, int line) {
  set_g_af_method(e->cam_id, AF_METHOD_CONTRAST, line);
  InitUserAfVariable(e);
  SetAfStage(e, AF_STAGE_CONTRAST_WOBBLING, line);
  e->p2c = 1;
}

// The end of the road once a retry of phase has failed too. Clearing flag_pd_retry uses the retry
// up, and flag_pd_final_error keeps the outcome for later readers.
void FinalPdError(_AfLibVariable* e, const char* fn, int line) {
  AF_LOG("[VRL_AF_NOTI] %s (line %d) PdAF -> CdAF -> PdAF. but PdAF Rel is too low. Goto Error End Finally!! \n", fn,
         line);
  InitUserAfVariable(e);
  e->flag_pd_retry = 0;
  e->flag_pd_final_error = 1;
  SetAfStage(e, AF_STAGE_ERROR_END, line);
}

// Contrast values are saved on every call, phase goals only with valid statistics. Entry n belongs
// to search frame n, so the count must be raised before the call. The previous goal exists from
// frame 2 on: frame 2 writes entry 2 and takes entry 1 as the previous one.
void SaveFrameStats(_AfLibVariable* e) {
  SaveContrastStatsValueToBuffer(e);
  if (GetPafStatsValidity(e->cam_id) == 0) return;
  const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(e->cam_id);
  const int n = e->total_frame_cnt;
  if (n >= 0 && n <= kAfFrameHistory - 1) e->pd_goal_info_history[n] = g;
  e->curr_pd_goal_info = g;
  if (n >= 2 && n <= kAfFrameHistory) e->prev_pd_goal_info = e->pd_goal_info_history[n - 1];
}

}  // namespace

// ---- stage rule and run start ---------------------------------------------------

namespace {
bool g_stage_held[kAfCameraCount];
}  // namespace

// While an object with hold set is alive, SetAfStage ignores requests for its camera; with hold
// false it has no effect. The state is a flag and not a count, so holds on one camera must not
// overlap: the first to end releases it.
AfStageHold::AfStageHold(_AfLibVariable* e, bool hold) : cam_(Cam(e)), hold_(hold) {
  if (hold_) g_stage_held[cam_] = true;
}
AfStageHold::~AfStageHold() {
  if (hold_) g_stage_held[cam_] = false;
}

// A blocked request returns without notice, so callers carry on as if the stage had changed and
// must not rely on it. The line argument is used for the log alone.
void SetAfStage(_AfLibVariable* e, _AfStage stage, int line) {
  if (g_stage_held[Cam(e)]) return;
  const _AfStage old = e->af_stage;
  // Leaving the tentative hybrid stage for wobbling with reliability 29 or less counts as giving
  // up phase, so p2c is set here even when the caller does not do it.
  if (stage == AF_STAGE_CONTRAST_WOBBLING && old == AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL &&
      get_g_pdaf_main_goal_info(e->cam_id).reliability <= 29) {
    e->p2c = 1;
    AF_LOG("[VRL_AF_NOTI][cam_id_%d] %s (line %d) Low HAF reli. Change To CdAF \n", e->cam_id, "SetAfStage", 11920);
  }
  e->af_stage = stage;
  // A phase search starts afresh: the last search's goal state (a frozen
  // movie goal, stage 10's call state) must not steer the lens of this one.
  if (stage == AF_STAGE_PHASE_FIND_GOAL && old != AF_STAGE_PHASE_FIND_GOAL) ResetPhaseStageState(e->cam_id);
  EmptyPrintf("[VRL_AF][cam_id_%d] STAGE %d - %d, line_num_from (%d) \n", e->cam_id, old, stage, line);
}

void InitMethodChangeFlag(_AfLibVariable* e) {
  e->p2c = 0;
  e->c2p = 0;
}

// RoiDelay skips a frame while the counter is at least 2, so 2 costs one frame and 1 costs none.
// Movie modes get 2 on both platforms, and on QC single modes do as well, even with validity 1. It
// reads af_mode, which must be current.
void InitRoiSettingDelay(_AfLibVariable* e) {
  const int cam = e->cam_id;
  e->delay_count_for_roi_setting = GetPafStatsValidity(cam) == 1 ? 1 : 2;
  const _AfMode m = e->af_mode;
  if (IsQc(e) ? IsSingleOrMovieMode(m) : IsMovieMode(m)) e->delay_count_for_roi_setting = 2;
}

// A frame rate of 240 is enough by itself; the shooting modes count only on their own chip.
// AfExecute calls this on each frame that gets that far, so a change during a run is picked up.
void SetSlowMotionFlag(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const uint32_t mode = ShootingMode(cam);
  const uint32_t chip = GetChipType(cam);
  bool on = get_g_apex_data(cam).fps == 240;
  if (chip == CHIP_WRN && (mode == 111 || mode == 112 || mode == 126)) on = true;
  if (chip == CHIP_QC && (mode == 20 || mode == 13)) on = true;
  e->flag_slow_motion = on ? 1 : 0;
  EmptyPrintf("[VRL_AF][cam_id_%d] slow motion %s\n", cam, on ? "ON" : "OFF");
}

void SetLumoraFlag(_AfLibVariable* e) {
  e->flag_lumora = CheckLumoraMode(e->cam_id);
  EmptyPrintf("[VRL_AF][cam_id_%d] lumora %s\n", e->cam_id, e->flag_lumora ? "ON" : "OFF");
}

void SetSuperNightFlag(_AfLibVariable* e) {
  const uint32_t mode = ShootingMode(e->cam_id);
  const uint32_t chip = GetChipType(e->cam_id);
  e->flag_super_night = ((chip == CHIP_WRN && mode == 138) || (chip == CHIP_QC && mode == 31)) ? 1 : 0;
  EmptyPrintf("[VRL_AF][cam_id_%d] super night %s\n", e->cam_id, e->flag_super_night ? "ON" : "OFF");
}

// Runs at AF start and again when a search is abandoned midway, so it must leave alone what
// outlives a search: the stage, p2c and c2p, and the retry flags are not assigned here.
void InitUserAfVariable(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int c = Cam(e);
  // Done before the ROI steps below, so that the block is first rebuilt from the ring and those
  // steps are then appended to it.
  ResetDebugData(cam);
  e->cal_data = get_g_cal_data(cam);
  e->total_frame_cnt = 0;
  e->g_preview_gyro_moving_count = 0;
  g_af_refocusing_from_gyro[c] = 0;
  g_af_set_direction_for_pseudo_phase_af[c] = 0;

  // Face/tracking change state; the on/off wait and the face frame count
  // carry over across runs.
  ResetFaceCheckState(e->face_check);

  e->scene_change_cnt = 0;
  e->scene_state = 0;
  e->scene_change_buffer = _CheckSceneChangeBuffer{};
  e->ref_bv = e->ref_pd_goal = e->ref_pd_reliability = 0;
  e->ref_fv_main = e->ref_fv_sub = 0;
  e->final_bv = e->final_pd_goal = e->final_pd_reliability = 0;
  e->final_fv_main = e->final_fv_sub = 0;
  InitContrastVariable(e);
  e->scan_bookkeeping_word = -1;
  e->stage_frame_cnt = 0;

  e->hybrid_limit_word = 60;
  e->hybrid_bytes[0] = 10;
  e->hybrid_bytes[1] = 25;
  e->hybrid_bytes[2] = 0;
  e->hybrid_bytes[3] = 1;
  e->hybrid_start_delay = 1;
  e->factory_gain_wait_flag = 0;

  e->fail_cnt = 0;
  e->hybrid_start_lock = 0;
  e->goal_position = 0;
  // Zeroes the first 13 bytes of each record; any bytes after them keep their value.
  for (_AfPdafMainGoalInfoInAf& g : e->pd_goal_info_history) std::memset(&g, 0, 13);

  // Must come before the switch, which reads the type this call refreshes.
  UpdateRoiType(e);
  switch (get_g_roi_type(cam)) {
    case ROI_TYPE_TOUCH:
      // An entry has room for two values, so a region takes two steps. Touch stores x with y and
      // then y with x; face and tracking store right with left and then bottom with top.
      AddRoiDebugStep(e, TouchX(cam), TouchY(cam), ROI_TYPE_TOUCH);
      AddRoiDebugStep(e, TouchY(cam), TouchX(cam), ROI_TYPE_TOUCH);
      break;
    case ROI_TYPE_FACE:
      AddRoiDebugStep(e, FaceRight(cam), FaceLeft(cam), ROI_TYPE_FACE);
      AddRoiDebugStep(e, FaceBottom(cam), FaceTop(cam), ROI_TYPE_FACE);
      break;
    case ROI_TYPE_TRACKING:
      if (const int32_t* box = TrackingRoi(cam)) {
        AddRoiDebugStep(e, static_cast<uint64_t>(static_cast<int64_t>(box[2])), box[1], ROI_TYPE_TRACKING);
        AddRoiDebugStep(e, static_cast<uint64_t>(static_cast<int64_t>(box[4])), box[3], ROI_TYPE_TRACKING);
      }
      break;
    default: break;
  }
  set_g_face_debug_data(cam, FD_DEBUG_AF_START, get_g_face_data(cam));
}

// Returns false before anything is sent to the host when the AP windows cannot be calculated. The
// AP windows come first because the tele phase and companion settings take them as input. Phase
// windows are set for validity 1, and for validity 2 on camera 1 alone.
bool SetAfRoi(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (!CalculateApRoi(e)) return false;
  SetApRoi(cam, &e->ap_roi_data);
  if (cam == 1 && GetPafStatsValidity(1) == 2) {
    _RoiTelePhase phase{};
    CalculateTelePhaseRoi(cam, &e->ap_roi_data, &phase);
    if (IsWrn(cam)) SetRoiWrnPdpTele(cam, &phase, &e->k8_roi_data);
    set_g_kalman_reset(1);
  }
  if (GetPafStatsValidity(cam) == 1 || (cam == 1 && GetPafStatsValidity(1) == 2)) {
    CalculateK8Roi(e);
    SetCompanionRoi(cam, &e->k8_roi_data, &e->ap_roi_data);
    set_g_af_roi_coordi(cam, af_k8::AfRoiOfPafMain(e->k8_roi_data.paf_main));
  }
  SetFilter(cam);
  return true;
}

// The order matters: the mode is refreshed before the flags, the ROI delay and the first stage are
// derived from it, and the variables are reset before SetAfRoi fills the windows. Single modes
// begin searching at once, other modes start in a waiting stage.
void AfInit(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const _CalData cal = get_g_cal_data(cam);
  AF_LOG("[cam_id_%d] %s (line %d).J4(0x%X). mode(%d). sensor(%d x %d). touch(%d x %d ). cal(far(%d) - mid(%d) - "
         "near(%d). curr(%d). FromMFtoAFFlag(%d)\n",
         cam, "AfInit", 225, g_af_version, e->af_mode, CropWidth(cam), CropHeight(cam), TouchX(cam), TouchY(cam),
         cal.far_code, cal.middle, cal.near_code, CurrentLens(e), MfToAfFlag(cam));
  e->flag_from_mf_to_af = MfToAfFlag(cam);
  g_common_pdaf_FromMFtoAF[Cam(e)] = e->flag_from_mf_to_af;

  const _AfMethod method = get_g_af_method(cam);
  e->af_mode = get_g_af_mode(cam);
  if (IsMovieMode(e->af_mode)) {
    e->flag_movie_af = 1;
    set_g_flag_caf_init(cam, 1);
  }
  if (IsSingleMode(e->af_mode)) {
    // Arms FlashDelay, which holds back the first frames of a single AF and disarms itself when
    // done.
    if (FlashAfFlag(cam) == 1 && e->flag_flash_af == 0) e->flag_flash_af = 1;
    UpdateAfStatus(cam, AF_STATE_SAF_SCANNING);
  }
  SetSlowMotionFlag(e);
  SetLumoraFlag(e);
  SetSuperNightFlag(e);
  InitUserAfVariable(e);
  // SetAfStage also does this on entering the phase search, but not when the stage is already that
  // one. A run restarted from within a phase search depends on this call.
  ResetPhaseStageState(cam);
  // The gain wait of stage 5 and the start delay of stage 1 count frames of
  // this run, and the kept phase window belongs to the search that set it:
  // what a run the host ended inside them had left is dropped.
  e->last_sensor_gain = 0.0f;
  e->contrast_start_delay_cnt = 0;
  g_keep_phase_roi[Cam(e)] = 0;
  e->p2c = e->c2p = e->start_fd_caf_flag = 0;
  // Starts from the middle of the window grid: 9 rows by 13 columns give 117 / 2 = 58, the centre
  // of 0 to 116.
  set_g_common_pdaf_2pd_param_selected_window_num_pdaf(cam, g_max_multi_row[Cam(e)] * g_max_multi_col[Cam(e)] / 2);
  InitRoiSettingDelay(e);
  // On failure the run keeps the stage it had, as no first stage is chosen.
  if (!SetAfRoi(e)) return;

  if (IsSingleMode(e->af_mode)) {
    switch (method) {
      case AF_METHOD_PHASE: SetAfStage(e, AF_STAGE_PHASE_FIND_GOAL, 300); break;
      case AF_METHOD_HYBRID: SetAfStage(e, AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL, 302); break;
      case AF_METHOD_CONTRAST: SetAfStage(e, AF_STAGE_CONTRAST_WOBBLING, 304); break;
      default: break;
    }
    return;
  }
  // The search is skipped: the present status, window, focus values and goal are saved as the last
  // CAF result, and the run goes straight to watching for a scene change. SetAfRoi must have
  // filled window 0 by now.
  if (CheckInitialCafSkip(cam) == 1) {
    const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(cam);
    const uint16_t* w = e->ap_roi_data.window[0];
    set_g_common_last_caf_info(cam, AfStatus(cam), {w[0], w[1], w[2], w[3]}, get_g_last_cdaf_fv(cam, 0),
                               get_g_last_cdaf_fv(cam, 1), static_cast<uint32_t>(g.goal),
                               static_cast<uint32_t>(g.reliability));
    if (IsQc(e)) UpdateAfStatus(cam, AF_STATE_CAF_SCANNING);
    SetAfStage(e, AF_STAGE_SCENE_CHANGE_WAIT, 320);
  } else {
    SetAfStage(e, AF_STAGE_SCENE_STABLE_WAIT, 323);
  }
}

// ---- per-frame checks ---------------------------------------------------------

bool CheckMovieAf(_AfLibVariable* e) { return IsMovieMode(e->af_mode); }
bool CheckSingleAf(_AfLibVariable* e) { return IsSingleMode(e->af_mode); }
// Looks at the status, while CheckAfFocusingStage looks at the stage. The two can differ: AfInit
// sets SAF_SCANNING before it picks a search stage.
bool CheckAfFocusingState(_AfLibVariable* e) {
  const uint16_t s = AfStatus(e->cam_id);
  return s == AF_STATE_CAF_SCANNING || s == AF_STATE_SAF_SCANNING;
}
bool CheckAfFocusingStage(_AfLibVariable* e) { return IsSearchStage(e->af_stage); }

// True makes AfExecute drop the frame before any delay counter or frame count moves. All
// conditions must hold together, among them no face, reliability of 14 or less and a Bv result of
// at least 1001.
bool CheckDnpVideoTestCondition(_AfLibVariable* e) {
  const int cam = e->cam_id;
  return e->af_mode == 4 && !FacePresent(cam) && cam == 0 && SelectedPhaseWindow(cam) == kMainWindow &&
         CheckGyroStable(cam, 9) == 2 && get_g_pdaf_main_goal_info(cam).reliability <= 14 &&
         Bv(cam) >= 1001;
}

// True means the face check is left out of this frame.
bool CheckFdChangeIgnoreCondition(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const bool face = FacePresent(cam);
  if (IsQc(e)) {
    // On QC a face that has come or gone since the last face-driven start forces the check in this
    // frame, then makes OnOffWait skip the following ones: 6 after losing a face, 2 after gaining
    // one.
    if (e->start_fd_caf_flag && !face) {
      e->onoff_change_count = 6;
      return false;
    }
    if (!e->start_fd_caf_flag && face) {
      e->onoff_change_count = 2;
      return false;
    }
  }
  const int s = e->af_stage;
  return e->af_mode == 7 || AfStatus(cam) == AF_STATE_CAF_SCANNING || s == 5 || s == 6 || s == 9 || s == 20 ||
         TrackingFlag(cam) == 1 || GyroMovedNow(cam);
}

// False ends the frame. Codes 0, 1 and 2 from CheckFdRoiChange end it without further action, 4
// acts on the change, and other codes let the frame go on.
bool CheckFaceStable(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int8_t r = CheckFdRoiChange(e);
  if (r == 0 || r == 1 || r == 2) return false;
  if (r != 4) return true;
  if (FacePresent(cam)) {
    // Keeping the flag in step with the face stops CheckFdChangeIgnoreCondition on QC from seeing
    // the same change again.
    e->start_fd_caf_flag = 1;
  } else {
    e->start_fd_caf_flag = 0;
    // With the face gone and the ROI not taken from a face, the windows are still right and the
    // frame continues.
    if (get_g_roi_type(cam) != ROI_TYPE_FACE) return true;
  }
  SetAfRoi(e);
  SetAfStageForFdRoiChange(e);
  if (GetPafStatsValidity(cam) == 2) set_g_kalman_reset(1);
  return false;
}

// Each call adds a sample, even while tracking is off, so the history is current when tracking
// starts. A box that jumps from 100 to 500 is unstable for four calls, until the last old sample
// has left the history, and stable on the fifth.
bool CheckTrackingRoiStable(_AfLibVariable* e) {
  const int c = Cam(e);
  const int32_t* box = TrackingRoi(e->cam_id);
  // words 1-4 of the host record: left, right, top, bottom
  for (int edge = 0; edge < 4; ++edge) {
    int32_t* h = g_tracking_hist[c][edge];
    std::memmove(h, h + 1, sizeof(int32_t) * 4);
    h[4] = box ? box[1 + edge] : 0;
  }
  if (TrackingFlag(e->cam_id) == 0) return true;
  bool stable = true;
  for (int edge = 0; edge < 4 && stable; ++edge) {
    const int32_t* h = g_tracking_hist[c][edge];
    // Host words: their differences are taken in 64 bits.
    const auto apart = [](int32_t a, int32_t b) { return std::llabs(static_cast<int64_t>(a) - b); };
    // The newest sample may lie up to 300 from the reference, and the samples up to 200 from the
    // oldest one; exactly 300 or 200 still passes.
    if (apart(h[4], g_tracking_ref[c][edge]) > 300) stable = false;
    for (int i = 1; i < 5 && stable; ++i)
      if (apart(h[i], h[0]) > 200) stable = false;
  }
  if (stable) return true;
  // The reference moves only on an unstable verdict, to the newest edges, so the 300 limit is then
  // measured from the new place.
  for (int edge = 0; edge < 4; ++edge) g_tracking_ref[c][edge] = g_tracking_hist[c][edge][4];
  return false;
}

// True ends the frame with the stage set to the gyro wait. Mode 4 asks CheckGyroStable with 9
// instead of 0, and camera 1 also restarts its own shake count.
bool CheckGyroShaking(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (get_g_flag_gyro_reliability(cam) != 1) return false;
  if (CheckGyroStable(cam, e->af_mode == 4 ? 9 : 0) != 1) return false;
  if (cam == 1) {
    e->tele_gyro_shake_flag = 1;
    e->tele_gyro_shake_cnt = 0;
  }
  g_bv_fv_stable_check_result[Cam(e)] = 5;
  SetAfStage(e, AF_STAGE_GYRO_STABLE_WAIT, 640);
  return true;
}

// While the counter runs, statistics and a debug entry are still saved but MaintenanceAfMethod
// stops before raising total_frame_cnt. The wait therefore uses up none of the search's frame
// budget.
bool WaitScanDirectionChange(_AfLibVariable* e) {
  if (e->contrast.scan_direction_skip_cnt == 0) return false;
  --e->contrast.scan_direction_skip_cnt;
  SaveFrameStats(e);
  UpdateDebugData(e->cam_id, static_cast<int16_t>(CurrentLens(e)), e->contrast.fv_main[Fi(e)],
                  e->curr_pd_goal_info.goal, e->curr_pd_goal_info.reliability, static_cast<uint8_t>(e->af_stage), 0);
  return true;
}

// ---- method maintenance -----------------------------------------------------------

bool MaintenancePhaseAf(_AfLibVariable* e) {
  // Returns true when the goal is good enough for the stage handler to use. A bad goal costs one
  // failure and the frame; once failures, frames or validity run out, the method is changed.
  const int cam = e->cam_id;
  const uint16_t valid = GetPafStatsValidity(cam);
  const int32_t r_min = IsQc(e) ? (valid == 1 ? 30 : 5) : (valid == 1 ? 30 : 150);
  static const int kFails[8] = {15, 3, 15, 3, 15, 3, 15, 15};
  static const int kFrames[8] = {30, 20, 30, 20, 30, 20, 30, 30};
  const bool known = e->af_mode >= 0 && e->af_mode <= 7;
  // The test below is "at most", so a limit of 3 tolerates three failures and the fourth ends the
  // attempt on the next frame. Modes outside 0 to 7 get the short limits, 3 failures and 20
  // frames.
  const int fail_limit = known ? kFails[e->af_mode] : 3;
  const int frame_limit = known ? kFrames[e->af_mode] : 20;
  const int32_t goal = e->curr_pd_goal_info.goal, rel = e->curr_pd_goal_info.reliability;

  if (e->fail_cnt <= fail_limit && e->total_frame_cnt < frame_limit && valid != 0) {
    if (!(rel >= r_min && GoalUsable(e, goal))) {
      ++e->fail_cnt;
      EmptyPrintf("[VRL_AF_META] phase reli %d goal %d far %d fail_cnt %d\n", rel, goal, e->cal_data.far_code,
                  e->fail_cnt);
      return false;
    }
    // In a dark scene a weak goal is charged three failures. This takes effect off QC with
    // validity 1, where reliability 30 to 49 has passed r_min but lies under 50.
    const int32_t low = IsQc(e) ? r_min : 50;
    if (IsSingleMode(e->af_mode) && Bv(cam) <= -501 && rel < low) {
      e->fail_cnt = static_cast<uint8_t>(e->fail_cnt + 3);
      return false;
    }
    return true;
  }

  AF_LOG("[VRL_AF_NOTI] %s (line %d) Exceed COUNT(fail_cnt_paf = %d, total_frame_cnt = %d, paf_valid = %d). Change "
         "AF Method to CONTRAST!!\n",
         "MaintenancePhaseAf", 9541, e->fail_cnt, e->total_frame_cnt, valid);
  const int32_t bv = Bv(cam);
  // Read before InitUserAfVariable, which refreshes the ROI type.
  const bool face_roi = get_g_roi_type(cam) == ROI_TYPE_FACE;
  // A face in enough light is not sent hunting with contrast. Returning true lets the scene change
  // stage run in this same frame, unlike the other exits below.
  if ((IsMovieMode(e->af_mode) && bv > 300 && face_roi) || (IsQc(e) && bv > 100 && face_roi)) {
    InitUserAfVariable(e);
    SetAfStage(e, AF_STAGE_SCENE_CHANGE_WAIT, 9550);
    return true;
  }
  if (e->flag_pd_retry == 1) {
    FinalPdError(e, "MaintenancePhaseAf", 9569);
    return false;
  }
  // Contrast has already been tried after phase, so falling back again would loop between the two;
  // the run waits for a new scene instead.
  if (e->p2c) {
    AF_LOG("[VRL_AF_NOTI] %s (line %d) PAF Start. But Phase Reli is too low. Change AF Stage to "
           "SceneStableChange!!\n",
           "MaintenancePhaseAf", 9581);
    InitUserAfVariable(e);
    SetAfStage(e, AF_STAGE_SCENE_CHANGE_WAIT, 9583);
    return false;
  }
  FallBackToContrast(e, 9590);
  return false;
}

bool MaintenanceHybridAf(_AfLibVariable* e) {
  const int cam = e->cam_id;
  // Once the hybrid scan is under way the failure and frame limits no longer apply.
  if (e->af_stage == AF_STAGE_HYBRID_SCAN || e->af_stage == AF_STAGE_HYBRID_READY_TO_CAPTURE) return true;
  const uint16_t valid = GetPafStatsValidity(cam);
  // The check for a non-negative count goes with the unsigned cast, which would turn a negative
  // count into a huge one.
  if (e->fail_cnt <= 3 && static_cast<uint32_t>(e->total_frame_cnt) < get_g_hybrid_total_frame_count_for_fps(cam) &&
      e->total_frame_cnt >= 0 && valid != 0) {
    if (e->af_stage != AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL) return true;
    const int32_t goal = e->curr_pd_goal_info.goal, rel = e->curr_pd_goal_info.reliability;
    if (rel >= 50 && GoalUsable(e, goal)) {
      const int moved = std::abs(CurrentLens(cam) - get_g_lens_position(cam, 1));
      const int jump = std::abs(goal - e->prev_pd_goal_info.goal);
      // A goal that leaps while the lens has hardly moved is not trusted unless its reliability is
      // 300 or more. With the lens going from 500 to 510 and the goal from 600 to 700 at
      // reliability 120, the frame is a failure. It needs frame 2, the first with a previous goal.
      if (e->total_frame_cnt >= 2 && moved <= 39 && jump >= 81 && rel <= 299) {
        ++e->fail_cnt;
        return false;
      }
      return true;
    }
    ++e->fail_cnt;
    AF_LOG("[VRL_AF_META] %s (line %d) HYBRID reli: %d, goal: %d, far_pos: %d, fail_cnt: %d\n", "MaintenanceHybridAf",
           9754, rel, goal, e->cal_data.far_code, e->fail_cnt);
    if (IsQc(e) && cam == 1) {
      const int lens = CurrentLens(e);
      const int edge = Hcaf(cam, 46);
      // At or past this edge the lens is pulled back to another table position so that the next
      // frames can deliver phase data. The frame still counts as failed.
      if (lens >= edge) {
        const int target = Hcaf(cam, 46 - 5);
        set_g_lens_position(cam, target, 9767);
        AF_LOG("[cam_id_%d] %s (line %d) LENS MOVING TO GET PD INFO. (%d --> %d)\n", cam, "MaintenanceHybridAf", 9768,
               lens, target);
      }
    }
    return false;
  }
  if (e->flag_pd_retry == 1) {
    FinalPdError(e, "MaintenanceHybridAf", 9720);
    return false;
  }
  FallBackToContrast(e, 9730);
  return false;
}

// r_min matters only in the coarse scan; in other stages the frame limit is the sole test. A
// negative count is treated as below the limit.
bool MaintenanceContrastAf(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const uint16_t valid = GetPafStatsValidity(cam);
  int32_t r_min;
  if (IsQc(e)) {
    r_min = valid == 1 ? 30 : 5;
  } else if (IsStillSingleMode(e->af_mode)) {
    r_min = cam == 0 ? 200 : 100;
  } else if (IsMovieMode(e->af_mode)) {
    r_min = cam == 1 ? 300 : (get_g_apex_data(0).bv < 0 ? 50 : 100);
  } else {
    r_min = 100;
  }
  const uint32_t limit = get_g_contrast_total_frame_count_for_fps(cam);
  if (e->total_frame_cnt < 0 || static_cast<uint32_t>(e->total_frame_cnt) < limit) {
    if (e->af_stage == AF_STAGE_CONTRAST_COARSE_SCAN && valid != 0 && e->curr_pd_goal_info.reliability >= r_min &&
        (e->g_first_pcaf_after_booting == 1 || e->c2p == 0)) {
      if (valid == 1 || valid == 2) return true;
      e->p2c = 1;
      InitUserAfVariable(e);
      return false;
    }
    return true;
  }
  // Out of frames: the error position is set before the stage change, and the count is zeroed so
  // the used-up budget does not carry over.
  e->contrast.err_pos = -Cdaf(cam, 20);
  AF_LOG("[VRL_AF_ERR] %s (line %d) Exceed MAX_TOTAL_FRAME_COUNT(%d)!! (err_pos = %d)\n", "MaintenanceContrastAf",
         9871, limit, e->contrast.err_pos);
  SetAfStage(e, AF_STAGE_ERROR_END, 9872);
  e->total_frame_cnt = 0;
  return false;
}

// False means the stage handler must not run in this frame. Stages outside a search save their
// statistics but do not count frames, so waiting does not consume a search budget.
bool MaintenanceAfMethod(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (WaitScanDirectionChange(e)) return false;
  if (!IsSearchStage(e->af_stage)) {
    SaveFrameStats(e);
    return true;
  }
  // Raised before saving because the count is the history index: the first search frame goes to
  // entry 1.
  ++e->total_frame_cnt;
  SaveFrameStats(e);
  if (IsStillSingleMode(e->af_mode)) {
    if (WaitBvStableForQcTouchZeroZeroPoint(e)) return false;
    // The wait above may leave the stage completed; the method limits then no longer matter and
    // the handler may run.
    if (e->af_stage == AF_STAGE_COMPLETED) return true;
  }
  // On camera 1 a saw-tooth phase goal ends the phase or hybrid attempt at once, without waiting
  // for the failure count.
  if (cam == 1 && CheckSawToothPafGoal(e)) {
    FallBackToContrast(e, 9460);
    return false;
  }
  switch (get_g_af_method(cam)) {
    case AF_METHOD_CONTRAST: return MaintenanceContrastAf(e);
    case AF_METHOD_HYBRID: return MaintenanceHybridAf(e);
    case AF_METHOD_PHASE: return MaintenancePhaseAf(e);
    default:
      set_g_af_method(cam, AF_METHOD_NONE, 9480);
      SetAfStage(e, AF_STAGE_IDLE, 9481);
      return false;
  }
}

// ---- dispatch and frame -------------------------------------------------------------

void RunAfStage(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (IsQc(e)) {
    const uint32_t* done = QcAfCompleteWord(cam);
    // A missing host word counts as not complete. Off QC the entry is left as it was.
    bAfComplete[Cam(e)] = (done && *done == 1) ? 1 : 0;
  }
  switch (e->af_stage) {
    case AF_STAGE_CONTRAST_COARSE_SCAN: AfStageContrastCoarseScan(e); break;
    case AF_STAGE_CONTRAST_READY_TO_CAPTURE:
      EmptyPrintf("[VRL_AF][cam_id_%d] %s\n", cam, "AfStageContrastReadyToCapture");
      // The lens target is the contrast goal plus the compensation offset, and the stage to enter
      // on arrival is passed along.
      MoveToGoalPositionSmoothly(e, GetContrastGoalPosition(e) + GetCompensatedOffsetPosition(cam), CurrentLens(e),
                                 AF_STAGE_COMPLETED);
      break;
    case AF_STAGE_CONTRAST_WOBBLING: AfStageContrastWobbling(e); break;
    case AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL: AfStageHybridFindTentativeGoal(e); break;
    case AF_STAGE_HYBRID_SCAN: AfStageHybridScan(e); break;
    case AF_STAGE_HYBRID_READY_TO_CAPTURE:
      EmptyPrintf("[VRL_AF][cam_id_%d] %s\n", cam, "AfStageHybridReadyToCapture");
      MoveToGoalPositionSmoothly(e, GetContrastGoalPosition(e) + GetCompensatedOffsetPosition(cam), CurrentLens(e),
                                 AF_STAGE_COMPLETED);
      break;
    case AF_STAGE_PHASE_FIND_GOAL: AfStagePhaseFindGoal(e); break;
    case AF_STAGE_PHASE_READY_TO_CAPTURE: AfStagePhaseReadyToCapture(e); break;
    case AF_STAGE_GYRO_STABLE_WAIT: AfStageGyroStableWait(e); break;
    case AF_STAGE_SCENE_CHANGE_WAIT: AfStageSceneChangeWait(e); break;
    case AF_STAGE_SCENE_STABLE_WAIT: AfStageSceneStableWait(e); break;
    case AF_STAGE_COMPLETED: AfStageComplete(e); break;
    case AF_STAGE_ERROR_END: AfStageErrorEnd(e); break;
    case AF_STAGE_READY_TO_AF: AfStageReadyToAf(e); break;
    default: break;
  }
}

namespace {

// Frame steps shared by AfExecute and the exported forms; true = end the frame.
bool FactorySkip(_AfLibVariable* e) {
  if (IsFactoryBinary(e->cam_id) != 1) return false;
  // Post-increment: old values 0 to 4 skip, so counting from 0 the first five calls end the frame.
  // Clearing fail_cnt keeps those frames from counting against the search.
  const int32_t old = e->factory_single_skip_cnt++;
  if (old > 4) return false;
  e->fail_cnt = 0;
  AF_LOG("[cam_id_%d] %s (line %d) [VRL_AF_FUNC] factory single skip %d \n", e->cam_id, "WaitFactorySingleAfDelay", 965,
         e->factory_single_skip_cnt);
  return true;
}

// Skips nine frames, counts 0 to 8. The tenth call resets the run's variables, so the search
// starts from values taken after the wait, and clears the flag.
bool FlashDelay(_AfLibVariable* e) {
  if (e->flag_flash_af != 1) return false;
  if (e->flash_delay_cnt < 9) {
    ++e->flash_delay_cnt;
    return true;
  }
  const int cam = e->cam_id;
  AF_LOG("[VRL_AF] Camera%d   FlashDelay  Flag %d   Cnt %d   FdNum%d   AeDone %d", cam, 1, e->flash_delay_cnt,
         FaceCount(cam), AeDone(cam));
  InitUserAfVariable(e);
  e->flag_flash_af = 0;
  e->flash_delay_cnt = 0;
  return false;
}

// The old value is tested: 2 skips this frame and leaves 1, and 1 lets the frame through.
bool RoiDelay(_AfLibVariable* e) { return e->delay_count_for_roi_setting-- >= 2; }

bool OnOffWait(_AfLibVariable* e) {
  if (e->onoff_change_count < 1) return false;
  --e->onoff_change_count;
  return true;
}

// In these states AfExecute leaves out the tracking box check.
bool DirectGyroTest(const _AfLibVariable* e) {
  const int s = e->af_stage;
  return e->af_mode == 7 || s == 5 || s == 6 || s == 9 || s == 20;
}

// Camera 1 is tested for shaking in five stages and camera 0 in two; other cameras are tested in
// every stage.
bool GyroTestedStage(const _AfLibVariable* e) {
  const int s = e->af_stage;
  if (e->cam_id == 1) return s == 5 || s == 6 || s == 12 || s == 13 || s == 20;
  if (e->cam_id == 0) return s == 12 || s == 13;
  return true;
}

}  // namespace

// One frame of AF. The steps run from cheap reasons to drop the frame to the stage handler, and
// the counters of a later step stand still while an earlier one ends the frame.
void AfExecute(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const bool qc = IsQc(e);
  if (qc) {
    // The flag is used up on the first frame either way. With reliability of 99 or less the run
    // first waits for a stable scene instead of trusting the current one.
    if (e->af_stage == AF_STAGE_SCENE_CHANGE_WAIT && e->flag_from_mf_to_af) {
      e->flag_from_mf_to_af = 0;
      if (get_g_pdaf_main_goal_info(cam).reliability <= 99) {
        SetAfStage(e, AF_STAGE_SCENE_STABLE_WAIT, 700);
        return;
      }
    } else {
      e->flag_from_mf_to_af = 0;
    }
    if (IsFactoryBinary(cam) == 1 && ApexBv(cam) <= -1501) {
      AF_LOG("AF Fail operation by BV under 1500. Current bv = %d \n", ApexBv(cam));
      // No return follows: unless a step below ends the frame or changes the stage, the error
      // stage is handled in this frame.
      SetAfStage(e, AF_STAGE_ERROR_END, 712);
    }
  }
  SetSlowMotionFlag(e);
  SetLumoraFlag(e);
  SetSuperNightFlag(e);

  if (IsSingleMode(e->af_mode)) {
    // The waits run one after another, since the first that returns true stops the rest. With all
    // three active that is 5 + 9 + 1 = 15 frames before the search.
    if (FactorySkip(e) || FlashDelay(e) || RoiDelay(e)) return;
    if (e->af_stage == AF_STAGE_IDLE) return;
  } else {
    if (e->af_mode == 4 && CheckDnpVideoTestCondition(e)) return;
    if (RoiDelay(e) || OnOffWait(e)) return;
    if (GetFdOnOffValidity(cam) == 1 && IsFactoryBinary(cam) == 0) {
      ++e->fd_frame_count;
      if (!CheckFdChangeIgnoreCondition(e) && !CheckFaceStable(e)) return;
    }
    // A moving box gets new windows and the frame ends, so no goal is judged on statistics of the
    // old windows.
    if (!DirectGyroTest(e) && !GyroMovedNow(cam) && !CheckTrackingRoiStable(e)) {
      SetAfRoi(e);
      return;
    }
    if (GyroTestedStage(e) && CheckGyroShaking(e)) return;
  }

  if (!MaintenanceAfMethod(e)) {
    EmptyPrintf("[VRL_AF_NOTI][cam_id_%d] %s (line %d) : Skip frame condition!!\n", cam, "AfExecute", 790);
    PrintContrastAfLog(e, false);
    return;
  }
  // Must stay ahead of UpdateDebugData and the handler, because it clears a goal that has no valid
  // statistics behind it.
  PrintContrastAfLog(e, false);
  // These two waiting stages add no entries, so a long wait does not fill the limited EXIF block.
  if (e->af_stage != AF_STAGE_GYRO_STABLE_WAIT && e->af_stage != AF_STAGE_SCENE_CHANGE_WAIT)
    UpdateDebugData(cam, static_cast<int16_t>(CurrentLens(e)), e->contrast.fv_main[Fi(e)],
                    e->curr_pd_goal_info.goal, e->curr_pd_goal_info.reliability, static_cast<uint8_t>(e->af_stage),
                    SelectedPhaseWindow(cam));
  RunAfStage(e);
}

// ---- exported forms of the frame's inline steps ----------------------------------------

int WaitFactorySingleAfDelay(_AfLibVariable* e) { return e && FactorySkip(e) ? 1 : 0; }
int WaitFlashAfDelay(_AfLibVariable* e) { return e && FlashDelay(e) ? 1 : 0; }
int WaitRoiSettingDelay(_AfLibVariable* e) { return e && RoiDelay(e) ? 1 : 0; }
int CheckAfStageIdle(_AfLibVariable* e) { return e && e->af_stage == AF_STAGE_IDLE ? 1 : 0; }
int DecreaseFdOnOffChangeCountWhileWaiting(_AfLibVariable* e, int /*flag*/) { return e && OnOffWait(e) ? 1 : 0; }
int CheckGyroShakeIgnoreCondition(_AfLibVariable* e) { return e && DirectGyroTest(e) ? 1 : 0; }
// Not a pure query: unless the gyro moved, it adds a sample to the tracking history and may move
// the reference.
int CheckTrackingRoiChangeIgnoreCondition(_AfLibVariable* e) {
  if (!e) return 0;
  return (GyroMovedNow(e->cam_id) || CheckTrackingRoiStable(e)) ? 1 : 0;
}
void SaveAfStatsToBuffer(_AfLibVariable* e) {
  if (e) SaveFrameStats(e);
}
