// Scene corrections of the rear metering: the metering-mix term, night and
// spotlight scenes, macro patches (dark and bright), the darkest patch of
// the centre, cloudy skies and the video darkest patch. Each returns a Q8 EV
// term that the base metering subtracts; positive terms brighten the frame.
#include "corrections.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// Night correction state, shared by every sensor: the video step counter
// and the latch of the other modes.
int32_t s_nightSteps = 0;
bool s_nightLatch = false;

constexpr int32_t kNightSpread = 15360;  // 60 bins between the top percentiles

}  // namespace

// The gap between the measured and the mean level, mapped by a table chosen by diagram, is scaled
// by an EV weight and a mean-level weight. For diagram 50 a gap of 307 maps to 153, and it stays
// 153 when both weights are 256.
int16_t CAlgorithm::m_MixMeteringCorrection(int16_t measured, int16_t meanLog) {
  if (!Bound()) return 0;
  static constexpr SPoint kEv[] = {{-256, 179}, {256, 256}, {2048, 256}, {2304, 128}};
  const int32_t e = Interpolate(CurrentEv(), kEv);
  // Joins without a jump: 1971 still gives 256, 2099 gives 128 and 2227 gives 0.
  const int32_t f = meanLog <= 1970 ? 256 : (meanLog <= 2227 ? 2227 - meanLog : 0);
  const int32_t l = Q8(e, f);
  const int32_t m = measured - meanLog;
  static constexpr SPoint kFood50[] = {{153, 0}, {307, 153}, {460, 256}};
  static constexpr SPoint kOther[] = {{179, 0}, {307, 128}, {512, 179}};
  const int32_t o = Diagram() == 50 ? Interpolate(m, kFood50) : Interpolate(m, kOther);
  const int32_t r = Q8(o, l);
  m_psDebugInfo->meteringType = S16(r);
  return S16(r);
}

// Computes a zero or negative term that appears only after point lights were seen in earlier
// calls. Video mode counts such frames in s_nightSteps, the other modes need one and set
// s_nightLatch. The term then depends on m_brightPeakBin and no longer on the lights, so it holds
// while the frame changes under it.
int16_t CAlgorithm::patchNightCorrection() {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  const int32_t ev = CurrentEv();
  const int32_t spread = [&] {
    const int32_t a = m_maxRgbPercentile[10] - m_maxRgbPercentile[8];
    const int32_t b = m_maxRgbPercentile[11] - m_maxRgbPercentile[10];
    return a > b ? a : b;
  }();
  const int32_t err = Values().lastRemainingError;
  const bool moving = (err < 0 ? -err : err) > 102;
  // A wide gap between the top percentiles of a still frame: point lights.
  const bool lights = spread > kNightSpread && !moving;
  const int32_t peak = m_brightPeakBin;
  int32_t c;
  if (m_psMeteringProperty->meteringMode == kMeteringVideo) {
    // Full weight up to 972, 128 at 1062 and zero from 1152.
    const int32_t d = ev <= 971 ? 256 : (ev <= 1152 ? 256 - 256 * (ev - 972) / 180 : 0);
    c = Q8(d, FaceFade());
    // Steps 0 to 3 take four consecutive frames with lights. A frame without them zeroes c, which
    // restarts the count below. The early return skips the filter and leaves m_nightTerm at its
    // previous value.
    if (c != 0 && s_nightSteps <= 3) {
      if (lights) {
        ++s_nightSteps;
        dbg.nightTerm = 0;
        return 0;
      }
      c = 0;
    } else if (c != 0) {
      static constexpr SPoint kPeak[] = {{29440, 0}, {30720, -76}, {32000, -153}};
      c = Q8(c, Interpolate(peak, kPeak));
    }
    // Reached by a faded-out EV or face weight, by missing lights during the count and by a peak
    // too low for the table. Each of them demands four new frames with lights.
    if (c == 0) s_nightSteps = 0;
  } else {
    const int32_t d = ev <= 895 ? 256 : (ev <= 1024 ? 2048 - 2 * ev : 0);
    const int32_t h = Q8(d, FaceFade());
    if (h == 0) {
      s_nightLatch = false;
      c = 0;
    } else if (s_nightLatch) {
      static constexpr SPoint kPeak[] = {{29440, 0}, {30720, -76}};
      c = Q8(h, Interpolate(peak, kPeak));
      // A peak term of zero releases the latch, so lights must be detected again before the
      // correction returns.
      if (c == 0) s_nightLatch = false;
    } else if (lights) {
      s_nightLatch = true;
      dbg.nightTerm = 0;
      return 0;
    } else {
      c = 0;
    }
  }
  // Clears only this frame's term. The step counter and the latch keep their state, so the
  // correction can resume without a new detection.
  if (MotionIndicator() == 0) c = 0;
  // The stored macro patch term takes over from the night term here: at 0 or above the night term
  // passes whole, at -32 it is halved, and at -64 or below it vanishes. It is also held to at
  // least -51.
  if (Diagram() == 50) {
    const int32_t t = m_macroPatchTerm;
    const int32_t g = t < -64 ? 0 : (t <= 0 ? 4 * t + 256 : 256);
    c = Q8(c < -51 ? -51 : c, g);
  }
  // Zero is pushed as well, so the filter also sees the frames without a correction.
  const int32_t filtered = m_psState->m_nightEv.PushAndFilter(S16(c), 0);
  const int16_t r = S16(filtered < 0 ? filtered : 0);
  m_nightTerm = r;
  dbg.nightTerm = r;
  return r;
}

