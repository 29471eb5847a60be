// Engine functions whose capability is not built yet: final signatures with
// neutral behaviour (no phase data, nothing to do).
#include "af_internal.h"

// Pending: factory AF.
void FactoryAfInit(FactoryAfVariable*) {}
// Pending: factory AF.
void FactoryAfExecute(FactoryAfVariable*) {}

// Pending: contrast and hybrid stage handlers.
void AfStageContrastCoarseScan(_AfLibVariable*) {}
// Pending: contrast and hybrid stage handlers.
void AfStageContrastWobbling(_AfLibVariable*) {}
// Pending: contrast and hybrid stage handlers.
void AfStageHybridFindTentativeGoal(_AfLibVariable*) {}
// Pending: contrast and hybrid stage handlers.
void AfStageHybridScan(_AfLibVariable*) {}
// Pending: contrast and hybrid stage handlers; no saw-tooth goal without phase data.
bool CheckSawToothPafGoal(_AfLibVariable*) { return false; }
// Pending: contrast and hybrid stage handlers; no frame is skipped.
bool WaitBvStableForQcTouchZeroZeroPoint(_AfLibVariable*) { return false; }
// Pending: phase stage handlers.
void AfStagePhaseFindGoal(_AfLibVariable*) {}
// Pending: phase stage handlers.
void AfStagePhaseReadyToCapture(_AfLibVariable*) {}
// Pending: AF completion and error end.
void AfStageComplete(_AfLibVariable*) {}
// Pending: AF completion and error end.
void AfStageErrorEnd(_AfLibVariable*) {}
// Pending: scene monitoring, gyro wait and ready-to-AF stages.
void AfStageGyroStableWait(_AfLibVariable*) {}
// Pending: scene monitoring, gyro wait and ready-to-AF stages.
void AfStageSceneChangeWait(_AfLibVariable*) {}
// Pending: scene monitoring, gyro wait and ready-to-AF stages.
void AfStageSceneStableWait(_AfLibVariable*) {}
// Pending: scene monitoring, gyro wait and ready-to-AF stages.
void AfStageReadyToAf(_AfLibVariable*) {}
// Pending: scene monitoring, gyro wait and ready-to-AF stages; the stage stays.
void SetAfStageForFdRoiChange(_AfLibVariable*) {}
// Pending: face ROI change monitoring; answers 4, the result without a face to follow.
int8_t CheckFdRoiChange(_AfLibVariable*) { return 4; }
// Pending: contrast scan; the goal is the current lens position.
int GetContrastGoalPosition(_AfLibVariable* e) { return get_g_lens_position(e->cam_id, 2); }
// Pending: lens-move policies; the lens stays.
int MoveToGoalPositionSmoothly(_AfLibVariable*, int32_t, int32_t, _AfStage) { return 0; }
// Pending: CDAF statistics intake; no focus values are stored.
void SaveContrastStatsValueToBuffer(_AfLibVariable*) {}
// Pending: CDAF statistics intake; the ROI type stays.
void UpdateRoiType(_AfLibVariable*) {}
