// Front AF stage handlers: the contrast search (wobbling, coarse scan, ready
// to capture), the monitoring stages (gyro, scene change, scene stable), the
// completion and the error end, the scene exits and the face-ROI monitor.
#include <cmath>
#include <cstdlib>

#include "front_stage_rules.h"

using namespace frontrules;

namespace {

// Set to 1 on the frame where the error end first reaches its position, and back to 0 on the frame
// that finishes it. It is file state, not a member of the struct passed in, so resetting that
// struct does not touch it.
uint32_t g_error_end_extra_frame = 0;

// The reset comes first so that the new stage stands whatever the reset clears. Callers pass their
// own __LINE__, which makes the stage change traceable to the caller and not to this helper.
void Refocus(_FrontAfLibVariable* p, _FrontAfStage stage, int line) {
  Front_InitUserAfVariable(p);
  Front_SetAfStage(p, stage, line);
  RaiseSceneChangeFlag();
}

// The wrap goes from 104 to 5, not to 0. The contrast checks of the stable wait need a count of at
// least 4, so a long wait keeps that condition met: 103, 104, 5, 6 and so on.
void NextSceneCount(_FrontAfLibVariable* p) { p->scene_change_cnt = p->scene_change_cnt == 104 ? 5 : p->scene_change_cnt + 1; }

// __LINE__ expands inside this helper, so both callers log the same value and fn is what tells
// them apart.
void LogSceneCount(_FrontAfLibVariable* p, const char* fn) {
  Front_EmptyPrintf("[VRL_AF_FUNC]%s (line %d) : scene_change_cnt = %d, cur_af_method= %d\n", fn, __LINE__,
                    p->scene_change_cnt, front_get_g_af_method());
}

// The face presence changed between the start and the end of a search.
bool FacePresenceChanged(const _FrontAfLibVariable* p) { return (p->fd_af_flag != 0) != FaceValid(); }

// Shared end of the completion and the error end: the reset of the search
// flags and the face debug record.
void ResetAfterAfFinish(_FrontAfLibVariable* p) {
  // The flag tells the shared reset whether the search completed or ended in error, so the stage
  // must not change before this call.
  afshared::ResetAfFinishFields(*p, p->stage == FRONT_AF_STAGE_COMPLETED);
  // Slot 1 holds the face at the end of the search. Front_CheckFdChangeDuringAF compares it with
  // slot 0, so the completion has to come through here before it makes that check.
  front_set_g_face_debug_data(1, front_get_g_face_data());
}

void ClearCafInit() {
  if (front_get_g_flag_caf_init() == 1) set_g_flag_caf_init(0);
}

// Steps shared by the completion and the error end after the status report.
void ReportAfResult(_FrontAfLibVariable* p, bool save_stats) {
  // The error end passes false because it has already saved the contrast statistics itself; the
  // completion passes true.
  if (save_stats) Front_SaveFinalContrastStat(p);
  // The offset is recorded shifted up by 1000, so -20 becomes 980, and a reader of the record has
  // to subtract it again.
  Front_UpdateDebugData(static_cast<short>(Front_GetCompensatedOffsetPosition() + 1000), 0, 0, 0, 0, 0);
  FRONT_AF_LOG("[VRL_EFL] %s (line %d) : cur_position %d , bv %d , af_method %d , roi_type %d, fd_cnt %d \n",
               "Front_LogPrintAfResult", __LINE__, front_host::LensPosition(), Bv(), front_get_g_af_method(),
               front_get_g_roi_type(), front_host::FaceCount());
  // After a fallback to contrast, the next search goes back to phase, but on a validity of exactly
  // 1. Other non-zero values count as present statistics elsewhere and still leave the method
  // alone here.
  if (GetPafStatsValidity() == 1) front_set_g_af_method(AF_METHOD_PHASE);
  p->flag_method_changed = 0;
}

}  // namespace

// ---- contrast search --------------------------------------------------------------

void Front_AfStageContrastWobbling(_FrontAfLibVariable* p) {
  // The stage runs again frame after frame until the sensor gain settles, and it works out range,
  // ROI and scan direction anew each time. A maintainer should therefore expect everything below
  // to be repeated, not done once on entry.
  Front_DetermineContrastScanRange(p);
  const int32_t mode = front_get_g_af_mode();
  if (SingleMode(mode)) p->flag_contrast_fallback = 0;
  else Front_UpdateAfStatus(2);
  const int32_t lens = Lens();
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  const int el = Front_GetEflIndex(lens, front_get_g_af_method());
  const int eg = Front_GetEflIndex(g.goal, front_get_g_af_method());
  // The entry values are written after this reset so that it cannot wipe them. gain_wait_value
  // carries the last frame's gain across it and has to survive, or the settle test at the end
  // could not succeed.
  Front_InitUserAfVariable(p);
  const _ApexData apex = front_get_g_apex_data();
  p->stage_entry[0] = afshared::SaturateToInt<int32_t>(apex.gain * 1000.0);
  p->stage_entry[1] = apex.bv;
  p->stage_entry[2] = g.goal;
  p->stage_entry[3] = apex.ev;
  p->roi.roi_setting_delay = Front_RoiSettingDelay();
  // A failed ROI ends the frame before the gain test. The stored gain stays as it was, so the next
  // comparison is with the last frame that got this far.
  if (!Front_SetAfRoi(p)) return;
  const int32_t bv = apex.bv;
  const bool dark = bv < 100 || (p->flag_slow_motion && bv < 0) || (MovieMode(mode) && bv < -700) ||
                    (IsFactoryBinary() && SingleMode(mode));
  if (GetPafStatsValidity() != 0 && g.reliability > 49) {
    const bool near_macro = el < p->macro_limit_index || eg < p->macro_limit_index;
    // Take a macro limit of 10. Lens index 8 with goal index 5 scans to infinity, 8 with 9 scans
    // to macro, and 12 with 15 scans to infinity because neither lies below the limit. Equal
    // indexes below the limit go to macro.
    p->scan_direction = near_macro ? (eg < el ? FRONT_SCAN_TO_INFINITY : FRONT_SCAN_TO_MACRO) : FRONT_SCAN_TO_INFINITY;
    Front_EmptyPrintf(near_macro ? "[VRL_AF_META] ScanDir = %d. currPos(%d) currEfl(%d), goalPos(%d), currEfl(%d)\n"
                                 : "[VRL_AF_META][melko] ScanDir = %d. currPos(%d) currEfl(%d), goalPos(%d), currEfl(%d)\n",
                      p->scan_direction, lens, el, g.goal, eg);
  } else if (lens <= Cdaf(13)) {
    // Without phase statistics, or with a reliability below 50, the lens position alone picks the
    // direction, with Cdaf(13) itself still counting as the macro side.
    p->scan_direction = FRONT_SCAN_TO_MACRO;
    if (dark) front_set_g_lens_position(Cdaf(10));
  } else {
    p->scan_direction = FRONT_SCAN_TO_INFINITY;
  }
  // The exposure settles before the scan: the sensor gain holds within 0.2 of the last frame's.
  const float gain = std::exp2(static_cast<float>(apex.sv) / 256.0f - 4.0f);
  // Zero means that no gain is stored yet, so a first frame can do no more than store its own. An
  // sv of 1280 gives 2^(5 - 4) = 2.0; a next gain of 2.1 starts the scan, while 2.3 becomes the
  // new reference and costs another frame.
  if (p->gain_wait_value != 0.0f && std::fabs(p->gain_wait_value - gain) <= 0.2f) {
    // Back to zero, so that the next contrast search waits for two matching gains of its own and
    // does not compare with this one.
    p->gain_wait_value = 0.0f;
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_CONTRAST_COARSE_SCAN);
  } else {
    p->gain_wait_value = gain;
  }
}