// Multiplies four Q8 weights, so one zero weight cancels the correction: EV range, centre contrast
// over the mean, lift of the new average over the linear mean, and DRC strength. The product is
// then mapped to at most 128 and filtered.
int16_t CAlgorithm::patchSpotLightCorrection() {
  if (!Bound()) return 0;
  static constexpr SPoint kEv[] = {{1024, 0}, {1152, 256}, {2688, 256}, {2816, 0}};
  static constexpr SPoint kContrast[] = {{1280, 0}, {1536, 179}, {1664, 256}};
  static constexpr SPoint kLift[] = {{256, 0}, {281, 51}, {332, 179}, {384, 256}};
  static constexpr SPoint kDrc[] = {{68, 0}, {78, 153}, {90, 256}};
  static constexpr SPoint kLevel[] = {{25, 0}, {51, 38}, {128, 76}, {204, 102}, {256, 128}};
  const int32_t ev = CurrentEv();
  int32_t l = (ev < 1024 || ev > 2816) ? 0 : Interpolate(ev, kEv);
  if (l > 0) {
    const int32_t t = Interpolate(m_centreMaxLogY - m_meanLogY, kContrast);
    const int32_t v = Interpolate(LogY(m_newAverageY) - LogY(m_meanLinearY), kLift);
    const int32_t w = Interpolate(m_psDebugInfo->drcStrength, kDrc);
    const int32_t a = Q8(Q8(Q8(t, l), v), w);
    // Products up to 24 are dropped; a product of 128 becomes 76.
    l = a <= 24 ? 0 : (a > 256 ? 128 : Interpolate(a, kLevel));
  }
  const int16_t out = FilterTerm(m_temporal.corrections.spotlight, l, 25, 51);
  m_spotlightTerm = out;
  m_psDebugInfo->spotlightOutput = out;
  return out;
}

