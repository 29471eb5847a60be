// Front PDAF module lifecycle and calibration: the records allocated once at
// module init (a second init allocates only what is missing), the blob
// cooked with the shared steps on the front blob layout and the camera's
// orientation, the lens range, the end that frees everything, and the lens
// positions the exposure saw while the lens moved.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "front_af.h"
#include "front_pdaf.h"
#include "pdaf_core/pdaf_cal.h"
#include "pdaf_core/pdaf_core.h"
#include "pdaf_core/pdaf_default_coef.h"

namespace {

pdafcore::Band2LimitValues g_band2_limit[kFrontPdafModuleIds];
FrontPdafRecords g_records;
_sFrontAfDataMultiWin* g_multi_extension;

template <class T>
void Allocate(T** p) {
  if (p && !*p) *p = static_cast<T*>(std::calloc(1, sizeof(T)));
}
template <class T>
void Free(T*& p) {
  std::free(p);
  p = nullptr;
}

}  // namespace

const pdafcore::Band2LimitValues* Front_Band2LimitValuesOf(uint32_t module_id) {
  return module_id < kFrontPdafModuleIds ? &g_band2_limit[module_id] : nullptr;
}

// A blob out of its date range, with ROI counts outside 1..13 x 1..9 or with
// a table reaching past the blob buffer gives the defaults and load state 0.
void Front_LoadCal(const uint8_t* blob, _sFrontCalDataPdaf* cal, const _sFrontPafTuneModule* tune,
                   int32_t orientation) {
  if (!cal || !tune) return;
  cal->header.ModuleId = tune->ModuleId;
  if (tune->ModuleId < kFrontPdafModuleIds)
    g_band2_limit[tune->ModuleId] = {tune->Band2Limit0, tune->Band2Limit1, tune->Band2Limit2};
  pdafcore::LoadCalRecord(blob, nullptr, kFrontCalBlob, pdafcore::kDefaultCoefTables, *cal, orientation);
}

void Front_SetCoef(uint32_t x, uint32_t y, double* sad_blend, double* hf_blend, double* low_freq_coef,
                   double* sad_coef, double* hf_coef, double* sad_gap, double* hf_gap, double* band2_limit,
                   double* band1_limit, const _sFrontCalDataPdaf* cal) {
  pdafcore::SetCoef(0, x, y, sad_blend, hf_blend, low_freq_coef, sad_coef, hf_coef, sad_gap, hf_gap, band2_limit,
                    band1_limit, *cal, 0, Front_Band2LimitValuesOf(cal->header.ModuleId));
}

FrontPdafRecords& Front_PdafRecords() { return g_records; }
_sFrontAfDataMultiWin* Front_PdafMultiExtension() { return g_multi_extension; }

void Front_MemoryAllocationPdaf(uint32_t module_id, _sFrontAfDataMainWin** main, _sLensInfo** lens,
                                _sFrontCalDataPdaf** cal, _sFrontPafTuneModule** tune_module,
                                _sPafTuneRoi** tune_main, _sFrontAfDataMultiWin** multi, _sPafTuneRoi** tune_multi) {
  Allocate(main);
  Allocate(lens);
  Allocate(cal);
  Allocate(tune_module);
  Allocate(tune_main);
  if (module_id != 0) return;
  Allocate(multi);
  Allocate(tune_multi);
}

bool Front_MultiExtensionMemoryAllocation() {
  Allocate(&g_multi_extension);
  return g_multi_extension != nullptr;
}

// Records, tuning copies and calibration of the module; answers 1 when the
// blob was loaded (load state non-zero). Without the records or the tuning
// blocks the module stays uninitialised and answers 0.
uint32_t Front_InitializePdafModuleMain(const void* blob, int far_code, int near_code, int orientation,
                                        void* tune_common, void* tune_main, void* tune_multi) {
  const auto* module = static_cast<const _sFrontPafTuneModule*>(tune_common);
  FrontPdafRecords& r = g_records;
  const uint32_t id = module ? module->ModuleId : 0;
  // Every module id gets the grid records; only module 0 takes the grid tuning.
  const bool had_main = r.main != nullptr;
  Front_MemoryAllocationPdaf(0, &r.main, &r.lens, &r.cal, &r.tune_module, &r.tune_main, &r.multi, &r.tune_multi);
  // A new main record holds no lens position yet: its first frame must not
  // read a move from code 0.
  if (!had_main && r.main) Front_ForgetLastLensPosition();
  Front_MultiExtensionMemoryAllocation();
  if (!module || !tune_main || !r.main || !r.lens || !r.cal || !r.tune_module || !r.tune_main) return 0;
  *r.tune_module = *module;
  *r.tune_main = *static_cast<const _sPafTuneRoi*>(tune_main);
  r.main->TuneRoi = r.tune_main;
  if (id == 0 && r.multi && r.tune_multi && tune_multi) {
    *r.tune_multi = *static_cast<const _sPafTuneRoi*>(tune_multi);
    r.multi->TuneRoi = r.tune_multi;
  }
  Front_LoadCal(static_cast<const uint8_t*>(blob), r.cal, module, orientation);
  pdafcore::UpdateLensInfo(static_cast<uint32_t>(far_code), static_cast<uint32_t>(near_code), *r.lens, *module);
  return r.cal->header.CalDataLoadState != 0 ? 1 : 0;
}

void Front_ProcessPafEnd() {
  Free(g_records.main);
  Free(g_records.lens);
  Free(g_records.cal);
  Free(g_records.tune_module);
  Free(g_records.tune_main);
  Free(g_records.multi);
  Free(g_records.tune_multi);
  Free(g_multi_extension);
}

