// Pixel-histogram corrections: a high percentile of the max(R,G,B) or
// max(R,G) pixel histogram against an upper and a lower threshold. Highlights
// above the upper one darken the frame, highlights below the lower one
// brighten it, less so for colourful, colour-chart, dark-patch and
// high-contrast scenes. Positive results darken when the caller adds them.
#include "corrections.h"
#include "qvae_api.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// Stored in m_pixelHistState. The real-time HDR variant writes the same states as the plain
// numbers 1 and 3, so the values have to stay in step with it.
enum EPixelHistState : int16_t { kNoCorrection = 1, kBrightened = 3, kDarkened = 5 };

// Bin of a pixel level (256 x bin); levels below one bin count as bin 1.
inline int32_t LevelBin(int32_t level) { return level < 256 ? 1 : level >> 8; }

// Overshoot of a level in the top bin: how far the clipped pixels reach past
// the top-bin complement.
int32_t Overshoot(int32_t bin, int32_t topComplement) {
  // Only the top bin can hide clipped pixels. The complement is raised to at least 1 because zero
  // has no logarithm; a complement of 64 adds about 253, nearly one stop.
  if (bin != 127) return 0;
  return Fix::Log2(127) - Fix::Log2(static_cast<uint32_t>(topComplement < 1 ? 1 : topComplement));
}

// Spread factors of the percentile levels: a wide 95-96 % gap (u1) or a long
// tail to the 98 % level (u2) weakens the brightening.
int32_t SpreadNear(int32_t a, int32_t b) {
  // Levels carry 256 units per bin, so the factor falls to 0 over a gap of 30 bins: 3,840 units
  // give 256 - 128 = 128. Levels in reverse order count as no gap.
  const int32_t x = b - a;
  return x < 0 ? 256 : (x <= 7680 ? 256 - x / 30 : 0);
}
// Tolerates a tail of 80 bins and reaches 0 at 100 bins; 23,040 units, or 90 bins, give 128.
int32_t SpreadFar(int32_t a, int32_t c) {
  const int32_t x = c - a;
  return x < 20480 ? 256 : (x <= 25600 ? 256 - 256 * (x - 20480) / 5120 : 0);
}

// The pixel-histogram word is on and the frame has its histograms.
bool PixelHistogramOn() { return m_psMeteringProperty->switches[3] != 0 && PixelHistogramsPresent(); }

// Upper and lower thresholds of the food and video variants.
int32_t FoodLowerThreshold(int32_t ev) {
  // In log2 units of the bin, about bin 76 rising to bin 80. The ramp meets both ends: at EV 3072
  // it adds (58368 - 53504) / 256 = 19. The video variant uses it too.
  return ev <= 2816 ? 1599 : (ev <= 3072 ? 1599 + (19 * ev - 53504) / 256 : 1618);
}

// Colour factors of the food and video brightening (wRG and mean R/G differ).
int32_t WarmColourChain(int32_t v, const CAlgorithm& a, int32_t wrgFactor, int32_t meanRgFactor) {
  // One strongly blue patch (above 192) or a blue mean (above 130) is enough to cancel the
  // brightening. m_colourTerm comes from patchColorCorrection, which must already have run for
  // this frame.
  const int32_t wbg = a.m_maxWBG, mbg = a.m_meanLogBG;
  const int32_t fb = wbg < 130 ? 256 : (wbg <= 192 ? 256 - 256 * (wbg - 130) / 62 : 0);
  const int32_t fmb = mbg < 102 ? 256 : (mbg <= 130 ? 256 - 256 * (mbg - 102) / 28 : 0);
  return Q8(Q8(Q8(Q8(Q8(v, fb), wrgFactor), meanRgFactor), fmb), ColourTermFactor(a.m_colourTerm));
}

}  // namespace

// Weakens a term only when both the zoom and the EV are high, because the two factors are
// multiplied: at zoom 1000 and EV 3072 about 167 of 256 remains. Without a state the EV counts as
// 0 and the term passes in full.
int16_t CAlgorithm::dZoomWeightCorrection(int16_t term, uint16_t zoom) {
  const int32_t ev = m_psState ? CurrentEv() : 0;
  const int32_t e = ev < 2560 ? 0 : (ev <= 3072 ? (ev - 2560) / 4 : 128);
  static constexpr SPoint kZoom[] = {{400, 0}, {500, 128}, {1000, 179}};
  const int32_t f = Interpolate(zoom, kZoom);
  return S16(Q8(term, 256 - Q8(e, f)));
}

