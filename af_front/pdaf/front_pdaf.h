// Internal interface of the front PDAF module: calibration, module
// lifecycle, the main-window and the multi-window steps and their front
// decisions. The shared PDAF steps (common/pdaf_core) run on the front
// records; what is declared here is the front's own code around them.
#pragma once

#include <cstdint>

#include "front_pdaf_types.h"

// ---- calibration -----------------------------------------------------------
// Band-2 limit values per module id, rewritten at every load.
inline constexpr uint32_t kFrontPdafModuleIds = 2;
const pdafcore::Band2LimitValues* Front_Band2LimitValuesOf(uint32_t module_id);
void Front_LoadCal(const uint8_t* blob, _sFrontCalDataPdaf* cal, const _sFrontPafTuneModule* tune,
                   int32_t orientation);
void Front_SetCoef(uint32_t x, uint32_t y, double* sad_blend, double* hf_blend, double* low_freq_coef,
                   double* sad_coef, double* hf_coef, double* sad_gap, double* hf_gap, double* band2_limit,
                   double* band1_limit, const _sFrontCalDataPdaf* cal);

// ---- lifecycle -------------------------------------------------------------
struct FrontPdafRecords {
  _sFrontAfDataMainWin* main;
  _sLensInfo* lens;
  _sFrontCalDataPdaf* cal;
  _sFrontPafTuneModule* tune_module;
  _sPafTuneRoi* tune_main;
  _sFrontAfDataMultiWin* multi;  // module id 0 only
  _sPafTuneRoi* tune_multi;      // with the multi record
};
// The module's records (pointers null before module init and after the end).
FrontPdafRecords& Front_PdafRecords();
_sFrontAfDataMultiWin* Front_PdafMultiExtension();
void Front_MemoryAllocationPdaf(uint32_t module_id, _sFrontAfDataMainWin** main, _sLensInfo** lens,
                                _sFrontCalDataPdaf** cal, _sFrontPafTuneModule** tune_module,
                                _sPafTuneRoi** tune_main, _sFrontAfDataMultiWin** multi, _sPafTuneRoi** tune_multi);
bool Front_MultiExtensionMemoryAllocation();
void Front_GetPafRoiModeOffset(int sensor_mode, const _sFrontPafTuneModule& tune, uint32_t* offset_x,
                               uint32_t* offset_y);
void Front_UpdateFactorMainRoi(uint32_t module_id, uint32_t by_mode, int32_t end_row, int sensor_mode,
                               const _FrontMultiMainWindowsP5K8* windows);
void Front_UpdateFactorMultiRoi(uint32_t module_id, int sensor_mode, const _FrontMultiSubWindowsP5K8* windows,
                                _FrontAfPdafMultiResultFromPdaf* result);
void Front_GetMoveExposureTiming(int sparse, int sensor_mode, uint32_t* line_value, uint32_t* timing,
                                 uint32_t* factor);
// Timing of the frame's lens move as the exposure sees it: the move's end
// and the exposure in seconds, the move's length in ms, the line time in us.
struct FrontMoveTiming {
  double t_move, t_exp, move_ms, line_us;
};
FrontMoveTiming Front_MoveTiming(const _sFrontPafTuneModule& tune, int sensor_mode, int32_t frame_us,
                                 double exposure_ms, uint32_t move_row);
int32_t Front_LensPosOfLines(const FrontMoveTiming& t, int64_t first, int64_t last, int32_t prev, int32_t cur);
// Sensor mode of the last grid update (0 before any).
int Front_PdafSensorMode();
// Lens positions of the units / grid rows at their exposure time.
void Front_GetMovingLensPosMain(const _sFrontPafTuneModule& tune, int sensor_mode, _sFrontAfDataMainWin& w);
void Front_GetMovingLensPosMulti(const _sFrontPafTuneModule& tune, int sensor_mode, const _sFrontAfDataMainWin* w,
                                 _sFrontAfDataMultiWin& m);

