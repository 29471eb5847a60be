// Phase window of the front camera: each frame with valid PD statistics the
// main goal record keeps the main window or takes a grid window of the
// 7 x 11 multi-window result (forced by touch, tracking or a face, or found
// by the ring search around the centre when the main window is weak), and on
// Wrn the final result goes to the host. Also the window rectangles and the
// grid window of a sensor rectangle.
#include <algorithm>
#include <cstdlib>

#include "front_engine.h"
#include "front_pd_result.h"

using namespace front_host;

namespace {

int32_t g_previous_window = kFrontMainWindow, g_current_window = kFrontMainWindow;
// Cell the ring search chose last, starting at the centre: row 3, column 5, which is window 3 * 11
// + 5 = 38. Movie mode 4 tries this cell first on the next frame.
int32_t g_alternative_col = 5, g_alternative_row = 3;

// Guards the result arrays: the search answers -1 when it has no window, and that must not be used
// as an index.
bool GridWindow(int32_t n) { return n >= 0 && n < kFrontMultiCells; }
bool TouchMode(int32_t m) { return m == 2 || m == 6 || m == 7; }
bool Tracking() { return TrackingFlag() == 1; }
uint8_t FaceByte() { return front_get_g_face_data().flag; }

// Replaces the main goal record by window n and moves the AF rectangle to it. Callers must have
// checked n with GridWindow and have a multi-window result, because both are used here without a
// test.
void TakeWindow(_FrontAfPdafMainGoalInfoInAf& g, int32_t n) {
  const _FrontAfPdafMultiResultFromPdaf& m = *front_g_pdaf_multi_win_result;
  g.goal = m.Goal[n];
  g.reliability = std::min(m.Reli[n], kFrontGridReliabilityMax);
  g.paf_mode = m.PafMode[n];
  front_g_common_pdaf_2pd_param.selected_window_num_pdaf = static_cast<uint8_t>(n);
  _FrontAfRoiCoordinatesData rect{};
  Front_GetPhaseRoiCoordinatesWithIndex(static_cast<uint8_t>(n), &rect);
  front_set_g_af_roi_coordi(rect, 0);
  g_previous_window = n;
}

// Drops a pending window change and leaves the goal record and the AF rectangle as they are,
// unlike KeepCentre, which sets the rectangle but does not touch the change flag.
void KeepMainWindow() {
  front_g_common_pdaf_2pd_param.flag_spi_window_changed_pdaf = 0;
  front_g_common_pdaf_2pd_param.selected_window_num_pdaf = kFrontMainWindow;
  g_previous_window = kFrontMainWindow;
}

// Leaves the goal of the main window in the record and puts the AF rectangle back on the main ROI,
// undoing an earlier TakeWindow.
void KeepCentre() {
  front_g_common_pdaf_2pd_param.selected_window_num_pdaf = kFrontMainWindow;
  g_current_window = g_previous_window = kFrontMainWindow;
  const _FrontMultiMainWindowsP5K8& m = front_g_multi_main_roi;
  front_set_g_af_roi_coordi({m.start_x, m.start_y, m.end_x, m.end_y}, 0);
}

// Grid windows need more reliability in brighter scenes, most for a bright
// scene without a face whose goal lies beyond far.
int32_t GridReliabilityThreshold(int32_t bv, bool face, uint32_t goal) {
  // At bv 250 the result is 300. At bv 2000 without a face, a goal of 150 against a far code of
  // 200 raises 500 to 600.
  int32_t r = bv >= 300 ? 500 : (bv >= 100 ? 300 : 200);
  if (!face && bv >= 2000 && front_get_g_cal_data().far_code > goal) r = 600;
  return r;
}

// Touch, tracking or a face without backlight: the main window in the movie
// and single-touch modes, else the window the companion chip was just given.
void ChooseForcedWindow(_FrontAfPdafMainGoalInfoInAf& g, int32_t mode) {
  _FrontAfPdaf2PdParam& p = front_g_common_pdaf_2pd_param;
  if (mode == 2 || mode == 4 || mode == 7) {
    KeepMainWindow();
    return;
  }
  const int32_t n = p.selected_window_num_pdaf;
  // A selection outside the grid has no window values: the main window stays.
  if ((p.flag_spi_window_changed_pdaf == 1 || (p.flag_Y_size_margin_over_pdaf == 1 && Tracking())) && GridWindow(n)) {
    // The flag is consumed here, so one window change is honoured once. While tracking, the
    // Y-margin flag can still lead here on later frames.
    p.flag_spi_window_changed_pdaf = 0;
    const _FrontAfPdafMultiResultFromPdaf& m = *front_g_pdaf_multi_win_result;
    g.goal = m.Goal[n];
    g.reliability = std::min(m.Reli[n], kFrontGridReliabilityMax);
    // Weak forced windows are voided instead of swapped for the main window: 100 becomes 0, 101
    // stays.
    if (g.reliability < 101) g.reliability = 0;
    g.paf_mode = m.PafMode[n];
    return;
  }
  KeepMainWindow();
}

// Decides which goal the record carries onwards. The tests run in a fixed order: unusable data,
// forced window, ring search, second search, and finally the main window.
void ChooseWindow() {
  _FrontAfPdafMainGoalInfoInAf& g = front_g_pdaf_main_goal_info;
  _FrontAfPdaf2PdParam& p = front_g_common_pdaf_2pd_param;
  // The main-window values are saved before a grid window can overwrite them;
  // Front_GetMainBackupGoal reads this copy.
  front_g_pdaf_mainbackup_goal_info.goal = g.goal;
  front_g_pdaf_mainbackup_goal_info.paf_mode = g.paf_mode;
  front_g_pdaf_mainbackup_goal_info.reliability = g.reliability;
  if (GetPafStatsValidity() == 0 || front_get_g_cal_data().paf_cal_valid != 1) {
    g.goal = g.reliability = 0;
    g.selected_window_num = 0;
    p.selected_window_num_pdaf = kFrontMainWindow;
    return;
  }
  const int32_t bv = front_get_g_apex_data().bv;
  const int32_t mode = front_get_g_af_mode();
  const int32_t r = GridReliabilityThreshold(bv, FaceByte() != 0, static_cast<uint32_t>(g.goal));
  // A face with backlight is not forced, but the search below answers -1 for it, so it ends in
  // KeepCentre with the main goal.
  if (TouchMode(mode) || Tracking() || p.flag_spi_window_changed_pdaf == 1 || (FaceByte() == 1 && Backlit() == 0)) {
    ChooseForcedWindow(g, mode);
    return;
  }
  const bool phase = front_get_g_af_method() == AF_METHOD_PHASE;
  g_current_window = Front_SortingMultiWidnowEffectiveRoi(r);
  // With the lowest flash status bit set and bv at -700 or below, the search result is set aside
  // for the main window.
  if ((GetFlashStatus() & 1) && bv <= -700) g_current_window = kFrontMainWindow;
  else if (front_g_keep_phase_roi == 0 && phase) g_current_window = Front_SortingMultiWidnowEffectiveRoi(r);

  const int32_t n = g_current_window;
  // A main-window reliability of 29 gives way to a grid window, 30 does not.
  bool change = g.reliability < 30;
  if (n == kFrontMainWindow &&
      std::abs(Front_GetEflIndex(front_get_g_lens_position(2), 3) - Front_GetEflIndex(g.goal, 3)) <= 1)
    change = false;
  if (GridWindow(n) && change) {
    TakeWindow(g, n);
    return;
  }
  const bool weak = (n == kFrontMainWindow && g.reliability < 30) ||
                    (GridWindow(n) && front_g_pdaf_multi_win_result->Reli[n] < 30);
  // This gives the grid a second chance, for example after the flash rule chose a main window with
  // reliability 20. The fallback centre counts as a grid window too, so it can be taken here.
  if (front_g_keep_phase_roi == 1 && phase && weak) {
    g_current_window = Front_SortingMultiWidnowEffectiveRoi(r);
    if (GridWindow(g_current_window)) {
      TakeWindow(g, g_current_window);
      return;
    }
  }
  KeepCentre();
}

struct Origin {
  int32_t x, y;
};
// Grid origin in sensor pixels by sensor ratio class.
Origin RectangleOrigin(int r) {
  static constexpr Origin kOrigin[8] = {{64, 80},   {224, 192}, {240, 72},  {224, 16},
                                        {32, 176},  {160, 352}, {304, 176}, {160, 208}};
  // A ratio outside 0 to 7 gets the origin of class 4.
  return r >= 0 && r < 8 ? kOrigin[r] : Origin{32, 176};
}

// Valid sub-grid of a sensor ratio class and its place in the 7 x 11 grid.
struct SubGrid {
  // dc and dr shift a sub-grid cell to its place in the full grid. Class 6 has 5 columns and 5
  // rows shifted by 3 and 1, so it covers columns 3 to 7 and rows 1 to 5.
  int32_t x, y, cols, rows, dc, dr;
};
SubGrid SubGridOf(int r) {
  static constexpr SubGrid kSub[8] = {{64, 80, 11, 7, 0, 0},  {224, 192, 11, 5, 0, 1}, {240, 72, 7, 7, 2, 0},
                                      {224, 16, 11, 5, 0, 1}, {4, 22, 9, 5, 1, 1},     {20, 44, 9, 3, 1, 2},
                                      {38, 22, 5, 5, 3, 1},   {20, 26, 9, 3, 1, 2}};
  return r >= 0 && r < 8 ? kSub[r] : SubGrid{4, 22, 9, 5, 0, 0};
}

// Positions outside the grid are held at its edge cells. With origin 64, pitch 320 and 11 cells,
// 1000 gives 936 / 320 = 2, 64 or less gives 0, and 3584 or more gives 10.
int32_t Cell(int32_t v, int32_t origin, int32_t pitch, int32_t count) {
  if (v <= origin) return 0;
  if (v < origin + count * pitch) return (v - origin) / pitch;
  return count - 1;
}

// Covered length of a window of `pitch` pixels from `ws` by the ROI rs..re.
uint16_t Covered(int32_t ws, int32_t pitch, int32_t rs, int32_t re) {
  // Both ends are inclusive, hence the -1 here and the +1 below. For a window from 704 to 1023, an
  // ROI of 900 to 1100 covers 1023 - 900 + 1 = 124 pixels, and one of 600 to 800 covers 97.
  const int32_t we = ws + pitch - 1;
  if (ws < rs) return static_cast<uint16_t>(std::min(re, we) - rs + 1);
  return static_cast<uint16_t>(we >= re ? re - ws + 1 : pitch);
}

}  // namespace

