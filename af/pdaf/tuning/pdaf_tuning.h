// Built-in tuning of the PDAF module: the AF tuning record of each rear
// camera (the default calibration coefficient tables are shared by both AF
// libraries).
#pragma once

#include "pdaf_core/pdaf_default_coef.h"
#include "pdaf_types.h"

extern _AfTuningData g_AfTuningData;      // wide camera; the tuning file writer sets its name field
extern _AfTuningData g_AfTeleTuningData;  // tele camera