void Front_AfStageContrastCoarseScan(_FrontAfLibVariable* p) {
  // The conditional binds looser than ||, so either condition alone gives 3. With a delay of 3,
  // three frames do nothing but count and the fourth is the first to scan.
  const int32_t delay = Qc() || p->flag_slow_motion ? 3 : 1;
  if (p->scan_start_wait_cnt < delay) {
    ++p->scan_start_wait_cnt;
    return;
  }
  // Dark slow motion leaves the peak search aside and hands the frame to the full scan, so none of
  // the early exits below apply to it.
  if (p->flag_slow_motion && Bv() < 1) {
    Front_RunContrastFullScan(p);
    return;
  }
  p->scan_start_pd_goal = p->pd_goal;
  // The start goes back by the number of scanned frames: 20 total and 8 scanned give 12. With 5
  // total and 8 scanned it stays at 5, since the subtraction would fall below zero.
  p->peak_search_start =
      p->total_frame_cnt < p->scan_frame_cnt ? p->total_frame_cnt : p->total_frame_cnt - p->scan_frame_cnt;
  // An accepted peak ends the frame here, before the lens could be stepped further along the scan.
  if (Front_FindContrastValidPeak(p)) return;
  if (p->edge_decrease_cnt != 0) {
    Front_CheckContrastFvDecreseCondition(p);
    return;
  }
  // The checks run in this order and stop at the first that answers true, so their order decides
  // which ending wins when several apply. The lens takes its next step when none of them does.
  if (Front_CheckContrastMacroErrorEnd(p) || Front_CheckContrastPeakOnNextMacro(p) || Front_CheckContrastTagMinMaxEFL(p) ||
      Front_CheckContrastExceedMaxFrame(p))
    return;
  Front_MoveToNextLensPosition(p);
}

int Front_AfStageContrastReadyToCapture(_FrontAfLibVariable* p) {
  // The target is the contrast goal plus the compensated offset, the same sum the phase stages
  // build from their own goal. The mover's result goes back to the caller unchanged.
  return Front_MoveToGoalPositionSmoothly(p, Front_GetContrastGoalPosition(p) + Front_GetCompensatedOffsetPosition(),
                                          Lens(), FRONT_AF_STAGE_COMPLETED);
}

void Front_AfStageReadyToAf(_FrontAfLibVariable* p) {
  switch (front_get_g_af_method()) {
    case AF_METHOD_CONTRAST: FRONT_SET_STAGE(p, FRONT_AF_STAGE_CONTRAST_WOBBLING); break;
    case AF_METHOD_PHASE: FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_FIND_GOAL); break;
    // A method that is neither contrast nor phase goes to the error end, so the search does not
    // hang in this stage.
    default: FRONT_SET_STAGE(p, FRONT_AF_STAGE_ERROR_END); break;
  }
}

// ---- phase search -------------------------------------------------------------------

namespace {

// Two-frame guard of the phase stages: the first frame waits, the second
// takes the goal it starts from, later frames wait while the goal moves.
struct PhaseGuard {
  // 0 means the stage has not been entered, 1 that the next frame takes its goal as the reference,
  // and 2 that frames are being compared with that reference.
  int32_t calls;
  // Kept as a lens code and converted to a table index when compared, so the tolerance is counted
  // in table entries and not in codes.
  int32_t first_goal;
  int32_t direction;  // 1: the lens was below the first goal, 2: not, 0: reset
  int32_t tries;      // ready-to-capture only
};
// The two stages have separate guards because both keep their state between frames.
// Front_ResetPhaseStageStatics puts them back to zero.
PhaseGuard g_find_guard{}, g_ready_guard{};

// While latch is false, latched follows the current phase goal; once true it is frozen until the
// lens arrives. history holds the goals oldest first, and count says how many of its six places
// are filled.
struct MovieGoal {
  _AfPdafMainGoalInfoInAf latched;
  bool latch;
  int32_t count;
  int32_t history[6];
} g_movie_goal{};
// Counts successive preview frames on which the mover reported arrival; one frame without arrival
// sets it back to 0.
int32_t g_preview_arrival = 0;

// The fixed 3 keeps these indexes independent of the AF method in force, whereas the wobbling
// stage converts with the current method. Indexes from the two places should not be mixed.
int Efl(int code) { return Front_GetEflIndex(code, 3); }

// Returns true when the frame ends in the guard.
bool PhaseGuardWaits(PhaseGuard& g, bool ready, const char* text) {
  const int32_t goal = PdGoal().goal, lens = Lens();
  // The first frame waits and the second goes ahead after noting goal and direction. From the
  // third on, the lens, the present goal and the first goal are compared as table indexes.
  if (g.calls == 0) {
    g.calls = 1;
    return true;
  }
  if (g.calls == 1) {
    g.first_goal = goal;
    g.direction = lens < goal ? 1 : 2;
    g.calls = 2;
    return false;
  }
  const int el = Efl(lens), eg = Efl(goal), ef = Efl(g.first_goal);
  // One entry of drift is tolerated: with a first goal at index 12, goals at 11 to 13 go on and 14
  // waits.
  bool wait = std::abs(eg - ef) > 1;
  // The lens came from below the first goal and the goal now lies below the lens, so the move has
  // overshot and should be judged afresh.
  if (ready) wait |= g.direction == 1 && eg < el;
  else wait |= (g.direction == 1 && el > eg) || (Wrn() && MovieMode(front_get_g_af_mode()));
  if (!wait) return false;
  // Going back to 1 and not to 0 lets the next frame take a new first goal at once, without
  // another idle frame.
  g.calls = 1;
  g.direction = 0;
  Front_EmptyPrintf(text, g.calls, __LINE__);
  return true;
}

// Six goals that alternate up and down: the phase goal swings.
bool GoalsAlternate(const int32_t (&h)[6]) {
  for (int k = 2; k < 6; ++k) {
    // The differences are widened to 64 bits so that they cannot overflow. 300, 320, 305, 322,
    // 301, 318 alternates throughout; two equal neighbours give a difference of zero, which
    // matches neither sign and breaks the pattern.
    const int64_t a = static_cast<int64_t>(h[k - 1]) - h[k - 2], b = static_cast<int64_t>(h[k]) - h[k - 1];
    if (!((a > 0 && b < 0) || (a < 0 && b > 0))) return false;
  }
  return true;
}

}  // namespace

