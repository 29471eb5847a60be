// Front AF engine record: the contrast-scan fields, the scene-change buffer
// and the records of the focus-value curve helpers, with the scan, curve,
// scene-change and phase-change services that work on them.
#pragma once

#include <cstdint>

#include "front_af.h"

inline constexpr int kFrontScanFrames = 80;  // per-frame buffers of one search

// Engine stages the scan arithmetic sets.
enum _FrontAfStage : int32_t {
  FRONT_AF_STAGE_SLOW_MOTION_HOLD = 4,  // peak found in slow motion: the lens stays
  FRONT_AF_STAGE_COMPLETED = 14,
  FRONT_AF_STAGE_ERROR_END = 15,
};

enum FrontScanDirection : uint8_t { FRONT_SCAN_TO_MACRO = 1, FRONT_SCAN_TO_INFINITY = 2 };
enum FrontPeakState : uint8_t { FRONT_PEAK_NONE = 0, FRONT_PEAK_MAIN = 1, FRONT_PEAK_SUB_GOAL = 2 };

// Result codes of the peak estimate (negative lens positions).
enum FrontPeakCode : int32_t {
  FRONT_PEAK_RISING = 0,
  FRONT_PEAK_FALLING = -1,
  FRONT_PEAK_VALLEY = -2,
  FRONT_PEAK_FLAT_TOP = -3,
  FRONT_PEAK_BAD_INPUT = -4,
};

// Five-entry histories (entry 0 the oldest); the front keeps no gain row.
struct _FrontCheckSceneChangeBuffer {
  int32_t bv[5];
  uint64_t fv_main[5];
  uint64_t fv_sub[5];
  int32_t pd_goal[5];
  int32_t pd_reliability[5];
};

struct _FrontPeakInfo {
  int32_t position;  // negative: a FrontPeakCode
  uint64_t fv;
};

struct _FrontMovingLensCompParam {
  int32_t win_first_line;
  int32_t win_last_line;
  int32_t move_line;  // the window's last line again: the lens-move time
  int32_t prev_position;
  int32_t curr_position;
  int32_t curr_position2;
  int32_t exposure_time_us;
  int32_t frame_time_us;
  double line_time_ms;
};

// The engine record's fields used by the contrast scan and the scene tests.
struct _FrontAfLibVariable {
  int32_t stage;
  int32_t total_frame_cnt;  // frame index into the per-frame buffers
  uint16_t scan_frame_cnt;  // frames stepped in the current sweep
  uint8_t scan_direction;
  uint8_t main_peak_state;
  uint8_t dir_change_cnt;
  uint8_t flag_macro_limit;
  uint8_t flag_far_limit;
  uint8_t edge_decrease_cnt;
  int32_t main_peak_position;
  uint64_t main_peak_fv;
  uint64_t max_fv;
  int32_t max_pos;
  int32_t max_frame;
  uint64_t min_fv;
  int32_t min_pos;
  uint64_t fv_main[kFrontScanFrames];
  int32_t sub_peak_position;
  uint64_t sub_peak_fv;
  uint64_t sub_max_fv;
  int32_t sub_max_pos;
  int32_t sub_max_frame;
  uint64_t sub_min_fv;
  int32_t sub_min_pos;
  uint64_t fv_sub[kFrontScanFrames];
  int32_t lens_pos[kFrontScanFrames];    // buffer A: peak-ratio and fake-peak tests
  int32_t lens_pos_b[kFrontScanFrames];  // buffer B: peak estimate
  _FrontPeakInfo main_peak_estimate;
  _FrontPeakInfo sub_peak_estimate;
  uint64_t prev_fv_main, prev_fv_sub;
  uint64_t curr_fv_main, curr_fv_sub;
  int32_t peak_frame;
  int32_t peak_search_start;
  int32_t extra_frame_cnt;
  int32_t far_limit_index;
  int32_t macro_limit_index;
  int32_t error_end_kind;  // 2 keeps the lens; negative: minus the end code
  uint8_t dir_change_skip_cnt;
  int32_t scan_start_wait_cnt;
  uint32_t flag_scan_error;
  uint32_t flag_slow_motion;
  _FrontCheckSceneChangeBuffer scene_change_buffer;
};

extern _FrontAfLibVariable Front_AfLibVar;

// ---- focus-value curve helpers ----------------------------------------------
int Front_CheckFvContinuousTrend(const uint64_t* fv, int16_t first, int16_t count);
void Front_ChangeScanDirection(uint8_t* direction);
int32_t Front_DecideNextLensPosition(const int32_t* table, int32_t step, uint8_t* direction, uint16_t count);
void Front_EstimatePeakPositionByEquiangular(const int32_t* positions, const uint64_t* fv, int32_t buf_size,
                                             uint16_t frame_cnt, _FrontPeakInfo* peak);