// ---- main window -------------------------------------------------------------
void Front_CalculateDispUnitRoi(uint32_t module_id, _sPafUnitBand& band, uint32_t pixel_count, double gain);
int32_t Front_EvaluateBandData(_sPafUnitRoi& u, const _sPafTuneRoi& tune, int32_t m, int32_t o, int32_t L,
                               int32_t S, bool in_range, const int32_t* T, double gain, double f,
                               const uint32_t* Th, int32_t h, int32_t* reli_out);
void Front_CalculateGoal0(const _sLensInfo& lens, int32_t lens_pos, uint32_t prev_mode, double gain,
                          uint32_t roi_area, uint32_t optional_band, const _sPafTuneRoi& tune, _sPafUnitRoi& u,
                          uint32_t* goal_out, int32_t* reli_out, int32_t hdr_mode);
void Front_CalculateGoal(const _sLensInfo& lens, int32_t lens_pos, uint32_t prev_mode, double gain,
                         uint32_t roi_area, uint32_t optional_band, const _sPafTuneRoi& tune, _sPafUnitRoi& u,
                         uint32_t* goal_out, int32_t* reli_out, int32_t hdr_mode);
void Front_CalculateGoalSparse(const _sLensInfo& lens, int32_t lens_pos, uint32_t mode, double gain,
                               uint32_t roi_area, const _sPafTuneRoi& tune, _sPafUnitRoi& u, uint32_t* goal_out,
                               int32_t* reli_out);
void Front_CheckGropuDelayMainRoi(_sFrontAfDataMainWin& w);
void Front_SelectMainOutput(uint32_t module_id, _sFrontAfDataMainWin& w);
void Front_ProcessAfMainWindow(const uint8_t* stats, const _sFrontPafTuneModule& tune, const _sLensInfo& lens,
                               _sFrontAfDataMainWin& w, int kalman_reset);
// The next main-window frame takes its own lens position as the previous one.
void Front_ForgetLastLensPosition();
void Front_GetPafGoalMain(const uint8_t* stats, int32_t lens_pos, int kalman_reset,
                          _FrontAfPdafSingleResultFromPdaf* result);
void GetPafGoalRoiMainModuleMain(const void* stats, int32_t lens_pos, const _sPafAeInfo* ae,
                                 _FrontAfPdafSingleResultFromPdaf* result, int kalman_reset, int32_t roi_type,
                                 int32_t extra);

// ---- multi window ----------------------------------------------------------------
void Front_GetCorrDataMIPI(const uint8_t* rec, uint32_t threshold, _sPafUnitBand& band);
void Front_CalculateDispUnitRoi_QCHW(uint32_t flag, _sPafUnitBand& band, uint32_t pixel_count, double gain);
void Front_CalculateGoal0_QCHW(const _sLensInfo& lens, int32_t lens_pos, uint32_t roi_area,
                               const _sPafTuneRoi& tune, _sPafUnitRoi& u, uint32_t* goal_out, int32_t* reli_out,
                               int32_t hdr_mode);
void Front_CheckLowSignalMulti(_sFrontAfDataMultiWin& m);
void Front_ProcessAfMultiWindow(const uint8_t* stats, const _sLensInfo& lens, _sFrontAfDataMultiWin& m,
                                uint32_t gain_index);
void Front_ProcessAfMultiWindow_QCHW(const uint8_t* stats, const uint8_t* qc_block, const _sLensInfo& lens,
                                     _sFrontAfDataMultiWin& m);
void Front_GetPafGoalMulti(const void* stats, int32_t lens_pos, _FrontAfPdafMultiResultFromPdaf* result, int reset,
                           uint32_t gain_index, int32_t backlit);
void Front_GetPafGoalMulti_QCHW(const void* stats, const void* qc_block, int32_t lens_pos,
                                _FrontAfPdafMultiResultFromPdaf* result, int reset, uint32_t gain_index,
                                int32_t backlit, int32_t orientation);
