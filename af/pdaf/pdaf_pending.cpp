// PDAF module functions whose capability is not built yet: final signatures
// with neutral behaviour (no phase data, nothing to do).
#include "af_internal.h"
#include "pdaf_intake.h"

// Pending: multi-window processing; no phase data.
void GetPdafMultiRoiResult(int) {}
// Pending: multi-window geometry; every window counts as the centre region.
int GetPhaseRoiRegion(int, int) { return 0; }
// Pending: multi-window geometry; no window rectangle.
int GetPhaseRoiCoordinatesWithIndex(int, int, _AfRoiCoordinatesData*, int) { return -1; }
// Pending: multi-window geometry; no window holds the point.
int GetMultiRoiNumberOfPoint(int, int32_t, int32_t) { return -1; }
// Pending: multi-window geometry; every box maps to the grid centre.
_PdafMultiWindowMatch GetPdafMultiWindowIndex(int cam, int32_t, int32_t, int32_t, int32_t) {
  if (!rear_host::ValidCam(cam)) return {};
  return {0, g_max_multi_row[cam] * g_max_multi_col[cam] / 2, 100};
}
// Pending: phase-change and refocus decisions; without phase data the goal never changes.
bool CheckPhaseChange(int, int32_t, int32_t, int32_t, int32_t) { return false; }
// Pending: phase-change and refocus decisions; no refocus without phase data.
int CheckRefocusingInPhaseStableCondition(int) { return 0; }
