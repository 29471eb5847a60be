// Built-in default calibration coefficients of the PDAF module, one source
// for both AF libraries: a camera whose calibration blob is not usable fills
// its 13 x 9 calibration cells from these tables.
#pragma once

#include "pdaf_core/pdaf_cal.h"

// Default coefficients of the 13 x 9 calibration cells (row x 13 + column).
extern const double InitialLowFreqCoef0[pdafcore::kCalCells];
extern const double InitialLowFreqCoef1[pdafcore::kCalCells];
extern const double InitialHighFreqCoef0[pdafcore::kCalCells];
extern const double InitialHighFreqCoef1[pdafcore::kCalCells];
extern const double InitialHighFreqCoef2[pdafcore::kCalCells];
extern const double InitialHighFreqCoef3[pdafcore::kCalCells];
extern const double InitialBlendingHighFreq[pdafcore::kCalCells];

namespace pdafcore {
inline constexpr CalDefaults kDefaultCoefTables{InitialLowFreqCoef0,  InitialLowFreqCoef1,  InitialHighFreqCoef0,
                                                InitialHighFreqCoef1, InitialHighFreqCoef2, InitialHighFreqCoef3,
                                                InitialBlendingHighFreq};
}  // namespace pdafcore
