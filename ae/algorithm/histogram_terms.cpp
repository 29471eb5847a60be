// Histogram terms of the centre metering: the histogram term brightens a
// frame whose patch highlights stay below the target, the stretching term
// brightens one whose pixel highlights stay low; both are held back for
// coloured scenes and colour charts. The histogram term also refreshes the
// colour-chart data and the backlit-face flag of the state.
#include "corrections.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// Colour-chart offset: the part of a brightening a colour chart (a colourful
// centre in an even ring at indoor EVs) takes back.
int32_t ChartOffset(const CAlgorithm& a) {
  // The larger of the two deviations decides, so unevenness in one colour ratio alone is enough to
  // shrink the offset.
  const int32_t dev = a.m_class6DevRG > a.m_class6DevBG ? a.m_class6DevRG : a.m_class6DevBG;
  static constexpr SPoint kDev[] = {{17, 256}, {38, 51}, {51, 0}};
  static constexpr SPoint kEv[] = {{1792, 0}, {1868, 256}, {2124, 256}, {2201, 0}};
  static constexpr SPoint kRg[] = {{64, 0}, {89, 128}, {102, 256}, {179, 256}, {256, 0}};
  static constexpr SPoint kN[] = {{0, 0}, {128, 51}, {256, 102}};
  const int32_t f1 = Interpolate(dev, kDev);
  const int32_t f2 = Interpolate(CurrentEv(), kEv);
  const int32_t f3 = Interpolate(a.m_centreLogRG - a.m_class6LogRG, kRg);
  const int32_t k = Q8(Q8(f2, f1), f3);
  // The three factors multiply, so a single zero cancels the offset. A product of 128 gives 51,
  // and 256 or more gives the ceiling of 102.
  return k < 0 ? 0 : (k > 256 ? 102 : Interpolate(k, kN));
}

}  // namespace

// Multiplies an EV factor by a curve of the highlight excess, then takes off colour and chart
// reductions. The return value is this frame's unfiltered term with its sign turned; the filtered
// one goes only to the state words.
int16_t CAlgorithm::GetDeltaEvHistogram(const SAeEntry*, int16_t target, int16_t d) {
  if (!Bound()) return 0;
  const int32_t ev = CurrentEv();
  const bool awb = AwbModeSet();
  int32_t l;
  if (!awb) {
    static constexpr SPoint kU[] = {{814, 0}, {1070, 256}, {3169, 256}, {3425, 128}};
    l = Q8(Interpolate(ev, kU), EvCompFade());
  } else {
    static constexpr SPoint kAwb[] = {{1070, 294}, {1326, 230}, {1582, 204}, {1838, 179}, {2094, 140}};
    l = Interpolate(ev, kAwb);
  }
  // Only an excess over target plus d counts: a percentile at or below that sum reads the curve at
  // 0. The upper bound keeps x within int16_t.
  const int32_t x = Clamp(m_patchHighPercentile - target - d, 0, 32767);
  const SS16Table* t = m_psAlgorithmConfig ? &m_psAlgorithmConfig->tables[9] : nullptr;
  const int16_t* curve = t ? ConfigTable(*t, 2) : nullptr;
  int32_t h = curve ? Curve::InterpolatePairs(x, curve, t->count) : 0;
  if (h > 0 && !awb) {
    const int32_t c = m_colourTerm;
    // Fades the term out as the colour term falls from -25 to -51; -38, for example, gives 256 *
    // 13 / 26 = 128, which is half. With the AWB mode set, this and the next reduction are
    // skipped.
    h = Q8(h, c < -51 ? 0 : (c <= -25 ? 256 * (c + 51) / 26 : 256));
    if (h > 0) {
      static constexpr SPoint kR[] = {{51, 25}, {102, 30}, {153, 38}, {179, 51}, {230, 51}, {256, 25}, {281, 0}};
      static constexpr SPoint kB[] = {{-76, 0}, {-51, 256}, {-25, 256}, {0, 0}};
      // Takes off up to 51, and only where both colour means lie inside their windows, since
      // either factor at 0 cancels the product.
      h -= Q8(Interpolate(m_meanLogRG, kR), Interpolate(m_meanLogBG, kB));
      if (h < 0) h = 0;
    }
  }
  const int32_t p = Q8(l, h);
  int32_t term = 0;
  if (p > 0) {
    const int32_t rest = p - ChartOffset(*this);
    term = rest < 1 ? 0 : Q8(MaxMinFactor(m_maxMinWeight, 103, 153), rest);
  }
  term = dZoomWeightCorrection(S16(term), Zoom());
  SMeteringStateWords& words = Words();
  // The filter is stepped even when the term is 0, so its history follows frames without a
  // histogram contribution too.
  words.filteredHistogram = FilterTerm(m_temporal.subject.histogram, term, 12, 12);
  Values().colorChartData = detectColorChartForAwb();
  words.backlitFace = detectBacklitFaceForAI() ? 1 : 0;
  m_psDebugInfo->histogramExcess = S16(x);
  m_psDebugInfo->spotAverageVideoCleared = S16(term);
  return S16(-term);
}

