// Flash algorithm of the rear AE library: the cluster the pre-flash
// brightened most, the flash equations and the main-flash exposure.
#include <algorithm>
#include <climits>
#include <cstring>

#include "ae_access.h"
#include "ae_core/curve.h"
#include "ae_core/flash_core.h"
#include "metering.h"
#include "shared/flash_binding.h"

namespace QvAe {

namespace {

// Start value for the gain search in GetMaxCluster: the maximum starts at minus this, the minimum
// at plus this, so the first cluster replaces both. It still fits the int16 fields the results are
// cast to.
constexpr int16_t kNoGain = 32512;

}  // namespace

// Caches the current scene area, exposure property and debug record that the methods below read
// through the s_ps pointers, so it has to run before them and again when the current context
// changes. A missing keeper or context leaves a null pointer: debug writes are then skipped, and
// GetMainFlashExpousreFactors returns a zeroed condition without a scene.
void CFlashAlgorithm::UpdateParameter() {
  s_psFlashScene = Access::Scene();
  CParamKeeper* pk = CParamKeeper::GetInstance();
  s_psFlashExposure = pk ? pk->GetExposureProperty(kCurrent) : nullptr;
  CContext* c = CContext::GetInstance();
  s_psFlashDebug = c ? c->CurrentDebugInfo() : nullptr;
}

// Compares the pre-flash patches in y with the no-flash patches in m_noFlashY at the same index.
// One pass yields two independent results: the cluster with the largest plain luminance rise, and
// the extremes of the exposure-corrected log gain over the clusters scanned.
void CFlashAlgorithm::GetMaxCluster(const uint16_t* y, int32_t mode, SFlashStatisticsInfo* info) const {
  if (y == nullptr || info == nullptr) return;
  const CState* st = CContext::GetInstance() ? CContext::GetInstance()->Current() : nullptr;
  // The two frames may be exposed differently, so their EV difference is added to each log ratio
  // below. With a pre-flash EV 100 higher and a log luminance rise of 156, the gain is 256.
  const int32_t diff = st ? st->m_values.exposure[CExposure::kPreFlash].m_factors.ev -
                                st->m_values.exposure[CExposure::kNoFlash].m_factors.ev
                          : 0;
  // Spot metering compares the four centre crosses, the others the 10 x 10
  // inner multi clusters.
  const bool spot = mode == kMeteringSpot;
  // On the 16-column patch grid, 119 is row 7, column 7, and a span of 2 covers patches 119, 120,
  // 135 and 136. 51 is row 3, column 3, and a span of 10 reaches row 12, column 12.
  const int32_t first = spot ? 119 : 51, span = spot ? 2 : 10;
  // Starting both at 0 makes the best rise so far 0. If no cluster gets brighter, both stay 0, and
  // bestCluster and bestCrossY keep whatever the caller had in them.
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
      // The test is strict, so of equal rises the first in scan order wins. It uses linear
      // luminance without the EV correction, so the best cluster need not be the one with the
      // largest log gain.
      if ((gain > 0 ? gain : 0) > info->preFlashClusterY - info->noFlashClusterY) {
        info->preFlashClusterY = static_cast<uint16_t>(g);
        info->noFlashClusterY = static_cast<uint16_t>(h);
        info->bestCluster = static_cast<int16_t>(k);
        info->bestCrossY = static_cast<int16_t>(cross);
      }
      const int32_t v = diff + Curve::LogY(g) - Curve::LogY(h);
      maxGain = v > maxGain ? v : maxGain;
      minGain = v < minGain ? v : minGain;
      // The brightest cross is tracked over the clusters scanned, not just the best one; its log
      // later gates the lift in FlashAlgoritm_GetTargetChange.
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
  // The values are copied by position: this order must match EColourRun, and the second array must
  // match EExtremesRun, or the target-change methods read the wrong statistic.
  const int16_t first[9] = {m_centreLogRG, m_centreLogBG, m_class6LogRG, m_class6LogBG, m_centreLogY,
                            m_class6LogY,  m_class6DevRG, m_class6DevBG, m_class6DevY};
  const int16_t second[9] = {m_darkWindowMin,  m_class6MinLogY, m_class6MaxLogY, m_class6MinLogRG, m_class6MaxLogRG,
                             m_filtMinLogY,    m_filtMaxLogY,   m_filtMinLogRG,  m_filtMaxLogRG};
  // The size comes from the local arrays, so each destination run needs room for nine int16
  // values.
  std::memcpy(info->colourRun, first, sizeof first);
  std::memcpy(info->extremesRun, second, sizeof second);
}

namespace {

using Curve::SPoint;

// Blend share E of the best cluster by the cluster-to-frame ratio r.
constexpr SPoint kRatioShareWide[] = {{0, 0},       {614, 0},     {768, 51},    {1024, 61},   {1280, 71},
                                      {1792, 84},   {2048, 92},   {2304, 104},  {3328, 107},  {65535, 115}};
// Shares are out of 256, so the cluster gets at most 115/256 from this curve. The last point,
// 65535, equals the cap on r, so the ratio cannot run past the table.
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
  // Columns 7 and 8 both give 0, so the grid has no single centre patch. Patch 51 (row 3, column
  // 3) gives -4 and -4, hence 32; patch 136 (row 8, column 8) gives 0.
  const int32_t dc = col >= 8 ? col - 8 : col - 7;
  const int32_t dr = row >= 8 ? row - 8 : row - 7;
  return dc * dc + dr * dr;
}

}  // namespace

