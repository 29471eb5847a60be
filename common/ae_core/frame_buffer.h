// Ring buffers of per-frame history with a policy table that gives their
// effective length, FIR filter and wrap offset. Layout-free; shared by the
// rear and front AE libraries.
#pragma once

#include <cstdint>

namespace QvAe {

struct SFrameBufferFunc {
  uint16_t (*getLength)();
  uint16_t (*getSpeedCoeff)(int16_t speed);               // speed -> FIR row
  uint8_t (*getFirCoef)(uint16_t row, uint16_t tap);      // tap 0 = oldest item
  uint8_t (*getFirCoefSum)(uint16_t row);
  uint16_t (*getOffset)();                                // shortens the ring
};

template <typename T, uint16_t N>
class CFrameBuffer {
 public:
  static uint16_t DefaultLength() { return N; }
  static uint16_t DefaultOffset() { return 0; }
  static inline const SFrameBufferFunc m_sDefaultFunc = {&DefaultLength, nullptr, nullptr, nullptr,
                                                         &DefaultOffset};

  const SFrameBufferFunc& Func() const { return m_psFunc ? *m_psFunc : m_sDefaultFunc; }
  uint16_t Length() const {
    const uint16_t n = Func().getLength ? Func().getLength() : N;
    return n < N ? n : N;
  }
  uint16_t Offset() const { return Func().getOffset ? Func().getOffset() : 0; }

  // The slot after i, wrapping where the effective ring ends.
  uint16_t Next(uint16_t i) const {
    const int32_t end = int32_t{Length()} - Offset();
    return (i + 1 < end && i + 1 < N) ? static_cast<uint16_t>(i + 1) : 0;
  }

  // Stores at the write index and advances it.
  void Push(T value) {
    if (m_index >= N) m_index = 0;
    m_items[m_index] = value;
    m_index = Next(m_index);
  }

  // The item written last (the slot before the write index).
  T Last() const { return m_items[m_index == 0 ? N - 1 : m_index - 1]; }

  // Sum of the ring's effective length of items.
  int32_t Sum() const {
    int32_t s = 0;
    for (uint16_t i = 0; i < Length(); ++i) s += static_cast<int32_t>(m_items[i]);
    return s;
  }

  void Clear() { Fill(T{}); }

  void Fill(T value) {
    for (T& item : m_items) item = value;
    m_index = 0;
  }

  // Pushes value and returns the FIR-filtered value of the ring; speeds above
  // 255 pass the value unfiltered, a table without FIR slots stores nothing.
  T PushAndFilter(T value, int16_t speed) {
    const SFrameBufferFunc& f = Func();
    if (!f.getSpeedCoeff || !f.getFirCoef || !f.getFirCoefSum) return 0;
    Push(value);
    if (speed > 255) return value;
    const uint16_t row = f.getSpeedCoeff(speed);
    int32_t sum = 0;
    uint16_t j = m_index;
    for (uint16_t i = 0; i < Length(); ++i) {
      sum += int32_t{m_items[j]} * f.getFirCoef(row, i);
      j = Next(j);
    }
    const int32_t rowSum = f.getFirCoefSum(row);
    return rowSum ? static_cast<T>(sum / rowSum) : T{};
  }

  uint16_t m_index;
  T m_items[N];
  const SFrameBufferFunc* m_psFunc;
};

// The item in force of a ring: the one at its write index, pushed a ring
// length ago (the exposure the current statistics were taken under).
template <uint16_t N>
int16_t InForce(const CFrameBuffer<int16_t, N>& r) {
  return r.m_items[r.m_index < N ? r.m_index : 0];
}

namespace FrameBuffer {

// Named policy tables with a fixed layout-free meaning.
extern const SFrameBufferFunc sFilterdEvBufferFunc;      // 16-tap EV filter
extern const SFrameBufferFunc sVideoFilterEvBufferFunc;  // 64-tap video filter
extern const SFrameBufferFunc sNightEvBufferFunc;        // 16 ones
extern const SFrameBufferFunc sLLHdrRatioBufferFunc;     // 8 ones
extern const SFrameBufferFunc sSceneDetRatioBufferFunc;  // 16 ones
extern const SFrameBufferFunc sEvLvBufferFunc;           // length 3
extern const SFrameBufferFunc sDelayEvBufferFunc;        // length 4

// The speed-to-row map is common; each library defines its own 4 x 16 FIR
// table (getFirCoef, getFirCoefSum and sFilterdEvBufferFunc).
namespace FilterEv {
uint16_t getSpeedCoeff(int16_t speed);
uint8_t getFirCoef(uint16_t row, uint16_t tap);
uint8_t getFirCoefSum(uint16_t row);

using Rows = uint8_t[4][16];
// The unsigned-byte sum of one row.
constexpr uint8_t RowSum(const Rows& rows, int r) {
  int s = 0;
  for (uint8_t tap : rows[r]) s += tap;
  return static_cast<uint8_t>(s);
}
}  // namespace FilterEv

namespace VideoFilterEv {
uint16_t getSpeedCoeff(int16_t speed);
uint8_t getFirCoef(uint16_t row, uint16_t tap);
uint8_t getFirCoefSum(uint16_t row);
}  // namespace VideoFilterEv

// Zeroes a buffer and attaches its policy table.
template <typename T, uint16_t N>
void Attach(CFrameBuffer<T, N>* b, const SFrameBufferFunc* table) {
  b->m_index = 0;
  for (T& item : b->m_items) item = T{};
  b->m_psFunc = table;
}

// All 16 items := the last written item + a; returns it.
int16_t ResetFilterEv(CFrameBuffer<int16_t, 16>* filter, int16_t a);
// All 64 items := the EV ring's item at its write index + a; returns it.
int16_t ResetVideoFilterEv(CFrameBuffer<int16_t, 64>* filter, const CFrameBuffer<int16_t, 3>& ev,
                           int16_t a);

}  // namespace FrameBuffer

}  // namespace QvAe
