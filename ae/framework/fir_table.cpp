// The rear library's 16-tap EV filter table.
#include "ae_core/frame_buffer.h"

namespace QvAe::FrameBuffer {

namespace {

// FIR rows, oldest item first.
constexpr FilterEv::Rows kFilterEvRows = {
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 3, 4, 5},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
};
// Summed from the rows at compile time, so an edited coefficient carries through; the assertion
// below must then be changed with it.
constexpr uint8_t kFilterEvSums[4] = {FilterEv::RowSum(kFilterEvRows, 0), FilterEv::RowSum(kFilterEvRows, 1),
                                      FilterEv::RowSum(kFilterEvRows, 2), FilterEv::RowSum(kFilterEvRows, 3)};
// Row 1, for example, is 1 + 1 + 1 + 2 + 3 + 4 + 5 = 17.
static_assert(kFilterEvSums[0] == 10 && kFilterEvSums[1] == 17 && kFilterEvSums[2] == 6 &&
              kFilterEvSums[3] == 1);

uint16_t Length16() { return 16; }
uint16_t NoOffset() { return 0; }

}  // namespace

namespace FilterEv {
// Tap 15 is the newest item. An index outside the 4 by 16 table yields 0 instead of reading past
// it.
uint8_t getFirCoef(uint16_t row, uint16_t tap) { return row < 4 && tap < 16 ? kFilterEvRows[row][tap] : 0; }
uint8_t getFirCoefSum(uint16_t row) { return row < 4 ? kFilterEvSums[row] : 0; }
}  // namespace FilterEv

const SFrameBufferFunc sFilterdEvBufferFunc = {&Length16, &FilterEv::getSpeedCoeff, &FilterEv::getFirCoef,
                                               &FilterEv::getFirCoefSum, &NoOffset};

}  // namespace QvAe::FrameBuffer
