// Build number of the front AE library.
#pragma once

#include <cstdint>

namespace QvAe {

constexpr int32_t kBuildNumber = 30917464;

}  // namespace QvAe