// The window choice runs on both chip types and must come first, since the Wrn record is built
// from the goal and window it leaves behind.
void Front_RecontstructPdafData() {
  ChooseWindow();
  Front_EmptyPrintf("[VRL_AF_META] %s : window %d\n", "Front_RecontstructPdafData",
                    front_g_common_pdaf_2pd_param.selected_window_num_pdaf);
  if (Front_GetChipType() != FRONT_CHIP_WRN) return;
  const _FrontAfPdafMainGoalInfoInAf& g = front_g_pdaf_main_goal_info;
  _PafFinalResultK8& f = front_g_paf_final_result_k8;
  f.goal = afshared::Low16(g.goal);
  // A grid reliability (up to 100000) does not fit 16 bits: it saturates.
  f.reliability = static_cast<uint16_t>(std::clamp(g.reliability, 0, 65535));
  f.paf_mode = afshared::Low16(g.paf_mode);
  f.window = front_g_common_pdaf_2pd_param.selected_window_num_pdaf;
  // The record is filled even when the host gave no hook, so front_g_paf_final_result_k8 stays
  // current.
  if (const WrnRecordFn send = WrnPafFinalResult()) send(&f);
}

// Answers -1 when there is no result or when the window is forced by touch, tracking or a face.
// Otherwise a failed search yields the centre window, even though the centre itself missed the
// threshold.
int32_t Front_SortingMultiWidnowEffectiveRoi(int32_t reliability_threshold) {
  if (!front_g_pdaf_multi_win_result) {
    Front_EmptyPrintf("[VRL_AF_META] %s : no multi-window result\n", "Front_SortingMultiWidnowEffectiveRoi");
    return -1;
  }
  if (TouchMode(front_get_g_af_mode()) || Tracking() || FaceByte() == 1) return -1;
  const int32_t n = Front_GetAlternativeMultiRoi(reliability_threshold);
  return n < 0 ? kFrontGridCentre : n;
}

