// AF logging: live lines go to the Android log at error priority with the
// library's tag; verbose trace lines go to an empty sink.
#pragma once

#include <android/log.h>

#define QV_AF_TAG "AF_DEBUG"
#define AF_LOG(...) __android_log_print(ANDROID_LOG_ERROR, QV_AF_TAG, __VA_ARGS__)

// Verbose trace sink of this build: accepts a printf-like list, prints nothing.
inline void EmptyPrintf(const char*, ...) {}