int Front_AfStagePhaseFindGoalForMovie(_FrontAfLibVariable* p) {
  MovieGoal& m = g_movie_goal;
  // Once latched, new phase goals are ignored and the lens heads for the frozen one until the
  // arrival below releases it.
  if (!m.latch) m.latched = PdGoal();
  p->pd_goal = m.latched.goal;
  if (front_get_g_af_method() == AF_METHOD_PHASE) {
    if (m.count < 6) {
      m.history[m.count++] = p->pd_goal;
    } else {
      // The oldest goal drops out to make room. The first six frames merely fill the history, so
      // the swing test first runs on the seventh.
      for (int k = 0; k < 5; ++k) m.history[k] = m.history[k + 1];
      m.history[5] = p->pd_goal;
      if (GoalsAlternate(m.history)) {
        // latched already holds this frame's goal, so the latest goal is the one that gets frozen.
        // Later equal goals no longer alternate, but the latch stays set.
        m.latch = true;
        Front_EmptyPrintf("MovieCafPhaseFindGoal() ongoing = FRONT_FALSE. buffer = %d %d %d %d %d %d\n", m.history[0],
                          m.history[1], m.history[2], m.history[3], m.history[4], m.history[5]);
      }
    }
  }
  const int32_t offset = Front_GetCompensatedOffsetPosition();
  FRONT_AF_LOG("[VRL_AF_NOTI]MovieCafPhaseFindGoal(). curr(%d), Estgoal(%d) OffsetGoal(%d)\n", Lens(), p->pd_goal,
               p->pd_goal + offset);
  const int r = Front_MoveToGoalPositionSmoothly(p, p->pd_goal + offset, Lens(), FRONT_AF_STAGE_COMPLETED);
  // On arrival the count and the latch are enough to clear: the old history entries are
  // overwritten before the swing test can read them again.
  if (r == 1) {
    m.count = 0;
    m.latch = false;
  }
  return r;
}

int Front_AfStagePhaseFindGoalForPreview(_FrontAfLibVariable* p) {
  p->pd_goal = PdGoal().goal;
  const int32_t offset = Front_GetCompensatedOffsetPosition(), lens = Lens();
  // In low light, at a bv of -300 or below, the offset is added at once and the arrival count is
  // bypassed, so the mover alone decides when the stage is left.
  if (Bv() < -299) {
    Front_EmptyPrintf("PreviewCafPhaseFindGoal(). low light, goal(%d)\n", p->pd_goal);
    return Front_MoveToGoalPositionSmoothly(p, p->pd_goal + offset, lens, FRONT_AF_STAGE_PHASE_READY_TO_CAPTURE);
  }
  const int32_t goal = p->frame_pd_goal.goal;
  // The current stage is passed as the one to go to, so arrival alone does not leave the search.
  // The goal goes in without the offset, and the arrival count below decides when to move on.
  const int r = Front_MoveToGoalPositionSmoothly(p, goal, lens, static_cast<_FrontAfStage>(p->stage));
  g_preview_arrival = r == 1 ? g_preview_arrival + 1 : 0;
  if (g_preview_arrival < (Qc() ? 1 : 2)) return r;
  const int el = Efl(lens), eg = Efl(goal);
  // The test above lets Qc through after one arrival, but this one still asks for two, so both
  // platforms need two in a row.
  if (Qc() && g_preview_arrival < 2) return r;
  // On Wrn a second arrival is not enough if the indexes differ and either the gap exceeds one
  // index or the codes are 6 or more apart. With neighbouring indexes, lens 400 and goal 404 go
  // on, while goal 407 waits for a third arrival.
  if (Wrn() && g_preview_arrival < 3 && el != eg && (std::abs(el - eg) > 1 || std::abs(goal - lens) >= 6)) return r;
  Front_EmptyPrintf("PreviewCafPhaseFindGoal(). curr(%d %d), Estgoal(%d %d) OffsetGoal(%d) countNextStage(%d -> FRONT_RESET)\n",
                    lens, el, goal, eg, goal + offset, g_preview_arrival);
  // The offset is applied at the very end, so the arrivals above were counted against the plain
  // goal.
  front_set_g_lens_position(goal + offset);
  FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_READY_TO_CAPTURE);
  g_preview_arrival = 0;
  return r;
}

void Front_AfStagePhaseFindGoal(_FrontAfLibVariable* p) {
  if (PhaseGuardWaits(g_find_guard, false, "AfStagePhaseFindGoal(). NEED_WAIT. CALL(%d) line(%d)\n")) return;
  p->flag_contrast_fallback = 0;
  front_set_g_paf_single_win_idx(p->frame_pd_goal.selected_window_num);
  const int32_t mode = front_get_g_af_mode();
  if (!SingleMode(mode)) Front_UpdateAfStatus(2);
  // Outside multi-window mode the phase ROI is held from here until the scene-change wait, the
  // completion or the error end clears the flag.
  if (front_g_common_variable.flag_multi_window_mode == 0) front_g_keep_phase_roi = 1;
  if (MovieMode(mode)) Front_AfStagePhaseFindGoalForMovie(p);
  else Front_AfStagePhaseFindGoalForPreview(p);
  if (p->stage == FRONT_AF_STAGE_PHASE_READY_TO_CAPTURE) {
    // On leaving for the capture stage the guard returns to its initial state, so the next search
    // waits on its first frame again.
    g_find_guard.calls = 0;
    Front_EmptyPrintf("AfStagePhaseFindGoal(). CALL(%d) line(%d)\n", g_find_guard.calls, __LINE__);
  }
}

