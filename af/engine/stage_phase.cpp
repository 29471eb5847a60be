// Stage handlers of the phase search: stage 9 drives the lens to the goal the
// PDAF module reports (a preview and a movie form), stage 10 confirms that the
// goal holds still, puts the lens on it and completes. The Qualcomm forms and
// the single-AF name are exported for the host; the frame runs the forms
// above on both platforms.
#include <cstdlib>
#include <cstring>

#include "af_internal.h"
#include "af_log.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

namespace {

// Movie form: goal tracking (1 = a fresh goal each frame, 0 = frozen), the
// goal it moves to, and the ring of the last goals while the method is phase.
constexpr int kMovieRing = 6;
struct MovieGoalState {
  int32_t tracking = 1;
  _AfPdafMainGoalInfoInAf copy{};
  int32_t ring[kMovieRing]{};
  int32_t count = 0;
};
MovieGoalState g_movie[kAfCameraCount];

// Preview form: consecutive frames whose move reached the goal.
int32_t g_preview_arrivals[kAfCameraCount];

// Stage 10: call state (0 first frame, 1 take the goal, 2 compare with it,
// 3 take it again next frame), the goal saved in state 1 (and its copy), the
// side the lens was on, the frames waited on a goal 3 or more slots away and
// the flash pacing toggle.
enum ReadyCall : int32_t { kReadyFirst = 0, kReadyTake = 1, kReadyCompare = 2, kReadyRetake = 3 };
enum ReadyDirection : int32_t { kReadyDirNone = 0, kReadyBelow = 1, kReadyAtOrAbove = 2 };
struct ReadyState {
  int32_t call = kReadyFirst;
  int32_t saved_goal = 0, saved_goal_copy = 0;
  int32_t direction = kReadyDirNone;
  int32_t big_gap = 0;
  int32_t even_frame = 0;
};
ReadyState g_ready[kAfCameraCount];

// Frames a lens 3 or more RICH slots from the goal waits before stage 10
// completes without moving it.
constexpr int kBigGapFrames = 4;

// QC forms: the direction of the find-goal form and the loop count of the
// ready form.
int32_t g_qc_direction[kAfCameraCount];
int32_t g_qc_ready_loops[kAfCameraCount];

int Offset(const _AfLibVariable* e) { return GetCompensatedOffsetPosition(e->cam_id); }

// Qualcomm, a face and a dark scene: the lens goes to the face-size distance
// and the run completes on arrival. True when it applied.
bool DarkFaceMove(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (!IsQc(e) || !FacePresent(cam) || !(Bv(e) < -999)) return false;
  MoveToGoalPositionSmoothly(e, GetFaceEstimatedDistanceFromSize(cam) + 10, CurrentLens(e), AF_STAGE_COMPLETED);
  return true;
}

// Oscillation of the ring r0 (oldest) .. r5: five successive goal changes of
// alternating sign.
bool Alternates(const int32_t (&r)[kMovieRing]) {
  for (int i = 1; i + 1 < kMovieRing; ++i) {
    const int64_t before = static_cast<int64_t>(r[i - 1]) - r[i];
    const int64_t after = static_cast<int64_t>(r[i]) - r[i + 1];
    if (after * before >= 0) return false;
  }
  return true;
}

// Stage 10's flash pacing: in a dark single AF with the host's flash-AF flag
// the handler acts on every other frame, unless the flash-AF delay is on.
// True when this frame is skipped.
bool FlashPacingSkips(_AfLibVariable* e, ReadyState& s) {
  const bool paced = s.call != kReadyFirst && IsSingleMode(e->af_mode) && Bv(e) <= 0 && FlashAfFlag(e->cam_id) == 1;
  if (!paced || e->flag_flash_af) {
    s.even_frame = 0;
    return false;
  }
  s.even_frame = s.even_frame == 0 ? 1 : 0;
  return s.even_frame == 0;
}

}  // namespace

void ResetPhaseStageState(int cam) {
  const int c = Cam(cam);
  g_movie[c] = MovieGoalState{};
  g_ready[c] = ReadyState{};
  g_preview_arrivals[c] = 0;
}

// ---- stage 9 -----------------------------------------------------------------------

