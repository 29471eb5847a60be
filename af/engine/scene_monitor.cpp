// Monitoring stages of a continuous AF: the scene-change wait (12) watches a
// focused scene for a reason to refocus, the scene-stable wait (13) waits for
// a changed scene to settle before a new search, the gyro-stable wait (11)
// waits for a still camera, and ready-to-AF (20) starts the method's search.
#include <cstdlib>

#include "af_internal.h"
#include "af_log.h"
#include "af_shared_logic.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

namespace {

// Runs the waiting stages of continuous AF and starts the search of the current method. Each stage
// function refreshes the scene verdict or gyro state and then hands over to a handler for the
// contrast, hybrid or phase method. In stages 12 and 13 a handler returns true when it has dealt
// with the frame, often by changing stage or restarting the count; otherwise the stage function
// advances scene_change_cnt. Handlers share that count, scene_stable_cnt and the per-camera
// verdict with CheckSceneStability, so a path that leaves a stage has to leave these ready for the
// next one.
_AfPdafMainGoalInfoInAf Live(int cam) { return get_g_pdaf_main_goal_info(cam); }
// Returns a reference into the shared result array, so a handler can cancel a verdict by writing
// SCENE_STABLE; the tele camera also reads the wide camera's entry.
uint32_t& Reason(const _AfLibVariable* e) { return g_bv_fv_stable_check_result[Cam(e)]; }

// Moon counter (both cameras), the gyro-wait goal per camera, the hybrid goal
// ring per camera, and the window and FV of the phase change test's last frame.
int32_t g_moon_count;
// Written only on frames where the gyro is not yet stable, so once it settles this still holds the
// goal of the last moving frame.
int32_t g_gyro_wait_goal[kAfCameraCount];
int32_t g_hybrid_goal_ring[kAfCameraCount][4];
uint8_t g_phase_saved_window;
uint64_t g_phase_saved_fv;

// Wraps from 104 to 5, not to 0: a count of 4 would make CheckSceneStability replace the
// reference, and lower counts would suspend its tests.
void NextSceneCount(_AfLibVariable* e) { e->scene_change_cnt = e->scene_change_cnt == 104 ? 5 : e->scene_change_cnt + 1; }

// Restarts monitoring as if the scene were newly focused: the history has to fill again before a
// change can be reported, and scene_state leaves the value 1 set by the scene-stable wait.
void ClearSceneWait(_AfLibVariable* e) {
  e->scene_change_cnt = 0;
  e->scene_state = 0;
  e->scene_stable_cnt[0] = 0;
}

void Refocus(_AfLibVariable* e, _AfStage stage, int line) {
  InitUserAfVariable(e);
  SetAfStage(e, stage, line);
  RaiseSceneChangeFlag(e->cam_id);
}

// Sends stage 12 to the scene-stable wait.
void ToStableWait(_AfLibVariable* e, bool delay, int line) {
  InitUserAfVariable(e);
  SetAfStage(e, AF_STAGE_SCENE_STABLE_WAIT, line);
  e->scene_change_cnt = 0;
  // Stage 12 consumes the flag when it is entered again, giving up one frame before monitoring
  // resumes.
  if (delay) e->scene_change_delay_flag = 1;
}

// The tele camera works on its own unless the platform's camera state says
// the wide camera leads.
bool TeleIndependent(const _AfLibVariable* e) {
  if (IsWrn(e)) return !(RefLinked(0) && TeleCameraState(1) == 0);
  if (IsQc(e)) return !(RefLinked(0) && WideCameraState(0) == 1);
  return true;
}

// Consumes the flag, so it returns true once per request. For a hybrid or phase method without p2c
// the flag stays set.
bool DelayStep(_AfLibVariable* e, _AfMethod m) {
  if (e->scene_change_delay_flag != 1 || !(m == AF_METHOD_CONTRAST || e->p2c)) return false;
  e->scene_change_delay_flag = 0;
  return true;
}

// start_fd_caf_flag records whether a face was present when the AF began, so either gaining or
// losing one since then counts as a change.
bool FdOnOffChanged(const _AfLibVariable* e) {
  const bool face = FacePresent(e->cam_id);
  return (!e->start_fd_caf_flag && face) || (e->start_fd_caf_flag && !face);
}

// The caller chooses which camera state counts, one value per platform. With 0 and 1 it is true
// exactly when TeleIndependent is false for the tele camera.
bool TeleLongShaking(const _AfLibVariable* e, int wrn_tele_state, int qc_wide_state) {
  if (e->cam_id != 1 || !RefLinked(0)) return false;
  if (IsWrn(e)) return TeleCameraState(1) == wrn_tele_state;
  if (IsQc(e)) return WideCameraState(0) == qc_wide_state;
  return false;
}

}  // namespace

