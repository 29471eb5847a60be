// Areas of the front AE library's one context block, carved out of the
// host's work buffer: the parameter area and the scene area (ae_tuning.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_records.h"
#include "ae_tuning.h"
#include "frame_buffers.h"
#include "state_ids.h"

struct SAeParamArea {
  SAeProperty property;
  SAeEntry entry;
  SInternalStats stats;
};
static_assert(sizeof(SAeParamArea) == 2528);
static_assert(offsetof(SAeParamArea, entry) == 240);
static_assert(offsetof(SAeParamArea, stats) == 480);

namespace QvAe {

// Flash luminances latched around a flash sequence (the rear record's first
// 20 bytes).
struct SFlashStatisticsInfo {
  uint16_t noFlashY;
  uint16_t noFlashClusterY;
  uint16_t preFlashY;
  uint16_t preFlashClusterY;
  uint32_t normPreFlashY;
  uint32_t normPreFlashClusterY;
  uint16_t bestCluster;
  uint8_t mainFlashWait;  // main-flash frames waited
  uint8_t reserved19;
};
static_assert(sizeof(SFlashStatisticsInfo) == 20);
static_assert(offsetof(SFlashStatisticsInfo, bestCluster) == 16);
static_assert(offsetof(SFlashStatisticsInfo, mainFlashWait) == 18);

// Exposure object: one role's factors and flash condition.
class CExposure {
 public:
  // Positions of the nine objects in the state; the live view, still,
  // pre-flash and no-flash objects are the first four, as in the rear.
  enum eIndex : int32_t {
    kLiveview = 0,
    kStill = 1,
    kPreFlash = 2,
    kNoFlash = 3,
    kNoFlashStill = 4,
    kShortLiveview = 5,
    kShortStill = 6,
    kLongLiveview = 7,
    kLongStill = 8,
    kCount = 9,
  };
  // Value types the objects compute for.
  enum eType : int32_t { kTypeLiveview = 0, kTypeStill = 3, kTypePreFlash = 4, kTypeNoFlash = 5 };

  void SetExposureType(int32_t type) {
    m_eType = type;
    m_flashCondition = SFlashCondition{};
  }
  void SetFlashCondition(const SFlashCondition& c) { m_flashCondition = c; }
  // Host helpers on a Tv and Sv pair.
  static void ExternalReduceFlicker(int16_t* tv, int16_t* sv, bool flag);
  static void ExternalSuperNightExpDiagram(int16_t* tv, int16_t* sv);
  static void ExternalSuperNightExpDiagram_Tripod(int16_t* tv, int16_t* sv);
  // The EV word of the live-view factors of a cleared object of that type
  // at the given target and proper EV: the target clipped to the program.
  static int16_t ClipLiveviewEv(int32_t type, int16_t target, int16_t proper);
  // Factors of this object and the short and long objects.
  SExposureFactors* CalcRtHdrLiveviewExposureFactors(CExposure* shortExp, CExposure* longExp);
  SExposureFactors* CalcRtHdrStillExposureFactors(CExposure* shortExp, CExposure* longExp, int32_t type);

