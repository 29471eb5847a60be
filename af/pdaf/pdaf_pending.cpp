// PDAF module functions whose capability is not built yet: final signatures
// with neutral behaviour (no phase data, nothing to do).
#include "af_internal.h"

uint32_t pdaf_stats_null_frame_cnt;

// Pending: companion-chip PAF, filter and WDR registers.
void SetK8PafReg(int) {}
// Pending: companion-chip PAF, filter and WDR registers.
void SetFilterK8(int) {}
// Pending: companion-chip PAF, filter and WDR registers.
void SetK8PafWdr(int) {}
// Pending: single-window phase result intake; no phase data.
void GetPdafSingleRoiResult(int, _RoiType) {}
// Pending: multi-window result and phase-ROI choice; no phase data.
void RecontstructPdafData(int) {}
// Pending: multi-window processing; no phase data.
void GetPdafMultiRoiResult(int) {}
// Pending: phase result to host.
void UpdatePhaseResultToHal(int) {}
// Pending: multi-window geometry; every window counts as the centre region.
int GetPhaseRoiRegion(int, int) { return 0; }
// Pending: multi-window geometry; no window rectangle.
int GetPhaseRoiCoordinatesWithIndex(int, int, _AfRoiCoordinatesData*, int) { return -1; }
// Pending: companion-chip registers; the tele phase ROI stays.
void CalculateTelePhaseRoi(int, const _ApRoiData*, _RoiTelePhase*) {}
// Pending: companion-chip registers; nothing is programmed.
void SetRoiWrnPdpTele(int, const _RoiTelePhase*, _CompanionRoiData*) {}
// Pending: companion-chip registers; nothing is programmed.
void SetCompanionRoi(int, _CompanionRoiData*, _ApRoiData*) {}
// Pending: phase-change and refocus decisions; without phase data the goal never changes.
bool CheckPhaseChange(int, int32_t, int32_t, int32_t, int32_t) { return false; }
// Pending: phase-change and refocus decisions; no refocus without phase data.
int CheckRefocusingInPhaseStableCondition(int) { return 0; }
// Pending: multi-window result; no window holds a goal.
_AfPdafMultiWinCell GetPdafMultiWinResultCell(int, int, int) { return {}; }
