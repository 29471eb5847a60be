// Front pixel-histogram and luminance/colour preparation and the histogram
// term: the white-balanced max(R, G, B) and max(G, R) histograms with their
// percentiles and green shares (the backlit detection reads them), the
// centre and ring colour summary of the cell planes, and the term that
// darkens a frame whose brightest cells sit far above the target.
#include "ae_core/histogram_share.h"
#include "metering_weights.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// The front combine keeps an eighth of each host count (the rear a
// quarter); the green share histogram a further 1/128 of green.
constexpr uint32_t kCountShift = 3;
constexpr uint64_t kGreenShareDivisor = 128;
constexpr uint64_t kNorm = 8192;

// Cell classes of the third patch table: the centre cells, the ring around
// them, and the centre area (classes 0..6).
constexpr int32_t kCentreClass = 0;
constexpr int32_t kRingClass = 6;
constexpr int32_t kCentreAreaClass = 6;

// Ring cells left out of the ring sums (all three), and further ones left
// out of the luminance spread only.
inline bool RingExcluded(int c) { return c == 215 || c == 216; }
inline bool RingLumaExcluded(int c) { return c == 70 || c == 73 || (c >= 198 && c <= 201); }

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Each bin of h as a share of 8192 of its sum (a sum of 0 counts as 1).
void Normalise(const uint64_t* h, int32_t* out) {
  uint64_t total = 0;
  for (int j = 0; j < CAlgorithm::kBins; ++j) total += h[j];
  if (total == 0) total = 1;
  for (int j = 0; j < CAlgorithm::kBins; ++j) out[j] = static_cast<int32_t>(h[j] * kNorm / total);
}

// For N rising thresholds, bin x 256 of the first bin whose running sum
// exceeds each; 0 for a threshold never passed.
template <int N>
void Percentiles(const int32_t* h, const int32_t (&th)[N], int16_t* out) {
  for (int k = 0; k < N; ++k) out[k] = 0;
  int32_t sum = 0;
  int k = 0;
  for (int j = 0; j < CAlgorithm::kBins && k < N; ++j) {
    sum += h[j];
    while (k < N && sum > th[k]) out[k++] = S16(j * 256);
  }
}

}  // namespace

void CAlgorithm::wbCombinePixelHisto(const uint32_t* src, uint32_t* dst, int16_t gain) {
  if (dst == nullptr) return;
  uint64_t out[kBins];
  Histogram::WbCombine(src, gain, kCountShift, out);
  for (int j = 0; j < kBins; ++j) dst[j] = static_cast<uint32_t>(out[j] > 0xFFFFFFFFu ? 0xFFFFFFFFu : out[j]);
}

void CAlgorithm::dataPreparationPixelHisto(const SAeEntry* entry) {
  // A missing entry or histogram counts as all zero.
  uint64_t r[kBins], g[kBins], b[kBins];
  Histogram::WbCombine(entry ? entry->redHist : nullptr, entry ? entry->wbGainR : 256, kCountShift, r);
  Histogram::WbCombine(entry ? entry->greenHist : nullptr, 256, kCountShift, g);
  Histogram::WbCombine(entry ? entry->blueHist : nullptr, entry ? entry->wbGainB : 256, kCountShift, b);

  uint64_t gr[kBins], rgb[kBins], gq[kBins];
  uint64_t gqTotal = 0, gqMoment = 0;
  for (int j = 0; j < kBins; ++j) {
    gr[j] = g[j] > r[j] ? g[j] : r[j];
    rgb[j] = gr[j] > b[j] ? gr[j] : b[j];
    gq[j] = g[j] / kGreenShareDivisor;
    gqTotal += gq[j];
    gqMoment += gq[j] * static_cast<uint64_t>(j);
  }
  Normalise(gr, grMaxHistogram);
  Normalise(rgb, rgbMaxHistogram);
  int32_t greenShare[kBins];
  Normalise(gq, greenShare);

  static constexpr int32_t kRgbThresholds[6] = {819, 1638, 4095, 7536, 7782, 8028};
  static constexpr int32_t kGrThresholds[4] = {7618, 7782, 7864, 8028};
  Percentiles(rgbMaxHistogram, kRgbThresholds, rgbMaxPercentile);
  Percentiles(grMaxHistogram, kGrThresholds, grMaxPercentile);

  // Green levels: the 95 % bin, and the last bin still within the darkest
  // 20 %, each as 2 x bin.
  uint32_t low = 0, high = 0;
  int32_t sum = 0;
  for (int j = 0; j < kBins; ++j) {
    sum += greenShare[j];
    if (sum <= 1638) low = 2u * j;
    if (sum > 7782) {
      high = 2u * j;
      break;
    }
  }
  greenLowBin = static_cast<uint16_t>(low > 255 ? 255 : low);
  greenHighBin = static_cast<uint16_t>(high > 255 ? 255 : high);

  // Shares (Q8) of green up to half, one and twice the mean bin; the mean
  // is kept x 32 so the halving stays exact.
  const uint64_t total = gqTotal == 0 ? 1 : gqTotal;
  const uint64_t mean32 = gqMoment * 32 / total;
  const uint64_t limits[3] = {mean32 / 64, mean32 / 32, mean32 / 16};
  uint32_t* shares[3] = {&greenShareHalfMean, &greenShareMean, &greenShareTwiceMean};
  for (int n = 0; n < 3; ++n) {
    uint64_t s = 0;
    for (uint64_t j = 0; j < static_cast<uint64_t>(kBins) && j <= limits[n]; ++j) s += gq[j];
    *shares[n] = static_cast<uint32_t>(s * 256 / total);
  }
}