// Finds the main-flash exposure in three stages: blend the frame and cluster flash contributions
// into j, solve the flash equation for gain or time, then turn the solution into a target EV that
// GetMainExpousreFactors splits through the flash program. A null input or scene gives a zeroed
// condition.
SFlashCondition CFlashAlgorithm::GetMainFlashExpousreFactors(const SExposureFactors* nf, const SExposureFactors* pf,
                                                             const SFlashStatisticsInfo* info, uint16_t target,
                                                             int32_t mode) const {
  (void)mode;  // the best cluster was chosen for the metering mode already
  SFlashCondition c{};
  if (nf == nullptr || pf == nullptr || info == nullptr || s_psFlashScene == nullptr) return c;
  const SEvpTableHeader& header = s_psFlashScene->evProgram.m_tableHeader;
  // An empty program table gives a zeroed point, so tmin and Av below become 0.
  const SEvpPoint first = header.count > 0 ? s_psFlashScene->evProgram.m_points[0] : SEvpPoint{};
  const int16_t baseSv = header.params[5], highestSv = header.params[6];

  // Flash contributions of the frame and of the best cluster.
  const int64_t ln = std::max<int64_t>(int64_t{info->normPreFlashY} - info->noFlashY, 0);
  // Widened to 64 bits before subtracting so that the difference cannot overflow. A cluster the
  // pre-flash did not brighten contributes 0, not a negative amount.
  const int64_t lc = std::max<int64_t>(int64_t{info->normPreFlashClusterY} - info->noFlashClusterY, 0);
  // Cluster-to-frame ratio in Q8: lc 300 against ln 100 gives 768, three times. A zero on either
  // side gives 0, which also avoids dividing by zero.
  const int32_t r = ln > 0 && lc > 0 ? static_cast<int32_t>(std::min<int64_t>(lc * 256 / ln, 65535)) : 0;
  CState* st = CContext::GetInstance() ? CContext::GetInstance()->Current() : nullptr;
  const bool superWide = st && st->m_values.sensorNumber == 2;
  if (st != nullptr) {
    st->m_live.flashLn = static_cast<int32_t>(std::min<int64_t>(ln, INT32_MAX));
    st->m_live.flashPreEv = pf->ev;
    st->m_live.flashPreBv = pf->bv;
  }
  const int32_t e = superWide ? Curve::Interpolate(r, kRatioShareSuperWide) : Curve::Interpolate(r, kRatioShareWide);

  // Cluster weight G: off-centre clusters count more; only in a dark scene,
  // under a strong pre-flash gain and on a bright best cluster.
  const int32_t w = CentreDistance(info->bestCluster);
  // Rises from 256 at squared distance 5 to 307 at 10; a distance of 8 gives 256 + 3 * 51 / 5 =
  // 286.
  const int32_t d = w <= 5 ? 256 : (w <= 10 ? 256 + (w - 5) * 51 / 5 : 307);
  // Darkness factor: a no-flash Bv of -1152 gives 128, half weight.
  const int32_t b = nf->bv <= -1280 ? 256 : (nf->bv < -1024 ? -nf->bv - 1024 : 0);
  const int32_t gain = int32_t{pf->bv} - nf->bv;
  const int32_t dg = gain < 1024 ? 0 : (gain <= 1280 ? gain - 1024 : 256);
  const int32_t q = info->bestCrossY < 3200 ? 0 : Curve::Interpolate(info->bestCrossY, kCrossFactor);
  // The factors multiply, so any one at 0 removes G. kCrossFactor ends at 35, which keeps G near
  // 42 at most even with d at 307.
  const int32_t g = Curve::Q8(Curve::Q8(Curve::Q8(d, dg), b), q);
  // Fades the whole cluster weight, G and E together, as ambient light grows: half is left at Bv
  // 128 and none above 256, where j equals the frame contribution ln.
  const int32_t bright = nf->bv < 0 ? 256 : (nf->bv <= 256 ? 256 - nf->bv : 0);
  const int32_t weight = Curve::Q8(g + e, bright);
  // With weight 64, lc 800 and ln 400, j is (51200 + 76800) >> 8 = 500. The weight stays well
  // below 256, so the frame keeps a positive share.
  int64_t j = (weight * lc + (256 - weight) * ln) >> 8;
  // A floor of 1 keeps j positive when the pre-flash added nothing; the cap below lets it fit the
  // 32-bit field of the equation.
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

  // l0, tv0 and sv0 describe the no-flash frame, and j is the flash contribution. sv and tv start
  // at the no-flash values because each solve changes one of them against the other.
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
  // Intensity control only on the flash diagrams of the wide and tele
  // sensors, with the EV-compensation table and no SDK application.
  int32_t k = 0;
  if (st != nullptr) {
    const int32_t diagram = st->m_values.expDiagram;
    const bool flashDiagram = diagram == 32 || diagram == 49 || diagram == 50 || (diagram == 43 && nf->sv >= 2048);
    // Has to come before the solves below, as the call may change both eq.target and eq.intensity.
    // It receives the target by value, so the scaling starts from the original one.
    if (flashDiagram && s_psFlashExposure && s_psFlashExposure->evCompTableFlag == 1 && !superWide &&
        st->m_values.sdkAppInfo == 0)
      k = isFlashIntensityControl(&eq, nf, pf, eq.j, r, eq.target);
    // Stored even when the conditions above fail. A later call that reuses the held decision then
    // finds 0 and not one left from another diagram.
    st->m_live.flashIntensityDecision = k;
  }
  c.intensityControl = k;
  if (s_psFlashDebug) {
    s_psFlashDebug->flashIntensityControl = static_cast<int16_t>(k);
    s_psFlashDebug->flashAlgo[3] = static_cast<int16_t>(k * 256);
  }

  // Lower bound of Tv, which is the longest time the main flash may use, since Tv falls as the
  // time grows.
  const int16_t tmin = first.tv;
  if (s_psFlashExposure && s_psFlashExposure->manualIsoFlag == 1) {
    eq.sv = s_psFlashExposure->manualSv;
    // With the gain fixed by the user, only the time can give way; a failed solve falls back to
    // the longest time.
    if (Flash::SolveFlashEquation(&eq, Flash::kSolveTv, baseSv, highestSv) != 0) {
      eq.tv = tmin;
    } else if (eq.tv < tmin) {
      // The part of the exposure that the time limit cuts off. With tmin 1500 and a solved Tv of
      // 1400 it is 100, later taken off targetBv and the proper EV.
      eq.svExcess = static_cast<int16_t>(tmin - eq.tv);
      eq.tv = tmin;
    }
  } else if (Flash::SolveFlashEquation(&eq, Flash::kSolveSv, baseSv, highestSv) == 0) {
    // The time at the base gain replaces that solution, and with it any
    // clipping it needed: only the final solution's excess lowers the target.
    eq.sv = baseSv;
    eq.svExcess = 0;
    // The base gain is preferred as long as the time it needs stays within tmin. A failed solve
    // keeps the base gain with the longest time.
    if (Flash::SolveFlashEquation(&eq, Flash::kSolveTv, baseSv, highestSv) != 0) {
      eq.tv = tmin;
    } else if (eq.tv < tmin) {
      eq.tv = tmin;
      // The time is now pinned at its limit, so the gain is solved again to make up the rest.
      Flash::SolveFlashEquation(&eq, Flash::kSolveSv, baseSv, highestSv);
    }
  }
  // Recorded after the intensity control, so it shows the scaled target, not the one passed in.
  if (s_psFlashDebug) s_psFlashDebug->mfTargetY = static_cast<int16_t>(eq.target);
  c.tv = c.tv2 = eq.tv;
  c.sv = c.sv2 = eq.sv;
  c.svExcess = eq.svExcess;
  c.av = first.av;

  // Target EV of the solution; a weak pre-flash gain pulls a darker target
  // back towards the no-flash EV.
  int32_t s = int32_t{c.tv} + c.av - c.sv - (s_psFlashExposure ? s_psFlashExposure->svOffset : 0) + 1280;
  // Weight of the no-flash EV: 256 below a gain of 20, 51 at 57, 0 from 76 on. At a gain of 57, an
  // s of 1000 against a no-flash EV of 1100 becomes 1019; below 20 it becomes 1100.
  const int32_t kb = gain < 20 ? 256 : Curve::Interpolate(gain, kGainBlend);
  if (s < nf->ev) s = static_cast<int32_t>((256.0 - kb) / 256.0 * s + kb / 256.0 * nf->ev);
  c.targetEv = static_cast<int16_t>(Curve::Clamp(s, INT16_MIN, INT16_MAX));
  // Takes off the 1280 that s carries, and the clipped excess as well, so targetBv drops when the
  // limits could not be met while targetEv does not.
  c.targetBv = static_cast<int16_t>(Curve::Clamp(s - c.svExcess - 1280, INT16_MIN, INT16_MAX));
  c.intensity = FlashScalar(0);
  // Tv and Sv set above are provisional: the call normally replaces them with the program's split
  // of targetEv, or with the manual values.
  return GetMainExpousreFactors(c);
}

