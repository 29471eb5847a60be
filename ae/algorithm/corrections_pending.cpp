// Metering terms whose capabilities are not built yet: each exists with its
// final signature and contributes nothing.
#include "algorithm_internal.h"

namespace QvAe {

// Pending: real-time HDR metering (its backlit compensation).
int16_t CAlgorithm::backlitCompensationForRtHdr(const int16_t*, const uint32_t*) { return 0; }

// Pending: HDR auto and dynamic-range compression terms.
int16_t CAlgorithm::GetDeltaEvRgbHistHdrAuto(const SAeEntry*, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::GetPanoramaDrcStr(int16_t) { return 0; }

// Pending: real-time HDR metering.
int16_t CAlgorithm::GetDeltaEvRtHdrAverage(const SAeEntry*, int16_t) { return 0; }
int16_t CAlgorithm::GetDelatEvRtHdrShortHistogram(const SAeEntry*, int16_t, bool, bool) { return 0; }
int16_t CAlgorithm::GetDelatEvRtHdrPatchLongDeltaEv(const SAeEntry*, int16_t) { return 0; }

// Pending: flash algorithm (its state and pointer refresh).
void CFlashAlgorithm::UpdateParameter() {}

}  // namespace QvAe
