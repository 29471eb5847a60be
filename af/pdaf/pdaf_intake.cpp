// Single-window phase intake: each frame the main-window processing runs on
// the host's statistics and its result becomes the camera's goal info, after
// the gates that void it (module not initialised, dark or bright scenes, a
// reliability below the threshold of the scene). The tele camera follows one
// window of its multi-window grid chosen by the touch point, the tracking box
// or the face.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_intake.h"
#include "pdaf_module.h"

using namespace rear_host;

// One counter serves both cameras, and a valid pointer from either one clears it.
uint32_t pdaf_stats_null_frame_cnt;

namespace {

_AfPdafSingleResultFromPdaf g_pdaf_single_win_result[kAfCameraCount];
_AfPdafMultiResultFromPdaf g_pdaf_multi_win_result[kAfCameraCount];

// Verdict of the previous frame, which selects the threshold of the next. It starts as accepted,
// so the first frame meets the lower thresholds.
uint8_t g_reliability_accepted[kAfCameraCount] = {1, 1};
afshared::BvDarkness g_contrast_bv;
// The last ten wide goals.
afshared::GoalHistory g_wide_goals;

// The last point looked up and its window. The index -1 means that no window was found.
struct WindowCache {
  int32_t x = -1, y = -1, index = -1;
};
WindowCache g_tele_window_cache, g_tele_window_cache_qc;
// First entry is the candidate goal, with 511 for none; the second is set only when the QC path
// prefers the chosen window over the centre.
int32_t g_depth_of_main_candidated_multi_roi[kAfCameraCount][2] = {{511, 0}, {511, 0}};

// The tele grid has 45 windows, numbered row by row, while its results are stored kMultiCols
// apart.
constexpr int kTeleCols = 9, kTeleRows = 5;

bool Wrn(int cam) { return GetChipType(cam) == CHIP_WRN; }
bool Qc(int cam) { return GetChipType(cam) == CHIP_QC; }
bool TouchMode(_AfMode m) { return m == 2 || m == 6 || m == 7; }
bool MovieMode(_AfMode m) { return m == 4 || m == 7; }
bool Tracking(int cam) { return TrackingFlag(cam) == 1; }
bool FacePresent(int cam) { return get_g_face_data(cam).flag == 1; }
bool UsableGridMode(int32_t m) { return m == 2 || m == 3 || m == 9; }

// Only these three fields are cleared; defocus, phase difference and unit keep the values of the
// frame.
void VoidGoal(_AfPdafMainGoalInfoInAf& g) { g.goal = g.paf_mode = g.reliability = 0; }

// Lens position the wide statistics belong to on QC: an index into the
// position history (0 two frames back, 1 previous, 2 current).
uint16_t QcWideLensIndex() {
  // The first matching test wins, so the order is part of the rule. Shooting mode 13 at gain 16
  // returns 2, because it is tested before the gain.
  const float gain = get_g_apex_data(0).gain;
  const uint32_t a = PdStatsFps1(0), b = PdStatsFps2(0), shooting = ShootingMode(0);
  if (PdIntakeParam(0) == 1 && get_g_af_mode(0) == 4) return 0;
  if (shooting == 13) return 2;
  if (gain > 15.0f) return 1;
  if (IsFactoryBinary(0) == 1) return 0;
  if (gain == 1.0f) return 1;
  if (a == b && (a == 24 || a == 15)) return 1;
  if (shooting == 21) return 1;
  if (a == b && (a == 60 || a == 120)) return 1;
  return 0;
}

int32_t StatisticsLensPosition(int cam) {
  // On Wrn the wide position is the host's value halved, so 300 gives 150, and the tele camera
  // uses the previous history entry.
  if (Wrn(cam)) return cam == 0 ? static_cast<int16_t>(LensPosition(0)) >> 1 : get_g_lens_position(1, 1);
  return get_g_lens_position(cam, QcWideLensIndex());
}

// Ten null statistics pointers in a row switch the camera to contrast AF.
bool TakeStatistics(int cam, const void* stats) {
  if (stats) {
    pdaf_stats_null_frame_cnt = 0;
    return true;
  }
  const uint32_t before = pdaf_stats_null_frame_cnt;
  AF_LOG("[cam_id_%d][VRL_AF_META] %s (line %d) : PDAF stat. pointer is NULL!! null_frame_cnt %d\n", cam,
         "GetSingleResultFromPdafLib", 1254, before);
  // Clears the result so that readers of the single-window record do not see an old goal.
  std::memset(&g_pdaf_single_win_result[cam], 0, sizeof g_pdaf_single_win_result[cam]);
  ++pdaf_stats_null_frame_cnt;
  // The count is taken before this frame, so the tenth null in a row sees 9 and switches. The
  // restart at 0 means ten more are needed for another switch.
  if (before >= 9) {
    set_g_af_method(cam, AF_METHOD_CONTRAST, 1262);
    pdaf_stats_null_frame_cnt = 0;
  }
  return false;
}

void RunMainWindow(int cam, const void* stats, _RoiType roi_type) {
  const _sPafAeInfo ae = GetApexInfoForPdaf(cam);
  const _AfMode mode = get_g_af_mode(cam);
  const int32_t lens = StatisticsLensPosition(cam);
  _AfPdafSingleResultFromPdaf& r = g_pdaf_single_win_result[cam];
  if (cam == 0) {
    // The movie flag is raised on Wrn only, for shooting mode 124 and AF modes 4, 7 and 10.
    const int32_t movie = Wrn(0) && (ShootingMode(0) == 124 || MovieMode(mode) || mode == 10) ? 1 : 0;
    GetPafGoalRoiMainModuleMain(stats, lens, &ae, &r, 1, roi_type, movie, mode);
    return;
  }
  // The tele run needs validity 2, although GetPdafSingleRoiResult lets any non-zero value
  // through. Otherwise the record keeps the result of an earlier run.
  if (GetPafStatsValidity(1) != 2) return;
  uint64_t extra[4] = {};
  if (Wrn(1))
    if (const uint8_t* block = static_cast<const uint8_t*>(WrnStatsBlock(1)))
      for (uint64_t& v : extra) std::memcpy(&v, block + 24, sizeof v);
  const int32_t reset = get_g_kalman_reset();
  GetPafGoalRoiMainModuleSub(stats, lens, &ae, &r, reset, extra, mode);
  // The request is cleared only after a tele run has received it, so it is used once and is not
  // lost on frames that return early.
  if (reset == 1) set_g_kalman_reset(0);
}

void TakeSingleResult(int cam, _AfPdafMainGoalInfoInAf& g) {
  const _AfPdafSingleResultFromPdaf& r = g_pdaf_single_win_result[cam];
  g.goal = r.Goal;
  g.paf_mode = r.PafMode;
  // Capped at 999, so a raw reliability of 1200 is stored as 999.
  g.reliability = std::min(r.Reli, 999);
  g.main_unit_roi = static_cast<uint8_t>(r.Unit);
  for (int b = 0; b < 3; ++b) {
    g.defocus[b] = r.Dfc[4][b];
    g.phase_difference[b] = r.Disp[4][b];
  }
  // Comes after the copy so that the void is not overwritten, and it also marks the frame as
  // rejected for the next threshold.
  if (g_flag_phase_lib[cam] == 0) {
    VoidGoal(g);
    g_reliability_accepted[cam] = 0;
  }
}

// Dark scenes leave PD to contrast AF, with a hysteresis per mode family.
void LowLightGate(int cam, _AfPdafMainGoalInfoInAf& g) {
  if (g_contrast_bv.Update(MovieMode(get_g_af_mode(cam)), get_g_apex_data(cam).bv)) VoidGoal(g);
}

// Gathers the scene, asks for its threshold and stores the verdict. A rejected frame loses only
// its reliability; its goal and mode stay.
void ReliabilityGate(_AfPdafMainGoalInfoInAf& g) {
  WideGateScene s;
  s.wrn = Wrn(0);
  s.bv = get_g_apex_data(0).bv;
  s.af_mode = get_g_af_mode(0);
  s.face = FacePresent(0);
  // Must be read before the verdict below is written: it holds the previous frame's answer, or 0
  // if an earlier step voided this one.
  s.accepted = g_reliability_accepted[0] != 0;
  s.phase_method = get_g_af_method(0) == AF_METHOD_PHASE;
  // The call both records the goal and reports stability, so it belongs here once per frame.
  // Voided goals enter the history as 0.
  s.stable = g_wide_goals.Push(g.goal);
  s.goal = g.goal;
  s.far_code = static_cast<int32_t>(get_g_cal_data(0).far_code);
  // The lowest threshold is 30, so a goal that was voided earlier, with reliability 0, is rejected
  // here too.
  if (static_cast<uint32_t>(g.reliability) < WideReliabilityThreshold(s)) {
    g.reliability = 0;
    g_reliability_accepted[0] = 0;
  } else {
    g_reliability_accepted[0] = 1;
  }
}

// Searches the grid only when the point has moved or the caller declines the cache; the cache is
// refreshed either way.
int PointIndex(WindowCache& cache, int32_t x, int32_t y, bool consult) {
  const int index = consult && x == cache.x && y == cache.y ? cache.index : GetMultiRoiNumberOfPoint(1, x, y);
  cache = {x, y, index};
  return index;
}

// Grid window of the tele camera for the point of the frame (-1: none).
int TeleWindowIndex(WindowCache& cache, bool qc, bool* has_point) {
  *has_point = true;
  if (TouchMode(get_g_af_mode(1)) || Tracking(1)) {
    const int32_t x = TouchX(1), y = TouchY(1);
    // The QC path searches the touch point anew each time, while the Wrn path may reuse the cached
    // window.
    int index = PointIndex(cache, x, y, !qc);
    if (Tracking(1))
      if (const int32_t* box = TrackingRoi(1)) {
        // The sum is made in 64 bits so that two large coordinates cannot overflow.
        auto mid = [](int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2); };
        index = GetMultiRoiNumberOfPoint(1, mid(box[1], box[2]), mid(box[3], box[4]));
        // The window of the tracking box replaces that of the touch point, in the cache as well,
        // and takes precedence in the result.
        cache.index = index;
      }
    return index;
  }
  if (FacePresent(1)) {
    const _AfRoiCoordinatesData r = get_g_af_roi_coordi_ap(1);
    return PointIndex(cache, (r.x + r.x_end) / 2u, (r.y + r.y_end) / 2u, true);
  }
  *has_point = false;
  // Without a point the cache is emptied, so a later point at the old coordinates is searched
  // again.
  cache = {};
  return -1;
}

