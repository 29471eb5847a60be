// Exported entries of the front AE library (71): the 41 it shares with the
// rear (qvae_shared_api.h) and its own. All have C linkage except the two
// declared after the extern "C" block, whose exported names carry their
// parameter types.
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

#include "qvae_shared_api.h"

extern "C" {

// Resources.
QVAE_API int32_t QvAeResource_Init(uint64_t bufferAddress, uint64_t bufferSize);
QVAE_API int32_t QvAeResourceSetConfigData();

// Exposure values.
QVAE_API SExposureFactors* QvAeResource_GetValue(EAeValueType type);
QVAE_API SExposureFactors* QvAeResource_GetValueDbgOnly(EAeValueType type);
QVAE_API SFlashCondition* QvAeResource_GetFlashCon_MainFlash();
QVAE_API uint32_t QvAeResource_Sv2stdISO(int32_t sv, int32_t clip);

// Buffers and services.
QVAE_API void QvAeFrameBuffer_Reset(int16_t a, int16_t b, int16_t c, int32_t d);
QVAE_API void QvAeFlash_FrameBuffer_Reset(int16_t ev, int16_t shortEv, int16_t properEv,
                                          int16_t wbEv);
QVAE_API void QvAeSet_SetBinChangerIndex();
QVAE_API void QvAeTouchAeResult(int32_t a, int32_t b);
QVAE_API void QvAeSet_Irdata(uint16_t value);
QVAE_API void QvAeSet_IrWhitedata(uint16_t value);

// Host hints.
QVAE_API void QvAe_SetCameraClientAppInfo(int32_t id, int32_t value);

// Queries.
QVAE_API bool QvAeGet_FaceDetected();
QVAE_API uint16_t QvAeGet_MFHDR_EvCompensation();
QVAE_API uint8_t QvAeGet_FaceSaturationPercentile();
QVAE_API QvAe::SRgbCoeff QvAe_Change_RGBcoef_Target_BaseISO(float target, float baseIso);
QVAE_API const uint16_t* QvAeGetRGB_Coeff();
QVAE_API uint16_t QvAe_RGB2Y(uint16_t r, uint16_t g, uint16_t b);

// Control setters.
QVAE_API void QvAE_ManualSv_set(int16_t sv);
QVAE_API void QvAE_ISOSpeedValue_set(int32_t step);
QVAE_API void QvAE_Manual_ISO_set(uint32_t iso);
QVAE_API void QvAE_ExposureValue_set(int32_t n, SEvRatio ratio);
QVAE_API void QvAE_MeteringMode_set(EMeteringMode mode, uint8_t video);
QVAE_API void QvAE_ExpDiagram_set(EExpDiagram diagram, uint8_t video);
QVAE_API void QvAE_ColorIrisMode_set(int32_t mode);
QVAE_API void QvAE_ConvergenceSpeed_set(int32_t unused, int16_t speed);
QVAE_API void QvAE_SetFrameRate_Range(int32_t min, int32_t max, int32_t flag);

}  // extern "C"

// Entries with C++ linkage.
QVAE_API void QvAE_ISOSpeedMode_set(EIsoSpeedMode mode);
QVAE_API void QvAeFrameBuffer_ModeChangeReset(int16_t ev, int16_t properEv, int16_t factorEv,
                                              int32_t unused);
