// Exported entries of the rear AE library. Most have C linkage; the entries
// declared outside the extern "C" block keep C++ linkage, so their exported
// names carry their parameter types. The entries both AE libraries share are
// declared in shared/qvae_shared_api.h.
#pragma once

#include <cstdint>

#include "ae_blocks.h"
#include "ae_core/ae_types.h"

// Declares the host's calls into the library and marks each one for export, so that it stays
// visible when the library is built with hidden symbols. The host sets up resources and tuning,
// pushes the user's controls in through the setters, and reads exposure values and flags back
// through the getters. Where a setter exists in two forms, the plain one writes the current sensor
// and the SpecificCamID one writes the sensor of the id. The QvAE_ setters return void, so a call
// that was ignored, such as one before init, is not reported to the host.
#define QVAE_API __attribute__((visibility("default")))

// Host tuning images (flat configuration image; property image with its
// tables and configuration image).
struct SWrapperAeConfig;
// Incomplete types are enough here, because the entries below take these images by pointer.
struct SAeTuningData;

#include "shared/qvae_shared_api.h"

extern "C" {

// Lifecycle, resources and tuning.
QVAE_API int32_t QvAeResource_Init(uint64_t bufferAddress, uint64_t bufferSize);
QVAE_API int32_t QvAeResourceSetTuningData(int32_t id);
QVAE_API int32_t QvAeResource_SetConfigData(uint64_t config);
QVAE_API int32_t QvAe_SetAeTuningData(SAeTuningData* data);
QVAE_API int32_t QvAe_GenerateAeTuningFile();
QVAE_API uint32_t QvAeResource_GetConfigDataVersion();
QVAE_API uint32_t QvAeLibGetVersion();
QVAE_API SAeProperty* QvAeResource_GetAeProperty_SpecificCamID(EDualCamID id);
QVAE_API void QvAeCalibration_Initailze(const void* calibration);
QVAE_API void QvAeUpdate_DualSensitivity();

// State machine and flash.
QVAE_API int32_t QvAeGet_AeState();

// Exposure values.
QVAE_API SExposureFactors* QvAeResource_GetValue(uint16_t type, uint16_t evpType);
QVAE_API SExposureFactors* QvAeResource_GetValueDbgOnly(int32_t evpType, int32_t mode);
QVAE_API SExposureFactors* QvAeResource_GetValueDbgOnlyByExternalTargetEv(int32_t evpType,
                                                                          int32_t targetEv);
QVAE_API SExposureFactors* QvAeResource_FlashGetValue(int32_t type);
QVAE_API SFlashCondition QvAeResource_GetFlashCon_MainFlash();
QVAE_API uint32_t QvAeResource_Sv2stdISO(int32_t sv, int32_t clip);

// Camera, buffers and services.
QVAE_API void QvAeCamera_Select(uint32_t id);
QVAE_API void QvAeCamera_BufferSync(EDualBufferSync direction);
QVAE_API void QvAeFrameBuffer_Reset(int16_t a, int16_t b, int16_t c, int32_t seed);
QVAE_API void QvAeFrameBuffer_TAE_Reset();
QVAE_API void QvAeMetadataModeChangeReset();
QVAE_API void QvAeSet_DZoomSkipPatch(uint32_t value);
QVAE_API void QVAESet_SetBinChangerIndex(int32_t index);
QVAE_API void QvAeTouchAeResult(int32_t flag);

// Host hints.
QVAE_API void QvAe_SetCameraClientAppInfo(int32_t id, int32_t value);
QVAE_API void QvAe_SetVideoOpimizerEnable(int32_t enable);
QVAE_API void QvAe_SetMoonInfo(uint64_t first, uint64_t second);

// Queries.
QVAE_API int32_t* QvAeGet_ExposureMode();
QVAE_API int32_t* QvAeGet_FlickerCompensationMode();
QVAE_API uint16_t QvAeGet_IsLowContrastCondition();
QVAE_API int32_t QvAeGet_IsNeedDualFusion();
QVAE_API uint8_t QvAeGet_MotionDet();
QVAE_API int32_t QvAeGet_IsSeamlessHdr();
QVAE_API int32_t QvAeGet_IsRealLLHDR();
QVAE_API uint16_t QvAeGet_LLHDR_EvCompensation();
QVAE_API uint16_t QvAeGet_LLHDR_Base_EvCompensation();
QVAE_API uint16_t QvAeGet_MFHDR_PLUS_EvCompensation();
QVAE_API uint16_t QvAeGet_MFHDR_MINUS_EvCompensation();
QVAE_API uint16_t QvAeGet_MFHDR_Base_EvCompensation();
QVAE_API uint16_t QvAeGet_FaceToneWeight();
QVAE_API uint16_t QvAeGet_DarkSceneWeight();
QVAE_API uint16_t QvAeGet_BrightObjCaptureWeight();
QVAE_API uint32_t QvAeGet_faceLuminanceInfo();
QVAE_API int32_t QvAe_GetVideoOpimizerEnable();
QVAE_API int16_t QvAe_GetVideoOptimizerDeltaEv();
QVAE_API uint32_t QvAeGet_DZoomReg();
QVAE_API void QvAeGet_AverageY(uint16_t* out);
QVAE_API const uint16_t* QvAeGetRGB_Coeff();
QVAE_API uint64_t QvAe_Change_RGBcoef_Target_BaseISO();
QVAE_API uint16_t QvAeConvert_RGB2Y(uint16_t r, uint16_t g, uint16_t b);

// Control setters.
QVAE_API void QvAE_ManualSv_set(int16_t sv);
// Index 1 to 7 picks a fixed speed and turns manual ISO on; any other index turns it off and
// leaves the stored Sv alone.
QVAE_API void QvAE_ISOSpeedValue_set(int32_t index);
// An ISO of 0 turns manual ISO off. Other values are limited to 40..6400 before they become an Sv.
QVAE_API void QvAE_Manual_ISO_set(uint32_t iso);
// The step in EV is n x numerator / denominator, with the numerator in the low 32 bits of ratio
// and the denominator in the high 32 bits. For example, n = 2 with ratio 0x300000001 asks for 2/3
// EV.
QVAE_API void QvAE_ExposureValue_set(int32_t n, uint64_t ratio);
QVAE_API void QvAE_MeteringMode_set(int32_t mode, uint32_t video);
// Rebinds the scene of the current sensor within the call. The shooting mode is passed on by this
// form alone; the SpecificCamID form has no such argument.
QVAE_API void QvAE_ExpDiagram_set(EExpDiagram diagram, uint8_t video, int32_t shootingMode);
QVAE_API void QvAE_ConvergenceSpeed_set(int32_t unused, int16_t speed);
QVAE_API void QvAE_Manual_Aperture_set(int32_t unused);
// The units differ: ns is the base time in nanoseconds, us the time it is compared with in
// microseconds.
QVAE_API void QvAE_ManualExp_Difference_set(uint64_t ns, uint32_t us);
QVAE_API void QvAE_Manual_LongShutterFlag_set(int32_t flag);
// Rates are in 1/256 frames per second, so 30 fps is passed as 7680. Set the exposure mode first:
// the limit depends on the mode at the time of this call, and a later mode change does not
// recompute it.
QVAE_API void QvAE_SetFrameRate_Range(int32_t min, int32_t max, int32_t enable);

}  // extern "C"

