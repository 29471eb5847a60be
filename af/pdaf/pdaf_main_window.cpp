// Main-window processing of the rear PDAF module: the per-frame entries of
// the wide (Main) and tele (Sub) cameras and the geometry update of the main
// window, on the camera's blocks.
#include <cmath>
#include <cstring>
#include <tuple>

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_core/pdaf_main_window.h"
#include "pdaf_core/pdaf_multi_window.h"
#include "pdaf_cal_state.h"
#include "pdaf_module.h"

namespace {

// Module state shared across boots: what the two-frame band keeps of the
// previous frame's window (one copy for both cameras), the Kalman histories
// and the first-frame flags per module id.
pdafcore::PrevMainWin g_prev_main_win;
pdafcore::MainKalmanState g_main_kalman[kPdafModuleIds] = {{0, 1, {}, {}, {}, {}}, {0, 1, {}, {}, {}, {}}};
bool g_first_frame_done[kPdafModuleIds];

void ProcessAfMainWindow(const uint8_t* stats, const _sPafTuneModule& tune, const _sLensInfo& lens,
                         _sAfDataMainWin& w, int kalman_reset) {
  const uint32_t sparse = tune.SparsePd;
  pdafcore::ReadPafStatMainRoi(stats, sparse, w);
  pdafcore::GenerateMultiFrameMain(w, g_prev_main_win);
  pdafcore::CombinationMainRoi(sparse, w);
  pdafcore::GetDispMain(tune.ModuleId, sparse, w);
  pdafcore::GetGoalMain(sparse, lens, w);
  pdafcore::CheckPeriodicPattern(sparse, lens, w);
  if (tune.ModuleId < kPdafModuleIds) pdafcore::ApplyKalmanMain(g_main_kalman[tune.ModuleId], w, kalman_reset);
  pdafcore::SelectMainOutput(w);
}

void GetPafGoalMain(const uint8_t* stats, int32_t lens_pos, int kalman_reset, const _sLensInfo& lens,
                    const _sPafTuneModule& tune, _sAfDataMainWin& w, _AfPdafSingleResultFromPdaf& result) {
  const uint32_t id = tune.ModuleId;
  pdafcore::TakeMainLensPosition(lens_pos, id < kPdafModuleIds ? &g_first_frame_done[id] : nullptr, w);
  ProcessAfMainWindow(stats, tune, lens, w, kalman_reset);
  pdafcore::FillMainResult(w, result);
}

// Exposure of the frame: the APEX words, the gain and the exposure time.
void TakeExposure(const _sPafAeInfo& ae, _sAfDataMainWin& w) { pdafcore::TakeMainExposure(ae, w); }

// A camera without its blocks answers zero results.
const PdafBlocks* FrameBlocks(int cam, const void* stats, const _sPafAeInfo* ae,
                              _AfPdafSingleResultFromPdaf* result) {
  if (!result) return nullptr;
  const PdafBlocks* b = PdafCameraBlocks(cam);
  if (!b || !stats || !ae) {
    std::memset(result, 0, sizeof *result);
    if (!b) AF_LOG("[_pdaf_] PDAF module of camera %d is not initialised\n", cam);
    return nullptr;
  }
  return b;
}

void RunMainWindow(const PdafBlocks& b, const void* stats, int32_t lens_pos, const _sPafAeInfo& ae,
                   _AfPdafSingleResultFromPdaf& result, int kalman_reset, int32_t af_mode) {
  _sAfDataMainWin& w = *b.main;
  b.multi->Gain = w.Gain;
  b.multi->Bv = w.Bv;
  b.multi->HdrMode = w.HdrMode;
  b.multi->AfMode = af_mode;
  b.multi->RoiType = w.RoiType;
  (void)ae;
  GetPafGoalMain(static_cast<const uint8_t*>(stats), lens_pos, kalman_reset, *b.lens, *b.tune_module, w, result);
}

}  // namespace

