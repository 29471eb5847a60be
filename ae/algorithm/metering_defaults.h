// This build's default metering tables, used where the bound scene area
// carries no table (or a shorter one than the metering reads).
#pragma once

#include <array>
#include <cstdint>

namespace QvAe::Algorithm::Defaults {

extern const int16_t kClassMap[256];       // patch classes 0..13, 70 inner patches
extern const int16_t kClassWeights1[14];   // first class-weight list (wide)
extern const int16_t kClassWeights2[14];   // second class-weight list (wide)
extern const int16_t kBvBlendCurve[4];     // (Bv, weight) pairs (wide)
constexpr int16_t kPatchLowShare = 512;    // 2 %, 256 = 1 %
constexpr int16_t kPatchHighShare = 512;   // 2 %
// Target curves of the real-time HDR short metering, (held short EV, level)
// pairs (wide): without a flash and during a flash sequence.
inline constexpr std::array<int16_t, 12> kRtHdrTarget = {896, 1585, 1203, 1610, 1356, 1610,
                                                         2124, 1619, 2380, 1575, 2892, 1570};
inline constexpr std::array<int16_t, 10> kRtHdrTargetFlash = {609, 1582, 916, 1610, 1377,
                                                              1610, 2145, 1638, 2401, 1624};

}  // namespace QvAe::Algorithm::Defaults
