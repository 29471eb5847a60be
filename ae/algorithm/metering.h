// The metering of the rear AE library as the framework sees it: the delta EV
// of each live-view frame by metering mode with the target luminance, and the
// stop-state, panorama, real-time HDR and flash entries.
#pragma once

#include <cstdint>

#include "ae_core/flash_core.h"
#include "ae_core/frame_buffer.h"
#include "ae_records.h"
#include "algorithm.h"
#include "hdr_state.h"

namespace QvAe {

struct SFlashStatisticsInfo;

// Flash algorithm state, after the metering working state.
class CFlashAlgorithm {
 public:
  // Binds the current sensor's scene area and exposure property.
  void UpdateParameter();

  // Condition of the pre-flash: the pre-flash intensity, all else 0.
  SFlashCondition GetPreFlashCondition() const;
  // Keeps the patch Y plane of the no-flash frame.
  void SetNonFlashStatistics(const uint16_t* y);
  // Cluster luminances around patch k of a 16 x 16 Y plane.
  static uint32_t getSpotClusterY(const uint16_t* y, int32_t k);
  static uint32_t getMultiClusterY(const uint16_t* y, int32_t k);
  // The cluster the pre-flash brightened most, the flash gains over all
  // clusters and the largest pre-flash cross value, into info.
  void GetMaxCluster(const uint16_t* y, int32_t mode, SFlashStatisticsInfo* info) const;
  // Both pairs of the condition moved to the flicker-safe Tv of the
  // flicker mode (50 Hz or 60 Hz; other modes leave them).
  void calcExposureReduceFlicker(SFlashCondition* condition) const;
  // Main-flash condition for the linear target luminance: the flash
  // contribution blended from the frame and the best cluster, the equation
  // solved for Sv and Tv, the target EV, then the program's final Tv/Sv.
  SFlashCondition GetMainFlashExpousreFactors(const SExposureFactors* nf, const SExposureFactors* pf,
                                              const SFlashStatisticsInfo* info, uint16_t target,
                                              int32_t mode) const;
  // Intensity control of a main flash on a near subject: 0 full intensity,
  // 1 or 2 a lowered intensity with the target scaled down, into eq. A
  // decision is reused while the capture-info flash counter runs and the
  // pre-flash EV stays within 75 of the one it was made at.
  int32_t isFlashIntensityControl(Flash::SFlashEquation* eq, const SExposureFactors* nf,
                                  const SExposureFactors* pf, int32_t j, int32_t r, int32_t target) const;
  // Main-flash target changes: a lift for the tone mapping of a uniform
  // flash-lit scene (0..179), and a lift from the cluster spreads and the
  // pre-flash gain.
  int16_t GetTargetChangeForTmo(const SExposureFactors* nf, const SExposureFactors* pf,
                                const SFlashStatisticsInfo* info) const;
  int16_t FlashAlgoritm_GetTargetChange(const SExposureFactors* nf, const SExposureFactors* pf,
                                        const SFlashStatisticsInfo* info) const;
  // The condition's Tv and Sv from scene 0's flash programs at its target EV
  // (manual exposure: the manual pair), flicker-safe in a bright scene.
  SFlashCondition GetMainExpousreFactors(SFlashCondition condition) const;

  uint16_t m_noFlashY[256];
};

// Words of the sensor's AE state that the metering keeps and the framework
// reads: rings and per-frame values of the dispatcher and the averages.
struct SMeteringStateWords {
  CFrameBuffer<bool, 30> faceRing;  // a big first face, per frame
  CFrameBuffer<bool, 10> moonRing;  // the moon detected, per frame
  int16_t gammaContrast;  // 256..320
  uint16_t stablePatchCount;  // 0..256
  int16_t touchAverageLuminance;
  uint8_t previousConverged;  // live-view converged flag of the previous frame
  uint8_t llMultiFrame[2];
  uint8_t lowLightFlag;
  uint8_t rtHdrThisFrame;
  uint8_t hdrAutoThisFrame;
  uint8_t colourChartWord;
  // Backlit: the last compensation (read by the next detection), the last
  // five smart-auto decisions and the newest one.
  int16_t lastBacklitCompensation;
  CFrameBuffer<bool, 5> smartAutoRing;
  uint8_t smartAutoBacklit;
  SHdrStateWords hdr;
  // Face and histogram terms: filtered first- and second-face terms, the
  // blended face term, the last face term and the copy a capture holds, the
  // primary face's log Y, the filtered histogram term, the backlit-face flag.
  int16_t filteredFirstFace;
  int16_t filteredSecondFace;
  int16_t blendedFace;
  int16_t lastFace;
  int16_t heldFace;
  int16_t faceLogY;
  int16_t filteredHistogram;
  uint8_t backlitFace;
};

class CMetering {
 public:
  using ModeFunc = int16_t (*)(CMetering* metering, const SAeEntry* entry, int16_t target);

  void UpdateParameter();
  int16_t GetDeltaEv(int16_t lv);
  int16_t getTargetLuminance(int16_t lv);

  static int16_t getDeltaEvForCenterWeighted(CMetering* metering, const SAeEntry* entry,
                                             int16_t target);
  static int16_t getDeltaEvForSpot(CMetering* metering, const SAeEntry* entry, int16_t target);
  static int16_t getDeltaEvForAverage(CMetering* metering, const SAeEntry* entry, int16_t target);
  static int16_t getDeltaEvForVideo(CMetering* metering, const SAeEntry* entry, int16_t target);
  static int16_t getDeltaEvForManualMode(CMetering* metering, const SAeEntry* entry,
                                         int16_t target);
  static int16_t getDeltaEvForRtHdr(CMetering* metering, const SAeEntry* entry, int16_t target);
  static int16_t getAiTargetLuminanceDeltaEv(CMetering* metering, const SAeEntry* entry,
                                             int16_t target);

  int16_t getGammaContrast(const SAeEntry* entry, uint16_t zoom);
  void SetOrrinMetaInfo(const SAeEntry* entry);
  uint32_t GetRtHdrDeltaEv(int16_t shortLv, int16_t longLv, bool fast);
  int16_t GetDeltaEvStopState(int16_t lv);
  int16_t GetDeltaEvPanorama(int16_t lv);

  void SetNonFlashEntry();
  SFlashCondition GetPreFlashCondition() const;
  void FindPreFlashMaxCluster(SFlashStatisticsInfo* info) const;
  SFlashCondition GetMainFlashExposureFactors(const SExposureFactors* noFlash,
                                              const SExposureFactors* preFlash,
                                              const SFlashStatisticsInfo* statistics);

  static const ModeFunc m_modeTable[6];

  CAlgorithm m_algorithm;
  CFlashAlgorithm m_flash;
  int16_t m_targetLuminance;  // target of the last GetDeltaEv (log2, 1/256 EV)
  SMeteringStateWords m_words;
};

}  // namespace QvAe
