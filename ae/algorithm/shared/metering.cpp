// Flash entries of the metering both AE libraries run the same way: the
// no-flash latch, the pre-flash condition and the pre-flash cluster search,
// on the current internal statistics.
#include "ae_framework.h"

namespace QvAe {

namespace {

const SInternalStats* Stats() {
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk ? pk->GetInternalStats() : nullptr;
}

}  // namespace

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
