// The metering's answers to the state machine and the context. Each is
// neutral until the front metering exists.
#include "ae_framework.h"

namespace QvAe {

// Pending: front metering (per-mode EV, real-time-HDR deltas, stop-state
// averages and the two luminance words).
int16_t CMetering::GetDeltaEv(int16_t) { return 0; }
int32_t CMetering::GetRtHdrDeltaEv(int16_t, int16_t, bool) { return 0; }
int16_t CMetering::GetDeltaEvStopState(int16_t) { return 0; }
uint16_t CMetering::AverageLuminance() const { return 0; }
uint16_t CMetering::AverageLuminanceStopState() const { return 0; }

}  // namespace QvAe