// ---- stage 12 -------------------------------------------------------------------

bool CheckSceneChangeForContrast(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (IsMovieMode(e->af_mode) && !e->flag_slow_motion && e->flag_movie_af == 1) Reason(e) = SCENE_STABLE;
  // Losing the face the AF started with is enough by itself, without waiting for the history to
  // fill or for a reason.
  if (e->start_fd_caf_flag && !FacePresent(cam)) {
    ToStableWait(e, cam == 1, 50010);
    return true;
  }
  const uint32_t reason = Reason(e);
  if (e->scene_change_cnt > 3 && reason != SCENE_STABLE) {
    // At a button zoom ratio of 5 or more only an FV change gets through; other reasons are
    // cancelled and monitoring goes on.
    if (GetButtonZoomRatio(cam) >= 5 && reason != SCENE_CHANGE_FV) {
      Reason(e) = SCENE_STABLE;
      return false;
    }
    EmptyPrintf("[VRL_AF][cam_id_%d] %s (line %d) scene change reason %d\n", cam,
           "CheckSceneChangeForContrast", 50020, reason);
    ToStableWait(e, cam == 1, 50020);
    return true;
  }
  // With a stable scene, the wide camera can still leave contrast AF: a goal with reliability
  // above 300 that is more than 5 codes from the lens, in window 118, switches to the phase method
  // and skips the scene-stable wait.
  if (e->scene_change_cnt > 3 && cam == 0 && GetPafStatsValidity(cam) != 0) {
    const _AfPdafMainGoalInfoInAf g = Live(cam);
    if (g.reliability > 300 && std::abs(CurrentLens(e) - g.goal) > 5 &&
        get_g_common_pdaf_2pd_param(cam).selected_window_num_pdaf == 118) {
      InitUserAfVariable(e);
      e->c2p = 0;
      set_g_af_method(cam, AF_METHOD_PHASE, 50030);
      SetAfStage(e, AF_STAGE_PHASE_FIND_GOAL, 50030);
      RaiseSceneChangeFlag(cam);
      return true;
    }
  }
  return false;
}

// Tries the PD goal first, which restarts the hybrid search at once, and falls back to the BV and
// FV verdict, which goes through the scene-stable wait.
bool CheckSceneChangeForHybrid(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int c = Cam(e);
  if (Bv(cam) >= -699 && BacklitValue(cam) != 1) {
    const _AfPdafMainGoalInfoInAf g = Live(cam);
    int32_t* ring = g_hybrid_goal_ring[c];
    // The first four frames write their own entries, after which the ring shifts. Until it is
    // refilled, the mean still includes goals from the previous monitoring period.
    if (e->scene_change_cnt < 4) {
      ring[e->scene_change_cnt < 0 ? 0 : e->scene_change_cnt] = g.goal;
    } else {
      for (int i = 0; i < 3; ++i) ring[i] = ring[i + 1];
      ring[3] = g.goal;
    }
    // The sum is taken in 64 bits so four large goals cannot overflow; 200, 204, 208 and 212 give
    // 206.
    const int32_t a = static_cast<int32_t>((static_cast<int64_t>(ring[0]) + ring[1] + ring[2] + ring[3]) / 4);
    const int slot = GetEflIndex(cam, a, 2);
    const int m = get_g_af_method(cam);
    bool changed = true;
    if (m == AF_METHOD_HYBRID || m == AF_METHOD_PHASE) {
      const _AfPdafMainGoalInfoInAf f = GetFinalPhaseGoalInfoInFocusedLensPosition(cam);
      // The averaged goal must be more than 2 slots from the goal recorded at focus. Two negative
      // values mean there is no record, and that counts as unchanged.
      changed = !(f.goal < 0 && f.reliability < 0) && std::abs(slot - GetEflIndex(cam, f.goal, 2)) > 2;
    }
    // Early on, in bright light, the tele camera skips the slot comparison, though
    // CheckPhaseChange must still agree.
    if (cam == 1 && e->complete_count <= 1 && Bv(1) >= 201) changed = true;
    if (changed && CheckPhaseChange(cam, CurrentLens(e), g.goal, g.reliability, g.paf_mode)) {
      InitUserAfVariable(e);
      set_g_af_method(cam, AF_METHOD_HYBRID, 50110);
      SetAfStage(e, AF_STAGE_READY_TO_AF, 50110);
      RaiseSceneChangeFlag(cam);
      e->scene_change_cnt = 0;
      return true;
    }
  }
  if (e->scene_change_cnt > 3 && Reason(e) != SCENE_STABLE) {
    // On this platform a BV change alone does not restart a hybrid AF.
    if (IsQc(e) && Reason(e) == SCENE_CHANGE_BV) {
      Reason(e) = SCENE_STABLE;
      return false;
    }
    ToStableWait(e, true, 50120);
    return true;
  }
  return false;
}

