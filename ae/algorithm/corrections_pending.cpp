// Metering terms whose capabilities are not built yet: each exists with its
// final signature and contributes nothing.
#include "algorithm_internal.h"

namespace QvAe {

// Pending: flash algorithm (its state and pointer refresh).
void CFlashAlgorithm::UpdateParameter() {}

}  // namespace QvAe
