// Front base meterings: the frame preparation of the cell planes and
// luminance histograms, the spot, average, video, centre-weighted and
// real-time-HDR averages with their corrections, the luminance-saturation,
// spot/centre-mix and patch corrections, the backlit step and indication.
#include "metering_internal.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// Diagram 4 is where the centre strip of getCenterWeightedAverageY may apply. Diagram 41 gives
// GetDeltaEvAverage the food weights and the food pass.
constexpr int32_t kDiagramDefault = 4;
constexpr int32_t kDiagramFood = 41;

// Values for the debug block's meteringType. Two meterings store something else: the average under
// the food diagram overwrites 20 with passKind, and the face-unlock metering writes a literal 18.
enum EMeteringKind : int16_t {
  kKindSpot = 10,
  kKindAverage = 20,
  kKindVideo = 21,
  kKindRtHdrAverage = 31,
  kKindCentreCml = 55,
};

// Weights by ring or cell class 0..9.
constexpr int32_t kFoodWeights[10] = {5, 4, 3, 2, 2, 2, 2, 2, 2, 0};
// Class 9 also weighs 1 here, so every cell counts, whereas the food and real-time-HDR weights
// drop class 9.
constexpr int32_t kFlatWeights[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int32_t kVideoWeights[10] = {4, 3, 3, 2, 2, 2, 2, 2, 2, 2};
constexpr int32_t kRtHdrWeights[10] = {9, 5, 3, 2, 2, 2, 2, 2, 2, 0};

// Class limit of the centre area (classes 0..6 of the third table).
constexpr int32_t kCentreAreaClass = 6;
constexpr int kColumns = 16;

// Reads through the bound statistics pointer, so callers test Bound() first.
inline const uint16_t* Y() { return m_psInternalStats->y; }

// Weighted mean level: 1 when the weight sum is 0 or larger than the
// weighted sum, at most 4095.
uint32_t WeightedMean(uint64_t sum, uint64_t weights) {
  // A mean below one level becomes 1, which keeps zero away from the logarithm that the callers
  // take next. The same result covers an empty weight set and avoids the division by zero.
  if (weights == 0 || sum < weights) return 1;
  const uint64_t y = sum / weights;
  return static_cast<uint32_t>(y > 4095 ? 4095 : y);
}

// A class outside 0..9 weighs 0, so its cell leaves both the weighted sum and the weight sum and
// does not darken the mean.
int32_t ClassWeight(const int32_t (&w)[10], int32_t k) { return k >= 0 && k < 10 ? w[k] : 0; }

// Mean of the Y plane weighted by the class of each cell in table n of the
// metering patch configuration, each Y limited to cap.
uint32_t ClassMean(int n, const int32_t (&w)[10], uint32_t cap) {
  uint64_t sum = 0, weights = 0;
  for (int c = 0; c < CAlgorithm::kPatches; ++c) {
    // The cap limits how far a clipped cell can pull the mean: with a cap of 2047 a cell at 4095
    // counts as 2047 but keeps its full weight.
    const int32_t k = ClassWeight(w, PatchClass(n, c));
    const uint32_t y = Y()[c] < cap ? Y()[c] : cap;
    sum += uint64_t(k) * y;
    weights += k;
  }
  return WeightedMean(sum, weights);
}

// Stores the measured log2 luminance of a base metering with the target.
int32_t StoreMeasured(CAlgorithm& a, int32_t measured, int16_t target) {
  // Overwrites the measured level of any metering run earlier in the frame. The spot/centre mix
  // re-runs the spot metering, so after it these words hold the spot's level.
  a.measuredLogY = S16(measured);
  m_psDebugInfo->measuredLogY = S16(measured);
  m_psDebugInfo->targetLogY = target;
  return measured;
}

// Debug words of the corrections a base metering leaves out.
void ClearUnusedCorrections(bool backlit) {
  // Without this the debug block would keep the corrections of an earlier metering. It also runs
  // when the mix calls the spot metering, so debug words that must survive the mix have to be
  // written after it.
  SAeDebugInfo& d = *m_psDebugInfo;
  d.patchCorrection = 0;
  d.highEvWhiteCorrection = 0;
  if (backlit) d.backlitCompensation = 0;
  d.passCorrection = 0;
  d.histogramTerm = 0;
}

inline int16_t SceneBv(const SAeEntry* e) { return e ? e->bv : 0; }

// Prepared frame and centre-weighted measured log2 luminance of the centre
// and face-unlock meterings.
int32_t MeasureCentreWeighted(CAlgorithm& a, const SAeEntry* entry, int16_t target) {
  // The cell planes and pixel histograms must be filled here, before the callers' corrections read
  // them. A blended level of 0 is stored as log 0 instead of being passed to the logarithm.
  WriteTag();
  m_psDebugInfo->targetLogY = target;
  a.dataPreparation(entry, target);
  a.dataPreparationPixelHisto(entry);
  const uint32_t level = a.getCenterWeightedAverageY(entry);
  return StoreMeasured(a, level < 1 ? 0 : Log2Q8(level), target);
}

}  // namespace

