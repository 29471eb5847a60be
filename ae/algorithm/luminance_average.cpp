// Class-weighted luminance averages of the video and centre meterings, with
// the bright-object and moon blends on the tele sensor at high zoom.
#include "algorithm_internal.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// The weights fall steeply, so the first entry counts 180 times as much as the last.
constexpr int16_t kDiagram51Weights[14] = {180, 160, 140, 92, 60, 48, 26, 10, 5, 1, 1, 1, 1, 1};

// Weight reduction of very bright and very dark patches by scene level.
constexpr SPoint kCurveA[] = {{1152, 51}, {1536, 0}, {2816, 0}, {3584, 76}};
// Negative entries raise a weight instead of lowering it: -512 makes Reduce multiply by (256 +
// 512) / 256, which is 3.
constexpr SPoint kCurveB[] = {{-1536, 128}, {-1280, -76}, {-1024, -256}, {-896, -512},
                              {-768, -281}, {-640, -230}, {-512, -102},  {-384, 0},
                              {384, 0},     {588, 51},    {768, 94}};
constexpr SPoint kCurveC[] = {{896, 76}, {1280, 0}, {1920, 0}, {2432, 107}, {2688, 107}, {3072, 0}};

// The distance below target stops at -1024 before bv is added, so extremely dark patches share one
// level. A distance of -1500 with bv 2000 gives 976.
inline int32_t SceneLevel(int32_t l, int32_t t, int32_t bv) {
  const int32_t d = l - t;
  return (d < -1024 ? -1024 : d) + bv;
}

// Scales w by (256 - e) / 256, so w = 128 and e = 128 give 64. The floor of 1 keeps a reduced
// patch in the mean, and it also turns a weight of 0 into 1.
inline int32_t Reduce(int32_t w, int32_t e) {
  const int32_t r = Q8(w, 256 - e);
  return r < 1 ? 1 : r;
}

// An empty weight sum yields 1 instead of a division by zero, and the result stays within 1 to
// 4095.
inline uint32_t MeanY(uint64_t sum, uint64_t wsum) {
  if (wsum == 0) return 1;
  const uint64_t m = sum / wsum;
  return static_cast<uint32_t>(m < 1 ? 1 : (m > 4095 ? 4095 : m));
}

// w is the share of a out of 256, and the fraction is dropped: w = 64, a = 400 and b = 200 give
// 100 + 150 = 250.
inline uint32_t Mix(int32_t w, uint32_t a, uint32_t b) {
  return static_cast<uint32_t>(w / 256.0 * a + (256 - w) / 256.0 * b);
}

// Zoom is capped before narrowing, since a larger value would not fit int16_t.
inline int16_t ZoomS16() { return S16(Zoom() > 32767 ? 32767 : Zoom()); }

// Bright cells of the luma grid against the target, with their bounding box.
struct SBrightScan {
  uint64_t sum = 0;
  int32_t n = 0;
  int64_t darkSum = 0;
  int32_t darkN = 0;
  // The box starts inverted, so the first bright cell sets all four edges.
  int32_t c0 = 64, r0 = 48, c1 = -1, r1 = -1;
};

// Skips a border of cells and splits the rest at the target. Bright cells add linear luma, while
// dark cells, including those exactly at the target, add their log distance. A null grid gives an
// empty scan.
SBrightScan ScanBright(const uint16_t* grid, int32_t t) {
  SBrightScan s;
  if (grid == nullptr) return s;
  for (int32_t r = 3; r <= 44; ++r) {
    for (int32_t c = 4; c <= 59; ++c) {
      const uint32_t v = grid[r * CAlgorithm::kGridW + c];
      const int32_t d = LogY(v) - t;
      if (d > 0) {
        s.sum += v;
        ++s.n;
        s.c0 = c < s.c0 ? c : s.c0;
        s.r0 = r < s.r0 ? r : s.r0;
        s.c1 = c > s.c1 ? c : s.c1;
        s.r1 = r > s.r1 ? r : s.r1;
      } else {
        s.darkSum += d;
        ++s.darkN;
      }
    }
  }
  return s;
}

void WriteBox(const SBrightScan& s) {
  int16_t* box = m_psDebugInfo->brightCellBox;
  if (s.n == 0) {
    box[0] = box[1] = box[2] = box[3] = 0;
    return;
  }
  // Cell indices are stored times 256; the largest, 59 * 256 = 15104, still fits int16_t.
  box[0] = S16(s.c0 * 256);
  box[1] = S16(s.r0 * 256);
  box[2] = S16(s.c1 * 256);
  box[3] = S16(s.r1 * 256);
}

}  // namespace

