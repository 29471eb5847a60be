// Front flash: the pre-flash cluster search and the main-flash condition
// from the short and long proper EVs with a lift by the scene Bv.
#include "ae_core/curve.h"
#include "ae_core/flash_core.h"
#include "exposure_access.h"

namespace QvAe {

namespace {

// Main-flash lift b by the main exposure's Bv.
constexpr Curve::SPoint kMainFlashLift[] = {{-1280, 38}, {-1152, 115}, {-972, 140}, {-768, 192}, {-460, 115},
                                            {-128, 38},  {768, 38},    {1024, 38},  {1152, 0}};

// A held target stays while capture timer 3 runs below this and the new
// target stays within kTargetHold of it.
constexpr uint32_t kTargetTimer = 7000;
constexpr int32_t kTargetHold = 75;

constexpr int32_t kMeteringSpotMode = 1;

}  // namespace

void CFlashAlgorithm::UpdateParameter() {
  s_psFlashScene = Exp::Scene();
  s_psFlashExposure = Api::ExposureProp();
  s_psFlashDebug = Api::Debug();
}

void CFlashAlgorithm::GetMaxCluster(const uint16_t* pre, int32_t mode, SFlashStatisticsInfo* info) const {
  if (pre == nullptr || info == nullptr) return;
  const bool spot = mode == kMeteringSpotMode;
  const int32_t first = spot ? 119 : 51, span = spot ? 2 : 10;
  info->noFlashClusterY = info->preFlashClusterY = 0;
  for (int32_t i = 0; i < span; ++i) {
    for (int32_t j = 0; j < span; ++j) {
      const int32_t k = first + i + Flash::kPatchColumns * j;
      const int32_t c = static_cast<int32_t>(spot ? getSpotClusterY(pre, k) : getMultiClusterY(pre, k));
      const int32_t r = static_cast<int32_t>(spot ? getSpotClusterY(m_noFlashY, k) : getMultiClusterY(m_noFlashY, k));
      // Gains compare with the kept cluster's gain (its luminance alone would
      // let a dim early cluster block a brighter one); an equal gain never
      // replaces an earlier cluster.
      if ((c > r ? c - r : 0) > info->preFlashClusterY - info->noFlashClusterY) {
        info->preFlashClusterY = static_cast<uint16_t>(c);
        info->bestCluster = static_cast<int16_t>(k);
        info->noFlashClusterY = static_cast<uint16_t>(r);
      }
    }
  }
}

SFlashCondition CFlashAlgorithm::GetMainFlashExpousreFactors(const SExposureFactors*, const SExposureFactors*,
                                                             SFlashStatisticsInfo*, int16_t, int16_t, uint16_t,
                                                             int32_t) const {
  SFlashCondition c{};
  CState* st = Api::StateOf();
  if (st == nullptr) return c;
  SStateValues* v = &st->m_values;
  const SLiveWords& lw = st->m_live;
  const SMeteringProperty* mp = Api::MeteringProp();
  const bool rtHdr = mp && mp->rtHdrThisFrame == 1;
  if (rtHdr && s_psFlashDebug) {
    s_psFlashDebug->rtHdrFlashDelta = 0;
    s_psFlashDebug->rtHdrFlashWord = 0;
  }
  SExposureWords& w = v->exposureWords;
  const int16_t properEv = v->rawEv;
  const int16_t bv = static_cast<int16_t>(properEv - 1280);
  const int32_t b = Curve::Interpolate(bv, kMainFlashLift);
  if (s_psFlashDebug) {
    s_psFlashDebug->mainFlashShortProperEv = lw.shortProperEv;
    s_psFlashDebug->mainFlashLift = static_cast<int16_t>(b);
  }
  const int16_t t = static_cast<int16_t>(lw.shortProperEv + b);
  int16_t target, target2, proper;
  const int32_t step = int32_t{t} - w.mainFlashTarget;
  if (v->captureTimer[2] >= kTargetTimer || step > kTargetHold || step < -kTargetHold) {
    target = t;
    target2 = static_cast<int16_t>(lw.longProperEv + b);
    proper = properEv;
  } else {
    target = target2 = w.mainFlashTarget;
    proper = w.mainFlashProper;
  }
  c.targetEv = target;
  c.targetEv2 = target2;
  c.properEv = proper;
  c.properBv = static_cast<int16_t>(proper - 1280);
  w.mainFlashTarget = target;
  w.mainFlashProper = proper;

  CExposure x[3]{};
  for (CExposure& e : x) {
    e.SetTargetEv(target);
    e.SetProperEv(proper);
  }
  if (rtHdr) {
    x[0].CalcHdrFlashExposureFactors(&x[1], &x[2]);
    c.tv = x[0].m_factors.rtHdrShort.tv;
    c.sv = x[0].m_factors.rtHdrShort.sv;
    c.tv2 = x[0].m_factors.rtHdrLong.tv;
    c.sv2 = x[0].m_factors.rtHdrLong.sv;
  } else {
    x[0].CalcFlashExposureFactors();
    c.tv = c.tv2 = x[0].m_factors.tv;
    c.sv = c.sv2 = x[0].m_factors.sv;
  }
  // A bright scene the pre-flash barely lifts keeps a flicker-safe shutter.
  const int32_t nfBv = v->exposure[CExposure::kNoFlash].m_factors.bv;
  const int32_t pfBv = v->exposure[CExposure::kPreFlash].m_factors.bv;
  if (nfBv >= -255 && pfBv - nfBv <= 767) calcExposureReduceFlicker(&c);
  return c;
}

SFlashCondition CMetering::GetMainFlashExposureFactors(const SExposureFactors* noFlash,
                                                       const SExposureFactors* preFlash, SFlashStatisticsInfo* info,
                                                       int16_t a, int16_t b) {
  if (SAeDebugInfo* d = Api::Debug(); d && noFlash) d->noFlashProperBv = noFlash->bv;
  const SMeteringProperty* mp = Api::MeteringProp();
  return m_flash.GetMainFlashExpousreFactors(noFlash, preFlash, info, a, b, 0, mp ? mp->meteringMode : 0);
}

}  // namespace QvAe
