// Members whose front behaviour comes with the front exposure program's
// debug factors. Each answers neutrally until then.
#include "ae_framework.h"

namespace QvAe {

// Pending: front exposure program (the debug factors).
SExposureFactors* CContext::GetDebugExposureFactors(int32_t) { return nullptr; }

}  // namespace QvAe
