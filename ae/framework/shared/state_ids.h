// The five AE states, numbered as the handler table and the host see them.
#pragma once

#include <cstdint>

namespace QvAe {

struct SStateIds {
  enum EId : int32_t {
    kNone = -1,  // after construction
    kInitial = 0,
    kLiveview = 1,
    kFlashPrep = 2,
    kFlashMain = 3,
    kStop = 4,
  };
};

}  // namespace QvAe