void CAlgorithm::dataPreparationLumColor(const SAeEntry*, int16_t target) {
  if (!Bound()) return;
  SAeDebugInfo& dbg = *m_psDebugInfo;

  int32_t maxAll = 0, maxUnsat = 0, sumAll = 0;
  for (int c = 0; c < kPatches; ++c) {
    const int32_t l = logLumaPlane[c];
    if (l > maxAll) maxAll = l;
    if (l < saturationLogY && l > maxUnsat) maxUnsat = l;
    sumAll += l;
  }
  maxLogY = S16(maxAll);
  maxUnsaturatedLogY = S16(maxUnsat);
  meanLogY = S16(sumAll / kPatches);

  // Chroma weighted by how near each centre-area cell lies to the target.
  static constexpr SPoint kNear[] = {{-768, 0}, {-576, 256}, {256, 256}, {640, 0}};
  constexpr int kLogFields = sizeof(dbg.centreAreaLogY) / sizeof(dbg.centreAreaLogY[0]);
  int32_t area = 0, redDev = 0, blueDev = 0;
  int32_t centre = 0, cRed = 0, cBlue = 0, cLog = 0;
  int32_t ring = 0, rRed = 0, rBlue = 0, rLog = 0;
  int32_t redSpread = -32767, blueSpread = -32767, lumaSpread = -32767;
  for (int c = 0; c < kPatches; ++c) {
    const int32_t k = PatchClass(2, c);
    if (k < 0 || k > kCentreAreaClass) continue;
    const int32_t l = logLumaPlane[c], red = redChromaPlane[c], blue = blueChromaPlane[c];
    // A host class map with more centre-area cells than the debug fields
    // hold records only the first ones.
    if (area < kLogFields) dbg.centreAreaLogY[area] = S16(l);
    ++area;
    const int32_t a = CurveWithEnds(l - target, kNear, 0, 0);
    if (a > 0) {
      redDev += Abs(Q8(a, red));
      blueDev += Abs(Q8(a, blue));
    }
    if (k == kCentreClass) {
      ++centre;
      cRed += red;
      cBlue += blue;
      cLog += l;
    } else if (k == kRingClass && !RingExcluded(c)) {
      ++ring;
      rRed += red;
      rBlue += blue;
      rLog += l;
      // Spreads against the previous frame's ring means.
      const int32_t dr = Abs(red - ringRedChroma), db = Abs(blue - ringBlueChroma);
      if (dr > redSpread) redSpread = dr;
      if (db > blueSpread) blueSpread = db;
      if (!RingLumaExcluded(c)) {
        const int32_t dl = Abs(l - ringLogY);
        if (dl > lumaSpread) lumaSpread = dl;
      }
    }
  }
  redChromaDeviation = S16(area ? redDev / area : 0);
  blueChromaDeviation = S16(area ? blueDev / area : 0);
  centreRedChroma = S16(centre ? cRed / centre : 0);
  centreBlueChroma = S16(centre ? cBlue / centre : 0);
  centreLogY = S16(centre ? cLog / centre : 0);
  ringRedChroma = S16(ring ? rRed / ring : 0);
  ringBlueChroma = S16(ring ? rBlue / ring : 0);
  ringLogY = S16(ring ? rLog / ring : 0);
  ringRedSpread = S16(redSpread);
  ringBlueSpread = S16(blueSpread);
  ringLumaSpread = S16(lumaSpread);

  dbg.redChromaDeviation = redChromaDeviation;
  dbg.blueChromaDeviation = blueChromaDeviation;
  dbg.centreRedChroma = centreRedChroma;
  dbg.centreBlueChroma = centreBlueChroma;
  dbg.centreLogY = centreLogY;
  dbg.ringRedChroma = ringRedChroma;
  dbg.ringBlueChroma = ringBlueChroma;
  dbg.ringLogY = ringLogY;
  dbg.ringRedSpread = ringRedSpread;
  dbg.ringBlueSpread = ringBlueSpread;
  dbg.ringLumaSpread = ringLumaSpread;
}

int16_t CAlgorithm::GetDeltaEvHistogram(const SAeEntry*, int16_t target, int16_t cur) const {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  const int32_t bv = NewestBv();
  int32_t e;
  if (AwbModeSet()) {
    static constexpr SPoint kAwb[] = {{1326, 230}, {1582, 204}, {1838, 179}, {2094, 140}};
    e = CurveWithEnds(bv, kAwb, 230, 140);
  } else {
    // Fades in with the light and out with a raised EV compensation.
    static constexpr SPoint kBv[] = {{558, 0}, {1070, 256}, {3169, 256}, {3425, 128}};
    const int32_t f = CurveWithEnds(bv, kBv, 0, 128);
    const int32_t g = EvCompensation();
    const int32_t h = g < 0 ? 256 : (g <= 256 ? 256 - g : 0);
    e = Q8(f, h);
  }
  const int32_t x = Clamp(topPercentileLogY - target - cur, 0, 32767);
  dbg.histogramExcess = S16(x);
  int32_t y = m_psAlgorithmConfig ? TableCurve(m_psAlgorithmConfig->tables[10], x) : 0;
  if (y > 0 && !AwbModeSet()) y = Q8(y, PatchColourWeight(patchColorResult));
  int32_t m = Q8(e, y);
  if (m < 0) m = 0;
  dbg.histogramTerm = S16(m);
  return S16(-m);
}

}  // namespace QvAe
