// Front HDR-auto term and its dynamic-range compression: a frame whose
// highlights spread far above its mid-tones meters darker (the HDR-auto
// term) and asks the host for more compression (the DRC strength, kept in
// the first HDR-auto state value). The same frame decides the multi-frame
// and low-light HDR captures and the night-scene saturation flag the
// exposure decisions read.
#include "metering_weights.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// PI smoothing gains of every term here.
constexpr int32_t kIntegralGain = 25;
constexpr int32_t kProportionalGain = 20;

constexpr int32_t kDiagramDefault = 4;
constexpr int32_t kDiagramCapture = 53;
constexpr int32_t kDiagramNight = 54;

// Capture-info codes the host sets through the capture intent.
constexpr int32_t kCaptureNone = 1;
constexpr int32_t kCaptureLowLight = 2;
constexpr int32_t kCaptureMultiFrame = 3;

// Each term needs its own output and integral pair, kept from frame to frame; sharing a pair would
// mix the histories of two terms.
inline void Smooth(int32_t x, int16_t& out, int16_t& integral) {
  PiSmooth(x, out, integral, kIntegralGain, kProportionalGain);
}

inline bool CaptureModeWord() { return m_psExposureProperty->rtHdrFastAe == 1; }

// Stores the DRC strength in the first HDR-auto state value while HDR auto
// runs this frame.
int16_t StoreDrc(CAlgorithm& a, int32_t raw) {
  // The smoothing advances even while HDR auto is off, so the strength does not restart when it
  // comes back. Only the published state value drops to 0; the return value is still the smoothed
  // strength.
  Smooth(raw, a.drcStrength, a.drcStrengthIntegral);
  Live().hdrAutoState[0] = HdrAutoThisFrame() ? a.drcStrength : 0;
  return a.drcStrength;
}

// Hysteresis of one HDR capture decision: on sets the decision, the hold
// and clears its EV compensation; off clears the decision and the hold.
template <typename Comp>
struct SHdrDecision {
  // References, so a decision writes straight into the state words and into the caller's static
  // hold.
  int16_t& on;
  Comp& compensation;
  uint8_t& hold;
  void Set(bool v) {
    on = v ? 1 : 0;
    hold = v ? 1 : 0;
    // Cleared on every frame that sets the decision; switching off leaves the last compensation in
    // place.
    if (v) compensation = 0;
  }
  // c is a product of two Q8 weights: on from all of both, kept down to 3/256.
  void Decide(int32_t c) { Set((c > 65535 && hold == 0) || (hold == 1 && c > 767)); }
  // The host's capture-info code overrides the frame's decision.
  void Capture(int32_t info, int32_t forcesOn) {
    // Must run after the frame's own decision, since the last Set wins. It also moves the hold, so
    // the next frame's hysteresis starts from the forced state. Codes other than these two change
    // nothing.
    if (info == kCaptureNone) Set(false);
    if (info == forcesOn) Set(true);
  }
};

// Share weight of a histogram sum e against a threshold t: none below t,
// all from 1.3 t.
int32_t ShareWeight(int32_t e, double t) {
  if (e < t) return 0;
  if (e >= 1.3 * t) return 256;
  // For t = 163.84 the ramp is 49.152 wide, so a sum of 188 gives 24.16 * 256 / 49.152 = 125.
  return static_cast<int32_t>((e - t) * 256.0 / (0.3 * t));
}

// Sum of the log histogram from a start bin on.
int32_t LogHistogramFrom(const CAlgorithm& a, int32_t start) {
  int32_t e = 0;
  for (int k = start < 0 ? 0 : start; k < CAlgorithm::kBins; ++k) e += a.logLumaHistogram[k];
  return e;
}

// The window includes both ends; outside it getMfHdrRatio drops its histogram decision.
bool Converged() {
  const int32_t d = Live().liveDeltaEv;
  return d >= -204 && d <= 204;
}