bool CheckSceneChangeForPhase(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (IsMovieMode(e->af_mode) && !e->flag_slow_motion && e->flag_movie_af == 1) Reason(e) = SCENE_STABLE;
  // Counts consecutive frames with a reason; a single stable frame sets it back to 0.
  e->scene_stable_cnt[0] = Reason(e) > 0 ? e->scene_stable_cnt[0] + 1 : 0;
  const int32_t mw = get_g_flag_multi_window_mode(cam);
  if (mw != e->saved_multi_window_mode) {
    e->saved_multi_window_mode = mw;
    Refocus(e, AF_STAGE_PHASE_FIND_GOAL, 50210);
    e->scene_change_cnt = e->scene_stable_cnt[0] = 0;
    return true;
  }
  const _AfPdafMainGoalInfoInAf g = Live(cam);
  const uint8_t window = get_g_common_pdaf_2pd_param(cam).selected_window_num_pdaf;
  const uint64_t fv = get_g_curr_cdaf_fv(cam, 0);
  if (CheckPhaseChange(cam, CurrentLens(e), g.goal, g.reliability, g.paf_mode)) {
    // In bright light, a goal that jumps along with the selected window while FV stays within 20
    // percent is put down to the window switch. With a saved FV of 1000, values from 801 to 1199
    // skip the refocus, and the new window becomes the one to compare with.
    if (Bv(cam) >= 701 && window != g_phase_saved_window && fv > 0.8 * static_cast<double>(g_phase_saved_fv) &&
        fv < 1.2 * static_cast<double>(g_phase_saved_fv)) {
      g_phase_saved_window = window;
      g_phase_saved_fv = fv;
      return false;
    }
    Refocus(e, AF_STAGE_PHASE_FIND_GOAL, 50220);
    e->scene_change_cnt = e->scene_stable_cnt[0] = 0;
    return true;
  }
  // Six frames in a row with a reason but a reliability of 29 or less show that phase detection
  // cannot resolve the scene, so the contrast method takes over and p2c records the switch.
  if (e->scene_stable_cnt[0] >= 6 && Reason(e) != SCENE_STABLE && g.reliability <= 29 && !e->p2c) {
    set_g_af_method(cam, AF_METHOD_CONTRAST, 50230);
    e->p2c = 1;
    Refocus(e, AF_STAGE_SCENE_STABLE_WAIT, 50230);
    e->scene_change_cnt = e->scene_stable_cnt[0] = 0;
    return true;
  }
  g_phase_saved_window = window;
  g_phase_saved_fv = fv;
  return false;
}

void AfStageSceneChangeWait(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const _AfMethod m = get_g_af_method(cam);
  if (get_g_flag_caf_init(cam) == 1) UpdateAfStatus(cam, AF_STATE_CAF_FOCUSED);
  g_keep_phase_roi[Cam(e)] = 0;
  if (IsWrn(e) && IsMovieMode(e->af_mode) && !FacePresent(cam)) PreMoveBeforeRealHybridAf(e, 0);
  // Returning here keeps the frame out of the history, because CheckSceneStability has not run
  // yet.
  if (e->scene_change_delay_flag == 1) {
    // A hybrid record keeps the flag until the contrast method (or p2c) clears it.
    if (DelayStep(e, m)) return;
  }
  // While a face is present these methods ignore scene changes, and the count does not advance
  // either.
  if (IsWrn(e) && (m == AF_METHOD_CONTRAST || m == AF_METHOD_HYBRID) && FacePresent(cam)) return;
  if (cam == 0 && CheckRefocusingInPhaseStableCondition(0) == 1) {
    InitUserAfVariable(e);
    SetAfStage(e, AF_STAGE_PHASE_FIND_GOAL, 50300);
    return;
  }
  const int32_t reason = CheckSceneStability(e);
  // In a bright movie, an independent tele camera does not act on these two reasons while the wide
  // camera still sees a stable scene. The early return leaves the count where it was.
  if (cam == 1 && TeleIndependent(e) && IsMovieMode(e->af_mode) && (reason == 1 || reason == 3) &&
      g_bv_fv_stable_check_result[0] == 0 && Bv(1) > 0)
    return;
  if (reason == SCENE_CHANGE_GYRO) {
    if (cam == 1) {
      e->tele_gyro_shake_flag = 1;
      e->tele_gyro_shake_cnt = 0;
    }
    SetAfStage(e, AF_STAGE_GYRO_STABLE_WAIT, 50310);
    return;
  }
  if (cam == 1) {
    if (MoonLevel(1) >= 129) {
      // One frame at level 129 or more is tolerated; from the second in a row the tele camera
      // holds its focus until the level drops.
      if (++g_moon_count > 1) return;
    } else {
      g_moon_count = 0;
    }
  }
  bool done = false;
  // A wide camera that fell back from phase to contrast keeps using the contrast handler while p2c
  // is set, whatever method is current.
  if (m == AF_METHOD_CONTRAST || (cam == 0 && e->p2c)) {
    done = CheckSceneChangeForContrast(e);
  } else if (m == AF_METHOD_HYBRID || m == AF_METHOD_PHASE) {
    if (cam == 1 && TeleIndependent(e) && IsMovieMode(e->af_mode) && Bv(1) >= 1 && g_bv_fv_stable_check_result[0] == 0)
      return;
    done = m == AF_METHOD_HYBRID ? CheckSceneChangeForHybrid(e) : CheckSceneChangeForPhase(e);
  }
  if (done) return;
  NextSceneCount(e);
}

