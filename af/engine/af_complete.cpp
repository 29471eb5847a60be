// End of an AF search: the completion (stage 14) and error-end (stage 15)
// handlers, the final statistics, the AF state to the host and the hand-over
// of a continuous AF to scene monitoring.
#include <cmath>
#include <cstdlib>

#include "af_internal.h"
#include "af_log.h"
#include "af_shared_logic.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

// Ends a search in one of two stage handlers that run again on later calls until they are done,
// holding their progress in file-level counters rather than on the stack. The completion handler
// may first restart the search for a moved face, then settles the lens, takes the final statistics
// over three passes, and reports focused or failed. The error handler picks one fallback position,
// drives there, holds, and reports failure. Both then record the final phase goal and face, log,
// and reset the AF method. That reset comes last because the earlier steps still read the method
// the search used.
int32_t g_af_move_lens_while_panning[kAfCameraCount];
int32_t g_final_pd_goal[kAfCameraCount] = {-1, -1};
int32_t g_final_pd_rel[kAfCameraCount] = {-1, -1};

namespace {



// Three frames of a completion: 2, 1, 0.
int32_t g_complete_countdown[kAfCameraCount] = {2, 2};
// Shared by both cameras: one extra completion pass of the Wrn tele camera,
// and the error position with its hold count.
int32_t g_tele_complete_delay;
// While set, g_error_pos is fixed and later calls of the error end reuse it. It is cleared when
// the error end finishes, so the next failure chooses a new position.
uint8_t g_error_pos_known;
int32_t g_error_pos;
// Calls still to be held at the error position once the move has ended: 2 and 1 are held, 0 lets
// the handler finish and reload 2.
int32_t g_error_hold = 2;

// A goal and mode of -1 mark the absence of a phase result; the remaining fields stay zero.
_AfPdafMainGoalInfoInAf NoGoal(int32_t reliability) {
  _AfPdafMainGoalInfoInAf g{};
  g.goal = -1;
  g.paf_mode = -1;
  g.reliability = reliability;
  return g;
}

void ClearEndFlags(_AfLibVariable* e) {
  const int c = Cam(e);
  g_keep_phase_roi[c] = 0;
  g_af_move_lens_while_panning[c] = 0;
  g_af_refocusing_from_gyro[c] = 0;
  set_g_flag_caf_init(e->cam_id, 0);
}

// Object distance of the wide camera's table against the Lumora limit.
bool TooCloseForLumora(const _AfLibVariable* e) {
  // The distance comes from camera 0's table whichever camera asks; only the limit differs.
  // Without a linked reference the answer is "not too close". The comparison is strict, so exactly
  // 20.0 on camera 0 still passes.
  const float* d = RefLinked(0) ? ObjectDistanceCmPtr(0) : nullptr;
  return d && *d < (e->cam_id == 0 ? 20.0f : 30.0f);
}

// Face centre against the AP window of the AF start (shrunk by a quarter per
// side in bright scenes); kept so the change is logged after the restart.
struct FaceWindowCheck {
  bool bright;
  int64_t cx, cy, x0, y0, x1, y1, dx, dy;
  _FaceData face;
};

// Fills k completely before it compares, so the caller may log it after a true result. The edges
// count as inside.
bool FaceLeftWindow(_AfLibVariable* e, int bv, FaceWindowCheck* k) {
  const _FaceData f = get_g_face_data(e->cam_id);
  const uint16_t* w = e->ap_roi_data.window[0];
  *k = {bv > 0, Centre(f.left, f.right), Centre(f.top, f.bottom), w[0], w[1], w[2], w[3], 0, 0, f};
  if (k->bright) {
    // A bright window from x 100 to 500 gives dx = 100, so a face centre from 200 to 400 still
    // counts as inside. When not bright, dx and dy stay 0 and the full window applies.
    k->dx = (k->x1 - k->x0) / 4;
    k->dy = (k->y1 - k->y0) / 4;
  }
  return !(k->x0 + k->dx <= k->cx && k->cx <= k->x1 - k->dx && k->y0 + k->dy <= k->cy && k->cy <= k->y1 - k->dy);
}

void LogFaceChange(int cam, const FaceWindowCheck& k) {
  if (!k.bright) {
    AF_LOG("[VRL_AF_META][cam_id_%d] %s (line %d) : Face was changed. GOTO AF_STAGE_READY_TO_AF\n", cam,
           "AfStageComplete", 40030);
    return;
  }
  const auto i = [](int64_t v) { return static_cast<int>(v); };
  AF_LOG("[VRL_AF_META][cam_id_%d] %s (line %d) : Face was changed. GOTO AF_STAGE_READY_TO_AF. "
         "first_with_delta(%d %d %d %d) delta_x/y(%d, %d) curr(%d %d %d %d) center(%d %d)\n",
         cam, "AfStageComplete", 40036, i(k.x0 + k.dx), i(k.y0 + k.dy), i(k.x1 - k.dx), i(k.y1 - k.dy), i(k.dx),
         i(k.dy), static_cast<int>(k.face.left), static_cast<int>(k.face.top), static_cast<int>(k.face.right),
         static_cast<int>(k.face.bottom), i(k.cx), i(k.cy));
}

void LogFinalPosition(_AfLibVariable* e, int32_t final_pos) {
  const int cam = e->cam_id;
  const _CalData cal = get_g_cal_data(cam);
  AF_LOG("[cam_id_%d] %s (line %d). Final Lens position %d. J4(0x%X). mode(%d). sensor(%d x %d). touch(%d x %d ). "
         "cal(far(%d) - mid(%d) - near(%d)\n",
         cam, "AfStageComplete", 40100, final_pos, g_af_version, e->af_mode, CropWidth(cam), CropHeight(cam),
         TouchX(cam), TouchY(cam), cal.far_code, cal.middle, cal.near_code);
}

}  // namespace

