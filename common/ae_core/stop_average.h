// Stop-state average luminance of the AE meterings: the cell weights and the
// spot sum both AE libraries use when the state machine stops, and the log
// level of the weighted mean. Layout-free; shared by the rear and front AE
// libraries.
#pragma once

#include <cstdint>

#include "ae_core/curve.h"

namespace QvAe::StopAverage {

// Weights by ring 0..9 of the ring-weighted (real-time HDR) and the video
// stop-state averages.
inline constexpr int32_t kRingWeights[10] = {6, 4, 3, 2, 2, 2, 2, 2, 2, 0};
inline constexpr int32_t kVideoRingWeights[10] = {4, 3, 3, 2, 2, 2, 2, 2, 2, 2};

// Spot luminance sum over 16 x 16 cells: the centre 2 x 2 twice, the
// corners of the 4 x 4 around it once; its weight sum is kSpotWeight.
inline constexpr uint32_t kSpotWeight = 12;
inline uint32_t SpotSum(const uint16_t* y) {
  return uint32_t{y[102]} + y[105] + y[150] + y[153] + 2 * (uint32_t{y[119]} + y[120] + y[135] + y[136]);
}

// Contribution of one cell of weight w to a ring-weighted sum; with
// capBright a cell above 3070 adds w x 3070.5 (truncated), so a clipped
// highlight does not pull the mean up to the clip level.
inline uint64_t RingCell(int32_t w, uint16_t y, bool capBright) {
  if (capBright && y > 3070) return static_cast<uint64_t>(w * 3070.5);
  return static_cast<uint64_t>(w) * y;
}

// log2 Q8 of sum / weights: 0 when the weight sum is 0 or the mean is 1 or
// less, the mean limited to 4095.
inline int16_t LogOfMean(uint64_t sum, uint64_t weights) {
  const uint64_t mean = weights ? sum / weights : 0;
  return static_cast<int16_t>(mean <= 1 ? 0 : Curve::LogY(static_cast<int64_t>(mean > 4095 ? 4095 : mean)));
}

}  // namespace QvAe::StopAverage
