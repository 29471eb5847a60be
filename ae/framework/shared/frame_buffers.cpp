// Real-time-HDR ring reset and the EV and LV rings' policy.
#include "ae_framework.h"
#include "frame_buffers.h"

namespace QvAe::FrameBuffer {

void ResetRthdr(SFrameBuffers* set, int16_t a, int16_t b) {
  set->rtHdr[0].Fill(a);
  set->rtHdr[1].Fill(b);
  set->rtHdr[2].Fill(static_cast<int16_t>(a - b > 0 ? a - b : 0));
}

void SelfConstructorForEvLvBuffer(CFrameBuffer<int16_t, 3>* ev, CFrameBuffer<int16_t, 3>* lv) {
  Attach(ev, &sEvLvBufferFunc);
  Attach(lv, &sEvLvBufferFunc);
}

}  // namespace QvAe::FrameBuffer