// Fills the cell planes in one pass, then derives the histograms from them. A null entry or
// missing binding leaves the previous frame's planes in place.
void CAlgorithm::dataPreparation(const SAeEntry* entry, int16_t target) {
  if (!Bound() || entry == nullptr) return;
  const SInternalStats& st = *m_psInternalStats;
  CContext* ctx = CContext::GetInstance();
  const int32_t sat = ctx ? ctx->Rgb2Y(4095, 4095, 4095) : 4095;
  // The log luminance of a full-scale white pixel under the bound RGB-to-Y coefficients; without a
  // context, full scale 4095 is taken.
  saturationLogY = S16(Log2Q8(Clamp(sat, 1, 4095)));
  maxLogY = maxUnsaturatedLogY = meanLogY = 0;
  for (int32_t& b : darkLumaHistogram) b = 0;
  const bool peakOfColour = RtHdrThisFrame() || HdrAutoThisFrame();
  // A gained channel of 0 (the product below one level) counts as 1.
  auto gained = [](uint32_t v, int32_t gain) {
    // The gain is Q8, so 256 is unity: 1000 at gain 512 gives 2000, and 3000 at 512 is limited to
    // 4095. The 64-bit product cannot overflow before the shift.
    const int64_t p = (int64_t{v} * gain) >> 8;
    return static_cast<int32_t>(p < 1 ? 1 : (p > 4095 ? 4095 : p));
  };
  for (int c = 0; c < kPatches; ++c) {
    const int32_t y = Clamp(st.y[c], 1, 4095);
    const int32_t g = Clamp(st.g[c], 1, 4095);
    const int32_t r = gained(st.r[c], entry->wbGainR);
    const int32_t b = gained(st.b[c], entry->wbGainB);
    const int32_t logG = Log2Q8(g);
    logLumaPlane[c] = S16(Log2Q8(y));
    // Chroma is the log ratio to green after white balance: equal channels give 0, and red at
    // twice green gives 256. Exposure changes cancel out as long as no channel clips.
    redChromaPlane[c] = S16(Log2Q8(r) - logG);
    blueChromaPlane[c] = S16(Log2Q8(b) - logG);
    // In the HDR modes the peak is the larger of gained red and green, with blue left out;
    // otherwise it is the cell's luminance. luminanceSatuationCorrection takes its peak from this
    // plane.
    peakPlane[c] = peakOfColour ? (r > g ? r : g) : y;
    // The limit of 1023 keeps the index at or below 127; brighter cells are not counted.
    if (y <= 1023) ++darkLumaHistogram[y >> 3];
  }
  // These steps stay behind the loop: the patch histogram reads logLumaPlane, which the loop has
  // just written.
  dataPreparationLumColor(entry, target);
  dataPreparationPatchHisto(entry);
  dataPreparationLinearPatchHisto(entry);
}

