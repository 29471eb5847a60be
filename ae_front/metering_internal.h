// Shared helpers of the front metering sources: the records behind the
// pointers UpdateParameter binds, the state words, the newest EV and Bv, the
// cell class maps and the Q8 arithmetic of the metering.
#pragma once

#include <cstdint>

#include "ae_core/curve.h"
#include "ae_framework.h"
#include "algorithm.h"
#include "metering_binding.h"

namespace QvAe::Algorithm {

using Curve::Clamp;
using Curve::Interpolate;
using Curve::Q8;
using Curve::SPoint;

inline int16_t S16(int32_t v) { return static_cast<int16_t>(v); }

// Switches of the metering property (index into switches[], at +16 + 4 i).
enum EMeteringSwitch : int {
  kSwitchHistogram = 0,   // +16 histogram term on
  kSwitchKeepHostBv = 1,  // +20 keep the host's Bv
  kSwitchWbTarget = 2,    // +24 white-balance-gain target term on
  kSwitchPass = 3,        // +28 pixel-histogram pass correction on
  kSwitchBacklit = 4,     // +32 backlit correction on
  kSwitchTouchAe = 6,     // +40 touch AE on
  kSwitchCentreStrip = 7, // +44 centre-strip average for diagram 4
  kSwitchLevelCurve = 10, // +56 level curve on
};

// All records the metering reads are bound.
inline bool Bound() {
  return m_psState && m_psDebugInfo && m_psInternalStats && m_psMeteringProperty && m_psExposureProperty &&
         m_psControlProperty;
}

inline SStateValues& Values() { return m_psState->m_values; }
inline SMeteringWords& Words() { return m_psState->m_meteringWords; }
inline SExposureWords& ExposureWords() { return m_psState->m_values.exposureWords; }
inline SLiveWords& Live() { return m_psState->m_live; }
inline int32_t Diagram() { return Values().expDiagram; }
inline bool Video() { return m_psExposureProperty->video == 1; }
inline bool AwbModeSet() { return m_psDebugInfo->awbMode != 0; }
inline bool RtHdrThisFrame() { return m_psMeteringProperty->rtHdrThisFrame != 0; }
inline bool HdrAutoThisFrame() { return m_psMeteringProperty->hdrAutoThisFrame != 0; }
inline int16_t EvCompensation() { return m_psControlProperty->evCompensation; }

// The newest Bv and EV: the entries at the write index of set A's LV and EV
// rings, the values under which the current statistics were taken.
template <typename Ring>
inline int16_t AtWriteIndex(const Ring& r) {
  return r.m_items[r.m_index < Ring::DefaultLength() ? r.m_index : 0];
}
inline int16_t NewestBv() { return AtWriteIndex(m_psState->m_main.lvRing); }
inline int16_t NewestEv() { return AtWriteIndex(m_psState->m_main.evRing); }

// log2 Q8 of a linear level (below 1 counts as 1, at most 4095 first).
inline int32_t Log2Q8(int64_t v) { return Curve::LogY(v); }
// 12-bit linear level of a log2 Q8 value, 1..4095.
inline int32_t Linear(int32_t m) {
  const uint32_t y = Curve::LinearY(m);
  return static_cast<int32_t>(y < 1 ? 1 : (y > 4095 ? 4095 : y));
}

// Curve with other end values: lo below the first point, hi above the last.
template <int32_t N>
inline int32_t CurveWithEnds(int32_t x, const SPoint (&p)[N], int32_t lo, int32_t hi) {
  if (x < p[0].x) return lo;
  if (x > p[N - 1].x) return hi;
  return Interpolate(x, p);
}

// Curve of a configuration table of (x, y) s16 pairs; a table of fewer than
// two points gives its end values outside and 0 inside.
inline int32_t TableCurve(const SS16Table& t, int32_t x) {
  if (t.data == nullptr || t.count < 2) return 0;
  if (t.count < 4) return x < t.data[0] || x > t.data[0] ? t.data[1] : 0;
  return Curve::InterpolatePairs(x, t.data, t.count);
}

// PI smoothing of x into output o and integral i with the gains kI and kP
// (Q8): err = x - o; i += err; o = (kI x i) >> 8 + (kP x err) >> 8.
inline void PiSmooth(int32_t x, int16_t& o, int16_t& i, int32_t kI, int32_t kP) {
  const int32_t err = x - o;
  i = S16(i + err);
  o = S16(Q8(kI, i) + Q8(kP, err));
}

// Class of cell c in table n (1 the second, 2 the third) of the metering
// patch configuration; -1 without the table.
inline int32_t PatchClass(int n, int c) {
  const SS16Table* t = m_psMeteringPatchConfig ? &m_psMeteringPatchConfig[n] : nullptr;
  if (t == nullptr || t->data == nullptr || t->count < CAlgorithm::kPatches) return -1;
  return static_cast<int8_t>(t->data[c]);
}

// Colour term of one cell for the patch colour correction: the colour
// table's weight of the cell's chroma step, windowed by its log luminance
// against the target.
inline int32_t PatchColourTerm(const CAlgorithm& a, int c, int32_t target) {
  static constexpr SPoint kWindow[] = {{-768, 0}, {-576, 256}, {256, 256}, {640, 0}};
  const int32_t diff = a.logLumaPlane[c] - target;
  if (diff < -768 || diff > 640 || m_psAlgorithmConfig == nullptr) return 0;
  const auto* table = reinterpret_cast<const int8_t*>(m_psAlgorithmConfig->tables[12].data);
  if (table == nullptr) return 0;
  const int32_t t = Clamp(a.redChromaPlane[c] / 32, -15, 16);
  const int32_t u = Clamp(a.blueChromaPlane[c] / 32, -15, 16);
  return Q8(table[(u + 15) * 32 + (t + 15)] * 16, Interpolate(diff, kWindow));
}

// Writes the version tag.
inline void WriteTag() { m_psDebugInfo->versionTag = CAlgorithm::kVersionTag; }

}  // namespace QvAe::Algorithm
