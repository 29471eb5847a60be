// Contrast search of the rear AF engine: focus-value intake, the contrast and
// hybrid scans, their stage handlers, completion and error end, and the
// smooth move to a goal. Functions the host may call on their own (copies of
// inline steps and helpers nothing in the library calls) are exported.
#pragma once

#include <cstdint>

#include "af_types.h"
#include "aflib/aflib.h"

// `_WindowType`: 1 the main window, anything else the sub window.
enum _WindowType : int32_t { WINDOW_TYPE_MAIN = 1, WINDOW_TYPE_SUB = 2 };
// `_ScanType`: the scan a peak search serves.
enum _ScanType : int32_t { SCAN_TYPE_CONTRAST = 0, SCAN_TYPE_HYBRID = 2 };

inline constexpr uint8_t kInf2Macro = 1;
inline constexpr uint8_t kMacro2Inf = 2;
inline constexpr uint64_t kFvMinStart = 4294967295u;  // minimum FV of a fresh sweep

// ---- globals ---------------------------------------------------------------
extern int32_t g_keep_phase_roi[2];
extern int32_t g_af_force_moving_to_error_pos[2];
extern int32_t g_af_move_lens_while_panning[2];
extern int32_t g_final_pd_goal[2];
extern int32_t g_final_pd_rel[2];
extern _AfPdafMainGoalInfoInAf g_pdaf_main_goal_info_before_starting[2];
extern int32_t delay_cnt[2];
extern int32_t full_search_count[2];

// ---- focus-value intake and stage-variable initialisation ------------------
void GetQcCdafStat(_AfLibVariable* e);
AFLIB_EXPORT void GetWrnCdafStat(_AfLibVariable* e);
AFLIB_EXPORT void NormalizeCdafStat(_AfLibVariable* e);
AFLIB_EXPORT void SaveCurrentLensPos(_AfLibVariable* e);
AFLIB_EXPORT void SaveExposeCompensatedLensPos(_AfLibVariable* e);
AFLIB_EXPORT void SaveFvMinMax(_AfLibVariable* e);
AFLIB_EXPORT void SavePhaseDataToBuffer(_AfLibVariable* e);
AFLIB_EXPORT void InitContrastVariable(_AfLibVariable* e);
AFLIB_EXPORT void InitHybridVariable(_AfLibVariable* e);
AFLIB_EXPORT void InitPhaseVariable(_AfLibVariable* e);
AFLIB_EXPORT void InitFaceCheckVariable(_AfLibVariable* e);
AFLIB_EXPORT void LoadUserAfCalData(_AfLibVariable* e);
AFLIB_EXPORT int WaitBacklitStable(_AfLibVariable* e);
AFLIB_EXPORT void SelectMainFv(_AfLibVariable* e);
AFLIB_EXPORT int WaitApertureChangeDelay(_AfLibVariable* e);
AFLIB_EXPORT void TestCodeForCheckBestFocus(_AfLibVariable* e);
AFLIB_EXPORT void TestCodeForScanTest(_AfLibVariable* e);

// ---- contrast scan -----------------------------------------------------------
void DetermineContrastScanRange(_AfLibVariable* e);
bool CheckContrastAeChangeOnScan(_AfLibVariable* e);
bool WaitHybridGainStableForFactoryBinary(_AfLibVariable* e);
bool FindContrastValidPeak(_AfLibVariable* e);
int32_t CheckContrastPeakValidity(_AfLibVariable* e, _ScanType type);
double DetermineContrastValidPeakRatio(_AfLibVariable* e);
bool CheckContrastResetMainPeakForWideMacro(_AfLibVariable* e);
bool CheckContrastNeedToChangeScanDirection(_AfLibVariable* e);
void FindContrastSubFvPeak(_AfLibVariable* e);
void CheckContrastExceedMaxDirChange(_AfLibVariable* e);
bool CheckContrastMacroErrorEnd(_AfLibVariable* e);
bool CheckContrastPeakOnNextMacro(_AfLibVariable* e);
bool CheckContrastTagMinMaxEFL(_AfLibVariable* e);
bool CheckContrastExceedMaxFrame(_AfLibVariable* e);
bool CheckContrastScanFrameLimit(_AfLibVariable* e);
bool MoveToNextLensPosition(_AfLibVariable* e);
void RunContrastFullScan(_AfLibVariable* e);
int32_t GetHybridScanInitialPosition(_AfLibVariable* e);
AFLIB_EXPORT int WaitContrastInitDelay(_AfLibVariable* e);
AFLIB_EXPORT int WaitHybridInitDelay(_AfLibVariable* e);
AFLIB_EXPORT void SetContrastScanStartCounter(_AfLibVariable* e);
AFLIB_EXPORT int CheckContrastFvDecreseCondition(_AfLibVariable* e);
AFLIB_EXPORT void SaveContrastInitApexData(_AfLibVariable* e);
AFLIB_EXPORT void FindContrastMainFvPeak(_AfLibVariable* e, _ScanType type);
AFLIB_EXPORT void CheckContrastValidSubPeak(_AfLibVariable* e);
AFLIB_EXPORT int WaitContrastExtraFrameToFindPeak(_AfLibVariable* e);
AFLIB_EXPORT int CheckContrastSatisfyValidPeakRatio(_AfLibVariable* e, double ratio);
AFLIB_EXPORT int WaitContrastExtraFrameToResetPeak(_AfLibVariable* e);
AFLIB_EXPORT void InitContrastPeakInfo(_AfLibVariable* e);
AFLIB_EXPORT void SetPrevFrameFv(_AfLibVariable* e, _WindowType window);
AFLIB_EXPORT void SetCurrFrameFv(_AfLibVariable* e, _WindowType window);
AFLIB_EXPORT double CheckContrastMinMaxRatio(_AfLibVariable* e);
AFLIB_EXPORT void ChangeContrastScanDirection(_AfLibVariable* e);
AFLIB_EXPORT void FindContrastPeak(_AfLibVariable* e, _WindowType window, _PeakInfo* peak, _ScanType type);
AFLIB_EXPORT int CheckHybridNeedToMoveMacroCalPosition(_AfLibVariable* e);
AFLIB_EXPORT int CheckContrastValidPeakInLimitDistanceCondition(_AfLibVariable* e);
AFLIB_EXPORT int EnableLessWobblingHybridAF(_AfLibVariable* e);
AFLIB_EXPORT int RunLessWobblingHybridAF(_AfLibVariable* e);

