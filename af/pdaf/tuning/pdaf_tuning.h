// Built-in tuning of the PDAF module: the AF tuning record of each rear
// camera and the default calibration coefficient tables.
#pragma once

#include "pdaf_types.h"

extern _AfTuningData g_AfTuningData;      // wide camera; the tuning file writer sets its name field
extern _AfTuningData g_AfTeleTuningData;  // tele camera

// Default coefficients of the 13 x 9 calibration cells (row x 13 + column),
// used when a camera's calibration blob is not usable.
extern const double InitialLowFreqCoef0[pdafcore::kCalCells];
extern const double InitialLowFreqCoef1[pdafcore::kCalCells];
extern const double InitialHighFreqCoef0[pdafcore::kCalCells];
extern const double InitialHighFreqCoef1[pdafcore::kCalCells];
extern const double InitialHighFreqCoef2[pdafcore::kCalCells];
extern const double InitialHighFreqCoef3[pdafcore::kCalCells];
extern const double InitialBlendingHighFreq[pdafcore::kCalCells];
