// Exported C entry points of the rear AF library.
#pragma once

#include <cstdint>

#include "af_host.h"

#define AFLIB_EXPORT extern "C" __attribute__((visibility("default")))

AFLIB_EXPORT int AfLib_AfTableLink(_AfFuncTable* func_table, _AfRefTable* ref_table, int cam);
AFLIB_EXPORT int AfLib_BootingInit(int cam);
AFLIB_EXPORT int CheckBootingInitDone();
AFLIB_EXPORT void AfLib_AlgorithmInit(int cam);
AFLIB_EXPORT void AfLib_ExecuteMain(int cam);
AFLIB_EXPORT void AfLib_ExecuteMainMipi(int cam);
AFLIB_EXPORT void AfLib_ExecuteMainCorr(int cam);
AFLIB_EXPORT void AfLib_AlgorithmDeinit(int cam);
AFLIB_EXPORT void AfLib_MoveDefaultPosition(int cam);
AFLIB_EXPORT void AfLib_ManualMove(int position, int cam);
AFLIB_EXPORT uint32_t AfLib_GetAfVersion();
AFLIB_EXPORT int AfLib_GenerateTuningBinFile(const char* path, int cam);

// Exported copies of steps the entries perform inline.
AFLIB_EXPORT void LinkPdafPrintFuncForWrn(int cam);
AFLIB_EXPORT int LinkAfCalData(int cam, _AfVrlCal* copy);
AFLIB_EXPORT void LoadAfCalData(int cam, const _AfVrlCal* raw, _CalData* cal);
AFLIB_EXPORT void CheckAfCalValidity(_CalData* cal);
AFLIB_EXPORT void CheckModuleVersion(_CalData* cal);
AFLIB_EXPORT void SaveTelePositionFromWideForWrn(_CalData* cal);
AFLIB_EXPORT void PrintAfCalData(const _CalData* cal);
AFLIB_EXPORT int AllocateCompanionMemoryForTele();
AFLIB_EXPORT void ResetApertureChangeDelay(int cam);
AFLIB_EXPORT void ResetFilterSettingDelay();
AFLIB_EXPORT void SettingForFactoryAfTest(_CalData* cal);

// Exported shared-state routines nothing in the library calls.
AFLIB_EXPORT int checkApertureChange(int cam);
AFLIB_EXPORT int GetUniformSceneCount(int cam);
AFLIB_EXPORT int GetTransitionValidByCropinfo(int cam);
AFLIB_EXPORT void set_g_flag_contrast_only_mode(int cam);
AFLIB_EXPORT int CheckFdStability(int cam, uint8_t* out);

// Exported forms of steps the engine's frame performs inline.
struct _AfLibVariable;
AFLIB_EXPORT int WaitFactorySingleAfDelay(_AfLibVariable* e);
AFLIB_EXPORT int WaitFlashAfDelay(_AfLibVariable* e);
AFLIB_EXPORT int WaitRoiSettingDelay(_AfLibVariable* e);
AFLIB_EXPORT int CheckAfStageIdle(_AfLibVariable* e);
AFLIB_EXPORT int DecreaseFdOnOffChangeCountWhileWaiting(_AfLibVariable* e, int flag);
AFLIB_EXPORT int CheckGyroShakeIgnoreCondition(_AfLibVariable* e);
AFLIB_EXPORT int CheckTrackingRoiChangeIgnoreCondition(_AfLibVariable* e);
AFLIB_EXPORT void SaveAfStatsToBuffer(_AfLibVariable* e);

// Object distance (metres) of the lens model; the lens move computes it inline.
AFLIB_EXPORT float GetObjectDistanceByLensCode(int cam, int code);

// Exported forms of the AF window steps the window calculation performs inline.
struct _FaceData;
struct _TouchAfRoiData;
struct _CoordinatesData;
struct _AfRoiCoordinatesData;
struct _ApRoiData;
AFLIB_EXPORT int CheckImageSizeValidity(_AfLibVariable* e);
AFLIB_EXPORT void LimitFdRoiMaxSize(_AfLibVariable* e, _FaceData* face);
AFLIB_EXPORT void LimitFdRoiMinSize(_AfLibVariable* e, _FaceData* face);
AFLIB_EXPORT void ShiftFdRoiInBoundary(_AfLibVariable* e, _FaceData* face, int W, int H, float ratio_a, float ratio_b);
AFLIB_EXPORT void ShiftTouchRoiInBoundary(_AfLibVariable* e, _TouchAfRoiData* touch, int W, int H, float ratio_a,
                                          float ratio_b);
AFLIB_EXPORT void DeterminePafDivideNum(_AfLibVariable* e, int W, int H, int* div_x, int* div_y);
AFLIB_EXPORT void PrintApRoiData(_AfLibVariable* e);
AFLIB_EXPORT void ChangeTeleRoiFromWide(_AfLibVariable* e, _CoordinatesData* point, _AfRoiCoordinatesData* rect);
// Wrn window setter; SetApRoi sends the windows inline.
AFLIB_EXPORT void SetRoiWrnAp(int cam, _ApRoiData* roi);