// ---- stage 13 -------------------------------------------------------------------

bool CheckSceneStableForContrastPreview(_AfLibVariable* e) {
  // The first continuous AF skips the wait, as there is no earlier focus to protect.
  if (get_g_flag_caf_init(e->cam_id) == 1) {
    SetAfStage(e, AF_STAGE_READY_TO_AF, 51010);
    RaiseSceneChangeFlag(e->cam_id);
    return true;
  }
  // CheckSceneStability reports SCENE_STABLE until the count passes 4, so a wait entered with a
  // count of 0 ends on its fifth frame.
  if (e->scene_change_cnt >= 4 && Reason(e) == SCENE_STABLE) {
    Refocus(e, AF_STAGE_CONTRAST_WOBBLING, 51020);
    return true;
  }
  return false;
}

bool CheckSceneStableForPhasePreview(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (get_g_flag_caf_init(cam) == 1) {
    SetAfStage(e, AF_STAGE_PHASE_FIND_GOAL, 51110);
    RaiseSceneChangeFlag(cam);
    return true;
  }
  const int32_t goal = Live(cam).goal;
  // Three close pairs of frames are needed, not necessarily in a row, because a jump does not
  // reset the counter. After a distant first value, goals 200, 205, 260, 262 and 265 finish on the
  // last one.
  if (std::abs(goal - e->pre_goal) < 10) ++e->scene_change_stable_wait_counter;
  if (e->scene_change_stable_wait_counter < 3) {
    e->pre_goal = goal;
    return false;
  }
  Refocus(e, AF_STAGE_PHASE_FIND_GOAL, 51120);
  e->scene_change_stable_wait_counter = 0;
  return true;
}

bool CheckSceneStableForHybridPreview(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const _AfPdafMainGoalInfoInAf g = Live(cam);
  // Number of matching goal pairs required before the search may start. A tripod, or on Wrn a lens
  // already within 20 codes of the goal, needs none, but the gyro must still be stable.
  int n = g_flag_tripod[Cam(e)] == 1 ? 0 : 2;
  if (IsWrn(e)) {
    PreMoveBeforeRealHybridAf(e, 0);
    if (std::abs(g.goal - CurrentLens(e)) <= 20) n = 0;
  }
  if (get_g_flag_caf_init(cam) == 1) {
    SetAfStage(e, AF_STAGE_READY_TO_AF, 51210);
    RaiseSceneChangeFlag(cam);
    return true;
  }
  // The first tele frame only stores a goal to compare with. Setting the count to 1 here and
  // returning true keeps this from repeating; on a tripod the frame carries on and matches itself.
  if (cam == 1 && e->scene_change_cnt == 0) {
    e->pre_goal = g.goal;
    e->scene_change_cnt = 1;
    if (g_flag_tripod[1] != 1) return true;
  }
  if (std::abs(g.goal - e->pre_goal) < 15) ++e->scene_change_stable_wait_counter;
  const bool still = CheckGyroStable(cam, 0) == 2;
  // Must stay ahead of the next test, which needs at most two matches and would otherwise always
  // win. Five are reached only if the gyro was unsettled while the goals already agreed.
  if (e->flag_lumora && e->scene_change_stable_wait_counter >= 5 && still) {
    Refocus(e, AF_STAGE_READY_TO_AF, 51220);
    e->scene_change_stable_wait_counter = 0;
    return true;
  }
  if (e->scene_change_stable_wait_counter >= n && still) {
    Refocus(e, AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL, 51230);
    e->scene_change_stable_wait_counter = 0;
    return true;
  }
  e->pre_goal = g.goal;
  return false;
}