// Looks for a window in order of closeness to the centre and remembers the cell it found. When
// nothing qualifies it returns -1 and the remembered cell stays.
int32_t Front_GetAlternativeMultiRoi(int32_t reliability_threshold) {
  const _FrontAfPdafMultiResultFromPdaf* m = front_g_pdaf_multi_win_result;
  if (!m) return -1;
  if (g_alternative_row > 6 || g_alternative_col > 10 || g_alternative_row < 0 || g_alternative_col < 0) {
    g_alternative_col = 5;
    g_alternative_row = 3;
  }
  struct Range {
    int c0, c1, r0, r1;
  };
  // Inclusive column and row limits by sensor ratio class. They keep columns within 1 to 9, which
  // bounds the ring number to 4; column 0 or 10 would give ring 5 and overrun best.
  static constexpr Range kRange[8] = {{1, 9, 0, 6}, {1, 9, 1, 5}, {2, 8, 0, 6}, {1, 9, 2, 4},
                                      {1, 9, 1, 5}, {1, 9, 2, 4}, {3, 7, 1, 5}, {1, 9, 2, 4}};
  const int ratio = Front_GetSensorRatio();
  const Range range = ratio >= 1 && ratio <= 7 ? kRange[ratio] : kRange[0];
  const auto usable = [&](int w) { return m->Reli[w] >= reliability_threshold && m->PafMode[w] == 2; };
  // Trying the last cell first keeps the window from hopping between frames while that cell still
  // qualifies.
  if (front_get_g_af_mode() == 4) {
    const int w = g_alternative_row * kFrontMultiCols + g_alternative_col;
    if (usable(w)) return w;
  }
  if (usable(kFrontGridCentre)) {
    g_alternative_col = 5;
    g_alternative_row = 3;
    return kFrontGridCentre;
  }
  // Best window by ring. Entry 0 stays -1 because the centre has been tried already and is skipped
  // in the loop.
  int best[5] = {-1, -1, -1, -1, -1};
  for (int row = range.r0; row <= range.r1; ++row)
    for (int col = range.c0; col <= range.c1; ++col) {
      const int w = row * kFrontMultiCols + col;
      if (w == kFrontGridCentre || m->Reli[w] < reliability_threshold) continue;
      // The ring is the larger of the row and column distances: row 1, column 8 gives max(2, 3) =
      // 3.
      const int ring = std::max(std::abs(row - 3), std::abs(col - 5));
      // Right next to the centre mode 2 is required; farther out the reliability alone decides.
      if (ring == 1 && m->PafMode[w] != 2) continue;
      // The largest goal wins within a ring. On a tie the window met first stays, as the
      // comparison is strict.
      if (best[ring] < 0 || m->Goal[w] > m->Goal[best[ring]]) best[ring] = w;
    }
  // The nearest ring with a candidate wins, even if a farther one holds a larger goal.
  for (int ring = 1; ring <= 4; ++ring)
    if (best[ring] >= 0) {
      g_alternative_col = best[ring] % kFrontMultiCols;
      g_alternative_row = best[ring] / kFrontMultiCols;
      return best[ring];
    }
  return -1;
}

