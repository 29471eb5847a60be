// Per-sensor blocks of the rear AE library, carved out of the host's work
// buffer: state block, parameter area, scene area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_records.h"
#include "ae_tuning.h"
#include "algorithm/metering.h"

// 16 x 16 grids of 12-bit block means, index row x 16 + column.
struct SInternalStats {
  uint16_t y[256];
  uint16_t r[256];
  uint16_t g[256];
  uint16_t b[256];
};
static_assert(sizeof(SInternalStats) == 2048);

struct SAeParamArea {
  SAeProperty property;
  SAeEntry entry;
  SInternalStats stats;
};
static_assert(sizeof(SAeParamArea) == 2784);
static_assert(offsetof(SAeParamArea, entry) == 328);
static_assert(offsetof(SAeParamArea, stats) == 736);

namespace QvAe {

// Linear luminances latched around a flash sequence and the flash clusters.
struct SFlashStatisticsInfo {
  uint16_t noFlashY;
  uint16_t preFlashY;
  uint8_t clusters[63];
  uint8_t mainFlashWait;
};
static_assert(sizeof(SFlashStatisticsInfo) == 68);

// Exposure object: one role's exposure factors and flash condition.
class CExposure {
 public:
  enum eClassType : int32_t { kLiveview = 0, kStill = 1, kPreFlash = 2, kNoFlash = 3 };
  int32_t m_role;
  int32_t m_evpType;
  SExposureFactors m_factors;
  SFlashCondition m_flashCondition;
};

// Values of a state block that the exported entries read and write.
struct SStateValues {
  CExposure exposure[4];
  int32_t flashState;  // EFlashState
  SFlashStatisticsInfo flashStats;
  // EV bookkeeping, 1/256 EV.
  int16_t lastDeltaEv;
  int16_t lastRemainingError;
  int16_t rawEv;
  int16_t returnedEv;
  int16_t previousRawEv;
  int16_t evInForce;
  int16_t evInForceShort;
  int16_t evInForceLong;
  int32_t expDiagram;  // EExpDiagram
  uint16_t shootingMode;
  int32_t sensorNumber;  // 0 wide, 1 tele, 2 super-wide
  int32_t isoIndex;
  // Flags and words of the decisions, read back by the host's queries.
  uint8_t touchAeResult;
  uint8_t dualFusion;
  uint8_t motionFlag;
  uint8_t realLlHdr;
  int32_t seamlessHdr;
  int32_t colorChartData;
  int32_t dynamicRangeChartData;
  uint16_t lowContrast;
  uint16_t llHdrEvComp;
  uint16_t llHdrBaseEvComp;
  uint16_t mfHdrPlusEvComp;
  uint16_t mfHdrMinusEvComp;
  uint16_t mfHdrBaseEvComp;
  int16_t videoOptimizerDeltaEv;
  uint16_t faceToneWeight;
  uint16_t darkSceneWeight;
  uint16_t brightObjCaptureWeight;
  uint16_t fdPreGamma;  // 256 = 1.0
  uint16_t fdPreGain;
  // Host hints.
  int32_t hdrModeUi;
  int16_t captureIntent;
  int32_t superNightEnable;
  int32_t sdkAppInfo;
  int32_t clientAppId;
  int32_t clientAppValue;
  int32_t videoOptimizerEnable;
  int32_t highResCaptureMode;
  int32_t captureHint;
  uint64_t moonInfo[2];
  // Dual-camera calibration.
  float calRatio;
  uint8_t calValid;
  int16_t exifSvOffset;
};

// AE state of one sensor (19,512 bytes).
class CState {
 public:
  enum EId : int32_t {
    kNone = -1,
    kInitial = 0,
    kLiveview = 1,
    kFlashPrep = 2,
    kFlashMain = 3,
    kStop = 4,
  };
  static constexpr size_t kSize = 19512;

  EId m_eId;
  int32_t m_initialCounter;
  CMetering m_metering;
  SStateValues m_values;
  // Pending: frame-buffer sets; their room is held so that the block keeps
  // its size.
  uint8_t m_working[kSize - 8 - sizeof(CMetering) - sizeof(SStateValues)];
};
static_assert(sizeof(CState) == CState::kSize);
static_assert(offsetof(CState, m_metering) == 8);
static_assert(8 + sizeof(CMetering) + sizeof(SStateValues) <= CState::kSize,
              "the metering state fits the state block");

}  // namespace QvAe

struct SAeSensorBlock {
  QvAe::CState state;
  SAeParamArea param;
  SAeSceneArea scene;
};
static_assert(sizeof(SAeSensorBlock) == 23208);
static_assert(offsetof(SAeSensorBlock, param) == 19512);
static_assert(offsetof(SAeSensorBlock, scene) == 22296);