// Sums a dark part, for many patches far below the target, and a bright part, for a bright centre
// in a flat scene. The dark part needs a spread above 1382 and the bright part one below 896, so
// at most one of them is nonzero in a frame.
int16_t CAlgorithm::macroPatchCorrection(int16_t, int16_t target) {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  const uint16_t* y = m_psInternalStats->y;
  constexpr int kRef = 11;  // reference rows and columns 2..12
  uint32_t hist[kBins] = {};
  int32_t dark = 0, darkWeight = 0, central = 0, overall = -32767;
  for (int j = 0; j < kRef; ++j) {
    for (int k = 0; k < kRef; ++k) {
      const int g = MacroLogY(y, 16 * (j + 2) + k + 2, 3, 20);
      ++hist[g >= 3048 ? 127 : g / 24];
      const int32_t d = g - target;
      if (d <= -794) {
        ++dark;
        // Weight grows with the depth below target: 77 at -794 and 256 from -1100 on.
        darkWeight += d <= -1101 ? 256 : 256 + (-180 * d - 198000) / 307;
      }
      // Runs from j 3, k 1 to j 8, k 10, so it limits the rows and leaves out just one column
      // position, k 0 of row 3.
      const int q = 16 * j + k;
      if (q >= 49 && q <= 138 && g > central) central = g;
      if (g >= overall) overall = g;
    }
  }
  // Levels of the macro histogram, normalised to 8192.
  int32_t e = 0, f = 0;
  uint32_t cum = 0;
  for (int b = 0; b < kBins; ++b) {
    // Each division drops less than 1 and at most 121 bins are filled, so the sum ends above 8028
    // and f is always set. The thresholds are about 25% and 98% of the references.
    cum += hist[b] * 8192 / (kRef * kRef);
    if (e == 0 && cum > 2047) e = 24 * b + 12;
    if (cum > 8028) {
      f = 24 * b + 12;
      break;
    }
  }

  const bool video = m_psExposureProperty->video == 1;
  const int32_t ev = CurrentEv();
  const int32_t h = target - overall;
  static constexpr SPoint kMVideo[] = {{-716, -512}, {-384, -281}, {-128, 0}};
  static constexpr SPoint kMStill[] = {{-716, -281}, {-384, -128}, {-128, 0}};
  static constexpr SPoint kOVideo[] = {{0, 0}, {512, 256}, {1280, 256}, {1792, 0}};
  static constexpr SPoint kOStill[] = {{0, 0}, {512, 179}, {1280, 179}, {1792, 0}};
  const int32_t m = Interpolate(h, video ? kMVideo : kMStill);
  const int32_t o = Interpolate(ev, video ? kOVideo : kOStill);
  // Of the 121 references, 42 dark ones still give 0, 48 give 128 and 54 give full weight.
  const int32_t u = dark <= 41 ? 0 : (dark <= 54 ? 256 * (dark - 42) / 12 : 256);
  const int32_t t = dark ? darkWeight / dark : 0;
  const int32_t mean = m_meanLogY;
  const int32_t w = mean <= 1535 ? 256 : (mean <= 1664 ? 3328 - 2 * mean : 0);
  const int32_t spread = f - e;
  const int32_t v = spread <= 1381 ? 0 : (spread <= 1536 ? 256 * (spread - 1382) / 154 : 256);
  const int32_t fade = FaceFade();
  const int32_t darkPart = Q8(Q8(Q8(Q8(Q8(Q8(m, o), u), t), w), v), fade);

  const int32_t fb = central <= 2687 ? 0 : (central <= 2790 ? -76 * (central - 2688) / 102 : -76);
  static constexpr SPoint kGEv[] = {{1664, 0}, {1792, 256}, {2560, 256}, {2816, 128}};
  const int32_t gb = Interpolate(ev, kGEv);
  const int32_t ab = spread < 768 ? 256 : (spread <= 896 ? 1792 - 2 * spread : 0);
  const int32_t bright = Q8(Q8(Q8(ab, Q8(fb, gb)), fade), EvCompFade());

  const int16_t out = FilterTerm(m_temporal.corrections.macroPatch, darkPart + bright, 20, 20);
  m_macroPatchTerm = out;
  dbg.macroPatch[0] = S16(t);
  dbg.macroPatch[1] = S16(dark);
  dbg.macroPatch[2] = S16(central);
  dbg.macroPatch[3] = out;
  dbg.macroPatch[4] = S16(e);
  dbg.macroPatch[5] = S16(f);
  // Diagram 50 gets no direct term, but m_macroPatchTerm is stored above because
  // patchNightCorrection scales its own term by it.
  return Diagram() == 50 ? 0 : out;
}

