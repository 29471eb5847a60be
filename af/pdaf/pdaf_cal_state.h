// Band-2 limit values per module id, stored by every calibration load and
// read by every defocus-limit derivation.
#pragma once

#include "pdaf_core/pdaf_core.h"

inline constexpr uint32_t kPdafModuleCount = 2;
inline constexpr uint32_t kPdafModuleIds = kPdafModuleCount;
extern pdafcore::Band2LimitValues g_pdaf_band2_limit[kPdafModuleCount];
