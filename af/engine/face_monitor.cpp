// Face-ROI change monitoring: while a continuous AF follows a face, decides
// each frame whether the face moved, changed size, appeared, vanished or
// changed depth enough to restart the AF on the new face ROI. Results: 4
// restart on the face ROI, 1 the face is changing, 2 the face is stable.
#include <cmath>
#include <cstdlib>

#include "af_internal.h"
#include "af_shared_logic.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

namespace {

// 117 windows in rows of 13 make 9 rows. Index 58 is row 4, column 6, the middle window that
// WindowOf falls back to.
constexpr int kGridCols = 13;
constexpr int kGridWindows = 117;

// One byte for both cameras: a focused face vanished while something still
// stands at its distance.
uint8_t g_face_lost_flag;


// size is the mean box width alone. Height plays no part in the size tests, so a box that only
// grows taller shows up, if at all, as a shift of y.
struct FaceAverage {
  uint32_t size, x, y;
};

// Each midpoint is truncated to a whole pixel before summing, and the division by three is done in
// float and converted back with saturation.
FaceAverage Average(const _FaceData (&s)[3]) {
  uint32_t w = 0, x = 0, y = 0;
  for (const _FaceData& f : s) {
    w += f.right - f.left;
    x += (f.left + f.right) / 2;
    y += (f.top + f.bottom) / 2;
  }
  auto third = [](uint32_t v) { return afshared::SaturateToInt<uint32_t>(static_cast<float>(v) / 3.0f); };
  return {third(w), third(x), third(y)};
}

// v outside trunc((1 - a) x ref) .. trunc((1 + a) x ref).
bool Outside(int64_t v, uint32_t ref, double a) {
  // Both bounds count as inside. With ref 105 and a = 0.04 the bounds are 100 and 109, so 100
  // passes and 110 is outside. A ref of 0 leaves only 0 inside.
  return v < afshared::ScaledBound(1.0 - a, ref) || v > afshared::ScaledBound(1.0 + a, ref);
}

// Only the counts are cleared; old samples stay in place until overwritten. After a reset, three
// calls refill the samples and two more refill the averages, so the sixth is the first that can
// compare averages.
void ResetAverages(_AfLibVariable* e, int32_t state) {
  e->face_check.average_count = 0;
  e->face_check.change_state = state;
  e->face_check.face_data_count = 0;
}

// Index 0 is the oldest sample and index 2 the newest.
void ShiftSample(_AfFaceCheckState& f, const _FaceData& face) {
  f.face_samples[0] = f.face_samples[1];
  f.face_samples[1] = f.face_samples[2];
  f.face_samples[2] = face;
}

// Stores the averages of the three samples; false while the two-entry
// histories are still filling.
bool PushAverage(_AfFaceCheckState& f) {
  const FaceAverage a = Average(f.face_samples);
  if (f.average_count < 2) {
    const int i = f.average_count < 0 ? 0 : f.average_count;
    f.avg_size[i] = a.size;
    f.avg_x[i] = a.x;
    f.avg_y[i] = a.y;
    f.average_count = i + 1;
    return false;
  }
  // From here entry 0 holds the previous average and entry 1 the newest. The two overlap, since
  // consecutive sample sets share two of their three faces.
  f.avg_size[0] = f.avg_size[1];
  f.avg_x[0] = f.avg_x[1];
  f.avg_y[0] = f.avg_y[1];
  f.avg_size[1] = a.size;
  f.avg_x[1] = a.x;
  f.avg_y[1] = a.y;
  return true;
}

// Grid window (row, column) holding a pixel point; the centre window when none does.
void WindowOf(int cam, int64_t px, int64_t py, int* row, int* col) {
  // The loop also tries index 117, one past the grid. A point found only there ends the search and
  // gets the centre window, because 117 / 13 would give a row 9 that the grid does not have.
  for (int index = 0; index <= kGridWindows; ++index) {
    _AfRoiCoordinatesData r{};
    if (GetPhaseRoiCoordinatesWithIndex(cam, index, &r, 0) < 0) continue;
    // Right and bottom edges are exclusive, so a point on the border of two adjoining windows
    // belongs to the later one.
    if (r.x <= px && px < r.x_end && r.y <= py && py < r.y_end) {
      if (index >= kGridWindows) break;
      *row = index / kGridCols;
      *col = index % kGridCols;
      return;
    }
  }
  *row = 4;
  *col = 6;
}

// Depth test of the Wrn body; returns 0 when it does not decide.
int FaceDepthChange(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const _FaceData face = get_g_face_data(cam);
  const uint16_t* raw = e->face_check.raw_face_box;
  int64_t fx = (static_cast<int64_t>(raw[0]) + raw[2]) / 2, fy = (static_cast<int64_t>(raw[1]) + raw[3]) / 2;
  const int64_t nx = (static_cast<int64_t>(face.left) + face.right) / 2;
  const int64_t ny = (static_cast<int64_t>(face.top) + face.bottom) / 2;
  // With no usable raw box the current centre stands in for it. Both points then fall in the same
  // window, so the slots match and the test does not decide.
  if (fx == 0 && fy == 0) {
    fx = nx;
    fy = ny;
  }
  int fr, fc, nr, nc;
  WindowOf(cam, fx, fy, &fr, &fc);
  WindowOf(cam, nx, ny, &nr, &nc);
  const int gF = GetEflIndex(cam, GetPdafMultiWinResultCell(cam, fr, fc).goal, 3);
  const int gN = GetEflIndex(cam, GetPdafMultiWinResultCell(cam, nr, nc).goal, 3);
  const int cL = GetEflIndex(cam, CurrentLens(cam), 3);
  // Goes on only when the two windows lie in different depth slots while the lens is still within
  // two slots of the raw box's window, meaning it is focused near the depth seen there.
  if (gF == gN || std::abs(gF - cL) > 2) return 0;
  const int32_t t = GetThresholdForPhaseChangeCheck(0);
  const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(cam);
  if (!(g.reliability >= 31 && std::abs(CurrentLens(cam) - g.goal) > t)) return 0;
  ResetAverages(e, 2);
  // The change must hold on two calls in a row: the first reports 2 and the second 4.
  // CheckFdRoiChangeWrn zeroes the counter whenever this test does not decide, so separated hits
  // do not add up.
  if (++e->face_check.depth_change_cnt == 1) return 2;
  e->face_check.depth_change_cnt = 0;
  return 4;
}

int8_t CheckFdRoiChangeWrn(_AfLibVariable* e) {
  const int cam = e->cam_id;
  _AfFaceCheckState& f = e->face_check;
  const bool face = FacePresent(cam);
  if (cam == 0 && face && get_g_af_method(cam) == AF_METHOD_PHASE) {
    if (const int r = FaceDepthChange(e)) return static_cast<int8_t>(r);
  }
  f.depth_change_cnt = 0;
  // Each call without a face leaves here with 4, as does a state of 0, so the sampling below
  // always has a face and a nonzero state.
  if (!face || f.change_state == 0) {
    ResetAverages(e, 2);
    return 4;
  }
  if (!e->start_fd_caf_flag) {
    e->start_fd_caf_flag = 1;
    ResetAverages(e, 1);
    return 1;
  }
  const _FaceData current = get_g_face_data(cam);
  if (f.face_data_count < 3) {
    f.face_samples[f.face_data_count < 0 ? 0 : f.face_data_count] = current;
    f.face_data_count = (f.face_data_count < 0 ? 0 : f.face_data_count) + 1;
    return static_cast<int8_t>(f.change_state);
  }
  ShiftSample(f, current);
  // Samples whose counts differ are not averaged together; collection starts over in the changing
  // state.
  if (f.face_samples[0].count != f.face_samples[1].count || f.face_samples[1].count != f.face_samples[2].count) {
    ResetAverages(e, 1);
    return 1;
  }
  if (!PushAverage(f)) return static_cast<int8_t>(f.change_state);
  // While settling, the face must hold still within 0.5 percent; once stable, it may drift by 10
  // percent, or 20 percent in position against final_face. For an average width of 505 the limits
  // are 502 to 507 while settling and 454 to 555 when stable.
  const bool settling = f.change_state == 1 || e->af_stage == AF_STAGE_GYRO_STABLE_WAIT;
  const double a = settling ? 0.005 : 0.1, b = settling ? 0.005 : 0.2;
  // Pass 0 compares the older average with itself, so only the final_face tests can fire there.
  // Pass 1 compares the older average with the newest.
  for (int j = 0; j < 2; ++j) {
    const bool size_changed = Outside(f.avg_size[0], f.avg_size[j], a);
    const bool avg_changed = size_changed || Outside(f.avg_x[0], f.avg_x[j], a) || Outside(f.avg_y[0], f.avg_y[j], a);
    const bool ini_changed = Outside(f.final_face[0], f.avg_size[j], a) || Outside(f.final_face[1], f.avg_x[j], b) ||
                             Outside(f.final_face[2], f.avg_y[j], b);
    if (f.change_state == 2) {
      if (avg_changed || ini_changed) {
        ResetAverages(e, 1);
        return 1;
      }
    } else if (f.change_state == 1) {
      // While changing, the ROI is set again on each pass so that it keeps up with the face. The
      // averages are not reset on return, so the history slides on until two consecutive averages
      // agree. The final_face result is ignored in this state.
      if (size_changed) PreMoveBeforeRealHybridAf(e, 0);
      e->start_fd_caf_flag = get_g_face_data(cam).flag;
      SetAfRoi(e);
      if (avg_changed) return 1;
    }
  }
  // Both passes were steady, so the face has come to rest: the state becomes stable and the AF
  // restarts once on the new ROI.
  if (f.change_state == 1) {
    ResetAverages(e, 2);
    return 4;
  }
  return 2;
}

}  // namespace

