// Internal interfaces of the rear PDAF module: the tuning working images,
// the calibration record and the per-window arithmetic on the rear layouts.
#pragma once

#include <cstdint>

#include "af_types.h"
#include "pdaf_types.h"

// ---- tuning working images (filled at every boot of their camera) ---------
_sPafTuneModule* get_address_g_pdaf_tune_common();
_sPafTuneRoi* get_address_g_pdaf_tune_main();
_sPafTuneRoi* get_address_g_pdaf_tune_multi();
_sPafTuneModule* get_address_g_pdaf_tele_tune_common();
_sPafTuneRoi* get_address_g_pdaf_tele_tune_main();
_sPafTuneRoi* get_address_g_pdaf_tele_tune_multi();

// ---- calibration record -----------------------------------------------------
void LoadCal(const void* main_blob, const void* small_blob, _sCalDataPdaf* cal, const _sPafTuneModule* tune);
void SetCalDataInitialValue(_sCalDataPdaf* cal);
void SetCoef(uint32_t small_aperture, uint32_t x, uint32_t y, double* sad_blend, double* hf_blend,
             double* low_freq_coef, double* sad_coef, double* hf_coef, double* sad_gap, double* hf_gap,
             double* band2_limit, double* band1_limit, const _sCalDataPdaf* cal, uint32_t centre_cell);
// The calibration of a unit ROI or grid window: blending, coefficients and
// gaps of bands 0-2 and the band-2 and band-1 limits.
void SetUnitCoef(_sPafUnitRoi& u, uint32_t small_aperture, uint32_t x, uint32_t y, const _sCalDataPdaf* cal,
                 uint32_t centre_cell);

// ---- per-window arithmetic ---------------------------------------------------
void CalcBand2DefocusLimit(uint32_t module_id, const double* coef, double* limits);
void CalcBand2DefocusLimit_QCHW(uint32_t module_id, const double* coef, double* limits);
void CalculateDispUnitRoi(uint32_t module_id, _sPafUnitBand* band, uint32_t roi_size, double gain, int32_t spare);
void CalculateDispUnitRoi_QCHW(uint32_t module_id, _sPafUnitBand* band, uint32_t roi_size, double gain,
                               uint32_t cal_ver);
void GenerateMultiFrameData(const _sPafUnitRoi* prev, _sPafUnitRoi* unit);
void CalculateGoal(const _sLensInfo* lens, int32_t lens_pos, int32_t prev_mode, double gain, uint32_t roi_size,
                   uint32_t sparse_pd, const _sPafTuneRoi* tune, _sPafUnitRoi* unit, uint32_t* goal_out,
                   int32_t* reli_out, int32_t hdr_mode, int32_t col, int32_t row, int32_t pass_code, int32_t af_mode);
void CalculateGoal_QCHW(const _sLensInfo* lens, int32_t lens_pos, int32_t prev_mode, double gain, uint32_t roi_size,
                        uint32_t spare, const _sPafTuneRoi* tune, _sPafUnitRoi* unit, uint32_t* goal_out,
                        int32_t* reli_out, int32_t hdr_mode, uint32_t module_id, uint32_t cal_ver);
int CalculateKalman(int p, const int32_t* ring, const _sPafTuneRoi* tune, int restart, double* x, double* P);
void GetPafSatCounter(const void* buffer, uint32_t spare, uint32_t* first, uint32_t* second);
void GetMoveExposureTiming(int flag, int sensor_mode, uint32_t* time_io, uint32_t* readout, double* ratio);