int32_t Front_GetCafMvExpoPosition(const _FrontMovingLensCompParam* timing);
int Front_GetFvIncreaseCount(const uint64_t* fv, uint8_t from, uint8_t to);
int Front_GetFvDecreaseCount(const uint64_t* fv, uint8_t from, uint8_t to);
int32_t Front_GetCompensatedOffsetPosition();

// ---- scene change -------------------------------------------------------------
void Front_EnqueueSceneChangeBuffer(_FrontCheckSceneChangeBuffer* buffer, const _FrontAfLibVariable* contrast,
                                    uint16_t index, int32_t goal, int32_t reliability);
int Front_CheckSceneStable(const _FrontCheckSceneChangeBuffer* buffer, int32_t position, int32_t stage, int32_t,
                           int32_t reference_bv, uint64_t reference_fv, uint64_t, int32_t, int32_t*, uint16_t);
int Front_CheckPdafChange(const _FrontCheckSceneChangeBuffer* buffer, int32_t position);
int CheckBvChange(const _FrontCheckSceneChangeBuffer* buffer, int32_t stage, int32_t reference_bv);
int CheckFvChange(const _FrontCheckSceneChangeBuffer* buffer, int32_t stage, uint64_t reference_fv, uint64_t);

// ---- phase change ---------------------------------------------------------------
int32_t Front_GetThresholdForPhaseChangeCheck();

inline constexpr int kFrontPhaseHistory = 11;
// Goal histories of the phase-change decision (main and multi window).
struct FrontPhaseHistory {
  int32_t main[kFrontPhaseHistory];
  int32_t multi[kFrontPhaseHistory];
  int32_t count;
};

// The inputs one phase-change decision gathers.
struct FrontPhaseChangeInputs {
  int32_t threshold;  // P, lens codes
  int32_t bv;
  uint16_t backlit;
  int32_t af_mode;
  int32_t window;  // selected PD window: 0..76 a grid window, 78 the main window
  int32_t goal, reliability;
  int32_t alt_window;  // alternative grid window, negative: none
  int32_t multi_goal, multi_reliability;
  int32_t lens;
};
inline constexpr int32_t kFrontPdMainWindow = 78;

// Gathers the decision's inputs from the common state and the phase records.
FrontPhaseChangeInputs Front_GatherPhaseChangeInputs();
// One decision on gathered inputs with its own history; `trace` names the row.
int Front_DecidePhaseChange(const FrontPhaseChangeInputs& in, FrontPhaseHistory& history, const char** trace);
int Front_CheckPhaseChange(int32_t, int32_t, int32_t, int32_t);
int Front_CheckPhaseChange_SceneCheckStage(int32_t, int32_t, int32_t, int32_t, uint64_t fv1, uint64_t fv2);
void Front_ResetPhaseChangeHistory();  // load-time state of the histories (tests)

// Phase records of the PD result interface read by the decision.
int32_t Front_GetAlternativeMultiRoi(int32_t reliability_threshold);
uint8_t Front_GetSelectedPdWindow();
void Front_GetMainBackupGoal(int32_t* goal, int32_t* reliability);
void Front_GetMultiWindowResult(int32_t window, int32_t* goal, int32_t* reliability);

// ---- contrast scan ---------------------------------------------------------------
int Front_CheckGyroShaking(_FrontAfLibVariable* p);
void Front_SaveContrastStatsValueToBuffer(_FrontAfLibVariable* p);
void Front_SelectMainFv(_FrontAfLibVariable* p);
bool Front_FindContrastValidPeak(_FrontAfLibVariable* p);
int32_t CheckContrastPeakValidity(_FrontAfLibVariable* p, int32_t scan);
double Front_DetermineContrastValidPeakRatio(_FrontAfLibVariable* p);
bool Front_CheckContrastResetMainPeakForWideMacro(_FrontAfLibVariable* p);
bool CheckContrastNeedToChangeScanDirection(_FrontAfLibVariable* p);
int32_t Front_GetContrastGoalPosition(const _FrontAfLibVariable* p);
void Front_ResetContrastSweep(_FrontAfLibVariable* p);
void Front_CheckContrastFvDecreseCondition(_FrontAfLibVariable* p);
void Front_CheckContrastExceedMaxDirChange(_FrontAfLibVariable* p);
bool Front_CheckContrastMacroErrorEnd(_FrontAfLibVariable* p);
bool Front_CheckContrastPeakOnNextMacro(_FrontAfLibVariable* p);
bool Front_CheckContrastTagMinMaxEFL(_FrontAfLibVariable* p);
bool Front_CheckContrastExceedMaxFrame(_FrontAfLibVariable* p);
void Front_MoveToNextLensPosition(_FrontAfLibVariable* p);
void Front_RunContrastFullScan(_FrontAfLibVariable* p);
void Front_DetermineContrastScanRange(_FrontAfLibVariable* p);
void Front_ResetSelectMainFv();  // load-time state of the FV-window flag (tests)
