// Pieces the metering corrections share: the first-order filter of a smoothed
// term, the face and EV-compensation fades, the macro patches of the Y plane
// and the colour cell of a patch.
#pragma once

#include <cstdint>

#include "ae_framework.h"
#include "algorithm_internal.h"

namespace QvAe::Algorithm {

// First-order filter with gains (p, q): d := value - previous output, the
// accumulator takes d, the output blends accumulator and d.
inline int16_t FilterTerm(SFilterPair& f, int32_t value, int32_t p, int32_t q) {
  const int32_t d = value - f.prev;
  f.acc = S16(f.acc + d);
  f.prev = S16(Q8(f.acc, p) + Q8(d, q));
  return f.prev;
}

// Face delta EV of the frame and the touch term, as the subject terms left
// them in the debug block.
inline int32_t FaceTerm() { return m_psDebugInfo->faceDeltaEv; }
inline int32_t TouchTerm() { return m_psDebugInfo->touchDeltaEv; }

// Face fade: a strongly darkening face term switches a correction off.
inline int32_t FaceFade() {
  const int32_t f = FaceTerm();
  return f <= -77 ? 0 : (f >= 1 ? 256 : 256 * (f + 76) / 76);
}

// EV-compensation fade: a user compensation takes the correction back.
inline int32_t EvCompFade() {
  const int32_t c = m_psControlProperty ? m_psControlProperty->evCompensation : 0;
  if (c == -32768) return 256;
  const int32_t f = 256 - (c < 0 ? -c : c);
  return f < 0 ? 0 : f;
}

// Filtered first-face term of the context state, as the face term left it.
inline int32_t FilteredFirstFaceTerm() { return Words().filteredFirstFace; }

// Zoom fade of the subject terms: a subject loses its weight from zoom 30x
// to 40x.
inline int32_t SubjectZoomFade() {
  const int32_t z = Zoom();
  if (z <= 2999) return 256;
  if (z <= 4000) return 256 - 256 * (z - 3000) / 1000;
  return 0;
}

// Share of a subject's extent in its frame extent, x 256; 8 for a frame
// extent of 0.
inline int32_t SubjectShare(int32_t lo, int32_t hi, int32_t frame) {
  return frame == 0 ? 8 : 256 * (hi - lo) / frame;
}

// Factor of the colour term: strongly coloured scenes keep little of a
// brightening.
inline int32_t ColourTermFactor(int32_t colourTerm) {
  static constexpr SPoint k[] = {{-64, 25}, {-33, 76}, {-20, 256}};
  return Interpolate(colourTerm, k);
}

// Weight of the max-min spread of the patch histogram: 256 - share x w / 256
// for weights 0..256.
inline int32_t MaxMinFactor(int32_t w, int32_t share, int32_t floor) {
  return w < 0 ? 256 : (w <= 256 ? 256 - share * w / 256 : floor);
}

// The current sensor's entry, as the host filled it for this frame.
inline const SAeEntry* CurrentEntry() {
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk ? pk->GetAeEntry() : nullptr;
}

// The host's motion indicator of the current entry (0 = still).
inline int32_t MotionIndicator() {
  const SAeEntry* e = CurrentEntry();
  return e ? e->motionIndicator : 0;
}

// The frame came with its three pixel histograms: without them the terms
// that read the pixel levels have nothing to measure and contribute 0.
inline bool PixelHistogramsPresent() {
  const SAeEntry* e = CurrentEntry();
  return e && e->redHist && e->greenHist && e->blueHist;
}

// Log Y of the macro patch around reference patch k: the 4 x 4 block from
// (row - 1, column - 1) without its corners, the inner 2 x 2 weighing w;
// a sum below the divisor counts as luminance 1.
inline int32_t MacroLogY(const uint16_t* y, int k, int32_t w, int32_t divisor) {
  const int32_t inner = int32_t{y[k]} + y[k + 1] + y[k + 16] + y[k + 17];
  const int32_t ring = int32_t{y[k - 16]} + y[k - 15] + y[k - 1] + y[k + 2] + y[k + 15] + y[k + 18] +
                       y[k + 32] + y[k + 33];
  const int32_t sum = w * inner + ring;
  return LogY(sum < divisor ? 1 : sum / divisor);
}

// Cell of a log colour ratio on the 32 x 32 colour maps: 32 units a cell,
// negatives rounded up, clamped to -15..16.
inline int32_t ColourCell(int32_t v) {
  const int32_t c = v < 0 ? (v >> 5) + 1 : v >> 5;
  return Clamp(c, -15, 16);
}

}  // namespace QvAe::Algorithm