void Front_AfStagePhaseReadyToCapture(_FrontAfLibVariable* p) {
  PhaseGuard& g = g_ready_guard;
  if (PhaseGuardWaits(g, true, "AfStagePhaseReadyToCapture(). NEED_WAIT. CALL(%d) line(%d)\n")) return;
  // Big gaps off Qc are what raise this count. After five of them the stage completes where the
  // lens stands instead of chasing the goal any longer.
  if (g.tries > 4) {
    g.tries = g.calls = 0;
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_COMPLETED);
    return;
  }
  p->pd_goal = PdGoal().goal;
  const int32_t lens = Lens(), offset = Front_GetCompensatedOffsetPosition();
  const int d = std::abs(Efl(lens) - Efl(p->pd_goal));
  Front_EmptyPrintf("AfStagePhaseReadyToCapture(). curr(%d) goal(%d) gap(%d)\n", lens, p->pd_goal, d);
  if (d <= 2) {  // within two rich entries on both platforms
    Front_MoveToGoalPositionSmoothly(p, p->pd_goal + offset, lens, FRONT_AF_STAGE_COMPLETED);
    // On Wrn each small-gap frame restarts the guard: the next frame waits and the one after takes
    // a new first goal.
    if (Wrn()) g.calls = 0;
    g.tries = 0;
  } else if (Qc()) {
    Front_EmptyPrintf("AfStagePhaseReadyToCapture(). BIG GAP(%d)\n", d);
    // Qc accepts a big gap and completes at once, with no second try.
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_COMPLETED);
    g.calls = g.tries = 0;
  } else {
    Front_EmptyPrintf("AfStagePhaseReadyToCapture(). BIG GAP(%d)\n", d);
    // The goal is chased without the offset and the stage stays the same, so the gap is measured
    // again on a later frame; the offset is left to the small-gap move.
    Front_MoveToGoalPositionSmoothly(p, p->pd_goal, lens, FRONT_AF_STAGE_PHASE_READY_TO_CAPTURE);
    ++g.tries;
  }
}

bool Front_MaintenancePhaseAf(_FrontAfLibVariable* p) {
  const int32_t mode = front_get_g_af_mode();
  const bool movie = MovieMode(mode);
  // The limit is inclusive: outside movie mode, three failures are still tolerated and the fourth
  // triggers the exits below; in movie mode it is the sixteenth.
  const int32_t fail_limit = movie ? 15 : 3;
  const int32_t frame_limit = Qc() ? 40 : (movie ? 30 : 20);
  const uint16_t validity = GetPafStatsValidity();
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  if (p->fail_cnt_paf <= fail_limit && p->total_frame_cnt < frame_limit && validity != 0) {
    const int32_t far = static_cast<int32_t>(front_get_g_cal_data().far_code);
    // The lowest goal accepted lies 100 codes under the far code but not under 30: a far code of
    // 200 gives 100, and one of 120 gives 30 instead of 20.
    const int32_t floor = far - 100 > 30 ? far - 100 : 30;
    // Validity 1 asks for a reliability of 30, other non-zero values for 150. A reliability of 120
    // therefore passes in the first case and counts as a failure in the second.
    if (g.reliability >= (validity == 1 ? 30 : 150) && g.goal >= floor) {
      if (!SingleMode(mode)) return true;
      if (Bv() < -500 && g.reliability <= 49) {
        // In single mode in the dark, a reliability of 30 to 49 costs three failures at once. From
        // zero the count goes to 3, then 6, so the third such frame is over the limit.
        p->fail_cnt_paf = static_cast<uint8_t>(p->fail_cnt_paf + 3);
        return false;
      }
      return true;
    }
    ++p->fail_cnt_paf;
    Front_EmptyPrintf("[VRL_AF_META] %s (line %d) PHASE reli: %d, goal: %d, far_pos: %d, fail_cnt: %d\n",
                      "Front_MaintenancePhaseAf", __LINE__, g.reliability, g.goal, far, p->fail_cnt_paf);
    return false;
  }
  FRONT_AF_LOG("[VRL_AF_NOTI] %s (line %d) Exceed COUNT(fail_cnt_paf = %d, total_frame_cnt = %d, paf_valid = %d). Change AF Method to CONTRAST!!\n",
               "Front_MaintenancePhaseAf", __LINE__, p->fail_cnt_paf, p->total_frame_cnt, validity);
  // A bright movie scene with this ROI type goes back to monitoring without trying contrast. It
  // returns true although the phase search has ended, so true does not by itself mean that the
  // goal is usable.
  if (movie && Bv() > 300 && front_get_g_roi_type() == 2) {
    Front_InitUserAfVariable(p);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_CHANGE_WAIT);
    return true;
  }
  // Contrast has already failed and handed the search back to phase, so a further failure goes to
  // the error end. Without this exit the two methods could keep handing the search to each other.
  if (p->restart_by_phase == 1) {
    FRONT_AF_LOG("[VRL_AF_NOTI] %s (line %d) PdAF -> CdAF -> PdAF. but PdAF Rel is too low. Goto Error End Finally!! \n",
                 "Front_MaintenancePhaseAf", __LINE__);
    Front_InitUserAfVariable(p);
    p->flag_scan_error = 1;
    p->restart_by_phase = 0;
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_ERROR_END);
    return false;
  }
  if (p->flag_contrast_fallback == 0) {
    front_set_g_af_method(AF_METHOD_CONTRAST);
    Front_InitUserAfVariable(p);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_CONTRAST_WOBBLING);
    // Set after the reset so that it stands whatever the reset clears. While it is set, another
    // failure goes to monitoring instead of to contrast again.
    p->flag_contrast_fallback = 1;
    return false;
  }
  FRONT_AF_LOG("[VRL_AF_NOTI] %s (line %d) PAF Start. But Phase Reli is too low. Change AF Stage to SceneStableChange!!\n",
               "Front_MaintenancePhaseAf", __LINE__);
  Front_InitUserAfVariable(p);
  if (mode == 3) Front_UpdateAfStatus(1);
  FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_CHANGE_WAIT);
  return false;
}

void Front_ResetPhaseStageStatics() {
  // Clears what the phase stages keep between frames. g_error_end_extra_frame and g_faces belong
  // to other parts of the flow and keep their values.
  g_find_guard = g_ready_guard = PhaseGuard{};
  g_movie_goal = MovieGoal{};
  g_preview_arrival = 0;
}

