// Flash algorithm: the pre-flash condition, the no-flash patch plane, the
// cluster the pre-flash brightened most and the flicker-safe main-flash
// exposure.
#include <cstring>

#include "ae_access.h"
#include "ae_core/curve.h"
#include "ae_core/flash_core.h"
#include "metering.h"

namespace QvAe {

namespace {

// Current sensor's records, bound by CFlashAlgorithm::UpdateParameter.
const SAeSceneArea* s_psFlashScene = nullptr;
const SExposureProperty* s_psFlashExposure = nullptr;
SAeDebugInfo* s_psFlashDebug = nullptr;

constexpr int16_t kNoGain = 32512;

// Flash scalar k of the scene area (0 without one).
int16_t FlashScalar(int k) { return s_psFlashScene ? s_psFlashScene->decision[k] : 0; }

}  // namespace

void CFlashAlgorithm::UpdateParameter() {
  s_psFlashScene = Access::Scene();
  CParamKeeper* pk = CParamKeeper::GetInstance();
  s_psFlashExposure = pk ? pk->GetExposureProperty(kCurrent) : nullptr;
  CContext* c = CContext::GetInstance();
  s_psFlashDebug = c ? c->CurrentDebugInfo() : nullptr;
}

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

void CFlashAlgorithm::GetMaxCluster(const uint16_t* y, int32_t mode, SFlashStatisticsInfo* info) const {
  if (y == nullptr || info == nullptr) return;
  const CState* st = CContext::GetInstance() ? CContext::GetInstance()->Current() : nullptr;
  const int32_t diff = st ? st->m_values.exposure[CExposure::kPreFlash].m_factors.ev -
                                st->m_values.exposure[CExposure::kNoFlash].m_factors.ev
                          : 0;
  // Spot metering compares the four centre crosses, the others the 10 x 10
  // inner multi clusters.
  const bool spot = mode == kMeteringSpot;
  const int32_t first = spot ? 119 : 51, span = spot ? 2 : 10;
  info->noFlashClusterY = info->preFlashClusterY = 0;
  int32_t maxGain = -kNoGain, minGain = kNoGain;
  uint32_t maxCross = 0;
  for (int32_t j = 0; j < span; ++j) {
    for (int32_t i = 0; i < span; ++i) {
      const int32_t k = first + i + Flash::kPatchColumns * j;
      const uint32_t g = spot ? Flash::SpotClusterY(y, k) : Flash::MultiClusterY(y, k);
      const uint32_t h = spot ? Flash::SpotClusterY(m_noFlashY, k) : Flash::MultiClusterY(m_noFlashY, k);
      const uint32_t cross = Flash::SpotClusterY(y, k);
      const int32_t gain = static_cast<int32_t>(g) - static_cast<int32_t>(h);
      if ((gain > 0 ? gain : 0) > info->preFlashClusterY - info->noFlashClusterY) {
        info->preFlashClusterY = static_cast<uint16_t>(g);
        info->noFlashClusterY = static_cast<uint16_t>(h);
        info->bestCluster = static_cast<int16_t>(k);
        info->bestCrossY = static_cast<int16_t>(cross);
      }
      const int32_t v = diff + Curve::LogY(g) - Curve::LogY(h);
      maxGain = v > maxGain ? v : maxGain;
      minGain = v < minGain ? v : minGain;
      maxCross = cross > maxCross ? cross : maxCross;
    }
  }
  info->maxFlashGain = static_cast<int16_t>(maxGain);
  info->minFlashGain = static_cast<int16_t>(minGain);
  info->logMaxCrossY = static_cast<int16_t>(Curve::LogY(maxCross));
  if (s_psFlashDebug) {
    s_psFlashDebug->flashGainMax = info->maxFlashGain;
    s_psFlashDebug->flashGainMin = info->minFlashGain;
    s_psFlashDebug->flashLogMaxCross = info->logMaxCrossY;
  }
}

void CAlgorithm::GetFlashStatisticsInfo(SFlashStatisticsInfo* info) const {
  if (info == nullptr) return;
  const int16_t first[9] = {m_centreLogRG, m_centreLogBG, m_class6LogRG, m_class6LogBG, m_centreLogY,
                            m_class6LogY,  m_class6DevRG, m_class6DevBG, m_class6DevY};
  const int16_t second[9] = {m_darkWindowMin,  m_class6MinLogY, m_class6MaxLogY, m_class6MinLogRG, m_class6MaxLogRG,
                             m_filtMinLogY,    m_filtMaxLogY,   m_filtMinLogRG,  m_filtMaxLogRG};
  std::memcpy(info->colourRun, first, sizeof first);
  std::memcpy(info->extremesRun, second, sizeof second);
}

void CFlashAlgorithm::calcExposureReduceFlicker(SFlashCondition* c) const {
  if (c == nullptr || s_psFlashScene == nullptr || s_psFlashExposure == nullptr) return;
  const int32_t mode = s_psFlashExposure->flickerMode;
  if (mode != 1 && mode != 2) return;
  const SS16Table& t = mode == 1 ? s_psFlashScene->flicker50 : s_psFlashScene->flicker60;
  Flash::StepToFlickerSafe(t.data, t.count, &c->tv, &c->sv);
  Flash::StepToFlickerSafe(t.data, t.count, &c->tv2, &c->sv2);
}

}  // namespace QvAe
