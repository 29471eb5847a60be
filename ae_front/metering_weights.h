// Weights several front metering terms share: the patch-colour weight of the
// histogram term and the real-time-HDR and food passes, and the log2 table
// read by bin.
#pragma once

#include <cstdint>

#include "metering_internal.h"

namespace QvAe::Algorithm {

// Weight of the patch-colour result: a strongly coloured frame (result -39
// or below) takes none of the term, from -19 on all of it.
inline int32_t PatchColourWeight(int32_t result) {
  if (result <= -39) return 0;
  if (result >= -19) return 256;
  return 256 * (result + 38) / 18;
}

// 256 x log2 of the bin of a percentile (bin x 256); bins below 1 read the
// table at 1.
inline int32_t Log2OfBin(int32_t percentile) {
  return Fix::kLog2Table[percentile > 255 ? (percentile >> 8) & 1023 : 1];
}

}  // namespace QvAe::Algorithm
