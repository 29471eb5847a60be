// Exported entries the rear and front AE libraries share, defined once in
// the shared framework sources; each library's qvae_api.h includes this
// after its own types.
#pragma once

extern "C" {

// Declares with C linkage the entries through which a host sets up and runs the AE library, steps
// its flash sequence, reads its blocks and changes its settings. The exported symbol is the bare
// name as spelled here, so renaming an entry breaks hosts linked to it, and a changed parameter
// type is not caught by the linker. Types such as SAeEntry and EFlashSeq have to be declared
// before the include.
QVAE_API int32_t QvAeResource_Destory();
QVAE_API uint32_t QvAeResouce_GetCurrentSceneNumber();
QVAE_API int32_t QvAeResource_GetSceneQty();
QVAE_API SAeEntry* QvAeResource_GetAeEntry();
QVAE_API SAeProperty* QvAeResource_GetAeProperty();
QVAE_API SAeDebugInfo* QvAe_Get_DebugInfo();
QVAE_API int32_t QvAeState_Init();
QVAE_API int32_t QvAeState_ReInit();
QVAE_API int32_t QvAeState_Main();
QVAE_API void QvAE_start();
QVAE_API void QvAE_stop();
QVAE_API void QvAeFlashState_Change(EFlashSeq seq);
QVAE_API EFlashState QvAeFlash_GetState();
QVAE_API void QvAeFlash_SetState(EFlashState state);
QVAE_API uint32_t QvAeResource_Tv2microSec(int16_t tv);
QVAE_API EExpDiagram QvAeResource_GetExposureDiagram();
QVAE_API int16_t QvAeGet_MinEv();
QVAE_API void QvAE_UpdateCaptureInfo();
QVAE_API int32_t QvAeFlickerDetectionUpdate(uint16_t type, uint32_t kind, int16_t hz);
QVAE_API void QvAeSet_Ext_FlickerComp(int16_t* tv, int16_t* sv);
QVAE_API void QvAeSet_Ext_SuperNightExpDiagram(int16_t* tv, int16_t* sv);
QVAE_API void QvAeSet_Ext_SuperNightExpDiagram_Tripod(int16_t* tv, int16_t* sv);
QVAE_API void QvAe_SetHdrModeUI(int32_t mode);
QVAE_API void QvAe_SetCaptureIntentValue(int16_t intent);
QVAE_API void QvAe_SetSuperNightEnable(int32_t enable);
QVAE_API void QvAe_SetSdkAppInfo(int32_t info);
QVAE_API void QvAe_SetHighResCaptureMode(int32_t mode);
QVAE_API void QvAe_SetBelvaneCaptureHint(int32_t hint);
QVAE_API int32_t QvAeGet_BvChanged();
QVAE_API int32_t* QvAeGet_ColorChartData();
QVAE_API float QvAeGet_fdPreGammaFactor();
QVAE_API float QvAeGet_fdPreGainFactor();
QVAE_API void QvAE_ExposureMode_set(EExposureMode mode);
// Writes the same manual Tv as QvAE_Manual_Time_set, so the later of the two calls wins.
QVAE_API void QvAE_ManualTv_set(int16_t tv);
QVAE_API void QvAE_FlickerCompensationMode_set(int32_t mode);
QVAE_API void QvAE_FaceDetectionMode_set(int32_t mode);
QVAE_API void QvAE_TouchAeMode_set(int32_t mode);
QVAE_API void QvAE_FlashMode_set(int32_t mode);
// The property is switched on by exactly 1; other values switch it off, while the debug block
// keeps the value passed.
QVAE_API void QvAE_AntiShake_set(int32_t on);
QVAE_API void QvAE_AWBMode_set(int32_t mode);
QVAE_API void QvAE_Manual_Time_set(uint64_t ns);

}  // extern "C"
