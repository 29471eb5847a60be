// HDR auto: the term that darkens the frame by up to a fifth of an EV when
// the highlights of the max(R,G,B) histogram sit above a reference, so that
// the HDR merge keeps them; and the per-frame HDR work it drives: the
// dynamic-range-compression strength, low contrast and face tone, the MF-HDR
// and LL-HDR decisions and the HDR-off and night flags.
#include "hdr_common.h"

namespace QvAe {

using namespace Algorithm;

namespace {

constexpr int32_t kStrongestDrc = -1024;

// Log of a level's effective bin: the bin plus 127 times the clipped share.
int32_t EffectiveLog(int32_t level, int32_t topComplement) {
  const int32_t bin = level < 256 ? 1 : level >> 8;
  const int32_t y = bin + 127 - topComplement;
  return Fix::Log2(static_cast<uint32_t>(y < 1 ? 1 : y));
}

// Score of the effective 95 % level over the reference.
int32_t HighlightScore(int32_t u, bool nightDiagram) {
  static constexpr SPoint kOther[] = {{-64, 0}, {0, 38}, {38, 51}};
  static constexpr SPoint kNight[] = {{-30, 0}, {12, 38}, {38, 51}};
  return nightDiagram ? Interpolate(u, kNight) : Interpolate(u, kOther);
}

// The highlight part P of the term: score, EV, mid-tone and highlight-spread
// factors.
int32_t HighlightPart(int32_t m, int32_t ev, int32_t p50, int32_t spread) {
  static constexpr SPoint kEv[] = {{325, 0}, {601, 115}, {870, 153}, {1792, 230}, {1930, 243}, {2442, 256}};
  const int32_t b = p50 < 512 ? 179 : (p50 <= 2048 ? 179 + 77 * (p50 - 512) / 1536 : 256);
  static constexpr SPoint kSpread[] = {{12800, 256}, {15360, 204}, {20480, 153}};
  return Q8(Interpolate(spread, kSpread), Q8(b, Q8(m, Interpolate(ev, kEv))));
}

// Face factor outside video: a too dark face halves the term.
int32_t FaceHalving(int32_t f) { return f <= -231 ? 128 : (f <= 0 ? 128 + 128 * (f + 230) / 230 : 256); }

bool NightDiagram(int32_t d) { return d == 48 || d == 40; }
bool PanoramaDiagram(int32_t d) { return d == 37 || d == 45; }

}  // namespace

int16_t CAlgorithm::GetDeltaEvRgbHistHdrAuto(const SAeEntry* entry, int16_t, int16_t d) {
  if (!Bound()) return 0;
  const SMeteringProperty& mp = *m_psMeteringProperty;
  SStateValues& v = Values();
  SLiveValues& lv = m_psState->m_live;
  SHdrStateWords& w = HdrWords();
  const int32_t ev = CurrentEv(), diagram = Diagram();
  const bool video = VideoOn();
  const bool hdrOn = mp.hdrAutoThisFrame != 0 && mp.hdrAutoState[1] == 0;

  // 1-3. Reference (lowered under a darkening touch term) and the score.
  int32_t r0 = 1719;
  if (hdrOn) {
    const int32_t t = TouchTerm();
    r0 -= t <= -251 ? 46 : (t <= -128 ? 46 - 46 * (t + 250) / 122 : 0);
  }
  const int32_t T = m_topComplementRGB;
  const int32_t u = EffectiveLog(MaxRgbLevel(*this, kP95), T) - d - r0;
  const bool night = NightDiagram(diagram);
  int32_t m = HighlightScore(u, night);
  if (video && diagram != 44 && !night) {
    const int32_t u94 = EffectiveLog(MaxRgbLevel(*this, kP94), T) - d - r0;
    const int32_t u96 = EffectiveLog(MaxRgbLevel(*this, kP96), T) - d - r0;
    m = (m + HighlightScore(u94, false) + HighlightScore(u96, false)) / 3;
  }
  // 4-7. Highlight part, face and video factors.
  const int32_t p = HighlightPart(m, ev, MaxRgbLevel(*this, kP50),
                                  MaxRgbLevel(*this, kP95) - MaxRgbLevel(*this, kP92));
  const int32_t f = FaceTerm();
  int32_t c, rest;
  if (video) {
    const int32_t a = f <= -205 ? 92 : (f <= 0 ? 92 + 164 * (f + 204) / 204 : 256);
    const int32_t e = v.lastRemainingError;
    const int32_t s1 = e <= 127 ? 256 : (e <= 256 ? 384 - e : 128);
    const int32_t y = m_measuredLogY;
    const int32_t s2 = y < 2944 ? 256 : (y <= 3020 ? 256 + 256 * (y - 2944) / 76 : 512);
    const int32_t s = Q8(s1, s2) < 256 ? Q8(s1, s2) : 256;
    c = Q8(s, Q8(a, p));
    rest = 0;
  } else {
    c = Q8(p, FaceHalving(f));
    rest = p - c;
  }
  // 8. Compensation fade, then the darkest-patch or backlit factor.
  int32_t r = Q8(c, EvCompFade());
  if (r != 0 && m_psExposureProperty->video == 0) {
    static constexpr SPoint kDark[] = {{25, 256}, {102, 128}, {204, 76}};
    r = Q8(r, Interpolate(m_darkestPatchTerm, kDark));
  } else if (r != 0 && video) {
    static constexpr SPoint kBacklit[] = {{0, 256}, {51, 179}, {179, 76}};
    r = Q8(r, Interpolate(m_psDebugInfo->backlitTerm, kBacklit));
  }
  // 9. Filter, frozen during a flash capture.
  SFilterPair& pair = m_temporal.hdr.hdrAuto;
  if (video) FilterTerm(pair, r, 64, 12);
  else FilterTerm(pair, r, 25, 25);
  FlashHoldFilter(pair, m_hdrAutoSaved, m_hdrAutoHold);

  // 10. Dynamic-range compression.
  if (video && !night && mp.hdrAutoState[2] != 1) drcStrCalculationForVideo();
  else drcStrCalculation();

  // 11. Low contrast and face tone of cloudy still scenes.
  if (m_psExposureProperty->video == 0 && QvAeFlash_GetState() == kFlashIdle &&
      (diagram == 32 || diagram == 43)) {
    v.lowContrast = static_cast<uint16_t>(detectLowContrastForCloudy());
    calculatefacetoneweight(S16(rest), S16(MaxRgbLevel(*this, kP10)), 64);
  } else {
    m_lowContrast = 0;
    v.lowContrast = 0;
    m_faceToneWeight = 0;
    v.faceToneWeight = 0;
    w.faceToneHeld = 0;
  }

  // 12. MF-HDR and LL-HDR decisions.
  if (hdrOn && !video) {
    getMFHdrRatio(S16(ev), S16(MaxRgbLevel(*this, kP20)), S16(MaxRgbLevel(*this, kP50)),
                  S16(MaxRgbLevel(*this, kP95)), S16(MaxRgbLevel(*this, kP98)));
    if (diagram == 44) getLLHdrRatioForLiveBokeh();
    else if (entry != nullptr && entry->aiSceneId == 14) getLLHdrRatioForNightView();
    else getLLHdrRatio();
  } else {
    lv.mfHdr = 0;
    v.realLlHdr = 0;
    v.llHdrEvComp = v.llHdrBaseEvComp = 0;
    v.mfHdrPlusEvComp = v.mfHdrMinusEvComp = v.mfHdrBaseEvComp = 0;
  }

  // 13. The user's HDR mode: off reports the dark patches and the backlit
  // indication, on turns the seamless HDR on above EV 2611.
  if (v.hdrModeUi == 0) {
    w.backlitAtHdrOff = indicationForBacklit_atHDROff() ? 1 : 0;
  } else if (v.hdrModeUi == 1 && ev > 2611 && lv.mfHdr == 0) {
    v.seamlessHdr = 1;
    lv.mfHdr = 1;
    v.mfHdrPlusEvComp = 128;
    v.mfHdrMinusEvComp = static_cast<uint16_t>(-204);
    v.mfHdrBaseEvComp = 0;
  }
  // 14. Night saturation.
  if (diagram == 50) IsSaturatedCheckForNightMode();
  else w.nightSaturated = 0;

  m_psDebugInfo->hdrModeUi = v.hdrModeUi;
  m_psDebugInfo->hdrAutoP10 = S16(MaxRgbLevel(*this, kP10));
  m_psDebugInfo->hdrAutoP20 = S16(MaxRgbLevel(*this, kP20));
  m_psDebugInfo->hdrAutoP50 = S16(MaxRgbLevel(*this, kP50));
  m_psDebugInfo->hdrAutoP92 = S16(MaxRgbLevel(*this, kP92));
  m_psDebugInfo->hdrAutoP95 = S16(MaxRgbLevel(*this, kP95));
  m_psDebugInfo->hdrAutoExcess = S16(u);
  m_psDebugInfo->hdrAutoTerm = S16(pair.prev);
  m_psDebugInfo->hdrLongOffset = S16(lv.longOffset);
  return pair.prev;
}

namespace {

// Still strength sum: little compression for bright low levels, more for
// many dark patches.
int32_t StillDrcSum(const CAlgorithm& a, int32_t c5, int32_t c17) {
  const SPixelPercentiles& q = a.m_pixelPercentiles;
  const int32_t m10 = MaxOfRgb(q.p10), m20 = MaxOfRgb(q.p20), m50 = MaxOfRgb(q.p50);
  const int32_t a10 = m10 < 256 ? 128 : (m10 <= 2304 ? 128 - 128 * (m10 - 256) / 2048 : 0);
  const int32_t a20 = m20 < 256 ? 128 : (m20 <= 3072 ? 128 + (32768 - 128 * m20) / 2816 : 0);
  const int32_t a50 = m50 < 768 ? 128 : (m50 <= 3840 ? 128 + (98304 - 128 * m50) / 3072 : 0);
  const int32_t b5 = c5 < 10 ? 0 : (c5 <= 100 ? (128 * c5 - 1280) / 90 : 128);
  const int32_t b17 = c17 < 10 ? 0 : (c17 <= 150 ? (128 * c17 - 1280) / 140 : 128);
  return a10 + a20 + a50 + b5 + b17;
}

// Video strength sum: the low and mid levels, the dark patches and the
// clipped highlights.
int32_t VideoDrcSum(const CAlgorithm& a, int32_t c5, int32_t c17) {
  const SPixelPercentiles& q = a.m_pixelPercentiles;
  static constexpr SPoint kF10[] = {{512, 256}, {768, 179}, {1536, 128}, {2048, 0}};
  static constexpr SPoint kF20[] = {{768, 256}, {1536, 153}, {2304, 0}};
  static constexpr SPoint kA2[] = {{1792, 256}, {2560, 179}, {3584, 76}, {4352, 0}};
  static constexpr SPoint kG5[] = {{30, 0}, {56, 179}, {71, 256}};
  static constexpr SPoint kG17[] = {{71, 0}, {107, 179}, {128, 256}};
  const int32_t a1 = (Interpolate(MaxOfRgb(q.p10), kF10) + Interpolate(MaxOfRgb(q.p20), kF20)) / 2;
  const int32_t a2 = Interpolate(MaxOfRgb(q.p50), kA2);
  const int32_t g5 = Interpolate(c5, kG5), g17 = Interpolate(c17, kG17);
  const int32_t a3 = g5 > g17 ? g5 : g17;
  const int32_t p95 = MaxRgbLevel(a, kP95), p98 = MaxRgbLevel(a, kP98);
  const int32_t h95 = p95 < 28160 ? 0 : (p95 <= 30720 ? 256 * (p95 - 28160) / 2560 : 256);
  const int32_t h98 = p98 < 30208 ? 0 : (p98 <= 31744 ? 256 * (p98 - 30208) / 1536 : 256);
  const int32_t x = ClippedShare(a);
  const int32_t j = x < 98 ? 0 : (x <= 196 ? 256 * (x - 98) / 98 : 256);
  const int32_t a4 = (h95 + h98) / 2 > j ? (h95 + h98) / 2 : j;
  return a1 + a2 + a3 + a4;
}

// The frame both DRC forms share: the diagram-4 zero, the face and panorama
// limits, the blend toward the strength held at the capture, the dead-band
// filter with its flash hold and the outputs.
void FinishDrc(CAlgorithm& a, int32_t s, bool faceLimit) {
  const int32_t diagram = Diagram();
  const int32_t lvNow = CurrentBv();
  SHdrStateWords& w = HdrWords();
  int32_t gain = 25;
  if (diagram == 4) {
    s = 0;
  } else {
    const SAeEntry* e = CurrentEntry();
    if (faceLimit && !VideoOn() && e != nullptr && e->face1.valid == 1) {
      const int32_t lim = Utility::LinearInterpolationVar(S16(lvNow), 2048, kStrongestDrc, 2304, -594);
      s = s > lim ? s : lim;
      s = s < 0 ? s : 0;
    }
    if (PanoramaDiagram(diagram)) {
      // Panorama: compression only in bright scenes, at most a quarter of
      // the strongest.
      const int32_t l = lvNow < 256 ? 0 : (lvNow <= 640 ? -256 * (lvNow - 256) / 384 : -256);
      s = s > l ? s : l;
      gain = 12;
    } else if (m_psExposureProperty->evCompTableFlag == 1 && !VideoOn()) {
      if (CaptureCode() == kNoCapture) {
        w.drcHeld = 0;
      } else {
        static constexpr SPoint kNear[] = {{-204, 0}, {-128, 256}, {128, 256}, {204, 0}};
        const int32_t diff = s - w.drcHeld;
        const int32_t k = diff < -204 || diff > 204 ? 0 : Interpolate(diff, kNear);
        s = Q8(256 - k, s) + Q8(k, w.drcHeld);
      }
    }
  }
  SFilterPair& pair = a.m_temporal.hdr.drc;
  DeadBandFilter(pair, s, gain, 20);
  FlashHoldFilter(pair, a.m_drcSaved, a.m_drcHold);
  a.m_drcStrength = pair.prev;
  m_psState->m_live.longOffset = m_psMeteringProperty->hdrAutoThisFrame != 0 ? pair.prev : 0;
  w.drcCapture = pair.prev;
}

// Strength from a sum: none for a negative sum, the strongest at the cap.
int32_t StrengthOf(int32_t sum, int32_t cap) {
  if (sum < 0) return 0;
  if (sum > cap) return kStrongestDrc;
  return Clamp(kStrongestDrc * sum / cap, kStrongestDrc, 0);
}

void WriteDarkCounts(int32_t c5, int32_t c17) {
  m_psDebugInfo->drcStrength = S16(c5);
  m_psDebugInfo->darkPatches17 = S16(c17);
}

}  // namespace

void CAlgorithm::drcStrCalculation() {
  if (!Bound()) return;
  const int32_t c5 = DarkCount(*this, 4), c17 = DarkCount(*this, 16);
  WriteDarkCounts(c5, c17);
  FinishDrc(*this, Diagram() == 4 ? 0 : StrengthOf(StillDrcSum(*this, c5, c17), 640), true);
}

void CAlgorithm::drcStrCalculationForVideo() {
  if (!Bound()) return;
  const int32_t c5 = DarkCount(*this, 4), c17 = DarkCount(*this, 16);
  WriteDarkCounts(c5, c17);
  const int32_t sum = VideoDrcSum(*this, c5, c17);
  FinishDrc(*this, sum < 0 ? 0 : -(sum < 1024 ? sum : 1024), false);
}

int16_t CAlgorithm::detectLowContrastForCloudy() {
  if (!Bound()) return 0;
  static constexpr SPoint kLv[] = {{2688, 0}, {2944, 128}, {3072, 179}, {3200, 256}};
  static constexpr SPoint kTop[] = {{121, 0}, {123, 179}, {125, 256}};
  static constexpr SPoint kCloudy[] = {{12, 0}, {38, 128}, {76, 204}, {102, 256}};
  const int32_t wrg = m_maxWRG, wbg = m_maxWBG;
  const int32_t e4 = wrg < 128 ? 256 : (wrg <= 204 ? 256 - 256 * (wrg - 128) / 76 : 0);
  const int32_t e5 = wbg < 51 ? 256 : (wbg <= 89 ? 256 - 256 * (wbg - 51) / 38 : 0);
  const int32_t q = Q8(Q8(Q8(Q8(Interpolate(m_topComplementRGB, kTop), Interpolate(CurrentBv(), kLv)),
                             Interpolate(m_psDebugInfo->cloudyOutput, kCloudy)),
                          e4),
                       e5);
  m_lowContrast = DeadBandFilter(m_temporal.hdr.lowContrast, q, 25, 20);
  m_psDebugInfo->lowContrast = S16(m_lowContrast);
  return m_lowContrast;
}

void CAlgorithm::calculatefacetoneweight(int16_t rest, int16_t level10, int16_t range) {
  if (!Bound()) return;
  static constexpr SPoint kEv[] = {{1280, 0}, {1792, 204}, {1930, 256}};
  static constexpr SPoint kFace[] = {{-998, 256}, {-742, 102}, {-665, 64}, {-537, 51},
                                     {-460, 38},  {-153, 10},  {0, 0}};
  static constexpr SPoint kLevel[] = {{256, 256}, {1024, 230}, {1280, 204}, {1536, 153}, {2048, 0}};
  const int32_t face = BlendedFaceTerm();
  const int32_t f2 = rest < 0 ? 0 : (rest > range ? 256 : (range > 0 ? rest * 256 / range : 256));
  const int32_t n = level10 < 256 ? 1 : level10 >> 8;
  const int32_t f4 = n <= 1 ? 256 : (n > 256 ? 0 : Interpolate(Fix::Log2(static_cast<uint32_t>(n)), kLevel));
  const int32_t lc = m_lowContrast;
  const int32_t f5 = lc < 0 ? 256 : (lc <= 128 ? 256 - 2 * lc : 0);
  const int32_t wgt = Q8(Q8(Q8(Q8(f2, Interpolate(CurrentEv(), kEv)), Interpolate(face, kFace)), f4), f5);
  const int32_t out = FilterTerm(m_temporal.hdr.faceTone, wgt, 25, 20);
  int32_t t = 0;
  if (m_psExposureProperty->video == 0 && QvAeFlash_GetState() == kFlashIdle) {
    t = out;
    if (t < 12 && face < -25) t = 10;
    else if (t < 10) t = 0;
  }
  SHdrStateWords& w = HdrWords();
  if (CaptureCode() == kNoCapture) {
    w.faceToneHeld = 0;
  } else if (w.faceToneHeld != 0 && t - w.faceToneHeld < 25 && w.faceToneHeld - t < 25) {
    t = w.faceToneHeld;
  }
  m_faceToneWeight = S16(t);
  Values().faceToneWeight = static_cast<uint16_t>(t);
  m_psDebugInfo->faceToneWeight = S16(t);
}

int16_t CAlgorithm::GetPanoramaDrcStr(int16_t d) {
  if (!Bound()) return 0;
  // The panorama keeps its own smoothed strength from the highlights over
  // the reference; the compression itself is the still form's.
  const int32_t u = EffectiveLog(MaxRgbLevel(*this, kP95), m_topComplementRGB) - d - 1719;
  const int32_t p = HighlightPart(HighlightScore(u, false), CurrentEv(), MaxRgbLevel(*this, kP50),
                                  MaxRgbLevel(*this, kP95) - MaxRgbLevel(*this, kP92));
  const int32_t v = Q8(p, FaceHalving(FaceTerm()));
  if (VideoOn()) FilterTerm(m_temporal.hdr.panorama, v, 15, 12);
  else FilterTerm(m_temporal.hdr.panorama, v, 12, 20);
  m_panoramaDrc = m_temporal.hdr.panorama.prev;
  drcStrCalculation();
  return m_panoramaDrc;
}

int16_t CAlgorithm::detectSGColorChart() {
  if (!Bound()) return 256;
  // Three-patch means of the colour ratios against the windows of a colour
  // chart's patches; a match of all ten removes the chart weight.
  struct SWindow {
    int16_t patch[3];
    bool blueGreen;
    SPoint points[4];
  };
  static constexpr SWindow kWindows[] = {
      {{112, 113, 114}, false, {{1, 0}, {3, 256}, {18, 256}, {20, 0}}},
      {{112, 113, 114}, true, {{-25, 0}, {-12, 256}, {5, 256}, {25, 0}}},
      {{77, 93, 94}, false, {{217, 0}, {230, 256}, {320, 256}, {345, 0}}},
      {{77, 93, 94}, true, {{-56, 0}, {-51, 256}, {-33, 256}, {-28, 0}}},
      {{135, 136, 137}, false, {{51, 0}, {58, 256}, {71, 256}, {76, 0}}},
      {{135, 136, 137}, true, {{-76, 0}, {-71, 256}, {-40, 256}, {-35, 0}}},
      {{173, 174, 190}, false, {{43, 0}, {51, 256}, {97, 256}, {102, 0}}},
      {{173, 174, 190}, true, {{-217, 0}, {-204, 256}, {-115, 256}, {-102, 0}}},
      {{215, 216, 217}, false, {{-217, 0}, {-204, 256}, {-153, 256}, {-140, 0}}},
      {{215, 216, 217}, true, {{-217, 0}, {-204, 256}, {-140, 256}, {-128, 0}}},
  };
  int32_t prod = 256;
  for (const SWindow& w : kWindows) {
    const int16_t* plane = w.blueGreen ? m_logBG : m_logRG;
    const int32_t mean = (plane[w.patch[0]] + plane[w.patch[1]] + plane[w.patch[2]]) / 3;
    const int32_t k = mean < w.points[0].x || mean > w.points[3].x ? 0 : Interpolate(mean, w.points);
    prod = Q8(prod, k);
  }
  const int32_t r = prod > 256 ? 0 : (prod < 0 ? 256 : 256 - prod);
  m_psDebugInfo->colourChartPattern = S16(r);
  return S16(r);
}

}  // namespace QvAe