struct GridWindow {
  int index;  // row x 9 + column
  int32_t goal, reliability, paf_mode;
};
GridWindow TeleWindow(int row, int col) {
  const _AfPdafMultiResultFromPdaf& m = g_pdaf_multi_win_result[1];
  // Row 2, column 4 is window 22 in the index but lies at 2 * kMultiCols + 4 in the stored
  // results.
  const int k = row * kMultiCols + col;
  return {row * kTeleCols + col, m.Goal[k], std::min(m.Reli[k], kGridReliabilityMax), m.PafMode[k]};
}
GridWindow TeleWindowOf(int index) {
  // Any index outside 0 to 44, including -1 for no point, becomes the centre window 22. Index 30
  // gives row 3, column 3.
  if (index < 0 || index >= kTeleRows * kTeleCols) return TeleWindow(2, 4);
  return TeleWindow(index / kTeleCols, index % kTeleCols);
}

void TakeTeleWindow(const GridWindow& w, _AfPdafMainGoalInfoInAf& g) {
  g.goal = w.goal;
  g.reliability = w.reliability;
  g.paf_mode = w.paf_mode;
  PdafTwoPdParam(1).selected_window_num_pdaf = static_cast<uint8_t>(w.index);
}

// Replaces the goal, reliability and mode of the single-window result with those of the grid
// window; defocus and phase difference stay as they were.
void ChooseTeleWindowWrn(_AfPdafMainGoalInfoInAf& g) {
  bool has_point;
  const GridWindow w = TeleWindowOf(TeleWindowIndex(g_tele_window_cache, false, &has_point));
  int32_t* depth = g_depth_of_main_candidated_multi_roi[1];
  depth[0] = 511;
  depth[1] = 0;
  // A goal of 300 with reliability 50 in mode 2 becomes the candidate; with reliability 49 the
  // entry stays 511.
  if (w.goal >= 1 && w.goal <= 510 && w.reliability >= 50 && UsableGridMode(w.paf_mode)) depth[0] = w.goal;
  TakeTeleWindow(w, g);
}

}  // namespace

