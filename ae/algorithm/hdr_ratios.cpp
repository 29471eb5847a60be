// MF-HDR and LL-HDR decisions of the HDR-auto frames: whether the next
// capture merges bracketed frames for dynamic range (MF-HDR) or frames for
// noise (LL-HDR), with which EV offsets, with hysteresis from frame to frame
// and the values held at the last capture event.
#include <algorithm>

#include "hdr_common.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// EV offsets here count 256 steps to one EV, so the MF-HDR pair starts at +1 EV and -2 EV, 768
// steps apart.
constexpr int16_t kMfHdrPlus = 256, kMfHdrMinus = -512;
constexpr int16_t kLlHdrGap = 768, kLlHdrGapDepth = 512;

// Dark border strips of the patch grid: the top rows (1), the bottom rows
// (2), and the left (3) and right (4) columns between them. The base
// compensation looks at the top and bottom strips only.
int32_t StripClass(int i) {
  // Rows are tested before columns, so the corner patches belong to the top or bottom strip. Patch
  // 17 (row 1, column 1) is class 1, while patch 33 (row 2, column 1) is class 3.
  const int row = i / 16, col = i % 16;
  if (row <= 1) return 1;
  if (row >= 14) return 2;
  if (col <= 1) return 3;
  if (col >= 14) return 4;
  return 0;
}

struct SStrip {
  int32_t count, mean, max;
};

// Collects count, mean and maximum of the patch log luminance per strip in one pass. Inner patches
// are class 0 and skipped, so s[0] stays zeroed and the array can be indexed by class directly.
void StripStatistics(const CAlgorithm& a, SStrip (&s)[5]) {
  int32_t sum[5] = {};
  for (SStrip& x : s) x = {0, 0, 0};
  for (int i = 0; i < CAlgorithm::kPatches; ++i) {
    const int k = StripClass(i);
    if (k == 0) continue;
    const int32_t y = a.m_logY[i];
    sum[k] += y;
    // The maximum is seeded from the strip's first patch rather than from 0, so a strip whose
    // values are all negative still reports its own maximum.
    if (s[k].count == 0 || y > s[k].max) s[k].max = y;
    ++s[k].count;
  }
  for (int k = 1; k < 5; ++k) s[k].mean = s[k].count ? sum[k] / s[k].count : 0;
}

// Brightest-patch factor of a strip: a clipped patch in it takes it back.
int32_t StripMaxFactor(int32_t x) { return x < 2048 ? 256 : (x <= 2304 ? 2304 - x : 0); }

// A dark strip scores 256.
int32_t StripScore(const SStrip& s) {
  // An empty strip has mean 0, which the ramp below would read as fully dark and score 256, so it
  // leaves here with 0.
  if (s.count == 0) return 0;
  // The score falls by one per step from 256 at mean 1152 to 0 at 1408. A mean of 1280 gives 128,
  // and a brightest patch of 2176 then halves that to 64.
  const int32_t e = s.mean < 1152 ? 256 : (s.mean <= 1408 ? 1408 - s.mean : 0);
  return Q8(e, StripMaxFactor(s.max));
}

// A dark strip raises the MF-HDR pair by up to 76.
int32_t StripBase(const SStrip& s) {
  if (s.count == 0) return 0;
  // Same ramp as StripScore, scaled to 76 steps: a mean of 1280 gives 76 - 76 * 128 / 256 = 38.
  const int32_t e = s.mean < 1152 ? 76 : (s.mean <= 1408 ? 76 - 76 * (s.mean - 1152) / 256 : 0);
  return Q8(e, StripMaxFactor(s.max));
}

// Dark-count factors of the MF-HDR and LL-HDR bases: 256 from 64 dark patches.
int32_t DarkBaseFactor(int32_t n) {
  static constexpr SPoint k[] = {{40, 0}, {54, 128}, {64, 256}};
  return Interpolate(n, k);
}
// The ramp meets both flat ends: 768 - 1024 / 2 = 256 and 768 - 1536 / 2 = 0. A median of 1280
// gives 128.
int32_t MidToneFactor(int32_t q50) { return q50 < 1024 ? 256 : (q50 <= 1536 ? 768 - q50 / 2 : 0); }

