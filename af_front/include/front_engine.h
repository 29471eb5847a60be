// Front AF engine record: the contrast-scan fields, the scene-change buffer
// and the records of the focus-value curve helpers, with the scan, curve,
// scene-change and phase-change services that work on them.
#pragma once

#include <cstdint>

#include "front_af.h"
#include "front_roi.h"

inline constexpr int kFrontScanFrames = 80;  // per-frame buffers of one search

// Engine stages. 2, 3, 6, 7, 8 and 16 to 19 exist in the numbering but the
// front dispatch does nothing in them.
enum _FrontAfStage : int32_t {
  FRONT_AF_STAGE_IDLE = 0,
  FRONT_AF_STAGE_CONTRAST_COARSE_SCAN = 1,
  FRONT_AF_STAGE_CONTRAST_READY_TO_CAPTURE = 4,
  FRONT_AF_STAGE_SLOW_MOTION_HOLD = 4,  // peak found in slow motion: the lens stays
  FRONT_AF_STAGE_CONTRAST_WOBBLING = 5,
  FRONT_AF_STAGE_PHASE_FIND_GOAL = 9,
  FRONT_AF_STAGE_PHASE_READY_TO_CAPTURE = 10,
  FRONT_AF_STAGE_GYRO_STABLE_WAIT = 11,
  FRONT_AF_STAGE_SCENE_CHANGE_WAIT = 12,
  FRONT_AF_STAGE_SCENE_STABLE_WAIT = 13,
  FRONT_AF_STAGE_COMPLETED = 14,
  FRONT_AF_STAGE_ERROR_END = 15,
  FRONT_AF_STAGE_READY_TO_AF = 20,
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

  // ---- engine core ----
  _FrontCalData cal_data;  // copied at every new search
  int32_t af_mode;         // internal AF mode at algorithm init
  uint32_t scene_change_cnt;
  uint8_t fail_cnt_paf;
  uint8_t flag_contrast_fallback;
  uint8_t flag_method_changed;
  uint8_t fd_af_flag;
  _FrontRoiRecords roi;  // AP and K8 windows with the ROI-setting delay
  uint32_t restart_by_phase, restart_pending, restart_done;
  int32_t fd_debug_step_cnt;
  uint32_t flag_lens_moved_on_gyro;
  uint32_t flag_lumora, flag_movie_af;
  uint32_t scene_stable_wait_cnt;  // frames of a stable result in the movie exit
  uint8_t goal_stable_cnt;
  uint8_t multi_window_mode;  // last seen multi-window mode
  int32_t pre_goal;
  uint32_t flash_delay_flag, flash_delay_cnt;
  int32_t final_bv;
  uint64_t final_fv_main, final_fv_sub;
  int32_t final_pd_goal, final_pd_reliability;
  int32_t ref_bv;
  uint64_t ref_fv_main, ref_fv_sub;
  int32_t ref_pd_goal, ref_fifth;
  // Fields the shared end-of-AF reset clears.
  uint32_t g_preview_gyro_moving_count;
  uint32_t g_first_pcaf_after_booting;
  uint32_t ae_change_restart_cnt;
  int32_t af_start_snapshot[4];
  // ---- stage handlers ----
  _AfPdafMainGoalInfoInAf pd_goal_info_history[kFrontScanFrames];
  _AfPdafMainGoalInfoInAf frame_pd_goal;
  _AfPdafMainGoalInfoInAf prev_frame_pd_goal;
  int32_t pd_goal;
  int32_t scan_start_pd_goal;
  int32_t stage_entry[4];
  float gain_wait_value;
  int32_t gyro_stable_cnt;
  uint32_t flag_scene_stable_wait;
  uint32_t fd_roi_state;
  _FrontFaceData final_face;  // the face at the end of the last AF
};

extern _FrontAfLibVariable Front_AfLibVar;
extern _FrontAfLibVariable* Front_pAfLibVar;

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