// The wide threshold rises where the main window is less trustworthy: in the
// still-capture AF mode 3 on Wrn, after a rejected frame, and for bright far
// scenes; a stable goal on a face in phase AF is trusted sooner.
uint32_t WideReliabilityThreshold(const WideGateScene& s) {
  const bool mode3 = s.wrn && s.af_mode == 3, mode4 = s.wrn && s.af_mode == 4;
  // Needs a bright scene without a face and a goal at least 14 above the far code: with far code
  // 100, 114 counts and 113 does not.
  const bool far_goal = !s.face && s.bv >= 700 && s.goal > s.far_code + 13;
  // On Wrn the dim branch covers values up to 500, otherwise up to 0. Faces and far goals play no
  // part in it.
  if (s.bv < (s.wrn ? 501 : 1)) {
    if (s.accepted) return mode3 ? 200 : 30;
    return mode3 ? 300 : 50;
  }
  // After an accepted frame the thresholds are mostly lower, which stops flicker: outside modes 3
  // and 4, reliability 40 passes here but fails the 50 required after a rejection.
  if (s.accepted) {
    if (mode4 && s.face) return 200;
    if (far_goal) return mode3 ? 300 : 50;
    return mode3 ? 300 : 30;
  }
  if (s.face && s.phase_method && s.stable) return mode3 ? 100 : (mode4 ? 300 : 50);
  if (far_goal) return mode3 ? 300 : 50;
  // Tested before the last line, so in very bright scenes it applies to mode 3 as well, with 450
  // instead of 500.
  if (!s.face && s.bv >= 2000 && s.goal < s.far_code) return 450;
  return mode3 ? 500 : 50;
}