// ---- lifecycle ---------------------------------------------------------------
struct PdafBlocks {
  // InitializeModule reports success only when this record's CalDataLoadState is non-zero, yet the
  // blocks stay allocated after a failed load, so non-null blocks do not prove that calibration
  // was loaded.
  _sCalDataPdaf* cal;
  _sLensInfo* lens;
  _sAfDataMainWin* main;
  // RunMainWindow copies gain, Bv, HDR mode, AF mode and ROI type here from the main window, so
  // the main-window entry has to run first in a frame or the grid works with the previous frame's
  // values.
  _sAfDataMultiWin* multi;
  // A copy taken at initialisation: later changes to the caller's tuning record reach the frames
  // only after another initialisation.
  _sPafTuneModule* tune_module;
  // The main block's TuneRoi points at this copy, so the two must be released together.
  _sPafTuneRoi* tune_main;
  _sPafTuneRoi* tune_multi;
};
// The camera's blocks when all exist (the module is initialised), else null.
const PdafBlocks* PdafCameraBlocks(int cam);
// Keeps a block that already exists, contents included, and answers false only when the allocation
// fails.
bool MultiExtensionMemoryAllocation();
// Scratch block of the low-light extension of the wide grid (null before boot).
_sAfDataMultiWin* PdafMultiExtension();
void MultiExtensionMemoryFree();
// Any camera other than 0 is treated as 1. Repeated calls are harmless because each freed pointer
// is set to null; a failed initialisation relies on this to release a partial set.
void ProcessPafEnd(int cam);
// Runs after LoadCal, because the sensor model is taken from the loaded calibration header.
void UpdateLensInfo(uint32_t sensor_model, uint32_t far_code, uint32_t near_code, _sLensInfo* lens,
                    const _sPafTuneModule* tune);
// Halves the difference between full and cropped size on the cropped axis: a full height of 3000
// and a mode 1 height of 2000 give offset_y 500. Modes without a case give zero for both.
void GetPafRoiModeOffset(int ratio_mode, const _sPafTuneModule* tune, uint32_t* offset_x, uint32_t* offset_y);
void GetPafVerInfo(_sPafVer* ver);
// A null result is accepted. If the blocks or windows are absent, nothing is updated and the
// result is not cleared.
void UpdateFactorMultiRoi(uint32_t module_id, uint32_t small_aperture, int ratio_mode,
                          const _MultiSubWindowsP5K8* windows, _AfPdafMultiResultFromPdaf* result);
void UpdateFactorMainRoi(uint32_t module_id, uint32_t small_aperture, int32_t a, int32_t b, int ratio_mode,
                         const _MultiMainWindowsP5K8* windows);

// ---- main-window processing ----------------------------------------------------
void GetPafGoalRoiMainModuleMain(const void* stats, int32_t lens_pos, const _sPafAeInfo* ae,
                                 _AfPdafSingleResultFromPdaf* result, int kalman_reset, _RoiType roi_type,
                                 int32_t extra, int32_t af_mode);
void GetPafGoalRoiMainModuleSub(const void* stats, int32_t lens_pos, const _sPafAeInfo* ae,
                                _AfPdafSingleResultFromPdaf* result, int kalman_reset, const void* extra,
                                int32_t af_mode);
uint16_t GetUShort(int flag, const uint8_t* bytes);
int16_t GetShort(int flag, const uint8_t* bytes);

// ---- multi-window processing ---------------------------------------------------
void GetPafGoalMulti(const void* stats, int32_t lens_pos, _AfPdafMultiResultFromPdaf* result, int kalman_reset,
                     uint32_t gain_index, int32_t extra, int32_t af_mode);
// The tele camera's RoiArea is forced to 16 and its reliabilities are divided by 16, so 1600 is
// reported as 100. MfLevel is left unwritten on this path.
void GetPafGoalMulti_QCHW(int cam, const void* stats, const void* sat, int32_t lens_pos,
                          _AfPdafMultiResultFromPdaf* result, int32_t a, int32_t b, int32_t extra);
// Darkness zeroes goals and reliabilities with hysteresis. In preview, Bv -1950 is below -1900, so
// the grid is cleared and the threshold rises to -1800; -1850 then still counts as dark, and -1790
// ends it and restores -1900. Both cameras share these thresholds.
void GetMultiResultFromPafLib(int cam);
