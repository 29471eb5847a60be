// Statistics preparation: log patch planes, stability count, patch colour
// summary, patch histograms and pixel-histogram shares and percentiles.
#include <cstdlib>

#include "ae_core/histogram_share.h"
#include "algorithm_internal.h"
#include "ae_framework.h"
#include "qvae_api.h"

namespace QvAe {

using namespace Algorithm;

namespace {

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Equal neighbours pass, since only a drop fails. FirstAboveEach depends on this order, and the
// static_asserts below check each table at compile time, so a misordered threshold stops the
// build.
template <int N>
constexpr bool Rising(const uint32_t (&th)[N]) {
  for (int n = 1; n < N; ++n)
    if (th[n] < th[n - 1]) return false;
  return true;
}

// Index of the first bin whose running sum exceeds a threshold, a hit at bin 0
// counting from bin 1, or -1 when never exceeded; for each of N rising
// thresholds in one pass: the running sums only grow, so each threshold's bin
// is at or after the one before.
template <int N>
void FirstAboveEach(const uint32_t* hist, const uint32_t (&th)[N], int32_t (&out)[N]) {
  // The sum is 64 bits wide so that adding 32-bit counts cannot wrap.
  uint64_t sum = 0;
  int k = 0;
  // One bin can answer several thresholds, hence the inner while. With counts {10, 0, 30} and
  // thresholds {5, 20, 100}, bin 0 answers 5 and is reported as 1, bin 2 answers 20, and 100 is
  // left for the closing loop to mark -1.
  for (int32_t b = 0; b < CAlgorithm::kBins && k < N; ++b) {
    sum += hist[b];
    while (k < N && sum > th[k]) out[k++] = b == 0 ? 1 : b;
  }
  while (k < N) out[k++] = -1;
}

// x / t for many x over one t. The double quotient is only an estimate,
// corrected to the exact floor; values from 2^53 up divide directly.
class CQuotient {
 public:
  // t must not be zero. The pixel-histogram code raises each empty total to 1 before building a
  // quotient.
  explicit CQuotient(uint64_t t) : m_t(t), m_inv(1.0 / static_cast<double>(t)) {}
  uint64_t Of(uint64_t x) const {
    // Integers below 2^53 convert to double exactly, so the only error in the estimate comes from
    // the reciprocal and the product. The two loops in Of then step q down or up until q * t <= x
    // < (q + 1) * t.
    constexpr uint64_t kExact = uint64_t{1} << 53;
    if (x >= kExact || m_t >= kExact) return x / m_t;
    uint64_t q = static_cast<uint64_t>(static_cast<double>(x) * m_inv);
    while (q * m_t > x) --q;
    while (x - q * m_t >= m_t) ++q;
    return q;
  }