// The diagrams that may take the main MF-HDR branch. Diagram 44 is absent because getMFHdrRatio
// gives it a branch of its own.
bool MfHdrDiagram(int32_t d) { return d == 32 || d == 43 || d == 49 || d == 50 || d == 0; }

// Terms of the MF-HDR weight that differ between the wide and tele sensors
// and the super-wide one.
struct SMfHdrCurves {
  int32_t clipStart, clipSpan;  // S: 0 up to clipStart - 1, 256 at clipStart + clipSpan
  SPoint highlight[3];          // H from the clipped share
  int32_t highlightBelow;
  SPoint midTone[4];            // I from p50
  int32_t lowStart, lowTop;     // W: 256 up to lowStart - 1, lowTop - p20 / 4 to lowStart + 1024
};
// lowTop has to be 256 + lowStart / 4 for W to be continuous: here 384 - 512 / 4 = 256 and 384 -
// 1536 / 4 = 0. Change the two together. highlightBelow likewise repeats the first highlight
// value.
constexpr SMfHdrCurves kWideCurves = {98, 98, {{262, -128}, {327, 0}, {368, 51}}, -128,
                                      {{512, 256}, {1024, 204}, {1536, 153}, {2560, 0}}, 512, 384};
// The mid-tone and low-level curves sit 768 higher than the wide ones and clipping counts from a
// smaller share, so the same levels give this sensor at least as much weight from those terms.
constexpr SMfHdrCurves kSuperWideCurves = {57, 41, {{262, -51}, {327, 0}, {368, 51}}, -51,
                                           {{1280, 256}, {1792, 204}, {2304, 153}, {3328, 0}}, 1280, 576};

// A count of 61 still gives 0 and 92 gives the full 128. In between the division truncates: 76
// gives 128 * 15 / 31 = 61.
int32_t DarkPatchWeight(int32_t x) { return x <= 60 ? 0 : (x <= 92 ? 128 * (x - 61) / 31 : 128); }

// The weight: clipped highlights, a bright 95 % level, dark mid-tones and
// low levels and dark patches each add to it.
int32_t MfHdrWeight(const CAlgorithm& a, const SMfHdrCurves& c, int32_t p20, int32_t p50, int32_t p95,
                    int32_t p98) {
  const int32_t o = ClippedShare(a);
  m_psDebugInfo->videoOptimizerD = S16(o);
  // With the wide curves a clipped share of 147 gives 256 * 49 / 98 = 128, and 196 reaches 256.
  const int32_t s = o < c.clipStart ? 0 : (o <= c.clipStart + c.clipSpan ? 256 * (o - c.clipStart) / c.clipSpan : 256);
  // The 98 % level can add up to 460, more than the 256 of the clipped share. The sum below takes
  // the larger of the two, so the same highlights are not counted twice.
  const int32_t pv = p98 < 30720 ? 0 : (p98 <= 32256 ? 460 * (p98 - 30720) / 1536 : 460);
  const int32_t v = p95 < 29440 ? 0 : (p95 <= 31744 ? (p95 - 29440) / 9 : 256);
  const int32_t h = o < c.highlight[0].x ? c.highlightBelow : Interpolate(o, c.highlight);
  const int32_t i = Interpolate(p50, c.midTone);
  // W reads the 20 % level of the max(R,G,B) table and k that of the pixel percentile record. They
  // are multiplied, so both must be low for the term to count.
  const int32_t w = p20 < c.lowStart ? 256 : (p20 <= c.lowStart + 1024 ? c.lowTop - p20 / 4 : 0);
  static constexpr SPoint kLow[] = {{1024, 256}, {1536, 179}, {2304, 0}};
  const int32_t k = Interpolate(MaxOfRgb(a.m_pixelPercentiles.p20), kLow);
  const int32_t d4 = DarkCount(a, 4);
  const int32_t n = d4 <= 19 ? 0 : (d4 <= 53 ? 256 * (d4 - 20) / 33 : 256);
  // Since v is at least 0, a negative h cannot lower the sum. The total can pass 1024;
  // getMFHdrRatio compresses the part above 512 and clamps the rest.
  return (s > pv ? s : pv) + (v > h ? v : h) + i + Q8(w, k) + DarkPatchWeight(DarkCount(a, 7)) +
         DarkPatchWeight(DarkCount(a, 8)) + n;
}

