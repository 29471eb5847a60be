// Tone curves: the GTM curve of the scene Bv and sensor gain and the fixed
// gamma curve, each as a 128-entry mapping of histogram bins, so that the
// corrections can judge the frame as it will look after tone processing.
#include <array>
#include <cmath>

#include "algorithm_internal.h"
#include "tone_tables.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// Knot interpolation to a bin mapping: bin i sits at 256 i on the knots'
// scale; the cursor only moves forward, past the last knot the last segment
// extends. x(j) and y(j) give knot j; the outputs are held to 0..limit - 1.
template <typename X, typename Y>
constexpr void KnotMap(X x, Y y, int32_t n, uint32_t* map, int32_t count, int32_t limit) {
  if (n <= 0) return;
  int32_t j = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = int64_t{256} * i;
    while (j < n - 1 && x(j) < at) ++j;
    int64_t v;
    if (x(j) == at || j == 0) {
      v = y(j);
    } else {
      const int64_t x0 = x(j - 1), x1 = x(j), y0 = y(j - 1), y1 = y(j);
      v = x1 == x0 ? y0 : y0 + (at - x0) * (y1 - y0) / (x1 - x0);
    }
    if (v < 0) v = 0;
    v >>= 8;
    map[i] = static_cast<uint32_t>(v > limit - 1 ? limit - 1 : v);
  }
}

void GtmMap(float bv, float gain, const Tone::WeightGrid& weights, const Tone::CurveT* curves,
            int32_t curveCount, uint32_t* map) {
  if (map == nullptr) return;
  // The grid cell of Bv (columns -10, -8, ..., 10) and gain (1, 4, 16).
  int32_t k;
  if (!(bv >= -8.0f)) k = 0;
  else if (bv >= 8.0f) k = 9;
  else k = static_cast<int32_t>(std::floor((bv + 10.0f) / 2.0f));
  const int32_t r = gain >= 4.0f ? 1 : 0;
  const Tone::SWeight* corner[4] = {&weights[r][k], &weights[r][k + 1], &weights[r + 1][k],
                                    &weights[r + 1][k + 1]};
  int32_t c[Tone::kKnots.size()];
  if (corner[0]->w == 0 && corner[1]->w == 0 && corner[2]->w == 0 && corner[3]->w == 0) {
    for (size_t j = 0; j < Tone::kKnots.size(); ++j) c[j] = Tone::kKnots[j];
  } else {
    const double bv0 = -10.0 + 2 * k, bv1 = bv0 + 2, g0 = Tone::kGainGrid[r], g1 = Tone::kGainGrid[r + 1];
    const double b = std::isnan(bv) ? bv0 : bv, g = std::isnan(gain) ? g0 : gain;
    const double f[4] = {(bv1 - b) * (g1 - g), (b - bv0) * (g1 - g), (bv1 - b) * (g - g0), (b - bv0) * (g - g0)};
    const double norm = (bv1 - bv0) * (g1 - g0);
    for (size_t j = 0; j < Tone::kKnots.size(); ++j) {
      double sum = 0;
      for (int q = 0; q < 4; ++q) {
        const double w = corner[q]->w;
        const int32_t idx = corner[q]->curve;
        const double tone = idx >= 0 && idx < curveCount ? curves[idx][j] : Tone::kKnots[j];
        sum += f[q] * ((1.0 - w) * Tone::kKnots[j] + w * tone);
      }
      double v = sum / norm + 0.5;
      v = v < 0 ? 0 : (v > 16383 ? 16383 : v);
      c[j] = static_cast<int32_t>(v);
    }
  }
  KnotMap([](int32_t j) { return 2 * int32_t{Tone::kKnots[j]}; }, [&c](int32_t j) { return 2 * c[j]; },
          Tone::kKnots.size(), map, CAlgorithm::kBins, CAlgorithm::kBins);
}

// The gamma maps are fixed: built once, at compile time.
using BinMap = std::array<uint32_t, CAlgorithm::kBins>;
constexpr BinMap BuildGammaMap(const int32_t (&out)[32]) {
  BinMap m{};
  KnotMap([](int32_t j) { return Tone::kGammaKnots[j]; }, [&out](int32_t j) { return out[j]; }, 32, m.data(),
          CAlgorithm::kBins, CAlgorithm::kBins);
  return m;
}
constexpr BinMap kStillGammaMap = BuildGammaMap(Tone::kStillGamma);
constexpr BinMap kVideoGammaMap = BuildGammaMap(Tone::kVideoGamma);

void GammaMap(const BinMap& m, uint32_t* map) {
  if (map == nullptr) return;
  for (int i = 0; i < CAlgorithm::kBins; ++i) map[i] = m[i];
}

}  // namespace

void CAlgorithm::makeGTMcurve(float bv, float gain, uint32_t* map) {
  GtmMap(bv, gain, Tone::kStillWeights, Tone::kStillCurves.data(), Tone::kStillCurves.size(), map);
}

void CAlgorithm::makeGTMcurveVideo(float bv, float gain, uint32_t* map) {
  GtmMap(bv, gain, Tone::kVideoWeights, Tone::kVideoCurves.data(), Tone::kVideoCurves.size(), map);
}

void CAlgorithm::makeGammacurve(uint32_t* map) { GammaMap(kStillGammaMap, map); }

void CAlgorithm::makeGammacurveVideo(uint32_t* map) { GammaMap(kVideoGammaMap, map); }

void CAlgorithm::makeLutS32Q8(const uint16_t* x, const uint16_t* y, int32_t n, uint32_t* map, int32_t count,
                              int32_t limit) {
  if (x == nullptr || y == nullptr || map == nullptr || n <= 0 || limit <= 0) return;
  KnotMap([x](int32_t j) { return j == 0 ? 0 : 2 * int32_t{x[j]}; }, [y](int32_t j) { return 2 * int32_t{y[j]}; },
          n, map, count, limit);
}

void CAlgorithm::makeLut(const uint16_t* x, const uint16_t* y, int32_t n, uint32_t* map, int32_t count,
                         int32_t limit) {
  if (x == nullptr || y == nullptr || map == nullptr || n <= 0 || limit <= 0) return;
  // The same builder on bin units: knot values / 128.
  int32_t j = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double at = i;
    const auto kx = [x](int32_t m) { return m == 0 ? 0.0 : x[m] / 128.0; };
    while (j < n - 1 && kx(j) < at) ++j;
    double v;
    if (kx(j) == at || j == 0) {
      v = y[j] / 128.0;
    } else {
      const double x0 = kx(j - 1), x1 = kx(j), y0 = y[j - 1] / 128.0, y1 = y[j] / 128.0;
      v = x1 == x0 ? y0 : y0 + (at - x0) * (y1 - y0) / (x1 - x0);
    }
    v = v < 0 ? 0 : (v > limit - 1 ? limit - 1 : v);
    map[i] = static_cast<uint32_t>(v);
  }
}

}  // namespace QvAe