// Entries with C++ linkage.
QVAE_API void QvAe_SetWrapperAeConfig(SWrapperAeConfig* image);
QVAE_API SAeProperty QvAe_GetWrapperAeProperty(SAeTuningData* image);
QVAE_API int32_t* QvAeGet_IsDynamicRangeChart();
QVAE_API uint64_t QvAeGet_TeleRGBcoeff();
QVAE_API uint64_t QvAeGet_UWRGBcoeff();
// The Av is stored as given, without the range check that the Sv setters apply.
QVAE_API void QvAE_ManualAv_set(int16_t av);
QVAE_API SExposureFactors* QvAeSet_FlashInfo(int16_t a, int32_t value);

QVAE_API SExposureFactors* QvAeResource_GetValue_SpecificCamID(uint16_t evpType, EDualCamID id);
QVAE_API SExposureFactors* QvAeResource_GetValue_Still_SpecificCamID(uint16_t evpType,
                                                                     EDualCamID id);
QVAE_API uint32_t QvAeResource_Sv2stdISO_SpecificCamID(int16_t sv, uint32_t clip, EDualCamID id);
QVAE_API void QvAeFrameBuffer_Reset_SpecificCamID(int16_t a, int16_t b, int16_t c, int32_t seed,
                                                  EDualCamID id);
QVAE_API void QvAeSet_previousFlickerData_SpecificCamID(uint16_t type, EDualCamID id);
QVAE_API void QvAe_SetHighResCaptureMode_SpecificCamID(int32_t mode, EDualCamID id);
QVAE_API void QvAE_ExposureMode_set_SpecificCamID(EExposureMode mode, EDualCamID id);
QVAE_API void QvAE_ManualTv_set_SpecificCamID(int16_t tv, EDualCamID id);
QVAE_API void QvAE_ManualSv_set_SpecificCamID(int16_t sv, EDualCamID id);
QVAE_API void QvAE_Manual_ISO_set_SpecificCamID(uint32_t iso, EDualCamID id);
QVAE_API void QvAE_ExpDiagram_set_SpecificCamID(EExpDiagram diagram, uint8_t video, EDualCamID id);
QVAE_API void QvAE_Manual_Aperture_set_SpecificCamID(int32_t unused, EDualCamID id);
// ns is cut to whole microseconds and held between 1 us and 10 s before it becomes a Tv.
QVAE_API void QvAE_Manual_Time_set_SpecificCamID(uint64_t ns, EDualCamID id);
QVAE_API void QvAE_ManualExp_Difference_set_SpecificCamID(uint64_t ns, uint32_t us, EDualCamID id);
QVAE_API void QvAE_SetFrameRate_Range_SpecificCamID(int32_t min, int32_t max, int32_t enable,
                                                    EDualCamID id);