// ---- stage 14 --------------------------------------------------------------------

void AfStageComplete(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int c = Cam(e);
  const int bv = Bv(cam);
  FaceWindowCheck face_check;
  // Tested only at countdown 2, before any final statistics are taken, so a restart does not leave
  // the countdown half way. The order of the conditions matters: FaceLeftWindow comes last and is
  // what fills face_check, which is read only inside this branch.
  if (g_complete_countdown[c] == 2 && bv > -1000 && get_g_roi_type(cam) == ROI_TYPE_FACE && FacePresent(cam) &&
      !IsSingleMode(e->af_mode) && FaceLeftWindow(e, bv, &face_check)) {
    InitUserAfVariable(e);
    e->start_fd_caf_flag = get_g_face_data(cam).flag != 0 ? 1 : 0;
    SetAfRoi(e);
    SetAfStage(e, AF_STAGE_READY_TO_AF, 40040);
    UpdateAfStatus(cam, AF_STATE_SCENE_CHANGING);
    LogFaceChange(cam, face_check);
    return;
  }
  const int L = CurrentLens(e);
  // Only a contrast search has a goal of its own here; other methods end where the lens stands. A
  // goal below 1 also falls back to the current lens position.
  int32_t final_pos = get_g_af_method(cam) == AF_METHOD_CONTRAST ? GetContrastGoalPosition(e) : L;
  if (final_pos < 1) final_pos = L;
  ClearEndFlags(e);
  // Movie modes wait here until total_frame_cnt reaches 4; a count of 0 costs four calls. The
  // countdown does not advance meanwhile.
  if (IsMovieMode(e->af_mode) && e->total_frame_cnt <= 3) {
    ++e->total_frame_cnt;
    return;
  }
  ResetFlagAndCountAfterAfFinish(e);
  // The end face must be stored before CheckFdChangeDuringAF, which compares it with the face
  // stored at the start.
  set_g_face_debug_data(cam, FD_DEBUG_AF_END, get_g_face_data(cam));
  if (CheckFdChangeDuringAF(e)) return;
  e->phase_restart_cnt = 0;
  // In movie modes the countdown advances only on calls where the move reports that it is done, so
  // no statistics are saved before that.
  if (IsMovieMode(e->af_mode) && !MoveToGoalPositionSmoothly(e, final_pos, L, AF_STAGE_COMPLETED)) return;
  switch (g_complete_countdown[c]) {
    case 2:
      SaveFinalContrastStat(e);
      g_complete_countdown[c] = 1;
      return;
    case 1:
      // The second pass replaces the final focus values with those of the current frame; the rest
      // of the completion waits for the third pass.
      e->final_fv_main = e->contrast.fv_main[Fi(e)];
      e->final_fv_sub = e->contrast.fv_sub[Fi(e)];
      g_complete_countdown[c] = 0;
      return;
    // Reloaded before the work below, so every later return leaves the countdown ready for a full
    // new completion.
    default: g_complete_countdown[c] = 2; break;
  }
  ++e->complete_count;
  if (cam == 1) SaveTelePositionFromFocusedWide(e);
  bool report_done = false;
  if (e->flag_lumora && TooCloseForLumora(e)) {
    AF_LOG("[VRL_AF_NOTI][cam_id_%d] bokeh_tele status %d to fail, distance(x1000) %d", cam, GetAfStatus(cam),
           afshared::SaturateToInt<int32_t>(static_cast<double>(*ObjectDistanceCmPtr(0)) * 1000.0));
    if (IsSingleMode(e->af_mode)) {
      UpdateAfStatus(cam, AF_STATE_SAF_FAILED);
      SetAfStage(e, AF_STAGE_IDLE, 40120);
    } else {
      UpdateAfStatus(cam, AF_STATE_CAF_FAILED);
    }
    // The failure has been reported, so the focused status below must not overwrite it. A
    // continuous AF still goes on to scene monitoring.
    report_done = true;
  }
  if (!report_done && IsSingleMode(e->af_mode)) {
    UpdateAfStatus(cam, AF_STATE_SAF_FOCUSED);
    SetAfStage(e, AF_STAGE_IDLE, 40128);
    CheckEffectivePhaseResultAfterContrastAf(e);
  } else {
    if (!report_done) {
      if (IsWrn(e) && cam == 1) {
        // The countdown is already back at 2, so this return makes the whole three-pass sequence
        // run once more before focus is reported. The second time the delay is 1 and is cleared.
        if (g_tele_complete_delay == 0) {
          g_tele_complete_delay = 1;
          return;
        }
        g_tele_complete_delay = 0;
      }
      UpdateAfStatus(cam, AF_STATE_CAF_FOCUSED);
      set_g_last_cdaf_fv(cam, e->contrast.fv_main[Fi(e)], e->contrast.fv_sub[Fi(e)]);
    }
    ClearSceneChangeFlag(cam);
  }
  LogFinalPosition(e, final_pos);
  const int method = get_g_af_method(cam);
  // Only a phase or hybrid search hands on its phase goal. After a contrast search the records get
  // -1, so an old phase goal is not taken for the focused position.
  const _AfPdafMainGoalInfoInAf focused =
      (method == AF_METHOD_PHASE || method == AF_METHOD_HYBRID) ? get_g_pdaf_main_goal_info(cam) : NoGoal(-1);
  SetFinalPhaseGoalInfoInFocusedLensPosition(cam, focused);
  g_final_pd_goal[c] = focused.goal;
  g_final_pd_rel[c] = focused.reliability;
  g_af_set_direction_for_pseudo_phase_af[c] = 0;
  SetInitialCafDoneFlag(e);
  set_g_paf_single_win_idx(cam, get_g_pdaf_main_goal_info(cam).selected_window_num);
  SaveFinalFdInfo(e);
  if (!IsSingleMode(e->af_mode)) {
    e->scene_change_cnt = 0;
    e->scene_state = 0;
    e->scene_stable_cnt[0] = e->scene_stable_cnt[1] = 0;
    SetAfStage(e, AF_STAGE_SCENE_CHANGE_WAIT, 40160);
  }
  LogPrintAfResult(e);
  ResetAfMethodAfterAfFInish(e);
}

