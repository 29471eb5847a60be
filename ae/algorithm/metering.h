// The metering as the AE framework sees it: one object inside each sensor's
// state block that answers the frame's delta EV (measured log2 luminance minus
// the target, positive when the frame is too bright) and serves the stop,
// real-time HDR and flash steps. Compiled against the library's own layout
// headers (rear or front).
#pragma once

#include <cstdint>

#include "ae_records.h"

namespace QvAe {

struct SFlashStatisticsInfo;

class CMetering {
 public:
  // Working room of the metering algorithms (CAlgorithm, then
  // CFlashAlgorithm); the state block keeps its size around it.
  static constexpr uint32_t kWorkingSize = 12288;

  // Rebinds the cached current-sensor pointers of the metering.
  static void UpdateParameter();

  int16_t GetDeltaEv(short lv);
  int16_t getTargetLuminance(short lv);

  // Per metering mode (EMeteringMode order 0..5) and the real-time HDR frames.
  static int16_t getDeltaEvForCenterWeighted(CMetering* metering, SAeEntry* entry, short target);
  static int16_t getDeltaEvForSpot(CMetering* metering, SAeEntry* entry, short target);
  static int16_t getDeltaEvForAverage(CMetering* metering, SAeEntry* entry, short target);
  static int16_t getDeltaEvForVideo(CMetering* metering, SAeEntry* entry, short target);
  static int16_t getDeltaEvForManualMode(CMetering* metering, SAeEntry* entry, short target);
  static int16_t getDeltaEvForRtHdr(CMetering* metering, SAeEntry* entry, short target);
  static int16_t getAiTargetLuminanceDeltaEv(CMetering* metering, SAeEntry* entry, short target);

  int16_t getGammaContrast(SAeEntry* entry, uint16_t zoom);
  void SetOrrinMetaInfo(SAeEntry* entry);
  // Long delta EV in the upper 16 bits, short in the lower 16.
  uint32_t GetRtHdrDeltaEv(short shortLv, short longLv, bool fast);
  int16_t GetDeltaEvStopState(short lv);
  int16_t GetDeltaEvPanorama(short lv);

  void SetNonFlashEntry();
  SFlashCondition GetPreFlashCondition();
  void FindPreFlashMaxCluster(SFlashStatisticsInfo* statistics);
  SFlashCondition GetMainFlashExposureFactors(const SExposureFactors* noFlash,
                                              const SExposureFactors* preFlash,
                                              SFlashStatisticsInfo* statistics);

  // Target luminance of the last GetDeltaEv (log2, 1/256 EV).
  int16_t m_targetLuminance;
  uint8_t m_working[kWorkingSize];
};

}  // namespace QvAe