void CAlgorithm::dataPreparationPatchHisto(const SAeEntry*) {
  int32_t counts[kBins] = {};
  for (int c = 0; c < kPatches; ++c) {
    // Each bin spans 24/256 EV. A cell at Y 1024 has log 2560 and falls into bin 106.
    const int32_t bin = logLumaPlane[c] / 24;
    ++counts[bin < 0 ? 0 : (bin > kBins - 1 ? kBins - 1 : bin)];
  }
  for (int k = 0; k < kBins; ++k) logLumaHistogram[k] = counts[k] * 8192 / kPatches;
  // The share p of the brightest cells is a percentage in Q8 of the 8192
  // histogram: 8192 / 100 / 256 = 0.32.
  const float threshold = (m_psAlgorithmConfig ? m_psAlgorithmConfig->scalars[1] : 0) * 0.32f;
  // Walks down from the brightest bin until the wanted share is reached and keeps that bin's
  // centre: bin 106 gives 2556. A scalar of 256, one percent, makes the threshold 81.92. Without a
  // configuration the threshold is 0 and the top bin is taken at once.
  topPercentileLogY = 0;
  int32_t sum = 0;
  for (int k = kBins - 1; k >= 0; --k) {
    sum += logLumaHistogram[k];
    if (static_cast<float>(sum) >= threshold) {
      topPercentileLogY = S16(24 * k + 12);
      break;
    }
  }
}

void CAlgorithm::dataPreparationLinearPatchHisto(const SAeEntry*) {
  int32_t counts[256] = {};
  for (int c = 0; c < kPatches; ++c) {
    // Each bin covers 16 levels, so after the running sum entry k counts the cells with Y below 16
    // * (k + 1). The backlit indication relies on this for entry 3.
    const int32_t bin = m_psInternalStats->y[c] >> 4;
    ++counts[bin > 255 ? 255 : bin];
  }
  int32_t run = 0;
  for (int k = 0; k < 256; ++k) cumulativeLumaHistogram[k] = run += counts[k];
}

// Needs only the Y plane for its level, so the spot/centre mix can run it again after another
// metering. Doing so replaces the stored measured level, the metering kind and the cleared debug
// words.
int16_t CAlgorithm::GetDeltaEvSpot(const SAeEntry* entry, int16_t target) {
  if (!Bound()) return 0;
  WriteTag();
  dataPreparationPixelHisto(entry);
  const uint16_t* y = Y();
  // The corners of the central 4 x 4 square (rows and columns 6 and 9) count once and its inner 2
  // x 2 cells twice, which gives the divisor 4 + 2 * 4 = 12.
  const uint32_t sum = uint32_t{y[102]} + y[105] + y[150] + y[153] + 2 * (uint32_t{y[119]} + y[120] + y[135] + y[136]);
  const int32_t measured = StoreMeasured(*this, Log2Q8(sum / 12), target);
  m_psDebugInfo->meteringType = kKindSpot;
  ClearUnusedCorrections(true);
  return S16(measured - target);
}