// Faces seen in the last 20 frames, and whether a large face is there: the
// HDR-mode UI 2 lowers the thresholds for it.
inline int32_t FaceFrames() { return m_psState->m_rings.face.Sum(); }
// Both conditions must hold, so a wide face counts only once the ring sum has passed 6.
inline bool LargeFace(int32_t faces) { return faces > 6 && Words().faceWidthRatio > 23; }

}  // namespace

// Turns the highlight offset into two products of Q8 weights, one for the returned term and one
// for the DRC, and smooths each. It reads rgbMaxPercentile, so dataPreparationPixelHisto must have
// filled it for this frame. The DRC runs before the debug copy, which therefore records the new
// state value.
int16_t CAlgorithm::GetDeltaEvRgbHistHdrAuto(const SAeEntry*, int16_t, int16_t cur) {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  // Percentiles are bin x 256: a p50 of 2560 is bin 10, and the 12800 in the spread curve is a gap
  // of 50 bins.
  const int32_t p10 = rgbMaxPercentile[0], p50 = rgbMaxPercentile[2];
  const int32_t p92 = rgbMaxPercentile[3], p95 = rgbMaxPercentile[4];
  const int32_t bv = NewestBv();

  const int32_t g = Log2OfBin(p95) - 1752;
  static constexpr SPoint kSpread[] = {{12800, 256}, {15360, 179}, {20480, 76}};
  const int32_t tSpread = CurveWithEnds(p95 - p92, kSpread, 256, 76);
  // Rises from 179 at bin 2 to 256 at bin 10; p50 = 1536 gives 179 + 78848 / 2048 = 217.
  const int32_t mP50 = p50 < 512 ? 179 : (p50 > 2560 ? 256 : 179 + (77 * p50 - 39424) / 2048);

  int32_t o, hdrInput, drcIn;
  if (Video()) {
    // A positive cur lowers the offset and so weakens both products; video takes off an eighth of
    // it, stills a third.
    o = g - cur / 8;
    static constexpr SPoint kO[] = {{-89, 0}, {0, 128}, {46, 179}, {84, 281}};
    static constexpr SPoint kBv[] = {{512, 128}, {739, 230}, {1164, 256}, {1379, 256},
                                     {1930, 256}, {2442, 256}, {2859, 256}};
    static constexpr SPoint kFace[] = {{-230, 204}, {-153, 230}, {0, 256}};
    const int32_t a = CurveWithEnds(o, kO, 0, 281);
    const int32_t b = a;
    const int32_t c = bv < 512 ? 128 : (bv >= 2860 ? 256 : Interpolate(bv, kBv));
    const int32_t face = CurveWithEnds(dbg.faceDeltaEv, kFace, 204, 256);
    // In video the face weight scales the returned term and not the DRC input; for stills it is
    // the other way round.
    hdrInput = Q8(Q8(Q8(Q8(b, c), mP50), tSpread), face);
    drcIn = Q8(Q8(Q8(a, c), mP50), tSpread);
  } else {
    o = g - cur / 3;
    static constexpr SPoint kA[] = {{-64, 0}, {0, 128}, {38, 179}};
    // Same offsets as kA but a far lower top, so the still HDR-auto input never exceeds 51 while
    // the DRC input can reach 179.
    static constexpr SPoint kW[] = {{-64, 0}, {0, 38}, {38, 51}};
    static constexpr SPoint kBv[] = {{512, 0}, {739, 38}, {1164, 76}, {1379, 128},
                                     {1930, 217}, {2442, 256}, {2859, 256}};
    static constexpr SPoint kFace[] = {{-307, 153}, {-230, 179}, {-153, 204}, {0, 256}};
    const int32_t a = CurveWithEnds(o, kA, 0, 179);
    const int32_t w = CurveWithEnds(o, kW, 0, 51);
    const int32_t b = bv < 512 ? 0 : (bv >= 2860 ? 256 : Interpolate(bv, kBv));
    const int32_t face = CurveWithEnds(dbg.faceDeltaEv, kFace, 153, 256);
    hdrInput = Q8(Q8(Q8(w, b), mP50), tSpread);
    drcIn = Q8(Q8(Q8(Q8(a, b), mP50), tSpread), face);
  }
  Smooth(hdrInput, hdrAutoOutput, hdrAutoIntegral);
  Smooth(drcIn, drcInput, drcInputIntegral);

  if (Video()) {
    drcStrCalculationForVideo(S16(p10), drcInput);
  } else {
    // The still variant ignores its arguments and works from the percentiles, the dark histogram
    // and the face term, so drcInput steers the strength in video only.
    drcStrCalculationForStill(0, 0);
  }
  if ((m_psMeteringProperty->hdrAutoThisFrame == 1 || m_psMeteringProperty->rtHdrMode == 1) && !Video()) {
    // Both calls write hdrRatio in the debug block, so the low-light sum is the one that remains.
    getMfHdrRatio();
    getLLHdrRatio();
  }
  // Called on every frame, because it also clears the flag once the diagram is no longer the night
  // one.
  IsSaturatedCheckForNightMode();

  for (int n = 0; n < 5; ++n) dbg.hdrAutoPercentiles[n] = rgbMaxPercentile[n];
  dbg.hdrAutoOutput = hdrAutoOutput;
  dbg.hdrAutoOffset = S16(o);
  dbg.hdrAutoStateValues[0] = Live().hdrAutoState[0];
  dbg.hdrAutoStateValues[1] = Live().hdrAutoState[1];
  dbg.hdrAutoStateValues[2] = Words().drcStrengthCopy;
  return hdrAutoOutput;
}

