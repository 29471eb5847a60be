// Last step of the low-light extension for one cell in double lanes: the
// quotients of the nine neighbourhood sums and the blend with the cell's own
// curve. SSE2 on x86-64 and NEON on AArch64, chosen at compile time; other
// targets have no lanes and take the scalar step.
//
// It takes sums below 2^31, curve values below 2^27 and a weight k of at most
// 1024, where every value is exact in a double: the quotient trunc(sum /
// sqrt(n) + 0.5) is that of the reciprocal form unless it lies within 2^-16
// of a rounding boundary (then nothing is written and the caller divides),
// and the blend (own (1024 - k) + q k) / 1024 stays below 2^42 and is exact.
#pragma once
#include <cstdint>
#include <cstring>

#if defined(__aarch64__)
#include <arm_neon.h>
#define QV_EXT_LANES_NEON 1
#elif defined(__x86_64__)
#include <emmintrin.h>
#define QV_EXT_LANES_SSE2 1
#endif

namespace pdafcore {

#if QV_EXT_LANES_NEON || QV_EXT_LANES_SSE2
inline constexpr bool kExtensionLanes = true;
#else
inline constexpr bool kExtensionLanes = false;
#endif

namespace ext_lanes {
#if QV_EXT_LANES_SSE2
using D2 = __m128d;
inline D2 Splat(double v) { return _mm_set1_pd(v); }
// The lanes 0, 1 (`high` false) or 2, 3 of four 32-bit integers.
inline D2 FromInts(const int32_t* v) {
  return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)));
}
inline D2 Add(D2 a, D2 b) { return _mm_add_pd(a, b); }
inline D2 Sub(D2 a, D2 b) { return _mm_sub_pd(a, b); }
inline D2 Mul(D2 a, D2 b) { return _mm_mul_pd(a, b); }
// Truncated to two 32-bit integers at `out`; `Trunc` also gives them back
// as doubles.
inline void TruncTo(D2 a, int32_t* out) { _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_cvttpd_epi32(a)); }
inline D2 Trunc(D2 a, int32_t* out) {
  const __m128i t = _mm_cvttpd_epi32(a);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), t);
  return _mm_cvtepi32_pd(t);
}
// Nonzero when a lane of `f` lies at or below `lo` or at or above `hi`.
inline int Outside(D2 f, D2 lo, D2 hi) {
  return _mm_movemask_pd(_mm_or_pd(_mm_cmple_pd(f, lo), _mm_cmpge_pd(f, hi)));
}
#elif QV_EXT_LANES_NEON
using D2 = float64x2_t;
inline D2 Splat(double v) { return vdupq_n_f64(v); }
inline D2 FromInts(const int32_t* v) { return vcvtq_f64_s64(vmovl_s32(vld1_s32(v))); }
inline D2 Add(D2 a, D2 b) { return vaddq_f64(a, b); }
inline D2 Sub(D2 a, D2 b) { return vsubq_f64(a, b); }
inline D2 Mul(D2 a, D2 b) { return vmulq_f64(a, b); }
inline void TruncTo(D2 a, int32_t* out) { vst1_s32(out, vmovn_s64(vcvtq_s64_f64(a))); }
inline D2 Trunc(D2 a, int32_t* out) {
  const int64x2_t t = vcvtq_s64_f64(a);
  vst1_s32(out, vmovn_s64(t));
  return vcvtq_f64_s64(t);
}
inline int Outside(D2 f, D2 lo, D2 hi) {
  const uint64x2_t m = vorrq_u64(vcleq_f64(f, lo), vcgeq_f64(f, hi));
  return (vgetq_lane_u64(m, 0) | vgetq_lane_u64(m, 1)) != 0;
}
#endif
}  // namespace ext_lanes

// `sum`: twelve sums (the last three 0), `n` the count of curves in them,
// `inverse` the double 1 / sqrt(n). On success writes the nine quotients to
// `extended` and the blended curve over `own`; when it declines `own` is
// unchanged and `extended` is left for the scalar step to write.
inline bool ExtensionFinishLanes([[maybe_unused]] const uint32_t* sum, [[maybe_unused]] int n,
                                 [[maybe_unused]] double inverse, [[maybe_unused]] uint32_t k,
                                 [[maybe_unused]] uint32_t* own, [[maybe_unused]] uint32_t* extended) {
#if QV_EXT_LANES_NEON || QV_EXT_LANES_SSE2
  using namespace ext_lanes;
  // Five pairs hold the nine values; the ninth value's pair goes through
  // two-word copies, as the curves end after it.
  constexpr int kWords = 10, kPairs = kWords / 2;
  const auto* s = reinterpret_cast<const int32_t*>(sum);
  auto* o = reinterpret_cast<int32_t*>(own);
  auto* e = reinterpret_cast<int32_t*>(extended);
  int32_t own_tail[2] = {o[8], 0}, ext_tail[2], blend_tail[2];
  const auto ext_at = [&](int p) { return p < 8 ? e + p : ext_tail; };
  D2 qd[kPairs];
  if (n == 1 || n == 4) {
    int32_t q[kWords];
    for (int p = 0; p < kWords; ++p) q[p] = n == 1 ? s[p] : static_cast<int32_t>((static_cast<uint32_t>(s[p]) + 1) >> 1);
    std::memcpy(extended, q, 8 * sizeof *extended);
    ext_tail[0] = q[8];
    for (int p = 0; p < kWords; p += 2) qd[p / 2] = FromInts(q + p);
  } else if (n == 9) {
    // (sum + 1.5) / 3 lies 1/6 or more from the next integer, so the
    // rounded third cannot move it across: the quotient is exact.
    const D2 third = Splat(1.0 / 3), shift = Splat(1.5);
    for (int p = 0; p < kWords; p += 2) qd[p / 2] = Trunc(Mul(Add(FromInts(s + p), shift), third), ext_at(p));
  } else {
    const D2 scale = Splat(inverse), half = Splat(0.5);
    const D2 lo = Splat(1.0 / 65536), hi = Splat(1 - 1.0 / 65536);
    int outside = 0;
    for (int p = 0; p < kWords; p += 2) {
      const D2 t = Add(Mul(FromInts(s + p), scale), half);
      qd[p / 2] = Trunc(t, ext_at(p));
      outside |= Outside(Sub(t, qd[p / 2]), lo, hi);
    }
    if (outside) return false;
  }
  extended[8] = static_cast<uint32_t>(ext_tail[0]);
  const D2 wo = Splat(static_cast<double>(1024 - k)), wq = Splat(static_cast<double>(k)), unit = Splat(1.0 / 1024);
  for (int p = 0; p < kWords; p += 2)
    TruncTo(Mul(Add(Mul(FromInts(p < 8 ? o + p : own_tail), wo), Mul(qd[p / 2], wq)), unit), p < 8 ? o + p : blend_tail);
  o[8] = blend_tail[0];
  return true;
#else
  return false;
#endif
}

}  // namespace pdafcore