// ---- stage 15 ----------------------------------------------------------------------

int32_t DeterminErrorEndPosition(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int L = CurrentLens(e);
  int32_t p;
  if (FacePresent(cam)) {
    if (IsQc(cam)) {
      p = GetFaceEstimatedDistanceFromSize(cam);
    } else {
      p = Cdaf(cam, 22);
      if (cam == 0) return p <= 0 ? L : p;
    }
  } else {
    const int32_t req = e->contrast.err_pos;
    // A request of 2 keeps the lens in place, other values from 0 up take a table entry, and a
    // negative one carries the position itself: -300 means 300. INT32_MIN cannot be negated in 32
    // bits, hence the fixed 511.
    if (req == 2) p = L;
    else if (req >= 0) p = Cdaf(cam, CheckLumoraMode(cam) ? 23 : 20);
    else p = req == INT32_MIN ? 511 : -req;
  }
  // In bright scenes camera 1 uses this entry instead, whatever the face or the request gave.
  if (cam == 1 && get_g_apex_data(1).bv >= 1001) p = Cdaf(1, 18);
  return p <= 0 ? L : p;
}

void AfStageErrorEnd(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int c = Cam(e);
  ClearEndFlags(e);
  ResetFlagAndCountAfterAfFinish(e);
  set_g_face_debug_data(cam, FD_DEBUG_AF_END, get_g_face_data(cam));
  e->phase_restart_cnt = 0;
  // Chosen once per failure. The choice can depend on the current lens position, which changes
  // during the move, so choosing again on each call could shift the target.
  if (!g_error_pos_known) {
    g_error_pos = DeterminErrorEndPosition(e);
    g_error_pos_known = 1;
    AF_LOG("[cam_id_%d] %s (line %d). Error pos %d\n", cam, "AfStageErrorEnd", 40210, g_error_pos);
  }
  if (cam == 1) e->tele_pos_from_wide = 0;
  if (!MoveToGoalPositionSmoothly(e, g_error_pos, CurrentLens(e), AF_STAGE_SCENE_CHANGE_WAIT)) return;
  if (g_error_hold > 0) {
    // The move was given AF_STAGE_SCENE_CHANGE_WAIT as its stage, so error end is set again for as
    // long as the hold lasts.
    SetAfStage(e, AF_STAGE_ERROR_END, 40220);
    --g_error_hold;
    return;
  }
  g_error_pos_known = 0;
  g_error_hold = 2;
  g_error_pos = Cdaf(cam, 20);
  e->flag_pd_final_error = 0;
  SetFinalPhaseGoalInfoInFocusedLensPosition(cam, NoGoal(-1));
  g_af_set_direction_for_pseudo_phase_af[c] = 0;
  g_final_pd_goal[c] = -1;
  g_final_pd_rel[c] = -1;
  InitSceneChangeVariable(e);
  SaveFinalContrastStat(e);
  SaveFinalFdInfo(e);
  if (IsSingleMode(e->af_mode)) {
    UpdateAfStatus(cam, AF_STATE_SAF_FAILED);
    SetAfStage(e, AF_STAGE_IDLE, 40240);
    e->c2p = 0;
  } else {
    UpdateAfStatus(cam, AF_STATE_CAF_FAILED);
  }
  ClearSceneChangeFlag(cam);
  SetInitialCafDoneFlag(e);
  set_g_paf_single_win_idx(cam, get_g_pdaf_main_goal_info(cam).selected_window_num);
  LogPrintAfResult(e);
  ResetAfMethodAfterAfFInish(e);
}

