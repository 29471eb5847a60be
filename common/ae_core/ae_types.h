// Enumerations the AE API passes (global scope, as the host sees them) and the
// internal sensor selector. They have a fixed 32-bit type: the host may pass
// any value, and out-of-range ones get the documented fallback.
#pragma once

#include <cstdint>

// Host camera id of the rear sensors.
enum EDualCamID : int32_t { kCamWide = 0, kCamTele = 1, kCamSuperWide = 2 };

enum EAeValueType : int32_t { kValueLiveview = 0, kValueStill = 1, kValuePreFlash = 2, kValueNoFlash = 3 };

enum EDualBufferSync : int32_t {
  kSyncWideToTele = 0,
  kSyncTeleToWide = 1,
  kSyncWideToSuperWide = 2,
  kSyncTeleToSuperWide = 3,
  kSyncSuperWideToWide = 4,
  kSyncSuperWideToTele = 5,
};

enum EFlashSeq : int32_t { kFlashSeqPreFlashStart = 0, kFlashSeqMainFlash = 1, kFlashSeqEnd = 2 };

enum EFlashState : int32_t {
  kFlashIdle = 0,
  kFlashNoFlashLatched = 1,
  kFlashPreFlashLatched = 2,
  kFlashMainReady = 3,
  kFlashMainDone = 4,  // front: main-flash condition computed
};

enum EExposureMode : int32_t {
  kExposureProgram = 0,
  kExposureAperturePriority = 1,
  kExposureShutterPriority = 2,
  kExposureManual = 3,
};

enum EMeteringMode : int32_t {
  kMeteringCentre = 0,
  kMeteringSpot = 1,
  kMeteringAverage = 2,
  kMeteringCentre2 = 3,
  kMeteringVideo = 4,
  kMeteringManual = 5,
};

// The host's shooting-scenario number; each maps to a scene of the tuning.
enum EExpDiagram : int32_t {};

namespace QvAe {

// Sensor selector of every per-sensor pointer array: 0 is the current sensor.
enum eDualSensor { kCurrent = 0, kWide = 1, kTele = 2, kSuperWide = 3 };

// 0..2 map to wide, tele, super-wide; any other id to wide.
inline eDualSensor ToSensor(uint32_t camId) {
  return camId <= 2 ? static_cast<eDualSensor>(camId + 1) : kWide;
}

}  // namespace QvAe