// Searches the selected PD window and its neighbours for a reliable goal close to the current lens
// position, which means something still stands where the face was in focus.
bool CheckNoDetectedFaceAfterDisappearingFocusedFace(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (cam == 1) return false;
  if (get_g_flag_gyro_reliability(cam) == 1 && CheckGyroStable(cam, 0) == 1) return false;
  const int c = Cam(e);
  const int cols = g_max_multi_col[c], rows = g_max_multi_row[c];
  // Also protects the division and remainder by cols below.
  if (cols <= 0 || rows <= 0) return false;
  const int w = get_g_common_pdaf_2pd_param(cam).selected_window_num_pdaf;
  const int row = w / cols, col = w % cols;
  const int L = CurrentLens(cam);
  const int lens_slot = GetEflIndex(cam, L, 2);
  // The 3 x 3 neighbourhood is clipped to the grid: window 0 scans only rows 0 to 1 and columns 0
  // to 1.
  for (int r = row - 1 < 0 ? 0 : row - 1; r <= (row + 1 > rows - 1 ? rows - 1 : row + 1); ++r) {
    for (int k = col - 1 < 0 ? 0 : col - 1; k <= (col + 1 > cols - 1 ? cols - 1 : col + 1); ++k) {
      const _AfPdafMultiWinCell cell = GetPdafMultiWinResultCell(cam, r, k);
      const bool near = std::abs(GetEflIndex(cam, cell.goal, 2) - lens_slot) < 4 || std::abs(L - cell.goal) <= 12;
      if (near && cell.abs_reliability >= 100 && cell.paf_mode == 2) return true;
    }
  }
  return false;
}