namespace {

// The last new intensity-control decision (0 or 1), shared by all sensors:
// a decision once made holds on a weaker measurement.
int32_t s_flashIntensityHysteresis = 0;

// Share of the dark-scene target kept under a lowered intensity, by the
// no-flash Bv.
int32_t IntensityTargetScale(int32_t bv) {
  if (bv <= -1025) return 253;
  // Integer division makes this a staircase of 384 Bv per step: 253 at -1024, 254 at -640, 256 at
  // 128.
  if (bv <= 128) return 253 + (bv + 1024) / 384;
  return 256;
}

// Rising Q8 ramp: 0 up to lo, 256 x (x - lo - 1) / span up to lo + span + 1,
// 256 above.
int32_t Ramp(int32_t x, int32_t lo, int32_t span) {
  if (x <= lo) return 0;
  if (x > lo + 1 + span) return 256;
  // For lo -1741 and span 51, an x of -1715 gives 256 * 25 / 51 = 125. The span must not be 0.
  return 256 * (x - lo - 1) / span;
}

}  // namespace

// Decides between full handling (0) and two levels of lowered intensity (1 and 2), and writes the
// matching target and intensity into eq. A decision is kept while the pre-flash EV stays close to
// the one it was made at; otherwise five gates are multiplied and compared with a hysteresis
// threshold. Null input or no current state returns 0 and leaves eq untouched.
int32_t CFlashAlgorithm::isFlashIntensityControl(Flash::SFlashEquation* eq, const SExposureFactors* nf,
                                                 const SExposureFactors* pf, int32_t j, int32_t r,
                                                 int32_t target) const {
  CState* st = CContext::GetInstance() ? CContext::GetInstance()->Current() : nullptr;
  if (eq == nullptr || nf == nullptr || pf == nullptr || st == nullptr) return 0;
  SLiveValues& lv = st->m_live;
  // Lowers the intensity for a decision and scales the target with it.
  auto apply = [&](int32_t decision) {
    if (decision == 0) {
      eq->target = target;
      eq->intensity = FlashScalar(0);
      return;
    }
    eq->intensity = decision == 2 ? 224 : FlashScalar(1) + 96;
    // The multiplication is done in 64 bits to avoid overflow. The scale is at most 256, so the
    // target is never raised: 1000 at a Bv of -1025 becomes 988.
    eq->target = static_cast<int32_t>(int64_t{target} * IntensityTargetScale(nf->bv) / 256);
  };
  int32_t& counter = lv.captureInfo[kCaptureInfoFlashSlot];
  const int32_t moved = int32_t{pf->ev} - lv.flashDecisionPreEv;
  // The held decision needs both a counter below the reset value less one and a pre-flash EV
  // within 75 of the stored one. A counter just reset fails the test, so the next call decides
  // anew unless the counter has moved down meanwhile.
  if (counter < kCaptureInfoFlashReset - 1 && moved >= -75 && moved <= 75) {
    // eq is built afresh by the caller, so a held decision still has to be applied to it.
    apply(lv.flashIntensityDecision);
    return lv.flashIntensityDecision;
  }
  counter = kCaptureInfoFlashReset;
  int32_t f = 0;
  if (pf->ev >= 230) {
    // A very steep start: EV 230 gives 0, 231 gives 128, and 232 or more gives 256.
    int32_t p = std::min(128 * (int32_t{pf->ev} - 230), 256);
    p = Curve::Q8(p, Ramp(nf->bv, -1741, 51));
    // j is raised to at least 1 because zero has no logarithm.
    p = Curve::Q8(p, Ramp(Fix::Log2(static_cast<uint32_t>(j < 1 ? 1 : j)), 75, 26));
    // The cluster has to gain more than twice what the frame gains: r 512 gives 0, 525 gives 133,
    // and above 537 the gate is fully open.
    p = Curve::Q8(p, r < 512 ? 0 : (r > 537 ? 256 : 256 * (r - 512) / 25));
    p = Curve::Q8(p, Ramp(int32_t{pf->bv} - nf->bv, 101, 26));
    // Switching on needs nearly full gates (p above 253), while staying on needs just p above 2,
    // so small changes in the measurement do not toggle the decision.
    f = p > 253 || (s_flashIntensityHysteresis == 1 && p > 2) ? 1 : 0;
  }
  s_flashIntensityHysteresis = f;
  // The pre-flash EV picks the level: 230 to 358 gives 1, and 359 or more gives 2.
  const int32_t decision = f == 0 ? 0 : (pf->ev < 359 ? 1 : 2);
  lv.flashIntensityDecision = decision;
  // Reference for the 75-unit test of later calls. It is not moved on held calls, so slow drift
  // adds up until a new decision is due.
  lv.flashDecisionPreEv = pf->ev;
  if (s_psFlashDebug) s_psFlashDebug->flashAlgo[2] = pf->ev;
  apply(decision);
  return decision;
}

