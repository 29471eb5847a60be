// Per-window arithmetic of the rear PDAF module: the shared core on the rear
// layouts, with the per-module band-2 limit values the calibration load stores.
#include "pdaf_module.h"

#include "pdaf_cal_state.h"

void CalcBand2DefocusLimit(uint32_t module_id, const double* coef, double* limits) {
  if (const pdafcore::Band2LimitValues* v = Band2LimitValuesOf(module_id))
    pdafcore::CalcBand2DefocusLimit(*v, coef, limits);
}
void CalcBand2DefocusLimit_QCHW(uint32_t module_id, const double* coef, double* limits) {
  CalcBand2DefocusLimit(module_id, coef, limits);
}

void CalculateDispUnitRoi(uint32_t module_id, _sPafUnitBand* band, uint32_t roi_size, double gain, int32_t) {
  pdafcore::CalculateDispUnitRoi(module_id, *band, roi_size, gain);
}
void CalculateDispUnitRoi_QCHW(uint32_t module_id, _sPafUnitBand* band, uint32_t roi_size, double gain, uint32_t) {
  pdafcore::CalculateDispUnitRoi_QCHW(module_id, *band, roi_size, gain);
}
void GenerateMultiFrameData(const _sPafUnitRoi* prev, _sPafUnitRoi* unit) {
  pdafcore::GenerateMultiFrameData(*prev, *unit);
}

// Trace lines of the goal step go to the verbose sink, which is empty in
// this build; the grid position and pass code only label them.
void CalculateGoal(const _sLensInfo* lens, int32_t lens_pos, int32_t prev_mode, double gain, uint32_t roi_size,
                   uint32_t sparse_pd, const _sPafTuneRoi* tune, _sPafUnitRoi* unit, uint32_t* goal_out,
                   int32_t* reli_out, int32_t hdr_mode, int32_t, int32_t, int32_t, int32_t) {
  pdafcore::CalculateGoal(*lens, lens_pos, prev_mode, gain, roi_size, sparse_pd, tune->word, *unit, goal_out,
                          reli_out, hdr_mode);
}
void CalculateGoal_QCHW(const _sLensInfo* lens, int32_t lens_pos, int32_t, double, uint32_t roi_size, uint32_t,
                        const _sPafTuneRoi* tune, _sPafUnitRoi* unit, uint32_t* goal_out, int32_t* reli_out,
                        int32_t hdr_mode, uint32_t module_id, uint32_t) {
  pdafcore::CalculateGoal_QCHW(*lens, lens_pos, roi_size, tune->word, *unit, goal_out, reli_out, hdr_mode,
                               module_id);
}

int CalculateKalman(int p, const int32_t* ring, const _sPafTuneRoi* tune, int restart, double* x, double* P) {
  return pdafcore::CalculateKalman(p, ring, tune->word, restart, x, P);
}
void GetPafSatCounter(const void* buffer, uint32_t, uint32_t* first, uint32_t* second) {
  pdafcore::GetPafSatCounter(buffer, first, second);
}
void GetMoveExposureTiming(int flag, int sensor_mode, uint32_t* time_io, uint32_t* readout, double* ratio) {
  pdafcore::GetMoveExposureTiming(flag, sensor_mode, time_io, readout, ratio);
}
