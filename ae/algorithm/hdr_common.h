// What the HDR-auto sources share: the percentile levels and patch counts
// they read, the dead-band filter of the DRC and low-contrast values and
// the capture code.
#pragma once

#include "corrections.h"

namespace QvAe::Algorithm {

// Entries of the max(R,G,B) percentile table (256 x bin).
enum EMaxRgbLevel { kP10 = 0, kP20 = 1, kP50 = 3, kP92 = 6, kP94 = 7, kP95 = 8, kP96 = 9, kP98 = 10 };
inline int32_t MaxRgbLevel(const CAlgorithm& a, EMaxRgbLevel n) { return a.m_maxRgbPercentile[n]; }

// The 50 % level q50 of the max(R,G,B) percentiles of the pixel percentile
// record (256 x bin).
inline int32_t MaxRgbMedian(const CAlgorithm& a) { return a.m_pixelPercentiles.maxRgb[4]; }

// Largest of R, G and B at a level of the pixel percentile record.
inline int32_t MaxOfRgb(const int16_t (&level)[4]) {
  const int32_t rg = level[0] > level[1] ? level[0] : level[1];
  return rg > level[2] ? rg : level[2];
}

// Patches of the dark patch histogram over bins 0..k (luminance below 8 (k + 1)).
inline int32_t DarkCount(const CAlgorithm& a, int k) {
  int32_t n = 0;
  for (int b = 0; b <= k; ++b) n += static_cast<int32_t>(a.m_darkPatchHist[b]);
  return n;
}

// Clipped share of the frame: 8192 minus the normalised max(R,G,B) bins 0..120.
inline int32_t ClippedShare(const CAlgorithm& a) {
  int32_t n = 0;
  for (int b = 0; b <= 120; ++b) n += static_cast<int32_t>(a.m_histRGB[b]);
  return 8192 - n;
}

// Capture code kept by the last capture-info update: 1..3 are capture events.
enum ECaptureCode : int16_t { kNoCapture = 0, kCaptureOff = 1, kCaptureLlHdr = 2, kCaptureMfHdr = 3 };
inline int16_t CaptureCode() { return m_psState->m_live.captureInfoCode; }

inline bool VideoOn() { return m_psExposureProperty->video == 1; }
inline bool Converged() { return LiveViewFactors().converged != 0; }
inline SHdrStateWords& HdrWords() { return Words().hdr; }

// Filter with a dead band: a change of one step is ignored and an output of
// +-1 reads as 0.
inline int16_t DeadBandFilter(SFilterPair& f, int32_t value, int32_t p, int32_t q) {
  int32_t d = value - f.prev;
  if (d >= -1 && d <= 1) d = 0;
  f.acc = S16(f.acc + d);
  int32_t out = ((f.acc * p) >> 8) + ((d * q) >> 8);
  if (out >= -1 && out <= 1) out = 0;
  f.prev = S16(out);
  return f.prev;
}

// The blended face term of the context state, written by the face term.
inline int32_t BlendedFaceTerm() { return Words().blendedFace; }

}  // namespace QvAe::Algorithm
