// Live-view EV buffer sets of the front state block and their resets. The
// front set has no delay ring.
#pragma once

#include <cstdint>

#include "ae_core/frame_buffer.h"

namespace QvAe {

// One set of live-view EV buffers (main, real-time HDR short or long).
struct SFrameBuffers {
  CFrameBuffer<int16_t, 16> filter;  // 16-tap EV filter
  CFrameBuffer<int16_t, 3> evRing;   // EVs returned
  CFrameBuffer<int16_t, 3> lvRing;   // proper EVs
  CFrameBuffer<int16_t, 64> video;   // 64-tap video filter
  CFrameBuffer<int16_t, 2> rtHdr[3];
};

namespace FrameBuffer {

void ResetBuffer(SFrameBuffers* set, int16_t ev, int16_t lv);
void ResetVideoBuffer(SFrameBuffers* set, int16_t ev, int16_t lv);
void ResetRthdr(SFrameBuffers* set, int16_t a, int16_t b);

void SelfConstructorForEvLvBuffer(CFrameBuffer<int16_t, 3>* ev, CFrameBuffer<int16_t, 3>* lv);
void SelfConstructorForFilterdBuffer(CFrameBuffer<int16_t, 16>* filter,
                                     CFrameBuffer<int16_t, 64>* video);

}  // namespace FrameBuffer

}  // namespace QvAe
