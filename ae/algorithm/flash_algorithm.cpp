// Flash algorithm: the pre-flash condition, the no-flash patch plane, the
// cluster the pre-flash brightened most and the flicker-safe main-flash
// exposure.
#include <algorithm>
#include <climits>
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

namespace {

using Curve::SPoint;

// Blend share E of the best cluster by the cluster-to-frame ratio r.
constexpr SPoint kRatioShareWide[] = {{0, 0},       {614, 0},     {768, 51},    {1024, 61},   {1280, 71},
                                      {1792, 84},   {2048, 92},   {2304, 104},  {3328, 107},  {65535, 115}};
constexpr SPoint kRatioShareSuperWide[] = {{0, 0},     {614, 0},     {768, 51},    {1024, 71},   {1280, 76},
                                           {1792, 89}, {2048, 97},   {2304, 104},  {3328, 107},  {65535, 115}};
// Cross factor of a bright best cluster and the EV blend back to the
// no-flash exposure by the pre-flash gain.
constexpr SPoint kCrossFactor[] = {{3200, 0}, {3500, 15}, {3750, 25}, {3900, 35}};
constexpr SPoint kGainBlend[] = {{20, 256}, {38, 102}, {76, 0}};

// Grid distance of patch k from the centre, squared: columns and rows 0..7
// count from 7, 8..15 from 8, so the central 2 x 2 block is at 0.
int32_t CentreDistance(int32_t k) {
  const int32_t col = k & 15, row = k >> 4;
  const int32_t dc = col >= 8 ? col - 8 : col - 7;
  const int32_t dr = row >= 8 ? row - 8 : row - 7;
  return dc * dc + dr * dr;
}

}  // namespace

SFlashCondition CFlashAlgorithm::GetMainFlashExpousreFactors(const SExposureFactors* nf, const SExposureFactors* pf,
                                                             const SFlashStatisticsInfo* info, uint16_t target,
                                                             int32_t mode) const {
  (void)mode;  // the best cluster was chosen for the metering mode already
  SFlashCondition c{};
  if (nf == nullptr || pf == nullptr || info == nullptr || s_psFlashScene == nullptr) return c;
  const SEvpTableHeader& header = s_psFlashScene->evProgram.m_tableHeader;
  const SEvpPoint first = header.count > 0 ? s_psFlashScene->evProgram.m_points[0] : SEvpPoint{};
  const int16_t baseSv = header.params[5], highestSv = header.params[6];

  // Flash contributions of the frame and of the best cluster.
  const int64_t ln = std::max<int64_t>(int64_t{info->normPreFlashY} - info->noFlashY, 0);
  const int64_t lc = std::max<int64_t>(int64_t{info->normPreFlashClusterY} - info->noFlashClusterY, 0);
  const int32_t r = ln > 0 && lc > 0 ? static_cast<int32_t>(std::min<int64_t>(lc * 256 / ln, 65535)) : 0;
  const CState* st = CContext::GetInstance() ? CContext::GetInstance()->Current() : nullptr;
  const bool superWide = st && st->m_values.sensorNumber == 2;
  const int32_t e = superWide ? Curve::Interpolate(r, kRatioShareSuperWide) : Curve::Interpolate(r, kRatioShareWide);

  // Cluster weight G: off-centre clusters count more; only in a dark scene,
  // under a strong pre-flash gain and on a bright best cluster.
  const int32_t w = CentreDistance(info->bestCluster);
  const int32_t d = w <= 5 ? 256 : (w <= 10 ? 256 + (w - 5) * 51 / 5 : 307);
  const int32_t b = nf->bv <= -1280 ? 256 : (nf->bv < -1024 ? -nf->bv - 1024 : 0);
  const int32_t gain = int32_t{pf->bv} - nf->bv;
  const int32_t dg = gain < 1024 ? 0 : (gain <= 1280 ? gain - 1024 : 256);
  const int32_t q = info->bestCrossY < 3200 ? 0 : Curve::Interpolate(info->bestCrossY, kCrossFactor);
  const int32_t g = Curve::Q8(Curve::Q8(Curve::Q8(d, dg), b), q);
  const int32_t bright = nf->bv < 0 ? 256 : (nf->bv <= 256 ? 256 - nf->bv : 0);
  const int32_t weight = Curve::Q8(g + e, bright);
  int64_t j = (weight * lc + (256 - weight) * ln) >> 8;
  if (j < 1) j = 1;
  if (j > INT32_MAX) j = INT32_MAX;
  if (s_psFlashDebug) {
    s_psFlashDebug->flashAlgo[0] = static_cast<int16_t>(b);
    s_psFlashDebug->flashAlgo[1] = static_cast<int16_t>(dg);
    s_psFlashDebug->flashAlgo[4] = static_cast<int16_t>(g);
    s_psFlashDebug->flashLn = static_cast<int32_t>(std::min<int64_t>(ln, INT32_MAX));
    s_psFlashDebug->flashLc = static_cast<int32_t>(std::min<int64_t>(lc, INT32_MAX));
    s_psFlashDebug->flashRatio = r;
    s_psFlashDebug->flashBlend = static_cast<int32_t>(j);
  }

  Flash::SFlashEquation eq{};
  eq.l0 = info->noFlashY;
  eq.tv0 = nf->tv;
  eq.sv0 = nf->sv;
  eq.j = static_cast<int32_t>(j);
  eq.ir = FlashScalar(1);
  eq.target = target;
  eq.sv = nf->sv;
  eq.tv = nf->tv;
  eq.svExcess = 0;
  eq.intensity = FlashScalar(0);
  // Pending: flash intensity control (the lowered intensity and target of a
  // near subject); the main flash fires at full intensity.
  const int32_t k = 0;
  c.intensityControl = k;
  if (s_psFlashDebug) {
    s_psFlashDebug->flashIntensityControl = static_cast<int16_t>(k);
    s_psFlashDebug->flashAlgo[3] = static_cast<int16_t>(k * 256);
  }

  const int16_t tmin = first.tv;
  if (s_psFlashExposure && s_psFlashExposure->manualIsoFlag == 1) {
    eq.sv = s_psFlashExposure->manualSv;
    if (Flash::SolveFlashEquation(&eq, Flash::kSolveTv, baseSv, highestSv) != 0) {
      eq.tv = tmin;
    } else if (eq.tv < tmin) {
      eq.svExcess = static_cast<int16_t>(tmin - eq.tv);
      eq.tv = tmin;
    }
  } else if (Flash::SolveFlashEquation(&eq, Flash::kSolveSv, baseSv, highestSv) == 0) {
    eq.sv = baseSv;
    if (Flash::SolveFlashEquation(&eq, Flash::kSolveTv, baseSv, highestSv) != 0) {
      eq.tv = tmin;
    } else if (eq.tv < tmin) {
      eq.tv = tmin;
      Flash::SolveFlashEquation(&eq, Flash::kSolveSv, baseSv, highestSv);
    }
  }
  if (s_psFlashDebug) s_psFlashDebug->mfTargetY = static_cast<int16_t>(eq.target);
  c.tv = c.tv2 = eq.tv;
  c.sv = c.sv2 = eq.sv;
  c.svExcess = eq.svExcess;
  c.av = first.av;

  // Target EV of the solution; a weak pre-flash gain pulls a darker target
  // back towards the no-flash EV.
  int32_t s = int32_t{c.tv} + c.av - c.sv - (s_psFlashExposure ? s_psFlashExposure->svOffset : 0) + 1280;
  const int32_t kb = gain < 20 ? 256 : Curve::Interpolate(gain, kGainBlend);
  if (s < nf->ev) s = static_cast<int32_t>((256.0 - kb) / 256.0 * s + kb / 256.0 * nf->ev);
  c.targetEv = static_cast<int16_t>(Curve::Clamp(s, INT16_MIN, INT16_MAX));
  c.targetBv = static_cast<int16_t>(Curve::Clamp(s - c.svExcess - 1280, INT16_MIN, INT16_MAX));
  c.intensity = FlashScalar(0);
  return GetMainExpousreFactors(c);
}