namespace {

// Values of the cluster runs of the flash statistics.
enum EColourRun { kCentreRG, kCentreBG, kClass6RG, kClass6BG, kCentreY, kClass6Y, kDevRG, kDevBG, kDevY };
// The order must follow the second array in GetFlashStatisticsInfo.
enum EExtremesRun {
  kDarkWindowMin,
  kClass6MinY,
  kClass6MaxY,
  kClass6MinRG,
  kClass6MaxRG,
  kFiltMinY,
  kFiltMaxY,
  kFiltMinRG,
  kFiltMaxRG
};

// Tone-mapping lift gates.
constexpr SPoint kTmoNoFlashBv[] = {{-1536, 256}, {-1280, 204}, {-1152, 0}};
// Works on the same pre-flash Bv as kTmoPreFlashBvHigh, and the two multiply: at Bv 0 this one is
// 256 and the other about 204, and from 307 on this one closes the chain.
constexpr SPoint kTmoPreFlashBv[] = {{153, 256}, {307, 0}};
constexpr SPoint kTmoColourSpread[] = {{51, 256}, {76, 153}, {256, 0}};
constexpr SPoint kTmoLumaSpread[] = {{217, 256}, {320, 0}};
constexpr SPoint kTmoCentreLuma[] = {{122, 256}, {209, 0}};
constexpr SPoint kTmoCentreColour[] = {{23, 256}, {30, 51}, {89, 0}};
constexpr SPoint kTmoRatio[] = {{384, 256}, {512, 0}};
constexpr SPoint kTmoPreFlashBvHigh[] = {{-409, 256}, {-153, 238}, {153, 171}, {409, 0}};
// Bends the product upwards: half-open gates (128) already give 140 of the possible 179.
constexpr SPoint kTmoResult[] = {{0, 0}, {128, 140}, {256, 179}};

// Cluster-spread lift gates; each curve holds 0 outside its first and last
// point where it starts and ends at 0.
constexpr SPoint kLiftPreFlashBv[] = {{-896, 0}, {-665, 256}, {76, 256}, {332, 0}};
// This curve and the next end above 0, so a small class 6 range weakens the lift but cannot cancel
// it.
constexpr SPoint kLiftClass6LumaRange[] = {{102, 76}, {153, 256}};
constexpr SPoint kLiftClass6ColourRange[] = {{7, 230}, {17, 256}};
constexpr SPoint kLiftUnwritten[] = {{256, 51}, {348, 256}};
constexpr SPoint kLiftGainSpread[] = {{89, 256}, {128, 0}};
constexpr SPoint kLiftMaxCross[] = {{2252, 0}, {2380, 256}, {2790, 256}, {2944, 0}};
constexpr SPoint kLiftDarkWindow[] = {{2252, 256}, {2380, 0}};
// Two plateaus: half strength from 1996 to 2176 and full strength from 2304 to 2790, falling to 0
// on both sides.
constexpr SPoint kLiftFiltMinY[] = {{1920, 0}, {1996, 128}, {2176, 128}, {2304, 256}, {2790, 256}, {2892, 0}};
constexpr SPoint kLiftFiltMaxY[] = {{1945, 0}, {2048, 128}, {2227, 128}, {2355, 256}, {2816, 256}, {2918, 0}};
constexpr SPoint kLiftFiltLumaRange[] = {{102, 256}, {153, 204}, {204, 204}, {307, 0}};
constexpr SPoint kLiftFiltColourRange[] = {{25, 256}, {51, 0}};
constexpr SPoint kLiftNoFlashBv[] = {{-1536, 256}, {-1152, 256}, {-128, 256}, {384, 0}};
// The factor sets the size of the scaled term, 64 up to a gain of 1280, and then falls to 0 at
// 2816.
constexpr SPoint kLiftGain[] = {{256, 64}, {384, 64}, {512, 64}, {1280, 64}, {2304, 38}, {2816, 0}};
constexpr SPoint kLiftScaledBv[] = {{-1664, 0}, {-1152, 256}, {-128, 256}, {384, 0}};
constexpr SPoint kLiftScaledLumaRange[] = {{115, 256}, {217, 128}};
constexpr SPoint kLiftScaledColourRange[] = {{30, 256}, {61, 128}};

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// A curve that is 0 outside its first and last point.
template <int32_t N>
int32_t Window(int32_t x, const SPoint (&p)[N]) {
  // The curves passed here start and end at 0, so the cut-off adds no jump at either end.
  return x < p[0].x || x > p[N - 1].x ? 0 : Curve::Interpolate(x, p);
}

}  // namespace

