// Factory AF of the rear AF library: the calibration-mode contrast scan that
// runs in place of the engine for a camera booted without a valid far code,
// its stage handlers, its windows, and the exported copies of its inline
// steps. The record and its stages are in af_types.h.
#pragma once

#include <cstdint>

#include "af_fv_curve.h"
#include "af_types.h"
#include "aflib/aflib.h"

// Per-camera call count of TestCodeForCheckBestFocusFactoryAf.
extern int32_t delay_cnt_factory[2];

// ---- run start and per-frame step (called by the AF API) --------------------
void FactoryAfInit(FactoryAfVariable* f);
void FactoryAfExecute(FactoryAfVariable* f);

// ---- stage handlers and helpers ------------------------------------------------
void FactoryAfContrastCoarseScan(FactoryAfVariable* f);
void FactoryAfGyroStableWait(FactoryAfVariable* f);
void FactoryAfCheckSceneChange(FactoryAfVariable* f);
void FactoryAfSceneStableWait(FactoryAfVariable* f);
void FactoryAfCompleted(FactoryAfVariable* f);
void FactoryAfErrorEnd(FactoryAfVariable* f);
int MaintenanceFactoryAfMethod(FactoryAfVariable* f);
void FactoryAfSaveContrastStatsValueToBuffer(FactoryAfVariable* f);
uint8_t FactoryAfSceneStabilityCheck(FactoryAfVariable* f);
int8_t CheckFactoryAfFdRoiChange(FactoryAfVariable* f);
void FactoryAfSettingForFdRoiChange(FactoryAfVariable* f);

// ---- factory windows ---------------------------------------------------------------
uint8_t CalculateFactoryAfApRoi(FactoryAfVariable* f);
void CalculateFactoryAfK8Roi(FactoryAfVariable* f);

// ---- exported copies of inline steps; nothing in the library calls them ----------
AFLIB_EXPORT void FactoryAfVariableInit(FactoryAfVariable* f);
AFLIB_EXPORT void FactoryAfSceneChangeVariableInit(FactoryAfVariable* f);
AFLIB_EXPORT void FactoryAfContrastVariableInit(FactoryAfVariable* f);
AFLIB_EXPORT void FactoryAfSaveFvMinMax(FactoryAfVariable* f);
AFLIB_EXPORT void GetFactoryAfMovingLensCompParam(FactoryAfVariable* f, _MovingLensCompParam* p);
AFLIB_EXPORT void UpdateFactoryRoiType(FactoryAfVariable* f);
AFLIB_EXPORT void set_g_af_factory_stage(FactoryAfVariable* f, _AfFactoryStage stage);
AFLIB_EXPORT _AfFactoryStage get_g_af_factory_stage(FactoryAfVariable* f);
AFLIB_EXPORT void FactoryAfContrastLogPrint(FactoryAfVariable* f);
AFLIB_EXPORT void FactoryAfSceneChangeLogPrint(FactoryAfVariable* f);
AFLIB_EXPORT void TestCodeForCheckBestFocusFactoryAf(FactoryAfVariable* f);

// ---- histogram scene analysis (the host may call these; nothing else does) -------
// Result bits of detectSceneByHistogram.
enum : int {
  HIST_SPOT_LIGHT = 1,  // some pixels above level 243
  HIST_DARK_FACE = 2,   // a face in a mostly dark image
  HIST_STABLE = 4,      // the percentile levels kept their place since the last call
};
AFLIB_EXPORT void PrintHistogram(int cam);
AFLIB_EXPORT void PrintHistogram32(int cam);
AFLIB_EXPORT void PrintHistogramWrn(int cam);
AFLIB_EXPORT int detectSceneByHistogram(int cam);
