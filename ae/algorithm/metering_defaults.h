// This build's default metering tables, used where the bound scene area
// carries no table (or a shorter one than the metering reads).
#pragma once

#include <cstdint>

namespace QvAe::Algorithm::Defaults {

extern const int16_t kClassMap[256];       // patch classes 0..13, 70 inner patches
extern const int16_t kClassWeights1[14];   // first class-weight list (wide)
extern const int16_t kClassWeights2[14];   // second class-weight list (wide)
extern const int16_t kBvBlendCurve[4];     // (Bv, weight) pairs (wide)
constexpr int16_t kPatchLowShare = 512;    // 2 %, 256 = 1 %
constexpr int16_t kPatchHighShare = 512;   // 2 %

}  // namespace QvAe::Algorithm::Defaults
