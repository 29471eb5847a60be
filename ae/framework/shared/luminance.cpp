// The linear luminance of the last metering, from its log2 value in the
// debug block.
#include "ae_core/apex.h"
#include "ae_framework.h"

namespace QvAe {

uint32_t CContext::GetAverageY() {
  const SAeDebugInfo* d = CurrentDebugInfo();
  // T[y mod 256] shifted by (y >> 8) - 8: negative logs give 0, the left
  // shift saturates.
  return Fix::ScaledPow2(1, d ? d->measuredLogY : 0);
}

}  // namespace QvAe
