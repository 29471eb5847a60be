// Entries of the metering both AE libraries run the same way: the stop-state
// refresh, the no-flash latch, the pre-flash condition and the pre-flash
// cluster search, on the current internal statistics.
#include "ae_framework.h"
#include "metering_binding.h"

namespace QvAe {

namespace {

const SInternalStats* Stats() {
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk ? pk->GetInternalStats() : nullptr;
}

// Property switches the stop-state refresh reads.
constexpr int kSwitchKeepHostBv = 1;
constexpr int kSwitchTouchAe = 6;
// Need-LLS code of the live-view factors under which a flash stop meters
// centre-weighted.
constexpr int32_t kLowLightFlashCode = 16;

}  // namespace

// Refreshes the stop-state average (and touch) luminance from the frame in
// front of the stop; the EV itself is not changed, so the result is 0.
int16_t CMetering::GetDeltaEvStopState(int16_t lv) {
  using namespace Algorithm;
  SAeEntry* entry = Metering::s_psAeEntry;
  if (entry == nullptr || m_psMeteringProperty == nullptr || m_psState == nullptr) return 0;
  const SMeteringProperty& mp = *m_psMeteringProperty;
  if (mp.switches[kSwitchKeepHostBv] == 0) entry->bv = lv;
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
  if (mp.switches[kSwitchTouchAe] != 0) m_algorithm.GetTouchAvgLuminanceStopState(entry);
  return 0;
}

void CMetering::SetNonFlashEntry() {
  if (const SInternalStats* s = Stats()) m_flash.SetNonFlashStatistics(s->y);
}

SFlashCondition CMetering::GetPreFlashCondition() const { return m_flash.GetPreFlashCondition(); }

void CMetering::FindPreFlashMaxCluster(SFlashStatisticsInfo* info) const {
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  const SMeteringProperty* mp = pk ? pk->GetMeteringProperty() : nullptr;
  const SInternalStats* s = Stats();
  if (s && mp) m_flash.GetMaxCluster(s->y, mp->meteringMode, info);
}

}  // namespace QvAe