void CAlgorithm::IsSaturatedCheckForNightMode() {
  if (!Bound()) return;
  uint8_t& flag = ExposureWords().nightSaturated;
  if (Diagram() != kDiagramNight) {
    flag = 0;
    return;
  }
  int32_t sum = 0;
  for (int k = 100; k < kBins; ++k) sum += rgbMaxHistogram[k];
  const int32_t s = S16(sum);
  // The bins are shares of 8192, so 16 is about 0.2 %. A sum of 12 keeps a set flag but does not
  // raise a cleared one.
  flag = (s > 16 || (s > 8 && flag == 1)) ? 1 : 0;
}

// Adds five darkness weights of 0 to 128 each, scales the sum to 0 down to -1024, and takes the
// stronger of that and the face curve. A still in the default diagram gets a raw strength of 0,
// which is smoothed like any other.
int16_t CAlgorithm::drcStrCalculationForStill(int16_t, int16_t) {
  if (!Bound()) return 0;
  int32_t a = 0;
  if (Diagram() != kDiagramDefault || Video()) {
    // Dark cells below levels 40 and 136 (bins of 8 levels).
    int32_t m = 0, o = 0;
    for (int k = 0; k < 17; ++k) {
      if (k < 5) m += darkLumaHistogram[k];
      o += darkLumaHistogram[k];
    }
    m_psDebugInfo->backlitIndication = S16(m);
    m_psDebugInfo->gyroStatus = S16(o);
    const int32_t p10 = rgbMaxPercentile[0], p20 = rgbMaxPercentile[1], p50 = rgbMaxPercentile[2];
    // Falls from 128 at bin 1 to 0 at bin 9; p10 = 1280 gives -64 + 128 = 64. The next two lines
    // do the same over wider ranges.
    const int32_t v = p10 <= 255 ? 128 : (p10 >= 2305 ? 0 : (32768 - 128 * p10) / 2048 + 128);
    const int32_t aa = p20 <= 255 ? 128 : (p20 >= 3073 ? 0 : (256 - p20) / 22 + 128);
    const int32_t c = p50 <= 767 ? 128 : (p50 >= 3841 ? 0 : (768 - p50) / 24 + 128);
    const int32_t e = m < 10 ? 0 : (m >= 101 ? 128 : static_cast<int32_t>((128 * m - 1280) * 0.7111 / 64));
    const int32_t gg = o < 10 ? 0 : (o > 150 ? 128 : static_cast<int32_t>((128 * o - 1280) * 0.9143 / 128));
    const int32_t f = v + aa + c + e + gg;
    // All five weights at 128 give 640 and so -1024; a sum of 320 gives -512.
    const int32_t fs = f < 0 ? 0 : (f > 640 ? -1024 : -1024 * f / 640);
    static constexpr SPoint kFace[] = {{-614, -256}, {-409, -128}, {-307, 0}};
    const int32_t fc = faceCombined;
    const int32_t face = fc <= -615 ? -256 : (fc >= -306 ? 0 : Interpolate(fc, kFace));
    a = fs < face ? fs : face;
    if (a < -1024) a = -1024;
    if (a > 0) a = 0;
    if (CaptureModeWord() && !Video()) {
      int16_t& blend = Words().captureBlend;
      if (Values().captureInfo != 0) {
        static constexpr SPoint kBlend[] = {{-204, 0}, {-128, 256}, {128, 256}, {204, 0}};
        // Within 128 of blend the raw strength is replaced by blend, from 204 away it stands, and
        // between them the two mix: a difference of 166 gives b = 128, half of each.
        const int32_t b = CurveWithEnds(a - blend, kBlend, 0, 0);
        a = Q8(256 - b, a) + Q8(b, blend);
      } else {
        blend = 0;
      }
    }
  }
  const int16_t out = StoreDrc(*this, a);
  // Holds the smoothed strength even when HDR auto is off and the state value is 0. The video
  // variant does not refresh this copy.
  Words().drcStrengthCopy = out;
  return out;
}