int16_t CAlgorithm::darkestMacroPatchCorrection(const SAeEntry* entry) {
  if (!Bound() || entry == nullptr) return 0;
  const int32_t bv = entry->bv;
  int32_t a = 0;
  if (bv < 2433) {
    // Replaces the measurement when the scene is too dim to search. The brightest level keeps its
    // last value, and the zero term still goes through the filter below.
    m_darkestMacroLogY = 4095;
  } else {
    const uint16_t* y = m_psInternalStats->y;
    int32_t darkest = 32767, brightest = -32767;
    for (int i = 0; i <= 5; ++i) {
      for (int j = 0; j <= 4; ++j) {
        // Index 101 is row 6, column 5 of the 16-wide grid; the search covers starts in rows 6 to
        // 11 and columns 5 to 9.
        const int32_t g = MacroLogY(y, 101 + 16 * i + j, 4, 24);
        if (g < darkest) darkest = g;
        if (g > brightest) brightest = g;
      }
    }
    m_darkestMacroLogY = S16(darkest);
    m_brightestMacroLogY = S16(brightest);
    const int32_t e = bv <= 2431 ? 0 : (bv <= 2688 ? bv - 2432 : 256);
    static constexpr SPoint kRtHdr[] = {{972, 179}, {1228, 76}, {1587, 0}};
    static constexpr SPoint kOther[] = {{1024, 153}, {1280, 76}, {1587, 0}};
    const int32_t f = Interpolate(darkest, m_psMeteringProperty->rtHdrMode == 1 ? kRtHdr : kOther);
    const int32_t face = FaceTerm();
    // A negative face term halves the correction at most: -230 gives 128, -115 gives 192 and 0
    // gives 256.
    const int32_t r = face <= -231 ? 128 : (face <= 0 ? 128 + 128 * (face + 230) / 230 : 256);
    // The term is limited to diagram 44, while the patch levels above are stored for every
    // diagram.
    if (Diagram() == 44) a = Q8(r, Q8(e, f));
  }
  const int16_t out = FilterTerm(m_temporal.corrections.darkestPatch, a, 15, 15);
  m_darkestPatchTerm = out;
  m_psDebugInfo->darkestPatchOutput = out;
  return out;
}

// Averages the weights of patches that have a middle luminance and nearly neutral colour, then
// scales by their count, scene brightness, faces and white-balance maxima. Dimmer scenes feed zero
// to the same filter.
int16_t CAlgorithm::cloudyPatchBrightnessCorrection(int16_t sceneBv, int16_t, int16_t offset) {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  int32_t v = 0, n = 0;
  if (sceneBv >= 2561) {
    static constexpr SPoint kLum[] = {{2380, 0}, {2585, 153}, {2816, 153}, {2944, 0}};
    static constexpr SPoint kRg[] = {{-25, 0}, {-12, 256}, {20, 256}, {30, 0}};
    static constexpr SPoint kBg[] = {{-25, 0}, {-12, 256}, {25, 256}, {38, 0}};
    int32_t sum = 0;
    for (int i = 0; i < kPatches; ++i) {
      const int32_t l = m_logY[i] - offset, rg = m_logRG[i], bg = m_logBG[i];
      if (l < 2380 || l > 2944 || rg < -25 || rg > 30 || bg < -25 || bg > 38) continue;
      const int32_t o = Interpolate(l, kLum), m = Interpolate(rg, kRg), b = Interpolate(bg, kBg);
      if (o <= 0 || m <= 0 || b <= 0) continue;
      // Three weights multiply to a Q16 value; only patches worth at least 1 after the division by
      // 256 are counted, so n never includes a zero weight.
      const int32_t g = Fix::ClampProduct(int64_t{o} * (Fix::ClampProduct(int64_t{m} * b) / 256));
      if (g > 255) {
        ++n;
        sum += g / 256;
      }
    }
    if (n > 0 && sum / n > 0) {
      static constexpr SPoint kCount[] = {{38, 0}, {64, 153}, {89, 256}, {115, 307}, {140, 332}, {179, 358}};
      const int32_t k = sceneBv <= 2816 ? sceneBv - 2560 : 256;
      v = Q8(Q8(sum / n, Interpolate(n, kCount)), k);
      dbg.cloudyRaw = S16(v);
      if (v >= 1) {
        static constexpr SPoint kFace[] = {{0, 256}, {76, 102}, {256, 0}};
        const int32_t g = Interpolate(FilteredFirstFaceTerm(), kFace);
        const int32_t xb = m_maxWBG, xr = m_maxWRG;
        // The blue weight can cancel the term, reaching 0 at 128, whereas the red one bottoms out
        // at 76.
        const int32_t fb = xb <= 75 ? 256 : (xb <= 128 ? 256 - 256 * (xb - 76) / 52 : 0);
        const int32_t fr = xr <= 127 ? 256 : (xr <= 307 ? 256 - 180 * (xr - 128) / 179 : 76);
        v = Q8(Q8(Q8(v, g), fb), fr);
      }
    } else {
      dbg.cloudyRaw = 0;
    }
  } else {
    dbg.cloudyRaw = 0;
  }
  const int16_t out = FilterTerm(m_temporal.corrections.cloudy, v, 25, 25);
  dbg.cloudyOutput = out;
  dbg.patchTerms[5] = S16(n);
  return out;
}