void GetPafGoalRoiMainModuleMain(const void* stats, int32_t lens_pos, const _sPafAeInfo* ae,
                                 _AfPdafSingleResultFromPdaf* result, int kalman_reset, _RoiType roi_type,
                                 int32_t extra, int32_t af_mode) {
  const PdafBlocks* b = FrameBlocks(0, stats, ae, result);
  if (!b) return;
  TakeExposure(*ae, *b->main);
  b->main->RoiType = roi_type;
  b->main->Extra = extra;
  RunMainWindow(*b, stats, lens_pos, *ae, *result, kalman_reset, af_mode);
}

// The tele camera never takes a ROI type: it always reports the whole window.
void GetPafGoalRoiMainModuleSub(const void* stats, int32_t lens_pos, const _sPafAeInfo* ae,
                                _AfPdafSingleResultFromPdaf* result, int kalman_reset, const void*,
                                int32_t af_mode) {
  const PdafBlocks* b = FrameBlocks(1, stats, ae, result);
  if (!b) return;
  TakeExposure(*ae, *b->main);
  RunMainWindow(*b, stats, lens_pos, *ae, *result, kalman_reset, af_mode);
}

namespace {
// Geometry update of a module's window set: the module's blocks and the
// offset that centres a cropped sensor mode in full-sensor coordinates.
template <class Windows, class Update>
void UpdateFactor(uint32_t module_id, const Windows* windows, int ratio_mode, Update update) {
  const PdafBlocks* b = module_id < kPdafModuleIds ? PdafCameraBlocks(static_cast<int>(module_id)) : nullptr;
  if (!b || !windows) return;
  uint32_t ox, oy;
  GetPafRoiModeOffset(ratio_mode, b->tune_module, &ox, &oy);
  update(*b, ox, oy);
}
}  // namespace

void UpdateFactorMainRoi(uint32_t module_id, uint32_t small_aperture, int32_t, int32_t, int ratio_mode,
                         const _MultiMainWindowsP5K8* windows) {
  UpdateFactor(module_id, windows, ratio_mode, [&](const PdafBlocks& b, uint32_t ox, uint32_t oy) {
    _sAfDataMainWin& w = *b.main;
    const _MultiMainWindowsP5K8& s = *windows;
    std::tie(w.CellWidth, w.CellHeight, w.StartX, w.StartY, w.EndX, w.EndY) =
        std::make_tuple(s.cx, s.cy, s.start_x, s.start_y, s.end_x, s.end_y);
    pdafcore::UpdateCoordMain(ox, oy, w, [&](_sPafUnitRoi& u, uint32_t x, uint32_t y) {
      SetUnitCoef(u, small_aperture, x, y, b.cal, 0);
    });
  });
}

// The tele module's grid windows all take the calibration cell at the grid
// centre (the module id is the centre-cell switch). The caller's result is
// cleared: its windows no longer match the grid.
void UpdateFactorMultiRoi(uint32_t module_id, uint32_t small_aperture, int ratio_mode,
                          const _MultiSubWindowsP5K8* windows, _AfPdafMultiResultFromPdaf* result) {
  UpdateFactor(module_id, windows, ratio_mode, [&](const PdafBlocks& b, uint32_t ox, uint32_t oy) {
    _sAfDataMultiWin& m = *b.multi;
    const _MultiSubWindowsP5K8& s = *windows;
    std::tie(m.On, m.StartX, m.StartY, m.SizeX, m.SizeY, m.GapX, m.GapY, m.OriROI_NoX, m.OriROI_NoY) =
        std::make_tuple(s.on, s.start_x, s.start_y, s.size_x, s.size_y, s.gap_x, s.gap_y, s.count_x, s.count_y);
    pdafcore::UpdateCoordMulti(ox, oy, kMultiRows, kMultiCols, m, [&](_sPafUnitRoi& u, uint32_t x, uint32_t y) {
      SetUnitCoef(u, small_aperture, x, y, b.cal, module_id);
    });
    if (result) std::memset(result, 0, sizeof *result);
  });
}
