// A host may end a camera session at any frame. `cut(mode, frames)` runs a
// session of the given AF mode for that many frames and ends it; after each
// cut, `first_move()` (a fresh session's first lens-move frame) must equal
// what it gives after a clean start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace hosttest {

template <typename FirstMove, typename Cut>
void ExpectCutSessionsLeaveTheNextAlone(FirstMove first_move, Cut cut) {
  const int clean = first_move();
  ASSERT_GE(clean, 0);
  for (uint32_t mode : {0u, 1u}) {
    for (int frames = 1; frames <= 12; ++frames) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", session of " << frames << " frames");
      cut(mode, frames);
      EXPECT_EQ(first_move(), clean);
    }
  }
}

}  // namespace hosttest
