// Knot tables of the tone curves: GTM input knots and weight grids, the
// still and video GTM curves, the still and video gamma curves. Still curve
// 0 and the tabled points of still curves 2, 3, 6 and video curves 0, 2, 15
// are the tone processing's own; the other curves are this build's defaults,
// interpolated between those points and blended across the Bv and gain grid
// in the same shape (65 rising values from 0 to 16384).
#pragma once

#include <array>
#include <cstdint>

namespace QvAe::Algorithm::Tone {

using CurveT = std::array<uint16_t, 65>;

// GTM input knots, 14-bit scale; as an output curve the identity.
inline constexpr CurveT kKnots = {
    0,    8,    16,   24,   32,   48,   64,   96,   128,  160,  192,  224,  256,  288,  320,  352,  384,
    448,  512,  576,  640,  704,  768,  832,  896,  960,  1024, 1152, 1280, 1408, 1536, 1664, 1792, 1920,
    2048, 2304, 2560, 2816, 3072, 3328, 3584, 3840, 4096, 4352, 4608, 4864, 5120, 5632, 6144, 6656, 7168,
    7680, 8192, 8704, 9216, 9728, 10240, 10752, 11264, 12288, 13312, 14336, 15360, 15872, 16384};

inline constexpr float kGainGrid[3] = {1.0f, 4.0f, 16.0f};

struct SWeight {
  float w;
  int32_t curve;
};
using WeightGrid = std::array<std::array<SWeight, 11>, 3>;

namespace Detail {

// A curve through its values at knots 0, 8, ..., 64, linear in the knot
// value between them.
constexpr CurveT FromAnchors(const std::array<uint16_t, 9>& a) {
  CurveT c{};
  for (int j = 0; j < 65; ++j) {
    const int s = j / 8;
    if (j % 8 == 0) {
      c[j] = a[s];
      continue;
    }
    const int32_t x0 = kKnots[8 * s], x1 = kKnots[8 * s + 8];
    c[j] = static_cast<uint16_t>(a[s] + (int32_t{kKnots[j]} - x0) * (a[s + 1] - a[s]) / (x1 - x0));
  }
  return c;
}

// p parts of b in a + b, out of q.
constexpr CurveT Blend(const CurveT& a, const CurveT& b, int p, int q) {
  CurveT c{};
  for (int j = 0; j < 65; ++j) c[j] = static_cast<uint16_t>((a[j] * (q - p) + b[j] * p) / q);
  return c;
}

// base moved by the difference from -> to (the lift of a higher gain).
constexpr CurveT Lift(const CurveT& base, const CurveT& from, const CurveT& to) {
  CurveT c{};
  for (int j = 0; j < 65; ++j) {
    const int32_t v = int32_t{base[j]} + to[j] - from[j];
    c[j] = static_cast<uint16_t>(v < 0 ? 0 : (v > 16384 ? 16384 : v));
  }
  return c;
}

inline constexpr CurveT kStill0 = {
    0,    8,    17,   25,   33,   50,   70,   114,  161,   213,   265,   322,   380,   438,   499,   560,   622,
    749,  878,  1009, 1141, 1274, 1408, 1542, 1676,  1810,  1944,  2211,  2477,  2740,  3001,  3258,  3513,
    3764, 4011, 4494, 4960, 5411, 5844, 6260, 6660,  7043,  7409,  7760,  8094,  8413,  8716,  9281,  9792,
    10256, 10677, 11059, 11410, 11736, 12041, 12330, 12610, 12882, 13153, 13703, 14285, 14918, 15614, 15989,
    16384};
inline constexpr CurveT kStill2 = FromAnchors({0, 434, 1169, 2448, 4365, 7328, 9776, 11641, 16384});
inline constexpr CurveT kStill3 = FromAnchors({0, 168, 558, 1514, 3541, 7591, 10860, 13212, 16384});
inline constexpr CurveT kStill6 = FromAnchors({0, 147, 460, 1177, 2726, 6067, 9047, 12145, 16384});
inline constexpr CurveT kStill5 = Lift(kStill3, kStill0, kStill2);
inline constexpr CurveT kStill8 = Lift(kStill6, kStill0, kStill2);

inline constexpr CurveT kVideo0 = FromAnchors({0, 259, 888, 2329, 4669, 7976, 10690, 13198, 16384});
inline constexpr CurveT kVideo2 = FromAnchors({0, 1281, 3353, 5968, 8063, 9523, 10440, 11945, 16384});
inline constexpr CurveT kVideo15 = FromAnchors({0, 133, 441, 1230, 2858, 5751, 8587, 11769, 16384});
inline constexpr CurveT kVideo17 = Lift(kVideo15, kVideo0, kVideo2);

// Video curve of Bv column c (0..10) and gain row r: columns 10, 5 and 0 are
// the tabled curves (column 0 the identity), the others blend between them.
constexpr CurveT VideoCurve(int c, int r) {
  const CurveT hi = r == 0 ? kVideo0 : (r == 2 ? kVideo2 : Blend(kVideo0, kVideo2, 1, 2));
  const CurveT mid = r == 0 ? kVideo15 : (r == 2 ? kVideo17 : Blend(kVideo15, kVideo17, 1, 2));
  if (c >= 5) return Blend(mid, hi, c - 5, 5);
  return Blend(kKnots, mid, c, 5);
}

constexpr std::array<CurveT, 33> BuildVideo() {
  std::array<CurveT, 33> v{};
  for (int c = 0; c <= 10; ++c)
    for (int r = 0; r < 3; ++r) v[30 - 3 * c + r] = VideoCurve(c, r);
  return v;
}

constexpr WeightGrid BuildStillWeights() {
  constexpr float kW[11] = {0.0f, 0.0f, 0.0f, 0.1f, 0.2f, 0.6f, 0.71f, 0.82f, 0.9f, 0.96f, 1.0f};
  WeightGrid g{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 11; ++c) g[r][c] = {kW[c], (c <= 5 ? 6 : (c <= 8 ? 3 : 0)) + r};
  return g;
}

constexpr WeightGrid BuildVideoWeights() {
  WeightGrid g{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 11; ++c) g[r][c] = {1.0f, 30 - 3 * c + r};
  return g;
}

}  // namespace Detail

inline constexpr std::array<CurveT, 9> kStillCurves = {
    Detail::kStill0,
    Detail::Blend(Detail::kStill0, Detail::kStill2, 1, 2),
    Detail::kStill2,
    Detail::kStill3,
    Detail::Blend(Detail::kStill3, Detail::kStill5, 1, 2),
    Detail::kStill5,
    Detail::kStill6,
    Detail::Blend(Detail::kStill6, Detail::kStill8, 1, 2),
    Detail::kStill8,
};
inline constexpr std::array<CurveT, 33> kVideoCurves = Detail::BuildVideo();
inline constexpr WeightGrid kStillWeights = Detail::BuildStillWeights();
inline constexpr WeightGrid kVideoWeights = Detail::BuildVideoWeights();

// Gamma knots and outputs, 15-bit scale.
inline constexpr int32_t kGammaKnots[32] = {0,     128,   256,   512,   768,   1024,  1280,  1536,
                                            1792,  2048,  2560,  3072,  3584,  4096,  4608,  5120,
                                            5632,  6144,  7168,  8192,  9216,  10240, 12288, 14336,
                                            16384, 18432, 20480, 22528, 24576, 26624, 28672, 32768};
inline constexpr int32_t kStillGamma[32] = {0,     442,   884,   1770,  2656,  3542,  4462,  5348,
                                            6232,  7152,  8844,  10500, 11900, 13200, 14400, 15500,
                                            16500, 17500, 19100, 20560, 21900, 23000, 24860, 26400,
                                            27700, 28880, 29760, 30560, 31200, 31700, 32160, 32768};
inline constexpr int32_t kVideoGamma[32] = {0,     640,   1280,  2560,  3680,  4768,  5632,  6560,
                                            7392,  8160,  9440,  10592, 11648, 12640, 13632, 14496,
                                            15296, 16064, 17344, 18464, 19500, 20400, 21900, 23240,
                                            24500, 25760, 26912, 27900, 28960, 29856, 30848, 32768};

}  // namespace QvAe::Algorithm::Tone
