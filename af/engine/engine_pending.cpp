// Engine functions whose capability is not built yet: final signatures with
// neutral behaviour (no phase data, nothing to do).
#include "af_internal.h"

// Pending: factory AF.
void FactoryAfInit(FactoryAfVariable*) {}
// Pending: factory AF.
void FactoryAfExecute(FactoryAfVariable*) {}

// Pending: phase stage handlers.
void AfStagePhaseFindGoal(_AfLibVariable*) {}
// Pending: phase stage handlers.
void AfStagePhaseReadyToCapture(_AfLibVariable*) {}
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
// Clears the scene-change monitoring state (count, scene state, histories)
// and the final statistics of the last AF; the FV-normaliser history stays.
void InitSceneChangeVariable(_AfLibVariable* e) {
  e->scene_change_cnt = 0;
  e->scene_state = 0;
  _CheckSceneChangeBuffer& b = e->scene_change_buffer;
  for (int i = 0; i < 5; ++i) {
    b.bv[i] = b.pd_goal[i] = b.pd_reliability[i] = 0;
    b.fv_main[i] = b.fv_sub[i] = 0;
  }
  e->final_bv = e->final_pd_goal = e->final_pd_reliability = 0;
  e->final_fv_main = e->final_fv_sub = 0;
}
