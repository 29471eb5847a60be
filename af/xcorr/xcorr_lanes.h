// Fixed-width 128-bit lanes of the correlation engine's vector stages: NEON on
// AArch64, SSE2 on x86-64, chosen at compile time. SSE2 is the x86-64
// baseline, so the library runs on any x86-64 host; functions marked
// XCL_SSE41_CLONES also get an SSE4.1 build that the CPU selects at load
// time. This is the only file that uses intrinsics; the stages use these
// types and operations.
//
// Every operation has exact integer semantics: additions, subtractions and
// multiplications wrap, right shifts of signed lanes are arithmetic, narrow()
// keeps the low bits (narrow_sat() is for values known to fit). The SSE2
// forms of operations SSE2 lacks (32-bit multiply, 32-bit minimum and
// maximum, unsigned 16-bit compares) give the same results.
#pragma once
#include <cstdint>

#if defined(__aarch64__)
#include <arm_neon.h>
#define QV_LANES_NEON 1
#elif defined(__x86_64__)
#include <emmintrin.h>
#define QV_LANES_SSE2 1
#else
#error "the correlation engine's lanes need AArch64 NEON or x86-64 SSE2"
#endif

// Marks a function whose x86-64 build is made twice, for SSE4.1 and for the
// SSE2 baseline, the one to run chosen by the CPU at load time.
#if QV_LANES_SSE2 && defined(__has_attribute)
#if __has_attribute(target_clones)
#define XCL_SSE41_CLONES __attribute__((target_clones("sse4.1", "default")))
#endif
#endif
#ifndef XCL_SSE41_CLONES
#define XCL_SSE41_CLONES
#endif

