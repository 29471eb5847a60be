// Per-sensor blocks of the rear AE library, carved out of the host's work
// buffer: state block, parameter area, scene area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_records.h"
#include "ae_tuning.h"
#include "shared/state_ids.h"
#include "frame_buffers.h"
#include "algorithm/metering.h"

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
  uint16_t noFlashY;         // linear, latched at flash state 1
  uint16_t noFlashClusterY;  // best cluster in the no-flash plane
  uint16_t preFlashY;        // linear, latched at flash state 2
  uint16_t preFlashClusterY;
  int32_t normPreFlashY;  // pre-flash values at the no-flash exposure
  int32_t normPreFlashClusterY;
  int16_t bestCluster;  // reference patch of the best cluster
  uint8_t mainFlashWait;
  uint8_t spare19;
  // Centre-class mean log R/G, B/G; class-6 mean log R/G, B/G; centre-class
  // and class-6 mean log Y; class-6 deviations of log R/G, B/G and Y.
  int16_t colourRun[9];
  int16_t bestCrossY;  // pre-flash cross value at the best cluster
  int16_t minFlashGain, maxFlashGain;
  int16_t unwritten44;  // no step writes it
  int16_t logMaxCrossY;
  // Dark-window minimum; class-6 min and max log Y and log R/G; filtered min
  // and max log Y and log R/G.
  int16_t extremesRun[9];
};
static_assert(sizeof(SFlashStatisticsInfo) == 68);
static_assert(offsetof(SFlashStatisticsInfo, normPreFlashY) == 8);
static_assert(offsetof(SFlashStatisticsInfo, mainFlashWait) == 18);
static_assert(offsetof(SFlashStatisticsInfo, bestCrossY) == 38);
static_assert(offsetof(SFlashStatisticsInfo, extremesRun) == 48);

// Exposure object: one role's target, proper EV, exposure factors and flash
// condition along an EV program of the current scene.
class CExposure {
 public:
  enum eClassType : int32_t { kLiveview = 0, kStill = 1, kPreFlash = 2, kNoFlash = 3 };

  void SetExposureType(int32_t role) {
    m_role = role;
    m_flashCondition = SFlashCondition{};
  }
  void SetEvpIndex(int32_t type) { m_evpType = type; }
  void SetTargetEv(int16_t ev);
  void SetProperEv(int16_t ev);
  void SetProperEvForWb(int16_t ev);
  // Rewrites the program for the exposure mode of sensor s, then takes the
  // factors of the target EV along it.
  void calcExposureFactors(CEvProgram* program, int16_t previousAv, eDualSensor s);
  // The program of the object's table on the current sensor, with the limits.
  SExposureFactors* CalcCurrentExposureFactors();
  // The EV the program of table type reaches for a target and proper EV.
  static int16_t ClipLiveviewEv(int32_t role, int16_t target, int16_t proper, int32_t type);
  // Frame-rate limit: Tv no longer than the frame time of the minimum rate.
  void reduceFpsRange(eDualSensor s);
  // Flicker-safe shutter step, gain making up the difference.
  void reduceFlicker(bool flag, eDualSensor s);
  static void ExternalReduceFlicker(int16_t* tv, int16_t* sv, bool flag);
  static void ExternalSuperNightExpDiagram(int16_t* tv, int16_t* sv);
  static void ExternalSuperNightExpDiagram_Tripod(int16_t* tv, int16_t* sv);
  // Main, short and long factors of the live view and of the still capture;
  // this object is the main one.
  SExposureFactors* CalcRtHdrLiveviewExposureFactors(CExposure* shortExp, CExposure* longExp,
                                                     int32_t type, eDualSensor s);
  SExposureFactors* CalcRtHdrStillExposureFactors(CExposure* shortExp, CExposure* longExp,
                                                  int32_t type, eDualSensor s);
  SExposureFactors* CalcRtHdrDebugExposureFactors(CExposure* shortExp, CExposure* longExp,
                                                  int32_t type);
  void updateShortLongeApexExposure(CExposure* shortExp, CExposure* longExp);
  void calcRoleFactors(CExposure* shortExp, CExposure* longExp, int32_t index, bool live, eDualSensor s);
  SExposureFactors* CalcFlashExposureFactors();
  // Capture flags of the live-view factors.
  void updateIsNeedFlash();
  void updateEvIndicator();
  void updateIsNeedLls(CExposure* longExp);
  void updateIsNeedHdr();
  void updateAfdConverged();
  void updateIsSceneDetectionInfo(CExposure* longExp);
  bool calcIsNeedFlash();
  int32_t calcIsNeedLlsFlag(bool merge1, bool merge2, bool merge4, bool superNight, int32_t unused,
                            bool lumora, CExposure* longExp);
  int32_t calcIsGetNeedLlsFlagForAutoMode(bool m1, bool m2, bool m4, CExposure* longExp);
  bool isSeparateLiveviewAndStill(CExposure* longExp);
  bool isAutoPhotoNightShot(CExposure* longExp);
  bool calcOisMerge1Flag(bool previous);
  bool calcIsTripodForNightMode(bool previous);
  void applyIsNeedHdrSmoothFilter(SExposureFactors* factors);

