// The stop-state averages and the real-time-HDR short and long meterings of
// the front metering. Each is neutral until they exist.
#include "metering_internal.h"

namespace QvAe {

// Pending: front metering III (stop-state average and touch luminances).
int16_t CMetering::GetDeltaEvStopState(int16_t) { return 0; }
void CAlgorithm::GetAvgLuminanceStopState(const SAeEntry*, bool, int32_t) {}
void CAlgorithm::GetTouchAvgLuminanceStopState(const SAeEntry*) {}

// Pending: front metering III (real-time-HDR short-exposure histogram delta
// with its face term, long-exposure delta from the dark grid cells).
void CAlgorithm::dataPreparationRtHdrShortHisgoram(const SAeEntry*, uint16_t, bool, bool) {}
void CAlgorithm::dataPreparationRtHdrLogHistogram() {}
int16_t CAlgorithm::GetDelatEvRtHdrShortHistogram(const SAeEntry*, int16_t, bool, bool) { return 0; }
int16_t CAlgorithm::GetDelatEvRtHdrFaceAe(const SAeEntry*, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::getRtHdrFaceLuminance(const SAeEntry*, const SSubjectInfo*, int16_t) { return 0; }
int16_t CAlgorithm::GetDelatEvRtHdrPatchLongDeltaEv(const SAeEntry*, int16_t) { return 0; }
int16_t CAlgorithm::findMaxHistogramBin(uint32_t, uint16_t) { return 0; }
void CAlgorithm::getHdrRatio() {}
int16_t CAlgorithm::GetThirdAppSaturationEv() { return 0; }
void CAlgorithm::rtHdrWbCombineHistogram(uint32_t*, uint32_t*, int16_t) {}
void CAlgorithm::dataPreparationRtHdrLongHisgoram(const SAeEntry*, uint16_t) {}
void CAlgorithm::dataPreparationRtHdrExpHistogram() {}
int16_t CAlgorithm::findMinHistogramBin(uint32_t) { return 0; }
int16_t CAlgorithm::GetDelatEvRtHdrLongHistogram(const SAeEntry*, int16_t, bool) { return 0; }
int16_t CAlgorithm::GetDelatEvRtHdrVideoLongHistogram(const SAeEntry*, int16_t, bool) { return 0; }

}  // namespace QvAe
