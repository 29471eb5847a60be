// The phase window the engine follows and the phase result to the host: the
// wide goal info falls back to the main window unless a grid window is
// chosen, the main-window result goes to the host's record behind entry 63
// and, on Wrn, the final phase result to the host's slot 39.
#include <algorithm>

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_intake.h"
#include "pdaf_k8.h"
#include "pdaf_module.h"

using namespace rear_host;

namespace {

_AfPdafMainGoalInfoInAf g_pdaf_mainbackup_goal_info;
int32_t g_pdaf_current_window = kMainWindowIndex, g_pdaf_previous_window = kMainWindowIndex;
_PafFinalResultK8 g_paf_final_result_k8;

bool TouchMode(_AfMode m) { return m == 2 || m == 6 || m == 7; }

void SetMainWindowRoi() {
  const _MultiMainRoiPixels m = get_g_multi_main_roi(0);
  set_g_af_roi_coordi(0, {m.start_x, m.start_y, m.end_x, m.end_y});
}

void KeepCentre(_AfPdaf2PdParam& p) {
  p.selected_window_num_pdaf = kMainWindowIndex;
  g_pdaf_current_window = g_pdaf_previous_window = kMainWindowIndex;
  SetMainWindowRoi();
}

// Touch and face: the window the companion chip was just given, when the
// main window is not reliable enough to keep.
void ChooseTouchWindow(_AfPdafMainGoalInfoInAf& g, _AfPdaf2PdParam& p, uint32_t threshold) {
  const _AfMode mode = get_g_af_mode(0);
  const bool face = get_g_face_data(0).flag == 1;
  const bool changed = p.flag_spi_window_changed_pdaf == 1 || (p.flag_Y_size_margin_over_pdaf == 1 && TrackingFlag(0) == 1);
  // A selection outside the grid (the main window) has no window values.
  const int w = p.selected_window_num_pdaf;
  if (mode == 2 || mode == 4 || mode == 7 || face || static_cast<uint32_t>(g.reliability) < threshold || !changed ||
      w >= kMultiCells) {
    p.flag_spi_window_changed_pdaf = 0;
    p.selected_window_num_pdaf = kMainWindowIndex;
    g_pdaf_previous_window = kMainWindowIndex;
    return;
  }
  p.flag_spi_window_changed_pdaf = 0;
  const _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(0);
  g.goal = m.Goal[w];
  g.paf_mode = m.PafMode[w];
  g.reliability = std::min(m.Reli[w], kGridReliabilityMax);
}

// The grid window `w` becomes the window the engine follows.
void TakeGridWindow(_AfPdafMainGoalInfoInAf& g, _AfPdaf2PdParam& p, int w) {
  const _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(0);
  p.selected_window_num_pdaf = static_cast<uint8_t>(w);
  g.goal = m.Goal[w];
  g.paf_mode = m.PafMode[w];
  g.reliability = std::min(m.Reli[w], kGridReliabilityMax);
  _AfRoiCoordinatesData r{};
  GetPhaseRoiCoordinatesWithIndex(0, w, &r, 0);
  set_g_af_roi_coordi(0, r);
  g_pdaf_current_window = g_pdaf_previous_window = w;
}

// Every case outside touch and face AF: the main window, or a grid window
// found by the searches and kept while it stays reliable.
void ChooseGridWindow(_AfPdafMainGoalInfoInAf& g, _AfPdaf2PdParam& p, uint32_t threshold) {
  const int32_t bv = get_g_apex_data(0).bv;
  const bool phase = get_g_af_method(0) == AF_METHOD_PHASE;
  const bool keep = g_keep_phase_roi[0] == 1;
  const bool multi_mode = get_g_flag_multi_window_mode(0) != 0;
  const auto search = [&] { return SortingMultiWidnowEffectiveRoi(0, static_cast<int32_t>(threshold), 0).index; };
  if (GetFlashStatus(0) == 1 && bv <= -700) g_pdaf_current_window = kMainWindowIndex;
  else if (GetButtonZoomRatio(0) >= 5) g_pdaf_current_window = kMainWindowIndex;
  else if (!keep && phase) g_pdaf_current_window = search();
  const _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(0);
  const auto grid = [](int w) { return w >= 0 && w < kMultiCells; };
  // A grid window is followed only while its own reliability is usable.
  const auto usable = [&](int w) { return grid(w) && m.Reli[w] >= 31; };
  const int cur = g_pdaf_current_window;
  const int32_t main_reli = g.reliability;
  if (usable(cur) && (main_reli < 30 || multi_mode)) {
    EmptyPrintf("[cam_id_%d] %s : MULTI ROI %d\n", 0, "RecontstructPdafData", cur);
    TakeGridWindow(g, p, cur);
  } else if (keep && phase && ((cur == kMainWindowIndex && main_reli < 30) || (grid(cur) && m.Reli[cur] < 30))) {
    // CHANGE ROI THROUGH ALL RANGE SCANNING: the reliability fell, choose
    // again. The search falls back to the centre whatever its reliability;
    // an unusable window (a voided grid, or a grid as weak as the window just
    // given up) keeps the main window instead of following a void goal.
    const int w = search();
    if (usable(w)) {
      g_pdaf_current_window = w;
      TakeGridWindow(g, p, w);
    } else {
      KeepCentre(p);
    }
  } else {
    KeepCentre(p);
  }
  if (TrackingFlag(0) == 1) {
    const int w = keep ? g_pdaf_previous_window : kMainWindowIndex;
    p.selected_window_num_pdaf = static_cast<uint8_t>(w);
    g_pdaf_current_window = g_pdaf_previous_window = w;
    SetMainWindowRoi();
  }
  const int w = g_pdaf_current_window;
  if (grid(w) && multi_mode) {
    if (GetPafStatsValidity(0) == 1) DetermineUiOut(0, w, 3, 2, 9, 6, 30, 2, 2);
    _AfRoiCoordinatesData r{};
    GetPhaseRoiCoordinatesWithIndex(0, w, &r, 0);
    set_g_af_roi_coordi(0, r);
  }
}

void ChooseWideWindow() {
  _AfPdafMainGoalInfoInAf& g = PdafMainGoalInfo(0);
  _AfPdaf2PdParam& p = PdafTwoPdParam(0);
  g_pdaf_mainbackup_goal_info.goal = g.goal;
  g_pdaf_mainbackup_goal_info.paf_mode = g.paf_mode;
  g_pdaf_mainbackup_goal_info.reliability = g.reliability;
  if (GetPafStatsValidity(0) == 0 || get_g_cal_data(0).paf_cal_valid != 1) {
    g.goal = g.reliability = 0;
    g.selected_window_num = 0;
    p.selected_window_num_pdaf = kMainWindowIndex;
    return;
  }
  const int32_t bv = get_g_apex_data(0).bv;
  const bool face = get_g_face_data(0).flag == 1;
  uint32_t threshold = bv >= 0 ? 300 : (GetChipType(0) == CHIP_WRN ? 200 : 30);
  if (!face && bv >= 2000 && static_cast<int32_t>(get_g_cal_data(0).far_code) > g.goal) threshold = 450;
  if (TouchMode(get_g_af_mode(0)) || (face && BacklitValue(0) == 0)) {
    ChooseTouchWindow(g, p, threshold);
    return;
  }
  ChooseGridWindow(g, p, threshold);
}

using afshared::Low16;

}  // namespace

