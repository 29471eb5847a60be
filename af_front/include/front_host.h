// The front AF host tables: the function table (43 slots) and the reference
// table (91 entries), 8-byte slots each. Every slot and entry the library uses
// has a typed accessor here, named after its meaning and chosen per platform
// where the meaning differs; no other file uses a raw slot or entry number.
#pragma once

#include <cstdint>

#include "front_types.h"

using _FrontAfFuncTable = void*;
using _FrontAfRefTable = void*;

inline constexpr int kFrontFuncSlots = 43;
inline constexpr int kFrontRefEntries = 91;

extern _FrontAfFuncTable* front_g_af_func_table;
extern _FrontAfRefTable* front_g_af_ref_table;

enum FrontChipType : uint32_t { FRONT_CHIP_WRN = 0, FRONT_CHIP_QC = 1 };

namespace front_host {

inline bool Linked() { return front_g_af_ref_table && front_g_af_func_table; }

inline void* Entry(int n) { return front_g_af_ref_table ? front_g_af_ref_table[n] : nullptr; }
template <class T>
T Read(int n) {
  const T* p = static_cast<const T*>(Entry(n));
  return p ? *p : T{};
}
template <class T>
void Write(int n, T v) {
  if (T* p = static_cast<T*>(Entry(n))) *p = v;
}
template <class F>
F Slot(int n) {
  return front_g_af_func_table ? reinterpret_cast<F>(front_g_af_func_table[n]) : nullptr;
}

// Reference entries, by meaning. A null entry reads 0 and is not written.
#define QV_FRONT_REF_VALUE(name, n, type)                  \
  inline type name() { return Read<type>(n); }             \
  inline type* name##Ptr() { return static_cast<type*>(Entry(n)); }
QV_FRONT_REF_VALUE(ApexAv, 1, int16_t)
QV_FRONT_REF_VALUE(ApexTv, 2, int16_t)
QV_FRONT_REF_VALUE(ApexSv, 3, int16_t)
QV_FRONT_REF_VALUE(ApexBv, 4, int16_t)
QV_FRONT_REF_VALUE(ApexEv, 5, int16_t)
QV_FRONT_REF_VALUE(ApertureValue, 6, int16_t)
QV_FRONT_REF_VALUE(HostAfMode, 7, uint32_t)
QV_FRONT_REF_VALUE(LensPosition, 8, uint16_t)  // 10-bit on Wrn, 9-bit on QC
QV_FRONT_REF_VALUE(AfStatus, 10, uint16_t)
QV_FRONT_REF_VALUE(FaceStartX, 11, uint16_t)
QV_FRONT_REF_VALUE(FaceStartY, 12, uint16_t)
QV_FRONT_REF_VALUE(FaceEndX, 13, uint16_t)
QV_FRONT_REF_VALUE(FaceEndY, 14, uint16_t)
QV_FRONT_REF_VALUE(TouchX, 15, uint16_t)
QV_FRONT_REF_VALUE(TouchY, 16, uint16_t)
QV_FRONT_REF_VALUE(CropHeight, 17, uint32_t)
QV_FRONT_REF_VALUE(CropWidth, 18, uint32_t)
QV_FRONT_REF_VALUE(FaceCount, 19, uint8_t)
QV_FRONT_REF_VALUE(FaceFlag, 20, uint8_t)
QV_FRONT_REF_VALUE(AfModeChangeFlag, 21, uint32_t)
QV_FRONT_REF_VALUE(HostWord22, 22, uint32_t)
QV_FRONT_REF_VALUE(FrameTimeUs, 23, uint32_t)
QV_FRONT_REF_VALUE(QcFlash, 24, uint32_t)
QV_FRONT_REF_VALUE(PafStatsValid, 29, uint16_t)
QV_FRONT_REF_VALUE(TrackingFlag, 32, uint32_t)
QV_FRONT_REF_VALUE(FaceOrientation, 34, uint32_t)
QV_FRONT_REF_VALUE(ZoomCropWidth, 38, uint16_t)
QV_FRONT_REF_VALUE(ZoomCropHeight, 39, uint16_t)
QV_FRONT_REF_VALUE(MoviePdFlag, 40, uint16_t)
QV_FRONT_REF_VALUE(ShootingMode, 41, uint32_t)
QV_FRONT_REF_VALUE(PdOrientation, 42, uint32_t)  // QC
QV_FRONT_REF_VALUE(SceneChangeFlag, 59, uint16_t)
QV_FRONT_REF_VALUE(HdrMode, 62, uint32_t)
QV_FRONT_REF_VALUE(Backlit, 63, uint16_t)
QV_FRONT_REF_VALUE(ExposureRatio, 64, int16_t)
QV_FRONT_REF_VALUE(LlsFlag, 65, uint8_t)
QV_FRONT_REF_VALUE(ObjectDistance, 66, float)
QV_FRONT_REF_VALUE(ChipType, 69, uint32_t)
QV_FRONT_REF_VALUE(ChipTypeByte, 69, uint8_t)
QV_FRONT_REF_VALUE(WrnFactoryFlag, 73, uint32_t)
QV_FRONT_REF_VALUE(WrnFactoryFlagByte, 73, uint8_t)
QV_FRONT_REF_VALUE(QcFactoryFlag, 81, uint32_t)
QV_FRONT_REF_VALUE(QcFactoryFlagByte, 81, uint8_t)
QV_FRONT_REF_VALUE(TouchArea1, 83, uint32_t)
QV_FRONT_REF_VALUE(TouchArea2, 84, uint32_t)
QV_FRONT_REF_VALUE(TouchArea3, 85, uint32_t)
QV_FRONT_REF_VALUE(WrnFlash, 87, uint32_t)
QV_FRONT_REF_VALUE(AeDone, 88, uint32_t)
QV_FRONT_REF_VALUE(ItsTest, 90, uint8_t)
#undef QV_FRONT_REF_VALUE

inline void SetLensPosition(uint16_t v) { Write<uint16_t>(8, v); }
inline void SetAfStatus(uint16_t v) { Write<uint16_t>(10, v); }
inline void SetObjectDistance(float cm) { Write<float>(66, cm); }
inline void SetSceneChangeFlag(uint16_t v) { Write<uint16_t>(59, v); }

// Gyro record behind entry 26: x, y, z rates, then a 64-bit value.
struct FrontGyroRecord {
  float x, y, z;
  uint64_t fourth;
};

// Pointer-valued entries: the entry itself holds the host's record.
inline const _AfVrlCal* CalRecord() { return static_cast<const _AfVrlCal*>(Entry(0)); }
inline const FrontGyroRecord* GyroRecord() { return static_cast<const FrontGyroRecord*>(Entry(26)); }
inline const void* TrackingRoi() { return Entry(31); }
inline _FrontAfExifInfo* ExifBlock() { return static_cast<_FrontAfExifInfo*>(Entry(44)); }
inline const void* SpiStats() { return Entry(45); }
inline const void* MipiData() { return Entry(48); }
inline const void* HwpdStats() { return Entry(49); }
inline void* PhaseResult() { return Entry(60); }
inline void* PhaseMultiResult() { return Entry(61); }
inline void* QcContext() { return Entry(70); }                // QC
inline const void* WrnCdafStats() { return Entry(70); }       // Wrn
inline const void* QcStatsRecord() { return Entry(73); }      // QC
inline _QcApRoiBlock* QcApRoiBlock() { return static_cast<_QcApRoiBlock*>(Entry(75)); }
inline _QcFilterBlockSet* QcApFilterBlocks() { return static_cast<_QcFilterBlockSet*>(Entry(76)); }
inline const void* HwpdAux() { return Entry(89); }

// Module version byte of the host calibration record (+74).
inline uint8_t CalModuleVersion(const _AfVrlCal* cal) { return reinterpret_cast<const uint8_t*>(cal)[74]; }

// Function slots.
using WrnLensMoveFn = void (*)(int code);
using QcLensMoveFn = void (*)(void* context, int code);
using PrintfFn = int (*)(const char* fmt, ...);
using HookFn = void (*)();
using AllocFn = void* (*)(uint32_t size);
using FreeFn = void (*)(void* p);

inline void WrnMoveLens(int code) {
  if (auto f = Slot<WrnLensMoveFn>(0)) f(code);
}
inline void QcMoveLens(int code) {
  if (auto f = Slot<QcLensMoveFn>(1)) f(QcContext(), code);
}
// PDAF hooks of the Wrn host, stored at boot.
inline PrintfFn WrnPdafLog() { return Slot<PrintfFn>(2); }
inline HookFn WrnPdafMs() { return Slot<HookFn>(7); }
inline HookFn WrnPdafMe() { return Slot<HookFn>(8); }
inline AllocFn WrnPdafAlloc() { return Slot<AllocFn>(40); }
inline FreeFn WrnPdafFree() { return Slot<FreeFn>(41); }
// Wrn debug-block callbacks, no arguments.
inline void WrnDebugReadyFirst() {
  if (auto f = Slot<HookFn>(12)) f();
}
inline void WrnDebugReadySecond() {
  if (auto f = Slot<HookFn>(11)) f();
}
// AP window and filter setters.
using WrnApRoiFn = int (*)(const uint16_t* first_window, uint16_t count);
using WrnApFilterFn = int (*)(const void* config);
using QcBlockFn = int (*)(void* context, void* block);
inline WrnApRoiFn WrnApRoiSetter() { return Slot<WrnApRoiFn>(9); }
inline WrnApFilterFn WrnApFilterSetter() { return Slot<WrnApFilterFn>(10); }
inline QcBlockFn QcApRoiSetter() { return Slot<QcBlockFn>(8); }
inline QcBlockFn QcApFilterSetter() { return Slot<QcBlockFn>(9); }
// K8 register setters (Wrn: one record argument; QC: context and record).
using WrnRecordFn = int (*)(const void* record);
inline WrnRecordFn WrnK8PafSetting() { return Slot<WrnRecordFn>(21); }
inline WrnRecordFn WrnK8Filter(int i) { return Slot<WrnRecordFn>(22 + i); }  // i = 0, 1, 2
inline WrnRecordFn WrnPafFinalResult() { return Slot<WrnRecordFn>(42); }
inline QcBlockFn QcK8MainWindows() { return Slot<QcBlockFn>(12); }
inline QcBlockFn QcK8SubWindows() { return Slot<QcBlockFn>(13); }
inline QcBlockFn QcK8PafSetting() { return Slot<QcBlockFn>(20); }
// Slots of the shared K8 writers, by number (Wrn window set and WDR block).
inline constexpr int kWrnK8PafMainSlot = 14, kWrnK8PafSubSlot = 16, kWrnK8CafMainSlot = 17, kWrnK8CafSubSlot = 19,
                     kWrnK8WdrSlot = 29, kQcK8WdrSlot = 14;
inline void SendWrnBlock(int slot, const void* block) {
  if (auto f = Slot<WrnRecordFn>(slot)) f(block);
}
inline void SendQcBlock(int slot, const void* block) {
  if (auto f = Slot<QcBlockFn>(slot)) f(QcContext(), const_cast<void*>(block));
}

}  // namespace front_host
