/*
 * Gives the live-view EV rings their policy tables and their starting contents. A policy table
 * holds functions rather than numbers, so length and offset can follow the current sensor's
 * properties. The attach functions bind a ring to its table, and the reset functions overwrite the
 * history with one value per ring.
 */
#include "frame_buffers.h"

#include "ae_framework.h"

namespace QvAe::FrameBuffer {

namespace {

// Without a context or property this is the non-video length 3; 8 is also the ring's capacity.
uint16_t OffsetEvLength() {
  const CContext* c = CContext::GetInstance();
  const SExposureProperty* p = c ? c->m_psExposureProperty : nullptr;
  return p && p->video ? 8 : 3;
}

uint16_t HdrAutoLength() { return 10; }

// On HDR-auto frames 5 of the 10 items are taken off, unless the state word is 1.
uint16_t HdrAutoOffset() {
  const CContext* c = CContext::GetInstance();
  const SMeteringProperty* m = c ? c->m_psMeteringProperty : nullptr;
  // hdrAutoState[1] is the word at +208 of the metering property.
  return m && m->hdrAutoThisFrame != 0 && m->hdrAutoState[1] != 1 ? 5 : 0;
}

uint16_t NoOffset() { return 0; }

template <typename T, uint16_t N>
void Seed(CFrameBuffer<T, N>* b, T v) {
  b->Fill(v);
}

}  // namespace

const SFrameBufferFunc sOffsetEvBufferFunc = {&OffsetEvLength, nullptr, nullptr, nullptr, &NoOffset};
const SFrameBufferFunc sHdrAutoDetectionBufferFunc = {&HdrAutoLength, nullptr, nullptr, nullptr,
                                                      &HdrAutoOffset};

void ResetBuffer(SFrameBuffers* set, int16_t x, int16_t y) {
  Seed(&set->filter, x);
  Seed(&set->evRing, x);
  Seed(&set->delayRing, x);
  Seed(&set->lvRing, y);
}

// Differs from ResetBuffer in seeding the 64-tap video filter and leaving the 16-tap one as it
// was.
void ResetVideoBuffer(SFrameBuffers* set, int16_t x, int16_t y) {
  Seed(&set->video, x);
  Seed(&set->evRing, x);
  Seed(&set->delayRing, x);
  Seed(&set->lvRing, y);
}

void SelfConstructorForDelayEvBuffer(CFrameBuffer<int16_t, 4>* delay) {
  Attach(delay, &sDelayEvBufferFunc);
}

void SelfConstructorForFilterdBuffer(CFrameBuffer<int16_t, 16>* filter,
                                     CFrameBuffer<int16_t, 64>* video) {
  Attach(filter, &sFilterdEvBufferFunc);
  Attach(video, &sVideoFilterEvBufferFunc);
}

void SelfConstructorForOffsetEvBuffer(CFrameBuffer<int16_t, 8>* offset) {
  Attach(offset, &sOffsetEvBufferFunc);
}

void SelfConstructorForHdrAutoDetectionBuffer(CFrameBuffer<uint32_t, 10>* hdrAuto) {
  Attach(hdrAuto, &sHdrAutoDetectionBufferFunc);
}

}  // namespace QvAe::FrameBuffer