// Shared last step of both averages: blends in the moon or the bright object.
// Returns the weight and sets *blended to the mean to mix in.
static int32_t BlendInputs(CAlgorithm& a, const SAeEntry* entry, uint32_t s, uint32_t* blended) {
  if (MoonMeteringOn()) {
    *blended = a.getMoonAverageY(entry, s);
    // getMoonAverageY has just stored this weight, so it must be read after that call.
    return Values().brightObjCaptureWeight;
  }
  SFilterPair& f = a.m_temporal.brightObject;
  if (IsTele() && Zoom() > 2500) {
    int32_t w = 256, w2 = 256;
    a.getBrightObjectAverageY(entry, blended, &w, &w2);
    // The difference is accumulated, and about a fifth of the sum plus a small share of the
    // difference becomes the new output. From a cleared filter, a weight of 256 gives 51 + 20 = 71
    // on the first frame.
    const int32_t d = w2 - f.prev;
    f.acc = S16(f.acc + d);
    int32_t v = Q8(f.acc, 51) + Q8(d, 20);
    if (v < 0) v = 0;
    f.prev = S16(v);
    Values().brightObjCaptureWeight = static_cast<uint16_t>(v);
    // The caller mixes with the unfiltered weight; the smoothed one is kept only as the capture
    // weight.
    return w;
  }
  *blended = s;
  // Clearing the filter makes the next bright-object phase start from 0 instead of an old weight.
  f = SFilterPair{};
  Values().brightObjCaptureWeight = 0;
  return 0;
}

// Computes two class-weighted means, cross-fades them by EV or zoom, and finally mixes in the moon
// or bright object. It advances the filter or moon ring on each successful call, so an extra call
// in a frame changes later weights.
uint32_t CAlgorithm::getNewMeteringAverageY(const SAeEntry* entry) {
  if (!Bound() || entry == nullptr) return 1;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  const SInternalStats& st = *m_psInternalStats;
  const int32_t t = dbg.targetLogY, ev = CurrentEv(), bv = entry->bv, diagram = Diagram();
  const bool video = m_psExposureProperty->video != 0;
  const bool teleZoom = IsTele() && Zoom() > 2000;
  const int16_t* w1 = diagram == 51 ? kDiagram51Weights : ClassWeights1();
  const int16_t* w2 = ClassWeights2();
  const int16_t* classes = ClassMap();

  uint32_t f = 0;
  // The first mean is needed only in these cases; otherwise f stays 0 and its debug value is 0.
  if (!video || teleZoom || diagram == 51) {
    uint64_t sum = 0, wsum = 0;
    for (int i = 0; i < kPatches; ++i) {
      const int32_t e = Interpolate(SceneLevel(m_logY[i], t, bv), kCurveA);
      int32_t w = ClassWeight(w1, PatchClass(classes, i));
      if (e > 0) w = Reduce(w, e);
      if (w <= 0) continue;
      sum += uint64_t(w) * Clamp(st.y[i], 1, 4095);
      wsum += uint64_t(w);
    }
    f = MeanY(sum, wsum);
  }

  uint64_t sum = 0, wsum = 0, plain = 0;
  // The weight boosts fade in from EV 2048 to 2304; positive reductions from the same curve are
  // not faded here.
  const int32_t evFade = Clamp(ev - 2048, 0, 256);
  for (int i = 0; i < kPatches; ++i) {
    const int32_t k = PatchClass(classes, i), l = m_logY[i];
    const uint32_t y = static_cast<uint32_t>(Clamp(st.y[i], 1, 4095));
    int32_t w = ClassWeight(w2, k);
    if (!video) {
      int32_t eb = Interpolate(l - 2304, kCurveB);
      if (eb < 0) {
        eb = Q8(evFade, eb);
        // Classes 0 and 1 get 1.5 times the boost, class 4 keeps it unchanged, and classes above 6
        // get none. A full boost of -512 becomes -768 for class 0, which multiplies its weight by
        // 4.
        if (k == 0 || k == 1) eb = Q8(eb, 384);
        else if (k == 2 || k == 3) eb = Q8(eb, 307);
        else if (k == 5) eb = Q8(eb, 204);
        else if (k == 6) eb = Q8(eb, 153);
        else if (k != 4) eb = 0;
      }
      const int32_t ec = Interpolate(SceneLevel(l, t, bv), kCurveC);
      // Moves from the scene-level curve at EV 2048 to the absolute-level curve at 2304; EV 2176
      // takes half of each.
      const int32_t e = Utility::LinearInterpolationVar(S16(ev), 2048, S16(ec), 2304, S16(eb));
      if (e != 0) w = Reduce(w, e);
      // Classes above 11 count fully only from EV 2048, and at 1536 or below they drop out. This
      // must follow Reduce, whose floor of 1 would bring them back.
      if (k > 11) w = Q8(w, Clamp((ev - 1536) / 2, 0, 256));
    }
    // Summed before the skip below, so zero-weight patches still count in the plain mean.
    plain += y;
    if (w <= 0) continue;
    sum += uint64_t(w) * y;
    wsum += uint64_t(w);
  }
  uint32_t s = MeanY(sum, wsum);
  dbg.firstPassLogAverage = S16(f < 1 ? 0 : LogY(f));
  dbg.secondPassLogAverage = S16(LogY(s));
  if (!video) {
    // Low EV uses the first mean and high EV the second; at 1152 each contributes half.
    s = static_cast<uint16_t>(Utility::LinearInterpolationVar(S16(ev), 896, S16(f), 1408, S16(s)));
  } else if (diagram == 51) {
    s = static_cast<uint32_t>(0.796875 * f + 0.203125 * s);
  }
  // Between zoom 2000 and 2800 the result moves back to the first mean.
  if (teleZoom) s = static_cast<uint16_t>(Utility::LinearInterpolationVar(ZoomS16(), 2000, S16(s), 2800, S16(f)));

  // The shift divides by 256, so it yields a mean only while kPatches is 256.
  m_meanLinearY = static_cast<uint32_t>(Clamp(static_cast<int32_t>(plain >> 8), 1, 4095));
  dbg.meanLinearY = static_cast<int32_t>(m_meanLinearY);
  uint32_t blended = s;
  const int32_t w = BlendInputs(*this, entry, s, &blended);
  m_newAverageY = Mix(w, blended, s);
  dbg.newAverageY = static_cast<int32_t>(m_newAverageY);
  return m_newAverageY;
}

