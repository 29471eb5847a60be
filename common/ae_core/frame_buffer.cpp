/*
 * Supplies the policies CFrameBuffer reaches through its function table: ring length, filter row
 * for a speed, tap weights and their sum. PushAndFilter weights the ring from its oldest item and
 * divides by the row sum, so weights and sum must agree. The two reset functions overwrite a whole
 * filter ring with one value, so filtering restarts from a settled state.
 */
#include "ae_core/frame_buffer.h"

namespace QvAe::FrameBuffer {

namespace {

constexpr uint8_t kVideoRow1Tail[18] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 4, 4, 4, 5, 5, 5};

constexpr uint8_t VideoSum(int row) {
  int s = 0;
  for (int i = 0; i < 64; ++i) s += row == 0 ? 1 : (i < 46 ? 0 : kVideoRow1Tail[i - 46]);
  return static_cast<uint8_t>(s);
}
constexpr uint8_t kVideoSums[2] = {VideoSum(0), VideoSum(1)};
static_assert(kVideoSums[0] == 64 && kVideoSums[1] == 44);

inline uint16_t SignBit(int16_t v) { return static_cast<uint16_t>(v) >> 15; }

template <uint16_t L>
uint16_t Length() {
  return L;
}
uint16_t NoOffset() { return 0; }
uint16_t RowZero(int16_t) { return 0; }
uint8_t One(uint16_t, uint16_t) { return 1; }
template <uint8_t S>
uint8_t Sum(uint16_t) {
  return S;
}

}  // namespace

namespace FilterEv {
// Speeds 0 to 255 map to rows 0 to 3 in steps of 64; the sign bit puts -64 to -1 in row 0 as well.
uint16_t getSpeedCoeff(int16_t speed) { return ((speed >> 6) + SignBit(speed)) & 3; }
}  // namespace FilterEv

namespace VideoFilterEv {
// Row 1 serves 128 to 255 and, through the sign bit, -256 to -129; -128 to 127 use row 0.
uint16_t getSpeedCoeff(int16_t speed) { return ((speed >> 7) & 1) ^ SignBit(speed); }
uint8_t getFirCoef(uint16_t row, uint16_t tap) {
  if (tap >= 64) return 0;
  if (row == 0) return 1;
  return row == 1 && tap >= 46 ? kVideoRow1Tail[tap - 46] : 0;
}
uint8_t getFirCoefSum(uint16_t row) { return row < 2 ? kVideoSums[row] : 0; }
}  // namespace VideoFilterEv

const SFrameBufferFunc sVideoFilterEvBufferFunc = {&Length<64>, &VideoFilterEv::getSpeedCoeff,
                                                   &VideoFilterEv::getFirCoef,
                                                   &VideoFilterEv::getFirCoefSum, &NoOffset};
const SFrameBufferFunc sNightEvBufferFunc = {&Length<16>, &RowZero, &One, &Sum<16>, &NoOffset};
const SFrameBufferFunc sLLHdrRatioBufferFunc = {&Length<8>, &RowZero, &One, &Sum<8>, &NoOffset};
const SFrameBufferFunc sSceneDetRatioBufferFunc = {&Length<16>, &RowZero, &One, &Sum<16>, &NoOffset};
// Without the FIR slots PushAndFilter returns 0 and stores nothing, so this ring and the next need
// Push.
const SFrameBufferFunc sEvLvBufferFunc = {&Length<3>, nullptr, nullptr, nullptr, &NoOffset};
const SFrameBufferFunc sDelayEvBufferFunc = {&Length<4>, nullptr, nullptr, nullptr, &NoOffset};

int16_t ResetFilterEv(CFrameBuffer<int16_t, 16>* filter, int16_t a) {
  // Last() has to be read before Fill, which overwrites the items and resets the index.
  const int16_t v = static_cast<int16_t>(filter->Last() + a);
  filter->Fill(v);
  return v;
}

int16_t ResetVideoFilterEv(CFrameBuffer<int16_t, 64>* filter, const CFrameBuffer<int16_t, 3>& ev,
                           int16_t a) {
  const int16_t v = static_cast<int16_t>(ev.m_items[ev.m_index < 3 ? ev.m_index : 0] + a);
  filter->Fill(v);
  return v;
}

}  // namespace QvAe::FrameBuffer
