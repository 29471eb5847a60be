// Tuning curves and Q8 arithmetic of the AE metering. Layout-free; shared by
// the rear and front AE libraries.
#pragma once

#include <cstdint>

#include "ae_core/apex.h"

namespace QvAe::Curve {

// One point of a piecewise-linear tuning curve.
struct SPoint {
  int32_t x, y;
};

// y at x on points with rising x: the end values hold outside the points,
// between two points the quotient truncates toward zero.
inline int32_t Interpolate(int32_t x, const SPoint* p, int32_t n) {
  if (n <= 0) return 0;
  if (x <= p[0].x) return p[0].y;
  for (int32_t i = 1; i < n; ++i) {
    if (x <= p[i].x) {
      const int32_t dx = p[i].x - p[i - 1].x;
      if (dx == 0) return p[i].y;
      return p[i - 1].y + (x - p[i - 1].x) * (p[i].y - p[i - 1].y) / dx;
    }
  }
  return p[n - 1].y;
}

namespace Detail {

// Segments from I on of a fixed curve, one branch each, so that every
// segment's quotient divides by a constant.
template <int32_t I, int32_t N>
inline int32_t InterpolateFrom(int32_t x, const SPoint (&p)[N]) {
  if constexpr (I == N) {
    return p[N - 1].y;
  } else {
    if (x <= p[I].x) {
      const int32_t dx = p[I].x - p[I - 1].x;
      if (dx == 0) return p[I].y;
      return p[I - 1].y + (x - p[I - 1].x) * (p[I].y - p[I - 1].y) / dx;
    }
    return InterpolateFrom<I + 1>(x, p);
  }
}

}  // namespace Detail

// The same on a fixed curve.
template <int32_t N>
inline int32_t Interpolate(int32_t x, const SPoint (&p)[N]) {
  if (x <= p[0].x) return p[0].y;
  return Detail::InterpolateFrom<1>(x, p);
}

// The same on a table of (x, y) s16 pairs; count is the number of s16
// values. A table of fewer than two points gives its lone y, or 0 when empty.
int32_t InterpolatePairs(int32_t x, const int16_t* pairs, int32_t count);

// Q8 product: a x b clamped to -0x7fffff..0x7fff00, shifted right by 8.
inline int32_t Q8(int64_t a, int64_t b) { return Fix::ClampProduct(a * b) >> 8; }

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Q8 log2 of a 12-bit linear luminance, clamped to 1..4095 first (4095 gives
// 3072).
inline int32_t LogY(int64_t v) {
  if (v < 1) v = 1;
  if (v > 4095) v = 4095;
  return Fix::Log2(static_cast<uint32_t>(v));
}

// 2^(y / 256) on the 12-bit linear scale (1.0 = 1), for 0 <= y <= 3072.
inline uint32_t LinearY(int32_t y) {
  if (y < 0) y = 0;
  if (y > 3072) y = 3072;
  return (uint32_t{Fix::kPow2Table[y & 0xFF]} << (y >> 8)) >> 8;
}

}  // namespace QvAe::Curve
