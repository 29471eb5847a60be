// Engine functions whose capability is not built yet: final signatures with
// neutral behaviour (no phase data, nothing to do).
#include "af_internal.h"

// Pending: phase stage handlers.
void AfStagePhaseFindGoal(_AfLibVariable*) {}
// Pending: phase stage handlers.
void AfStagePhaseReadyToCapture(_AfLibVariable*) {}
// Pending: lens-move policies on a strong PD reliability; without phase data the lens stays.
void MoveLensPositionByStrongPafReliabilityForMovie(_AfLibVariable*) {}
// Pending: lens-move policies on a strong PD reliability; without phase data the lens stays.
void MoveLensPositionByStrongPafReliabilityForPreview(_AfLibVariable*) {}