void Front_GetPhaseRoiCoordinatesWithIndex(uint8_t window, _FrontAfRoiCoordinatesData* out) {
  int row = window / kFrontMultiCols, col = window % kFrontMultiCols;
  if (window >= kFrontMultiCells) {
    Front_EmptyPrintf("[VRL_AF_META] %s : window %d outside the grid\n", "Front_GetPhaseRoiCoordinatesWithIndex",
                      window);
    row = 3;
    col = 5;
  }
  const Origin o = RectangleOrigin(Front_GetSensorRatio());
  _FrontAfRoiCoordinatesData r;
  // For class 0, window 38 starts at x = 5 * 320 + 64 = 1664 and y = 3 * 368 + 80 = 1184, and ends
  // at 1984 and 1552.
  r.x = static_cast<uint16_t>(col * 320 + o.x);
  r.y = static_cast<uint16_t>(row * 368 + o.y);
  r.x_end = static_cast<uint16_t>(r.x + 320);
  r.y_end = static_cast<uint16_t>(r.y + 368);
  const int32_t w = static_cast<int16_t>(CropWidth()), h = static_cast<int16_t>(CropHeight());
  // A rectangle that reaches the crop border, or whose end wrapped in 16 bits, is replaced by a
  // 480 x 480 square in the middle of the crop.
  if (r.x_end >= w || r.y_end >= h || r.x >= r.x_end || r.y >= r.y_end)
    r = {static_cast<uint16_t>(w / 2 - 240), static_cast<uint16_t>(h / 2 - 240), static_cast<uint16_t>(w / 2 + 240),
         static_cast<uint16_t>(h / 2 + 240)};
  *out = r;
}

