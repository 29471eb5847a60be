// Front cell corrections: the brightness term (bright cells with headroom
// below saturation in a frame of wide spread), the colour term (the tuning's
// colour table over each cell's chroma step), the high-EV white term (many
// grey cells near the target in bright light) and the colour-chart
// likelihood (a coloured centre on a steady ring). Each returns the value
// its caller subtracts; the likelihood is only recorded.
#include "metering_weights.h"

namespace QvAe {

using namespace Algorithm;

namespace {

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

}  // namespace

int16_t CAlgorithm::patchBrightnessCorrection(int16_t bv, int16_t target) {
  if (!Bound()) return 0;
  static constexpr SPoint kBright[] = {{3374, 0}, {3630, 89}, {4070, 128}};
  int32_t sum = 0, count = 0;
  for (int c = 0; c < kPatches; ++c) {
    const int32_t rel = logLumaPlane[c] - target;
    const int32_t cellBv = bv + (rel < -1024 ? -1024 : rel);
    const int32_t g = CurveWithEnds(cellBv, kBright, 0, 128);
    const int32_t headroom = saturationLogY - logLumaPlane[c];
    const int32_t weight = headroom < 0 ? 0 : (headroom > 76 ? 256 : headroom * 256 / 76);
    const int32_t v = Q8(g, weight);
    sum += v;
    if (v > 0) ++count;
  }
  const int32_t e = sum / 256;
  const int32_t spread = maxUnsaturatedLogY - meanLogY;
  int32_t result = 0;
  if (e != 0 && spread > 0) {
    const int32_t k = spread < 384 ? 0 : (spread > 512 ? 256 : 2 * spread - 768);
    result = Q8(k, e);
    if (result > 0) {
      const int32_t share = count < 51 ? 0 : (count > 76 ? 256 : (count - 51) * 256 / 25);
      result = Q8(result, share);
    }
  }
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.patchBrightSum = S16(e);
  dbg.patchBrightness = S16(result);
  dbg.patchMaxLogY = maxLogY;
  dbg.patchMeanLogY = meanLogY;
  dbg.patchMaxUnsaturatedLogY = maxUnsaturatedLogY;
  dbg.patchBrightCells = S16(count);
  dbg.patchReserved236 = 0;
  return S16(result);
}

int16_t CAlgorithm::patchColorCorrection(int16_t, int16_t target) {
  if (!Bound()) return 0;
  int32_t sum = 0;
  for (int c = 0; c < kPatches; ++c) sum += PatchColourTerm(*this, c, target);
  patchColorResult = S16(sum / 256);
  m_psDebugInfo->patchColour = patchColorResult;
  return patchColorResult;
}

int16_t CAlgorithm::highEvWhiteCorrection(int16_t bv, int16_t target) {
  if (!Bound()) return 0;
  static constexpr SPoint kGrey[] = {{0, 128}, {38, 128}, {76, 0}};
  static constexpr SPoint kNear[] = {{-102, 0}, {-51, 128}, {128, 128}, {179, 0}};
  int32_t sum = 0;
  for (int c = 0; c < kPatches; ++c) {
    const int32_t chroma = Abs(redChromaPlane[c]) + Abs(blueChromaPlane[c]);
    const int32_t w = chroma > 76 ? 0 : Interpolate(chroma, kGrey);
    const int32_t f = CurveWithEnds(logLumaPlane[c] - target, kNear, 0, 0);
    sum += Q8(f, w);
  }
  const int32_t e = sum / 256;
  static constexpr SPoint kBv[] = {{1536, 0}, {1838, 25}, {3425, 25}, {3681, 76}};
  const int32_t bvWeight = CurveWithEnds(bv, kBv, 0, 76);
  const int32_t share = e < 45 ? 0 : (e > 54 ? 256 : (1024 * e - 45824) / 38);
  const int32_t result = Q8(bvWeight, share);
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.highEvWhiteShare = S16(4 * e);
  dbg.highEvWhiteBv = bv;
  dbg.highEvWhiteCorrection = S16(result);
  return S16(result);
}

int16_t CAlgorithm::detectColorChartForAwb() {
  if (!Bound()) return 0;
  static constexpr SPoint kBv[] = {{768, 0},  {819, 256},  {1152, 256}, {1228, 0},
                                   {1920, 0}, {1971, 256}, {2176, 256}, {2227, 0}};
  static constexpr SPoint kSpread[] = {{12, 256}, {25, 51}, {38, 0}};
  static constexpr SPoint kRed[] = {{64, 0}, {76, 204}, {89, 256}, {153, 256}, {166, 128}, {179, 0}};
  const int32_t g = CurveWithEnds(NewestBv(), kBv, 0, 0);
  const int32_t spread = ringRedSpread > ringBlueSpread ? ringRedSpread : ringBlueSpread;
  const int32_t h = spread <= 11 ? 256 : (spread >= 39 ? 0 : Interpolate(spread, kSpread));
  const int32_t l = CurveWithEnds(centreRedChroma - ringRedChroma, kRed, 0, 0);
  // The pass statistic of this frame: a chart lit to clip is not a chart.
  const int32_t e = m_psDebugInfo->passStatistic;
  const int32_t m = e <= 17407 ? 256 : (e >= 18689 ? 0 : (17408 - e) / 5 + 256);
  const int32_t result = Q8(Q8(Q8(g, h), l), m);
  m_psDebugInfo->colorChartLikelihood = S16(result);
  Words().colorChartLikelihood = S16(result);
  return S16(result);
}

}  // namespace QvAe
