// The 16 x 16 internal statistics built from the entry's colour planes:
// block means rescaled to 12 bits and their luminance by the library's
// RGB-to-Y coefficients.
#include <algorithm>

#include "ae_framework.h"

namespace QvAe {

void CParamKeeper::GetAeEntryRtHdrInternal(int32_t bitDepth, int32_t width, int32_t height) {
  if (GetAeEntry() == nullptr) return;
  if (bitDepth == 10 || bitDepth == 12 || bitDepth == 14) makeMergedStats(bitDepth, width, height);
}

namespace {

// Widest block row summed column-wise on the stack; wider rows are summed
// block by block.
constexpr int32_t kMaxMergedSpan = 1024;

// Sums of the block rows column-wise (contiguous, vectorisable), then of the
// blocks across. T is wide enough for a whole block's sum.
template <typename T>
void ColumnBlockSums(const uint16_t* plane, int32_t width, int32_t bw, int32_t bh, uint32_t maxCode,
                     uint32_t* sums) {
  const int32_t span = 16 * bw;
  const T top = static_cast<T>(maxCode);
  T cols[kMaxMergedSpan];
  for (int32_t g = 0; g < 16; ++g) {
    const uint16_t* r = plane + g * bh * width;
    for (int32_t c = 0; c < span; ++c) cols[c] = std::min<T>(r[c], top);
    for (int32_t row = 1; row < bh; ++row) {
      r = plane + (g * bh + row) * width;
      for (int32_t c = 0; c < span; ++c) cols[c] = static_cast<T>(cols[c] + std::min<T>(r[c], top));
    }
    if (bw == 4) {
      for (int32_t i = 0; i < 16; ++i)
        sums[g * 16 + i] = static_cast<T>(cols[4 * i] + cols[4 * i + 1] + cols[4 * i + 2] + cols[4 * i + 3]);
      continue;
    }
    for (int32_t i = 0; i < 16; ++i) {
      T sum = 0;
      for (int32_t c = i * bw; c < i * bw + bw; ++c) sum = static_cast<T>(sum + cols[c]);
      sums[g * 16 + i] = sum;
    }
  }
}

// Sums of the clamped samples of the 16 x 16 blocks (bw x bh samples each) of
// one plane. The sums wrap modulo 2^32 like a running sum, so the order of the
// additions does not matter; when a whole block cannot pass 16 bits they are
// summed in 16 bits.
void BlockSums(const uint16_t* plane, int32_t width, int32_t bw, int32_t bh, uint32_t maxCode,
               uint32_t* sums) {
  if (16 * bw > kMaxMergedSpan) {
    for (int32_t g = 0; g < 16; ++g)
      for (int32_t i = 0; i < 16; ++i) {
        uint32_t sum = 0;
        for (int32_t row = g * bh; row < g * bh + bh; ++row)
          for (int32_t col = i * bw; col < i * bw + bw; ++col)
            sum += std::min<uint32_t>(plane[row * width + col], maxCode);
        sums[g * 16 + i] = sum;
      }
    return;
  }
  if (uint64_t(bw) * uint64_t(bh) * maxCode <= 0xFFFF) {
    ColumnBlockSums<uint16_t>(plane, width, bw, bh, maxCode, sums);
  } else {
    ColumnBlockSums<uint32_t>(plane, width, bw, bh, maxCode, sums);
  }
}

}  // namespace

void CParamKeeper::makeMergedStats(int32_t d, int32_t width, int32_t height) {
  SAeEntry* e = GetAeEntry();
  SInternalStats* st = GetInternalStats();
  if (e == nullptr || st == nullptr || d < 1 || d > 16) return;
  const uint16_t* planes[3] = {e->redPlane, e->greenPlane, e->bluePlane};
  const bool havePlanes = planes[0] && planes[1] && planes[2];
  const uint32_t maxCode = (1u << d) - 1;
  const int32_t bw = width / 16, bh = height / 16;
  const uint16_t n = static_cast<uint16_t>(bw * bh);
  const uint16_t* c = MergeCoefficients();
  uint32_t sums[3][256] = {};
  if (havePlanes && bw > 0 && bh > 0)
    for (int p = 0; p < 3; ++p) BlockSums(planes[p], width, bw, bh, maxCode, sums[p]);
  // x / n for 16-bit x and n as (x * (2^32 / n + 1)) >> 32: the product
  // overshoots x / n by less than 2^-16 <= 1 / n, so the floor is exact.
  const uint64_t recip = n ? ((uint64_t{1} << 32) / n) + 1 : 0;
  uint16_t* out[3] = {st->r, st->g, st->b};
  for (int p = 0; p < 3; ++p) {
    for (int idx = 0; idx < 256; ++idx) {
      const uint32_t sum = sums[p][idx];
      // The scaled sum is kept in 16 bits, as the block sizes in use allow.
      const uint16_t scaled = static_cast<uint16_t>(d < 12 ? sum << (12 - d) : sum >> (d - 12));
      out[p][idx] = static_cast<uint16_t>((uint64_t{scaled} * recip) >> 32);
    }
  }
  for (int idx = 0; idx < 256; ++idx)
    st->y[idx] = c ? static_cast<uint16_t>((st->r[idx] * c[0] + st->g[idx] * c[1] + st->b[idx] * c[2]) >> 11)
                   : 0;
}

}  // namespace QvAe