namespace xcl {

#if QV_LANES_NEON
struct I16x8 { int16x8_t v; };
struct U16x8 { uint16x8_t v; };
struct I32x4 { int32x4_t v; };
struct I64x2 { int64x2_t v; };
#else
struct I16x8 { __m128i v; };
struct U16x8 { __m128i v; };
struct I32x4 { __m128i v; };
struct I64x2 { __m128i v; };
#endif

// ---- loads, stores, constants -------------------------------------------------
#if QV_LANES_NEON
inline I16x8 load(const int16_t* p) { return {vld1q_s16(p)}; }
inline U16x8 load(const uint16_t* p) { return {vld1q_u16(p)}; }
inline I32x4 load(const int32_t* p) { return {vld1q_s32(p)}; }
inline void store(int16_t* p, I16x8 a) { vst1q_s16(p, a.v); }
inline void store(uint16_t* p, U16x8 a) { vst1q_u16(p, a.v); }
inline void store(int32_t* p, I32x4 a) { vst1q_s32(p, a.v); }
inline void store(int64_t* p, I64x2 a) { vst1q_s64(p, a.v); }
inline I16x8 splat_i16(int16_t x) { return {vdupq_n_s16(x)}; }
inline U16x8 splat_u16(uint16_t x) { return {vdupq_n_u16(x)}; }
inline I32x4 splat_i32(int32_t x) { return {vdupq_n_s32(x)}; }
inline I64x2 zero_i64() { return {vdupq_n_s64(0)}; }
#else
inline I16x8 load(const int16_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline U16x8 load(const uint16_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline I32x4 load(const int32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline void store(int16_t* p, I16x8 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline void store(uint16_t* p, U16x8 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline void store(int32_t* p, I32x4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline void store(int64_t* p, I64x2 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline I16x8 splat_i16(int16_t x) { return {_mm_set1_epi16(x)}; }
inline U16x8 splat_u16(uint16_t x) { return {_mm_set1_epi16(static_cast<int16_t>(x))}; }
inline I32x4 splat_i32(int32_t x) { return {_mm_set1_epi32(x)}; }
inline I64x2 zero_i64() { return {_mm_setzero_si128()}; }
#endif

// ---- unsigned 16-bit lanes -----------------------------------------------------
#if QV_LANES_NEON
inline U16x8 add(U16x8 a, U16x8 b) { return {vaddq_u16(a.v, b.v)}; }
inline U16x8 sub_sat(U16x8 a, U16x8 b) { return {vqsubq_u16(a.v, b.v)}; }
inline U16x8 min(U16x8 a, U16x8 b) { return {vminq_u16(a.v, b.v)}; }
inline U16x8 ge(U16x8 a, U16x8 b) { return {vcgeq_u16(a.v, b.v)}; }  // all ones where a >= b
inline U16x8 band(U16x8 a, U16x8 b) { return {vandq_u16(a.v, b.v)}; }
inline U16x8 bor(U16x8 a, U16x8 b) { return {vorrq_u16(a.v, b.v)}; }
inline U16x8 bxor(U16x8 a, U16x8 b) { return {veorq_u16(a.v, b.v)}; }
template <int n> inline U16x8 shr(U16x8 a) { return {vshrq_n_u16(a.v, n)}; }
inline U16x8 shr(U16x8 a, int n) { return {vshlq_u16(a.v, vdupq_n_s16(static_cast<int16_t>(-n)))}; }
// Lanes 0..3 or 4..7 zero-extended to 32 bits.
inline I32x4 widen_lo(U16x8 a) { return {vreinterpretq_s32_u32(vmovl_u16(vget_low_u16(a.v)))}; }
inline I32x4 widen_hi(U16x8 a) { return {vreinterpretq_s32_u32(vmovl_high_u16(a.v))}; }
// Pairwise sums of neighbouring lanes, widened to 32 bits.
inline I32x4 pairwise_add_wide(U16x8 a) { return {vreinterpretq_s32_u32(vpaddlq_u16(a.v))}; }
// a x b of each lane, widened: the products of lanes 0..3 (lo) and 4..7 (hi).
inline void mul_wide(U16x8 a, U16x8 b, I32x4& lo, I32x4& hi) {
  lo = {vreinterpretq_s32_u32(vmull_u16(vget_low_u16(a.v), vget_low_u16(b.v)))};
  hi = {vreinterpretq_s32_u32(vmull_high_u16(a.v, b.v))};
}
#else
inline U16x8 add(U16x8 a, U16x8 b) { return {_mm_add_epi16(a.v, b.v)}; }
inline U16x8 sub_sat(U16x8 a, U16x8 b) { return {_mm_subs_epu16(a.v, b.v)}; }
inline U16x8 min(U16x8 a, U16x8 b) { return {_mm_sub_epi16(a.v, _mm_subs_epu16(a.v, b.v))}; }
inline U16x8 ge(U16x8 a, U16x8 b) { return {_mm_cmpeq_epi16(_mm_subs_epu16(b.v, a.v), _mm_setzero_si128())}; }
inline U16x8 band(U16x8 a, U16x8 b) { return {_mm_and_si128(a.v, b.v)}; }
inline U16x8 bor(U16x8 a, U16x8 b) { return {_mm_or_si128(a.v, b.v)}; }
inline U16x8 bxor(U16x8 a, U16x8 b) { return {_mm_xor_si128(a.v, b.v)}; }
template <int n> inline U16x8 shr(U16x8 a) { return {_mm_srli_epi16(a.v, n)}; }
inline U16x8 shr(U16x8 a, int n) { return {_mm_srl_epi16(a.v, _mm_cvtsi32_si128(n))}; }
inline I32x4 widen_lo(U16x8 a) { return {_mm_unpacklo_epi16(a.v, _mm_setzero_si128())}; }
inline I32x4 widen_hi(U16x8 a) { return {_mm_unpackhi_epi16(a.v, _mm_setzero_si128())}; }
inline I32x4 pairwise_add_wide(U16x8 a) {
  return {_mm_add_epi32(_mm_and_si128(a.v, _mm_set1_epi32(0xFFFF)), _mm_srli_epi32(a.v, 16))};
}
inline void mul_wide(U16x8 a, U16x8 b, I32x4& lo, I32x4& hi) {
  const __m128i l = _mm_mullo_epi16(a.v, b.v), h = _mm_mulhi_epu16(a.v, b.v);
  lo = {_mm_unpacklo_epi16(l, h)}, hi = {_mm_unpackhi_epi16(l, h)};
}
#endif

// ---- signed 16-bit lanes -------------------------------------------------------
#if QV_LANES_NEON
inline I16x8 add(I16x8 a, I16x8 b) { return {vaddq_s16(a.v, b.v)}; }
inline I16x8 mul(I16x8 a, I16x8 b) { return {vmulq_s16(a.v, b.v)}; }
// |a - b| of each lane as an unsigned 16-bit value (at most 65535).
inline U16x8 abs_diff(I16x8 a, I16x8 b) { return {vreinterpretq_u16_s16(vabdq_s16(a.v, b.v))}; }
inline I32x4 widen_lo(I16x8 a) { return {vmovl_s16(vget_low_s16(a.v))}; }
inline I32x4 widen_hi(I16x8 a) { return {vmovl_high_s16(a.v)}; }
// The low 16 bits of each lane of a (lanes 0..3) and b (lanes 4..7).
inline I16x8 narrow(I32x4 a, I32x4 b) { return {vcombine_s16(vmovn_s32(a.v), vmovn_s32(b.v))}; }
// Each lane of a and b limited to -32768..32767: the value itself where it fits.
inline I16x8 narrow_sat(I32x4 a, I32x4 b) { return {vcombine_s16(vqmovn_s32(a.v), vqmovn_s32(b.v))}; }
inline U16x8 as_u16(I16x8 a) { return {vreinterpretq_u16_s16(a.v)}; }
inline I16x8 as_i16(U16x8 a) { return {vreinterpretq_s16_u16(a.v)}; }
// Interleave of the low or high halves, in 16-, 32- and 64-bit units.
inline I16x8 zip16_lo(I16x8 a, I16x8 b) { return {vzip1q_s16(a.v, b.v)}; }
inline I16x8 zip16_hi(I16x8 a, I16x8 b) { return {vzip2q_s16(a.v, b.v)}; }
inline I16x8 zip32_lo(I16x8 a, I16x8 b) {
  return {vreinterpretq_s16_s32(vzip1q_s32(vreinterpretq_s32_s16(a.v), vreinterpretq_s32_s16(b.v)))};
}
inline I16x8 zip32_hi(I16x8 a, I16x8 b) {
  return {vreinterpretq_s16_s32(vzip2q_s32(vreinterpretq_s32_s16(a.v), vreinterpretq_s32_s16(b.v)))};
}
inline I16x8 zip64_lo(I16x8 a, I16x8 b) {
  return {vreinterpretq_s16_s64(vzip1q_s64(vreinterpretq_s64_s16(a.v), vreinterpretq_s64_s16(b.v)))};
}
inline I16x8 zip64_hi(I16x8 a, I16x8 b) {
  return {vreinterpretq_s16_s64(vzip2q_s64(vreinterpretq_s64_s16(a.v), vreinterpretq_s64_s16(b.v)))};
}
#else
inline I16x8 add(I16x8 a, I16x8 b) { return {_mm_add_epi16(a.v, b.v)}; }
inline I16x8 mul(I16x8 a, I16x8 b) { return {_mm_mullo_epi16(a.v, b.v)}; }
inline U16x8 abs_diff(I16x8 a, I16x8 b) { return {_mm_sub_epi16(_mm_max_epi16(a.v, b.v), _mm_min_epi16(a.v, b.v))}; }
inline I32x4 widen_lo(I16x8 a) { return {_mm_srai_epi32(_mm_unpacklo_epi16(a.v, a.v), 16)}; }
inline I32x4 widen_hi(I16x8 a) { return {_mm_srai_epi32(_mm_unpackhi_epi16(a.v, a.v), 16)}; }
inline I16x8 narrow(I32x4 a, I32x4 b) {
  // sign-extending the low half first keeps packs from saturating
  return {_mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a.v, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b.v, 16), 16))};
}
inline I16x8 narrow_sat(I32x4 a, I32x4 b) { return {_mm_packs_epi32(a.v, b.v)}; }
inline U16x8 as_u16(I16x8 a) { return {a.v}; }
inline I16x8 as_i16(U16x8 a) { return {a.v}; }
inline I16x8 zip16_lo(I16x8 a, I16x8 b) { return {_mm_unpacklo_epi16(a.v, b.v)}; }
inline I16x8 zip16_hi(I16x8 a, I16x8 b) { return {_mm_unpackhi_epi16(a.v, b.v)}; }
inline I16x8 zip32_lo(I16x8 a, I16x8 b) { return {_mm_unpacklo_epi32(a.v, b.v)}; }
inline I16x8 zip32_hi(I16x8 a, I16x8 b) { return {_mm_unpackhi_epi32(a.v, b.v)}; }
inline I16x8 zip64_lo(I16x8 a, I16x8 b) { return {_mm_unpacklo_epi64(a.v, b.v)}; }
inline I16x8 zip64_hi(I16x8 a, I16x8 b) { return {_mm_unpackhi_epi64(a.v, b.v)}; }
#endif

// ---- signed 32-bit lanes -------------------------------------------------------
#if QV_LANES_NEON
inline I32x4 add(I32x4 a, I32x4 b) { return {vaddq_s32(a.v, b.v)}; }
inline I32x4 sub(I32x4 a, I32x4 b) { return {vsubq_s32(a.v, b.v)}; }
inline I32x4 mul(I32x4 a, I32x4 b) { return {vmulq_s32(a.v, b.v)}; }
inline I32x4 min(I32x4 a, I32x4 b) { return {vminq_s32(a.v, b.v)}; }
inline I32x4 max(I32x4 a, I32x4 b) { return {vmaxq_s32(a.v, b.v)}; }
template <int n> inline I32x4 sar(I32x4 a) { return {vshrq_n_s32(a.v, n)}; }
template <int n> inline I32x4 shl(I32x4 a) { return {vshlq_n_s32(a.v, n)}; }
inline I32x4 sar(I32x4 a, int n) { return {vshlq_s32(a.v, vdupq_n_s32(-n))}; }
inline I32x4 set4(int32_t a, int32_t b, int32_t c, int32_t d) {
  const int32_t v[4] = {a, b, c, d};
  return {vld1q_s32(v)};
}
// acc + the sums of neighbouring lanes of a, widened to 64 bits.
inline I64x2 pairwise_add_wide(I64x2 acc, I32x4 a) { return {vpadalq_s32(acc.v, a.v)}; }
inline int64_t sum(I64x2 a) { return vaddvq_s64(a.v); }
inline int32_t sum(I32x4 a) { return vaddvq_s32(a.v); }  // wrapping
#else
inline I32x4 add(I32x4 a, I32x4 b) { return {_mm_add_epi32(a.v, b.v)}; }
inline I32x4 sub(I32x4 a, I32x4 b) { return {_mm_sub_epi32(a.v, b.v)}; }
// Written with the compiler's vector arithmetic, so that a function built
// for SSE4.1 (see XCL_SSE41_CLONES) gets its 32-bit multiply, minimum and
// maximum instructions and the baseline build their SSE2 sequences.
// The multiply is unsigned, so that it wraps: the low 32 bits of a product
// are the same signed or unsigned.
using V4si = int32_t __attribute__((vector_size(16)));
using V4su = uint32_t __attribute__((vector_size(16)));
inline I32x4 mul(I32x4 a, I32x4 b) { return {reinterpret_cast<__m128i>(V4su(a.v) * V4su(b.v))}; }
inline I32x4 min(I32x4 a, I32x4 b) {
  const V4si x = V4si(a.v), y = V4si(b.v);
  return {reinterpret_cast<__m128i>(x < y ? x : y)};
}
inline I32x4 max(I32x4 a, I32x4 b) {
  const V4si x = V4si(a.v), y = V4si(b.v);
  return {reinterpret_cast<__m128i>(x > y ? x : y)};
}
template <int n> inline I32x4 sar(I32x4 a) { return {_mm_srai_epi32(a.v, n)}; }
template <int n> inline I32x4 shl(I32x4 a) { return {_mm_slli_epi32(a.v, n)}; }
inline I32x4 sar(I32x4 a, int n) { return {_mm_sra_epi32(a.v, _mm_cvtsi32_si128(n))}; }
inline I32x4 set4(int32_t a, int32_t b, int32_t c, int32_t d) { return {_mm_setr_epi32(a, b, c, d)}; }
inline I64x2 pairwise_add_wide(I64x2 acc, I32x4 a) {
  const __m128i sign = _mm_srai_epi32(a.v, 31);
  const __m128i lo = _mm_unpacklo_epi32(a.v, sign), hi = _mm_unpackhi_epi32(a.v, sign);
  return {_mm_add_epi64(acc.v, _mm_add_epi64(lo, hi))};
}
inline int64_t sum(I64x2 a) {
  return _mm_cvtsi128_si64(a.v) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(a.v, a.v));
}
inline int32_t sum(I32x4 a) {
  const __m128i b = _mm_add_epi32(a.v, _mm_shuffle_epi32(a.v, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_cvtsi128_si32(_mm_add_epi32(b, _mm_shuffle_epi32(b, _MM_SHUFFLE(2, 3, 0, 1))));
}
#endif

// ---- built on the operations above --------------------------------------------

// Rounding shift of each lane: rndsft of the scalar stages.
template <int n> inline I32x4 rndsft(I32x4 x) { return sar<n>(add(add(x, sar<31>(x)), splat_i32(1 << (n - 1)))); }
inline I32x4 clamp(I32x4 x, I32x4 lo, I32x4 hi) { return min(max(x, lo), hi); }

// 8 x 8 transpose of 16-bit lanes: r[i] lane j becomes r[j] lane i.
inline void transpose8(I16x8* r) {
  const I16x8 a0 = zip16_lo(r[0], r[1]), a1 = zip16_hi(r[0], r[1]), a2 = zip16_lo(r[2], r[3]),
              a3 = zip16_hi(r[2], r[3]), a4 = zip16_lo(r[4], r[5]), a5 = zip16_hi(r[4], r[5]),
              a6 = zip16_lo(r[6], r[7]), a7 = zip16_hi(r[6], r[7]);
  const I16x8 b0 = zip32_lo(a0, a2), b1 = zip32_hi(a0, a2), b2 = zip32_lo(a1, a3), b3 = zip32_hi(a1, a3),
              b4 = zip32_lo(a4, a6), b5 = zip32_hi(a4, a6), b6 = zip32_lo(a5, a7), b7 = zip32_hi(a5, a7);
  r[0] = zip64_lo(b0, b4), r[1] = zip64_hi(b0, b4), r[2] = zip64_lo(b1, b5), r[3] = zip64_hi(b1, b5);
  r[4] = zip64_lo(b2, b6), r[5] = zip64_hi(b2, b6), r[6] = zip64_lo(b3, b7), r[7] = zip64_hi(b3, b7);
}

// Eight columns of four rows, each column a 4-lane vector of signed 16-bit
// values held in 32-bit lanes, into the four rows of eight 16-bit lanes.
inline void transpose_cols4(const I32x4* col, I16x8* row) {
  const I16x8 v01 = narrow_sat(col[0], col[1]), v23 = narrow_sat(col[2], col[3]), v45 = narrow_sat(col[4], col[5]),
              v67 = narrow_sat(col[6], col[7]);
  const I16x8 a = zip16_lo(v01, v23), b = zip16_hi(v01, v23), c = zip16_lo(v45, v67), d = zip16_hi(v45, v67);
  const I16x8 e = zip16_lo(a, b), f = zip16_hi(a, b), g = zip16_lo(c, d), h = zip16_hi(c, d);
  row[0] = zip64_lo(e, g), row[1] = zip64_hi(e, g), row[2] = zip64_lo(f, h), row[3] = zip64_hi(f, h);
}

// Thirty-two samples from p as groups of four: lane k of s[i] is sample
// 4k + i.
inline void load_groups4(const uint16_t* p, U16x8* s) {
  const I16x8 v0 = as_i16(load(p)), v1 = as_i16(load(p + 8)), v2 = as_i16(load(p + 16)), v3 = as_i16(load(p + 24));
  const I16x8 a = zip16_lo(v0, v1), b = zip16_hi(v0, v1), c = zip16_lo(v2, v3), d = zip16_hi(v2, v3);
  const I16x8 e = zip16_lo(a, b), f = zip16_hi(a, b), g = zip16_lo(c, d), h = zip16_hi(c, d);
  s[0] = as_u16(zip64_lo(e, g)), s[1] = as_u16(zip64_hi(e, g)), s[2] = as_u16(zip64_lo(f, h)),
  s[3] = as_u16(zip64_hi(f, h));
}

}  // namespace xcl
