// Areas of the front AE library's one context block, carved out of the
// host's work buffer: the parameter area and the scene area (ae_tuning.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_core/frame_buffer.h"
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

class CEvProgram;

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
  // Low-light capture code handed to the host (its meaning lies there).
  enum eLlsMeta : int32_t {};

  void SetExposureType(int32_t type) {
    m_eType = type;
    m_flashCondition = SFlashCondition{};
  }
  void SetFlashCondition(const SFlashCondition& c) { m_flashCondition = c; }
  void SetTargetEv(int16_t ev);
  void SetProperEv(int16_t ev);
  void SetProperEvForWb(int16_t ev);

  // Rewrites the program for the exposure mode, then takes the factors of
  // the target EV along it.
  void calcExposureFactors(CEvProgram* program, int16_t previousAv);
  // Factors of the live view (types 0, 4 and 5) along program table 0.
  SExposureFactors* CalcLiveviewExposureFactors();
  SExposureFactors* CalcFlashExposureFactors();
  SExposureFactors* CalcHdrFlashExposureFactors(CExposure* shortExp, CExposure* longExp);
  // Main, short and long factors; this object is the main one.
  SExposureFactors* CalcRtHdrLiveviewExposureFactors(CExposure* shortExp, CExposure* longExp);
  SExposureFactors* CalcRtHdrStillExposureFactors(CExposure* shortExp, CExposure* longExp, int32_t type);
  SExposureFactors* CalcRtHdrDebugExposureFactors(CExposure* shortExp, CExposure* longExp, int32_t type);
  void updateShortLongeApexExposure(CExposure* shortExp, CExposure* longExp);
  // The EV the live-view program reaches for a target and proper EV.
  static int16_t ClipLiveviewEv(int32_t type, int16_t target, int16_t proper);
  // Frame-rate limit: Tv no longer than the limit Tv.
  void reduceFpsRange();
  // Flicker-safe shutter step, gain making up the difference.
  void reduceFlicker();
  // Host helpers on a Tv and Sv pair; a null pointer does nothing.
  static void ExternalReduceFlicker(int16_t* tv, int16_t* sv, bool hold);
  static void ExternalSuperNightExpDiagram(int16_t* tv, int16_t* sv);
  static void ExternalSuperNightExpDiagram_Tripod(int16_t* tv, int16_t* sv);

  // Capture flags of the live-view factors.
  bool calcIsNeedFlash();
  void updateIsNeedFlash();
  void updateIsNeedLls(const CExposure& live);
  void updateIsNeedHdr();
  void updateAfdConverged();
  void updateIsSceneDetectionInfo();
  void applyIsNeedHdrSmoothFilter(SExposureFactors* factors);
  eLlsMeta calcIsNeedLlsFlag(bool autoFlash, bool superNight, int32_t unused, bool lowLight) const;
  eLlsMeta calcIsNeedLlsForFlash(eLlsMeta code) const;

  int32_t m_eType;
  SExposureFactors m_factors;
  SFlashCondition m_flashCondition;
};
static_assert(sizeof(CExposure) == 160);

// Library-lifetime decision flags of the capture flags and the main flash.
struct SCaptureFlagBytes {
  uint8_t needFlash;
  uint8_t autoFlash;
  uint8_t superNight;
  uint8_t lowLight;
  uint8_t hdrAuto;
  uint8_t smoothedNeedHdr;
};

// Flash algorithm state: the no-flash patch plane.
class CFlashAlgorithm {
 public:
  void UpdateParameter();
  // Condition of the pre-flash: the pre-flash intensity, all else 0.
  SFlashCondition GetPreFlashCondition() const;
  void SetNonFlashStatistics(const uint16_t* y);
  static uint32_t getSpotClusterY(const uint16_t* y, int32_t k);
  static uint32_t getMultiClusterY(const uint16_t* y, int32_t k);
  // The cluster the pre-flash brightened most, into info.
  void GetMaxCluster(const uint16_t* pre, int32_t mode, SFlashStatisticsInfo* info) const;
  // Both pairs of the condition moved to the flicker-safe Tv.
  void calcExposureReduceFlicker(SFlashCondition* condition) const;
  // Main-flash condition from the short and long proper EVs and the b curve
  // of the main exposure's Bv; the arguments are not used.
  SFlashCondition GetMainFlashExpousreFactors(const SExposureFactors* nf, const SExposureFactors* pf,
                                              SFlashStatisticsInfo* info, int16_t a, int16_t b,
                                              uint16_t target, int32_t mode) const;

  uint16_t m_noFlashY[256];
};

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
  SFlashCondition GetPreFlashCondition() const;
  void FindPreFlashMaxCluster(SFlashStatisticsInfo* info) const;
  SFlashCondition GetMainFlashExposureFactors(const SExposureFactors* noFlash, const SExposureFactors* preFlash,
                                              SFlashStatisticsInfo* info, int16_t a, int16_t b);
  // Measured luminance of the last metering and the stop-state average
  // (log2, 1/256).
  uint16_t AverageLuminance() const;
  uint16_t AverageLuminanceStopState() const;

  CFlashAlgorithm m_flash;
};

// State words the exposure decisions read and keep: the metering's HDR and
// night words and the held main-flash target. The short and long EV words,
// the HDR auto state and the short converged word are the live words
// (SLiveWords); the need-flash and HDR-decision rings are the state's rings
// (SStateRings).
struct SExposureWords {
  int16_t mfHdrOn;
  int16_t llHdrOn;
  uint8_t nightSaturated;
  uint8_t backlitIndication;
  int16_t mainFlashTarget;  // previous main-flash target and proper EV
  int16_t mainFlashProper;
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
  SExposureWords exposureWords;
  CExposure debugExposure[3];  // main, short and long objects of the debug factors
};

// Smoothing rings of the state block (0/1 flags unless named otherwise).
struct SStateRings {
  CFrameBuffer<bool, 5> needFlashRing;
  CFrameBuffer<uint32_t, 10> hdrDecisionRing;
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
