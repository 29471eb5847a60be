/*
 * Writes one line with the library's build number to the log.
 */
#include "ae_core/ae_log.h"
#include "build_info.h"

namespace QvAe {

void LogBuildBanner() {
  QVAE_LOG("__REAR_AELIB_BUILD_CL :31470952 MODEL_NAME : j4 BUILD_P4_CL :%d", kBuildNumber);
}

}  // namespace QvAe
