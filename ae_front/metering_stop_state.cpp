// Stop-state luminances of the front metering: the average of the internal
// Y plane by the stop's metering mode, and the touch luminance around the
// touch point. The stop state keeps them for the capture that follows.
#include <algorithm>
#include <cstdlib>

#include "ae_core/stop_average.h"
#include "metering_internal.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// Tables of the metering patch configuration holding the ring map and the
// cell-class map, and the algorithm configuration's class-weight table
// (count at table 13, weights at table 14).
constexpr int kRingTable = 1;
constexpr int kClassTable = 2;
constexpr int kClassWeightCount = 13;
constexpr int kClassWeightData = 14;

// The touch view: the luma grid read as 32 x 32 values with a row stride of
// 32, so the touch kernels stay inside the first 1,024 grid values.
constexpr int32_t kTouchView = 32;

int32_t RingWeight(const int32_t (&w)[10], int c) {
  const int32_t k = PatchClass(kRingTable, c);
  return k >= 0 && k < 10 ? w[k] : 0;
}

// Class weight of cell c: the class-weight table's entry of the cell's
// class, 0 for classes the table does not cover.
int32_t ClassWeight(int c) {
  if (m_psAlgorithmConfig == nullptr) return 0;
  const int32_t n = m_psAlgorithmConfig->tables[kClassWeightCount].count;
  const int16_t* w = m_psAlgorithmConfig->tables[kClassWeightData].data;
  const int32_t k = PatchClass(kClassTable, c);
  return w != nullptr && k >= 0 && k < n ? w[k] : 0;
}

// Touch kernel weight at offset (dr, dc) of the centre: 9 at the centre,
// 3 on the ring around it, 1 on the outer ring of the 5 x 5 form.
int32_t TouchWeight(int32_t dr, int32_t dc) {
  const int32_t d = std::max(std::abs(dr), std::abs(dc));
  return d == 0 ? 9 : (d == 1 ? 3 : 1);
}

}  // namespace

void CAlgorithm::GetAvgLuminanceStopState(const SAeEntry*, bool weighted, int32_t mode) {
  if (m_psInternalStats == nullptr) return;
  const uint16_t* y = m_psInternalStats->y;
  uint64_t sum = 0, weights = 0;
  if (weighted || mode == kMeteringVideo) {
    const int32_t(&w)[10] = weighted ? StopAverage::kRingWeights : StopAverage::kVideoRingWeights;
    for (int c = 0; c < kPatches; ++c) {
      const int32_t k = RingWeight(w, c);
      sum += StopAverage::RingCell(k, y[c], weighted);
      weights += k;
    }
  } else if (mode == kMeteringSpot) {
    sum = StopAverage::SpotSum(y);
    weights = StopAverage::kSpotWeight;
  } else if (mode == kMeteringAverage) {
    for (int c = 0; c < kPatches; ++c) sum += y[c];
    weights = kPatches;
  } else {
    for (int c = 0; c < kPatches; ++c) {
      const int32_t k = ClassWeight(c);
      if (k <= 0) continue;
      sum += uint64_t(k) * y[c];
      weights += uint64_t(k);
    }
  }
  stopAverageLogY = StopAverage::LogOfMean(sum, weights);
}

void CAlgorithm::GetTouchAvgLuminanceStopState(const SAeEntry* entry) {
  if (entry == nullptr || entry->lumaGrid == nullptr) return;
  const SSubjectInfo& t = entry->touch;
  if (t.frameWidth == 0 || t.frameHeight == 0 || t.valid == 0) return;
  const int32_t c = static_cast<int32_t>(double{kTouchView} * t.x0 / t.frameWidth + 0.5);
  const int32_t r = static_cast<int32_t>(double{kTouchView} * t.y0 / t.frameHeight + 0.5);
  // A point at or past the frame edge maps outside the view: no touch.
  if (c < 0 || c >= kTouchView || r < 0 || r >= kTouchView) return;
  const auto inside = [&](int32_t lo, int32_t hi) { return c >= lo && c <= hi && r >= lo && r <= hi; };
  const int32_t reach = inside(2, kTouchView - 3) ? 2 : (inside(1, kTouchView - 2) ? 1 : 0);
  uint32_t sum = 0, weights = 0;
  for (int32_t dr = -reach; dr <= reach; ++dr) {
    for (int32_t dc = -reach; dc <= reach; ++dc) {
      const int32_t w = reach == 0 ? 1 : TouchWeight(dr, dc);
      sum += uint32_t(w) * entry->lumaGrid[(r + dr) * kTouchView + c + dc];
      weights += w;
    }
  }
  if (sum < weights) {
    stopTouchLogY = 0;
    return;
  }
  const uint32_t y = sum / weights;
  stopTouchLogY = S16(Log2Q8(y > 4095 ? 4095 : y));
}

}  // namespace QvAe
