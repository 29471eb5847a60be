// Phase-detection results of the front AF library: the companion buffers,
// the single-window and multi-window results on the 7 x 11 grid, the main
// goal record the engine follows, the window searches and mappings, the host
// output and the front tuning record. The per-window numerics behind the
// results are the PDAF processing's (declared at the end).
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_pd_shared.h"
#include "front_af.h"
#include "pdaf_core/pdaf_tuning_record.h"

inline constexpr int kFrontGridRows = 7;
inline constexpr int kFrontGridCols = 11;
inline constexpr int kFrontGridWindows = kFrontGridRows * kFrontGridCols;
inline constexpr int kFrontGridCentre = 38;  // row 3, column 5
inline constexpr int kFrontMainWindow = 78;
inline constexpr int32_t kFrontGridReliabilityMax = 100000;
inline constexpr int kFrontMainUnits = 17;

// ---- tuning record ------------------------------------------------------------
// Module tuning image: 31 words from the record, word 31 cleared.
struct _sFrontPafTuneModule {
  uint32_t word[32];
};
static_assert(sizeof(_sFrontPafTuneModule) == 128);
struct _sFrontPafTuneRoi {
  uint32_t word[pdafcore::kTuneRoiWords];
};
static_assert(sizeof(_sFrontPafTuneRoi) == 204);

using _FrontAfTuningData = pdafcore::PdafTuningRecord<_sFrontPafTuneModule, _sFrontPafTuneRoi>;
static_assert(sizeof(_FrontAfTuningData) == 772);
static_assert(offsetof(_FrontAfTuningData, module) == 168);
static_assert(offsetof(_FrontAfTuningData, main) == 296);
static_assert(offsetof(_FrontAfTuningData, multi) == 500);
static_assert(offsetof(_FrontAfTuningData, library_name) == 708);

extern _FrontAfTuningData front_g_AfTuningData;
extern const _FrontAfTuningData front_g_default_AfTuningData;

// ---- result records -------------------------------------------------------------
struct _sFrontPafAeInfo {
  int32_t Tv, Sv, Bv, Ev, FrameRate, FrameTime;
  uint32_t HdrMode;
  int32_t ExposureRatio;
};
static_assert(sizeof(_sFrontPafAeInfo) == 32);

struct _FrontAfPdafSingleResultFromPdaf {
  int32_t PafMode;
  int32_t Goal;
  int32_t Reli;
  int32_t Unit;
  int32_t reserved16;
  int32_t UnitPafMode[kFrontMainUnits];
  int32_t UnitGoal[kFrontMainUnits];
  int32_t UnitReli[kFrontMainUnits];
  int32_t Contrast[9];
  int32_t Dfc[kFrontMainUnits][3];
  double Disp[kFrontMainUnits][3];
};
static_assert(offsetof(_FrontAfPdafSingleResultFromPdaf, Dfc[4]) == 308);
static_assert(offsetof(_FrontAfPdafSingleResultFromPdaf, Disp[4]) == 560);
static_assert(sizeof(_FrontAfPdafSingleResultFromPdaf) == 872);

// Four row-major planes of the 7 x 11 grid, then the depth-spread flag.
struct _FrontAfPdafMultiResultFromPdaf {
  int32_t Goal[kFrontGridWindows];
  int32_t Reli[kFrontGridWindows];
  int32_t PafMode[kFrontGridWindows];
  int32_t Plane3[kFrontGridWindows];
  int32_t PlaneObject;
};
static_assert(sizeof(_FrontAfPdafMultiResultFromPdaf) == 1236);

using _FrontSingleMainContrastStats = afshared::_SingleMainContrastStats;
struct _FrontMultiWinContrastStats {
  uint8_t head[3080];
  uint64_t tail[3];
};
static_assert(sizeof(_FrontMultiWinContrastStats) == 3104);

using _FrontAfPdafMainGoalInfoInAf = _AfPdafMainGoalInfoInAf;

struct _FrontAfPdaf2PdParam {
  uint8_t selected_window_num_pdaf;  // 0-76 a grid window, 78 the main window
  uint8_t reserved1;
  uint8_t flag_spi_window_changed_pdaf;
  uint8_t reserved3;
  uint8_t flag_Y_size_margin_over_pdaf;
};
static_assert(sizeof(_FrontAfPdaf2PdParam) == 5);

// Main window of the companion chip: cell size, then the AF ROI rectangle.
struct _FrontMultiMainRoi {
  uint16_t cx, cy;
  uint16_t start_x, start_y, end_x, end_y;
};
static_assert(sizeof(_FrontMultiMainRoi) == 12);

