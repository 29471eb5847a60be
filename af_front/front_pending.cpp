// Front components that later work builds: companion buffers, tuning, PDAF,
// the engine and factory AF. Each keeps its final
// signature and answers neutrally.
#include "front_engine.h"

// Pending: companion-chip buffers (QC); nothing is allocated yet.
int Front_AllocateCompanionMemoryQc() { return 1; }
// Pending: companion-chip buffers (Wrn, through the host's allocator); nothing is allocated yet.
int Front_AllocateCompanionMemoryWrn() { return 1; }
// Pending: companion-chip buffers (QC); nothing to free.
void Front_DeallocateCompanionMemoryQc() {}
// Pending: companion-chip buffers (Wrn); nothing to free.
void Front_DeallocateCompanionMemoryWrn() {}
// Pending: front PDAF tuning record; the defaults are not loaded yet.
void LoadPhaseLibTuningParam() {}
// Pending: front PDAF tuning blocks; none exist yet.
void* front_get_addressg_pdaf_tune_common() { return nullptr; }
// Pending: front PDAF tuning blocks; none exist yet.
void* front_get_addressg_pdaf_tune_main() { return nullptr; }
// Pending: front PDAF tuning blocks; none exist yet.
void* front_get_addressg_pdaf_tune_multi() { return nullptr; }
// Pending: front factory AF; nothing to do.
void Front_FactoryAfInit() {}
// Pending: front factory AF; nothing to do.
void Front_FactoryAfExecute() {}
// Pending: front AF engine; nothing to do.
void Front_AfInit() {}
// Pending: front AF engine; nothing to do.
void Front_AfExecute() {}
// Pending: front phase-result intake; no phase data.
void Front_GetPdafSingleRoiResult(int32_t) {}
// Pending: front multi-window phase processing; no phase data.
void Front_GetPdafMultiRoiResult() {}
// Pending: front phase-data reconstruction; no phase data.
void Front_RecontstructPdafData() {}
// Pending: front phase result to the host; nothing is written.
void Front_UpdatePhaseResultToHal() {}
// Pending: front tuning-record file; nothing is written.
int Front_GenerateTuningBinFile(const char*) { return 0; }

// ---- phase records read by the phase-change decision ---------------------------

// Pending: PD result interface (the alternative grid-window search); no grid window.
int32_t Front_GetAlternativeMultiRoi(int32_t) { return -1; }
// Pending: PD result interface (the 2PD parameter record); the main window is the selected one.
uint8_t Front_GetSelectedPdWindow() { return kFrontPdMainWindow; }
// Pending: PD result interface (the backup main goal record); no goal, reliability 0.
void Front_GetMainBackupGoal(int32_t* goal, int32_t* reliability) {
  *goal = 0;
  *reliability = 0;
}
// Pending: PD result interface (the 7 x 11 multi-window result); no goal, reliability 0.
void Front_GetMultiWindowResult(int32_t, int32_t* goal, int32_t* reliability) {
  *goal = 0;
  *reliability = 0;
}
// Pending: engine gyro-shaking test; reports no shaking.
int Front_CheckGyroShaking(_FrontAfLibVariable*) { return 0; }
