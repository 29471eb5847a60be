// The rear AF host tables: the function table (callbacks) and the reference
// table (pointers to host values), 8-byte slots each. Every slot and entry the
// library uses has a typed accessor here, named after its meaning; no other
// file uses a raw slot or entry number.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "af_types.h"

using _AfFuncTable = void*;
using _AfRefTable = void*;

inline constexpr int kAfCameraCount = 2;
inline constexpr int kAfRefTableEntries = 99;  // the host provides at least this many

extern _AfFuncTable* g_af_func_table[kAfCameraCount];
extern _AfRefTable* g_af_ref_table[kAfCameraCount];

enum ChipType : uint32_t { CHIP_WRN = 0, CHIP_QC = 1 };

// Companion-chip (K8) register blocks and the phase records the PDAF module
// hands to the host (declared by the PDAF module).
struct _PafSettingK8;
struct _PafKneeK8;
struct _PafWdrK8;
struct _PafFilterK8;
struct _PafFinalResultK8;
struct _PafSingleResultToHal;

namespace rear_host {

inline bool ValidCam(int cam) { return cam == 0 || cam == 1; }
inline bool Linked(int cam) { return ValidCam(cam) && g_af_ref_table[cam] && g_af_func_table[cam]; }

inline void* Entry(int cam, int n) {
  if (!ValidCam(cam) || !g_af_ref_table[cam]) return nullptr;
  return g_af_ref_table[cam][n];
}
template <class T>
T Read(int cam, int n) {
  const T* p = static_cast<const T*>(Entry(cam, n));
  return p ? *p : T{};
}
template <class T>
void Write(int cam, int n, T v) {
  if (T* p = static_cast<T*>(Entry(cam, n))) *p = v;
}
template <class F>
F Slot(int cam, int n) {
  if (!ValidCam(cam) || !g_af_func_table[cam]) return nullptr;
  return reinterpret_cast<F>(g_af_func_table[cam][n]);
}

// Reference entries, by meaning. Readers answer 0 for a missing entry.
#define QV_AF_REF_VALUE(name, n, type)                                   \
  inline type name(int cam) { return Read<type>(cam, n); }               \
  inline type* name##Ptr(int cam) { return static_cast<type*>(Entry(cam, n)); }
QV_AF_REF_VALUE(ApexAv, 1, int16_t)
QV_AF_REF_VALUE(ApexTv, 2, int16_t)
QV_AF_REF_VALUE(ApexSv, 3, int16_t)
QV_AF_REF_VALUE(ApexBv, 4, int16_t)
QV_AF_REF_VALUE(ApexEv, 5, int16_t)
QV_AF_REF_VALUE(ApertureValue, 6, uint16_t)
QV_AF_REF_VALUE(HostAfMode, 7, uint32_t)
QV_AF_REF_VALUE(LensPosition, 8, uint16_t)       // platform units
QV_AF_REF_VALUE(PeerLensHint, 9, uint16_t)       // may be null
QV_AF_REF_VALUE(AfStatus, 10, uint16_t)
QV_AF_REF_VALUE(FaceLeft, 11, uint16_t)
QV_AF_REF_VALUE(FaceTop, 12, uint16_t)
QV_AF_REF_VALUE(FaceRight, 13, uint16_t)
QV_AF_REF_VALUE(FaceBottom, 14, uint16_t)
QV_AF_REF_VALUE(TouchX, 15, uint16_t)
QV_AF_REF_VALUE(TouchY, 16, uint16_t)
QV_AF_REF_VALUE(CropHeight, 17, uint32_t)
QV_AF_REF_VALUE(CropWidth, 18, uint32_t)
QV_AF_REF_VALUE(FaceCount, 19, uint8_t)
QV_AF_REF_VALUE(FaceDetectFlag, 20, uint8_t)
QV_AF_REF_VALUE(MovieCafRequest, 21, uint32_t)
QV_AF_REF_VALUE(HostValue22, 22, uint32_t)
QV_AF_REF_VALUE(FrameDurationUs, 23, uint32_t)
QV_AF_REF_VALUE(PdStatsFps1, 24, uint32_t)
QV_AF_REF_VALUE(PdStatsFps2, 25, uint32_t)
QV_AF_REF_VALUE(QcFlashStatus, 26, uint32_t)
QV_AF_REF_VALUE(WidePdValidity, 31, uint16_t)
QV_AF_REF_VALUE(TrackingFlag, 34, uint32_t)
QV_AF_REF_VALUE(MultiWindowEnable, 35, uint32_t)
QV_AF_REF_VALUE(FaceOrientation, 36, uint32_t)
QV_AF_REF_VALUE(AltMultiRoiX, 38, uint16_t)
QV_AF_REF_VALUE(AltMultiRoiY, 39, uint16_t)
QV_AF_REF_VALUE(ZoomCropWidth, 40, uint16_t)
QV_AF_REF_VALUE(ZoomCropHeight, 41, uint16_t)
QV_AF_REF_VALUE(PdIntakeParam, 42, uint16_t)
QV_AF_REF_VALUE(ShootingMode, 43, uint32_t)
QV_AF_REF_VALUE(SceneChangeFlag, 62, int16_t)
QV_AF_REF_VALUE(PdafExposureValue, 65, uint32_t)
QV_AF_REF_VALUE(BacklitValue, 66, uint16_t)
QV_AF_REF_VALUE(PdafExposureRatio, 67, int16_t)
QV_AF_REF_VALUE(LlsFlag, 68, uint8_t)
QV_AF_REF_VALUE(ObjectDistanceCm, 69, float)     // may be null
QV_AF_REF_VALUE(TeleIgnoreCondition, 70, uint16_t)
QV_AF_REF_VALUE(ChipTypeValue, 72, uint32_t)
QV_AF_REF_VALUE(TeleCameraState, 75, uint8_t)
QV_AF_REF_VALUE(WrnCaptureIntent, 78, uint32_t)
QV_AF_REF_VALUE(WideCameraState, 82, uint8_t)
QV_AF_REF_VALUE(QcFactoryBinaryFlag, 84, uint32_t)
QV_AF_REF_VALUE(TouchAreaFlag, 86, uint32_t)
QV_AF_REF_VALUE(TouchAreaWidth, 87, uint32_t)
QV_AF_REF_VALUE(TouchAreaHeight, 88, uint32_t)
QV_AF_REF_VALUE(QcCaptureIntent, 90, uint32_t)
QV_AF_REF_VALUE(WrnFlashStatus, 92, uint32_t)
QV_AF_REF_VALUE(AeDone, 93, uint32_t)
QV_AF_REF_VALUE(MfToAfFlag, 96, uint8_t)
QV_AF_REF_VALUE(MoonLevel, 98, uint32_t)
QV_AF_REF_VALUE(FlashAfFlag, 92, uint32_t)       // same entry as the Wrn flash status
#undef QV_AF_REF_VALUE

// Writers of the entries the library reports through.
inline void SetLensPosition(int cam, uint16_t code) { Write<uint16_t>(cam, 8, code); }
inline void SetAfStatus(int cam, uint16_t status) { Write<uint16_t>(cam, 10, status); }
inline void ClearSceneChangeFlag(int cam) { Write<int16_t>(cam, 62, 0); }
inline void RaiseSceneChangeFlag(int cam) { Write<int16_t>(cam, 62, 1); }

// The camera's reference table is registered (the function table may not be).
inline bool RefLinked(int cam) { return ValidCam(cam) && g_af_ref_table[cam]; }

// Pointer-valued entries: the entry itself holds the host's pointer.
inline const _AfVrlCal* CalRecord(int cam) { return static_cast<const _AfVrlCal*>(Entry(cam, 0)); }
inline const float* GyroRecord(int cam) { return static_cast<const float*>(Entry(cam, 28)); }
inline const int32_t* TrackingRoi(int cam) { return static_cast<const int32_t*>(Entry(cam, 33)); }
inline void* ExifBlock(int cam) { return Entry(cam, 45); }
inline _AfExifInfo* ExifInfo(int cam) { return static_cast<_AfExifInfo*>(Entry(cam, 45)); }
// Main-ROI phase statistics (host contract: nine 132-byte records).
inline const void* PdafStats(int cam) { return Entry(cam, 46); }
// Multi-window phase statistics: the Wrn MIPI buffer (a 4-byte header, then
// 192 bytes per window), the Qualcomm hardware PD records (40 bytes per
// window; wide and tele) and their saturation counters (12 bytes per window).
inline const void* MipiPdStats(int cam) { return Entry(cam, 49); }
inline const void* QcHwPdStats(int cam) { return Entry(cam, cam == 0 ? 50 : 51); }
inline const void* QcPdSaturation(int cam) { return Entry(cam, 94); }
inline const void* TeleRawPdStream(int cam) { return Entry(cam, 52); }
inline _PafSingleResultToHal* PhaseSingleResult(int cam) { return static_cast<_PafSingleResultToHal*>(Entry(cam, 63)); }
inline void* PhaseGridResult(int cam) { return Entry(cam, 64); }
inline void* QcContext(int cam) { return Entry(cam, 73); }          // QC
inline const void* WrnStatsBlock(int cam) { return Entry(cam, 73); }  // Wrn
inline const uint32_t* WrnFactoryBinaryFlag(int cam) { return static_cast<const uint32_t*>(Entry(cam, 76)); }
inline const void* QcCdafStatsBlock(int cam) { return Entry(cam, 76); }
inline _QcApRoiBlock* QcApRoiBlock(int cam) { return static_cast<_QcApRoiBlock*>(Entry(cam, 78)); }
inline _QcFilterBlockSet* QcApFilterBlocks(int cam) { return static_cast<_QcFilterBlockSet*>(Entry(cam, 79)); }
inline const void* HistogramData(int cam) { return Entry(cam, 85); }
inline const uint32_t* QcAfCompleteWord(int cam) { return static_cast<const uint32_t*>(Entry(cam, 97)); }

// Tele PD stream record behind entry 44.
struct TelePdStreamRecord {
  uint16_t tele_paf_enable;
  int16_t width;
  int16_t height;
  int16_t element_size;
  uint32_t shift;
};
inline const TelePdStreamRecord* TelePdStream(int cam) {
  return static_cast<const TelePdStreamRecord*>(Entry(cam, 44));
}

// Function slots.
using WrnLensMoveFn = void (*)(int code);
using QcLensMoveFn = void (*)(void* context, int code);
using PrintfFn = int (*)(const char* fmt, ...);
using HookFn = void (*)();

inline void WrnMoveLens(int cam, int code) {
  if (auto f = Slot<WrnLensMoveFn>(cam, 0)) f(code);
}
inline void QcMoveLens(int cam, int code) {
  if (auto f = Slot<QcLensMoveFn>(cam, 1)) f(QcContext(cam), code);
}
inline PrintfFn WrnPdafLogHook(int cam) { return Slot<PrintfFn>(cam, 2); }
inline HookFn WrnMsHook(int cam) { return Slot<HookFn>(cam, 4); }
inline HookFn WrnMeHook(int cam) { return Slot<HookFn>(cam, 5); }
inline void* WrnAllocHook(int cam) { return Slot<void*>(cam, 37); }
inline void* WrnFreeHook(int cam) { return Slot<void*>(cam, 38); }
// AP window and filter setters: Wrn slots 6 and 7, QC slots 8 and 9 (with the
// platform context of entry 73).
using WrnApRoiFn = int (*)(const uint16_t* first_window, uint16_t count);
using WrnApFilterFn = int (*)(const _WrnApFilterConfig* config);
using QcApRoiFn = int (*)(void* context, _QcApRoiBlock* block);
using QcApFilterFn = int (*)(void* context, _QcFilterBlockSet* blocks);
inline void WrnSetApRoi(int cam, const uint16_t* first_window, uint16_t count) {
  if (auto f = Slot<WrnApRoiFn>(cam, 6)) f(first_window, count);
}
inline void WrnSetApFilter(int cam, const _WrnApFilterConfig* config) {
  if (auto f = Slot<WrnApFilterFn>(cam, 7)) f(config);
}
inline int QcSetApRoi(int cam, _QcApRoiBlock* block) {
  auto f = Slot<QcApRoiFn>(cam, 8);
  return f ? f(QcContext(cam), block) : 0;
}
inline int QcSetApFilter(int cam, _QcFilterBlockSet* blocks) {
  auto f = Slot<QcApFilterFn>(cam, 9);
  return f ? f(QcContext(cam), blocks) : 0;
}
// Companion-chip hand-overs. Wrn: one block per slot; QC: the platform context
// of entry 73 first. A slot the host did not register is skipped.
template <class T>
inline void WrnBlock(int cam, int slot, const T* block) {
  if (auto f = Slot<void (*)(const T*)>(cam, slot)) f(block);
}
template <class T>
inline void QcBlock(int cam, int slot, const T* block) {
  if (auto f = Slot<void (*)(void*, const T*)>(cam, slot)) f(QcContext(cam), block);
}
// Slots of the shared K8 writers (the window set and the WDR block).
inline constexpr int kWrnK8PafMainSlot = 11, kWrnK8PafSubSlot = 13, kWrnK8CafMainSlot = 14, kWrnK8CafSubSlot = 16,
                     kWrnK8WdrSlot = 26, kQcK8WdrSlot = 14;
inline void WrnSetK8PafSetting(int cam, const _PafSettingK8* b) { WrnBlock(cam, 18, b); }
// The filter block goes to three slots, 19 first.
inline void WrnSetK8PafFilter(int cam, const _PafFilterK8* b) {
  for (int slot : {19, 20, 21}) WrnBlock(cam, slot, b);
}
inline void WrnSetK8PafKnee(int cam, const _PafKneeK8* b) { WrnBlock(cam, 25, b); }
inline void WrnSetFinalPhaseResult(int cam, const _PafFinalResultK8* r) { WrnBlock(cam, 39, r); }
inline void QcSetK8PafMainWindows(int cam, const _MultiMainWindowsP5K8* w) { QcBlock(cam, 12, w); }
inline void QcSetK8PafSubWindows(int cam, const _MultiSubWindowsP5K8* w) { QcBlock(cam, 13, w); }
inline void QcSetK8PafSetting(int cam, const _PafSettingK8* b) { QcBlock(cam, 20, b); }

// Host hooks called at every debug reset on Wrn, slot 9 first.
inline void WrnDebugResetHooks(int cam) {
  if (auto f = Slot<HookFn>(cam, 9)) f();
  if (auto f = Slot<HookFn>(cam, 8)) f();
}

}  // namespace rear_host