// Multiplies nine Q8 gates on brightness, colour spread, centre-to-class-6 difference and cluster
// ratio into a target change from 0 to 179. One closed gate or a null input gives 0.
int16_t CFlashAlgorithm::GetTargetChangeForTmo(const SExposureFactors* nf, const SExposureFactors* pf,
                                               const SFlashStatisticsInfo* info) const {
  if (nf == nullptr || pf == nullptr || info == nullptr) return 0;
  const int16_t* run = info->colourRun;
  const int64_t dl = int64_t{info->normPreFlashY} - info->noFlashY;
  const int64_t dc = int64_t{info->normPreFlashClusterY} - info->noFlashClusterY;
  // Without a flash contribution r is 0, which leaves the kTmoRatio gate fully open; the other
  // gates then decide.
  const int32_t r = dl > 0 && dc > 0 ? static_cast<int32_t>(std::min<int64_t>(dc * 256 / dl, 65535)) : 0;
  // Each gate's Q8 factor in turn; a zero product ends the chain.
  const int32_t gates[] = {
      Curve::Interpolate(pf->bv, kTmoPreFlashBv),
      Curve::Interpolate(std::max(run[kDevRG], run[kDevBG]), kTmoColourSpread),
      Curve::Interpolate(run[kDevY], kTmoLumaSpread),
      Curve::Interpolate(Abs(int32_t{run[kCentreY]} - run[kClass6Y]), kTmoCentreLuma),
      Curve::Interpolate(Abs(int32_t{run[kCentreRG]} - run[kClass6RG]) + Abs(int32_t{run[kCentreBG]} - run[kClass6BG]),
                         kTmoCentreColour),
      Curve::Interpolate(r, kTmoRatio),
      Curve::Interpolate(pf->bv, kTmoPreFlashBvHigh),
  };
  int32_t p = Curve::Interpolate(nf->bv, kTmoNoFlashBv);
  for (int32_t g : gates) {
    if (p == 0) return 0;
    p = Curve::Q8(p, g);
  }
  if (p <= 0) return 0;
  if (p > 256) return 179;
  // A product of 64 gives 70, halfway to the 140 of the middle point.
  return static_cast<int16_t>(Curve::Interpolate(p, kTmoResult));
}