bool CheckSceneStableForPhaseMovie(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const _AfPdafMainGoalInfoInAf g = Live(cam);
  const int L = CurrentLens(e);
  if (CheckPhaseChange(cam, L, g.goal, g.reliability, g.paf_mode)) Refocus(e, AF_STAGE_PHASE_FIND_GOAL, 51310);
  if (std::abs(g.goal - e->pre_goal) < 10) ++e->scene_change_stable_wait_counter;
  if (e->scene_change_stable_wait_counter < 3) {
    e->pre_goal = g.goal;
    return false;
  }
  // Unlike the preview wait, the counter stays at 3 here.
  InitUserAfVariable(e);
  // The calibrated lens range, as a distance between the far and near codes.
  const int64_t span = std::llabs(static_cast<int64_t>(e->cal_data.near_code) - e->cal_data.far_code);
  // A goal farther from the lens than the whole calibrated span is not followed. With far 120 and
  // near 300 the span is 180, so lens 130 and goal 320 return to monitoring without raising the
  // scene-change flag.
  if (std::llabs(static_cast<int64_t>(L) - g.goal) < span) {
    // The goal is plausible but too unreliable to search with, so the contrast method takes over.
    if (g.reliability <= 29) {
      set_g_af_method(cam, AF_METHOD_CONTRAST, 51320);
      e->p2c = 1;
      SetAfStage(e, AF_STAGE_CONTRAST_WOBBLING, 51320);
    } else {
      InitUserAfVariable(e);
      SetAfStage(e, AF_STAGE_PHASE_FIND_GOAL, 51330);
    }
    RaiseSceneChangeFlag(cam);
    return true;
  }
  SetAfStage(e, AF_STAGE_SCENE_CHANGE_WAIT, 51340);
  return true;
}

// Waits for the count to reach 4, then for w stable frames in total, and finally compares with the
// last AF to decide whether a search is needed. From zeroed counters, w = 10 puts that decision on
// the 14th frame.
bool CheckSceneStableForContrastMovie(_AfLibVariable* e) {
  const int cam = e->cam_id;
  int w = e->flag_slow_motion ? 4 : (GetPafStatsValidity(cam) == 0 ? 12 : 10);
  if (cam == 1 && get_g_af_method(cam) == AF_METHOD_HYBRID) w = 4;
  if (get_g_flag_caf_init(cam) == 1) w = 0;
  const int L = CurrentLens(e);
  // A lens beyond the last slot is first walked back to slot 34. Passing the current stage as the
  // arrival stage keeps the wait running, and returning true holds the count meanwhile.
  if (L > Cdaf(cam, 46)) {
    MoveToGoalPositionSmoothly(e, Cdaf(cam, 34), L, AF_STAGE_SCENE_STABLE_WAIT);
    return true;
  }
  if (e->scene_change_cnt < 4) return false;
  const uint32_t reason = Reason(e);
  if (reason != SCENE_STABLE && e->scene_stable_cnt[0] == 0) return false;
  ++e->scene_stable_cnt[0];
  // A change during the stable run starts the whole wait again, including the refill of the
  // history; returning true keeps the count at 0 for the next frame.
  if (reason != SCENE_STABLE) {
    e->scene_change_cnt = 0;
    e->scene_stable_cnt[0] = 0;
    return true;
  }
  if (e->scene_stable_cnt[0] < w) return false;
  const _CheckSceneChangeBuffer& b = e->scene_change_buffer;
  const double k = e->flag_slow_motion ? 0.1 : 0.05;
  // If BV and both FV values are back near those of the last AF, the disturbance has passed and
  // the lens is still in focus, so no search is started. An FV of 1000 accepts 5 percent either
  // way, or 10 percent in slow motion.
  const bool same = std::abs(static_cast<int64_t>(b.bv[4]) - e->final_bv) <= 100 &&
                    afshared::WithinScaledBand(b.fv_main[4], e->final_fv_main, 1.0 - k, 1.0 + k) &&
                    afshared::WithinScaledBand(b.fv_sub[4], e->final_fv_sub, 1.0 - k, 1.0 + k);
  if (same) {
    ClearSceneWait(e);
    SetAfStage(e, AF_STAGE_SCENE_CHANGE_WAIT, 51410);
  } else {
    e->scene_stable_cnt[0] = 0;
    Refocus(e, AF_STAGE_CONTRAST_WOBBLING, 51420);
  }
  return true;
}