// Exposure timing of a sensor mode: modes 1 and 5 with a short line value
// take the short timing and replace the line value.
void Front_GetMoveExposureTiming(int sparse, int sensor_mode, uint32_t* line_value, uint32_t* timing,
                                 uint32_t* factor) {
  if (sparse != 0) {
    if (*line_value < 20) *timing = 0;
    *factor = 3;
    return;
  }
  *factor = 8;
  switch (sensor_mode) {
    case 1:
    case 5:
      if (*line_value <= 19999) {
        *timing = 50424;
        *line_value = 33333;
        *factor = 4;
      } else {
        *timing = 110075;
      }
      break;
    case 2:
    case 6: *timing = 82575; break;
    case 3:
    case 7: *timing = 127183; break;
    default: *timing = 83064; break;
  }
}

namespace {

// Timing values are line times in units of 1/8000 microsecond.
constexpr double kTimingPerLineUs = 8000.0;

// Row band of each unit ROI for the moving-lens positions: the 3 x 3 ROIs
// by their row, the combinations by the rows their centres are taken from
// (12 the top row, 14 the bottom row, the others span the middle).
constexpr int kUnitRowBand[kFrontMainUnits] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 1, 1, 1, 0, 1, 2, 1, 1};

}  // namespace

// The lens moves for one frame time (the line value, replaced as the mode
// asks) and reaches its new position `factor` milliseconds after the line
// `move_row` (the main window's last line) is read out; lines are read one
// line time apart. A sparse
// sensor takes the module's lens-move timing value as its line time.
FrontMoveTiming Front_MoveTiming(const _sFrontPafTuneModule& tune, int sensor_mode, int32_t frame_us,
                                 double exposure_ms, uint32_t move_row) {
  uint32_t line_value = frame_us > 0 ? static_cast<uint32_t>(frame_us) : 0u;
  uint32_t timing = tune.LensMoveTiming, factor = 0;
  Front_GetMoveExposureTiming(tune.ModuleId == 1, sensor_mode, &line_value, &timing, &factor);
  FrontMoveTiming t;
  t.line_us = timing / kTimingPerLineUs;
  t.move_ms = line_value / 1000.0;
  t.t_move = (t.line_us * move_row / 1000.0 + factor) / 1000.0;
  t.t_exp = exposure_ms > 0.0 ? exposure_ms / 1000.0 : 0.0;
  return t;
}

// Lines `first`..`last` (an empty or reversed range reads as its first
// line) between the previous and the current lens position.
int32_t Front_LensPosOfLines(const FrontMoveTiming& t, int64_t first, int64_t last, int32_t prev, int32_t cur) {
  const auto line = [](int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX)); };
  const uint32_t a = prev > 0 ? static_cast<uint32_t>(prev) : 0u, c = cur > 0 ? static_cast<uint32_t>(cur) : 0u;
  const uint32_t p = pdafcore::GetMvExpoPosition(line(first), line(std::max(first, last)), t.t_move, a, c, c,
                                                 t.t_exp, t.move_ms, t.line_us);
  return static_cast<int32_t>(std::min<uint32_t>(p, INT32_MAX));
}

// Module 0 keeps the current position for every unit. Otherwise the
// window's rows make three bands around the centre row of height
// `CellHeight`, each seen at its exposure time.
void Front_GetMovingLensPosMain(const _sFrontPafTuneModule& tune, int sensor_mode, _sFrontAfDataMainWin& w) {
  for (int32_t& p : w.MovingLensPos) p = w.LensPos;
  if (tune.ModuleId == 0) return;
  const FrontMoveTiming t = Front_MoveTiming(tune, sensor_mode, w.FrameTime, w.ExposureMs, w.EndY);
  const int64_t y0 = w.StartY, y1 = w.EndY, h = w.CellHeight, top = (y0 + y1 - h + 1) / 2;
  const int32_t band[3] = {Front_LensPosOfLines(t, y0, top - 1, w.LensPosPrev, w.LensPos),
                           Front_LensPosOfLines(t, top, top + h - 1, w.LensPosPrev, w.LensPos),
                           Front_LensPosOfLines(t, top + h, y1, w.LensPosPrev, w.LensPos)};
  for (int i = 0; i < kFrontMainUnits; ++i) w.MovingLensPos[i] = band[kUnitRowBand[i]];
}

// Each grid row's lines at their exposure time; the frame's times, the
// previous lens position and the lens move are the main window's of the
// same frame: the lens moves once a frame, so a line sees the same position
// in both windows.
void Front_GetMovingLensPosMulti(const _sFrontPafTuneModule& tune, int sensor_mode, const _sFrontAfDataMainWin* w,
                                 _sFrontAfDataMultiWin& m) {
  for (int32_t& p : m.MovingLensPos) p = m.LensPosMain;
  if (tune.ModuleId == 0 || !w) return;
  const int64_t rows = std::min<uint32_t>(m.OriROI_NoY, kFrontMultiRows), pitch = int64_t{m.SizeY} + m.GapY;
  const FrontMoveTiming t = Front_MoveTiming(tune, sensor_mode, w->FrameTime, w->ExposureMs, w->EndY);
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t first = int64_t{m.StartY} + r * pitch;
    m.MovingLensPos[r] = Front_LensPosOfLines(t, first, first + m.SizeY - 1, w->LensPosPrev, m.LensPosMain);
  }
}
