// The per-window PDAF numerics behind the front phase results (main window,
// MIPI and QC-hardware grid steps), answering neutrally until they exist.
#include "front_pdaf.h"

// Pending: front main-window PDAF processing; the single result is left as it is.
void GetPafGoalRoiMainModuleMain(const void*, int32_t, const _sFrontPafAeInfo*, _FrontAfPdafSingleResultFromPdaf*, int,
                                 int32_t, int32_t) {}
// Pending: front multi-window PDAF processing (MIPI); the grid result is left as it is.
void Front_GetPafGoalMulti(const void*, int32_t, _FrontAfPdafMultiResultFromPdaf*, int, uint32_t, int32_t) {}
// Pending: front multi-window PDAF processing (QC hardware); the grid result is left as it is.
void Front_GetPafGoalMulti_QCHW(const void*, const void*, int32_t, _FrontAfPdafMultiResultFromPdaf*, int, uint32_t,
                                int32_t, uint32_t) {}