// While the gyro settles, a reliable phase goal far from the lens pulls it
// gradually (the movie form) or by at most 20 or 50 codes (the preview form).
void Front_MoveLensPositionByStrongPafReliabilityForMovie(_FrontAfLibVariable* p) {
  if (GetPafStatsValidity() != 1 || front_get_g_cal_data().paf_cal_valid != 1) return;
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  const int32_t lens = Lens(), bv = Bv();
  // The pull needs a gap of more than 20 codes, a bv of at least -999 and a reliability of 200, or
  // 600 from a bv of 1501 up. At a gap of 40 and a reliability of 300 it moves at bv 1000 but not
  // at bv 1600.
  if (std::abs(lens - g.goal) <= 20 || g.reliability < (bv >= 1501 ? 600 : 200) || bv < -999) return;
  Front_EmptyPrintf("[VRL_AF_META] %s (line %d) : cur_pos = %d, goal_pos= %d, front_g_rich_locus_table= %d \n",
                    "Front_MoveLensPositionByStrongPafReliabilityForMovie", __LINE__, lens, g.goal, Rich(0));
  const int32_t w = afshared::MovingStepWidth(static_cast<uint16_t>(lens), static_cast<uint16_t>(g.goal));
  const int32_t target = afshared::CodeTowards(lens, g.goal, w);
  Front_EmptyPrintf("%s (line %d) : GOTO cur_pos = %d, goal_pos= %d\n", "Front_MoveLensPositionByStrongPafReliabilityForMovie",
                    __LINE__, target, g.goal);
  front_set_g_lens_position(target);
  p->flag_lens_moved_on_gyro = 1;
}

void Front_MoveLensPositionByStrongPafReliabilityForPreview(_FrontAfLibVariable* p) {
  const _FrontFaceData face = front_get_g_face_data();
  if (GetPafStatsValidity() != 1 || front_get_g_cal_data().paf_cal_valid != 1 || face.count != 0) return;
  _AfPdafMainGoalInfoInAf g = PdGoal();
  uint32_t window = front_get_g_common_pdaf_2pd_param().selected_window_num_pdaf;
  const bool face_valid = face.flag == 1;
  if (face_valid) {
    // The grid window under the face box.
    const _FrontPdafMultiWindowIndex m = Front_GetPdafMultiWindowIndex(
        static_cast<uint16_t>((face.left + face.right) / 2), static_cast<uint16_t>((face.top + face.bottom) / 2),
        static_cast<uint16_t>(face.right - face.left + 1), static_cast<uint16_t>(face.bottom - face.top + 1));
    window = m.index;
    Front_GetMultiWindowResult(static_cast<int32_t>(window), &g.goal, &g.reliability);
  }
  // Qc pulls the lens for the main window alone; a goal taken from another window is left unused.
  if (Qc() && window != kFrontPdMainWindow) return;
  const int32_t target = afshared::StrongPdPreviewTarget(Lens(), g.goal, g.reliability, Bv(),
                                                         static_cast<int32_t>(front_get_g_cal_data().far_code),
                                                         face_valid || Qc() ? 20 : 50);
  // A negative target means that no move is wanted, so the lens, the flag and the debug record are
  // left as they are.
  if (target < 0) return;
  front_set_g_lens_position(target);
  p->flag_lens_moved_on_gyro = 1;
  Front_UpdateDebugData(static_cast<short>(target), p->fv_main[FrameSlot(p->total_frame_cnt)], g.goal, g.reliability,
                        static_cast<unsigned char>(p->stage), window);
}

int Front_CheckNeedToRestartAfterErrorEnd(_FrontAfLibVariable* p, int position) {
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  // A non-zero answer makes the error end stop for this frame. No restart is offered without phase
  // statistics, after one has been used up, for a goal beyond Cdaf(13), or for an error end of
  // kind 2.
  if (GetPafStatsValidity() == 0 || p->restart_done || g.goal > Cdaf(13) || p->error_end_kind == 2) return 0;
  if (p->restart_pending == 1) {
    p->restart_pending = 0;
    return 1;
  }
  // The lens has to reach the error position before the phase goal is judged, so this part can
  // take several frames.
  if (!Front_MoveToGoalPositionSmoothly(p, position, Lens(), FRONT_AF_STAGE_ERROR_END)) return 0;
  if (g.reliability <= 200) {
    p->restart_done = 1;
  } else {
    front_set_g_lens_position(g.goal);
    if (GetPafStatsValidity() == 1) {
      // Marks the new phase search as a second attempt, so that Front_MaintenancePhaseAf ends it
      // in the error end and not in contrast if it fails too.
      p->restart_by_phase = 1;
      front_set_g_af_method(AF_METHOD_PHASE);
      FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_FIND_GOAL);
    }
  }
  Front_InitUserAfVariable(p);
  p->restart_pending = 1;
  return 1;
}
// ---- phase scene exits ------------------------------------------------------------------

bool Front_CheckSceneStableForPhasePreview(_FrontAfLibVariable* p) {
  // At the start of continuous AF there is no settled scene to wait for, so the search begins at
  // once and the request is used up.
  if (front_get_g_flag_caf_init() == 1) {
    set_g_flag_caf_init(0);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_FIND_GOAL);
    RaiseSceneChangeFlag();
    return true;
  }
  const int32_t goal = PdGoal().goal;
  // A jump of 10 codes or more does not clear the count, so the three steady frames need not be
  // consecutive. After a previous goal of 300, the goals 305, 340, 344 and 347 count 1, 1, 2 and
  // 3.
  if (std::abs(goal - p->pre_goal) < 10) ++p->goal_stable_cnt;
  if (p->goal_stable_cnt < 3) {
    p->pre_goal = goal;
    return false;
  }
  Refocus(p, FRONT_AF_STAGE_PHASE_FIND_GOAL, __LINE__);
  p->goal_stable_cnt = 0;
  return true;
}

bool Front_CheckSceneStableForPhaseMovie(_FrontAfLibVariable* p) {
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  const int32_t lens = Lens();
  if (Front_CheckPhaseChange(lens, g.goal, g.reliability, g.paf_mode))
    Refocus(p, FRONT_AF_STAGE_PHASE_FIND_GOAL, __LINE__);
  if (std::abs(g.goal - p->pre_goal) < 10) ++p->goal_stable_cnt;
  if (p->goal_stable_cnt < 3) {
    p->pre_goal = g.goal;
    return false;
  }
  // Unlike the preview wait, the count stays at 3 here.
  Front_InitUserAfVariable(p);
  // The whole travel between the near and far codes bounds a plausible gap: codes 600 and 100 give
  // 500. A goal that far from the lens or further starts no search and leads back to monitoring.
  // The 64-bit subtraction keeps it from overflowing.
  const int64_t span = std::llabs(static_cast<int64_t>(p->cal_data.near_code) - p->cal_data.far_code);
  if (std::llabs(static_cast<int64_t>(lens) - g.goal) < span) {
    if (g.reliability <= 29) {
      front_set_g_af_method(AF_METHOD_CONTRAST);
      p->flag_contrast_fallback = 1;
      FRONT_SET_STAGE(p, FRONT_AF_STAGE_CONTRAST_WOBBLING);
    } else {
      FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_FIND_GOAL);
    }
    RaiseSceneChangeFlag();
    return true;
  }
  FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_CHANGE_WAIT);
  return true;
}

