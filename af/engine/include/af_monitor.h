// Scene-change tests and the monitoring stages of a continuous AF (scene
// change wait 12, scene stable wait 13, gyro stable wait 11, ready to AF 20).
#pragma once

#include <cstdint>

#include "af_types.h"
#include "aflib/aflib.h"

// Scene-change reasons kept in `g_bv_fv_stable_check_result`.
enum : uint8_t {
  SCENE_STABLE = 0,
  SCENE_CHANGE_PD = 1,
  SCENE_CHANGE_BV = 2,
  SCENE_CHANGE_FV = 3,
  SCENE_CHANGE_GYRO = 5,
};

// ---- scene-change tests ---------------------------------------------------------
int32_t CheckSceneStability(_AfLibVariable* e);
void EnqueueSceneChangeBuffer(int cam, _CheckSceneChangeBuffer* buffer, _ContrastParam* contrast, uint16_t index,
                              int32_t goal, int32_t reliability);
uint8_t CheckSceneStable(int cam, _CheckSceneChangeBuffer* buffer, int32_t position, _SceneChangeState state,
                         int32_t ref_goal, int32_t ref_bv, uint64_t ref_fv_main, uint64_t ref_fv_sub,
                         int32_t paf_mode, const int32_t* locus, uint16_t locus_len);
bool CheckPdafChange(int cam, _CheckSceneChangeBuffer* buffer, int32_t position, _SceneChangeState state,
                     int32_t ref_goal, int32_t paf_mode, const int32_t* locus, uint16_t locus_len);
bool CheckBvChange(int cam, _CheckSceneChangeBuffer* buffer, _SceneChangeState state, int32_t ref_bv);
bool CheckFvChange(int cam, _CheckSceneChangeBuffer* buffer, _SceneChangeState state, uint64_t ref_fv_main,
                   uint64_t ref_fv_sub);
int32_t GetThresholdForPhaseChangeCheck(int cam);
AFLIB_EXPORT int CheckGainChange(int cam, _CheckSceneChangeBuffer* buffer, _SceneChangeState state);
AFLIB_EXPORT int CheckSceneChange(int cam, uint16_t a, uint16_t b, uint8_t margin);

// ---- monitoring stages ------------------------------------------------------------
bool CheckSceneChangeForContrast(_AfLibVariable* e);
bool CheckSceneChangeForHybrid(_AfLibVariable* e);
bool CheckSceneChangeForPhase(_AfLibVariable* e);
bool CheckSceneStableForContrastPreview(_AfLibVariable* e);
bool CheckSceneStableForContrastMovie(_AfLibVariable* e);
bool CheckSceneStableForHybridPreview(_AfLibVariable* e);
bool CheckSceneStableForHybridMovie(_AfLibVariable* e);
bool CheckSceneStableForPhasePreview(_AfLibVariable* e);
bool CheckSceneStableForPhaseMovie(_AfLibVariable* e);
bool CheckCaptureIntentOnGyroStageForTele(_AfLibVariable* e);
// Reset of the face-change state at the start of an AF run: no face of a
// last AF (width and centre 0), state 2 (stable), the sample and average
// counts 0 and no pending depth change. The raw face box, the CAF-start ROI,
// the samples and the averages stay: the change tests compare the next
// faces with them.
inline void ResetFaceCheckState(_AfFaceCheckState& f) {
  f.final_face[0] = f.final_face[1] = f.final_face[2] = 0;
  f.change_state = 2;
  f.face_data_count = 0;
  f.average_count = 0;
  f.depth_change_cnt = 0;
}
bool CheckFaceRoiChangeWithInitRoi(_AfLibVariable* e, uint8_t flag);
AFLIB_EXPORT int CheckSceneStableForContrast(_AfLibVariable* e);
AFLIB_EXPORT int CheckSceneStableForHybrid(_AfLibVariable* e);
AFLIB_EXPORT int CheckSceneStableForPhase(_AfLibVariable* e);
AFLIB_EXPORT int CheckIgnoreSceneChangeForFdAf(_AfLibVariable* e);
AFLIB_EXPORT int WaitSceneChangeInitDelayForTele(_AfLibVariable* e);
AFLIB_EXPORT int CheckFdOnOffChangeAfterAfFinish(_AfLibVariable* e);
AFLIB_EXPORT int GetAfStage(_AfLibVariable* e);
AFLIB_EXPORT int CheckLongShakingForTele(_AfLibVariable* e);
AFLIB_EXPORT int CheckSubCamGapFromMainCamPos(_AfLibVariable* e, uint8_t window, int limit, int tele_code);
AFLIB_EXPORT int CheckSceneChangeDetectFromWideOnTele(_AfLibVariable* e);

// ---- face ROI change monitoring ----------------------------------------------------
bool CheckNoDetectedFaceAfterDisappearingFocusedFace(_AfLibVariable* e);
int8_t CheckFdRoiChange_QCHW(_AfLibVariable* e);
AFLIB_EXPORT void SetAfRoiForFdRoiChange(_AfLibVariable* e);
AFLIB_EXPORT int CheckNearObjectConditionForTele(_AfLibVariable* e);
AFLIB_EXPORT int CheckTeleCamIgnoreCondition(_AfLibVariable* e);

// One window of the multi-window PD result: goal, absolute reliability, PafMode.
struct _AfPdafMultiWinCell {
  int32_t goal;
  int32_t abs_reliability;
  int32_t paf_mode;
};
_AfPdafMultiWinCell GetPdafMultiWinResultCell(int cam, int row, int col);
// The grid window that covers a box (centre and size in image pixels): its
// index and how much of the box it covers.
struct _PdafMultiWindowMatch {
  int32_t valid;
  int32_t index;
  int32_t coverage;
};
_PdafMultiWindowMatch GetPdafMultiWindowIndex(int cam, int32_t centre_x, int32_t centre_y, int32_t width,
                                              int32_t height);

// ---- phase decisions and lens moves the stages call (PDAF module, lens moves) ------
bool CheckPhaseChange(int cam, int32_t lens, int32_t goal, int32_t reliability, int32_t paf_mode);
int CheckRefocusingInPhaseStableCondition(int cam);
void MoveLensPositionByStrongPafReliabilityForMovie(_AfLibVariable* e);
void MoveLensPositionByStrongPafReliabilityForPreview(_AfLibVariable* e);
