// PDAF module functions whose capability is not built yet: final signatures
// with neutral behaviour (no phase data, nothing to do).
#include "af_internal.h"
#include "pdaf_intake.h"

// Pending: phase-change and refocus decisions; without phase data the goal never changes.
bool CheckPhaseChange(int, int32_t, int32_t, int32_t, int32_t) { return false; }
// Pending: phase-change and refocus decisions; no refocus without phase data.
int CheckRefocusingInPhaseStableCondition(int) { return 0; }