// Dark-size factor: fewer dark patches weaken a strong MF-HDR value.
int32_t DarkSizeFactor(const CAlgorithm& a) {
  // Each factor starts at base and reaches 256 at lo + width, so base + span must equal 256. With
  // lo 25, base 220, span 36 and width 26, a count of 38 gives 220 + 36 * 13 / 26 = 238.
  auto f = [](int32_t x, int32_t lo, int32_t base, int32_t span, int32_t width) {
    return x < lo ? base : (x < lo + width + 1 ? base + span * (x - lo) / width : 256);
  };
  // The four factors multiply. With every count below its start the product is about 141, so a
  // strong value loses a little under half.
  const int32_t g = Q8(Q8(Q8(f(DarkCount(a, 4), 25, 220, 36, 26), f(DarkCount(a, 5), 25, 222, 34, 26)),
                          f(DarkCount(a, 13), 61, 220, 36, 41)),
                       f(DarkCount(a, 16), 61, 222, 34, 41));
  return Clamp(g, 128, 256);
}

// Moves both offsets by the same raise, which keeps the bracket 768 steps wide: a raise of 76
// gives +332 and -436. The fields are unsigned, so readers must cast back to int16_t to recover
// the sign.
void SetMfHdrPair(SStateValues& v, int32_t raise) {
  v.mfHdrPlusEvComp = static_cast<uint16_t>(kMfHdrPlus + raise);
  v.mfHdrMinusEvComp = static_cast<uint16_t>(kMfHdrMinus + raise);
}

// A used flag: its held copy on the capture event that restores it, else
// set (never cleared here) when the value passes the threshold.
void MarkUsed(int32_t& used, int32_t held, int16_t restoringCode, bool pass) {
  // The restore takes precedence: on the capture event a passing value does not set the flag, and
  // a flag that was clear when held becomes clear again.
  if (CaptureCode() == restoringCode) used = held;
  else if (pass) used = 1;
}

}  // namespace

// Says how far the dark borders justify MF-HDR, from 0 to 256. getMFHdrRatio needs 204 to switch
// on and 128 to stay on. It also updates the used flag, so calling it has a side effect.
int16_t CAlgorithm::getMFHDRCondition() {
  if (!Bound()) return 0;
  SStrip s[5];
  StripStatistics(*this, s);
  // One dark strip is enough, because the highest score wins rather than an average.
  const int32_t r = std::max({StripScore(s[1]), StripScore(s[2]), StripScore(s[3]), StripScore(s[4])});
  const int32_t f = FaceTerm();
  // A dark face takes the score back: a face term of -64 halves it, and -128 or lower removes it.
  const int32_t t = f <= -129 ? 0 : (f <= 0 ? 2 * f + 256 : 256);
  const int32_t u = Q8(t, r);
  SHdrStateWords& w = HdrWords();
  MarkUsed(w.mfHdrUsed, w.mfHdrUsedHeld, kCaptureMfHdr, u > 75);
  return S16(u);
}

// Finds how far to raise the bracket, 0 to 76 steps, as the larger of two sources: many dark
// patches with a low median, or a dark top or bottom strip.
int16_t CAlgorithm::getBaseEvMFHdr() {
  if (!Bound()) return 0;
  SStrip s[5];
  StripStatistics(*this, s);
  // drcStrength holds the count of dark patches over bins 0..4 at this point. The DRC step writes
  // it earlier in the same frame, so it has to run before the MF-HDR decision.
  const int32_t l = Q8(DarkBaseFactor(m_psDebugInfo->drcStrength), MidToneFactor(MaxRgbMedian(*this)));
  static constexpr SPoint kBase[] = {{0, 0}, {204, 51}, {256, 76}};
  const int32_t m = l < 0 ? 0 : (l > 256 ? 76 : Interpolate(l, kBase));
  const int32_t b = std::max({m, StripBase(s[1]), StripBase(s[2])});
  SHdrStateWords& w = HdrWords();
  // The raise tops out at 76, so the flag is set by a full raise and by nothing less.
  MarkUsed(w.mfHdrUsed, w.mfHdrUsedHeld, kCaptureMfHdr, b > 75);
  return S16(b);
}