// ---- engine core --------------------------------------------------------------------
// `Front_AfInit` and `Front_AfExecute` are declared in front_af.h.
void Front_InitUserAfVariable(_FrontAfLibVariable* p);
void Front_RunAfStage(_FrontAfLibVariable* p);
bool Front_MaintenanceAfMethod(_FrontAfLibVariable* p);
bool Front_MaintenanceContrastAf(_FrontAfLibVariable* p);
bool Front_MaintenancePhaseAf(_FrontAfLibVariable* p);
bool Front_WaitScanDirectionChange(_FrontAfLibVariable* p);
int Front_SetAfRoi(_FrontAfLibVariable* p);
int Front_CheckDnpVideoTestCondition(_FrontAfLibVariable* p);
void Front_SetAfStage(_FrontAfLibVariable* p, _FrontAfStage stage, int line);
void Front_SetSlowMotionFlag(_FrontAfLibVariable* p);
int Front_MoveToGoalPositionSmoothly(_FrontAfLibVariable* p, int goal, int current, _FrontAfStage next);
int Front_CheckSceneStability(_FrontAfLibVariable* p);
bool Front_CheckSceneStableForContrastPreview(_FrontAfLibVariable* p);
bool Front_CheckSceneStableForContrastMovie(_FrontAfLibVariable* p);
bool Front_CheckSceneStableForPhasePreview(_FrontAfLibVariable* p);
bool Front_CheckSceneStableForPhaseMovie(_FrontAfLibVariable* p);
bool Front_CheckSceneChangeForContrast(_FrontAfLibVariable* p);
bool Front_CheckSceneChangeForPhase(_FrontAfLibVariable* p);
void Front_MoveLensPositionByStrongPafReliabilityForMovie(_FrontAfLibVariable* p);
void Front_MoveLensPositionByStrongPafReliabilityForPreview(_FrontAfLibVariable* p);
int Front_CheckNeedToRestartAfterErrorEnd(_FrontAfLibVariable* p, int position);
int32_t Front_DeterminErrorEndPosition(_FrontAfLibVariable* p);
void Front_SaveFinalContrastStat(_FrontAfLibVariable* p);
void Front_SaveFinalFdInfo(_FrontAfLibVariable* p);
int Front_CheckPhaseOneMoreAfterCdafOnWide(_FrontAfLibVariable* p);
void Front_ResetEngineStatics();  // load-time state of the engine's function statics (tests)

// ---- stage handlers ---------------------------------------------------------------
void Front_AfStageContrastWobbling(_FrontAfLibVariable* p);
void Front_AfStageContrastCoarseScan(_FrontAfLibVariable* p);
int Front_AfStageContrastReadyToCapture(_FrontAfLibVariable* p);
void Front_AfStagePhaseFindGoal(_FrontAfLibVariable* p);
void Front_AfStagePhaseReadyToCapture(_FrontAfLibVariable* p);
int Front_AfStagePhaseFindGoalForMovie(_FrontAfLibVariable* p);
int Front_AfStagePhaseFindGoalForPreview(_FrontAfLibVariable* p);
void Front_ResetPhaseStageStatics();  // load-time state of the phase stages' statics (tests)
void Front_AfStageGyroStableWait(_FrontAfLibVariable* p);
void Front_AfStageSceneChangeWait(_FrontAfLibVariable* p);
void Front_AfStageSceneStableWait(_FrontAfLibVariable* p);
void Front_AfStageComplete(_FrontAfLibVariable* p);
int Front_CheckFdChangeDuringAF(_FrontAfLibVariable* p);
void Front_AfStageErrorEnd(_FrontAfLibVariable* p);
void Front_AfStageReadyToAf(_FrontAfLibVariable* p);
void Front_SetAfStageForFdRoiChange(_FrontAfLibVariable* p);
uint32_t Front_CheckFdRoiChange(_FrontAfLibVariable* p);
void Front_PrintContrastAfLog(_FrontAfLibVariable* p, bool);
void Front_PrintPhaseAfLog(_FrontAfLibVariable* p, bool);