int16_t CAlgorithm::GetDeltaEvAverage(const SAeEntry* entry, int16_t target) {
  if (!Bound()) return 0;
  WriteTag();
  dataPreparationPixelHisto(entry);
  const bool food = Diagram() == kDiagramFood;
  const int32_t(&w)[10] = food ? kFoodWeights : kFlatWeights;
  uint64_t sum = 0, weights = 0;
  for (int c = 0; c < kPatches; ++c) {
    // The table entry indexes the weights directly, without the range check of ClassWeight, so its
    // classes must stay within 0..9.
    const int32_t k = w[m_meteringPatchConfigFoodMatrixTable[c / kColumns][c % kColumns]];
    sum += uint64_t(k) * Y()[c];
    weights += k;
  }
  const int32_t measured = StoreMeasured(*this, Log2Q8(WeightedMean(sum, weights)), target);
  m_psDebugInfo->meteringType = kKindAverage;
  ClearUnusedCorrections(true);
  const int16_t bv = SceneBv(entry);
  int32_t d = measured - target;
  d -= patchBrightnessCorrection(bv, target);
  d -= patchColorCorrection(target, target);
  if (food) {
    // The food pass is given the measured level with the EV compensation taken off, while the
    // delta itself keeps the uncorrected measurement. passKind is valid only after this call,
    // hence the later overwrite of the kind.
    d += getDeltaEvByPassForFood(target, S16(measured - EvCompensation()));
    m_psDebugInfo->meteringType = passKind;
  }
  return S16(d);
}

int16_t CAlgorithm::GetDeltaEvVideo(const SAeEntry* entry, int16_t target) {
  if (!Bound()) return 0;
  WriteTag();
  dataPreparationPixelHisto(entry);
  const int32_t measured = StoreMeasured(*this, Log2Q8(ClassMean(1, kVideoWeights, 4095)), target);
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.meteringType = kKindVideo;
  dbg.patchCorrection = 0;
  dbg.highEvWhiteCorrection = 0;
  dbg.histogramTerm = 0;
  dbg.backlitCompensation = 0;
  // The pass works on the linear level and on the P95 and P93 of max(G, R), so the pixel histogram
  // must be prepared first. The pass is added to the delta, and the debug word holds it negated,
  // as a value to subtract.
  const int16_t pass = calculatePassForVideo(target, S16(Linear(measured)), grMaxPercentile[1], grMaxPercentile[0]);
  dbg.passCorrection = S16(-pass);
  const int16_t bv = SceneBv(entry);
  int32_t d = measured - target + pass;
  d -= patchBrightnessCorrection(bv, target);
  d -= patchColorCorrection(target, target);
  return S16(d);
}

uint32_t CAlgorithm::getCenterWeightedAverageY(const SAeEntry* entry) {
  if (!Bound()) return 1;
  const uint16_t* y = Y();
  if (Diagram() == kDiagramDefault && !Video() && m_psMeteringProperty->switches[kSwitchCentreStrip] != 0) {
    // Centre strip: columns 6..9 of rows 3..12, the inner 2 x 4 three times.
    uint32_t sum = 0;
    // The strip has 10 x 4 = 40 cells, and its 8 inner cells count two extra times each: 40 + 16 =
    // 56, the divisor below. Changing the area or the weight means changing 56 too.
    for (int r = 3; r <= 12; ++r) {
      for (int col = 6; col <= 9; ++col) {
        const bool inner = r >= 6 && r <= 9 && (col == 7 || col == 8);
        sum += (inner ? 3u : 1u) * y[r * kColumns + col];
      }
    }
    return WeightedMean(sum, 56);
  }
  // W0 counts every class the class-weight table covers, W1 weighs it.
  const SS16Table* counts = m_psAlgorithmConfig ? &m_psAlgorithmConfig->tables[13] : nullptr;
  const int16_t* w1 = m_psAlgorithmConfig ? m_psAlgorithmConfig->tables[14].data : nullptr;
  // Without a configuration n is 0, every cell is skipped and both means fall back to 1.
  const int32_t n = counts && w1 ? counts->count : 0;
  uint64_t sum0 = 0, n0 = 0;
  int64_t sum1 = 0, n1 = 0;
  for (int c = 0; c < kPatches; ++c) {
    const int32_t k = PatchClass(2, c);
    if (k < 0 || k >= n) continue;
    sum0 += y[c];
    ++n0;
    sum1 += int64_t{w1[k]} * y[c];
    n1 += w1[k];
  }
  const uint32_t h = n0 == 0 ? 1 : WeightedMean(sum0, n0);
  // The class weights are signed, so a weight sum of zero or less, or a weighted sum below it, is
  // caught before the casts to unsigned.
  const uint32_t l = n1 <= 0 || sum1 < n1 ? 1 : WeightedMean(static_cast<uint64_t>(sum1), static_cast<uint64_t>(n1));
  m_psDebugInfo->uniformAverageLogY = S16(Log2Q8(h));
  m_psDebugInfo->weightedAverageLogY = S16(Log2Q8(l));
  const int32_t dw = m_psAlgorithmConfig ? TableCurve(m_psAlgorithmConfig->tables[15], SceneBv(entry)) : 0;
  // dw is a Q8 share chosen by bv: 256 takes only the class-weighted mean, 0 only the uniform one.
  // With l = 400, h = 200 and dw = 64 the level is 100 + 150 = 250.
  const float blend = static_cast<float>(l) * static_cast<float>(dw) / 256.0f +
                      static_cast<float>(h) * static_cast<float>(256 - dw) / 256.0f;
  // A share outside 0..256 can make the blend negative, and converting that to unsigned would be
  // undefined.
  return static_cast<uint32_t>(blend < 0.0f ? 0.0f : blend);
}