using _FrontPafHostGridResult = afshared::PafGridResultToHal<kFrontGridRows, kFrontGridCols>;
static_assert(offsetof(_FrontPafHostGridResult, window) == 4);
static_assert(offsetof(_FrontPafHostGridResult, plane_object) == 620);

struct _FrontPdafMultiWindowIndex {
  uint32_t valid;
  uint32_t index;
  uint32_t overlap;  // percent of the window the rectangle covers
};

// ---- companion buffers and state ------------------------------------------------
extern _FrontSingleMainContrastStats* front_g_contrast_stats_single_main_iir;
extern _FrontMultiWinContrastStats* front_g_contrast_stats_multi_win_iir;
extern _FrontAfPdafSingleResultFromPdaf* front_g_pdaf_single_win_result;
extern _FrontAfPdafMultiResultFromPdaf* front_g_pdaf_multi_win_result;
extern uint8_t* front_g_multi_af_result_backup;
extern _FrontAfPdafMainGoalInfoInAf front_g_pdaf_main_goal_info;
extern _FrontAfPdafMainGoalInfoInAf front_g_pdaf_mainbackup_goal_info;
extern _FrontAfPdaf2PdParam front_g_common_pdaf_2pd_param;
extern _PafFinalResultK8 front_g_paf_final_result_k8;
extern uint8_t front_promode_ui_result[kFrontGridWindows];
extern uint32_t front_g_keep_phase_roi;
extern _FrontMultiMainRoi front_g_multi_main_roi;

inline constexpr uint32_t kFrontCompanionBytes[5] = {112, 3104, 872, 1236, 77};

// True when all five companion buffers exist (the PD steps need them).
bool Front_CompanionBuffersReady();
_FrontAfPdafMainGoalInfoInAf Front_get_g_pdaf_main_goal_info();
_FrontAfPdaf2PdParam front_get_g_common_pdaf_2pd_param();
uint16_t Front_GetAfStatus();

// ---- result interface -------------------------------------------------------------
void GetSingleResultFromPdafLib(int32_t roi_type);
int32_t Front_SortingMultiWidnowEffectiveRoi(int32_t reliability_threshold);
void Front_GetPhaseRoiCoordinatesWithIndex(uint8_t window, _FrontAfRoiCoordinatesData* out);
_FrontPdafMultiWindowIndex Front_GetPdafMultiWindowIndex(uint16_t cx, uint16_t cy, uint16_t width, uint16_t height);
void GetMultiResultFromPafLib();
void Front_RearrangeMultiDataByFrontSensorRatio();
void ClippingMulitSNRData();
void Front_SetSelectiveFocuseResult();
int32_t Front_GetMultiRoiNumberOnFace();
void Front_LoadPhaseLibTuningParam();
// Uncalled readers of the companion IIR statistics.
void GetSingleCompanionIirDataFromPdafLib();
void GetMultiCompanionIirData();
void Front_GetMultiCompanionIirDataPdaf(const void* statistics, _FrontMultiWinContrastStats* record);
int32_t Front_GetNearestMultiRoi(int32_t reliability_threshold);
int Front_DetermineUiOut();
// Load-time state of this interface's statics (tests): the intake's, the
// window choice's and the multi result's.
void Front_ResetPdResultState();
void Front_ResetSingleIntakeState();
void Front_ResetWindowState();
void Front_ResetMultiResultState();

// ---- PDAF processing the results come from ----------------------------------------
// The tuning working images: front_get_addressg_pdaf_tune_common (module),
// ..._main and ..._multi (front_af.h), filled by the tuning load.
// Main-window step into the single result.
void GetPafGoalRoiMainModuleMain(const void* stats, int32_t lens_position, const _sFrontPafAeInfo* ae,
                                 _FrontAfPdafSingleResultFromPdaf* result, int kalman_reset, int32_t roi_type,
                                 int32_t flag);
// Multi-window steps (MIPI software path, QC hardware path) into the grid result.
void Front_GetPafGoalMulti(const void* mipi, int32_t lens_position, _FrontAfPdafMultiResultFromPdaf* result,
                           int kalman_reset, uint32_t gain_index, int32_t backlit);
void Front_GetPafGoalMulti_QCHW(const void* hwpd, const void* qc_block, int32_t lens_position,
                                _FrontAfPdafMultiResultFromPdaf* result, int kalman_reset, uint32_t gain_index,
                                int32_t backlit, uint32_t orientation);
