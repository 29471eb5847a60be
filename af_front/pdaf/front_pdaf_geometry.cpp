// Window geometry of the front PDAF module: the main window and the grid
// from the companion-chip window blocks, placed on the full sensor by the
// sensor mode (the sensor ratio class), with the calibration of every unit
// ROI and window.
#include <cstring>
#include <tuple>

#include "front_pdaf.h"
#include "pdaf_core/pdaf_cal.h"
#include "pdaf_core/pdaf_main_window.h"
#include "pdaf_core/pdaf_multi_window.h"

namespace {

int g_multi_sensor_mode;  // the mode of the last grid update

bool CropsHeight(int mode) { return mode == 1 || mode == 3 || mode == 5 || mode == 7; }

// Height word of the cropped modes 1, 3, 5 and 7, or 0.
uint32_t ModeHeight(int mode, const _sFrontPafTuneModule& t) {
  switch (mode) {
    case 1: return t.Mode1SizeY;
    case 3: return t.Mode3SizeY;
    case 5: return t.Mode5SizeY;
    case 7: return t.Mode7SizeY;
    default: return 0;
  }
}

auto UnitCoef(const _sFrontCalDataPdaf& cal) {
  return [&cal](_sPafUnitRoi& u, uint32_t x, uint32_t y) {
    pdafcore::SetUnitCoef(u, 0, x, y, cal, 0, Front_Band2LimitValuesOf(cal.header.ModuleId));
  };
}

}  // namespace

int Front_PdafSensorMode() { return g_multi_sensor_mode; }

// Modes 2 and 6 crop the width, 1, 3, 5 and 7 the height; the offset centres
// the crop on the full PD area.
void Front_GetPafRoiModeOffset(int mode, const _sFrontPafTuneModule& t, uint32_t* offset_x, uint32_t* offset_y) {
  *offset_x = *offset_y = 0;
  if (mode == 2 || mode == 6) *offset_x = (t.FullSizeX - (mode == 2 ? t.Mode2SizeX : t.Mode6SizeX)) / 2;
  else if (CropsHeight(mode)) *offset_y = (t.FullSizeY - ModeHeight(mode, t)) >> 1;
}

void Front_UpdateFactorMainRoi(uint32_t module_id, uint32_t by_mode, int32_t end_row, int mode,
                               const _FrontMultiMainWindowsP5K8* windows) {
  const FrontPdafRecords& r = Front_PdafRecords();
  if (module_id != 0 || !windows || !r.cal || !r.tune_module || !r.main) return;
  _sFrontAfDataMainWin& w = *r.main;
  const _FrontMultiMainWindowsP5K8& s = *windows;
  std::tie(w.CellWidth, w.CellHeight, w.StartX, w.StartY, w.EndX, w.EndY) =
      std::make_tuple(s.cx, s.cy, s.start_x, s.start_y, s.end_x, s.end_y);
  if (by_mode == 0) w.EndRow = end_row;
  else if (CropsHeight(mode)) w.EndRow = static_cast<int32_t>(ModeHeight(mode, *r.tune_module)) - 1;
  else w.EndRow = static_cast<int32_t>(r.cal->header.CalMaxSizeY);
  uint32_t ox, oy;
  Front_GetPafRoiModeOffset(mode, *r.tune_module, &ox, &oy);
  pdafcore::UpdateCoordMain(ox, oy, w, UnitCoef(*r.cal));
}

// The result is cleared: its windows no longer match the grid.
void Front_UpdateFactorMultiRoi(uint32_t module_id, int mode, const _FrontMultiSubWindowsP5K8* windows,
                                _FrontAfPdafMultiResultFromPdaf* result) {
  const FrontPdafRecords& r = Front_PdafRecords();
  if (module_id != 0 || !windows || !r.cal || !r.tune_module || !r.multi) return;
  _sFrontAfDataMultiWin& m = *r.multi;
  const _FrontMultiSubWindowsP5K8& s = *windows;
  std::tie(m.On, m.StartX, m.StartY, m.SizeX, m.SizeY, m.GapX, m.GapY, m.OriROI_NoX, m.OriROI_NoY) =
      std::make_tuple(s.on, s.start_x, s.start_y, s.size_x, s.size_y, s.gap_x, s.gap_y, s.count_x, s.count_y);
  uint32_t ox, oy;
  Front_GetPafRoiModeOffset(mode, *r.tune_module, &ox, &oy);
  pdafcore::UpdateCoordMulti(ox, oy, kFrontMultiRows, kFrontMultiCols, m, UnitCoef(*r.cal));
  g_multi_sensor_mode = mode;
  if (result) std::memset(result, 0, sizeof *result);
}