 private:
  uint64_t m_t;
  double m_inv;
};

// Turns a FirstAboveEach bin into a level of 256 per bin. A threshold that was never exceeded (-1)
// gives 0, which stays distinct from a hit at bin 0 because that is reported as bin 1, level 256.
// The top bin gives 127 * 256 = 32512, which still fits 16 bits.
inline int16_t Level(int32_t bin) { return S16(bin < 0 ? 0 : bin * 256); }

}  // namespace

int32_t CAlgorithm::ClassOf(int i) const { return PatchClass(ClassMap(), i); }

// Reads the second metering table when a configuration supplies it, otherwise the built-in 16 x 16
// table by row and column. The result is held to 0..9, so a configured value outside that range
// cannot reach callers. i must be a valid patch index.
int32_t CAlgorithm::RingOf(int i) const {
  const SS16Table* t = m_psMeteringPatchConfig ? &m_psMeteringPatchConfig[1] : nullptr;
  const int16_t* map = t ? ConfigTable(*t, kPatches) : nullptr;
  const int32_t r = map ? map[i] : m_meteringPatchConfigFoodMatrixTable[i / 16][i % 16];
  return r < 0 ? 0 : (r > 9 ? 9 : r);
}

// Runs the patch-based steps in the order they need. The loop here fills the log planes m_logY,
// m_logRG and m_logBG, which the colour summary and the log histogram read afterwards. The linear
// histogram goes back to the raw patch statistics. The pixel histograms are prepared by separate
// calls.
void CAlgorithm::dataPreparation(const SAeEntry* entry, int16_t target) {
  if (!Bound() || entry == nullptr) return;
  const SInternalStats& st = *m_psInternalStats;
  m_saturationLevel = S16(SatLog(QvAeConvert_RGB2Y(4095, 4095, 4095)));
  // dataPreparationLumColor only ever raises these maxima, so they have to be cleared here for
  // each frame.
  m_maxLogY = m_unsatMaxLogY = m_meanLogY = 0;
  m_centreMaxLogY = 0;
  for (uint32_t& b : m_darkPatchHist) b = 0;

  // Tolerance for calling a patch stable, by log luma: dark patches may move by 128 and the
  // brightest by 38. A patch at log luma 1280 is allowed 89.
  static constexpr SPoint kStability[] = {{512, 128}, {1280, 89}, {2816, 64}, {2969, 38}};
  const int32_t ev = CurrentEv();
  const bool converged = LiveViewFactors().converged == 1;
  // True only on the first converged frame after an unconverged one. It must be worked out before
  // previousConverged is overwritten after the loop.
  const bool convergedNow = converged && Words().previousConverged == 0;
  int32_t stable = 0;
  for (int i = 0; i < kPatches; ++i) {
    const int32_t y = Clamp(st.y[i], 1, 4095);
    const int32_t l = LogY(y);
    m_logY[i] = S16(l);
    const int32_t t = l <= 511 ? 128 : (l >= 2970 ? 38 : Interpolate(l, kStability));
    // The stored reference includes the exposure value, so a change of exposure that is matched by
    // the opposite change in patch luma still counts as stable. The comparison comes before the
    // next line refreshes the reference; the other way round, every patch would look stable on a
    // newly converged frame.
    if (Abs(m_sceneLum[i] - (l + ev)) < t) ++stable;
    if (convergedNow) m_sceneLum[i] = S16(l + ev);
    // The gains have 8 fractional bits, so 256 leaves a channel unchanged: a gain of 512 on a red
    // value of 1000 gives 2000. The lower clamp to 1 keeps zero out of LogY.
    const int32_t rw = Clamp((int32_t{entry->wbGainR} * st.r[i]) >> 8, 1, 4095);
    const int32_t bw = Clamp((int32_t{entry->wbGainB} * st.b[i]) >> 8, 1, 4095);
    const int32_t g = Clamp(st.g[i], 1, 4095);
    const int32_t lg = LogY(g);
    // A difference of logs is the log of the ratio, so these planes hold red/green and blue/green
    // independent of patch brightness.
    m_logRG[i] = S16(LogY(rw) - lg);
    m_logBG[i] = S16(LogY(bw) - lg);
    m_grMax[i] = static_cast<uint32_t>(g > rw ? g : rw);
    // Bins are 8 codes wide, and the limit of 1023 keeps the index at 127 or below.
    if (y <= 1023) ++m_darkPatchHist[y >> 3];
  }
  Words().previousConverged = converged ? 1 : 0;
  m_stablePatchCount = static_cast<uint16_t>(stable);
  Words().stablePatchCount = m_stablePatchCount;

  dataPreparationLumColor(entry, target);
  dataPreparationPatchHisto(entry);
  dataPreparationLinearPatchHisto(entry);
}

void CAlgorithm::dataPreparationLinearPatchHisto(const SAeEntry*) {
  if (m_psInternalStats == nullptr) return;
  for (uint32_t& b : m_linearCumHist) b = 0;
  for (int i = 0; i < kPatches; ++i) {
    const uint32_t y = m_psInternalStats->y[i];
    // Bins are 16 codes wide. Anything above 4094 goes to the last bin, which also keeps larger
    // inputs inside the array.
    ++m_linearCumHist[y > 4094 ? 255 : (y < 2 ? 0 : y >> 4)];
  }
  // Summing in place, from low to high, turns the counts into a cumulative histogram: entry b is
  // the number of patches in bins 0 to b, and the last entry equals the number of patches.
  for (int b = 1; b < 256; ++b) m_linearCumHist[b] += m_linearCumHist[b - 1];
}

// Summarises the log planes in one pass over the patches, then publishes the results to members
// and the debug block. The planes and the cleared maxima must already be in place from
// dataPreparation. entry may be null, in which case only the dark-window search is skipped.
void CAlgorithm::dataPreparationLumColor(const SAeEntry* entry, int16_t target) {
  if (!Bound()) return;
  const SInternalStats& st = *m_psInternalStats;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  const int32_t sat = SatLog(QvAeConvert_RGB2Y(4063, 4063, 4063));
  // Colour weight by distance from the target: full from 460 below to 256 above, fading to 0 at
  // 640 on either side. A patch 550 below the target lies halfway up the ramp and gets 128.
  static constexpr SPoint kColourWeight[] = {{-640, 0}, {-460, 256}, {256, 256}, {640, 0}};

  int64_t sumRG = 0, sumBG = 0, sumAbsRG = 0, sumAbsBG = 0, meanSum = 0;
  int64_t lowerSum = 0, class2Sum = 0;
  int32_t lowerN = 0, class2N = 0, innerN = 0, innerDark = 0, dark = 0;
  int32_t farBelow = 0, farBelow13 = 0;
  // The extremes start beyond their expected ranges so that the first patch replaces them. If no
  // patch qualifies, the seeds themselves are published, and a minimum larger than its maximum
  // then marks an empty set.
  int32_t maxWRG = -32767, maxWRG_BG = 0, maxWBG = -32767, maxWBG_RG = 0;
  int32_t minWRG = 32767, minWRG_BG = 0, minWBG = 32767, minWBG_RG = 0;
  int32_t innerMax = -32767;
  int64_t cRG = 0, cBG = 0, cY = 0, s6RG = 0, s6BG = 0, s6Y = 0;
  int32_t cN = 0, n6 = 0;
  int32_t min6RG = 2560, max6RG = -2560, min6Y = 3072, max6Y = 0;
  int32_t dev6RG = -32767, dev6BG = -32767, dev6Y = -32767;
  int32_t fMaxRG = -2560, fMinRG = 2560, fMaxY = 0, fMinY = 3072;
  int32_t darkWindow = 2816;
  // The class-6 means of the previous run are copied before this run overwrites them, because the
  // deviations below measure change against them.
  const int32_t prev6RG = m_class6LogRG, prev6BG = m_class6LogBG, prev6Y = m_class6LogY;
  const uint16_t* grid = entry ? entry->lumaGrid : nullptr;

  auto filtered = [&](int32_t rg, int32_t l) {
    fMaxRG = rg > fMaxRG ? rg : fMaxRG;
    fMinRG = rg < fMinRG ? rg : fMinRG;
    fMaxY = l > fMaxY ? l : fMaxY;
    fMinY = l < fMinY ? l : fMinY;
  };

  const int16_t* classes = ClassMap();
  for (int i = 0; i < kPatches; ++i) {
    const int32_t l = m_logY[i], rg = m_logRG[i], bg = m_logBG[i];
    const int32_t k = PatchClass(classes, i);
    const int32_t y = Clamp(st.y[i], 1, 4095);
    if (l > m_maxLogY) m_maxLogY = S16(l);
    if (l < sat && l > m_unsatMaxLogY) m_unsatMaxLogY = S16(l);

    if (k <= 6) {
      // The debug block holds 70 inner patches.
      if (innerN < 70) dbg.innerPatchLogY[innerN] = S16(l);
      // A 2 x 2 block: rows 10 and 11, columns 7 and 8 of the 16 x 16 patch grid. Its luma is
      // summed linearly and the log is taken from the mean.
      if (i == 167 || i == 168 || i == 183 || i == 184) {
        lowerSum += y;
        ++lowerN;
      }
      // Patches 167 and 168 are kept out of the class-2 mean; they already count in the block
      // above.
      if (k == 2 && i != 167 && i != 168) {
        class2Sum += y;
        ++class2N;
      }
      const int32_t d = l - target;
      const int32_t w = (d < -640 || d > 640) ? 0 : Interpolate(d, kColourWeight);
      const int32_t wrg = Q8(rg, w), wbg = Q8(bg, w);
      // Signed and absolute sums are both kept: in the signed ones opposite casts cancel, while
      // the absolute ones still show how strong the colour is.
      if (w > 0) {
        sumRG += wrg;
        sumBG += wbg;
        sumAbsRG += Abs(wrg);
        sumAbsBG += Abs(wbg);
      }
      // Each extreme also records the other ratio of the same patch, so the pair describes one
      // real patch. Unlike the sums, this runs for patches of weight 0 as well.
      if (wrg > maxWRG) { maxWRG = wrg; maxWRG_BG = wbg; }
      if (wrg < minWRG) { minWRG = wrg; minWRG_BG = wbg; }
      if (wbg > maxWBG) { maxWBG = wbg; maxWBG_RG = wrg; }
      if (wbg < minWBG) { minWBG = wbg; minWBG_RG = wrg; }
      if (l <= 1535) ++innerDark;
      if (l > innerMax) innerMax = l;
      ++innerN;
      if (k == 0) {
        if (l > m_centreMaxLogY) m_centreMaxLogY = S16(l);
        cRG += rg;
        cBG += bg;
        cY += l;
        ++cN;
      }
    }

    if (grid && (k <= 1 || i == 87 || i == 88)) {
      // A patch covers 4 columns and 3 rows of the luma grid; the window takes 4 columns and 6
      // rows starting 2 rows higher. Patch 87 (row 5, column 7) starts at grid row 13, column 28.
      // The test below rejects the outer columns and the last row, and its 129 limit also rules
      // out row 1, leaving patch rows 2 to 14 and columns 1 to 14.
      const int32_t r0 = 3 * (i / 16) - 2, col = 4 * (i % 16);
      // Every shifted window must lie inside the 64 x 48 grid.
      if (r0 * kGridW + col - 1 >= 129 && r0 >= 0 && r0 + 6 <= kGridH && col - 1 >= 0 &&
          col + 2 + 4 <= kGridW) {
        uint32_t lowest = 4095;
        // Four positions, from one column left to two right, are averaged over their 24 cells and
        // the darkest is kept, so a dark object need not line up with the patch.
        for (int32_t shift = -1; shift <= 2; ++shift) {
          uint32_t sum = 0;
          for (int32_t r = r0; r < r0 + 6; ++r)
            for (int32_t c = col + shift; c < col + shift + 4; ++c) sum += grid[r * kGridW + c];
          const uint32_t m = static_cast<uint32_t>(Clamp(static_cast<int32_t>(sum / 24), 1, 4095));
          if (m < lowest) lowest = m;
        }
        // darkWindow starts at 2816, so that is both the upper bound of the result and its value
        // when there is no grid.
        const int32_t lw = LogY(lowest);
        if (lw < darkWindow) darkWindow = lw;
      }
    }

    // The class-6 statistics use successively smaller sets: ranges, means and colour deviations
    // leave out 215 and 216, the luma deviation also drops 70, 73 and 198 to 201, and the filtered
    // ranges drop six more. Four class-4 patches are then added to the filtered ranges.
    if (k == 6 && i != 215 && i != 216) {
      min6RG = rg < min6RG ? rg : min6RG;
      max6RG = rg > max6RG ? rg : max6RG;
      min6Y = l < min6Y ? l : min6Y;
      max6Y = l > max6Y ? l : max6Y;
      if (Abs(bg - prev6BG) > dev6BG) dev6BG = Abs(bg - prev6BG);
      if (Abs(rg - prev6RG) > dev6RG) dev6RG = Abs(rg - prev6RG);
      s6RG += rg;
      s6BG += bg;
      s6Y += l;
      ++n6;
      if (i != 70 && i != 73 && (i < 198 || i > 201)) {
        if (Abs(l - prev6Y) > dev6Y) dev6Y = Abs(l - prev6Y);
        if (i != 164 && i != 171 && i != 180 && i != 181 && i != 186 && i != 187) filtered(rg, l);
      }
    }
    if (k == 4 && (i == 116 || i == 123 || i == 132 || i == 139)) filtered(rg, l);
    if (k <= 8 && l <= 1023) ++dark;
    if (l - target <= -769) {
      ++farBelow;
      if (k == 13) ++farBelow13;
    }
    meanSum += l;
  }

  // Fades patches of class 13 out of the far-below count as the exposure value goes from 2176 to
  // 2432. At 2304 f is 128, so 40 far-below patches with 10 of class 13 give 15 + 20 = 35.
  const int32_t f = Clamp(CurrentEv() - 2176, 0, 256);
  m_farBelowCount = S16(static_cast<int32_t>(f * (farBelow - farBelow13) / 256.0 +
                                             (256 - f) * farBelow / 256.0));
  m_meanLogY = S16(static_cast<int32_t>(meanSum / 256));
  if (innerN > 0) {
    // The divisor is the count of all inner patches, not the sum of weights, so patches far from
    // the target pull the mean colour towards neutral.
    m_meanLogRG = S16(static_cast<int32_t>(sumRG / innerN));
    m_meanLogBG = S16(static_cast<int32_t>(sumBG / innerN));
    m_meanAbsWRG = S16(static_cast<int32_t>(sumAbsRG / innerN));
    m_meanAbsWBG = S16(static_cast<int32_t>(sumAbsBG / innerN));
  } else {
    m_meanLogRG = m_meanLogBG = m_meanAbsWRG = m_meanAbsWBG = 0;
  }
  // Here and for class 2 the log is taken of a linear mean; the centre and class-6 values below
  // are means of logs. The two kinds differ when patches vary in brightness.
  m_lowerCentreLogY = S16(lowerN ? LogY(lowerSum / lowerN) : 0);
  m_class2LogY = S16(class2N ? LogY(class2Sum / class2N) : 0);
  m_centreLogRG = S16(cN ? static_cast<int32_t>(cRG / cN) : 0);
  m_centreLogBG = S16(cN ? static_cast<int32_t>(cBG / cN) : 0);
  m_centreLogY = S16(cN ? static_cast<int32_t>(cY / cN) : 0);
  m_class6LogRG = S16(n6 ? static_cast<int32_t>(s6RG / n6) : 0);
  m_class6LogBG = S16(n6 ? static_cast<int32_t>(s6BG / n6) : 0);
  m_class6LogY = S16(n6 ? static_cast<int32_t>(s6Y / n6) : 0);
  m_class6DevRG = S16(dev6RG);
  m_class6DevBG = S16(dev6BG);
  m_class6DevY = S16(dev6Y);
  m_innerMaxLogY = S16(innerMax);
  m_darkPatchCount = S16(dark);
  m_innerDarkCount = S16(innerDark);
  m_maxWRG = S16(maxWRG);
  m_maxWRG_BG = S16(maxWRG_BG);
  m_maxWBG = S16(maxWBG);
  m_maxWBG_RG = S16(maxWBG_RG);
  m_minWRG = S16(minWRG);
  m_minWRG_BG = S16(minWRG_BG);
  m_minWBG = S16(minWBG);
  m_minWBG_RG = S16(minWBG_RG);
  m_darkWindowMin = S16(darkWindow);
  m_class6MinLogY = S16(min6Y);
  m_class6MaxLogY = S16(max6Y);
  m_class6MinLogRG = S16(min6RG);
  m_class6MaxLogRG = S16(max6RG);
  m_filtMinLogY = S16(fMinY);
  m_filtMaxLogY = S16(fMaxY);
  m_filtMinLogRG = S16(fMinRG);
  m_filtMaxLogRG = S16(fMaxRG);

  dbg.meanAbsLogRG = m_meanAbsWRG;
  dbg.meanAbsLogBG = m_meanAbsWBG;
  dbg.lowerCentreLogMean = m_lowerCentreLogY;
  dbg.class2LogMean = m_class2LogY;
  // The debug block has its own order: the two maxima, the two means, the partners of the maxima,
  // then each minimum followed by its partner.
  const int16_t extremes[10] = {m_maxWRG, m_maxWBG, m_meanLogRG, m_meanLogBG, m_maxWRG_BG,
                                m_maxWBG_RG, m_minWRG, m_minWRG_BG, m_minWBG, m_minWBG_RG};
  for (int n = 0; n < 10; ++n) dbg.colourExtremes[n] = extremes[n];
  dbg.maxInnerLogY = m_innerMaxLogY;
  dbg.darkPatchCount = m_darkPatchCount;
  dbg.darkPatchesBelowTarget = m_farBelowCount;
}

void CAlgorithm::dataPreparationPatchHisto(const SAeEntry*) {
  uint32_t norm[kBins] = {};
  for (int i = 0; i < kPatches; ++i) {
    // Negative logs go to bin 0 and values from 3048 up to bin 127; the others fall in bins 24
    // wide. Each patch adds the same share of a nominal total of 8192.
    const int32_t l = m_logY[i] < 0 ? 0 : m_logY[i];
    norm[l >= 3048 ? 127 : l / 24] += 8192 / kPatches;
  }
  // The configuration's shares stand as given (a share of 0 or below is
  // reached at the first bin); this build's defaults stand in only without a
  // configuration.
  const int32_t low = m_psAlgorithmConfig ? m_psAlgorithmConfig->scalars[0] : Defaults::kPatchLowShare;
  const int32_t high = m_psAlgorithmConfig ? m_psAlgorithmConfig->scalars[1] : Defaults::kPatchHighShare;
  // Shares are percentages with 8 fractional bits, since 25600 is 100 * 256. A share of 256, or
  // 1%, becomes a threshold of 81.
  const int32_t highTh = high * 8192 / 25600;
  const int32_t lowTh = low * 8192 / 25600;
  m_patchHighPercentile = 0;
  int32_t sum = 0;
  // Walks down from the brightest bin so that the share is measured from the top. The result is
  // the bin's centre: bin 50 gives 1212. The low percentile below does the same from the bottom.
  for (int b = kBins - 1; b >= 0; --b) {
    sum += static_cast<int32_t>(norm[b]);
    if (sum >= highTh) {
      m_patchHighPercentile = S16(24 * b + 12);
      break;
    }
  }
  m_patchLowPercentile = 0;
  sum = 0;
  for (int b = 0; b < kBins; ++b) {
    sum += static_cast<int32_t>(norm[b]);
    if (sum >= lowTh) {
      m_patchLowPercentile = S16(24 * b + 12);
      break;
    }
  }
  // Must follow both percentile searches, because it reads their difference.
  calculateWeightForMaxMinDiff();
}

// Combines two weights that fall from 256 to 0: one as Bv rises from 1919 to 2125, the other as
// the spread between the patch percentiles grows from 179 to 384. Without a state the Bv weight is
// 256 and the spread alone decides.
void CAlgorithm::calculateWeightForMaxMinDiff() {
  static constexpr SPoint kBvWeight[] = {{1919, 256}, {2125, 0}};
  static constexpr SPoint kDiffWeight[] = {{179, 256}, {384, 0}};
  const int32_t wb = m_psState ? Interpolate(CurrentBv(), kBvWeight) : 256;
  const int32_t wd = Interpolate(m_patchHighPercentile - m_patchLowPercentile, kDiffWeight);
  m_maxMinWeight = S16(Q8(wb, wd));
}

// Turns the three channel histograms into shares of 8192 and reads percentiles from them. The
// returned reference is to a member that the next call overwrites. dataPreparationPostPixelHisto
// uses the m_histRGB left here, so it has to run afterwards.
const SPixelPercentiles& CAlgorithm::dataPreparationPixelHisto(const SAeEntry* entry) {
  const bool present = entry && entry->redHist && entry->greenHist && entry->blueHist;
  if (!present) {
    // Without the three histograms there is nothing to measure.
    m_topComplementRGB = m_topComplementRG = m_brightPeakBin = 0;
    for (int16_t& v : m_maxRgbPercentile) v = 0;
    for (int16_t& v : m_maxRgHigh) v = 0;
    m_g20Level = m_g95Level = 0;
    for (uint32_t& v : m_gBelowMean) v = 0;
    for (int b = 0; b < kBins; ++b)
      m_rawMaxRgb[b] = m_histRG[b] = m_histRGB[b] = m_histR[b] = m_histG[b] = m_histB[b] = 0;
    m_pixelPercentiles = SPixelPercentiles{};
    return m_pixelPercentiles;
  }

  // Host counts are 32-bit; totals and scaled counts are kept in 64 bits.
  uint64_t r[kBins], g[kBins], b[kBins];
  Histogram::WbCombine(entry->redHist, entry->wbGainR, 2, r);
  Histogram::WbCombine(entry->greenHist, 256, 2, g);
  Histogram::WbCombine(entry->blueHist, entry->wbGainB, 2, b);

  // rg and rgb take the larger channel count in each bin; they are not histograms of each pixel's
  // maximum. Their totals can therefore exceed a single channel's, which is why each has its own
  // divisor.
  uint64_t rg[kBins], rgb[kBins], g128[kBins];
  uint64_t tR = 0, tG = 0, tB = 0, tRG = 0, tRGB = 0, tG128 = 0, moment = 0;
  for (int j = 0; j < kBins; ++j) {
    rg[j] = r[j] > g[j] ? r[j] : g[j];
    rgb[j] = rg[j] > b[j] ? rg[j] : b[j];
    // The integer division drops green bins with fewer than 128 counts, so sparse bins affect
    // neither the green levels nor the mean.
    g128[j] = g[j] / 128;
    tR += r[j];
    tG += g[j];
    tB += b[j];
    tRG += rg[j];
    tRGB += rgb[j];
    tG128 += g128[j];
    moment += g128[j] * static_cast<uint64_t>(j);
  }
  // An empty histogram gets a divisor of 1, so its shares come out as 0 instead of dividing by
  // zero.
  auto atLeast1 = [](uint64_t& t) {
    if (t == 0) t = 1;
  };
  atLeast1(tR);
  atLeast1(tG);
  atLeast1(tB);
  atLeast1(tRG);
  atLeast1(tRGB);
  atLeast1(tG128);

  uint32_t g128n[kBins];
  const CQuotient qRG(tRG), qRGB(tRGB), qR(tR), qG(tG), qB(tB), qG128(tG128);
  for (int j = 0; j < kBins; ++j) {
    m_rawMaxRgb[j] = static_cast<uint32_t>(rgb[j] > 0xFFFFFFFFu ? 0xFFFFFFFFu : rgb[j]);
    // Shares are rounded down, so their sum can fall slightly short of 8192.
    m_histRG[j] = static_cast<uint32_t>(qRG.Of(rg[j] * 8192));
    m_histRGB[j] = static_cast<uint32_t>(qRGB.Of(rgb[j] * 8192));
    m_histR[j] = static_cast<uint32_t>(qR.Of(r[j] * 8192));
    m_histG[j] = static_cast<uint32_t>(qG.Of(g[j] * 8192));
    m_histB[j] = static_cast<uint32_t>(qB.Of(b[j] * 8192));
    g128n[j] = static_cast<uint32_t>(qG128.Of(g128[j] * 8192));
  }

  // The share outside the top bin, scaled to 127 and rounded down: an empty top bin gives 127, and
  // one holding half of the counts (4096) gives 63.
  m_topComplementRGB = S16((127 * 8192 - 127 * int32_t(m_histRGB[127])) >> 13);
  m_topComplementRG = S16((127 * 8192 - 127 * int32_t(m_histRG[127])) >> 13);

  // Thresholds are in parts of 8192: 819 is about 10%, 4095 about 50% and 8110 about 99%.
  static constexpr uint32_t kRgbTh[12] = {819, 1638, 3276, 4095, 4915, 5734,
                                          7536, 7700, 7782, 7864, 8028, 8110};
  static_assert(Rising(kRgbTh));
  int32_t bins12[12];
  FirstAboveEach(m_histRGB, kRgbTh, bins12);
  for (int n = 0; n < 12; ++n) m_maxRgbPercentile[n] = Level(bins12[n]);
  static constexpr uint32_t kRgTh[4] = {7782, 7864, 7946, 8028};
  static_assert(Rising(kRgTh));
  int32_t bins4[4];
  FirstAboveEach(m_histRG, kRgTh, bins4);
  for (int n = 0; n < 4; ++n) m_maxRgHigh[n] = Level(bins4[n]);

  uint32_t top8 = 0;
  for (int j = 120; j < kBins; ++j) top8 += m_histRGB[j];

  uint64_t peak = 0;
  for (int j = 110; j < kBins; ++j) peak += rgb[j];
  m_brightPeakBin = 0;
  // With fewer than 101 counts in bins 110 to 127 the peak bin stays 0. This test also protects
  // the division by peak.
  if (peak >= 101) {
    uint64_t acc = 0;
    for (int j = 110; j < kBins; ++j) {
      // Finds where about 40% of the bright counts (460 of 1152) is passed. With a peak of 1000,
      // 300 counts in bin 110 give 345 and 200 in bin 111 give 230, so the sum of 575 selects bin
      // 111, level 28416.
      acc += rgb[j] * 1152 / peak;
      if (acc > 460) {
        m_brightPeakBin = S16(256 * j);
        break;
      }
    }
  }

  // Levels here are twice the bin index, on an 8-bit scale. A hit at bin 0 returns 0, the same as
  // no hit, unlike in FirstAboveEach.
  auto gLevel = [&](uint32_t th) -> uint32_t {
    uint64_t sum = 0;
    for (int j = 0; j < kBins; ++j) {
      sum += g128n[j];
      if (sum > th) return 2u * j > 255 ? 255 : 2u * j;
    }
    return 0;
  };
  m_g20Level = gLevel(1638);
  m_g95Level = gLevel(7782);

  // m is the mean green bin times 32, so the three limits are half the mean, the mean and twice
  // the mean. A mean bin of 40 gives m = 1280 and limits 20, 40 and 80. Each result is the share
  // of green counts up to and including that bin, out of 256.
  const uint64_t m = moment * 32 / tG128;
  const uint64_t limits[3] = {m / 64, m / 32, m / 16};
  for (int n = 0; n < 3; ++n) {
    uint64_t s = 0;
    for (uint64_t j = 0; j < kBins && j <= limits[n]; ++j) s += g128[j];
    m_gBelowMean[n] = static_cast<uint32_t>(s * 256 / tG128);
  }

  SPixelPercentiles& p = m_pixelPercentiles;
  const uint32_t* ch[3] = {m_histR, m_histG, m_histB};
  int16_t* rows[3] = {p.p10, p.p20, p.p50};
  static constexpr uint32_t kChTh[3] = {819, 1638, 4095};
  static_assert(Rising(kChTh));
  int32_t chBins[3][3];
  for (int c = 0; c < 3; ++c) FirstAboveEach(ch[c], kChTh, chBins[c]);
  for (int t = 0; t < 3; ++t) {
    int16_t mx = 0;
    for (int c = 0; c < 3; ++c) {
      // The bins are stored by channel and then threshold, the output rows by threshold and then
      // channel, so the indices swap. The fourth column holds the largest of the three channels.
      rows[t][c] = Level(chBins[c][t]);
      if (rows[t][c] > mx) mx = rows[t][c];
    }
    rows[t][3] = mx;
  }
  static constexpr uint32_t kRecTh[12] = {819, 1638, 2457, 3276, 4095, 4915,
                                          5734, 6553, 7372, 7782, 8028, 8110};
  static_assert(Rising(kRecTh));
  // bins12 is reused, so the levels for m_maxRgbPercentile must already have been taken from it.
  // This table has different thresholds from kRgbTh.
  FirstAboveEach(m_histRGB, kRecTh, bins12);
  for (int n = 0; n < 12; ++n) p.maxRgb[n] = Level(bins12[n]);
  p.topBinShare = S16(static_cast<int32_t>(m_histRGB[127]));
  p.top8Share = S16(static_cast<int32_t>(top8));

  if (m_psDebugInfo) {
    SAeDebugInfo& dbg = *m_psDebugInfo;
    for (int t = 0; t < 3; ++t)
      for (int c = 0; c < 3; ++c) dbg.rgbLevels[3 * t + c] = rows[t][c];
    for (int n = 0; n < 9; ++n) dbg.maxRgbLevels[n] = p.maxRgb[n];
    dbg.maxRgb95 = p.maxRgb[9];
    dbg.maxRgb98 = p.maxRgb[10];
    dbg.maxRgb99 = p.maxRgb[11];
    dbg.topBinShare = p.topBinShare;
  }
  return m_pixelPercentiles;
}

namespace {

// GTM and gamma maps of the frame: the scene Bv from the factors'
// white-balance Bv, the sensor gain 2^(a / 256) from their gain word (the
// s16 at byte 48).
void MakeToneMaps(const SExposureFactors* f, uint32_t* gtm, uint32_t* gamma) {
  if (f == nullptr) f = &LiveViewFactors();
  const float gain = static_cast<float>(Fix::Pow2Signed(f->rtHdrEvGap)) / 256.0f;
  const float bv = static_cast<float>(f->wbBv) / 256.0f;
  if (m_psExposureProperty->video == 1) {
    CAlgorithm::makeGTMcurveVideo(bv, gain, gtm);
    CAlgorithm::makeGammacurveVideo(gamma);
  } else {
    CAlgorithm::makeGTMcurve(bv, gain, gtm);
    CAlgorithm::makeGammacurve(gamma);
  }
}

// Moves each bin to its mapped position. When several inputs land on one bin the highest input
// replaces the others, and empty bins then copy their lower neighbour. If in[3] = 5 and in[4] = 7
// both map to 9, out[9] is 7. in and out must be different arrays, because out is cleared first.
void MapFilled(const uint32_t* in, const uint32_t* map, uint32_t* out) {
  for (int i = 0; i < CAlgorithm::kBins; ++i) out[i] = 0;
  for (int i = 0; i < CAlgorithm::kBins; ++i) out[map[i] > 127 ? 127 : map[i]] = in[i];
  for (int i = 1; i < CAlgorithm::kBins; ++i)
    if (out[i] == 0) out[i] = out[i - 1];
}

}  // namespace

void CAlgorithm::dataPreparationPostPixelHisto(const SAeEntry*) {
  uint32_t gtm[kBins], gamma[kBins], a[kBins], b[kBins];
  // The live debug factors: their flag updates and the shared EV program
  // follow this frame too.
  CContext* context = CContext::GetInstance();
  const SExposureFactors* live = context ? context->GetDebugExposureFactors(0, 0) : nullptr;
  // The tone curve is applied before the gamma curve, whose input bins are the tone curve's
  // output.
  MakeToneMaps(live, gtm, gamma);
  MapFilled(m_histRGB, gtm, a);
  MapFilled(a, gamma, b);
  // Overwriting and gap filling in MapFilled change the total, so the shares are scaled to 8192
  // again here. An empty result divides by 1 and stays all zero.
  uint64_t total = 0;
  for (uint32_t v : b) total += v;
  if (total == 0) total = 1;
  for (int i = 0; i < kBins; ++i) m_postToneHist[i] = static_cast<uint32_t>(uint64_t{b[i]} * 8192 / total);
}

}  // namespace QvAe