int16_t CAlgorithm::getMFHdrWeight_SuperWide(int16_t p20, int16_t p50, int16_t p95, int16_t p98) {
  if (!Bound()) return 0;
  // Repeats the gate of the main branch in getMFHdrRatio, so a direct call outside those
  // conditions yields 0 as well.
  if (VideoOn() || !MfHdrDiagram(Diagram()) || Zoom() >= 400) return 0;
  return S16(MfHdrWeight(*this, kSuperWideCurves, p20, p50, p95, p98));
}

// Picks a branch by diagram, turns levels into a strength, and compares it with a higher threshold
// to switch on than to stay on. Capture events then override the decision, and the outputs are
// written last so that they show the overridden state.
void CAlgorithm::getMFHdrRatio(int16_t ev, int16_t p20, int16_t p50, int16_t p95, int16_t p98) {
  if (!Bound()) return;
  SStateValues& v = Values();
  SLiveValues& lv = m_psState->m_live;
  SHdrStateWords& w = HdrWords();
  const int32_t diagram = Diagram();
  // Either force word switches the main branch on whatever the strength; the depth branch ignores
  // both. The second word also keeps LL-HDR off in SetLLHdrControlFactor.
  const bool force = w.mfHdrForce[0] != 0 || w.mfHdrForce[1] != 0;
  int32_t u = 0;
  // A frame that passes on "on" arms the hysteresis. One that passes on "keep" alone leaves it as
  // it was, and a frame that fails both clears it along with the strength.
  auto decide = [&](bool on, bool keep, int32_t strength) {
    if (on || keep) {
      lv.mfHdr = 1;
      if (on) w.mfHdrHysteresis = 1;
      u = strength;
    } else {
      lv.mfHdr = 0;
      w.mfHdrHysteresis = 0;
      u = 0;
    }
  };
  if (m_psExposureProperty->video == 0 && MfHdrDiagram(diagram) && Zoom() < 400) {
    // Main branch: needs a current EV above 2303.
    const int32_t p = ev <= 2303 ? 0 : (ev <= 2432 ? 2 * ev - 4608 : 256);
    int32_t wt = v.sensorNumber == 2 ? getMFHdrWeight_SuperWide(p20, p50, p95, p98)
                                     : MfHdrWeight(*this, kWideCurves, p20, p50, p95, p98);
    // Weight above 512 is compressed by the mid level: a weight of 900 at a level of 2816 becomes
    // 512 + 179 * 388 / 256 = 783.
    if (wt > 512) {
      static constexpr SPoint kMid[] = {{2048, 256}, {2816, 179}, {3840, 76}, {4608, 51}};
      wt = 512 + Q8(Interpolate(MaxOfRgb(m_pixelPercentiles.p50), kMid), wt - 512);
    }
    int32_t val = Q8(Clamp(wt, 0, 1024), p);
    const int32_t g = DarkSizeFactor(*this);
    m_psDebugInfo->mfHdrDarkSize = S16(g);
    // The dark-size factor may weaken a strong value no further than 563, which still passes the
    // threshold of 512. A value of 600 with factor 200 would fall to 468 and is held at 563.
    if (val >= 564) {
      const int32_t scaled = Q8(g, val);
      val = scaled > 563 ? scaled : 563;
    }
    int32_t b = getBaseEvMFHdr();
    // On the MF-HDR capture event the base held from before replaces the new one, so the offsets
    // do not shift under the capture. On other frames the new base becomes the held one.
    if (CaptureCode() == kCaptureMfHdr) b = w.mfHdrBaseHeld;
    else w.mfHdrBaseHeld = S16(b);
    v.mfHdrBaseEvComp = static_cast<uint16_t>(b);
    SetMfHdrPair(v, b > 0 ? b : 0);
    const int32_t c = getMFHDRCondition();
    // Switching on takes a value of 512 and a condition of 204; staying on takes 409 and 128. So
    // 520 with 210 turns it on, 430 with 150 keeps it, and 400 drops it.
    const bool on = (val >= 512 && c >= 204 && w.mfHdrHysteresis == 0) || force;
    decide(on, val >= 409 && c >= 128 && w.mfHdrHysteresis != 0, val);
    m_psDebugInfo->mfHdrValue = S16(val);
    // While exposure is still moving, this frame's decision stands but its memory is dropped, so
    // the next frame must pass the higher thresholds again.
    if (!Converged()) w.mfHdrHysteresis = 0;
  } else if (diagram == 44 && m_psExposureProperty->video == 0 && m_psExposureProperty->evCompTableFlag == 1) {
    // Depth mode: the highlight share above EV 1920.
    const int32_t w2 = ev < 1920 ? 0 : (ev <= 1996 ? 256 * (ev - 1920) / 76 : 256);
    const int32_t s8 = m_pixelPercentiles.top8Share;
    const int32_t m = s8 < 40 ? 0 : (s8 <= 57 ? 256 * (s8 - 40) / 17 : 256);
    // From EV 2560 to 2816 the highlight share gives way to a full 256. At EV 2688 a share factor
    // of 0 already yields 128.
    const int32_t val = Q8(w2, Utility::LinearInterpolationVar(ev, 2560, S16(m), 2816, 256));
    SetMfHdrPair(v, 0);
    v.mfHdrBaseEvComp = 0;
    w.mfHdrBaseHeld = 0;
    const int32_t strength = val * 460 / 256 < 32767 ? val * 460 / 256 : 32767;
    // Here the hysteresis sits inside the first argument: 204 switches on and anything above 152
    // stays on. Each passing frame therefore arms it again.
    decide(val >= 204 || (val > 152 && w.mfHdrHysteresis != 0), false, strength);
    if (!Converged()) w.mfHdrHysteresis = 0;
  } else {
    lv.mfHdr = 0;
    SetMfHdrPair(v, 0);
    v.mfHdrBaseEvComp = 0;
    w.mfHdrBaseHeld = 0;
    m_psDebugInfo->mfHdrValue = 0;
    w.mfHdrHysteresis = 0;
  }
  // Capture events have the last word on the flag and the hysteresis. The strength u is left
  // alone, so mfHdrRatio can be 0 on a frame where the capture event forces MF-HDR on.
  if (CaptureCode() == kCaptureOff) {
    lv.mfHdr = 0;
    w.mfHdrHysteresis = 0;
  } else if (CaptureCode() == kCaptureMfHdr) {
    lv.mfHdr = 1;
    w.mfHdrHysteresis = 1;
  }
  v.seamlessHdr = lv.mfHdr;
  w.mfHdrRatio = S16(u);
  m_psDebugInfo->mfHdrHysteresis = S16(w.mfHdrHysteresis);
  m_psDebugInfo->mfHdrDark7 = S16(DarkCount(*this, 7));
  m_psDebugInfo->mfHdrDark8 = S16(DarkCount(*this, 8));
  m_psDebugInfo->mfHdrEvPair[0] = static_cast<int16_t>(v.mfHdrPlusEvComp);
  m_psDebugInfo->mfHdrEvPair[1] = static_cast<int16_t>(v.mfHdrMinusEvComp);
  m_psDebugInfo->mfHdrBaseEvComp = static_cast<int16_t>(v.mfHdrBaseEvComp);
}

