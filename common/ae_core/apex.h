// APEX fixed point of the AE libraries: exposure values are s16 in 1/256 EV,
// linear luminance is 12-bit. Layout-free; shared by the rear and front AE.
#pragma once

#include <cstdint>

namespace QvAe {

namespace Fix {

extern const uint16_t kLog2Table[1024];
extern const uint16_t kPow2Table[256];

enum eUnit : uint32_t { kSec = 1, kMilliSec = 1000, kMicroSec = 1000000 };

// A product of an 8-fraction-bit factor and a value, clamped before the
// caller shifts it right by 8.
inline int32_t ClampProduct(int64_t p) {
  if (p < -0x7FFFFF) return -0x7FFFFF;
  if (p > 0x7FFF00) return 0x7FFF00;
  return static_cast<int32_t>(p);
}

// About 256 x 2^(y / 256) for y >= 0.
inline uint32_t Pow2(int32_t y) {
  if (y < 0) y = 0;
  const int32_t k = y >> 8;
  if (k > 22) return static_cast<uint32_t>(ClampProduct(int64_t{0x7FFF00})) >> 8;
  return static_cast<uint32_t>(
             ClampProduct(int64_t{kPow2Table[y & 0xFF]} * (int64_t{256} << k))) >> 8;
}

// About 256 x 2^(y / 256) for any y; below 0 from the table entry of the
// fraction at 2^-(whole steps rounded up).
inline uint32_t Pow2Signed(int32_t y) {
  if (y >= 0) return Pow2(y);
  const int32_t g = (-y) & 0xFF;
  const int32_t shift = ((-y) >> 8) + (g != 0 ? 1 : 0);
  const int64_t scale = shift < 9 ? (256 >> shift) : 0;
  return static_cast<uint32_t>(ClampProduct(kPow2Table[g == 0 ? 0 : 256 - g] * scale)) >> 8;
}

// 256 x log2(v) for v >= 1, from the table after halving v below 1024.
inline int32_t Log2(uint32_t v) {
  int32_t c = 0;
  while (v > 1023) {
    v >>= 1;
    c += 256;
  }
  return c + kLog2Table[v];
}

// base x 2^(d / 256), truncated, from the power table; saturates at the
// u32 maximum.
inline uint32_t ScaledPow2(uint32_t base, int32_t d) {
  const int32_t k = d >> 8;  // floor
  uint64_t v = uint64_t{base} * kPow2Table[d & 0xFF];
  const int32_t shift = k - 8;
  if (shift >= 0) {
    if (shift > 24) return 0xFFFFFFFFu;
    v <<= shift;
  } else {
    v = -shift >= 63 ? 0 : v >> -shift;
  }
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

// 256 x 2^(d / 256) for d up to 4096, computed in three ranges that keep
// the precision an exposure-time divisor needs.
uint32_t Pow2Ranged(int32_t d);
// Exposure time of tv in the given unit: unit / 2^(tv / 256); 0 for other units.
uint32_t TvToXsec(int16_t tv, eUnit unit);
// EXIF exposure-time denominator of tv (see apex.cpp).
uint32_t ExifTimeDenominator(int16_t tv);
// Tv of an exposure time: 256 x log2(1000000 / us).
int16_t UsecToTv(uint32_t us);
// Pseudo lux of a proper EV: 179200 x 2^((ev - 1902) / 256).
uint32_t ReCalProperEvToPseudoLux(int16_t ev);

// Two s16 values in one 32-bit word, hi in bits 16..31 and lo in bits 0..15;
// each half keeps its own 16 bits (a negative lo does not spill into hi).
inline uint32_t PackHalves(int16_t hi, int16_t lo) {
  return (uint32_t{static_cast<uint16_t>(hi)} << 16) | static_cast<uint16_t>(lo);
}
inline int16_t HighHalf(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v >> 16)); }
inline int16_t LowHalf(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

}  // namespace Fix

namespace Utility {

// y on the segment (x0, y0)-(x1, y1), held at its ends; the quotient
// truncates toward zero. The product of two s16 spans needs more than 32 bits.
inline int16_t LinearInterpolationVar(int16_t x, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  if (x < x0) return y0;
  if (x > x1) return y1;
  if (x1 == x0) return y0;
  return static_cast<int16_t>(y0 + (int64_t{y1} - y0) * (int64_t{x} - x0) / (int64_t{x1} - x0));
}

}  // namespace Utility

}  // namespace QvAe