// Same scheme as the contrast movie wait but without a minimum run, so one stable frame at a count
// of 4 is enough. Its bands are wider: 200 in BV and 20 percent in FV.
bool CheckSceneStableForHybridMovie(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (IsWrn(e)) PreMoveBeforeRealHybridAf(e, 0);
  const int32_t limit = g_flag_tripod[Cam(e)] ? 15 : 50;
  const uint32_t reason = Reason(e);
  if (e->scene_change_cnt < 4 || (reason != SCENE_STABLE && e->scene_stable_cnt[0] == 0)) return false;
  ++e->scene_stable_cnt[0];
  if (reason != SCENE_STABLE) {
    e->scene_change_cnt = 0;
    e->scene_stable_cnt[0] = 0;
    return true;
  }
  const _CheckSceneChangeBuffer& b = e->scene_change_buffer;
  const _AfPdafMainGoalInfoInAf g = Live(cam);
  const bool same_stats = std::abs(static_cast<int64_t>(b.bv[4]) - e->final_bv) <= 200 &&
                          afshared::WithinScaledBand(b.fv_main[4], e->final_fv_main, 0.8, 1.2) &&
                          afshared::WithinScaledBand(b.fv_sub[4], e->final_fv_sub, 0.8, 1.2);
  // On Wrn, a very reliable goal close to the lens also proves focus, even when BV or FV has
  // moved; the tripod allows less distance.
  const bool near_strong_goal = IsWrn(e) && g.reliability > 500 && std::abs(g.goal - CurrentLens(e)) < limit;
  // A face gained or lost forces a new search even when the statistics match.
  if (!FdOnOffChanged(e) && (same_stats || near_strong_goal)) {
    ClearSceneWait(e);
    SetAfStage(e, AF_STAGE_SCENE_CHANGE_WAIT, 51510);
  } else {
    e->scene_stable_cnt[0] = 0;
    Refocus(e, AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL, 51520);
  }
  return true;
}

void AfStageSceneStableWait(_AfLibVariable* e) {
  const int cam = e->cam_id;
  _AfMethod m = get_g_af_method(cam);
  // Without PD statistics the hybrid and phase handlers have no goal to wait for, so the method
  // changes before the handler is picked.
  if ((m == AF_METHOD_HYBRID || m == AF_METHOD_PHASE) && GetPafStatsValidity(cam) == 0) {
    set_g_af_method(cam, AF_METHOD_CONTRAST, 52010);
    m = AF_METHOD_CONTRAST;
  }
  if (CheckSceneStability(e) == SCENE_CHANGE_GYRO) {
    if (cam == 1) {
      e->tele_gyro_shake_flag = 1;
      e->tele_gyro_shake_cnt = 0;
    }
    SetAfStage(e, AF_STAGE_GYRO_STABLE_WAIT, 52020);
    return;
  }
  UpdateAfStatus(cam, AF_STATE_SCENE_CHANGING);
  // Set after CheckSceneStability, so the first frame of this stage is still judged with the
  // previous state. From then on the tele camera and slow motion also use the means of the history
  // as reference.
  e->scene_state = 1;
  const bool movie = IsMovieMode(e->af_mode);
  bool done = false;
  switch (m) {
    case AF_METHOD_CONTRAST:
      done = movie ? CheckSceneStableForContrastMovie(e) : CheckSceneStableForContrastPreview(e);
      break;
    case AF_METHOD_HYBRID:
      done = movie ? CheckSceneStableForHybridMovie(e) : CheckSceneStableForHybridPreview(e);
      break;
    case AF_METHOD_PHASE: done = movie ? CheckSceneStableForPhaseMovie(e) : CheckSceneStableForPhasePreview(e); break;
    default: break;
  }
  if (done) return;
  NextSceneCount(e);
}

// ---- stage 11 -------------------------------------------------------------------

bool CheckCaptureIntentOnGyroStageForTele(_AfLibVariable* e) {
  if (e->cam_id != 1 || e->tele_gyro_shake_flag != 1) return false;
  // Holds the gyro stage for up to six frames without capture intent; the next call clears the
  // flag and lets the normal gyro wait go on.
  if (e->tele_gyro_shake_cnt >= 6) {
    e->tele_gyro_shake_flag = e->tele_gyro_shake_cnt = 0;
    return false;
  }
  const bool capture = IsWrn(e) ? WrnCaptureIntent(1) == 1 : (IsQc(e) && QcCaptureIntent(1) == 2);
  if (!capture) {
    ++e->tele_gyro_shake_cnt;
    return true;
  }
  e->tele_gyro_shake_flag = e->tele_gyro_shake_cnt = 0;
  // A capture during the shake keeps the present focus and returns to monitoring instead of
  // starting a search.
  ClearSceneWait(e);
  SetAfStage(e, AF_STAGE_SCENE_CHANGE_WAIT, 53010);
  g_gyro_state[1] = 2;
  return true;
}