uint32_t CAlgorithm::getRtHdrAverageY(const SAeEntry*) {
  // Cells are capped at 2047, about half of full scale, and class 9 weighs 0.
  return Bound() ? ClassMean(1, kRtHdrWeights, 2047) : 1;
}

// Corrections are applied in sequence to a running delta, and the mix comes last because it
// compares that corrected delta with the spot. With corrections off, only the measurement and the
// backlit indication remain.
int16_t CAlgorithm::GetDeltaEvCenterCml(const SAeEntry* entry, int16_t target, bool corrections) {
  if (!Bound()) return 0;
  const int32_t measured = MeasureCentreWeighted(*this, entry, target);
  int32_t d = measured - target;
  if (corrections) {
    const int16_t bv = SceneBv(entry);
    if (m_psMeteringProperty->switches[kSwitchPass] != 0) d += getDeltaEvByPass(target, S16(measured));
    getDeltaEvByPass(target, S16(measured));  // the negated pass in debug 10 also with the pass off
    // Called for its side effects only; the returned value is not used.
    detectColorChartForAwb();
    d -= patchBrightnessCorrection(bv, target);
    d -= highEvWhiteCorrection(bv, target);
    const int16_t backlit = getDeltaEvBacklit();
    m_psDebugInfo->backlitCompensation = backlit;
    d -= backlit;
    d -= luminanceSatuationCorrection(entry, 0);
    // Still frames only. The spot metering inside the mix clears the backlit and patch debug words
    // and sets kind 10, which is why the patch word and the final kind are written after it.
    if (m_psExposureProperty->video == 0) d -= spotCenterMixMeteringCorrection(S16(d), entry, target);
    // Reported in the debug block only; it is not subtracted from the delta.
    m_psDebugInfo->patchCorrection = AwbModeSet() ? 0 : patchCorrection(bv, target);
  }
  // While either HDR mode is on, the indication word is left at its earlier value.
  if (m_psMeteringProperty->rtHdrMode == 0 && m_psMeteringProperty->hdrAutoState[0] == 0) {
    ExposureWords().backlitIndication = indicationForBacklit_atHDROff() ? 1 : 0;
  }
  m_psDebugInfo->meteringType = kKindCentreCml;
  return S16(d);
}