// Adds a shadow shortfall to the smoothed input, maps the sum to a negative strength, limits it by
// exposure and deepens it for a positive face term.
int16_t CAlgorithm::drcStrCalculationForVideo(int16_t p10, int16_t input) {
  if (!Bound()) return 0;
  static constexpr SPoint kBv[] = {{512, 512}, {739, 594}, {1164, 718}, {1379, 594}, {1930, 661}};
  const int32_t f = CurveWithEnds(NewestBv(), kBv, 512, 661);
  const int32_t ev = NewestEv();
  int32_t h;
  if (Video()) {
    static constexpr SPoint kEv[] = {{512, -256}, {739, -460}, {1164, -512}, {1379, -512},
                                     {1930, -512}, {2442, -512}, {2859, -512}};
    h = CurveWithEnds(ev, kEv, -256, -512);
  } else {
    static constexpr SPoint kEv[] = {{460, -76}, {739, -153}, {1164, -307}, {1379, -460},
                                     {1930, -512}, {2442, -512}, {2859, -512}};
    h = ev <= 459 ? -76 : (ev >= 2860 ? -512 : Interpolate(ev, kEv));
  }
  const int32_t d = f - Log2OfBin(p10);
  // The shortfall of the 10 % level below its Bv target adds up to 89; d = 25 adds 43.
  const int32_t l = d < 0 ? 0 : (d > 51 ? 89 : 89 * d / 51);
  Words().faceOpposingDeltaEv = 0;
  int32_t a = 0;
  if (Diagram() != kDiagramDefault) {
    const int32_t u = input + l;
    int32_t v;
    if (Video()) {
      static constexpr SPoint kU[] = {{0, 0}, {153, -332}, {256, -512}};
      v = CurveWithEnds(u, kU, 0, -512);
    } else {
      static constexpr SPoint kU[] = {{0, 0}, {102, -332}, {179, -512}};
      v = CurveWithEnds(u, kU, 0, -512);
    }
    static constexpr SPoint kFace[] = {{0, 256}, {51, 358}, {102, 422}, {204, 512}};
    const int32_t fc = faceCombined;
    const int32_t k = fc < 0 ? 256 : (fc >= 205 ? 512 : Interpolate(fc, kFace));
    // Both values are zero or negative, so the larger one makes h the limit on strength. The face
    // factor comes afterwards and can double it, down to -1024.
    const int32_t m = v > h ? v : h;
    a = Q8(k, m < 0 ? m : 0);
  }
  return StoreDrc(*this, a);
}