// Restarts AF where the current method begins: contrast and hybrid through ready-to-AF, phase
// directly at its goal search. A contrast AF in the error-end stage is left there.
void SetAfStageForFdRoiChange(_AfLibVariable* e) {
  const int cam = e->cam_id;
  InitUserAfVariable(e);
  RaiseSceneChangeFlag(cam);
  switch (get_g_af_method(cam)) {
    case AF_METHOD_CONTRAST:
      if (e->af_stage != AF_STAGE_ERROR_END) SetAfStage(e, AF_STAGE_READY_TO_AF, 53110);
      break;
    case AF_METHOD_HYBRID:
      // On this platform a face region that has not moved from the initial one needs no new
      // search. The flag is read here before it is cleared below.
      if (IsQc(e) && !CheckFaceRoiChangeWithInitRoi(e, get_g_flag_caf_init_for_FD(cam))) {
        ClearSceneWait(e);
        SetAfStage(e, AF_STAGE_SCENE_CHANGE_WAIT, 53120);
      } else {
        SetAfStage(e, AF_STAGE_READY_TO_AF, 53121);
      }
      set_g_flag_caf_init_for_FD(cam, 0);
      break;
    case AF_METHOD_PHASE: SetAfStage(e, AF_STAGE_PHASE_FIND_GOAL, 53130); break;
    default: break;
  }
}

void AfStageGyroStableWait(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int c = Cam(e);
  PreMoveBeforeRealHybridAf(e, 0);
  if (FacePresent(cam)) {
    e->start_fd_caf_flag = 1;
    SetAfRoi(e);
  }
  if (CheckCaptureIntentOnGyroStageForTele(e)) return;
  UpdateAfStatus(cam, AF_STATE_SCENE_CHANGING);
  e->p2c = 0;
  g_af_set_direction_for_pseudo_phase_af[c] = 0;
  const int n = cam == 1 && IsMovieMode(e->af_mode) ? 9 : 1;
  const _AfPdafMainGoalInfoInAf g = Live(cam);
  if (CheckGyroStable(cam, n) == 2) {
    // A linked condition for keeping focus: the tele camera still has a face and a very reliable
    // goal within 20 codes of the last moving frame's goal. The shake then did not change the
    // subject distance, so no search follows.
    if (cam == 1 && e->af_mode == 4 && IsWrn(e) && g.reliability > 500 && FacePresent(cam) &&
        std::abs(g_gyro_wait_goal[c] - g.goal) < 20) {
      ClearSceneWait(e);
      SetAfStage(e, AF_STAGE_SCENE_CHANGE_WAIT, 53210);
      e->g_preview_gyro_moving_count = 0;
      g_af_refocusing_from_gyro[c] = 0;
      return;
    }
    e->start_fd_caf_flag = get_g_face_data(cam).flag;
    SetAfRoi(e);
    // If the tracking region is not stable yet, the stage stays as it is and the test is repeated
    // on the next frame.
    if (IsWrn(e) || CheckTrackingRoiStable(e)) SetAfStageForFdRoiChange(e);
    e->g_preview_gyro_moving_count = 0;
    g_af_refocusing_from_gyro[c] = 1;
    return;
  }
  g_gyro_wait_goal[c] = g.goal;
  ++e->g_preview_gyro_moving_count;
  // While still moving, the wide camera already follows a strong PD goal, which shortens the
  // search once the gyro settles.
  if (cam == 0) {
    if (IsMovieMode(e->af_mode)) MoveLensPositionByStrongPafReliabilityForMovie(e);
    else MoveLensPositionByStrongPafReliabilityForPreview(e);
  }
}

// ---- stage 20 -------------------------------------------------------------------

void AfStageReadyToAf(_AfLibVariable* e) {
  const int cam = e->cam_id;
  g_keep_phase_roi[Cam(e)] = 0;
  const int L = CurrentLens(e);
  // A face in a very dark scene is focused from its size instead of by a search. The move may take
  // several frames, and this stage repeats until arrival sets it to completed.
  if (IsQc(e) && FacePresent(cam) && Bv(cam) < -999) {
    MoveToGoalPositionSmoothly(e, GetFaceEstimatedDistanceFromSize(cam) + 10, L, AF_STAGE_COMPLETED);
    return;
  }
  _AfStage next;
  switch (get_g_af_method(cam)) {
    case AF_METHOD_CONTRAST: next = AF_STAGE_CONTRAST_WOBBLING; break;
    case AF_METHOD_HYBRID: next = AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL; break;
    case AF_METHOD_PHASE: next = AF_STAGE_PHASE_FIND_GOAL; break;
    // An unknown method ends in the error-end stage.
    default: next = AF_STAGE_ERROR_END; break;
  }
  if (IsWrn(e)) PreMoveBeforeRealHybridAf(e, 0);
  SetAfStage(e, next, 54010);
}