bool Front_CheckSceneChangeForPhase(_FrontAfLibVariable* p) {
  int reason = Front_CheckSceneStability(p);
  if (MovieMode(front_get_g_af_mode()) && p->flag_movie_af == 1) reason = 0;
  // Counts unstable frames in a row; one stable frame, or a movie frame whose reason was
  // overridden above, sets it back to 0.
  p->scene_stable_wait_cnt = reason > 0 ? p->scene_stable_wait_cnt + 1 : 0;
  const uint8_t mw = front_g_common_variable.flag_multi_window_mode;
  // A switch of the multi-window mode changes which windows supply the goal, so focus starts over
  // even when the scene is still.
  if (mw != p->multi_window_mode) {
    p->multi_window_mode = mw;
    Refocus(p, FRONT_AF_STAGE_PHASE_FIND_GOAL, __LINE__);
    p->scene_change_cnt = p->scene_stable_wait_cnt = 0;
    return true;
  }
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  if (Front_CheckPhaseChange(Lens(), g.goal, g.reliability, g.paf_mode)) {
    // A new phase window whose FV holds within 2 % keeps the focus.
    const uint8_t window = front_get_g_common_pdaf_2pd_param().selected_window_num_pdaf;
    const uint64_t fv = p->curr_fv_main;
    // With a final FV of 1000, a current one of 980 to 1020 keeps the focus. The main window is
    // excluded, so a phase change seen there leads to a new search whatever the FV.
    if (window != kFrontPdMainWindow && afshared::WithinScaledBand(fv, p->final_fv_main, 0.98, 1.02)) {
      Front_EmptyPrintf("[VRL_AF]Phase ROI & Goal changed, But not Fv | roi_index = %d, last_fv = %lld, cur_fv = %lld [%s (line %d)]\n",
                        window, static_cast<long long>(p->final_fv_main), static_cast<long long>(fv),
                        "CheckPhaseChangeWithFvChange", __LINE__);
      return false;
    }
    Refocus(p, FRONT_AF_STAGE_PHASE_FIND_GOAL, __LINE__);
    p->scene_change_cnt = p->scene_stable_wait_cnt = 0;
    return true;
  }
  // Six unstable frames in a row with a reliability under 30 show that phase cannot follow the
  // scene. The fallback flag keeps this exit from being taken again while contrast is already
  // standing in.
  if (p->scene_stable_wait_cnt >= 6 && reason != 0 && g.reliability <= 29 && !p->flag_contrast_fallback) {
    front_set_g_af_method(AF_METHOD_CONTRAST);
    p->flag_contrast_fallback = 1;
    FRONT_AF_LOG("%s. %d. af_scene_change %d", "Front_CheckSceneChangeForPhase", __LINE__, 1);
    Refocus(p, FRONT_AF_STAGE_SCENE_STABLE_WAIT, __LINE__);
    p->scene_change_cnt = p->scene_stable_wait_cnt = 0;
    return true;
  }
  return false;
}

// ---- monitoring -----------------------------------------------------------------------

void Front_SetAfStageForFdRoiChange(_FrontAfLibVariable* p) {
  Front_InitUserAfVariable(p);
  RaiseSceneChangeFlag();
  Front_EmptyPrintf("af_scene_change %d", 1);
  switch (front_get_g_af_method()) {
    case AF_METHOD_CONTRAST:
      // A contrast search that is in its error end keeps that stage and finishes it before
      // anything new starts.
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
  // Cleared before the pull helpers run, so after this stage the flag tells whether the lens was
  // moved on this very frame.
  p->flag_lens_moved_on_gyro = 0;
  const bool movie = MovieMode(front_get_g_af_mode());
  if (Front_CheckGyroStable(movie ? 4 : 1) == 2) {
    // Records whether a face was present when the search starts; FacePresenceChanged compares
    // against this at its end.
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
  // The scene is still, but phase has become reliable and points more than 5 codes away, so the
  // contrast result is reopened with a phase search.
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
  // The range test keeps the null entry for reason 0 and anything past the table's end away from
  // the print.
  if (reason >= 1 && reason <= 3) {
    Front_EmptyPrintf(kReason[reason], "Front_CheckSceneChangeForContrast", __LINE__);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_STABLE_WAIT);
    return true;
  }
  // Here the loss of a face counts as a change, while the arrival of one does not.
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
  // The fallback flag keeps the contrast check in use even after ReportAfResult has switched the
  // method back to phase. In that case the phase check below runs as well, unless this one has
  // acted.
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
  // Asks for four counted frames and a stable scene at this moment; the frames before may have
  // been unstable.
  if (p->scene_change_cnt >= 4 && reason == 0) {
    Refocus(p, FRONT_AF_STAGE_CONTRAST_WOBBLING, __LINE__);
    return true;
  }
  return false;
}

bool Front_CheckSceneStableForContrastMovie(_FrontAfLibVariable* p) {
  const int reason = Front_CheckSceneStability(p);
  // The number of stable frames to wait for: 10 with phase statistics and 12 without, cut to 4 in
  // slow motion and to 0 at the start of continuous AF. The later assignments win, so their order
  // matters.
  uint32_t wait = GetPafStatsValidity() != 0 ? 10 : 12;
  if (p->flag_slow_motion) wait = 4;
  if (front_get_g_flag_caf_init() == 1) wait = 0;
  const int32_t lens = Lens();
  // A lens beyond Cdaf(23) is first drawn back to Cdaf(17). Returning true keeps the caller from
  // counting the frame, so the wait does not advance during this move.
  if (lens > Cdaf(23)) {
    Front_MoveToGoalPositionSmoothly(p, Cdaf(17), lens, FRONT_AF_STAGE_SCENE_STABLE_WAIT);
    return true;
  }
  if (p->scene_change_cnt < 4) return false;
  // An unstable scene cannot start the stable count. Once it has started, an unstable frame drops
  // both counts to 0 below and the full wait begins again.
  if (reason != 0 && p->scene_stable_wait_cnt == 0) return false;
  ++p->scene_stable_wait_cnt;
  if (reason != 0) {
    p->scene_change_cnt = 0;
    p->scene_stable_wait_cnt = 0;
    return true;
  }
  // With a wait of 10, the first nine frames return here and the tenth goes on; with a wait of 0
  // the first stable frame does.
  if (p->scene_stable_wait_cnt < wait) return false;
  const _FrontCheckSceneChangeBuffer& b = p->scene_change_buffer;
  const double k = p->flag_slow_motion ? 0.1 : 0.05;
  // The settled scene is compared with the one last focused: bv within 100 and both FV values
  // within 5 %, or 10 % in slow motion. If all three hold, the old focus still fits and no new
  // search is run.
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
  // The phase checks would have no data to work on, so the stage changes to contrast before the
  // method is looked up below.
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
  // A check that has acted keeps the counter where it left it, which matters where it was just set
  // to 0.
  if (!done) NextSceneCount(p);
}

// ---- end of an AF -------------------------------------------------------------------

// A face that moved during a phase search restarts it once.
int Front_CheckFdChangeDuringAF(_FrontAfLibVariable* p) {
  if (GetPafStatsValidity() != 1 || front_get_g_af_method() != AF_METHOD_PHASE || !FaceValid() ||
      p->fd_debug_step_cnt != 0)
    return 0;
  // Set before the movement is judged and meant to outlast the reset below: the completion after a
  // restart then skips this check. Otherwise a face that keeps moving could restart the search
  // endlessly.
  p->fd_debug_step_cnt = 1;
  const afshared::FaceMove m = afshared::FaceMoveDuringAf(front_get_g_face_debug_data(0), front_get_g_face_debug_data(1));
  if (!m.moved) return 0;
  FRONT_AF_LOG("%s RESTART PHASE AF. fdStart(%d %d) fdEnd(%d %d) Gap(%d %d) vs width(%d) height(%d). (line %d)\n",
               "Front_CheckFdChangeDuringAF", static_cast<int>(m.start_x), static_cast<int>(m.start_y),
               static_cast<int>(m.end_x), static_cast<int>(m.end_y), static_cast<int>(std::llabs(m.start_x - m.end_x)),
               static_cast<int>(std::llabs(m.start_y - m.end_y)), static_cast<int>(m.width),
               static_cast<int>(m.height), __LINE__);
  Front_InitUserAfVariable(p);
  front_set_g_af_method(AF_METHOD_PHASE);
  FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_FIND_GOAL);
  return 1;
}

