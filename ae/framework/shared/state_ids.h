// The five AE states, numbered as the handler table and the host see them,
// and the state block of either AE library: its layout's members padded to
// the block's size, with the handler table of the five states.
#pragma once

#include <cstddef>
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

namespace State {
struct SConfig;
}

// Layout<R> holds the members and R reserve bytes in m_reserved.
template <template <size_t> class Layout, size_t Size>
class CStateBlock : public Layout<Size - offsetof(Layout<1>, m_reserved)> {
 public:
  static constexpr size_t kSize = Size;
  // Handler sets of the five states, indexed by EId; built once.
  static inline const State::SConfig* m_psState = nullptr;
};

}  // namespace QvAe
