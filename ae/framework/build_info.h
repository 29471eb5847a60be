// Version and build number of the rear AE library.
#pragma once

#include <cstdint>

namespace QvAe {

constexpr uint32_t kLibVersion = 0xBCA60812;
constexpr int32_t kBuildNumber = 31470952;

}  // namespace QvAe