void AfStagePhaseFindGoal(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const int c = Cam(e);
  g_af_force_moving_to_error_pos[c] = 0;
  if (DarkFaceMove(e)) return;
  // The lens has passed the goal in the direction it was moving: wait a frame.
  const int32_t G = e->curr_pd_goal_info.goal;
  const int p1 = get_g_lens_position(cam, 1), p2 = CurrentLens(e);
  if ((p1 < p2 && p2 > G) || (p1 > p2 && p2 < G)) {
    EmptyPrintf("[VRL_AF][cam_id_%d] %s RESET DIRECTION (%d -> %d, goal %d)\n", cam, "AfStagePhaseFindGoal", p1, p2, G);
    return;
  }
  e->p2c = 0;
  set_g_paf_single_win_idx(cam, e->curr_pd_goal_info.selected_window_num);
  const uint16_t status = GetAfStatus(cam);
  if (status != AF_STATE_CAF_SCANNING && status != AF_STATE_SAF_SCANNING) PrintAfRoiToMetaInfo(cam);
  if (!IsSingleMode(e->af_mode)) UpdateAfStatus(cam, AF_STATE_CAF_SCANNING);
  if (get_g_flag_multi_window_mode(cam) == 0) g_keep_phase_roi[c] = 1;
  if (IsMovieMode(e->af_mode)) AfStagePhaseFindGoalForMovie(e);
  else AfStagePhaseFindGoalForPreview(e);
}

void AfStagePhaseFindGoalForPreview(_AfLibVariable* e) {
  if (!e) return;
  const int cam = e->cam_id;
  const int L = CurrentLens(e);
  e->goal_position = get_g_pdaf_main_goal_info(cam).goal;
  // Dark scenes go straight to the live goal and confirm it in stage 10.
  if (Bv(e) <= -300) {
    MoveToGoalPositionSmoothly(e, e->goal_position + Offset(e), L, AF_STAGE_PHASE_READY_TO_CAPTURE);
    return;
  }
  const int32_t G = e->curr_pd_goal_info.goal;
  const int cs = RichSlot(e, L), gs = RichSlot(e, G);
  int32_t& arrivals = g_preview_arrivals[Cam(e)];
  const int r = MoveToGoalPositionSmoothly(e, G, L, e->af_stage);
  arrivals = r == 1 ? arrivals + 1 : 0;
  if (arrivals < 2) return;
  const bool settled = cs == gs || arrivals >= 3 || (std::abs(cs - gs) == 1 && std::abs(G - L) <= 5);
  if (!settled) return;
  if (IsWrn(e)) set_g_lens_position(cam, G + Offset(e), 60110);
  SetAfStage(e, AF_STAGE_PHASE_READY_TO_CAPTURE, 60111);
  arrivals = 0;
}

void AfStagePhaseFindGoalForMovie(_AfLibVariable* e) {
  if (!e) return;
  const int cam = e->cam_id;
  MovieGoalState& m = g_movie[Cam(e)];
  const int L = CurrentLens(e);
  if (m.tracking == 1) m.copy = get_g_pdaf_main_goal_info(cam);
  e->goal_position = m.copy.goal;
  if (get_g_af_method(cam) == AF_METHOD_PHASE) {
    const bool full = m.count >= kMovieRing;
    if (full) std::memmove(m.ring, m.ring + 1, sizeof(int32_t) * (kMovieRing - 1));
    m.ring[full ? kMovieRing - 1 : m.count++] = m.copy.goal;
    // A goal that swings up and down freezes until the lens has reached it.
    if (full && Alternates(m.ring)) m.tracking = 0;
  }
  const int32_t goal = e->goal_position;
  AF_LOG("[VRL_AF_NOTI][cam_id_%d] MovieCafPhaseFindGoal(). curr(%d), Estgoal(%d) OffsetGoal(%d)\n", cam, L, goal,
         goal + Offset(e));
  if (MoveToGoalPositionSmoothly(e, goal + Offset(e), L, AF_STAGE_PHASE_READY_TO_CAPTURE) == 1) {
    m.count = 0;
    m.tracking = 1;
  }
}

void AfStagePhaseFindGoalForSingle(_AfLibVariable* e) { AfStagePhaseFindGoalForPreview(e); }

void UseMultiRoiForFdAfAtPhaseFindGoal(_AfLibVariable*) {}

// ---- stage 10 ----------------------------------------------------------------------