// ---- exported helpers -------------------------------------------------------------

int CheckSceneStableForContrast(_AfLibVariable* e) {
  if (!e) return 0;
  return (IsMovieMode(e->af_mode) ? CheckSceneStableForContrastMovie(e) : CheckSceneStableForContrastPreview(e)) ? 1
                                                                                                                 : 0;
}
int CheckSceneStableForHybrid(_AfLibVariable* e) {
  if (!e) return 0;
  return (IsMovieMode(e->af_mode) ? CheckSceneStableForHybridMovie(e) : CheckSceneStableForHybridPreview(e)) ? 1 : 0;
}
int CheckSceneStableForPhase(_AfLibVariable* e) {
  if (!e) return 0;
  return (IsMovieMode(e->af_mode) ? CheckSceneStableForPhaseMovie(e) : CheckSceneStableForPhasePreview(e)) ? 1 : 0;
}
// The same condition that makes stage 12 return early, exposed without touching any state.
int CheckIgnoreSceneChangeForFdAf(_AfLibVariable* e) {
  if (!e) return 0;
  const _AfMethod m = get_g_af_method(e->cam_id);
  return IsWrn(e) && (m == AF_METHOD_CONTRAST || m == AF_METHOD_HYBRID) && FacePresent(e->cam_id) ? 1 : 0;
}
// Not a plain query: a result of 1 also clears the delay flag.
int WaitSceneChangeInitDelayForTele(_AfLibVariable* e) {
  return e && DelayStep(e, get_g_af_method(e->cam_id)) ? 1 : 0;
}
int CheckFdOnOffChangeAfterAfFinish(_AfLibVariable* e) { return e && FdOnOffChanged(e) ? 1 : 0; }
int GetAfStage(_AfLibVariable* e) { return e ? e->af_stage : 0; }
int CheckLongShakingForTele(_AfLibVariable* e) {
  if (!e || !TeleLongShaking(e, 0, 1)) return 0;
  // Only the first moving frames count, since the counter rises on each unsettled gyro frame and
  // is cleared when the gyro settles.
  return e->g_preview_gyro_moving_count <= 2 ? 1 : 0;
}
// Distance in HCAF slots of the tele camera between the position hinted by the wide camera and
// tele_code; -1 means the two cannot be compared.
int CheckSubCamGapFromMainCamPos(_AfLibVariable* e, uint8_t window, int limit, int tele_code) {
  if (!e || e->cam_id != 1 || tele_code < 1 || tele_code > 511) return -1;
  if (IsValidSubCamAf2UsingMainCamPos(1, window, limit) != 1) return -1;
  const uint16_t* hint = PeerLensHintPtr(0);
  if (!hint) return -1;
  // The Wrn hint is halved before it is looked up as a lens code.
  const int wide = IsWrn(e) ? *hint / 2 : *hint;
  const int a = GetEflIndex(1, wide, 2), b = GetEflIndex(1, tele_code, 2);
  if (a < 0 || b < 0) return -1;
  return std::abs(a - b);
}
// Lets the wide camera's position reveal that a focused tele camera is out of date, and sends it
// to the scene-stable wait with a fresh count.
int CheckSceneChangeDetectFromWideOnTele(_AfLibVariable* e) {
  if (!e) return 0;
  const int cam = e->cam_id;
  const uint32_t w = CropWidth(cam), h = CropHeight(cam);
  if ((w == 7680 && h == 4320) || (w == 4624 && h == 3468)) return 0;
  if (AfStatus(cam) != AF_STATE_CAF_FOCUSED || !TeleLongShaking(e, 1, 0) || get_g_flag_caf_init(cam) == 1) return 0;
  const int gap = CheckSubCamGapFromMainCamPos(e, get_g_common_pdaf_2pd_param(cam).selected_window_num_pdaf, 10000,
                                               e->tele_pos_from_wide);
  // An incomparable gap of -1 also ends here. A gap of 2 slots triggers at BV 100, where the limit
  // is 1, but not at BV 0, where it is 2.
  if (gap <= (Bv(cam) <= 0 ? 2 : 1)) return 0;
  SetAfStage(e, AF_STAGE_SCENE_STABLE_WAIT, 55010);
  e->scene_change_cnt = 0;
  return 1;
}