// Builds the LL-HDR ratio from the top8Share value, EV and dark patches, filters it over frames
// and passes it on with a base that is zero or negative. Outside a remaining error of +-76 it
// pushes 0 into the filter, so the ratio decays instead of keeping an old value.
void CAlgorithm::getLLHdrRatio() {
  if (!Bound()) return;
  SStateValues& v = Values();
  const int32_t err = v.lastRemainingError;
  int32_t d = 0;
  if (err >= -76 && err <= 76) {
    const int32_t ev = CurrentEv(), s8 = m_pixelPercentiles.top8Share;
    // Three ramps over the same share, each starting higher than the last: b from 16 to 24, c from
    // 32 to 49, a from 65 to 81. The blends below move from b to c to a as EV rises, so a higher
    // EV demands a larger share.
    const int32_t b = s8 <= 15 ? 0 : (s8 <= 24 ? 32 * s8 - 512 : 256);
    const int32_t c = s8 < 32 ? 0 : (s8 <= 49 ? 256 * (s8 - 32) / 17 : 256);
    const int32_t a = s8 <= 64 ? 0 : (s8 <= 81 ? 16 * s8 - 1040 : 256);
    int32_t g, h;
    if (ev >= 1152) {
      g = Utility::LinearInterpolationVar(S16(ev), 2176, S16(c), 2227, S16(a));
      h = ev < 1536 ? 0 : (ev <= 1664 ? 2 * ev - 3072 : 256);
    } else {
      g = Utility::LinearInterpolationVar(S16(ev), 1024, S16(b), 1152, S16(c));
      h = 0;
    }
    static constexpr SPoint kDark[] = {{51, 0}, {64, 128}, {77, 256}};
    const int32_t m = Interpolate(m_psDebugInfo->drcStrength, kDark);
    const int32_t z = s8 <= 11 ? 0 : (s8 <= 20 ? 32 * s8 - 384 : 256);
    const int32_t hz = Q8(Q8(h, m), z);
    // The second route needs a high EV, many dark patches and some share all at once, since its
    // factors multiply. The stronger route decides.
    const int32_t wt = hz > g ? hz : g;
    static constexpr SPoint kFace[] = {{-384, 729}, {-256, 512}, {-128, 358}, {0, 256}};
    const int32_t cq = MaxRgbMedian(*this) / Interpolate(FaceTerm(), kFace);
    static constexpr SPoint kE[] = {{1280, 307}, {2560, 256}, {5888, 256}, {7168, 0}};
    static constexpr SPoint kG[] = {{1280, 307}, {2560, 256}, {7680, 256}, {8960, 0}};
    const int32_t x = Utility::LinearInterpolationVar(S16(ev), 2560, S16(Interpolate(cq, kE)), 2688,
                                                      S16(Interpolate(cq, kG)));
    // SetLLHdrControlFactor reads the gap back from this field, so it must be written before that
    // call.
    v.llHdrEvComp = kLlHdrGap;
    v.llHdrBaseEvComp = 0;
    d = Q8(wt, x) < 256 ? Q8(wt, x) : 256;
  }
  // A colour chart in view removes the ratio.
  const int16_t r = m_psState->m_llHdrRatio.PushAndFilter(S16(Q8(d, detectSGColorChart())), 0);
  const int16_t base = getBaseEvLLHdrForDxO();
  SetLLHdrControlFactor(r, base < 0 ? base : 0);
}