_AfPdafSingleResultFromPdaf* get_g_pdaf_single_win_result(int cam) {
  return &g_pdaf_single_win_result[cam == 0 ? 0 : 1];
}
_AfPdafMultiResultFromPdaf* get_g_pdaf_multi_win_result(int cam) { return &g_pdaf_multi_win_result[cam == 0 ? 0 : 1]; }

_AfPdafMultiWinCell GetPdafMultiWinResultCell(int cam, int row, int col) {
  // A position outside the grid returns a zeroed cell. The reliability of a valid cell is returned
  // without the cap that TeleWindow applies.
  if (!ValidCam(cam) || row < 0 || row >= kMultiRows || col < 0 || col >= kMultiCols) return {};
  const _AfPdafMultiResultFromPdaf& m = g_pdaf_multi_win_result[cam];
  const int k = row * kMultiCols + col;
  return {m.Goal[k], m.Reli[k], m.PafMode[k]};
}

_sPafAeInfo GetApexInfoForPdaf(int cam) {
  const _ApexData a = get_g_apex_data(cam);
  // Starts from zero, so a field not assigned below reaches the phase library as 0.
  _sPafAeInfo ae{};
  ae.Tv = a.tv;
  ae.Sv = a.sv;
  ae.Bv = a.bv;
  ae.Ev = a.ev;
  ae.FrameRate = a.fps;
  ae.FrameTime = static_cast<int32_t>(a.frame_duration_us);
  ae.HdrMode = static_cast<int32_t>(PdafExposureValue(cam));
  ae.ExposureRatio = PdafExposureRatio(cam);
  return ae;
}

void GetPdafSingleRoiResult(int cam, _RoiType roi_type) {
  const uint32_t validity = GetPafStatsValidity(cam);
  // The wide camera needs validity exactly 1, the tele camera any non-zero value. On refusal the
  // goal info of the last frame stays.
  if (cam == 0 ? validity != 1 : cam != 1 || validity == 0) {
    EmptyPrintf("[cam_id_%d] %s : PD statistics not usable (%d)\n", cam, "GetPdafSingleRoiResult", validity);
    return;
  }
  GetSingleResultFromPdafLib(cam, roi_type);
}

