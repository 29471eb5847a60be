// Share histograms of the AE meterings: each bin's share of the total in Q16
// (65536 = all), their running sums and the level of a share point.
// Layout-free; shared by the rear and front AE libraries.
#pragma once

#include <cstdint>

namespace QvAe::Histogram {

constexpr uint32_t kWhole = 65536;

// share[i] := bins[i] x 65536 / total (truncated), cum[i] := sum of
// share[0..i]; an empty histogram gives all-zero shares and sums.
void Shares(const uint32_t* bins, int32_t n, uint32_t* share, uint32_t* cum);

// First bin whose running share reaches the threshold; n when none does.
int32_t FirstReaching(const uint32_t* cum, int32_t n, uint32_t threshold);

// Q8 log level of the share point of a 128-bin log histogram (14 Q8 units a
// bin): the bin where the running share reaches `share`, refined in the top
// bins by the running share against the one at `refBin`.
int32_t FindMaxHistogramBin(const uint32_t* cum, uint32_t share, uint16_t refBin);

// White-balance combine of a 128-bin pixel histogram into out (64-bit, as
// host counts scaled up overflow 32 bits). With a Q8 gain above 256 source
// bin i covers the target positions i x gain .. (i + 1) x gain (1/256 bin):
// its amount, count x 256 / gain rounded and shifted right by `shift`, goes
// whole to every target bin inside and by the covered fraction to the two
// end bins; targets past the last bin land in it. With a gain of 256 or less
// each bin is only shifted. A null histogram counts as all zero.
void WbCombine(const uint32_t* in, int32_t gain, uint32_t shift, uint64_t* out);

}  // namespace QvAe::Histogram