int16_t CAlgorithm::GetDeltaEvRtHdrAverage(const SAeEntry* entry, int16_t target) {
  if (!Bound()) return 0;
  WriteTag();
  dataPreparation(entry, target);
  dataPreparationPixelHisto(entry);
  const int32_t measured = StoreMeasured(*this, Log2Q8(getRtHdrAverageY(entry)), target);
  const int16_t bv = SceneBv(entry);
  int32_t d = measured - target;
  d -= patchBrightnessCorrection(bv, target);
  d -= patchColorCorrection(target, target);
  d -= highEvWhiteCorrection(bv, target);
  const int16_t backlit = getDeltaEvBacklit();
  d -= backlit;
  // The switch gates the pass as a whole here, using P95, P96 and P98 of max(G, R). It is added to
  // the delta and stored negated.
  if (m_psMeteringProperty->switches[kSwitchPass] != 0) {
    const int16_t pass = calculatePassForRtHdr(target, S16(Linear(measured)), grMaxPercentile[1],
                                               grMaxPercentile[2], grMaxPercentile[3]);
    d += pass;
    m_psDebugInfo->passCorrection = S16(-pass);
  }
  m_psDebugInfo->patchCorrection = patchCorrection(bv, target);
  m_psDebugInfo->meteringType = kKindRtHdrAverage;
  m_psDebugInfo->backlitCompensation = backlit;
  // The mix re-runs the spot metering last, so the spot's words (kind 10,
  // measured luminance) are what the debug block keeps.
  d -= spotCenterMixMeteringCorrection(S16(d), entry, target);
  return S16(d);
}

int16_t CAlgorithm::getDeltaEvBacklit() {
  if (m_psMeteringProperty->switches[kSwitchBacklit] == 0) return 0;
  uint32_t low = 0, high = 0, spread = 0;
  const uint32_t r = backlitDetectionPixelBasedRgbHist(&low, &high, &spread);
  // The whole word is tested, so a set smart-auto flag in bit 16 continues even with a likelihood
  // of 0. For example 0x10050 passes and yields a likelihood of 80.
  if (r == 0) return 0;
  const int16_t likelihood = S16(r & 0xFFFF);
  return RtHdrThisFrame() ? backlitCompensationForRtHdr(&likelihood, &spread)
                          : backlitCompensation(&likelihood, &spread);
}

bool CAlgorithm::indicationForBacklit_atHDROff() {
  const int32_t dark = cumulativeLumaHistogram[3];  // cells with Y below 64
  m_psDebugInfo->backlitIndication = S16(dark);
  const int32_t live = Live().liveDeltaEv;
  // A live delta beyond 76/256, about 0.3 EV, in either direction gives no indication.
  if (live < -76 || live > 76) return false;
  // Either more than 44 dark cells together with the smart-auto flag, or a bv above 6 EV (1536)
  // with a face delta more than 2.2 EV (563) below zero.
  return (dark > 44 && Words().smartAutoBacklit != 0) || (NewestBv() > 1536 && Words().faceDeltaEv < -563);
}