  int32_t m_eType;
  SExposureFactors m_factors;
  SFlashCondition m_flashCondition;
};
static_assert(sizeof(CExposure) == 160);

// Metering state of the state block (the algorithm and flash-algorithm
// states).
class CMetering {
 public:
  // Binds the metering's cached property, entry and debug pointers.
  void UpdateParameter();
  // EV change that brings the frame measured under the proper EV lv to the
  // target.
  int16_t GetDeltaEv(int16_t lv);
  // Real-time-HDR deltas: long delta << 16 | short delta (u16).
  int32_t GetRtHdrDeltaEv(int16_t shortLv, int16_t longLv, bool flag);
  // Refreshes the stop-state luminances; the result is always 0.
  int16_t GetDeltaEvStopState(int16_t lv);
  void SetNonFlashEntry();
  SFlashCondition GetPreFlashCondition();
  void FindPreFlashMaxCluster(SFlashStatisticsInfo* info) const;
  SFlashCondition GetMainFlashExposureFactors(const SExposureFactors* noFlash, const SExposureFactors* preFlash,
                                              SFlashStatisticsInfo* info, int16_t a, int16_t referenceEv);
  // Measured luminance of the last metering and the stop-state average
  // (log2, 1/256).
  uint16_t AverageLuminance() const;
  uint16_t AverageLuminanceStopState() const;
};

// Values of the state block that the exported entries and the context read
// and write, in the state's order: exposure objects, flash words, EV words,
// then the host-set words.
struct SStateValues {
  CExposure exposure[CExposure::kCount];
  int32_t flashMode;   // 1 or 0, set by QvAE_FlashMode_set
  int32_t flashState;  // EFlashState
  SFlashStatisticsInfo flashStats;
  // EV words, 1/256 EV.
  int16_t rawEv;          // proper EV of the main exposure
  int16_t returnedEv;     // current (target) EV, returned by QvAeState_Main
  int16_t previousRawEv;  // previous EV
  int16_t liveModeEv;
  int16_t shortModeEv;
  int16_t longModeEv;
  int32_t expDiagram;  // EExpDiagram
  // Host-set words.
  uint16_t irData;
  uint16_t irWhiteData;
  int32_t flicker[2];
  uint16_t rgbCoeff[3];  // copy of the configuration's RGB-to-Y coefficients
  uint8_t faceSaturationPercentile;
  uint8_t touchAeResult;
  uint8_t touchAeResult2;
  int16_t touchEv[2];
  uint16_t mfHdrEvCompensation;
  int32_t hdrModeUi;
  int32_t sdkAppInfo;
  int32_t clientAppId;
  int32_t clientAppValue;
  int16_t faceLuminance;
  int32_t superNightEnable;
  int16_t captureIntent;
  int16_t captureEv;
  uint32_t captureTimer[3];
  int32_t captureInfo;
  int32_t highResCaptureMode;
  int32_t captureHint;
  // Stop-state words and face pre-gamma and pre-gain.
  int32_t colorChartData;
  uint16_t fdPreGamma;  // 256 = 1.0
  uint16_t fdPreGain;
};

// Smoothing rings of the state block (0/1 flags unless named otherwise).
struct SStateRings {
  CFrameBuffer<bool, 5> needFlash;
  CFrameBuffer<uint32_t, 10> hdrDecision;
  CFrameBuffer<bool, 3> bvChangedFlags;
  CFrameBuffer<int16_t, 8> bvChangedDeltas;  // EV deltas of CalcBvChanged
  CFrameBuffer<bool, 20> face;
  CFrameBuffer<bool, 75> faceDxo;  // face-luminance flags
  CFrameBuffer<bool, 20> gyro;
  CFrameBuffer<bool, 20> aeSettle;
  CFrameBuffer<int16_t, 10> faceDeltaEv;  // convergence-speed control
};

// Words of the live-view, real-time-HDR and stop paths, and the
// convergence-speed control block. EVs in 1/256 EV.
struct SLiveWords {
  int16_t wbProperEv;  // proper EV for white balance
  int16_t shortProperEv;
  int16_t shortTargetEv;
  int16_t longProperEv;
  int16_t longTargetEv;
  int16_t storedEvCompensation;  // EV compensation at the last live-view frame
  int16_t touchOffsetEv;
  int16_t liveDeltaEv;  // live EV error
  int16_t flashTimeEv[3];  // delayed EV of sets A, B and C last seen
  int16_t shortGapRef;
  int16_t longGapRef;
  int16_t liveGapDelayed;   // short-to-long gap one frame old
  int16_t stillGapDelayed;
  int16_t hdrAutoState[2];  // [0]: DRC strength
  uint8_t pendingLux;       // arms the EXIF-lux hold at the next reset
  uint8_t exifLuxHold;
  int32_t shortConverged;
  int32_t longConverged;
  // Face-unlock IR hold.
  int32_t smoothingReset;  // 1: the DxO-face and AE-settle rings clear in video
  int16_t irHoldCounter;
  int16_t windowWord;  // upper live-view window bound of the last frame
  uint16_t irRef[2];   // IR and IR white reading of the last frame
  // Stop record.
  int16_t stopEv[3];  // main, short, long
  uint8_t stopValid;
  // Convergence-speed control.
  int32_t convMode;
  int32_t convTimer;
  int32_t convCounter;
  SSubjectInfo convFaces[2];
  int16_t convMeanFaceDeltaEv;
  int16_t convLastEvCompensation;
  // Touch references of the brightness-change test.
  int16_t touchReference;
  int16_t touchSum;
};

// Members of the state block, padded by Reserved bytes to its size.
template <size_t Reserved>
struct SStateLayout : SStateIds {
  EId m_eId;
  int32_t m_initialCounter;
  // Live-view flags: first frame, frame counter (saturates at 20), second
  // counter, EXIF-lux hold counter, fast-AE done.
  uint8_t m_firstFrame;
  uint8_t m_liveFrameCount;
  uint8_t m_liveFrameCount2;
  uint8_t m_luxHoldCounter;
  uint8_t m_fastAeDone;
  CMetering m_metering;
  // Pending: the metering state (front metering); its bytes are part of the
  // reserve until then.
  SFrameBuffers m_main;  // set A
  SStateValues m_values;
  SFrameBuffers m_shortSet;  // set B, real-time-HDR short exposure
  SFrameBuffers m_longSet;   // set C, real-time-HDR long exposure
  SStateRings m_rings;
  SLiveWords m_live;
  uint8_t m_reserved[Reserved];
};

// AE state of the one sensor (13,352 bytes).
class CState : public CStateBlock<SStateLayout, 13352> {};
static_assert(sizeof(CState) == CState::kSize);

}  // namespace QvAe

// The one context block the library takes from the host's buffer.
struct SAeSensorBlock {
  QvAe::CState state;
  SAeParamArea param;
  SAeSceneArea scene;
};
static_assert(sizeof(SAeSensorBlock) == 16712);
static_assert(offsetof(SAeSensorBlock, param) == 13352);
static_assert(offsetof(SAeSensorBlock, param.entry) == 13592);
static_assert(offsetof(SAeSensorBlock, scene) == 15880);
