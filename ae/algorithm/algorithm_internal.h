// Shared helpers of the metering sources: the current sensor's state words
// and tuning tables behind the pointers that UpdateParameter binds.
#pragma once

#include <cstdint>

#include "ae_blocks.h"
#include "ae_core/curve.h"
#include "algorithm.h"
#include "metering_defaults.h"

namespace QvAe::Algorithm {

using Curve::Clamp;
using Curve::Interpolate;
using Curve::LogY;
using Curve::Q8;
using Curve::SPoint;

inline int16_t S16(int32_t v) { return static_cast<int16_t>(v); }

// All records the metering reads are bound.
inline bool Bound() {
  return m_psState && m_psDebugInfo && m_psInternalStats && m_psMeteringProperty &&
         m_psExposureProperty;
}

inline SStateValues& Values() { return m_psState->m_values; }
inline SMeteringStateWords& Words() { return m_psState->m_metering.m_words; }
inline const SExposureFactors& LiveViewFactors() { return Values().exposure[0].m_factors; }

// The current EV: the newest entry of the main set's EV ring, the EV the
// live view returned last.
inline int16_t CurrentEv() { return m_psState->m_main.evRing.Last(); }
// The current Bv: the newest entry of the main set's LV ring (raw EVs).
inline int16_t CurrentBv() { return m_psState->m_main.lvRing.Last(); }
// The EV in force: the main EV ring's item at its write index, the exposure
// under which the current statistics were taken.
inline int16_t EvInForce() {
  const auto& r = m_psState->m_main.evRing;
  return r.m_items[r.m_index < 3 ? r.m_index : 0];
}
inline int32_t Diagram() { return Values().expDiagram; }
inline bool IsTele() { return Values().sensorNumber == 1; }
inline uint16_t Zoom() { return m_psExposureProperty->zoom; }
inline bool AwbModeSet() { return m_psDebugInfo->awbMode != 0; }

// A table of the algorithm block when it holds at least n values, else null.
inline const int16_t* ConfigTable(const SS16Table& t, int n) {
  return t.data != nullptr && t.count >= n ? t.data : nullptr;
}

// Classes of the patches: the metering patch configuration's class table when
// it holds every patch, else the default map. Loops over the patches take it
// once.
inline const int16_t* ClassMap() {
  const SS16Table* t = m_psMeteringPatchConfig ? &m_psMeteringPatchConfig[2] : nullptr;
  const int16_t* map = t ? ConfigTable(*t, CAlgorithm::kPatches) : nullptr;
  return map ? map : Defaults::kClassMap;
}
inline int32_t PatchClass(const int16_t* map, int i) { return static_cast<int8_t>(map[i]); }

// First and second class-weight lists (14 entries each, by patch class).
inline const int16_t* ClassWeights1() {
  const int16_t* t = m_psAlgorithmConfig ? ConfigTable(m_psAlgorithmConfig->classWeights, 14) : nullptr;
  return t ? t : Defaults::kClassWeights1;
}
inline const int16_t* ClassWeights2() {
  const int16_t* t = m_psAlgorithmConfig ? ConfigTable(m_psAlgorithmConfig->table118, 14) : nullptr;
  return t ? t : Defaults::kClassWeights2;
}

// Weight of a class from a 14-entry list; classes outside 0..13 weigh 0.
inline int32_t ClassWeight(const int16_t* list, int32_t k) { return k >= 0 && k < 14 ? list[k] : 0; }

// Touch-window luminance around grid cell (column i, row r), both inside
// the grid: the 7 x 10 touch kernel, its inner 5 x 6 part near the edges, the
// single cell at them.
uint32_t TouchWindowY(const uint16_t* grid, int32_t i, int32_t r);

// Log Y of a linear value with the saturation rule: 4095 or more gives log
// 4095, below 2 gives 0.
inline int32_t SatLog(uint32_t v) { return v >= 4095 ? LogY(4095) : (v < 2 ? 0 : LogY(v)); }

}  // namespace QvAe::Algorithm

namespace QvAe::Algorithm {

// Word n (0..3) of the host's moon information (two little-endian u64).
inline uint32_t MoonWord(int n) {
  const uint64_t v = Values().moonInfo[n / 2];
  return static_cast<uint32_t>(n % 2 ? v >> 32 : v);
}
// Moon metering is on when the fourth word is 1.
inline bool MoonMeteringOn() { return MoonWord(3) == 1; }

// Share of set entries of a bool ring over its capacity, x 256, truncated.
template <uint16_t N>
int32_t RingMean256(const CFrameBuffer<bool, N>& ring) {
  int32_t n = 0;
  for (bool b : ring.m_items) n += b ? 1 : 0;
  return static_cast<int32_t>(n * 256.0 / N);
}

// Bright-object factor from the state's bright-object weight.
inline int32_t BrightObjectFactor() {
  const int32_t w = Values().brightObjCaptureWeight;
  if (w < 0) return 256;
  if (w <= 102) return 256 - w * 256 / 102;
  return 0;
}

// Writes the version tag and the measured and target slots; stores the
// measured log Y.
inline int32_t StoreMeasured(CAlgorithm& a, uint32_t y, int16_t target) {
  const int32_t m = LogY(y);
  a.m_measuredLogY = static_cast<uint16_t>(m);
  m_psDebugInfo->measuredLogY = S16(m);
  m_psDebugInfo->targetLogY = target;
  return m;
}

}  // namespace QvAe::Algorithm