// Multiplies four factors, with 256 meaning full confidence, so each condition can veto the
// result. The EV factor has two separate windows and is 0 between 1228 and 1920.
int16_t CAlgorithm::detectColorChartForAwb() {
  if (!Bound()) return 0;
  static constexpr SPoint kEv[] = {{819, 0},  {870, 256},  {1177, 256}, {1228, 0},
                                   {1920, 0}, {1971, 256}, {2176, 256}, {2227, 0}};
  static constexpr SPoint kDev[] = {{12, 256}, {25, 51}, {38, 0}};
  static constexpr SPoint kRg[] = {{76, 0}, {89, 204}, {102, 256}, {153, 256}, {166, 128}, {179, 0}};
  const int32_t g = Interpolate(CurrentEv(), kEv);
  const int32_t h = Interpolate(m_class6DevRG > m_class6DevBG ? m_class6DevRG : m_class6DevBG, kDev);
  const int32_t l = Interpolate(m_centreLogRG - m_class6LogRG, kRg);
  // The debug block is an input here, so its histogram levels must be filled in before this call.
  // Level 14720 gives 256 - 640 / 5 = 128.
  const int32_t level = m_psDebugInfo->pixelHistLevels[0];
  const int32_t m = level <= 14079 ? 256 : (level <= 15360 ? 256 + (14080 - level) / 5 : 0);
  const int32_t result = Q8(m, Q8(Q8(g, h), l));
  m_psDebugInfo->colourChart = S16(result);
  return S16(result);
}

bool CAlgorithm::detectBacklitFaceForAI() {
  if (!Bound()) return false;
  const int32_t ev = CurrentEv();
  const int32_t y = ev < 1536 ? 0 : (ev <= 1792 ? ev - 1536 : 256);
  const int32_t f = FaceTerm();
  // The added 267 rounds up, so a face term of -1 already gives 1 while 0 stays 0. At EV above
  // 1792, any negative face term therefore raises the flag.
  const int32_t z = f <= -268 ? 256 : (f <= 0 ? (256 * -f + 267) / 268 : 0);
  return Q8(y, z) > 0;
}

