// Exported entries of the front AE library (71). All have C linkage except
// the two declared after the extern "C" block, whose exported names carry
// their parameter types.
#pragma once

#include <cstdint>

#include "ae_framework.h"

#define QVAE_API __attribute__((visibility("default")))

// ISO speed mode of the exposure property: 1 = manual ISO in force.
enum EIsoSpeedMode : int32_t { kIsoSpeedAuto = 0, kIsoSpeedManual = 1 };

// EV compensation step count times numerator / denominator.
struct SEvRatio {
  int32_t numerator;
  int32_t denominator;
};

extern "C" {

// Lifecycle and resources.
QVAE_API int32_t QvAeResource_Init(uint64_t bufferAddress, uint64_t bufferSize);
QVAE_API int32_t QvAeResourceSetConfigData();
QVAE_API int32_t QvAeResource_Destory();
QVAE_API SAeProperty* QvAeResource_GetAeProperty();
QVAE_API SAeEntry* QvAeResource_GetAeEntry();
QVAE_API int32_t QvAeResource_GetSceneQty();
QVAE_API uint32_t QvAeResouce_GetCurrentSceneNumber();
QVAE_API SAeDebugInfo* QvAe_Get_DebugInfo();

// State machine and flash.
QVAE_API int32_t QvAeState_Init();
QVAE_API int32_t QvAeState_ReInit();
QVAE_API int32_t QvAeState_Main();
QVAE_API void QvAE_start();
QVAE_API void QvAE_stop();
QVAE_API void QvAeFlashState_Change(EFlashSeq seq);
QVAE_API EFlashState QvAeFlash_GetState();
QVAE_API void QvAeFlash_SetState(EFlashState state);

// Exposure values.
QVAE_API SExposureFactors* QvAeResource_GetValue(EAeValueType type);
QVAE_API SExposureFactors* QvAeResource_GetValueDbgOnly(EAeValueType type);
QVAE_API SFlashCondition* QvAeResource_GetFlashCon_MainFlash();
QVAE_API uint32_t QvAeResource_Sv2stdISO(int32_t sv, int32_t clip);
QVAE_API uint32_t QvAeResource_Tv2microSec(int16_t tv);
QVAE_API EExpDiagram QvAeResource_GetExposureDiagram();
QVAE_API int16_t QvAeGet_MinEv();

// Buffers and services.
QVAE_API void QvAeFrameBuffer_Reset(int16_t a, int16_t b, int16_t c, int32_t d);
QVAE_API void QvAeFlash_FrameBuffer_Reset(int16_t ev, int16_t shortEv, int16_t properEv,
                                          int16_t wbEv);
QVAE_API void QvAE_UpdateCaptureInfo();
QVAE_API int32_t QvAeFlickerDetectionUpdate(uint16_t type, uint32_t kind, int16_t hz);
QVAE_API void QvAeSet_Ext_FlickerComp(int16_t* tv, int16_t* sv);
QVAE_API void QvAeSet_Ext_SuperNightExpDiagram(int16_t* tv, int16_t* sv);
QVAE_API void QvAeSet_Ext_SuperNightExpDiagram_Tripod(int16_t* tv, int16_t* sv);
QVAE_API void QvAeSet_SetBinChangerIndex();
QVAE_API void QvAeTouchAeResult(int32_t a, int32_t b);
QVAE_API void QvAeSet_Irdata(uint16_t value);
QVAE_API void QvAeSet_IrWhitedata(uint16_t value);

// Host hints.
QVAE_API void QvAe_SetHdrModeUI(int32_t mode);
QVAE_API void QvAe_SetCaptureIntentValue(int16_t intent);
QVAE_API void QvAe_SetSuperNightEnable(int32_t enable);
QVAE_API void QvAe_SetSdkAppInfo(int32_t info);
QVAE_API void QvAe_SetCameraClientAppInfo(int32_t id, int32_t value);
QVAE_API void QvAe_SetHighResCaptureMode(int32_t mode);
QVAE_API void QvAe_SetBelvaneCaptureHint(int32_t hint);

// Queries.
QVAE_API int32_t QvAeGet_BvChanged();
QVAE_API bool QvAeGet_FaceDetected();
QVAE_API uint16_t QvAeGet_MFHDR_EvCompensation();
QVAE_API uint8_t QvAeGet_FaceSaturationPercentile();
QVAE_API int32_t* QvAeGet_ColorChartData();
QVAE_API float QvAeGet_fdPreGammaFactor();
QVAE_API float QvAeGet_fdPreGainFactor();
QVAE_API QvAe::SRgbCoeff QvAe_Change_RGBcoef_Target_BaseISO(float target, float baseIso);
QVAE_API const uint16_t* QvAeGetRGB_Coeff();
QVAE_API uint16_t QvAe_RGB2Y(uint16_t r, uint16_t g, uint16_t b);

// Control setters.
QVAE_API void QvAE_ExposureMode_set(EExposureMode mode);
QVAE_API void QvAE_ManualTv_set(int16_t tv);
QVAE_API void QvAE_Manual_Time_set(uint64_t ns);
QVAE_API void QvAE_ManualSv_set(int16_t sv);
QVAE_API void QvAE_ISOSpeedValue_set(int32_t step);
QVAE_API void QvAE_Manual_ISO_set(uint32_t iso);
QVAE_API void QvAE_ExposureValue_set(int32_t n, SEvRatio ratio);
QVAE_API void QvAE_MeteringMode_set(EMeteringMode mode, uint8_t video);
QVAE_API void QvAE_FlickerCompensationMode_set(int32_t mode);
QVAE_API void QvAE_ExpDiagram_set(EExpDiagram diagram, uint8_t video);
QVAE_API void QvAE_FaceDetectionMode_set(int32_t mode);
QVAE_API void QvAE_TouchAeMode_set(int32_t mode);
QVAE_API void QvAE_ColorIrisMode_set(int32_t mode);
QVAE_API void QvAE_FlashMode_set(int32_t mode);
QVAE_API void QvAE_ConvergenceSpeed_set(int32_t unused, int16_t speed);
QVAE_API void QvAE_AntiShake_set(int32_t on);
QVAE_API void QvAE_AWBMode_set(int32_t mode);
QVAE_API void QvAE_SetFrameRate_Range(int32_t min, int32_t max, int32_t flag);

}  // extern "C"

// Entries with C++ linkage.
QVAE_API void QvAE_ISOSpeedMode_set(EIsoSpeedMode mode);
QVAE_API void QvAeFrameBuffer_ModeChangeReset(int16_t ev, int16_t properEv, int16_t factorEv,
                                              int32_t unused);
