/*
 * Logs a banner whose second number follows kBuildNumber; the first is literal text.
 */
#include "ae_core/ae_log.h"
#include "build_info.h"

namespace QvAe {

void LogBuildBanner() {
  QVAE_LOG("__FRONT_AELIB_BUILD_CL :30917464 MODEL_NAME : j4 BUILD_P4_CL :%d", kBuildNumber);
}

}  // namespace QvAe