// Unlike the other two LL-HDR forms, this ratio bypasses the frame filter and takes effect at
// once; the hysteresis in SetLLHdrControlFactor is what steadies it.
void CAlgorithm::getLLHdrRatioForNightView() {
  if (!Bound()) return;
  const int32_t ev = CurrentEv(), s8 = m_pixelPercentiles.top8Share, q50 = MaxRgbMedian(*this);
  const int32_t b = ev < 1408 ? 256 : (ev <= 1664 ? 1664 - ev : 0);
  static constexpr SPoint kTop[] = {{12, 0}, {24, 256}, {40, 332}};
  const int32_t g = q50 < 2816 ? 256 : (q50 <= 3584 ? 256 + (2816 - q50) / 3 : 0);
  Values().llHdrEvComp = kLlHdrGap;
  Values().llHdrBaseEvComp = 0;
  // The share curve reaches 332, so a large share can make up for a partly faded EV factor: at EV
  // 1464 the factor is 200, and 332 * 200 / 256 = 259 is clamped to 256.
  const int32_t r = Clamp(Q8(g, Q8(b, Interpolate(s8, kTop))), 0, 256);
  const int16_t base = getBaseEvLLHdrForDxO();
  SetLLHdrControlFactor(S16(r), base < 0 ? base : 0);
}

void CAlgorithm::getLLHdrRatioForLiveBokeh() {
  if (!Bound()) return;
  const int32_t ev = CurrentEv(), s8 = m_pixelPercentiles.top8Share;
  const int32_t c = s8 < 40 ? 0 : (s8 <= 57 ? 256 * (s8 - 40) / 17 : 256);
  const int32_t d = Utility::LinearInterpolationVar(S16(ev), 2560, S16(c), 2816, 256);
  // LL-HDR fades out from EV 1996 to 2073. The EV factor of the depth branch in getMFHdrRatio is
  // full from 1996, so MF-HDR can take over there.
  const int32_t e = ev < 1996 ? 256 : (ev <= 2073 ? 256 - 256 * (ev - 1996) / 77 : 0);
  const int16_t r = m_psState->m_llHdrRatio.PushAndFilter(S16(Q8(e, d)), 0);
  Values().llHdrEvComp = kLlHdrGapDepth;
  Values().llHdrBaseEvComp = 0;
  SetLLHdrControlFactor(r, 0);
}