// Takes the 95, 96 and 98 % levels and compares the log2 of the first one's bin with two
// thresholds that depend on EV. Between them the raw term is 0, yet the filter still runs, so an
// earlier correction fades instead of stopping at once.
int16_t CAlgorithm::calculatePixelHistogramCorrection(int16_t a, int16_t b, int16_t c) {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.pixelHistLevels[0] = dbg.pixelHistLevels[1] = a;
  const int32_t ev = CurrentEv();
  // About bin 110 up to EV 2560, falling to about bin 95 at EV 2944, so bright scenes start
  // darkening earlier.
  const int32_t g = ev <= 2560 ? 1736 : (ev <= 2944 ? 1736 - 55 * (ev - 2560) / 384 : 1681);
  const int32_t h = ev <= 2560 ? 1589 : (ev <= 3072 ? 1589 + (79360 - 31 * ev) / 512 : 1558);
  int32_t r = 0;
  int16_t state = kNoCorrection;
  const int32_t n = LevelBin(a);
  const int32_t o = Fix::Log2(static_cast<uint32_t>(n));
  if (PixelHistogramOn() && o > g) {
    const int32_t bOver = o + Overshoot(n, m_topComplementRGB) - g;
    static constexpr SPoint kN[] = {{0, 0}, {25, 25}, {89, 51}, {115, 76}, {179, 0}};
    // The curve climbs to 76 and returns to 0 at 179; the explicit test keeps larger overshoots at
    // 0 as well.
    int32_t nv = (bOver < 0 || bOver > 179) ? 0 : Interpolate(bOver, kN);
    if (Diagram() == 44) nv = Q8(nv, 76);
    static constexpr SPoint kC[] = {{1536, 256}, {1792, 0},   {2048, 0},   {2304, 256},
                                    {3200, 281}, {3456, 281}, {3712, 204}};
    const int32_t f = FaceTerm(), t = TouchTerm();
    // A negative face term holds the darkening back and cancels it at -256. The touch term on the
    // next line can at most halve it: -100 leaves 256 - 50 = 206.
    const int32_t p = f < -256 ? 0 : (f <= 0 ? f + 256 : 256);
    const int32_t q = t < -256 ? 128 : (t <= 0 ? 256 + t / 2 : 256);
    r = Q8(q, Q8(p, Q8(Interpolate(ev, kC), nv)));
    const int32_t video = m_psExposureProperty->video;
    if (video == 0 && r != 0) {
      static constexpr SPoint kG[] = {{25, 256}, {102, 128}, {204, 25}};
      r = Q8(Interpolate(m_darkestPatchTerm, kG), r);
    } else if (video == 1) {
      static constexpr SPoint kI[] = {{0, 256}, {51, 179}, {256, 51}};
      // The backlit term is read from the debug record, so that record is an input here, and its
      // value depends on what was written there before this call.
      r = Q8(Interpolate(dbg.backlitTerm, kI), r);
    }
    state = kDarkened;
  } else if (PixelHistogramOn() && o < h) {
    const int32_t x = h - o;
    // Negative values brighten. The strongest is -76 at two stops below the threshold; further
    // down it returns to 0 at 716, so a very dark frame is not lifted by this term.
    static constexpr SPoint kZ[] = {{0, 0}, {51, -20}, {128, -38}, {512, -76}, {716, 0}};
    int32_t v = dZoomWeightCorrection(S16(x > 716 ? 0 : Interpolate(x, kZ)), Zoom());
    static constexpr SPoint kE[] = {{768, 0},   {1024, 179}, {1280, 256}, {2304, 256},
                                    {2560, 281}, {2816, 307}, {3072, 256}, {3328, 217}};
    static constexpr SPoint kFace[] = {{-192, 76}, {0, 256}, {76, 256}, {179, 128}};
    const int32_t t = TouchTerm();
    const int32_t touch = t < 153 ? 256 : (t <= 256 ? 256 - 256 * (t - 153) / 103 : 0);
    // Each factor scales the same term, so a wide percentile spread, a low EV or a strong touch
    // term can cancel it alone. The EV curve is the one that goes above 256 and can strengthen it.
    v = Q8(Q8(Q8(Q8(Q8(v, SpreadNear(a, b)), SpreadFar(a, c)), Interpolate(ev, kE)),
              Interpolate(FaceTerm(), kFace)),
           touch);
    if (v != 0) {
      const int32_t wbg = m_maxWBG, wrg = m_maxWRG, mbg = m_meanLogBG;
      const int32_t fb = wbg < 76 ? 256 : (wbg <= 128 ? 256 - 256 * (wbg - 76) / 52 : 0);
      const int32_t fr = wrg < 179 ? 256 : (wrg <= 358 ? 256 - 77 * (wrg - 179) / 179 : 179);
      static constexpr SPoint kMeanRg[] = {{89, 256}, {128, 89}, {230, 0}};
      // Unlike the food and video chain, a blue mean never cancels this brightening: the factor
      // stops at 25, about a tenth.
      const int32_t fmb = mbg < 102 ? 256 : (mbg <= 130 ? 256 - 231 * (mbg - 102) / 28 : 25);
      v = Q8(Q8(Q8(Q8(Q8(v, fb), fr), Interpolate(m_meanLogRG, kMeanRg)), fmb),
             ColourTermFactor(m_colourTerm));
    }
    if (v != 0) {
      // A colour chart (a colourful centre in an even ring) takes part of the
      // brightening back.
      int32_t dev = m_class6DevRG > m_class6DevBG ? m_class6DevRG : m_class6DevBG;
      // The largest of the three deviations decides, so the ring counts as even only when
      // brightness and both colour ratios are even.
      if (m_class6DevY > dev) dev = m_class6DevY;
      static constexpr SPoint kK1[] = {{0, 256}, {76, 256}, {102, 128}, {128, 128}, {192, 0}};
      static constexpr SPoint kK2[] = {{1817, 0}, {1894, 256}, {2099, 256}, {2176, 0}};
      static constexpr SPoint kK4[] = {{64, 0}, {89, 128}, {102, 256}, {179, 256}, {256, 0}};
      static constexpr SPoint kJ[] = {{0, 0}, {128, 76}, {256, 128}};
      const int32_t k1 = Interpolate(dev, kK1);
      const int32_t k2 = Interpolate(ev, kK2);
      const int32_t dy = m_centreLogY - m_class6LogY < 0 ? m_class6LogY - m_centreLogY : m_centreLogY - m_class6LogY;
      const int32_t k3 = dy < 102 ? 256 : (dy <= 133 ? 256 - 256 * (dy - 102) / 31 : 0);
      const int32_t drg = m_centreLogRG - m_class6LogRG;
      const int32_t k4 = (drg < 64 || drg > 256) ? 0 : Interpolate(drg, kK4);
      // All four signs of a chart must hold together: an even ring, the EV band, a centre about as
      // bright as the ring, and a centre redder by 64 to 256 units.
      const int32_t k = Q8(k4, Q8(k3, Q8(k2, k1)));
      // With k = 128 the offset is 76, so a brightening of -70 becomes +6. The offset does not
      // depend on the size of v and may outweigh it.
      const int32_t j = k < 0 ? 0 : (k > 256 ? 128 : Interpolate(k, kJ));
      m_pixelHistChartOffset = S16(j);
      const int32_t sum = v + j;
      if (sum != 0) {
        const int32_t mp = m_macroPatchTerm;
        // Fades the brightening out as the dark-patch term grows: -51 keeps 256, -102 gives 256 *
        // 51 / 102 = 128, and -153 or less gives 0.
        const int32_t q = mp <= -154 ? 0 : (mp <= -51 ? 256 * (mp + 153) / 102 : 256);
        const int32_t rr = Q8(q, sum);
        if (rr != 0) r = Q8(MaxMinFactor(m_maxMinWeight, 103, 153), rr);
      }
    }
    state = kBrightened;
  }
  m_pixelHistState = state;
  r = Q8(r, EvCompFade());
  SFilterPair& f = m_temporal.corrections.pixelStill;
  FilterTerm(f, r, 25, 20);
  // Frozen during a flash capture; the flash frames' changes are undone
  // when the flash ends.
  const EFlashState flash = QvAeFlash_GetState();
  if (flash == kFlashIdle) {
    // The filter above keeps running during a flash; what stands still is the saved pair, last
    // written on an idle frame. The first idle frame after the hold copies it back, and later ones
    // save again.
    if (m_pixelHistHold) f = m_pixelHistSaved;
    else m_pixelHistSaved = f;
    m_pixelHistHold = 0;
  } else if (flash >= kFlashMainReady) {
    m_pixelHistHold = 1;
  }
  // Read from the pair and not from the filter's result, because the restore above may just have
  // replaced it.
  return f.prev;
}