// Unlike the Wrn variant, a measured change returns 4 at once, without first passing through a
// changing state that waits for the face to settle.
int8_t CheckFdRoiChange_QCHW(_AfLibVariable* e) {
  const int cam = e->cam_id;
  _AfFaceCheckState& f = e->face_check;
  f.depth_change_cnt = 0;
  e->onoff_change_count = 0;
  const _FaceData face = get_g_face_data(cam);
  const _CalData cal = get_g_cal_data(cam);
  if (face.count > 0 && GetPafStatsValidity(cam) == 2 && cal.paf_cal_valid == 1 &&
      get_g_pdaf_main_goal_info(cam).goal > Hcaf(cam, 36)) {
    ResetAverages(e, 2);
    return 4;
  }
  const bool valid = face.flag == 1;
  if (e->start_fd_caf_flag && !valid) {
    // start_fd_caf_flag stays set on this path, so the search repeats on each later call without a
    // face that gets this far. Once nothing is found at that distance, the block below drops the
    // face and restarts.
    if (CheckNoDetectedFaceAfterDisappearingFocusedFace(e)) {
      g_face_lost_flag = 1;
      ResetAverages(e, 1);
      e->fd_frame_count = 0;
      return 1;
    }
    f.average_count = 0;
    e->start_fd_caf_flag = 0;
    f.change_state = 2;
    e->onoff_change_count = 6;
    e->fd_frame_count = 0;
    g_face_lost_flag = 0;
    return 4;
  }
  if (!(valid && get_g_flag_caf_init(cam) != 1 && f.change_state != 0)) {
    g_face_lost_flag = 0;
    ResetAverages(e, 2);
    e->fd_frame_count = 0;
    return 4;
  }
  // Handles a face that has just appeared or has returned after being held as lost. Camera 1
  // restarts immediately; the other camera goes on to collect samples.
  if (!e->start_fd_caf_flag || g_face_lost_flag == 1) {
    e->onoff_change_count = g_face_lost_flag == 1 ? 6 : 2;
    e->start_fd_caf_flag = 1;
    g_face_lost_flag = 0;
    f.change_state = 2;
    e->fd_frame_count = 0;
    if (cam == 1) return 4;
  }
  g_face_lost_flag = 0;
  if (f.face_data_count < 3) {
    const int i = f.face_data_count < 0 ? 0 : f.face_data_count;
    f.face_samples[i] = face;
    f.change_state = 1;
    f.face_data_count = i + 1;
    return 1;
  }
  ShiftSample(f, face);
  // After the shift, sample 0 is two calls old, so the current count is checked against that one
  // and not against the sample between.
  if (face.count != f.face_samples[0].count) {
    e->onoff_change_count = 6;
    ResetAverages(e, 1);
    return 1;
  }
  if (!PushAverage(f)) return static_cast<int8_t>(f.change_state);
  const bool from_gyro = g_af_refocusing_from_gyro[Cam(e)] == 1;
  for (int j = 0; j < 2; ++j) {
    const bool avg_size = Outside(f.avg_size[0], f.avg_size[j], 0.04);
    const bool avg_pos = Outside(f.avg_x[0], f.avg_x[j], 0.04) || Outside(f.avg_y[0], f.avg_y[j], 0.04);
    const bool ini_size = Outside(f.final_face[0], f.avg_size[j], 0.04);
    const bool ini_pos = Outside(f.final_face[1], f.avg_x[j], 0.04) || Outside(f.final_face[2], f.avg_y[j], 0.04);
    const bool ini_pos_10 = Outside(f.final_face[1], f.avg_x[j], 0.1) || Outside(f.final_face[2], f.avg_y[j], 0.1);
    bool changed;
    if (from_gyro) {
      changed = avg_size || avg_pos || ini_size || ini_pos || ini_pos_10;
    } else {
      // Outside a gyro refocus, position drift between the averages is ignored. Only a size change
      // counts, or a 10 percent offset from final_face while fd_frame_count is below 60.
      changed = avg_size || ini_size || (ini_pos_10 && e->fd_frame_count < 60);
    }
    if (changed || g_af_move_lens_while_panning[Cam(e)] == 1) {
      ResetAverages(e, 2);
      return 4;
    }
  }
  return static_cast<int8_t>(f.change_state);
}

