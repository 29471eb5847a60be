// Smooth move to a goal: the lens walks through the slots of a locus table a
// few slots per frame and the arrival stage is set once the goal is reached.
#include <cstdlib>

#include "af_internal.h"
#include "af_log.h"
#include "af_rules.h"

using namespace afrule;

namespace {

// Error-end table latch per camera: armed at load and by a not-found arrival;
// the earlier form of the move keeps a latch of its own.
struct ErrorLatch {
  uint8_t armed[kAfCameraCount] = {1, 1};
  int32_t method[kAfCameraCount] = {};
};
ErrorLatch g_error_latch, g_error_latch_org;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

int Arrive(_AfLibVariable* e, int32_t code, _AfStage next) {
  set_g_lens_position(e->cam_id, code, 50010);
  SetAfStage(e, next, 50011);
  return 1;
}

// One step of `step` slots from slot c towards slot g of a table.
int StepTowards(_AfLibVariable* e, int c, int g, int step, int table, int last_slot) {
  const int target = Clamp(g > c ? c + step : c - step, 0, last_slot);
  set_g_lens_position(e->cam_id, GetLensPosFromEflIndex(e->cam_id, target, table), 50020);
  return 0;
}

// Slot of a code in the error-end table: the first k with T[k] <= p < T[k+1]
// (for 511: T[k] = 511 or T[k+1] > 511).
bool ErrorTableSlot(const int32_t* t, int32_t p, int k) {
  if (p == 511) return t[k] <= 511 && (t[k] == 511 || t[k + 1] > 511);
  return t[k] <= p && p < t[k + 1];
}

// The error-end move: through the table of the AF method latched at the first
// error end, at most 3 slots per frame.
int ErrorEndMove(_AfLibVariable* e, int32_t goal, int32_t current, _AfStage next, ErrorLatch& latch) {
  const int cam = e->cam_id;
  if (latch.armed[cam]) {
    latch.method[cam] = get_g_af_method(cam);
    latch.armed[cam] = 0;
  }
  const int table = latch.method[cam] == AF_METHOD_HYBRID ? 2 : 1;
  const int32_t* t = table == 2 ? g_hcaf_locus_table[cam] : g_cdaf_locus_table[cam];
  const int32_t g = goal > t[0] ? goal : t[0];
  const int32_t c = current > t[0] ? current : t[0];
  int gs = 0, cs = 0;
  for (int k = 0; k < kCdafLocusSlots - 1 && (gs == 0 || cs == 0); ++k) {
    if (gs == 0 && ErrorTableSlot(t, g, k)) gs = k;
    if (cs == 0 && ErrorTableSlot(t, c, k)) cs = k;
  }
  if (gs == 0 || cs == 0) {
    latch.armed[cam] = 1;
    return Arrive(e, g, next);
  }
  if (std::abs(gs - cs) > 3) return StepTowards(e, cs, gs, 3, table, kCdafLocusSlots - 1);
  return Arrive(e, g, next);
}

}  // namespace

int MoveToGoalPositionSmoothly(_AfLibVariable* e, int32_t goal, int32_t current, _AfStage next) {
  const int cam = e->cam_id;
  if (goal < 0) {
    set_g_lens_position(cam, Hcaf(cam, 24), 50040);
    SetAfStage(e, AF_STAGE_COMPLETED, 50041);
    AF_LOG("[cam_id_%d] MoveToGoalPositionSmoothly. ZERO TO PAN. SET STAGE TO COMPLETE.\n", cam);
    return 1;
  }
  if (cam != 0 && cam != 1) return 1;

  if (e->af_stage == AF_STAGE_ERROR_END) return ErrorEndMove(e, goal, current, next, g_error_latch);
  if (cam == 1 || e->flag_slow_motion) {
    const int c = GetEflIndex(cam, current, 2), g = GetEflIndex(cam, goal, 2);
    const _AfMode m = e->af_mode;
    const int s = cam == 1 ? 2 : ModeSlotStep(m);
    if (std::abs(c - g) > s) return StepTowards(e, c, g, s, 2, kCdafLocusSlots - 1);
    return Arrive(e, goal, next);
  }

  int s = 3;
  if (CheckGyroStable(0, 9) == 2 && get_g_af_method(0) == AF_METHOD_PHASE && FacePresent(cam)) s = 2;
  const _AfMode m = e->af_mode;
  if (IsSingleOrMovieMode(m)) {
    const int c = GetEflIndex(cam, current, 3), g = GetEflIndex(cam, goal, 3);
    if (std::abs(c - g) > s) return StepTowards(e, c, g, s, 3, kRichLocusSlots - 1);
    return Arrive(e, goal, next);
  }
  if (std::abs(current - goal) > 80) {
    set_g_lens_position(cam, goal > current ? current + 80 : current - 80, 50080);
    return 0;
  }
  return Arrive(e, goal, next);
}

void MoveToGoalPositionSmoothly_ORG(_AfLibVariable* e, int32_t goal, int32_t current, _AfStage next) {
  if (!e) return;
  const int cam = e->cam_id;
  if (cam != 0 && cam != 1) return;
  if (e->af_stage == AF_STAGE_ERROR_END) {
    ErrorEndMove(e, goal, current, next, g_error_latch_org);
    return;
  }
  if (cam == 0 && CheckGyroStable(cam, 1) == 2 && get_g_af_method(cam) == AF_METHOD_PHASE && FacePresent(cam)) {
    const int c = RichSlot(cam, current), g = RichSlot(cam, goal);
    if (std::abs(c - g) <= 2) {
      Arrive(e, goal, next);
      return;
    }
    const int target = Clamp(g > c ? c + 2 : c - 2, 0, kRichLocusSlots - 1);
    set_g_lens_position(cam, Rich(cam, target), 50110);
    // A step onto either end of the table counts as arrival.
    if (target == 0 || target == kRichLocusSlots - 1) SetAfStage(e, next, 50111);
    return;
  }
  if (std::abs(current - goal) > 80) {
    set_g_lens_position(cam, goal > current ? current + 80 : current - 80, 50120);
    return;
  }
  Arrive(e, goal, next);
}
