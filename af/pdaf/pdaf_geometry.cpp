// Multi-window geometry of the rear cameras: the sensor rectangle of a grid
// window, the window under a point, the window covering a box and the
// region class of a window index.
#include <algorithm>

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_core/pdaf_grid_geometry.h"
#include "pdaf_intake.h"

using namespace rear_host;

namespace {

// Both sides must match exactly; a crop that differs by one pixel falls through to the default row
// of the tables below.
bool Crop(int cam, uint32_t w, uint32_t h) { return CropWidth(cam) == w && CropHeight(cam) == h; }

// For camera 0 only the last value follows the sensor ratio. Camera 1 chooses by crop size, and
// its last row serves every crop not listed.
pdafcore::GridPitch RectanglePitch(int cam) {
  if (cam == 0) return {256, 272, 64, GetSensorRatio(0) == 1 ? 304 : 320};
  if (cam != 1) return {};
  if (Crop(1, 7680, 4320)) return {28, 1600, 25, 392};
  if (Crop(1, 4624, 3468)) return {9, 480, 33, 640};
  return {48, 352, 4, 488};
}

// Used for box matching only. Camera 1 has values here that differ from RectanglePitch, so a
// change to one table does not carry over to the other.
pdafcore::BoxGrid BoxGeometry(int cam) {
  const bool ratio = GetSensorRatio(cam) == 1;
  if (cam == 0) return {{256, 272, 64, ratio ? 304 : 320}, 13, ratio ? 7 : 9, 4032, 3024};
  if (Crop(1, 7680, 4320)) return {{28, 800, 809, 784}, 9, 5, 3264, 3264};
  if (Crop(1, 4624, 3468)) return {{9, 480, 33, 640}, 9, 5, 3264, 3264};
  return {{48, 352, ratio ? 492 : 4, 488}, 9, 5, 3264, 3264};
}

// FocusMap returns a pointer into this array, so a caller sees the map change when DetermineUiOut
// next runs for that camera.
uint8_t promode_ui_result[kAfCameraCount][kMultiCells];

// Keeps the low 16 bits and reads them as signed: 4032 stays 4032, 65535 becomes -1.
int16_t Signed16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace

// An invalid camera yields -1 and a zeroed rectangle. The rectangle pointer may be null if only
// the return value is wanted.
int GetPhaseRoiCoordinatesWithIndex(int cam, int index, _AfRoiCoordinatesData* rect, int) {
  _AfRoiCoordinatesData r{};
  if (!ValidCam(cam)) {
    if (rect) *rect = r;
    return -1;
  }
  const bool centre = GetChipType(cam) == CHIP_WRN && CheckLumoraMode(cam) != 0;
  const int ok = pdafcore::WindowRectangle(RectanglePitch(cam), index, g_max_multi_col[cam], g_max_multi_row[cam],
                                           centre, Signed16(CropWidth(cam)), Signed16(CropHeight(cam)), r);
  if (rect) *rect = r;
  return ok;
}

int GetMultiRoiNumberOfPoint(int cam, int32_t x, int32_t y) {
  // The point (0, 0) stands for no point and is refused before the search.
  if (!ValidCam(cam) || (x == 0 && y == 0)) return -1;
  // The search asks GetPhaseRoiCoordinatesWithIndex for its rectangles, so a point and an index
  // always refer to the same geometry.
  return pdafcore::WindowOfPoint<_AfRoiCoordinatesData>(
      g_max_multi_row[cam] * g_max_multi_col[cam], x, y,
      [cam](int i, _AfRoiCoordinatesData& r) { return GetPhaseRoiCoordinatesWithIndex(cam, i, &r, 0); });
}

_PdafMultiWindowMatch GetPdafMultiWindowIndex(int cam, int32_t centre_x, int32_t centre_y, int32_t width,
                                              int32_t height) {
  if (!ValidCam(cam)) return {};
  // Stays -1 unless the search reports a bad index; that is only logged, and the match is still
  // returned.
  int32_t bad = -1;
  const pdafcore::WindowMatch m =
      pdafcore::WindowOfBox(BoxGeometry(cam), GetSensorRatio(cam) == 1, g_max_multi_row[cam] * g_max_multi_col[cam],
                            centre_x, centre_y, width, height, bad);
  if (bad >= 0)
    AF_LOG("[VRL_AF_ERR] %s (line %d) [cam_id_%d] Multi window index Error!! multi_win_index = %d\n",
           "GetPdafMultiWindowIndex", __LINE__, cam, bad);
  return {m.valid, m.index, m.coverage};
}

int GetPhaseRoiRegion(int, int window) {
  // Only the low byte counts, so 300 is read as 44.
  const int i = window & 0xFF;
  if (i == kMainWindowIndex) return 0;
  if (i >= 117) return 4;
  const int r = i / 13, c = i % 13;
  const auto in = [&](int r0, int r1, int c0, int c1) { return r0 <= r && r <= r1 && c0 <= c && c <= c1; };
  // The boxes are nested, so the smallest must be tested first. Index 30 is row 2, column 4: it
  // misses this box and falls in the next, region 2.
  if (in(3, 5, 5, 7)) return 1;
  if (in(2, 6, 4, 8)) return 2;
  if (in(1, 7, 2, 10)) return 3;
  return 4;
}

const uint8_t* FocusMap(int cam) { return promode_ui_result[cam == 0 ? 0 : 1]; }

int DetermineUiOut(int cam, int focused, int start_col, int start_row, int end_col, int end_row, int32_t threshold,
                   int near_steps, int far_steps) {
  // When a condition fails, 0 is returned and the camera's focus map keeps its previous content.
  if (!ValidCam(cam) || get_g_af_method(cam) != 3 || focused < 0 || get_g_flag_multi_window_mode(cam) == 0) return 0;
  const _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(cam);
  const int cols = g_max_multi_col[cam];
  const int lens = GetEflIndex(cam, get_g_lens_position(cam, 2), 3);
  // Windows are numbered with the camera's own column count but stored kMultiCols apart. With 9
  // columns, window 10 is row 1, column 1, stored at kMultiCols + 1.
  const auto plane = [cols](int i) { return i / cols * kMultiCols + i % cols; };
  return pdafcore::BuildFocusMap(
      promode_ui_result[cam], cols, g_max_multi_row[cam], focused, {start_col, start_row, end_col, end_row},
      {threshold, near_steps, far_steps, GetSensorRatio(cam) == 1}, [&](int i) { return m.Reli[plane(i)]; },
      [&](int i) { return m.Goal[plane(i)]; },
      [&](int32_t goal) {
        // Both positions are converted by GetEflIndex before comparing. A goal below the lens uses
        // near_steps, otherwise far_steps: lens 40 and goal 37 pass with near_steps 3.
        const int g = GetEflIndex(cam, goal, 3);
        return lens > g ? lens - g <= near_steps : g - lens <= far_steps;
      });
}
