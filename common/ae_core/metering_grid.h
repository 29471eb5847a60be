// Sizes of the metering's statistics, the same in both AE libraries: 16 x 16
// cells, 128-bin histograms and the 64 x 48 luma grid.
#pragma once

#include <cstdint>

namespace QvAe {

struct SMeteringGrid {
  static constexpr int kPatches = 256;
  static constexpr int kBins = 128;
  static constexpr int kGridW = 64;
  static constexpr int kGridH = 48;
  // Ring of each cell (ring 0 the centre 2 x 2, ring 9 the border).
  static const int8_t m_meteringPatchConfigFoodMatrixTable[16][16];
};

}  // namespace QvAe