void AfStagePhaseReadyToCapture(_AfLibVariable* e) {
  const int cam = e->cam_id;
  ReadyState& s = g_ready[Cam(e)];
  if (FlashPacingSkips(e, s)) return;
  const int L = CurrentLens(e);
  switch (s.call) {
    case kReadyFirst: s.call = kReadyTake; return;
    case kReadyRetake:
      s.call = kReadyTake;
      s.direction = kReadyDirNone;
      return;
    case kReadyTake:
      s.saved_goal = s.saved_goal_copy = e->curr_pd_goal_info.goal;
      s.direction = L < s.saved_goal ? kReadyBelow : kReadyAtOrAbove;
      s.call = kReadyCompare;
      break;
    case kReadyCompare: {
      const int cs = RichSlot(e, L), gs = RichSlot(e, e->curr_pd_goal_info.goal), ss = RichSlot(e, s.saved_goal);
      // The lens has passed a rising goal, or the goal moved by two slots or
      // more since it was saved.
      if ((cs > gs && s.direction == kReadyBelow) || std::abs(gs - ss) >= 2) {
        if (IsTouchMode(e->af_mode)) {
          s.call = kReadyRetake;
        } else {
          s.call = kReadyTake;
          s.direction = kReadyDirNone;
          return;
        }
      }
      break;
    }
    default: break;
  }
  if (s.big_gap > kBigGapFrames) {
    s.big_gap = 0;
    s.call = kReadyFirst;
    SetAfStage(e, AF_STAGE_COMPLETED, 60210);
    return;
  }
  e->goal_position = get_g_pdaf_main_goal_info(cam).goal;
  if (std::abs(RichSlot(e, L) - RichSlot(e, e->goal_position)) < 3) {
    MoveToGoalPositionSmoothly(e, e->goal_position + Offset(e), L, AF_STAGE_COMPLETED);
    s.call = kReadyFirst;
    s.big_gap = 0;
  } else {
    ++s.big_gap;
    EmptyPrintf("[VRL_AF][cam_id_%d] %s lens %d goal %d: wait (%d)\n", cam, "AfStagePhaseReadyToCapture", L,
                e->goal_position, s.big_gap);
  }
}

// ---- Qualcomm forms (exported, not called by the frame) ------------------------------

void AfStagePhaseFindGoal_QCHW(_AfLibVariable* e) {
  if (!e) return;
  const int cam = e->cam_id;
  const int c = Cam(e);
  const _AfMode mode = e->af_mode;
  if (!IsSingleMode(mode)) UpdateAfStatus(cam, AF_STATE_CAF_SCANNING);
  const int L = CurrentLens(e);
  // A face that is new or moving in a CAF: follow the live goal directly.
  if (!IsSingleMode(mode) && get_g_roi_type(cam) == ROI_TYPE_FACE && FacePresent(cam) && FaceMoving(cam)) {
    g_keep_phase_roi[c] = 0;
    const _AfPdafMainGoalInfoInAf live = get_g_pdaf_main_goal_info(cam);
    if (live.reliability < 100) return;
    const int k = ModeSlotStep(mode);
    const int cs = RichSlot(e, L), gs = RichSlot(e, live.goal);
    if (std::abs(gs - cs) <= k) {
      set_g_lens_position(cam, live.goal, 60310);
    } else {
      const int hs = HcafSlot(cam, L);
      int t = gs > cs ? hs + k : hs - k;
      t = t < 0 ? 0 : (t > kRichLocusSlots - 1 ? kRichLocusSlots - 1 : t);
      set_g_lens_position(cam, Hcaf(cam, t), 60312);
    }
    return;
  }
  const int method = get_g_af_method(cam);
  int32_t aim = e->curr_pd_goal_info.goal;
  if (GetEflIndex(cam, aim, method) < 21) aim = GetLensPosFromEflIndex(cam, 20, method);
  g_keep_phase_roi[c] = 1;
  const int32_t dir = L > aim ? 2 : 1;
  if ((g_qc_direction[c] == 1 && L > aim) || (g_qc_direction[c] == 2 && L < aim)) {
    EmptyPrintf("[VRL_AF][cam_id_%d] %s RESET DIRECTION\n", cam, "AfStagePhaseFindGoal_QCHW");
    g_qc_direction[c] = dir;
    return;
  }
  g_qc_direction[c] = dir;
  if (MoveToGoalPositionSmoothly(e, aim, L, e->af_stage) == 1) {
    g_keep_phase_roi[c] = 0;
    g_qc_direction[c] = 0;
    SetAfStage(e, AF_STAGE_PHASE_READY_TO_CAPTURE, 60330);
  }
}

void AfStagePhaseReadyToCapture_QCHW(_AfLibVariable* e) {
  if (!e) return;
  const int cam = e->cam_id;
  const int c = Cam(e);
  if (!IsSingleMode(e->af_mode)) UpdateAfStatus(cam, AF_STATE_CAF_SCANNING);
  g_keep_phase_roi[c] = 1;
  ++g_qc_ready_loops[c];
  const int L = CurrentLens(e);
  const int32_t goal = get_g_pdaf_main_goal_info(cam).goal;
  if (MoveToGoalPositionSmoothly(e, goal, L, e->af_stage) != 1) return;
  const int cs = RichSlot(e, L), gs = RichSlot(e, goal);
  const bool close = cs >= 0 && std::abs(cs - gs) <= 1;
  if (g_qc_ready_loops[c] < (close ? 4 : 8)) return;
  set_g_lens_position(cam, goal, 60410);
  g_qc_ready_loops[c] = 0;
  g_keep_phase_roi[c] = 0;
  SetAfStage(e, AF_STAGE_COMPLETED, 60412);
}