// Adds two terms that are zero or negative, so the callers' subtraction leaves the delta alone or
// raises it. It relies on peakPlane and the chroma deviations of this frame's preparation and on a
// binding its callers have checked.
int16_t CAlgorithm::luminanceSatuationCorrection(const SAeEntry* entry, int16_t) {
  const SInternalStats& st = *m_psInternalStats;
  const bool green = RtHdrThisFrame() || HdrAutoThisFrame();
  uint64_t sum = 0;
  int32_t count = 0;
  uint32_t lo = 4095, hi = 0;
  int32_t peak = 0;
  for (int c = 0; c < kPatches; ++c) {
    const int32_t k = PatchClass(2, c);
    if (k < 0 || k > kCentreAreaClass) continue;
    const uint32_t v = green ? st.g[c] : st.y[c];
    sum += v;
    ++count;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
    if (peakPlane[c] > peak) peak = peakPlane[c];
  }
  const int32_t lAvg = count ? Log2Q8(static_cast<int64_t>(sum / count)) : 0;
  const int32_t lMax = Log2Q8(hi), lMin = Log2Q8(lo), lPeak = Log2Q8(peak);
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.saturationAverageLogY = S16(lAvg);
  dbg.saturationMaxLogY = S16(lMax);
  dbg.saturationMinLogY = S16(lMin);
  dbg.saturationPeakLogY = S16(lPeak);

  const int32_t bv = SceneBv(entry);
  static constexpr SPoint kBv[] = {{1326, 0}, {1582, 51}, {1838, 128}, {2094, 256}, {2350, 256}, {2606, 256}, {2734, 0}};
  static constexpr SPoint kDiff[] = {{384, 0}, {460, -25}, {512, -51}, {640, -102}};
  static constexpr SPoint kPeak[] = {{2688, 0}, {2816, 256}, {2867, 256}, {3020, 204}};
  const int32_t wBv = CurveWithEnds(bv, kBv, 0, 0);
  const int32_t wAvg = lAvg < 1920 ? 0 : (lAvg > 2176 ? 256 : lAvg - 1920);
  const int32_t wDiff = CurveWithEnds(lPeak - lAvg, kDiff, 0, -102);
  const int32_t wPeak = CurveWithEnds(lPeak, kPeak, 0, 204);
  // The four factors multiply, so any one at 0 cancels the term. With lAvg 2176, lPeak 2816 and bv
  // 2094 the factors are 256, 256, -102 and 256, and the term is -102, about -0.4 EV.
  const int32_t bright = Q8(Q8(Q8(wAvg, wBv), wDiff), wPeak);
  dbg.saturationBrightTerm = S16(bright);

  static constexpr SPoint kRange[] = {{256, 0}, {384, -76}, {640, -76}, {896, -38}, {1152, 0}};
  static constexpr SPoint kBv2[] = {{1024, 0}, {1280, 256}, {2304, 256}, {2560, 0}};
  static constexpr SPoint kChroma[] = {{7, 0}, {25, 256}, {38, 256}, {58, 0}};
  const int32_t f = redChromaDeviation > blueChromaDeviation ? redChromaDeviation : blueChromaDeviation;
  // Strongest for a moderate brightness range at mid bv with a little colour: a range of 384, bv
  // 1280 and a deviation of 25 give -76. A deviation of 58 or more cancels it.
  const int32_t range = Q8(Q8(CurveWithEnds(bv, kBv2, 0, 0), CurveWithEnds(lMax - lMin, kRange, 0, 0)),
                           CurveWithEnds(f, kChroma, 0, 0));
  dbg.saturationRangeTerm = S16(range);
  return S16(bright + range);
}

int16_t CAlgorithm::spotCenterMixMeteringCorrection(int16_t deltaEv, const SAeEntry* entry, int16_t target) {
  const int32_t spot = GetDeltaEvSpot(entry, target);
  // Positive when the delta so far is above the spot's, meaning the centre is darker than the
  // weighted frame. A negative difference gets no correction, so the mix only ever pulls the delta
  // down towards the spot.
  const int32_t diff = deltaEv - spot;
  static constexpr SPoint kHdrAuto[] = {{204, 0}, {256, 76}, {332, 128}, {512, 204}};
  static constexpr SPoint kRtHdr[] = {{204, 0}, {256, 64}, {614, 89}, {896, 148}};
  static constexpr SPoint kStill[] = {{128, 0}, {204, 76}, {256, 128}, {409, 204}};
  static constexpr SPoint kBv[] = {{1024, 0}, {1280, 76}, {1664, 179}, {2176, 256}};
  const int32_t mix = HdrAutoThisFrame() ? CurveWithEnds(diff, kHdrAuto, 0, 204)
                      : RtHdrThisFrame() ? CurveWithEnds(diff, kRtHdr, 0, 148)
                                         : CurveWithEnds(diff, kStill, 0, 204);
  // The newest bv scales the mix. For a still with delta 300 and spot 44 the difference 256 gives
  // 128; at bv 1280 the scale is 76, so the correction is 128 * 76 / 256 = 38.
  const int32_t result = Q8(mix, CurveWithEnds(NewestBv(), kBv, 0, 256));
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.mixCentreDeltaEv = deltaEv;
  dbg.mixSpotDeltaEv = S16(spot);
  dbg.mixCorrection = S16(result);
  spotCenterMix = S16(result);
  return S16(result);
}