// Gathers both means in one loop. The first is the base result, and the second enters it only for
// diagram 50.
uint32_t CAlgorithm::getCenterWeightedAverageY(const SAeEntry* entry) {
  if (!Bound() || entry == nullptr) return 1;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  const SInternalStats& st = *m_psInternalStats;
  const int32_t t = dbg.targetLogY, bv = entry->bv, diagram = Diagram();
  const int16_t* w1 = ClassWeights1();
  const int16_t* w2 = ClassWeights2();
  const int16_t* classes = ClassMap();
  uint64_t s1 = 0, n1 = 0, s2 = 0, n2 = 0, plain = 0;
  for (int i = 0; i < kPatches; ++i) {
    const int32_t k = PatchClass(classes, i), l = m_logY[i];
    const uint32_t y = static_cast<uint32_t>(Clamp(st.y[i], 1, 4095));
    int32_t a = ClassWeight(w1, k);
    const int32_t b = ClassWeight(w2, k);
    int32_t h;
    if (diagram == 50) {
      const int32_t g = l - t;
      // Ramps from 0 at 332 above target to 102 at 588; 460 gives (46920 - 33864) >> 8 = 51.
      h = g >= 332 ? (g > 588 ? 102 : (g * 102 - 33864) >> 8) : 0;
    } else {
      h = Interpolate(SceneLevel(l, t, bv), kCurveA);
    }
    if (h != 0) a = Reduce(a, h);
    if (a > 0) {
      s1 += uint64_t(a) * y;
      n1 += uint64_t(a);
    }
    if (b > 0) {
      s2 += uint64_t(b) * y;
      n2 += uint64_t(b);
    }
    plain += y;
  }
  const uint32_t g = MeanY(s1, n1), hMean = MeanY(s2, n2);
  dbg.firstPassLogAverage = S16(LogY(g));
  dbg.secondPassLogAverage = S16(LogY(hMean));
  m_meanLinearY = plain <= 511 ? 1 : (plain >= 0xFFF00 ? 4095 : static_cast<uint32_t>(plain >> 8));
  dbg.meanLinearY = static_cast<int32_t>(m_meanLinearY);

  uint32_t blended = g;
  // Needed even for diagram 50, which ignores w, because the call also updates the capture weight
  // and the filter or ring state.
  const int32_t w = BlendInputs(*this, entry, g, &blended);
  if (diagram == 50) {
    const SS16Table* curve = m_psAlgorithmConfig ? &m_psAlgorithmConfig->table128 : nullptr;
    const int16_t* pairs = curve ? ConfigTable(*curve, 2) : nullptr;
    // bv sets the share of the second mean, using a built-in curve when the configuration supplies
    // none.
    const int32_t u = pairs ? Curve::InterpolatePairs(bv, pairs, curve->count)
                            : Curve::InterpolatePairs(bv, Defaults::kBvBlendCurve, 4);
    m_newAverageY = Mix(u, hMean, g);
  } else {
    m_newAverageY = Mix(w, blended, g);
  }
  dbg.newAverageY = static_cast<int32_t>(m_newAverageY);
  return m_newAverageY;
}

