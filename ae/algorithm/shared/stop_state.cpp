// The stop-state refresh of the metering, the same in both AE libraries: the
// stop-state average (and touch) luminance of the frame in front of the
// stop, by the metering mode or the real-time-HDR weighting.
#include "ae_framework.h"
#include "metering_binding.h"

namespace QvAe {

namespace {

// Property switches the refresh reads.
constexpr int kKeepHostBvSwitch = 1;
constexpr int kTouchAeSwitch = 6;
// Need-LLS code of the live-view factors under which a flash stop meters
// centre-weighted.
constexpr int32_t kLowLightFlashCode = 16;

}  // namespace

// The EV itself is not changed, so the result is 0.
int16_t CMetering::GetDeltaEvStopState(int16_t lv) {
  using Algorithm::m_psMeteringProperty;
  using Algorithm::m_psState;
  SAeEntry* entry = Metering::s_psAeEntry;
  if (entry == nullptr || m_psMeteringProperty == nullptr || m_psState == nullptr) return 0;
  const SMeteringProperty& mp = *m_psMeteringProperty;
  if (mp.switches[kKeepHostBvSwitch] == 0) entry->bv = lv;
  if (CParamKeeper* pk = CParamKeeper::GetInstance()) pk->GetAeEntryRtHdrInternal(12, 64, 48);
  int32_t mode = mp.meteringMode;
  bool weighted = false;
  if (mp.rtHdrMode != 0) {
    const SStateValues& v = m_psState->m_values;
    const bool lowLightFlash = v.exposure[0].m_factors.lowLightMode == kLowLightFlashCode && v.flashState != kFlashIdle;
    mode = lowLightFlash ? 0 : 2;
    weighted = !lowLightFlash;
  }
  m_algorithm.GetAvgLuminanceStopState(entry, weighted, mode);
  if (mp.switches[kTouchAeSwitch] != 0) m_algorithm.GetTouchAvgLuminanceStopState(entry);
  return 0;
}

}  // namespace QvAe