void GetSingleResultFromPdafLib(int cam, _RoiType roi_type) {
  if (!ValidCam(cam)) return;
  // Leaves before the statistics pointer is fetched, because the QC tele path works from the
  // stored grid results.
  if (cam == 1 && Qc(1)) {
    GetSingleResultFromPdafLib_QCHW(1, roi_type);
    return;
  }
  // A tele camera on neither chip gets a null pointer, so its frames count towards the switch to
  // contrast AF.
  const void* stats = Wrn(cam) || cam == 0 ? PdafStats(cam) : nullptr;
  if (!TakeStatistics(cam, stats)) return;
  RunMainWindow(cam, stats, roi_type);

  _AfPdafMainGoalInfoInAf& g = PdafMainGoalInfo(cam);
  // The goal info is filled first because the steps after it edit it in place.
  TakeSingleResult(cam, g);
  // On Wrn, mode 11 in a bright scene is discarded and counts as a rejected frame.
  if (cam == 0 && Wrn(0) && g.paf_mode == 11 && get_g_apex_data(0).bv >= 1000) {
    VoidGoal(g);
    g_reliability_accepted[0] = 0;
  }
  LowLightGate(cam, g);
  if (cam == 1) {
    ChooseTeleWindowWrn(g);
  } else {
    ReliabilityGate(g);
  }
  EmptyPrintf("[cam_id_%d] %s : lens %d goal %d rel %d mode %d window %d lib %d\n", cam, "GetSingleResultFromPdafLib",
              get_g_lens_position(cam, 2), g.goal, g.reliability, g.paf_mode, g.selected_window_num,
              g_flag_phase_lib[cam]);
}

// Tele on QC: the grid window of the point, or the reliability-weighted cross
// around the grid centre when the frame has no point; a weak tele result
// takes the wide camera's goal mapped to the tele lens.
void GetSingleResultFromPdafLib_QCHW(int cam, _RoiType) {
  if (cam != 1) return;
  bool has_point;
  const GridWindow chosen = TeleWindowOf(TeleWindowIndex(g_tele_window_cache_qc, true, &has_point));
  const GridWindow centre = TeleWindow(2, 4);
  const bool factory = IsFactoryBinary(1) == 1;
  // From zoom ratio 5 up, or with the factory binary, the centre window is the candidate instead
  // of the chosen one.
  GridWindow candidate = GetButtonZoomRatio(1) >= 5 || factory ? centre : chosen;
  int32_t* depth = g_depth_of_main_candidated_multi_roi[1];
  depth[0] = 511;
  depth[1] = 0;
  // The smaller goal wins. Centre 300 and chosen 250 leave the pair at 250 and 250; centre 200 and
  // chosen 250 leave it at 200 and 0.
  if (chosen.goal < candidate.goal) {
    candidate = chosen;
    depth[1] = candidate.goal;
  }
  depth[0] = std::min(511, candidate.goal);

  _AfPdafMainGoalInfoInAf& g = PdafMainGoalInfo(1);
  TakeTeleWindow(chosen, g);
  g.selected_window_num = static_cast<uint8_t>(chosen.index);
  // Without a point the chosen window is already the centre, since index -1 maps to it.
  if (!has_point && !factory && chosen.index == centre.index) {
    const GridWindow cross[5] = {centre, TeleWindow(2, 3), TeleWindow(1, 4), TeleWindow(3, 4), TeleWindow(2, 5)};
    int64_t weighted = 0, sum = 0;
    for (const GridWindow& w : cross) {
      weighted += static_cast<int64_t>(w.goal) * w.reliability;
      sum += w.reliability;
    }
    // Goals 200 and 210 with reliabilities 60 and 40, the other three at 0, give 20400 / 100 = 204
    // and reliability 20. A zero sum would divide by zero, so the centre goal is used.
    g.goal = sum != 0 ? static_cast<int32_t>(weighted / sum) : centre.goal;
    g.reliability = static_cast<int32_t>(sum / 5);
  }
  // The rectangle of the chosen window becomes the tele AF region, even when the goal was averaged
  // over the cross.
  _AfRoiCoordinatesData rect = get_g_af_roi_coordi(1);
  GetPhaseRoiCoordinatesWithIndex(1, chosen.index, &rect, 0);
  set_g_af_roi_coordi(1, rect);

  const bool wide_forbids = RefLinked(0) && WideCameraState(0) == 1;
  const _AfPdafMainGoalInfoInAf& wide = PdafMainGoalInfo(0);
  // Runs last so that it judges the final tele reliability: 20 keeps the tele goal, 19 yields to a
  // wide reliability of 31 or more.
  if (!wide_forbids && WA_big_pan_gap == 0 && g.reliability <= 19 && wide.reliability >= 31) {
    // Only the goal needs converting to the tele lens; mode and reliability are taken over
    // unchanged.
    g.goal = GetSubCameraLensPositionByMainCamera(0, wide.goal);
    g.paf_mode = wide.paf_mode;
    g.reliability = wide.reliability;
  }
}