// Adds two lift terms that share the pre-flash Bv window aw, so a Bv outside -896 to 332 gives 0
// from both. Inside it the sum reaches at most 89 + 64 = 153.
int16_t CFlashAlgorithm::FlashAlgoritm_GetTargetChange(const SExposureFactors* nf, const SExposureFactors* pf,
                                                       const SFlashStatisticsInfo* info) const {
  if (nf == nullptr || pf == nullptr || info == nullptr) return 0;
  const int16_t* ex = info->extremesRun;
  const int32_t a = pf->bv;
  const int32_t aw = Window(a, kLiftPreFlashBv);
  // The field no step writes: with it at 0, l = 51 and N follows the sign
  // of the smallest flash gain.
  const int32_t h = info->unwritten44;
  const int32_t l = Curve::Interpolate(h, kLiftUnwritten);
  // The spread of h over the smallest gain, relative to h in Q8: h 256 and gain 192 give 64, which
  // keeps kLiftGainSpread fully open. A divisor of 1 stands in for h 0, and the clamp bounds the
  // large quotients that can follow.
  const int32_t m = Curve::Clamp(static_cast<int32_t>((int64_t{h} - info->minFlashGain) * 256 / (h == 0 ? 1 : h)),
                                 -32767, 32767);
  const int32_t n = Curve::Interpolate(m, kLiftGainSpread);
  const int32_t t = ex[kFiltMinY], u = ex[kFiltMaxY];
  const int32_t filtLuma = u - t, filtColour = int32_t{ex[kFiltMaxRG]} - ex[kFiltMinRG];

  // Gated term, up to 89.
  const int32_t gates[] = {
      Curve::Interpolate(int32_t{ex[kClass6MaxY]} - ex[kClass6MinY], kLiftClass6LumaRange),
      Curve::Interpolate(int32_t{ex[kClass6MaxRG]} - ex[kClass6MinRG], kLiftClass6ColourRange),
      l,
      n,
      Window(info->logMaxCrossY, kLiftMaxCross),
      Curve::Interpolate(ex[kDarkWindowMin], kLiftDarkWindow),
      Window(t, kLiftFiltMinY),
      Window(u, kLiftFiltMaxY),
      Curve::Interpolate(filtLuma, kLiftFiltLumaRange),
      Curve::Interpolate(filtColour, kLiftFiltColourRange),
      Curve::Interpolate(nf->bv, kLiftNoFlashBv),
  };
  int32_t p = aw;
  for (int32_t g : gates) {
    // Ends this term alone; the scaled term below is still added.
    if (p == 0) break;
    p = Curve::Q8(p, g);
  }
  // Keeps eight fraction bits that the return statement divides away: p 128 gives 11392, which
  // adds 44.
  const int32_t b = p * 89;

  // Scaled term by the pre-flash gain, up to 64.
  const int32_t c = a - nf->bv;
  // Also carries eight extra bits: a gain of 400 with aw 256 gives 64 * 256 = 16384. The Q8 steps
  // keep that scale until the shift at the end.
  int32_t s = Curve::Interpolate(c, kLiftGain) * aw;
  s = Curve::Q8(s, Window(a, kLiftScaledBv));
  s = Curve::Q8(s, Curve::Interpolate(filtLuma, kLiftScaledLumaRange));
  s = Curve::Q8(s, Curve::Interpolate(filtColour, kLiftScaledColourRange));
  s = Curve::Q8(s, l);
  s = Curve::Q8(s, n);
  return static_cast<int16_t>(Curve::Clamp(s >> 8, -32768, 32767) + b / 256);
}