// Returns 0 down to -76, the deeper of two lowerings: a dark top strip in a mid-level frame, or
// many dark patches with a low median. It also updates the LL-HDR used flag.
int16_t CAlgorithm::getBaseEvLLHdrForDxO() {
  if (!Bound()) return 0;
  // A dark top of the frame, mid-level frame and mid EV lower the base.
  int32_t sum = 0, x = m_logY[0];
  // The first 32 patches are the top two rows, the same strip that StripClass calls 1.
  for (int i = 0; i < 32; ++i) {
    sum += m_logY[i];
    if (m_logY[i] > x) x = m_logY[i];
  }
  const int32_t a = sum / 32, ev = CurrentEv(), q50 = MaxRgbMedian(*this);
  const int32_t t = a < 1152 ? -76 : (a <= 1408 ? 76 * (a - 1152) / 256 - 76 : 0);
  static constexpr SPoint kMean[] = {{1356, 0}, {1408, 256}, {1766, 256}, {1817, 0}};
  const int32_t e = m_meanLogY < 1356 || m_meanLogY > 1817 ? 0 : Interpolate(m_meanLogY, kMean);
  static constexpr SPoint kEv[] = {{1868, 0}, {1996, 256}, {2662, 256}, {2739, 0}};
  const int32_t d = ev < 1868 || ev > 2739 ? 0 : Interpolate(ev, kEv);
  const int32_t bq = q50 <= 1023 ? 256 : (q50 <= 2048 ? 512 - q50 / 4 : 0);
  // All the factors multiply, so one at 0 cancels this route: a bright patch in the top rows, or a
  // mean or EV outside its window.
  const int32_t h = Q8(bq, Q8(d, Q8(e, Q8(t, StripMaxFactor(x)))));
  const int32_t c8 = m_psDebugInfo->llHdrControl;
  const int32_t t2 = c8 <= 89 ? 256 : (c8 <= 110 ? 256 - 128 * (c8 - 90) / 20 : 128);
  const int32_t h1 = Q8(h, t2);
  const int32_t b2 = Q8(DarkBaseFactor(m_psDebugInfo->drcStrength), MidToneFactor(q50));
  static constexpr SPoint kDark[] = {{0, 0}, {204, -51}, {256, -76}};
  const int32_t k = b2 < 0 ? 0 : (b2 > 256 ? -76 : Interpolate(b2, kDark));
  const int32_t j = ev < 1766 ? 0 : (ev <= 1868 ? 256 * (ev - 1766) / 102 : 256);
  const int32_t h2 = Q8(j, k);
  m_psDebugInfo->llHdrDarkBase = S16(h2);
  // Both candidates are zero or negative, so the smaller number is the stronger lowering.
  const int32_t r = h1 < h2 ? h1 : h2;
  SHdrStateWords& w = HdrWords();
  MarkUsed(w.llHdrUsed, w.llHdrUsedHeld, kCaptureLlHdr, r <= -76);
  return S16(r);
}