// A shorter form of the general correction, with a fixed upper threshold and no face, touch or
// zoom factor. It also sets m_pixelHistState but keeps its own filter pair.
int16_t CAlgorithm::calculatePixelHistogramCorrectionForFood(int16_t a, int16_t b, int16_t c) {
  if (!Bound()) return 0;
  m_psDebugInfo->pixelHistLevels[0] = m_psDebugInfo->pixelHistLevels[1] = a;
  const int32_t ev = CurrentEv();
  const int32_t n = LevelBin(a);
  const int32_t o = Fix::Log2(static_cast<uint32_t>(n));
  int32_t r = 0;
  int16_t state = kNoCorrection;
  // Bin 116 is the first whose log2, about 1756, lies above the 1752 subtracted below, so the
  // overshoot starts just over 0.
  if (PixelHistogramOn() && n >= 116) {
    const int32_t bOver = o + Overshoot(n, m_topComplementRG) - 1752;
    static constexpr SPoint kN[] = {{0, 0}, {76, 76}, {115, 76}, {153, 0}};
    r = (bOver < 0 || bOver > 153) ? 0 : Interpolate(bOver, kN);
    state = kDarkened;
  } else if (PixelHistogramOn() && o < FoodLowerThreshold(ev)) {
    static constexpr SPoint kZ[] = {{0, 0}, {38, -64}, {76, -102}};
    static constexpr SPoint kE[] = {{768, 0}, {1024, 204}, {1280, 256}};
    int32_t v = Interpolate(FoodLowerThreshold(ev) - o, kZ);
    v = Q8(Q8(Q8(v, SpreadNear(a, b)), SpreadFar(a, c)), Interpolate(ev, kE));
    if (v != 0) {
      const int32_t wrg = m_maxWRG;
      const int32_t fr = wrg < 204 ? 256 : (wrg <= 460 ? 256 - 77 * (wrg - 204) / 256 : 179);
      static constexpr SPoint kMeanRg[] = {{115, 256}, {153, 128}, {230, 51}};
      v = WarmColourChain(v, *this, fr, Interpolate(m_meanLogRG, kMeanRg));
    }
    r = v;
    state = kBrightened;
  }
  m_pixelHistState = state;
  return FilterTerm(m_temporal.corrections.pixelFood, r, 25, 20);
}