// The weight is both input and output: four factors for zoom, cell count, dark surroundings and
// box fill scale it down. On an early return the outputs are untouched, so callers must initialise
// them.
void CAlgorithm::getBrightObjectAverageY(const SAeEntry* entry, uint32_t* avg, int32_t* weight,
                                         int32_t* weight2) {
  if (!Bound() || avg == nullptr || weight == nullptr || weight2 == nullptr) return;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  const SBrightScan s = ScanBright(entry ? entry->lumaGrid : nullptr, dbg.targetLogY);
  *avg = s.n ? static_cast<uint32_t>(s.sum / s.n) : 0;
  const int32_t zoom = Zoom();
  const int32_t g = zoom < 2500 ? 0 : (zoom <= 3000 ? (zoom - 2500) * 256 / 500 : 256);
  static constexpr SPoint kCount[] = {{12, 0}, {48, 128}, {108, 256}, {192, 256}, {300, 128}, {432, 0}};
  // The count factor is full from 108 to 192 cells and fades on both sides, excluding specks and
  // large bright areas.
  const int32_t h = (s.n < 12 || s.n > 432) ? 0 : Interpolate(s.n, kCount);
  const int32_t m = s.darkN ? static_cast<int32_t>(s.darkSum / s.darkN) : 0;
  static constexpr SPoint kDark[] = {{-972, 256}, {-767, 0}};
  const int32_t o = Interpolate(m, kDark);
  int32_t u = 0;
  if (s.n > 0) {
    const int32_t area = (s.c1 - s.c0 + 1) * (s.r1 - s.r0 + 1);
    // Compares the bright cells with their bounding box, favouring compact shapes. With 108 cells
    // in a 16 by 16 box, q is 108 and u is 4 * 108 - 304 = 128. Without bright cells u stays 0, so
    // the zero average gets no weight.
    const int32_t q = static_cast<int32_t>(double(s.n) / area * 256);
    u = q <= 75 ? 0 : (q <= 140 ? 4 * q - 304 : 256);
  }
  int32_t w = Q8(g, *weight);
  w = Q8(h, w);
  w = Q8(o, w);
  w = Q8(u, w);
  *weight = w;
  *weight2 = w;
  int16_t* bm = dbg.brightObjectMoon;
  bm[0] = S16(u);
  bm[1] = S16(s.n);
  bm[2] = S16(h);
  bm[3] = S16(m);
  bm[5] = S16(LogY(*avg));
  bm[6] = S16(w);
  bm[7] = 256;
  bm[8] = S16(w);
  WriteBox(s);
}

// Mixes the bright-cell mean into y and separately derives the capture weight from moonRing.
// BlendInputs then applies that weight, so the moon mean passes through two blends.
uint32_t CAlgorithm::getMoonAverageY(const SAeEntry* entry, uint32_t y) {
  if (!Bound()) return y;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  const int32_t t = dbg.targetLogY;
  SMeteringStateWords& words = Words();
  uint32_t result = y;
  int32_t n = 0, c = 0;
  if (IsTele() && Zoom() > 2500) {
    const SBrightScan s = ScanBright(entry ? entry->lumaGrid : nullptr, t);
    WriteBox(s);
    n = s.n;
    uint32_t m;
    if (n > 0) {
      m = static_cast<uint32_t>(s.sum / n);
      static constexpr SPoint kCount[] = {{70, 153}, {140, 256}, {192, 256}, {300, 128}, {432, 0}};
      c = n <= 69 ? 153 : (n > 432 ? 0 : Interpolate(n, kCount));
    } else {
      // With no bright cell, the target's own linear luma stands in for the mean.
      m = Curve::LinearY(t);
      c = 153;
    }
    words.moonRing.Push(MoonWord(0) != 0);
    result = Mix(c, m, y);
  } else {
    // Both branches push one entry, so the ring keeps advancing when zoom or sensor rules the moon
    // out.
    words.moonRing.Push(false);
  }
  const int32_t weight = RingMean256(words.moonRing);
  Values().brightObjCaptureWeight = static_cast<uint16_t>(weight);
  int16_t* bm = dbg.brightObjectMoon;
  bm[0] = 2560;
  bm[1] = S16(n);
  bm[2] = S16(c);
  bm[5] = S16(LogY(result));
  // Shifts the earlier bits left and appends the newest ring entry, leaving a short on/off history
  // in the debug word.
  bm[6] = S16((bm[6] * 2) | (words.moonRing.Last() ? 1 : 0));
  bm[7] = S16(static_cast<int32_t>(MoonWord(0)));
  bm[8] = S16(weight);
  return result;
}

}  // namespace QvAe
