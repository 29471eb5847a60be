// Neutral metering until the meterings are built: every frame is on target.
#include "metering.h"

namespace QvAe {

// Pending: metering dispatcher (cached current-sensor pointers).
void CMetering::UpdateParameter() {}

// Pending: metering dispatcher (delta EV of the metering mode); zero delta.
int16_t CMetering::GetDeltaEv(short) { return 0; }

// Pending: metering dispatcher (target luminance curves).
int16_t CMetering::getTargetLuminance(short) { return 0; }

// Pending: base metering per mode (delta EV of each mode).
int16_t CMetering::getDeltaEvForCenterWeighted(CMetering*, SAeEntry*, short) { return 0; }
int16_t CMetering::getDeltaEvForSpot(CMetering*, SAeEntry*, short) { return 0; }
int16_t CMetering::getDeltaEvForAverage(CMetering*, SAeEntry*, short) { return 0; }
int16_t CMetering::getDeltaEvForVideo(CMetering*, SAeEntry*, short) { return 0; }
int16_t CMetering::getDeltaEvForManualMode(CMetering*, SAeEntry*, short) { return 0; }
int16_t CMetering::getDeltaEvForRtHdr(CMetering*, SAeEntry*, short) { return 0; }
int16_t CMetering::getAiTargetLuminanceDeltaEv(CMetering*, SAeEntry*, short) { return 0; }

// Pending: metering dispatcher (gamma contrast); neutral factor.
int16_t CMetering::getGammaContrast(SAeEntry*, uint16_t) { return 256; }

// Pending: metering dispatcher (face and white-balance geometry).
void CMetering::SetOrrinMetaInfo(SAeEntry*) {}

// Pending: real-time HDR metering (short and long delta EV).
uint32_t CMetering::GetRtHdrDeltaEv(short, short, bool) { return 0; }

// Pending: metering dispatcher (stop-state luminances).
int16_t CMetering::GetDeltaEvStopState(short) { return 0; }

// Pending: metering dispatcher (panorama delta EV).
int16_t CMetering::GetDeltaEvPanorama(short) { return 0; }

// Pending: flash algorithm (no-flash statistics, pre-flash condition, clusters,
// main-flash factors).
void CMetering::SetNonFlashEntry() {}
SFlashCondition CMetering::GetPreFlashCondition() { return SFlashCondition{}; }
void CMetering::FindPreFlashMaxCluster(SFlashStatisticsInfo*) {}
SFlashCondition CMetering::GetMainFlashExposureFactors(const SExposureFactors*,
                                                       const SExposureFactors*,
                                                       SFlashStatisticsInfo*) {
  return SFlashCondition{};
}

}  // namespace QvAe