// Uses the food variant's upper threshold with its own lower one, and runs its filter inline. It
// leaves m_pixelHistState alone.
int16_t CAlgorithm::calculatePixelHistogramCorrectionPanorama(int16_t a, int16_t b, int16_t c) {
  if (!Bound()) return 0;
  SFilterPair& f = m_temporal.corrections.pixelPanorama;
  // Live view holds the term at 0; it builds up outside live view only.
  if (m_psState->m_eId == CState::kLiveview) {
    f = SFilterPair{};
    return 0;
  }
  const int32_t ev = CurrentEv();
  const int32_t n = LevelBin(a);
  const int32_t o = Fix::Log2(static_cast<uint32_t>(n));
  const int32_t h = ev <= 2560 ? 1609 : (ev <= 3072 ? 1609 + (9 * ev - 23040) / 512 : 1618);
  int32_t r = 0;
  if (PixelHistogramOn() && n >= 116) {
    const int32_t bOver = o + Overshoot(n, m_topComplementRG) - 1752;
    static constexpr SPoint kN[] = {{0, 0}, {76, 76}, {128, 102}};
    static constexpr SPoint kE[] = {{1664, 0}, {1920, 102}, {2176, 179}, {2432, 256}, {2913, 256}, {3169, 281}};
    r = Q8(Interpolate(ev, kE), bOver < 0 ? 0 : Interpolate(bOver, kN));
  } else if (PixelHistogramOn() && o < h) {
    static constexpr SPoint kZ[] = {{0, 0}, {76, -102}, {153, -128}};
    r = Q8(SpreadFar(a, c), Q8(SpreadNear(a, b), Interpolate(h - o, kZ)));
  }
  const int32_t d = r - f.prev;
  // The accumulator sums the remaining error and is clamped to fit 16 bits. A constant r = -128
  // from rest gives an error of -128 and an output of about -6, then an error of -122, a sum of
  // -250 and an output of about -8, creeping on until the error is gone.
  f.acc = S16(Clamp(f.acc + d, -32767, 32767));
  f.prev = S16(Q8(f.acc, 5) + Q8(d, 7));
  return f.prev;
}

