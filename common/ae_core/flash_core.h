// Flash metering pieces of the AE libraries that need no record layout: the
// cluster luminances of a 16 x 16 patch plane and the flicker-safe step of an
// exposure time. Shared by the rear and front AE libraries.
#pragma once

#include <cstdint>

namespace QvAe::Flash {

constexpr int32_t kPatchColumns = 16;

// Cross cluster around patch k (not on the plane's border): the patch four
// times and its four neighbours, over 8.
inline uint32_t SpotClusterY(const uint16_t* y, int32_t k) {
  return (uint32_t{y[k - 1]} + 4u * y[k] + y[k + 1] + y[k - kPatchColumns] + y[k + kPatchColumns]) >> 3;
}

// Multi cluster of the 2 x 2 block from patch k: the block's upper pair four
// times each with the six patches around it, halved, over 7.
inline uint32_t MultiClusterY(const uint16_t* y, int32_t k) {
  constexpr int32_t c = kPatchColumns;
  const uint32_t s = uint32_t{y[k - c]} + y[k - c + 1] + y[k - 1] + 4u * y[k] + 4u * y[k + 1] + y[k + 2] +
                     y[k + c] + y[k + c + 1];
  return (s >> 1) / 7;
}

// Moves tv up to the first entry of a rising flicker-safe Tv table that is
// not below it, the gain sv making up the difference. A table of fewer than
// two entries, a Tv at or below the first entry and a Tv at or above the
// last leave the pair. Returns whether the pair moved.
bool StepToFlickerSafe(const int16_t* table, int32_t count, int16_t* tv, int16_t* sv);

}  // namespace QvAe::Flash

namespace QvAe::Flash {

// The flash equation: the no-flash luminance L0 under Tv0/Sv0, the
// luminance J the pre-flash of intensity Ir added, the target T and the
// solution (Sv, Tv, the Sv excess above the highest Sv, the intensity I).
struct SFlashEquation {
  int32_t l0;
  int32_t tv0, sv0;
  int32_t j;
  int32_t ir;
  int32_t target;
  int16_t sv, tv;
  int16_t svExcess;
  int32_t intensity;
};

enum eFlashParms : int32_t { kSolveSv = 0, kSolveNothing = 1, kSolveTv = 2, kSolveIntensity = 3 };

// Solves the equation for one quantity against the program's base Sv (unity
// gain) and highest Sv. Products run in 64 bits and saturate. Returns 0
// when solved, -1 when not solvable (no pre-flash intensity, no expected
// luminance, a zero gain or time).
int32_t SolveFlashEquation(SFlashEquation* eq, eFlashParms p, int16_t baseSv, int16_t highestSv);

}  // namespace QvAe::Flash
