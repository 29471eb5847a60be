/*
 * Turns histograms into Q16 shares and finds the log level at which a given share is reached.
 * Shares builds the running sums that FirstReaching searches, and FindMaxHistogramBin adds a small
 * log correction to the bin found. WbCombine works apart from them, stretching a histogram along
 * its bins by a gain.
 */
#include "ae_core/histogram_share.h"

#include "ae_core/apex.h"

namespace QvAe::Histogram {

void Shares(const uint32_t* bins, int32_t n, uint32_t* share, uint32_t* cum) {
  uint64_t total = 0;
  for (int32_t i = 0; i < n; ++i) total += bins[i];
  uint32_t run = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Truncation can leave the last sum below 65536: three equal bins get 21845 each and end at
    // 65535.
    share[i] = total == 0 ? 0 : static_cast<uint32_t>(uint64_t{bins[i]} * kWhole / total);
    run += share[i];
    cum[i] = run;
  }
}

int32_t FirstReaching(const uint32_t* cum, int32_t n, uint32_t threshold) {
  for (int32_t i = 0; i < n; ++i) {
    if (cum[i] >= threshold) return i;
  }
  return n;
}

int32_t FindMaxHistogramBin(const uint32_t* cum, uint32_t share, uint16_t refBin) {
  constexpr int32_t kBins = 128;
  const int32_t ch = FirstReaching(cum, kBins, share);
  // Only a bin above the share's own place on a 0 to 127 scale is refined: share 64880 gives 125,
  // so refinement starts at bin 126.
  if (static_cast<int32_t>((uint64_t{share} * 127) >> 16) >= ch) return 14 * ch;
  const uint32_t ref = cum[refBin < kBins ? refBin : kBins - 1];
  const uint64_t c = ref == 0 ? 1 : ref;
  const uint64_t run = cum[ch < kBins ? ch : kBins - 1];
  double q = static_cast<double>(run * 256 / c);
  if (ch == 125) q *= 1.01;
  else if (ch == 126) q *= 1.03;
  else if (ch == 127) q *= 1.05;
  int64_t qi = static_cast<int64_t>(q);
  qi = qi < 256 ? 256 : (qi > 281 ? 281 : qi);
  // log2(q / 256) in Q8: the table entry of q less that of 256.
  const int32_t frac = Fix::Log2(static_cast<uint32_t>(qi)) - Fix::Log2(256);
  return 14 * ch + (frac < 0 ? 0 : (frac > 33 ? 33 : frac));
}

void WbCombine(const uint32_t* in, int32_t gain, uint32_t shift, uint64_t* out) {
  constexpr int32_t kBins = 128;
  for (int32_t j = 0; j < kBins; ++j) out[j] = 0;
  if (in == nullptr) return;
  if (gain <= 256) {
    for (int32_t j = 0; j < kBins; ++j) out[j] = uint64_t{in[j]} >> shift;
    return;
  }
  for (int32_t j = 0; j < kBins; ++j) {
    // Count 150 in bin 1 at gain 384 and no shift gives 100: target bin 1 is half covered and
    // takes 50, bin 2 takes 100.
    const uint64_t v = ((uint64_t{in[j]} * 256 + static_cast<uint64_t>(gain / 2)) / gain) >> shift;
    const int64_t s = int64_t{j} * gain, e = int64_t{j + 1} * gain;
    for (int64_t o = s >> 8; o <= (e - 1) >> 8; ++o) {
      const int64_t lo = s > o * 256 ? s : o * 256;
      const int64_t hi = e < (o + 1) * 256 ? e : (o + 1) * 256;
      if (hi <= lo) continue;
      out[o > kBins - 1 ? kBins - 1 : o] += v * static_cast<uint64_t>(hi - lo) / 256;
    }
  }
}

}  // namespace QvAe::Histogram