// Measures with a blend of two percentiles and can only brighten. The spread factors still use the
// original levels, not the blend.
int16_t CAlgorithm::calculatePixelHistogramCorrectionForVideo(int16_t a, int16_t b, int16_t c) {
  if (!Bound()) return 0;
  const int32_t ev = CurrentEv();
  static constexpr SPoint kW[] = {{896, 0}, {1024, 128}, {1280, 256}};
  const int32_t w = Interpolate(ev, kW);
  // Dark scenes use the 98 % level alone and EV 1280 and above the 95 % level alone; at EV 1024
  // each counts half.
  const int32_t x = static_cast<int32_t>(w / 256.0 * a + (256 - w) / 256.0 * c);
  m_psDebugInfo->pixelHistLevels[0] = a;
  m_psDebugInfo->pixelHistLevels[1] = S16(x);
  const int32_t n = LevelBin(x);
  const int32_t o = Fix::Log2(static_cast<uint32_t>(n));
  const int32_t g = ev <= 896 ? 1681 : (ev <= 1280 ? 1681 + 71 * (ev - 896) / 384 : 1752);
  const int32_t h = FoodLowerThreshold(ev);
  int32_t r = 0;
  // The video darkening branch carries no value: video highlights are left
  // to the brightness term.
  if (PixelHistogramOn() && o <= g && o < h) {
    const int32_t d = h - o;
    static constexpr SPoint kZ[] = {{0, 0}, {51, -19}, {76, -32}, {512, -32}, {640, 0}};
    int32_t v = dZoomWeightCorrection(S16(d > 640 ? 0 : Interpolate(d, kZ)), Zoom());
    static constexpr SPoint kE[] = {{1100, 0},   {1280, 128}, {1408, 230}, {1664, 230}, {1792, 128},
                                    {2048, 128}, {2304, 256}, {2688, 256}, {3200, 230}};
    const int32_t face = FaceTerm();
    // A bright face weakens the lift but never cancels it: 153 keeps 256, and 307 or more keeps
    // 76.
    const int32_t ff = face < 153 ? 256 : (face <= 307 ? 256 - 180 * (face - 153) / 154 : 76);
    v = Q8(Q8(Q8(Q8(v, SpreadNear(a, b)), SpreadFar(a, c)), Interpolate(ev, kE)), ff);
    if (v != 0) {
      const int32_t wrg = m_maxWRG;
      const int32_t fr = wrg < 204 ? 256 : (wrg <= 384 ? 256 - 103 * (wrg - 204) / 180 : 153);
      static constexpr SPoint kMeanRg[] = {{115, 256}, {153, 51}, {230, 0}};
      v = WarmColourChain(v, *this, fr, Interpolate(m_meanLogRG, kMeanRg));
    }
    r = v;
  }
  return FilterTerm(m_temporal.corrections.pixelVideo, r, 51, 51);
}

// Entries 0, 1 and 3 of the max(R,G) levels are the 95, 96 and 98 % levels. The debug record takes
// the negated result, so there a brightening is positive.
int16_t CAlgorithm::getDeltaEvByPassForVideo(int16_t) {
  if (!Bound()) return 0;
  m_psDebugInfo->topBinComplement = m_topComplementRG;
  const int16_t r = calculatePixelHistogramCorrectionForVideo(m_maxRgHigh[0], m_maxRgHigh[1], m_maxRgHigh[3]);
  m_psDebugInfo->negPixelHistCorrection = S16(-r);
  return r;
}

int16_t CAlgorithm::getDeltaEvByPassPanorama() {
  if (!Bound()) return 0;
  const int16_t r = calculatePixelHistogramCorrectionPanorama(m_maxRgHigh[0], m_maxRgHigh[1], m_maxRgHigh[3]);
  m_psDebugInfo->topBinComplement = m_topComplementRG;
  return r;
}

}  // namespace QvAe