// ---- helpers ---------------------------------------------------------------------------

void SaveFinalContrastStat(_AfLibVariable* e) {
  const int cam = e->cam_id;
  afshared::SaveFinalStats(*e, Bv(cam), get_g_pdaf_main_goal_info(cam), kAfFrameHistory);
  if (e->flag_slow_motion) set_g_curr_cdaf_fv(cam, e->final_fv_main, e->final_fv_sub);
}

void SaveFinalFdInfo(_AfLibVariable* e) {
  const _FaceData f = get_g_face_data(e->cam_id);
  int32_t* out = e->face_check.final_face;
  if (f.flag != 1) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  // The subtraction is done in 64 bits so that extreme edges cannot overflow. The three values are
  // width, centre x and centre y; all are 0 when the face flag is not 1.
  out[0] = static_cast<int32_t>(static_cast<int64_t>(f.right) - f.left);
  out[1] = static_cast<int32_t>(Centre(f.left, f.right));
  out[2] = static_cast<int32_t>(Centre(f.top, f.bottom));
}

void SaveTelePositionFromFocusedWide(_AfLibVariable* e) {
  if (e->cam_id != 1) return;
  const uint16_t* hint = RefLinked(0) ? PeerLensHintPtr(0) : nullptr;
  if (IsValidSubCamAf2UsingMainCamPos(1, get_g_common_pdaf_2pd_param(1).selected_window_num_pdaf, 10000) == 1 &&
      hint) {
    const int16_t v = static_cast<int16_t>(*hint);
    // On the Wrn device the hint is halved, so 300 becomes 150. The value is taken as signed
    // 16-bit before that.
    e->tele_pos_from_wide = IsWrn(1) ? v / 2 : v;
  } else {
    e->tele_pos_from_wide = 0;
  }
}

