// Phase-detection results of the front AF library: the companion buffers,
// the single-window and multi-window results on the 7 x 11 grid, the main
// goal record the engine follows, the window searches and mappings, the host
// output and the front tuning record. The per-window numerics behind the
// results are the PDAF module's (af_front/pdaf/front_pdaf.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_pd_shared.h"
#include "front_af.h"
#include "front_pdaf_types.h"
#include "pdaf_core/pdaf_tuning_record.h"

inline constexpr int kFrontGridCentre = 38;  // row 3, column 5
inline constexpr int kFrontMainWindow = 78;
inline constexpr int32_t kFrontGridReliabilityMax = 100000;

// ---- tuning record ------------------------------------------------------------
using _FrontAfTuningData = pdafcore::PdafTuningRecord<_sFrontPafTuneModule, _sPafTuneRoi>;
static_assert(sizeof(_FrontAfTuningData) == 772);
static_assert(offsetof(_FrontAfTuningData, module) == 168);
static_assert(offsetof(_FrontAfTuningData, main) == 296);
static_assert(offsetof(_FrontAfTuningData, multi) == 500);
static_assert(offsetof(_FrontAfTuningData, library_name) == 708);

extern _FrontAfTuningData front_g_AfTuningData;
extern const _FrontAfTuningData front_g_default_AfTuningData;

// ---- result records -------------------------------------------------------------
// The single and multi results are the PDAF module's records (front_pdaf_types.h).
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

using _FrontPafHostGridResult = afshared::PafGridResultToHal<kFrontMultiRows, kFrontMultiCols>;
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
extern uint8_t front_promode_ui_result[kFrontMultiCells];
extern uint32_t front_g_keep_phase_roi;
extern _FrontMultiMainWindowsP5K8 front_g_multi_main_roi;

inline constexpr uint32_t kFrontCompanionBytes[5] = {112, 3104, 872, 1236, 77};
static_assert(kFrontCompanionBytes[0] == sizeof(_FrontSingleMainContrastStats));
static_assert(kFrontCompanionBytes[1] == sizeof(_FrontMultiWinContrastStats));
static_assert(kFrontCompanionBytes[2] == sizeof(_FrontAfPdafSingleResultFromPdaf));
static_assert(kFrontCompanionBytes[3] == sizeof(_FrontAfPdafMultiResultFromPdaf));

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
