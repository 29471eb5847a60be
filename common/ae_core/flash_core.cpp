#include "ae_core/flash_core.h"

namespace QvAe::Flash {

bool StepToFlickerSafe(const int16_t* t, int32_t n, int16_t* tv, int16_t* sv) {
  if (t == nullptr || n < 2 || *tv <= t[0] || *tv >= t[n - 1]) return false;
  for (int32_t i = 1; i < n; ++i) {
    if (t[i] >= *tv) {
      const int32_t s = *sv + t[i] - *tv;
      *sv = static_cast<int16_t>(s > INT16_MAX ? INT16_MAX : s);
      *tv = t[i];
      return true;
    }
  }
  return false;
}

}  // namespace QvAe::Flash
