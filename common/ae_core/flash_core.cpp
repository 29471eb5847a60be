/*
 * Rebalances exposure time, gain and flash intensity, with Tv and Sv in Q8 log units, 256 to a
 * doubling. One routine steps the time to a flicker-safe table entry, the other solves the flash
 * equation for one unknown. The solver converts Tv and Sv to linear time and gain, divides there
 * and writes the answer back into the caller's record.
 */
#include "ae_core/flash_core.h"

#include <climits>

namespace QvAe::Flash {

bool StepToFlickerSafe(const int16_t* t, int32_t n, int16_t* tv, int16_t* sv) {
  if (t == nullptr || n < 2 || *tv <= t[0] || *tv >= t[n - 1]) return false;
  for (int32_t i = 1; i < n; ++i) {
    if (t[i] >= *tv) {
      // Short of saturation, raising both by the same amount keeps the exposure: Tv 1500 with Sv
      // 1000 and a next entry of 1600 become 1600 and 1100.
      const int32_t s = *sv + t[i] - *tv;
      *sv = static_cast<int16_t>(s > INT16_MAX ? INT16_MAX : s);
      *tv = t[i];
      return true;
    }
  }
  return false;
}

}  // namespace QvAe::Flash

#include "ae_core/apex.h"

namespace QvAe::Flash {

namespace {

// Gain of an Sv against the base, Q8 (256 = unity); above 2790 from a
// quarter of it, for precision.
int64_t Gain(int32_t sv, int32_t base) {
  if (sv > 2790) return 4 * int64_t{Fix::Pow2Signed(sv - base - 512)};
  return Fix::Pow2Signed(sv - base);
}

int64_t Micros(int32_t tv) {
  const int32_t t = tv < INT16_MIN ? INT16_MIN : (tv > INT16_MAX ? INT16_MAX : tv);
  return Fix::TvToXsec(static_cast<int16_t>(t), Fix::kMicroSec);
}

int32_t Sat32(int64_t v) { return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v)); }
int16_t Sat16(int64_t v) { return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : (v < INT16_MIN ? INT16_MIN : v)); }

}  // namespace

int32_t SolveFlashEquation(SFlashEquation* eq, eFlashParms p, int16_t baseSv, int16_t highestSv) {
  if (eq == nullptr || eq->ir == 0) return -1;
  const int64_t g0 = Gain(eq->sv0, baseSv), t0 = Micros(eq->tv0);
  const int64_t g1 = Gain(eq->sv, baseSv), t1 = Micros(eq->tv);
  // t0 x g0 x T reaches about 1e12 in dark scenes; 64 bits hold it.
  const int64_t exposure = t0 * g0 * eq->target;
  // Luminance expected at the current intensity: J 100, Ir 50, intensity 400 and L0 200 give 1000.
  const int64_t lf = int64_t{eq->intensity} * eq->j / eq->ir + eq->l0;
  switch (p) {
    case kSolveIntensity: {
      if (eq->j == 0 || g1 == 0 || t1 == 0) return -1;
      eq->intensity = Sat32(int64_t{eq->ir} * (exposure / g1 / t1 - eq->l0) / eq->j);
      return 0;
    }
    case kSolveTv: {
      if (lf <= 0 || g1 == 0) return -1;
      int64_t w = exposure / g1 / lf;
      if (w < 1) w = 1;
      eq->tv = Fix::UsecToTv(static_cast<uint32_t>(w > UINT32_MAX ? UINT32_MAX : w));
      return 0;
    }
    case kSolveSv: {
      int32_t r = -1;
      if (lf > 0 && t1 != 0) {
        int64_t gain = exposure / t1 / lf;
        gain = gain > 32767 ? 32767 : gain;
        // A gain of 256 or less yields the base Sv; 1024 yields the base plus 512.
        eq->sv = Sat16(baseSv + (gain > 256 ? Fix::Log2(static_cast<uint32_t>(gain)) - Fix::Log2(256) : 0));
        r = 0;
      }
      // The limit applies even when nothing was solved; svExcess keeps its old value unless Sv
      // passes it.
      if (eq->sv > highestSv) {
        eq->svExcess = Sat16(int32_t{eq->sv} - highestSv);
        eq->sv = highestSv;
      }
      return r;
    }
    case kSolveNothing:
    default: return 0;
  }
}

}  // namespace QvAe::Flash
