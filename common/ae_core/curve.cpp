/*
 * Evaluates a tuning curve by scanning its flat x, y pairs for the first x not below the input.
 */
#include "ae_core/curve.h"

namespace QvAe::Curve {

int32_t InterpolatePairs(int32_t x, const int16_t* t, int32_t count) {
  // An odd trailing value is ignored.
  const int32_t n = count / 2;
  if (t == nullptr || n <= 0) return 0;
  if (x <= t[0]) return t[1];
  for (int32_t i = 1; i < n; ++i) {
    const int32_t x1 = t[2 * i], y1 = t[2 * i + 1];
    if (x <= x1) {
      const int32_t x0 = t[2 * i - 2], y0 = t[2 * i - 1];
      if (x1 == x0) return y1;
      // Between (0, 10) and (4, 20), x = 1 gives 10 + 10 / 4 = 12.
      return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    }
  }
  return t[2 * n - 1];
}

}  // namespace QvAe::Curve
