// Band-2 limit values per module id, stored by every calibration load and
// read by every defocus-limit derivation.
#pragma once

#include "pdaf_core/pdaf_core.h"

inline constexpr uint32_t kPdafModuleCount = 2;
inline constexpr uint32_t kPdafModuleIds = kPdafModuleCount;
extern pdafcore::Band2LimitValues g_pdaf_band2_limit[kPdafModuleCount];

// The limit values of a module id, null for an id without a module.
inline const pdafcore::Band2LimitValues* Band2LimitValuesOf(uint32_t module_id) {
  return module_id < kPdafModuleCount ? &g_pdaf_band2_limit[module_id] : nullptr;
}