  int32_t m_role;
  int32_t m_evpType;
  SExposureFactors m_factors;
  SFlashCondition m_flashCondition;
};
static_assert(sizeof(CExposure) == 164);

// Values of a state block that the exported entries read and write.
struct SStateValues {
  CExposure exposure[4];
  CExposure debugExposure[3];  // spare objects of the debug factors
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
  // Live-view control values.
  uint8_t startupFlag;
  uint8_t liveFrameCount;  // saturates at 20
  uint8_t startupCounter;
  uint8_t stopFlag;
  int16_t fastAeSeedEv;
  int16_t stopEv[3];  // main, short, long
  int16_t compInForce;
  int16_t flashEv;
  int16_t manualExpDifference;  // Tv units, taken by the manual program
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

// One real-time HDR exposure set (short or long).
struct SRtHdrSet {
  SFrameBuffers buffers;
  CExposure exposure[2];  // live view, still
  int16_t lastStep;
  int16_t heldRawEv;
  int16_t heldEv;
  int16_t heldEvCopy;
  int16_t curveOffset;  // long set only: the long exposure's curve offset
};

// Histories of the exposure decisions and the metering.
struct SStateRings {
  CFrameBuffer<uint32_t, 10> hdrAutoDetection;  // sHdrAutoDetectionBufferFunc
  CFrameBuffer<int16_t, 8> offsetEv;            // sOffsetEvBufferFunc
  CFrameBuffer<int16_t, 30> motion;
  CFrameBuffer<int16_t, 15> evError;
  CFrameBuffer<bool, 10> fusion;
  CFrameBuffer<bool, 10> motionVote;  // a motion vote per frame
  CFrameBuffer<bool, 3> needFlash;
  CFrameBuffer<uint32_t, 20> sceneDetSmoothing;
  CFrameBuffer<int16_t, 20> tripodLong;
  CFrameBuffer<int16_t, 3> tripodShort;
  CFrameBuffer<int16_t, 5> evIndicator;
  CFrameBuffer<int16_t, 40> panorama;
  CFrameBuffer<bool, 5> decisionBool5;
  CFrameBuffer<bool, 10> decisionBool10;
  CFrameBuffer<bool, 30> decisionBool30;  // big-face ring of the gamma contrast
  CFrameBuffer<int16_t, 8> decisionShort8;  // Av ring of the returned factors
  CFrameBuffer<int16_t, 25> decisionShort25;
  CFrameBuffer<uint16_t, 15> decisionUShort15;
};

// Live-view, flash and capture words of the state machine, the exposure
// decisions and the context's services.
struct SLiveValues {
  uint8_t previousConverged;
  uint8_t fastAeMarker;
  uint8_t luxHoldFlag;
  uint8_t luxHoldCounter;
  int32_t evCompTableFlagCopy;
  int16_t flashLuminanceSnapshot;
  int16_t longOffset;
  int16_t stopHoldEv;
  int16_t noFlashCompSnapshot;
  int16_t roiLuminance;
  int16_t wideTeleRoiDiff;
  int16_t backlightWeight;
  uint8_t hdrByte;
  // Exposure-decision flags.
  uint8_t needFlashHysteresis;
  uint8_t previousNeedHdr;
  uint8_t hdrSmoothing;
  uint8_t hdrHysteresis;
  uint8_t sceneDetSmoothing;
  uint8_t oisMerge1, oisMerge2, oisMerge4;
  uint8_t superNight;
  uint8_t lumora;
  uint8_t nightCountSelector;
  uint8_t tripod;
  uint8_t mfHdr;
  uint8_t flashProgramSelector;
  int16_t switchWord;  // camera-switch word of the frame-buffer reset
  uint8_t neighbourLowLight;  // cleared when the buffers are synchronised from another sensor
  int16_t luminanceWord;  // luminance level of the frame, written by the metering
  // Convergence-speed control.
  int16_t convMode;
  int16_t faceTimeCounter;
  int16_t convFrameCounter[2];
  int16_t faceCompSeen;
  int16_t faceRingMean;
  CFrameBuffer<int16_t, 8> faceRing;
  int16_t zoomHoldCounter;
  int16_t zoomTimeCounter;
  int16_t zoomLastSpeed;
  int32_t sceneDetectionEnable[2];
  // Capture information: three exposure slots, the flash slot
  // (kCaptureInfoFlashSlot), one more slot.
  int32_t captureInfo[5];
  int16_t captureInfoCode;
  int16_t captureIntentEv;
  uint16_t captureZoom;
  // Flicker words.
  int16_t flickerWord[2];
  int16_t previousFlicker;
  // Brightness-change detection.
  int16_t bvPrevious;
  int16_t touchLatchLuminance;
  int16_t touchLatchEv;
  CFrameBuffer<int16_t, 8> bvChangeRing;
  CFrameBuffer<bool, 3> bvChangeFlags;
  CFrameBuffer<int16_t, 3> avRing;
  // Flash results kept by SetFlashInfo.
  int16_t flashInfoA;
  int32_t flashInfoValue;
  int16_t flashInfoEv, flashInfoBv;
  // Main flash: the frame's flash contribution Ln and the pre-flash EV and
  // Bv of the last capture; the intensity-control decision (0, 1, 2) with
  // the pre-flash EV it was made at, reused while the capture-info flash
  // counter runs.
  int32_t flashLn;
  int16_t flashPreEv, flashPreBv;
  int32_t flashIntensityDecision;
  int16_t flashDecisionPreEv;
};

// Capture-info slot that counts how long a flash intensity-control decision
// is reused (8001 = not reused).
inline constexpr int kCaptureInfoFlashSlot = 3;
inline constexpr int32_t kCaptureInfoFlashReset = 8001;

// Members of a state block, padded by Reserved bytes to the block's size.
template <size_t Reserved>
struct SStateLayout : SStateIds {
  EId m_eId;
  int32_t m_initialCounter;
  CMetering m_metering;
  SFrameBuffers m_main;
  // Shared by all sets.
  CFrameBuffer<int16_t, 16> m_nightEv;
  CFrameBuffer<int16_t, 8> m_llHdrRatio;
  CFrameBuffer<int16_t, 16> m_sceneDetRatio;
  SStateValues m_values;
  SRtHdrSet m_short;
  SRtHdrSet m_long;
  SStateRings m_rings;
  SLiveValues m_live;
  uint8_t m_reserved[Reserved];
};

// AE state of one sensor (19,512 bytes).
class CState : public CStateBlock<SStateLayout, 19512> {};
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
