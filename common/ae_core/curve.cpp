#include "ae_core/curve.h"

namespace QvAe::Curve {

int32_t Interpolate(int32_t x, const SPoint* p, int32_t n) {
  if (n <= 0) return 0;
  if (x <= p[0].x) return p[0].y;
  for (int32_t i = 1; i < n; ++i) {
    if (x <= p[i].x) {
      const int32_t dx = p[i].x - p[i - 1].x;
      if (dx == 0) return p[i].y;
      return p[i - 1].y + (x - p[i - 1].x) * (p[i].y - p[i - 1].y) / dx;
    }
  }
  return p[n - 1].y;
}

int32_t InterpolatePairs(int32_t x, const int16_t* t, int32_t count) {
  const int32_t n = count / 2;
  if (t == nullptr || n <= 0) return 0;
  if (x <= t[0]) return t[1];
  for (int32_t i = 1; i < n; ++i) {
    const int32_t x1 = t[2 * i], y1 = t[2 * i + 1];
    if (x <= x1) {
      const int32_t x0 = t[2 * i - 2], y0 = t[2 * i - 1];
      if (x1 == x0) return y1;
      return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    }
  }
  return t[2 * n - 1];
}

}  // namespace QvAe::Curve
