#include "ae_core/apex.h"

namespace QvAe {

namespace Fix {

uint32_t Pow2Ranged(int32_t d) {
  if (d > 4096) d = 4096;
  // Each range computes 2^(d / 256) at a scale that keeps the divisor's
  // precision: 2^19 from 2816 on, 2^15 from 1792 on, 2^8 below.
  uint32_t e;
  if (d >= 2816) {
    const int32_t k = (d - 2816) >> 8;
    const int32_t v = ClampProduct((int64_t{256} << k) * kPow2Table[(d - 2816) & 0xFF]);
    e = static_cast<uint32_t>(v << 3) & ~0x7FFu;
  } else if (d >= 1792) {
    const int32_t k = (d - 1792) >> 8;
    const int32_t v = ClampProduct((int64_t{256} << k) * kPow2Table[(d - 1792) & 0xFF]);
    e = static_cast<uint32_t>(v >> 8) << 7;
  } else {
    e = Pow2Signed(d);
  }
  return e;
}

// Exposure time denominator 2^(Tv / 256): whole numbers up to Tv 1791,
// even numbers up to 3327, multiples of 8 above; at least 1 (a second or
// longer is reported as 1). Times past the s32 EXIF slot (Tv from about 7936
// on) are held at the largest it holds.
uint32_t ExifTimeDenominator(int16_t tv) {
  constexpr uint64_t kLongestDenominator = INT32_MAX;
  if (tv <= 0) return 1;
  if ((tv >> 8) > 32) return kLongestDenominator;
  const uint64_t scaled = uint64_t{kPow2Table[tv & 0xFF]} << (tv >> 8);  // 256 x 2^(tv/256)
  uint64_t t;
  if (tv <= 1791) t = (scaled + 128) >> 8;
  else if (tv <= 3327) t = ((scaled + 256) >> 9) << 1;
  else t = ((scaled + 1024) >> 11) << 3;
  if (t == 0) t = 1;
  return static_cast<uint32_t>(t > kLongestDenominator ? kLongestDenominator : t);
}

uint32_t TvToXsec(int16_t tv, eUnit unit) {
  if (unit != kSec && unit != kMilliSec && unit != kMicroSec) return 0;
  const uint32_t e = Pow2Ranged(tv);
  if (e == 0) return 0;
  return (static_cast<uint32_t>(unit) * 256u) / e;
}

int16_t UsecToTv(uint32_t us) {
  if (us < 128000) {
    if (us < 1) us = 1;
    uint32_t b;
    int32_t c;
    if (us < 4000) {
      b = 1000000 / us;
      c = 0;
    } else {
      b = 32000000 / us;
      c = -1280;
      if (b == 0) b = 1;
    }
    while (b > 1023) {
      b >>= 1;
      c += 256;
    }
    return static_cast<int16_t>(c + kLog2Table[b]);
  }
  uint32_t b = 1000000 / (us >> 8);
  if (b < 2) return 0;
  int32_t c = 0;
  while (b < 8129) {
    b *= 2;
    c -= 256;
  }
  // Table index b / 128 to the nearest integer.
  return static_cast<int16_t>(c + kLog2Table[(((b >> 6) & 0x1FF) + 1) >> 1] - 256);
}

uint32_t ReCalProperEvToPseudoLux(int16_t ev) {
  // Computed in int: an EV far below the scale must not wrap to a bright one.
  int32_t x = int32_t{ev} - 1902;
  if (x > 3328) x = 3328;
  if (x <= -3073) return 43;
  // Each range evaluates 179200 x 2^(x / 256) inside 32 bits.
  if (x >= 2560) return Pow2(x - 2560) * 716800u;
  if (x >= 1536) return Pow2(x - 1536) * 44800u;
  if (x >= 0) return static_cast<uint32_t>((uint64_t{Pow2(x)} * 179200u) >> 8);
  if (x > -1537) return static_cast<uint32_t>((uint64_t{Pow2(x + 1536)} * 179200u) >> 14);
  return static_cast<uint32_t>((uint64_t{Pow2(x + 3072)} * 179200u) >> 20);
}

}  // namespace Fix

}  // namespace QvAe