// Turns the condition into final Tv and Sv. Manual exposure takes the user's values and skips the
// flash program and the flicker step; otherwise the program splits targetEv. Without an exposure
// property, scene keeper or scene area, the solver's values are returned as they came.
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
  // From here to the restoring call there must be no early return, or the current scene would stay
  // at 0. The old number was read first, as the switch may change the area.
  if (scene != 0) keeper->SetScene(0, kCurrent);
  CExposure x{};
  x.SetExposureType(CExposure::kStill);
  x.SetTargetEv(c.targetEv);
  // The excess lowers the proper EV but not the target EV: 2000 with an excess of 100 gives 1900.
  x.SetProperEv(static_cast<int16_t>(c.targetEv - c.svExcess));
  const SExposureFactors* f = x.CalcFlashExposureFactors();
  c.tv = c.tv2 = f->tv;
  c.sv = c.sv2 = f->sv;
  const CState* st = CContext::GetInstance() ? CContext::GetInstance()->Current() : nullptr;
  if (st) {
    const int16_t nfBv = st->m_values.exposure[CExposure::kNoFlash].m_factors.bv;
    const int16_t pfBv = st->m_values.exposure[CExposure::kPreFlash].m_factors.bv;
    // Applied where ambient light still matters: a no-flash Bv of at least -255 and a pre-flash
    // rise below 768. It edits c in place, after the program values are set and while scene 0 is
    // still selected.
    if (nfBv >= -255 && int32_t{pfBv} - nfBv < 768) calcExposureReduceFlicker(&c);
  }
  if (scene != 0) keeper->SetScene(scene, kCurrent);
  return c;
}

}  // namespace QvAe