int8_t CheckFdRoiChange(_AfLibVariable* e) {
  return IsQc(e->cam_id) ? CheckFdRoiChange_QCHW(e) : CheckFdRoiChangeWrn(e);
}

// 1 when the face has moved from the CAF-start ROI by more than a fifth of
// the crop; a face AF in the hybrid method is the only case compared.
bool CheckFaceRoiChangeWithInitRoi(_AfLibVariable* e, uint8_t flag) {
  const int cam = e->cam_id;
  const _FaceData f = get_g_face_data(cam);
  // Cases that are not compared return true, so they count as moved. In the compared case the
  // shift must exceed the limit: with a crop width of 4000, 800 pixels is not enough and 801 is.
  if (!(flag == 1 && f.flag == 1 && get_g_af_method(cam) == AF_METHOD_HYBRID)) return true;
  const int64_t cx = (static_cast<int64_t>(f.left) + f.right) / 2, cy = (static_cast<int64_t>(f.top) + f.bottom) / 2;
  const uint16_t* r = e->face_check.caf_start_roi;
  const int64_t rx = (static_cast<int64_t>(r[0]) + r[2]) / 2, ry = (static_cast<int64_t>(r[1]) + r[3]) / 2;
  return std::llabs(cx - rx) > static_cast<int64_t>(CropWidth(cam) / 5) ||
         std::llabs(cy - ry) > static_cast<int64_t>(CropHeight(cam) / 5);
}