// Weighs the bright end of the log histogram against a threshold set by the UI mode, and fades the
// result in with Bv. A saturated face and then the capture code can override the outcome.
void CAlgorithm::getMfHdrRatio() {
  if (!Bound()) return;
  // Static, so the hysteresis carries over between calls; it is separate from the hold in
  // getLLHdrRatio.
  static uint8_t s_hold = 0;
  SHdrDecision<uint16_t> dec{ExposureWords().mfHdrOn, Values().mfHdrEvCompensation, s_hold};
  const int32_t faces = FaceFrames();
  const int32_t g = NewestBv();
  const int32_t ui = Values().hdrModeUi;
  const double x = ui == 2 ? (LargeFace(faces) ? 0.015 : 0.03) : (ui == 1 ? 0.02 : 0.04);
  // Brighter scenes start higher: g = 2048 gives 4 + 113 = bin 117.
  const int32_t start = g <= 1535 ? 116 : (g >= 2561 ? 118 : g / 512 + 113);
  const int32_t e = LogHistogramFrom(*this, start);
  const int32_t f = g <= 1394 ? 0 : (g > 1433 ? 256 : 256 * (g - 1395) / 38);

  if (!Video() && !(Diagram() == kDiagramCapture && CaptureModeWord())) {
    if (Converged() && f > 0) {
      // Turning on needs 256 * 256 = 65536. Once on, a share weight of 3 at full Bv weight, 768,
      // is enough to stay on.
      dec.Decide(ShareWeight(e, 8192.0 * x) * f);
    } else {
      dec.Set(false);
    }
    // Overrides an unconverged frame too, but still needs some Bv weight.
    if (f > 0 && Words().faceSaturated != 0 && ui != 0) dec.Set(true);
  } else if (g <= 818) {
    dec.Set(false);
  } else {
    const int32_t w = g >= 1153 ? 256 : static_cast<int32_t>((g - 819) * 0.7688);
    if (w == 0) {
      dec.Set(false);
    } else {
      const int32_t k = e <= 367 ? 0 : (e >= 410 ? 256 : 256 * (e - 368) / 41);
      const int32_t c = (w * k) >> 8;
      // On from about 0.8 of full weight, then held while c stays above 152.
      dec.Set(c >= 204 || (c > 152 && s_hold == 1));
    }
  }
  dec.Capture(Values().captureInfo, kCaptureMultiFrame);
  m_psDebugInfo->hdrRatio = S16(e);
}

// The dark-scene counterpart of getMfHdrRatio: its Bv weight fades out where the other fades in,
// so around the crossover both decisions can be on.
void CAlgorithm::getLLHdrRatio() {
  if (!Bound()) return;
  static uint8_t s_hold = 0;
  SHdrDecision<int16_t> dec{ExposureWords().llHdrOn, Words().llHdrEvCompensation, s_hold};
  const int32_t faces = FaceFrames();
  const int32_t g = NewestBv();
  const int32_t ui = Values().hdrModeUi;
  // These thresholds are already in histogram units, unlike the fractions in getMfHdrRatio: 16.384
  // is 0.002 of 8192.
  const double x = ui == 2 ? (LargeFace(faces) ? 24.576 : 327.68) : (ui == 1 ? 16.384 : 163.84);
  static constexpr SPoint kStart[] = {{358, 113}, {512, 119}, {896, 120}, {1472, 121}};
  // With enough face frames a darker scene starts at a lower bin, so more of the histogram counts
  // towards the threshold.
  const int32_t start = faces < 7 ? 120 : CurveWithEnds(g, kStart, 113, 121);
  const int32_t e = LogHistogramFrom(*this, start);
  // Full up to 1436; g = 1471 leaves 7, and 1472 truncates to 0, which switches the decision off.
  const int32_t l = g < 1436 ? 256 : (g > 1472 ? 0 : static_cast<int32_t>(256 - 7.11 * (g - 1436)));
  if (l <= 0) {
    dec.Set(false);
  } else {
    dec.Decide(ShareWeight(e, x) * l);
    if (ui != 0 && Words().faceSaturated != 0) dec.Set(true);
  }
  dec.Capture(Values().captureInfo, kCaptureLowLight);
  m_psDebugInfo->hdrRatio = S16(e);
}

}  // namespace QvAe