int16_t CAlgorithm::patchCorrection(int16_t bv, int16_t target) {
  const SS16Table* curve = m_psAlgorithmConfig ? &m_psAlgorithmConfig->tables[3] : nullptr;
  int32_t sum = 0;
  for (int c = 0; c < kPatches; ++c) {
    const int32_t h = curve ? TableCurve(*curve, bv + logLumaPlane[c] - target) : 0;
    const int32_t b = PatchColourTerm(*this, c, target);
    // Two terms of the same sign do not add up; the stronger one wins, so 40 and 60 give 60.
    // Opposite signs offset each other: 40 and -60 give -20.
    sum += (h > 0 && b > 0) ? (h > b ? h : b) : (h < 0 && b < 0) ? (h < b ? h : b) : h + b;
  }
  return S16(sum / 256);
}

// Like the centre metering but without the pass and the high-EV white correction, and with the mix
// also in video. The bright-area term is added even when corrections are off.
int16_t CAlgorithm::GetDeltaEvFaceUnLockCml(const SAeEntry* entry, int16_t target, bool corrections) {
  if (!Bound()) return 0;
  const int32_t measured = MeasureCentreWeighted(*this, entry, target);
  int32_t d = measured - target;
  if (corrections) {
    d -= patchBrightnessCorrection(SceneBv(entry), target);
    const int16_t backlit = getDeltaEvBacklit();
    m_psDebugInfo->backlitCompensation = backlit;
    d -= backlit;
    d -= luminanceSatuationCorrection(entry, 0);
    d -= spotCenterMixMeteringCorrection(S16(d), entry, target);
  }
  const int32_t u = dataPreparationFaceUnLock();
  m_psDebugInfo->meteringType = 18;
  return S16(d + u);
}

// Reads logLumaPlane, so the frame must be prepared first. Each call advances the four-entry ring
// and should therefore happen once per frame.
int16_t CAlgorithm::dataPreparationFaceUnLock() {
  static constexpr SPoint kBright[] = {{2892, 0}, {2969, 256}, {3072, 665}};
  int32_t sum = 0, bright = 0;
  for (int c = 0; c < kPatches; ++c) {
    const int32_t w = CurveWithEnds(logLumaPlane[c], kBright, 0, 665);
    sum += w;
    if (w > 128) ++bright;
  }
  const int32_t mean = sum / kPatches;
  // Small bright areas are ignored: up to 100 cells give 0, 175 give 128, and 250 or more give the
  // full 256.
  const int32_t share = bright < 100 ? 0 : (bright > 250 ? 256 : 256 * (bright - 100) / 150);
  const int32_t c = Q8(share, mean);
  SMeteringWords& w = Words();
  // An index outside the ring restarts at 0, so the write below cannot leave the array.
  const uint8_t i = w.faceUnlockRingIndex < 4 ? w.faceUnlockRingIndex : 0;
  w.faceUnlockRing[i] = S16(c);
  w.faceUnlockRingIndex = static_cast<uint8_t>((i + 1) & 3);
  int32_t ringSum = 0;
  for (int16_t v : w.faceUnlockRing) ringSum += v;
  if (ringSum > 5120) ringSum = 5120;
  // Falls linearly from 256 at a ring sum of 2048 to 243 at 3072, meeting both fixed ends without
  // a step. The ring steers only this gain: four frames at 600 sum to 2400, the gain is 252, and
  // the result is about 590.
  const int32_t gain = ringSum < 2048 ? 256 : (ringSum > 3072 ? 243 : 256 + (26624 - 13 * ringSum) / 1024);
  return S16(Q8(gain, c));
}

}  // namespace QvAe