void SetAfRoiForFdRoiChange(_AfLibVariable* e) {
  if (!e) return;
  e->start_fd_caf_flag = get_g_face_data(e->cam_id).flag;
  SetAfRoi(e);
}

// ---- tele near-object hold -------------------------------------------------------

namespace {
// Shared by both cameras: the wide AF status of the previous call, the
// near-fixed flag and its countdown.
uint16_t g_prev_wide_status;
// Nonzero while the tele lens is held at the Cdaf(1, 28) position.
uint8_t g_near_fixed;
int32_t g_near_countdown = 5;
}  // namespace

// Returns 1 while the tele lens is held because the wide camera focused on something near, and 0
// otherwise. The wide camera's lens hint decides both entry and release.
int CheckNearObjectConditionForTele(_AfLibVariable* e) {
  if (!e || e->cam_id != 1 || CheckLumoraMode(1) || g_flag_tripod[1] != 1) return 0;
  const uint16_t* hint = PeerLensHintPtr(0);
  if (!hint) return 0;
  const int p = IsWrn(1) ? *hint / 2 : *hint;
  const uint16_t wide = AfStatus(0);
  // True only on the step from scanning to focused, so it must be worked out before the previous
  // status is overwritten. Calls rejected by the checks above do not update that status.
  const bool just_focused = wide == AF_STATE_CAF_FOCUSED && g_prev_wide_status == AF_STATE_CAF_SCANNING;
  g_prev_wide_status = wide;
  const int slot28 = Cdaf(1, 28);
  if (!g_near_fixed) {
    if (!(just_focused && p > Cdaf(1, 29))) return 0;
    g_near_fixed = 1;
    set_g_lens_position(1, slot28, 56010);
    SetAfStage(e, AF_STAGE_ERROR_END, 56010);
    UpdateAfStatus(1, AF_STATE_CAF_FAILED);
    g_near_countdown = 5;
    return 1;
  }
  // The hold ends when the wide AF fails or newly focuses with a hint below slot28. Entry tests
  // the hint against Cdaf(1, 29) instead, so the two limits are tuned separately.
  if (!(wide == AF_STATE_CAF_FAILED || (just_focused && p < slot28))) {
    // Every fifth call spent holding sets the status to scanning, counting 5 down to 0, and then
    // the count starts again.
    if (--g_near_countdown <= 0) {
      UpdateAfStatus(1, AF_STATE_CAF_SCANNING);
      g_near_countdown = 5;
    }
    return 1;
  }
  // Release hands the lens over at the wide camera's hint and waits for a stable scene.
  g_near_fixed = 0;
  set_g_lens_position(1, p, 56020);
  SetAfStage(e, AF_STAGE_SCENE_STABLE_WAIT, 56020);
  return 0;
}

int CheckTeleCamIgnoreCondition(_AfLibVariable* e) {
  if (!e || e->cam_id != 1 || !RefLinked(0)) return 0;
  const uint32_t w = CropWidth(1), h = CropHeight(1);
  // In these modes the hold is not run at all, so its flag, countdown and previous wide status
  // keep their values until a later call gets through.
  if ((w == 4624 && h == 3468) || (w == 7680 && h == 4320) || IsFactoryBinary(1) == 1) return 0;
  // The near-object hold runs for its effects; the tele camera is never ignored.
  CheckNearObjectConditionForTele(e);
  return 0;
}