// ---- contrast and hybrid stage handlers --------------------------------------
bool CheckStopAfConditionDueToUnstableGyroState(_AfLibVariable* e);
void DetermineHybridScanStep(_AfLibVariable* e);
void PreMoveBeforeRealHybridAf(_AfLibVariable* e, int unused);
AFLIB_EXPORT void AfStageContrastReadyToCapture(_AfLibVariable* e);
AFLIB_EXPORT void AfStageHybridReadyToCapture(_AfLibVariable* e);
AFLIB_EXPORT int CheckForceAfMethodChangeToPhaseOnHybrid(_AfLibVariable* e);
AFLIB_EXPORT int CheckForceAfMethodChangeToContrastOnHybrid(_AfLibVariable* e);
AFLIB_EXPORT int WaitSensorGainStable(_AfLibVariable* e);
AFLIB_EXPORT int WaitMinAfFrameForMovie(_AfLibVariable* e);
AFLIB_EXPORT int CheckTouchAf(_AfLibVariable* e);
AFLIB_EXPORT int WaitOddFrameSkipForTest(_AfLibVariable* e);

// ---- phase stage handlers ------------------------------------------------------
void AfStagePhaseFindGoalForPreview(_AfLibVariable* e);
void AfStagePhaseFindGoalForMovie(_AfLibVariable* e);
AFLIB_EXPORT void AfStagePhaseFindGoalForSingle(_AfLibVariable* e);
AFLIB_EXPORT void AfStagePhaseFindGoal_QCHW(_AfLibVariable* e);
AFLIB_EXPORT void AfStagePhaseReadyToCapture_QCHW(_AfLibVariable* e);
AFLIB_EXPORT void UseMultiRoiForFdAfAtPhaseFindGoal(_AfLibVariable* e);
// The phase stages' per-camera state (movie goal tracking and ring, stage 10's
// call state and counts, the preview arrival count) back to its start: a
// new phase search never continues the last one's.
void ResetPhaseStageState(int cam);

// ---- lens moves -------------------------------------------------------------------
// The earlier form of the smooth move (no negative-goal rule, 80 codes a frame
// outside the face case); nothing in the library calls it.
void MoveToGoalPositionSmoothly_ORG(_AfLibVariable* e, int32_t goal, int32_t current, _AfStage arrival);
void MoveLensPositionByStrongPafReliabilityForPreview_QCHW(_AfLibVariable* e);
void MoveLensPositionByStrongPafReliabilityForMovie_QCHW(_AfLibVariable* e);
// Lens code for the face size in a dark scene (moves nothing; nothing calls it).
int32_t GotoEstimatedPositionForDarkCondition(_AfLibVariable* e);

// ---- completion and error end ------------------------------------------------
int32_t DeterminErrorEndPosition(_AfLibVariable* e);
void SaveFinalContrastStat(_AfLibVariable* e);
void SaveFinalFdInfo(_AfLibVariable* e);
void SaveTelePositionFromFocusedWide(_AfLibVariable* e);
bool CheckFdChangeDuringAF(_AfLibVariable* e);
void CheckEffectivePhaseResultAfterContrastAf(_AfLibVariable* e);
void InitSceneChangeVariable(_AfLibVariable* e);
AFLIB_EXPORT void ResetFlagAndCountAfterAfFinish(_AfLibVariable* e);
AFLIB_EXPORT void ResetAfMethodAfterAfFInish(_AfLibVariable* e);
AFLIB_EXPORT void SetInitialCafDoneFlag(_AfLibVariable* e);
AFLIB_EXPORT int WaitDelayForTeleFinalStatStable(_AfLibVariable* e);
AFLIB_EXPORT void SetInfoAfComplete(int cam, int value, int line);
AFLIB_EXPORT int GetInfoAfComplete(int cam);
AFLIB_EXPORT int CheckPhaseOneMoreAfterCdafOnWide(_AfLibVariable* e);
AFLIB_EXPORT int CheckTooCloseObjectOnTeleLumora(_AfLibVariable* e);
AFLIB_EXPORT int CheckNeedToRestartAfterErrorEnd(_AfLibVariable* e, int value);
AFLIB_EXPORT int CheckNeedToRestartAfterErrorEndForDxOTele(_AfLibVariable* e);

// Goal record at the focused lens position (PDAF module).
int SetFinalPhaseGoalInfoInFocusedLensPosition(int cam, _AfPdafMainGoalInfoInAf goal);
_AfPdafMainGoalInfoInAf GetFinalPhaseGoalInfoInFocusedLensPosition(int cam);