// Turns a ratio and a base into the LL-HDR flag, gap and base. The ratio sets the hysteresis at
// 204 and holds it above 165: after 210, a ratio of 170 keeps it and 160 clears it. Capture events
// bypass that test.
void CAlgorithm::SetLLHdrControlFactor(int16_t ratio, int16_t base) {
  if (!Bound()) return;
  SStateValues& v = Values();
  SHdrStateWords& w = HdrWords();
  if (ratio >= 204) w.llHdrHysteresis = 1;
  else if (!(w.llHdrHysteresis != 0 && ratio > 165)) w.llHdrHysteresis = 0;
  auto clear = [&] {
    v.realLlHdr = 0;
    v.llHdrEvComp = v.llHdrBaseEvComp = 0;
    w.llHdrGapHeld = w.llHdrBaseHeld = 0;
  };
  // A cleared decision leaves the gap at 0, and a caller may not have written a new one, so 0
  // falls back to the full 3 EV.
  const int16_t gapNow = static_cast<int16_t>(v.llHdrEvComp);
  const int16_t gap = gapNow != 0 ? gapNow : kLlHdrGap;
  if (CaptureCode() == kCaptureOff) {
    clear();
  } else if (CaptureCode() == kCaptureLlHdr) {
    // The values held at the capture.
    v.realLlHdr = 1;
    v.llHdrBaseEvComp = static_cast<uint16_t>(w.llHdrBaseHeld);
    v.llHdrEvComp = static_cast<uint16_t>(gap);
  } else if (w.llHdrHysteresis != 0 && w.motionException != 1 && w.mfHdrForce[1] == 0) {
    v.realLlHdr = 1;
    v.llHdrBaseEvComp = static_cast<uint16_t>(base);
    // The held base is refreshed on each frame that selects LL-HDR, so a following capture event
    // finds the latest one.
    w.llHdrBaseHeld = base;
    v.llHdrEvComp = static_cast<uint16_t>(gap);
    w.llHdrGapHeld = gap;
  } else {
    clear();
  }
  // The base and the gap together stay within 3 EV.
  const int32_t b = static_cast<int16_t>(v.llHdrBaseEvComp);
  const int32_t g = static_cast<int16_t>(v.llHdrEvComp);
  // The gap shrinks by the size of the base, which relies on callers passing a base of zero or
  // less: base -76 with gap 768 gives 692, while gap 512 already fits.
  if ((b < 0 ? -b : b) + g > kLlHdrGap) v.llHdrEvComp = static_cast<uint16_t>(b + kLlHdrGap);
  m_psDebugInfo->llHdrTop8Share = S16(m_pixelPercentiles.top8Share);
  m_psDebugInfo->llHdrEvGap = static_cast<int16_t>(v.llHdrEvComp);
  m_psDebugInfo->llHdrBaseEvComp = static_cast<int16_t>(v.llHdrBaseEvComp);
  m_psDebugInfo->llHdrRatio = S16(ratio);
  m_psDebugInfo->llHdrHysteresis = S16(w.llHdrHysteresis);
}

bool CAlgorithm::indicationForBacklit_atHDROff() {
  if (!Bound()) return false;
  const int32_t k = static_cast<int32_t>(m_linearCumHist[3] > 256 ? 256 : m_linearCumHist[3]);
  // This replaces the dark-patch count in the same field, so it must come after the MF-HDR and
  // LL-HDR steps that read that count.
  m_psDebugInfo->drcStrength = S16(k);
  const int32_t err = Values().lastRemainingError;
  // Until the remaining error is within +-76 no backlit indication is given, whichever of the
  // tests below would pass.
  if (err < -76 || err > 76) return false;
  if (k > 44 && Words().smartAutoBacklit != 0) return true;
  if (CurrentEv() > 1536 && FilteredFirstFaceTerm() <= -564) return true;
  return m_psState->m_live.mfHdr != 0;
}

void CAlgorithm::IsSaturatedCheckForNightMode() {
  if (!Bound()) return;
  int32_t n = 0;
  for (int b = 100; b < kBins; ++b) n += static_cast<int32_t>(m_histRGB[b]);
  SHdrStateWords& w = HdrWords();
  // Above 12 sets the flag and above 8 keeps it, so 13 turns it on, 9 holds it and 8 clears it.
  // For sensor 2 a sum of 5 is enough without any history.
  w.nightSaturated = (n > 12 || (n > 8 && w.nightSaturated != 0) || (n > 4 && Values().sensorNumber == 2)) ? 1 : 0;
}

// Copies live HDR values into their held fields according to the capture intent. The per-frame
// code reads those fields once the capture code reports the event, so this has to run before that
// frame; other intents change nothing.
void HoldHdrForCapture(CState& st, int16_t intent) {
  SHdrStateWords& w = st.m_metering.m_words.hdr;
  const SStateValues& v = st.m_values;
  switch (intent) {
    case 3:
    case 105:
    case 106:
      w.faceToneHeld = static_cast<int16_t>(v.faceToneWeight);
      // drcCapture is the last filtered compression strength. FinishDrc blends toward this copy
      // during a capture when the new strength lies within 204 of it.
      w.drcHeld = w.drcCapture;
      w.llHdrUsedHeld = w.llHdrUsed;
      break;
    case 108:
      w.mfHdrBaseHeld = static_cast<int16_t>(v.mfHdrBaseEvComp);
      w.mfHdrUsedHeld = w.mfHdrUsed;
      break;
    case 109:
      w.llHdrBaseHeld = static_cast<int16_t>(v.llHdrBaseEvComp);
      w.llHdrGapHeld = static_cast<int16_t>(v.llHdrEvComp);
      w.llHdrUsedHeld = w.llHdrUsed;
      break;
    default: break;
  }
}

}  // namespace QvAe
