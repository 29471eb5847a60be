// Front backlit detection and compensation: a green histogram with a dark
// 20 % level and a narrow spread around its mean marks a subject against a
// bright background; the compensation brightens such a frame in good light.
// The smart-auto test (a very dark 20 % with a bright 95 % level) feeds the
// backlit indication, and the likelihood the face pre-gamma term.
#include "metering_weights.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// Spreads from this on rule out a smart-auto backlit scene.
constexpr int32_t kSmartAutoSpreadLimit = 34;

constexpr int32_t kMeteringMode3 = 3;

// The compensation: the likelihood times a level weight e, faded in by the
// Bv weight.
int16_t Compensate(uint16_t lowBin, const int16_t* likelihood, const uint32_t* spread, int32_t (*level)(int32_t),
                   int32_t (*bvWeight)(int32_t)) {
  if (!Bound() || likelihood == nullptr || spread == nullptr) return 0;
  const int64_t s64 = int64_t{lowBin} + *spread;
  const int32_t s = static_cast<int32_t>(s64 > 32767 ? 32767 : s64);
  m_psDebugInfo->backlitKey = S16(s);
  return S16(Q8(bvWeight(NewestBv()), Q8(*likelihood, level(s))));
}

}  // namespace

uint32_t CAlgorithm::backlitDetectionPixelBasedRgbHist(uint32_t* low, uint32_t* high, uint32_t* spread) const {
  if (!Bound()) return 0;
  const uint32_t a = greenLowBin, b = greenHighBin;
  const uint32_t above = greenShareTwiceMean - greenShareMean, below = greenShareMean - greenShareHalfMean;
  const uint32_t f = above < below ? above : below;
  const int32_t h = f <= 15 ? 256 : (f > 26 ? 0 : 256 - static_cast<int32_t>(256 * (f - 16)) / 10);
  const int32_t l = a < 2 ? 256 : (a > 10 ? 0 : 320 - 32 * static_cast<int32_t>(a));
  // The smart-auto test and the pre-gamma term keep their words in the
  // state and debug block.
  const bool m = const_cast<CAlgorithm*>(this)->backlitDetectionSmartAuto(a, b, f);
  if (low) *low = a;
  if (high) *high = b;
  if (spread) *spread = f;
  setFdPreGammaFactor();
  const int32_t r = Q8(l, (a != 0 || b != 0) ? h : 256);
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.backlitLikelihood = S16(r);
  dbg.backlitSpread = S16(static_cast<int32_t>(f > 32767 ? 32767 : f));
  dbg.greenLowBin = S16(static_cast<int32_t>(a));
  dbg.greenHighBin = S16(static_cast<int32_t>(b));
  dbg.greenShares[0] = S16(static_cast<int32_t>(greenShareHalfMean));
  dbg.greenShares[1] = S16(static_cast<int32_t>(greenShareMean));
  dbg.greenShares[2] = S16(static_cast<int32_t>(greenShareTwiceMean));
  return (m ? 0x10000u : 0u) | static_cast<uint32_t>(r);
}

bool CAlgorithm::backlitDetectionSmartAuto(uint32_t low, uint32_t high, uint32_t spread) {
  if (!Bound()) return false;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  bool result = false;
  bool spreadOk = spread < static_cast<uint32_t>(kSmartAutoSpreadLimit);
  if (spreadOk && spread != 0) {
    // The wider the spread, the darker the 20 % level must be.
    static constexpr SPoint kLimit[] = {{0, 12}, {10, 11}, {22, 8}, {28, 5}, {31, 2}, {33, 0}};
    spreadOk = static_cast<uint32_t>(Interpolate(static_cast<int32_t>(spread), kLimit)) >= low;
  }
  if (!spreadOk) {
    dbg.smartAutoSpread = 0;
    dbg.smartAutoLevels = 0;
  } else {
    dbg.smartAutoSpread = 1;
    const bool levels = high >= 140 && low < 11;
    dbg.smartAutoLevels = levels ? 1 : 0;
    result = levels && NewestBv() >= (RtHdrThisFrame() ? 2176 : 1920);
  }
  dbg.smartAutoResult = result ? 1 : 0;
  Words().smartAutoBacklit = result ? 1 : 0;
  return result;
}

int16_t CAlgorithm::backlitCompensation(const int16_t* likelihood, const uint32_t* spread) const {
  auto level = [](int32_t s) -> int32_t {
    if (m_psMeteringProperty->meteringMode == kMeteringMode3)
      return s < 0 ? 76 : (s > 26 ? 0 : static_cast<int32_t>(76 - 2.923 * s));
    return s < 0 ? 64 : (s > 26 ? 0 : static_cast<int32_t>(64 - 2.4615 * s));
  };
  auto bvWeight = [](int32_t bv) -> int32_t {
    static constexpr SPoint kBv[] = {{2094, 0}, {2350, 128}, {2606, 204}, {3118, 256}};
    return bv <= 2093 ? 0 : (bv >= 3119 ? 256 : Interpolate(bv, kBv));
  };
  return Compensate(greenLowBin, likelihood, spread, level, bvWeight);
}

int16_t CAlgorithm::backlitCompensationForRtHdr(const int16_t* likelihood, const uint32_t* spread) {
  auto level = [](int32_t s) -> int32_t {
    static constexpr SPoint kLevel[] = {{0, 179}, {5, 153}, {28, 0}};
    return s < 0 ? 179 : (s > 28 ? 0 : Interpolate(s, kLevel));
  };
  auto bvWeight = [](int32_t bv) -> int32_t {
    static constexpr SPoint kBv[] = {{1889, 0}, {2145, 25}, {2401, 153}, {2657, 204}, {3169, 256}};
    return bv <= 1888 ? 0 : (bv >= 3170 ? 256 : Interpolate(bv, kBv));
  };
  return Compensate(greenLowBin, likelihood, spread, level, bvWeight);
}

void CAlgorithm::setFdPreGammaFactor() const {
  if (!Bound()) return;
  const int32_t last = m_psDebugInfo->backlitLikelihood;
  const int32_t b = last < 0 ? 0 : (last >= 180 ? 256 : static_cast<int32_t>(256 * last * 0.7151 / 128));
  const int32_t fc = faceCombined;
  const int32_t d = fc <= -52 ? 0 : (fc > 0 ? 256 : static_cast<int32_t>((256 * fc + 13056) * 0.6275 / 32));
  // The smoothing pair is the term's own state; the factors handed to the
  // host stay at 1.0.
  CAlgorithm& self = const_cast<CAlgorithm&>(*this);
  PiSmooth(Q8(b, d), self.preGammaOutput, self.preGammaIntegral, 25, 20);
  m_psDebugInfo->facePreGamma = preGammaOutput;
  Values().fdPreGamma = 256;
  Values().fdPreGain = 256;
}

}  // namespace QvAe
