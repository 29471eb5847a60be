// AE logging: the Android log at debug priority with the AE tag.
#pragma once

#include <android/log.h>

#define QVAE_LOG_TAG "QvAe_Debugging"
#define QVAE_LOG(...) __android_log_print(ANDROID_LOG_DEBUG, QVAE_LOG_TAG, __VA_ARGS__)

namespace QvAe {

// Logs the library's build banner. Each AE library defines its own.
void LogBuildBanner();

}  // namespace QvAe