void RecontstructPdafData(int cam) {
  if (cam == 1 && GetChipType(1) == CHIP_QC) return;
  if (cam == 0) ChooseWideWindow();
  EmptyPrintf("[cam_id_%d] %s : window %d\n", cam, "RecontstructPdafData",
              get_g_common_pdaf_2pd_param(cam).selected_window_num_pdaf);
  if (!ValidCam(cam) || GetChipType(cam) != CHIP_WRN) return;
  const _AfPdafMainGoalInfoInAf& g = PdafMainGoalInfo(cam);
  _PafFinalResultK8& r = g_paf_final_result_k8;
  r.goal = Low16(g.goal);
  // A grid reliability (up to 100000) does not fit 16 bits: it saturates.
  r.reliability = static_cast<uint16_t>(std::clamp(g.reliability, 0, 65535));
  r.paf_mode = Low16(g.paf_mode);
  r.window = cam == 0 ? PdafTwoPdParam(0).selected_window_num_pdaf : 0;
  WrnSetFinalPhaseResult(cam, &r);
}

void UpdatePhaseResultToHal(int cam) {
  const double zoom = afshared::PhaseZoomRatio(CropWidth(cam), ZoomCropWidth(cam), ZoomCropHeight(cam));
  if (cam != 0) return;
  const uint32_t chip = GetChipType(0);
  const _AfPdafSingleResultFromPdaf& r = *get_g_pdaf_single_win_result(0);
  afshared::WriteSingleResultToHost(PhaseSingleResult(0), chip, r.PafMode, r.Goal, r.Reli);
  // The simplified modes are the multi result's from here on, whether or
  // not the host registered the grid record.
  _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(0);
  afshared::FoldSelectiveFocusModes(m.PafMode, kMultiCells);
  _PafGridResultToHal* h = static_cast<_PafGridResultToHal*>(PhaseGridResult(0));
  if (!h) return;
  afshared::WriteGridHeaderToHost(h, m.PlaneObject);
  const bool no_map = afshared::FocusMapOff(zoom, PdafTwoPdParam(0).selected_window_num_pdaf, kMainWindowIndex,
                                            GetAfStatus(0));
  afshared::WriteGridResultToHost(h, chip, m, no_map, FocusMap(0));
}