void Front_AfStageComplete(_FrontAfLibVariable* p) {
  // Phase has already put the lens where it wants it, so the present position serves as the goal;
  // contrast still has a computed one to reach.
  const int32_t goal = front_get_g_af_method() == AF_METHOD_PHASE ? Lens() : Front_GetContrastGoalPosition(p);
  front_g_keep_phase_roi = 0;
  const int32_t mode = front_get_g_af_mode();
  // Movie mode holds the completion until the frame count exceeds 3, with nothing reported in the
  // meantime.
  if (MovieMode(mode) && p->total_frame_cnt <= 3) {
    ++p->total_frame_cnt;
    return;
  }
  ResetAfterAfFinish(p);
  if (Front_CheckFdChangeDuringAF(p)) return;
  p->fd_debug_step_cnt = 0;
  // In movie mode the completion is reported once the lens has arrived. Until then the steps above
  // are repeated on each frame, so they have to bear repetition.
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
    // A face that came or went during the search makes the result stale, so the stage returns to
    // the stable wait and the closing report is skipped.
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
  // Under the ITS test a failure is reported as a success: single mode gets 48 and the others 3,
  // the values the completion uses, in place of 64 and 4.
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

namespace {

// Face size and centre averaged over the last three face records.
struct FaceAverage {
  // size is the width of the box alone; the height does not enter the comparison.
  uint32_t size, x, y;
};
struct FaceSamples {
  uint32_t count;  // records held, 0..3
  _FrontFaceData records[3];
  uint32_t index;  // 0..2
  FaceAverage avg[2];  // previous and current
  uint32_t depth_cnt;  // frames the face and its AF window lay at different depths
} g_faces{};

// The grid window whose rectangle holds a point; -1 outside every one. Only
// the grid's own windows have goals to compare.
int GridWindowAt(uint32_t x, uint32_t y) {
  for (int w = 0; w < kFrontMultiCells; ++w) {
    // The edges are inclusive, so a point on an edge shared by two windows belongs to the one with
    // the lower index.
    _FrontAfRoiCoordinatesData r{};
    Front_GetPhaseRoiCoordinatesWithIndex(static_cast<uint8_t>(w), &r);
    if (x >= r.x && x <= r.x_end && y >= r.y && y <= r.y_end) return w;
  }
  return -1;
}

// Phase AF on a face: the face centre and the centre of its AF window lie in
// neighbouring grid windows at different depths while the lens is at the
// window's depth and the main goal lies far off. Answers 2 (keep, counting)
// or 4 (start over on the second such frame), 0 when the test does not apply.
uint32_t FaceDepthChange(_FrontAfLibVariable* p, FaceSamples& s) {
  const _FrontFaceData f = front_get_g_face_data();
  const uint32_t bx = (f.left + f.right) / 2, by = (f.top + f.bottom) / 2;
  const uint16_t* a = p->roi.ap_roi_data.window[0].v;
  const bool none = a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0;
  // With no AF window set, the face centre stands in for both points. They then fall into the same
  // window and the test below answers 0.
  const uint32_t ax = none ? bx : (a[0] + a[2]) / 2u, ay = none ? by : (a[1] + a[3]) / 2u;
  const int wa = GridWindowAt(ax, ay), wb = GridWindowAt(bx, by);
  if (wa < 0 || wb < 0) return 0;
  const _FrontAfPdafMultiResultFromPdaf* m = front_g_pdaf_multi_win_result;
  if (!m) return 0;
  const int ea = Efl(m->Goal[wa]), eb = Efl(m->Goal[wb]), el = Efl(Lens());
  // Column and row are compared separately, so diagonal neighbours count as near. With five
  // columns, say, windows 7 and 13 are near, while 7 and 15 are two columns apart.
  const bool near = std::abs(wa % kFrontMultiCols - wb % kFrontMultiCols) <= 1 &&
                    std::abs(wa / kFrontMultiCols - wb / kFrontMultiCols) <= 1;
  if (!near || ea == eb || std::abs(ea - el) > 2) return 0;
  const int32_t t = Front_GetThresholdForPhaseChangeCheck();
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  if (g.reliability <= 30 || std::abs(Lens() - g.goal) <= t) return 0;
  Front_EmptyPrintf("CheckPreviewCafFdRoiChange. FACE DEPTH CHANGED(%d). threshold(%d) currpos(%d) gpos(%d) rel(%d), "
                    "finalXY(%d %d), nextXY(%d %d), currEfl(%d), finalEfl(%d), nextEfl(%d), line(%d)\n",
                    s.depth_cnt, t, Lens(), g.goal, g.reliability, ax, ay, bx, by, el, ea, eb, __LINE__);
  s.index = 0;
  p->fd_roi_state = 2;
  // The first such frame answers 2 and the second 4. A frame on which the test does not apply
  // clears the count in the caller, so the two have to be consecutive.
  if (++s.depth_cnt > 1) {
    s.depth_cnt = 0;
    return 4;
  }
  return 2;
}

bool Within(double v, double ref, double lo, double hi) { return v >= lo * ref && v <= hi * ref; }

// The three bands of a face: size within 0.9..1.1, centre within 0.8..1.2.
bool FaceWithin(const FaceAverage& a, const FaceAverage& ref) {
  return Within(a.size, ref.size, 0.9, 1.1) && Within(a.x, ref.x, 0.8, 1.2) && Within(a.y, ref.y, 0.8, 1.2);
}

FaceAverage FinalFace(const _FrontAfLibVariable* p) {
  const _FrontFaceData& f = p->final_face;
  return {f.right - f.left, (f.left + f.right) / 2, (f.top + f.bottom) / 2};
}

}  // namespace

uint32_t Front_CheckFdRoiChange(_FrontAfLibVariable* p) {
  if (QcDarkMovie()) {
    Front_EmptyPrintf("[VRL_WUQ] [%s (line %d)] Extream Low Light Condition(-1500 BV) !! Go to 40cm \n",
                      "Front_CheckFdRoiChange", __LINE__);
    front_set_g_lens_position(Cdaf(13));
    return 2;
  }
  FaceSamples& s = g_faces;
  const bool face = FaceValid();
  if (face && front_get_g_af_method() == AF_METHOD_PHASE)
    if (const uint32_t r = FaceDepthChange(p, s)) return r;
  s.depth_cnt = 0;
  if (!face || front_get_g_flag_caf_init() == 1 || p->fd_roi_state == 0) {
    s.index = 0;
    p->fd_roi_state = 2;
    return 4;
  }
  if (p->fd_af_flag && !face) {
    s.index = 0;
    p->fd_roi_state = 4;
    p->fd_af_flag = 0;
    p->flag_lens_moved_on_gyro = 0;
    Front_EmptyPrintf("%s (line %d) CheckPreviewCafFdRoiChange. Face disappear on AF !!\n", "Front_CheckFdRoiChange",
                      __LINE__);
    p->fd_af_flag = face ? 1 : 0;
    Front_SetAfRoi(p);
    return p->fd_roi_state;
  }
  if (!p->fd_af_flag && face) {
    s.index = 0;
    p->fd_roi_state = 1;
    p->fd_af_flag = 1;
    p->flag_lens_moved_on_gyro = 0;
    Front_EmptyPrintf("[melko]CheckPreviewCafFdRoiChange. Face is detected !!, line(%d)\n", __LINE__);
    return 1;
  }
  const _FrontFaceData now = front_get_g_face_data();
  // Three records are gathered before anything is averaged, and the present state is repeated to
  // the caller until then.
  if (s.count < 3) {
    s.records[s.count++] = now;
    return p->fd_roi_state;
  }
  s.records[0] = s.records[1];
  s.records[1] = s.records[2];
  s.records[2] = now;
  // A change in the number of faces makes an average over the three records meaningless, so the
  // averages are dropped and the face is treated as unsettled.
  if (s.records[0].count != s.records[1].count || s.records[1].count != s.records[2].count) {
    s.index = 0;
    p->fd_roi_state = 1;
    return 1;
  }
  float size = 0, x = 0, y = 0;
  for (const _FrontFaceData& r : s.records) {
    size += static_cast<float>(r.right) - static_cast<float>(r.left);
    x += static_cast<float>((r.left + r.right) / 2);
    y += static_cast<float>((r.top + r.bottom) / 2);
  }
  // A host box with its right edge left of its left edge has a negative size:
  // the average then holds at 0, as the conversion saturates.
  const auto third = [](float v) { return afshared::SaturateToInt<uint32_t>(v / 3.0f); };
  const FaceAverage avg{third(size), third(x), third(y)};
  if (s.index < 2) {
    s.avg[s.index++] = avg;
    return p->fd_roi_state;
  }
  s.avg[0] = s.avg[1];
  s.avg[1] = avg;
  const FaceAverage fin = FinalFace(p);
  if (p->fd_roi_state == 2) {
    // Comparing both averages with the final face catches a slow drift as well. For a final width
    // of 100, averages of 106 and 112 are each close enough to their neighbour, but 100 lies below
    // 0.9 * 112 = 100.8, so the face counts as changed.
    if (!FaceWithin(fin, s.avg[0]) || !FaceWithin(s.avg[0], s.avg[1]) || !FaceWithin(fin, s.avg[1])) {
      Front_EmptyPrintf("[melko]CheckPreviewCafFdRoiChange. Face is changed [FD_chg_cond : avg_s(%d)avg_x(%d)avg_y(%d)ini_s(%d)ini_x(%d)ini_y(%d)] Wait Stable !! \n",
                        s.avg[1].size, s.avg[1].x, s.avg[1].y, fin.size, fin.x, fin.y);
      p->fd_roi_state = 1;
      // Emptying both buffers means three frames to refill the records, two for the averages, and
      // a judgement on the sixth at the earliest.
      s.count = s.index = 0;
      return 1;
    }
    return p->fd_roi_state;
  }
  if (p->fd_roi_state == 1) {
    Front_EmptyPrintf("[melko]CheckPreviewCafFdRoiChange. face_stable, line(%d)\n", __LINE__);
    // Getting here with full buffers and an unchanged face count is what counts as stable; the
    // averages themselves are not compared in state 1. The 4 then asks for a new search on the
    // settled face.
    p->fd_roi_state = 2;
    s.count = s.index = 0;
    return 4;
  }
  return p->fd_roi_state;
}

// ---- status lines ----------------------------------------------------------------------

void Front_PrintContrastAfLog(_FrontAfLibVariable* p, bool) {
  const int i = FrameSlot(p->total_frame_cnt);
  // This also changes state, not just the log: without phase statistics the stored goal and
  // reliability are set to zero and stay so for later readers.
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
  // The goal is fetched afresh here, while the contrast log prints the one stored in the struct.
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  Front_EmptyPrintf("AF_MODE= %d STAGE= %2d State= 0x%02X Lens_Pos= %3d af_method= %d af_scene_change = %d fv= %10lld "
                    "paf_goal= %3d rel= %4d f_Cnt= %3d backlit= %d ROI_Ind= %3d bv= %4d gain= %6d gyro( %d %d %d )\n",
                    front_get_g_af_mode(), p->stage, Front_GetAfStatus(), Lens(), front_get_g_af_method(),
                    front_host::SceneChangeFlag(), static_cast<long long>(p->fv_main[i]), g.goal, g.reliability,
                    p->total_frame_cnt, front_host::Backlit(), front_get_g_paf_single_win_idx(), apex.bv,
                    afshared::SaturateToInt<int32_t>(apex.gain * 1000.0), 0, 0, 0);
}