// Builds a mostly negative term from the gap between the pixel highlights and log level 1736,
// scales it down by scene factors, filters it and returns the filter's output.
int16_t CAlgorithm::HistogramStretchingPass(const SAeEntry*) {
  if (!Bound()) return 0;
  const SMeteringProperty& mp = *m_psMeteringProperty;
  const int32_t ev = CurrentEv();
  const int32_t p98 = m_pixelPercentiles.maxRgb[10];
  // The table index is kept at 1 or more, so a very dark percentile never reads entry 0. A larger
  // gap means darker highlights.
  const int32_t a = 1736 - Fix::kLog2Table[p98 < 256 ? 1 : p98 >> 8];

  int32_t b = 0;
  // Both curves are 0 at gaps 0 and 768, so the term does not jump at the edges of this range.
  if (a >= 0 && a <= 768) {
    if (mp.rtHdrThisFrame == 1 || mp.meteringMode == kMeteringVideo) {
      static constexpr SPoint k[] = {{0, 0}, {51, -12}, {76, -12}, {102, 0}, {204, -51}, {640, -51}, {768, 0}};
      b = Interpolate(a, k);
    } else {
      static constexpr SPoint k[] = {{0, 0}, {51, -12}, {76, -12}, {102, -25}, {204, -76}, {640, -76}, {768, 0}};
      b = Interpolate(a, k);
    }
  }
  const int32_t dEv = ev < 896 ? 0 : (ev <= 1024 ? 2 * ev - 1792 : 256);
  const int32_t face = FaceTerm();
  // Ramps from 256 at 76 to 76 at 179, so a strong face term weakens the stretching but does not
  // remove it.
  const int32_t f = face < 76 ? 256 : (face <= 179 ? 256 - 180 * (face - 76) / 103 : 76);
  int32_t g = 256;
  const int32_t touch = TouchTerm();
  if (mp.hdrAutoThisFrame == 1 && mp.hdrAutoState[1] == 0 && touch > 152)
    g = touch <= 332 ? 256 - 205 * (touch - 153) / 179 : 51;
  static constexpr SPoint kT[] = {{89, 256}, {128, 89}, {230, 0}};
  const int32_t t = Interpolate(m_meanLogRG, kT);
  const int32_t bg = m_meanLogBG;
  const int32_t v = bg < 102 ? 256 : (bg <= 130 ? 256 - 205 * (bg - 102) / 28 : 51);
  const int32_t wbg = m_maxWBG;
  const int32_t A = wbg <= 119 ? 256 : (wbg <= 240 ? 256 - 180 * (wbg - 120) / 120 : 76);

  const int32_t X = dZoomWeightCorrection(S16(Q8(dEv, b)), Zoom());
  int32_t N = Q8(Q8(Q8(Q8(X, f), g), ColourTermFactor(m_colourTerm)), t);
  // D carries two more blue-ratio reductions than N. N goes unchanged to the neutral filter, while
  // D feeds the main term.
  const int32_t D = Q8(Q8(N, v), A);
  int32_t Y = 0;
  if (D != 0) {
    const int32_t E = a < 102 ? 0 : (a <= 204 ? (1224 - 12 * a) / 102 : -12);
    const int32_t r = ev < 2432 ? 0 : (ev <= 2688 ? ev - 2432 : 256);
    static constexpr SPoint kG[] = {{-64, 25}, {-33, 51}, {-20, 256}};
    // Y is zero or negative, so subtracting it from D weakens the stretching: D = -51 and Y = -12
    // leave -39. If the difference turns positive, it is cut to 0 below.
    Y = Q8(Q8(E, r), Interpolate(m_colourTerm, kG));
  }
  int32_t S = 0;
  if (!AwbModeSet()) {
    const int32_t z = Q8(D - Y < 0 ? D - Y : 0, EvCompFade());
    // The chart offset is added only to a nonzero term, so a chart alone cannot create one.
    const int32_t O = z != 0 ? z + ChartOffset(*this) : 0;
    if (O != 0) {
      const int32_t mpt = m_macroPatchTerm;
      // A macro patch term of -102 gives 256 * 51 / 102 = 128, halving the term.
      const int32_t q = mpt <= -154 ? 0 : (mpt <= -51 ? 256 * (mpt + 153) / 102 : 256);
      const int32_t R = Q8(q, O);
      if (R != 0) S = Q8(MaxMinFactor(m_maxMinWeight, 77, 179), R);
    }
  } else {
    // With the AWB mode set, S also stays 0, so both filters receive zero input but are still
    // stepped.
    N = 0;
  }

  auto& filters = m_temporal.subject;
  FilterTerm(filters.stretching, S, 12, 12);
  FilterTerm(filters.stretchingNeutral, N, 12, 12);
  // Recorded before the flash handling, so on the frame that restores the saved filter this can
  // differ from the returned value.
  m_psDebugInfo->stretchingOutput = filters.stretching.prev;
  // A flash capture freezes the term at its pre-flash value; what the
  // flash frames did to the filter is undone when the flash ends.
  const int32_t flash = Values().flashState;
  // An idle frame either restores the saved filter once after a flash, overwriting the step just
  // taken, or saves the current one. Other flash states below 3 touch neither the copy nor the
  // hold flag.
  if (flash == kFlashIdle) {
    if (m_stretchingHold) filters.stretching = m_stretchingSaved;
    else m_stretchingSaved = filters.stretching;
    m_stretchingHold = 0;
  } else if (flash >= 3) {
    m_stretchingHold = 1;
  }
  return filters.stretching.prev;
}

}  // namespace QvAe