SFlashCondition CFlashAlgorithm::GetMainExpousreFactors(SFlashCondition c) const {
  const SExposureProperty* e = s_psFlashExposure;
  if (e == nullptr) return c;
  if (e->exposureMode == kExposureManual) {
    c.tv = c.tv2 = static_cast<int16_t>(e->manualTv - e->manualExpDifference);
    c.sv = c.sv2 = e->manualSv;
    return c;
  }
  CSceneKeeper* keeper = CSceneKeeper::GetInstance();
  SAeSceneArea* area = Access::Scene();
  if (keeper == nullptr || area == nullptr) return c;
  // The flash programs are scene 0's; another scene is put back afterwards.
  const uint32_t scene = area->sceneNumber;
  if (scene != 0) keeper->SetScene(0, kCurrent);
  CExposure x{};
  x.SetExposureType(CExposure::kStill);
  x.SetTargetEv(c.targetEv);
  x.SetProperEv(static_cast<int16_t>(c.targetEv - c.svExcess));
  const SExposureFactors* f = x.CalcFlashExposureFactors();
  c.tv = c.tv2 = f->tv;
  c.sv = c.sv2 = f->sv;
  const CState* st = CContext::GetInstance() ? CContext::GetInstance()->Current() : nullptr;
  if (st) {
    const int16_t nfBv = st->m_values.exposure[CExposure::kNoFlash].m_factors.bv;
    const int16_t pfBv = st->m_values.exposure[CExposure::kPreFlash].m_factors.bv;
    if (nfBv >= -255 && int32_t{pfBv} - nfBv < 768) calcExposureReduceFlicker(&c);
  }
  if (scene != 0) keeper->SetScene(scene, kCurrent);
  return c;
}

}  // namespace QvAe