// Must run before patchMidBrightnessCorrection in a frame, which reads the brightest level stored
// here. The result is returned unfiltered.
int16_t CAlgorithm::VideodarkestMacroPatchCorrection(const SAeEntry*) {
  if (!Bound()) return 0;
  const uint16_t* y = m_psInternalStats->y;
  int32_t c = 32767, b = -32767;
  for (int i = 0; i <= 7; ++i) {
    for (int j = 0; j <= 6; ++j) {
      const int32_t g = MacroLogY(y, 100 + 16 * i + j, 4, 24);
      if (g < c) c = g;
      if (g > b) b = g;
    }
  }
  m_videoDarkestMacroLogY = S16(c);
  m_videoBrightestMacroLogY = S16(b);
  const int32_t ev = CurrentEv();
  const int32_t d = ev <= 2175 ? 0 : (ev <= 2560 ? 256 * (ev - 2176) / 384 : 256);
  static constexpr SPoint kDark[] = {{1075, 102}, {1331, 76}, {1587, 0}};
  const int32_t e = Interpolate(c, kDark);
  const int32_t face = FaceTerm();
  const int32_t h = face <= -154 ? 128 : (face <= 0 ? 128 + 128 * (face + 153) / 153 : 256);
  // A bright patch weakens the dark correction: 2892 keeps 256, 2956 gives 192 and 3020 or more
  // gives 128.
  const int32_t l = b <= 2891 ? 256 : (b <= 3020 ? 3148 - b : 128);
  const int16_t r = S16(Q8(l, Q8(Q8(e, d), h)));
  m_videoDarkestPatchTerm = r;
  m_psDebugInfo->darkestPatchOutput = r;
  return r;
}

int16_t CAlgorithm::patchMidBrightnessCorrection(const SAeEntry*, int16_t) {
  if (!Bound()) return 0;
  const int32_t ev = CurrentEv();
  // Rises from 64 at EV 2176 through 70 at 2432 to 76 at 2688, and the clamp holds it there.
  const int32_t base = Clamp(64 + 12 * (ev - 2176) / 512, 64, 76);
  static constexpr SPoint kBright[] = {{1612, 0}, {1920, 256}, {2816, 256}, {2995, 51}};
  const int32_t d = Interpolate(m_videoBrightestMacroLogY, kBright);
  const int32_t mean = m_meanLogY;
  const int32_t e = mean <= 1663 ? 0 : (mean <= 1996 ? 256 * (mean - 1664) / 332 : 256);
  const int16_t r = S16(Q8(Q8(base, d), e));
  m_psDebugInfo->midBrightness = r;
  return r;
}

}  // namespace QvAe