_FrontPdafMultiWindowIndex Front_GetPdafMultiWindowIndex(uint16_t cx, uint16_t cy, uint16_t width, uint16_t height) {
  const int ratio = Front_GetSensorRatio();
  const SubGrid g = SubGridOf(ratio);
  // Accepts x up to 3647 and y up to 2735. Beyond that the answer is the centre window with its
  // first field 0, which sets it apart from a real match.
  if (cx > 3647 || cy >= 2736) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Coordinates Error!! sensor_roi_center_x = %d, sensor_roi_center_y = %d\n",
                 "Front_GetPdafMultiWindowIndex", __LINE__, cx, cy);
    return {0, kFrontGridCentre, 100};
  }
  const int32_t c = Cell(cx, g.x, 320, g.cols), sub_row = Cell(cy, g.y, 368, g.rows);
  const int32_t col = c + g.dc, row = sub_row + g.dr;
  // Columns are mirrored.
  const int32_t index = row * kFrontMultiCols + (10 - col);
  if (index >= kFrontMultiCells) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Multi window index Error!! multi_win_index = %d\n",
                 "Front_GetPdafMultiWindowIndex", __LINE__, index);
    return {0, kFrontGridCentre, 100};
  }
  const int32_t wx = g.x + (ratio >= 0 && ratio <= 7 ? g.cols - 1 - c : 10 - c) * 320;
  const int32_t wy = g.y + sub_row * 368;
  const uint32_t ow = Covered(wx, 320, cx - width / 2, cx + width / 2);
  const uint32_t oh = Covered(wy, 368, cy - height / 2, cy + height / 2);
  // The last value is the covered share in percent, truncated at each step: 100 of 320 pixels
  // gives 31, 184 of 368 gives 50, and together 31 * 50 / 100 = 15.
  return {1, static_cast<uint32_t>(index), (ow * 100 / 320) * (oh * 100 / 368) / 100};
}

int32_t Front_GetMultiRoiNumberOnFace() { return -1; }
int32_t Front_GetNearestMultiRoi(int32_t) { return -1; }
int Front_DetermineUiOut() { return 0; }

// Puts the remembered cell back to the centre, so the first movie frame after a reset does not try
// a window of the earlier session.
void Front_ResetWindowState() {
  g_previous_window = g_current_window = kFrontMainWindow;
  g_alternative_col = 5;
  g_alternative_row = 3;
}
