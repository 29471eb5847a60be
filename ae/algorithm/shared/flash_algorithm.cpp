// Flash-algorithm services both AE libraries run the same way on their own
// layouts: the pre-flash condition, the no-flash patch plane, the cluster
// luminances and the flicker-safe main-flash pairs.
#include <cstring>

#include "ae_core/flash_core.h"
#include "flash_binding.h"

namespace QvAe {

const SAeSceneArea* s_psFlashScene = nullptr;
const SExposureProperty* s_psFlashExposure = nullptr;
SAeDebugInfo* s_psFlashDebug = nullptr;

SFlashCondition CFlashAlgorithm::GetPreFlashCondition() const {
  SFlashCondition c{};
  c.intensity = FlashScalar(1);
  return c;
}

void CFlashAlgorithm::SetNonFlashStatistics(const uint16_t* y) {
  if (y != nullptr) std::memcpy(m_noFlashY, y, sizeof m_noFlashY);
}

uint32_t CFlashAlgorithm::getSpotClusterY(const uint16_t* y, int32_t k) { return Flash::SpotClusterY(y, k); }
uint32_t CFlashAlgorithm::getMultiClusterY(const uint16_t* y, int32_t k) { return Flash::MultiClusterY(y, k); }

void CFlashAlgorithm::calcExposureReduceFlicker(SFlashCondition* c) const {
  if (c == nullptr || s_psFlashScene == nullptr || s_psFlashExposure == nullptr) return;
  const int32_t mode = s_psFlashExposure->flickerMode;
  if (mode != 1 && mode != 2) return;
  const SS16Table& t = mode == 1 ? s_psFlashScene->flicker50 : s_psFlashScene->flicker60;
  Flash::StepToFlickerSafe(t.data, t.count, &c->tv, &c->sv);
  Flash::StepToFlickerSafe(t.data, t.count, &c->tv2, &c->sv2);
}

}  // namespace QvAe
