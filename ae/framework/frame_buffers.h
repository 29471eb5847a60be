// Live-view EV buffer sets and the policy tables that read the current
// sensor's properties.
#pragma once

#include <cstdint>

#include "ae_core/frame_buffer.h"

namespace QvAe {

// One set of live-view EV buffers (main, real-time HDR short or long).
struct SFrameBuffers {
  CFrameBuffer<int16_t, 16> filter;   // 16-tap EV filter
  CFrameBuffer<int16_t, 3> evRing;    // EVs returned
  CFrameBuffer<int16_t, 3> lvRing;    // raw EVs
  CFrameBuffer<int16_t, 4> delayRing;
  CFrameBuffer<int16_t, 64> video;    // 64-tap video filter
  CFrameBuffer<int16_t, 2> rtHdr[3];
};

namespace FrameBuffer {

// Offset EV ring: length 8 in video, else 3.
extern const SFrameBufferFunc sOffsetEvBufferFunc;
// HDR auto-detection ring: wraps after 5 items on HDR-auto frames.
extern const SFrameBufferFunc sHdrAutoDetectionBufferFunc;

void ResetBuffer(SFrameBuffers* set, int16_t x, int16_t y);
void ResetVideoBuffer(SFrameBuffers* set, int16_t x, int16_t y);
void ResetRthdr(SFrameBuffers* set, int16_t a, int16_t b);

void SelfConstructorForEvLvBuffer(CFrameBuffer<int16_t, 3>* ev, CFrameBuffer<int16_t, 3>* lv);
void SelfConstructorForDelayEvBuffer(CFrameBuffer<int16_t, 4>* delay);
void SelfConstructorForFilterdBuffer(CFrameBuffer<int16_t, 16>* filter,
                                     CFrameBuffer<int16_t, 64>* video);
void SelfConstructorForOffsetEvBuffer(CFrameBuffer<int16_t, 8>* offset);
void SelfConstructorForHdrAutoDetectionBuffer(CFrameBuffer<uint32_t, 10>* hdrAuto);

}  // namespace FrameBuffer

}  // namespace QvAe