bool CheckFdChangeDuringAF(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (cam != 0 || GetPafStatsValidity(cam) == 0 || get_g_af_method(cam) != AF_METHOD_PHASE || !FacePresent(cam) ||
      e->phase_restart_cnt != 0)
    return false;
  // Set before the comparison to allow one restart. If the face has not moved, the caller zeroes
  // it again; if it has, the caller returns before doing so.
  e->phase_restart_cnt = 1;
  if (!afshared::FaceMoveDuringAf(get_g_face_debug_data(cam, FD_DEBUG_AF_START),
                                  get_g_face_debug_data(cam, FD_DEBUG_AF_END))
           .moved)
    return false;
  InitUserAfVariable(e);
  set_g_af_method(cam, AF_METHOD_PHASE, 40320);
  SetAfStage(e, AF_STAGE_PHASE_FIND_GOAL, 40321);
  return true;
}

// Runs before the completion reads the method. With valid phase statistics, a reliability of at
// least 30 and p2c set, it switches the method back to phase or hybrid, so the completion then
// records the phase goal although contrast finished the search.
void CheckEffectivePhaseResultAfterContrastAf(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const uint16_t pd = GetPafStatsValidity(cam);
  if (pd == 0 || get_g_pdaf_main_goal_info(cam).reliability <= 29 || !e->p2c) return;
  if (pd == 2) set_g_af_method(cam, AF_METHOD_HYBRID, 40330);
  else if (pd == 1) set_g_af_method(cam, AF_METHOD_PHASE, 40331);
  e->c2p = 0;
}

void ResetFlagAndCountAfterAfFinish(_AfLibVariable* e) {
  if (e) afshared::ResetAfFinishFields(*e, e->af_stage == AF_STAGE_COMPLETED);
}

void ResetAfMethodAfterAfFInish(_AfLibVariable* e) {
  if (!e) return;
  switch (GetPafStatsValidity(e->cam_id)) {
    case 2: set_g_af_method(e->cam_id, AF_METHOD_HYBRID, 40350); break;
    case 1: set_g_af_method(e->cam_id, AF_METHOD_PHASE, 40351); break;
    default: break;
  }
  e->c2p = 0;
}

void SetInitialCafDoneFlag(_AfLibVariable* e) {
  if (e && get_g_flag_caf_init(e->cam_id) == 1) set_g_flag_caf_init(e->cam_id, 0);
}

// Returns 1 and 0 in turn for camera 1 of the Wrn device. It shares its counter with
// AfStageComplete, so using both in one completion would consume each other's extra pass.
int WaitDelayForTeleFinalStatStable(_AfLibVariable* e) {
  if (!e || !IsWrn(e) || e->cam_id != 1) return 0;
  if (g_tele_complete_delay < 1) {
    ++g_tele_complete_delay;
    return 1;
  }
  g_tele_complete_delay = 0;
  return 0;
}

void SetInfoAfComplete(int cam, int value, int) {
  if (ValidCam(cam)) bAfComplete[cam] = static_cast<uint32_t>(value);
}

int GetInfoAfComplete(int cam) { return ValidCam(cam) ? static_cast<int>(bAfComplete[cam]) : 0; }

int CheckPhaseOneMoreAfterCdafOnWide(_AfLibVariable* e) {
  if (!e) return 0;
  const int cam = e->cam_id;
  if (Bv(cam) > -101 || get_g_af_method(cam) != AF_METHOD_CONTRAST) return 0;
  const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(cam);
  // Needs a reliability of at least 201 and a gap of at least 11: with the lens at 300, a goal of
  // 311 qualifies and 310 does not. Only the method is changed here; the stage is left to the
  // caller.
  if (GetPafStatsValidity(cam) == 0 || g.reliability < 201 || std::abs(CurrentLens(e) - g.goal) < 11) return 0;
  InitUserAfVariable(e);
  set_g_af_method(cam, AF_METHOD_PHASE, 40400);
  return 1;
}

int CheckTooCloseObjectOnTeleLumora(_AfLibVariable* e) {
  return e && e->flag_lumora && TooCloseForLumora(e) ? 1 : 0;
}

int CheckNeedToRestartAfterErrorEnd(_AfLibVariable*, int) { return 0; }
int CheckNeedToRestartAfterErrorEndForDxOTele(_AfLibVariable*) { return 0; }
