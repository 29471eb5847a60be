// Grid-window searches of the phase-ROI choice on the rear grids: the
// nearest-focusing window of the central area while the multi-window mode is
// on, else a ring search around the centre; and the window under the face.
#include "pdaf_core/pdaf_window_choice.h"

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_intake.h"

using namespace rear_host;

namespace {

_PdafFocusedMultiRoi g_cur_focused_multi_roi[kAfCameraCount];
// The search statics are shared by both cameras.
pdafcore::NearestState g_nearest;
pdafcore::AlternativeState g_alternative;

// Locus slots of a lens code: table 2 (HCAF) and table 3 (RICH).
auto HcafSlot(int cam) {
  return [cam](int32_t code) { return GetEflIndex(cam, code, 2); };
}
auto RichSlot(int cam) {
  return [cam](int32_t code) { return GetEflIndex(cam, code, 3); };
}

bool TouchMode(_AfMode m) { return m == 2 || m == 6 || m == 7; }

// Search area of the ring search: the grid less the margins of the
// alternative ROI origin (entries 38 and 39, in 1/8 pixel) over the
// companion chip's sub-window grid; the first and last rows lie outside the
// crop at sensor ratio 1.
pdafcore::AlternativeArea RingArea(int cam, int cols, int rows) {
  const _MultiSubWindowsP5K8 s = get_g_cur_multi_sub_roi();
  const int mx = s.size_x == 0 ? 0 : ((AltMultiRoiX(cam) >> 3) - s.start_x) / s.size_x;
  const int my = s.size_y == 0 ? 0 : ((AltMultiRoiY(cam) >> 3) - s.start_y) / s.size_y;
  const bool ratio1 = GetSensorRatio(cam) == 1;
  const int f = ratio1 ? 1 : 0, last = ratio1 ? rows - 2 : rows - 1;
  const int sy = my + f, ey = last - my, ex = cols - 2 - mx;
  return {std::max(1, mx + 1), std::min(ex, cols - 2), std::max(sy, 0), std::min(ey, rows - 1), sy, ey};
}

}  // namespace

pdafcore::GridPlanes PdafGridPlanes(int cam) {
  const int c = cam == 0 ? 0 : 1;
  const _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(c);
  return {m.Goal, m.Reli, m.PafMode, g_max_multi_col[c], g_max_multi_row[c], kMultiCols};
}

_PdafFocusedMultiRoi GetNearestMultiRoi(int cam, int start_col, int start_row, int end_col, int end_row,
                                        int32_t threshold) {
  const int c = cam == 0 ? 0 : 1;
  const bool restart = g_common_pdaf_FromMFtoAF[c] == 1;
  if (restart) g_common_pdaf_FromMFtoAF[c] = 0;
  return pdafcore::NearestWindow(PdafGridPlanes(c), g_nearest, start_col, start_row, end_col, end_row, threshold,
                                 restart, RichSlot(c));
}

_PdafFocusedMultiRoi GetAlternativeMultiRoi(int cam, int32_t threshold, int32_t extra) {
  const int c = cam == 0 ? 0 : 1;
  const pdafcore::GridPlanes g = PdafGridPlanes(c);
  if (g_alternative.col < 0) g_alternative = {g.cols / 2, g.rows / 2};
  EmptyPrintf("[cam_id_%d] %s : threshold %d extra %d\n", c, "GetAlternativeMultiRoi", threshold, extra);
  const int zoom = GetButtonZoomRatio(c);
  // Nearest usable goal: the lens code of slot 41 (wide) or 34 (tele), or of
  // slot 40 (24) when that is the end of the range.
  int32_t near_limit = GetLensPosFromEflIndex(c, c == 0 ? 41 : 34, 2);
  if (near_limit >= 511) near_limit = GetLensPosFromEflIndex(c, c == 0 ? 40 : 24, 2);
  const pdafcore::AlternativeScene scene{zoom >= 5, get_g_af_method(c) == AF_METHOD_CONTRAST, c == 1 && zoom > 4,
                                         near_limit, GetEflIndex(c, get_g_lens_position(c, 1), 2)};
  return pdafcore::AlternativeWindow(g, g_alternative, RingArea(c, g.cols, g.rows), scene, threshold, HcafSlot(c));
}

_PdafFocusedMultiRoi SortingMultiWidnowEffectiveRoi(int cam, int32_t threshold, int32_t extra) {
  const int c = cam == 0 ? 0 : 1;
  const _PdafFocusedMultiRoi none{-1, -1, -1, -1, -1};
  if (TouchMode(get_g_af_mode(c)) || TrackingFlag(c) == 1 || get_g_face_data(c).flag == 1) {
    EmptyPrintf("[cam_id_%d] %s : no grid window in touch, tracking or face AF\n", c, "SortingMultiWidnowEffectiveRoi");
    return none;
  }
  const pdafcore::GridPlanes g = PdafGridPlanes(c);
  _PdafFocusedMultiRoi w = get_g_flag_multi_window_mode(c) != 0
                               ? (c == 0 ? GetNearestMultiRoi(c, 3, 2, 9, 6, threshold)
                                         : GetNearestMultiRoi(c, 3, 1, 5, 3, threshold))
                               : GetAlternativeMultiRoi(c, threshold, extra);
  const int index = w.index < 0 ? g.cols / 2 + g.cols * (g.rows / 2) : w.index;
  w = g.Window(index % g.cols, index / g.cols, HcafSlot(c));
  g_cur_focused_multi_roi[c] = w;
  return w;
}

// The face centre's window: the grid's windows only (the index past the
// grid would map to the centre window).
int GetMultiRoiNumberOnFace(int cam) {
  if (!ValidCam(cam)) return -1;
  const _AfMethod m = get_g_af_method(cam);
  const _FaceData f = get_g_face_data(cam);
  if ((m != AF_METHOD_HYBRID && m != AF_METHOD_PHASE) || f.flag != 1) return -1;
  const int64_t x = (static_cast<int64_t>(f.left) + f.right) / 2, y = (static_cast<int64_t>(f.top) + f.bottom) / 2;
  for (int i = 0; i < g_max_multi_row[cam] * g_max_multi_col[cam]; ++i) {
    _AfRoiCoordinatesData r{};
    GetPhaseRoiCoordinatesWithIndex(cam, i, &r, 0);
    if (r.x <= x && x < r.x_end && r.y <= y && y < r.y_end) return i;
  }
  return -1;
}
