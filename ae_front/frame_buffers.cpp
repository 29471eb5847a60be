// The front library's 16-tap EV filter table and the front set resets.
#include "frame_buffers.h"

namespace QvAe::FrameBuffer {

namespace {

// FIR rows, oldest item first: the front weighs only the last few frames.
constexpr FilterEv::Rows kFilterEvRows = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
};
constexpr uint8_t kFilterEvSums[4] = {FilterEv::RowSum(kFilterEvRows, 0), FilterEv::RowSum(kFilterEvRows, 1),
                                      FilterEv::RowSum(kFilterEvRows, 2), FilterEv::RowSum(kFilterEvRows, 3)};
static_assert(kFilterEvSums[0] == 3 && kFilterEvSums[1] == 7 && kFilterEvSums[2] == 6 &&
              kFilterEvSums[3] == 2);

}  // namespace

namespace FilterEv {
uint8_t getFirCoef(uint16_t row, uint16_t tap) { return row < 4 && tap < 16 ? kFilterEvRows[row][tap] : 0; }
uint8_t getFirCoefSum(uint16_t row) { return row < 4 ? kFilterEvSums[row] : 0; }
}  // namespace FilterEv

// Length and offset slots stay empty: the ring's own default fills them.
const SFrameBufferFunc sFilterdEvBufferFunc = {nullptr, &FilterEv::getSpeedCoeff, &FilterEv::getFirCoef,
                                               &FilterEv::getFirCoefSum, nullptr};

void ResetBuffer(SFrameBuffers* set, int16_t ev, int16_t lv) {
  set->evRing.Fill(ev);
  set->lvRing.Fill(lv);
  set->filter.Fill(ev);
}

void ResetVideoBuffer(SFrameBuffers* set, int16_t ev, int16_t lv) {
  set->evRing.Fill(ev);
  set->lvRing.Fill(lv);
  set->video.Fill(ev);
}

void SelfConstructorForFilterdBuffer(CFrameBuffer<int16_t, 16>* filter,
                                     CFrameBuffer<int16_t, 64>* video) {
  Attach(filter, &sFilterdEvBufferFunc);
  Attach(video, &sVideoFilterEvBufferFunc);
}

}  // namespace QvAe::FrameBuffer
