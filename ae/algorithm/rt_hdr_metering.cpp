// Real-time HDR metering: the average delta EV of a frame in the real-time
// HDR mode, the short exposure's highlight hold read from the host's short
// luminance histogram (with a face term), the long exposure's brightening
// from the dark cells of the luma grid and the mode's pixel-histogram and
// backlit corrections.
#include <initializer_list>

#include "ae_core/histogram_share.h"
#include "corrections.h"
#include "qvae_api.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// EVs in force of the real-time HDR sets: the short EV and the short held
// EV of the previous frame.
int16_t ShortEvInForce() { return InForce(m_psState->m_short.buffers.evRing); }
int16_t ShortHeldEvInForce() { return InForce(m_psState->m_main.rtHdr[0]); }

bool TouchAeOn() { return m_psMeteringProperty->switches[6] != 0; }

// Ring-weighted mean of the patch luminances, each capped at 3070.
uint32_t RingWeightedY(const CAlgorithm& a, const int32_t (&w)[10]) {
  // The cap at 3070 stops clipped patches from dominating the mean. The sums are 64 bits wide, and
  // the result stays within 1 to 4095 so that its logarithm exists.
  uint64_t sum = 0, wsum = 0;
  for (int i = 0; i < CAlgorithm::kPatches; ++i) {
    const uint32_t v = m_psInternalStats->y[i] > 3070 ? 3070 : m_psInternalStats->y[i];
    const int32_t k = w[a.RingOf(i)];
    sum += uint64_t{v} * k;
    wsum += k;
  }
  if (wsum == 0) return 1;
  const uint64_t m = sum / wsum;
  return static_cast<uint32_t>(m < 1 ? 1 : (m > 4095 ? 4095 : m));
}

// Linear target 256 x 2^(A / 256) of a target level, in three ranges.
uint32_t LinearTarget(int32_t a) {
  // Whole octaves are taken off before the power and put back as a shift, which keeps the argument
  // small: 2048 becomes 2^(256 / 256) * 256 = 512, shifted by 7 to 65,536. Values from 2816 up
  // take off 11 octaves.
  if (a < 0) a = 0;
  if (a < 1792) return Fix::Pow2(a);
  if (a < 2816) return Fix::Pow2(a - 1792) << 7;
  return Fix::Pow2(a - 2816) << 11;
}

// The short metering's target curve: the flash one once a flash sequence runs.
int32_t ShortTargetLevel(int32_t heldEv) {
  // Falls back to a built-in curve when there is no usable tuning table. The counts 10 and 12
  // belong to those built-in curves and must change with them.
  const bool flash = QvAeFlash_GetState() > kFlashNoFlashLatched;
  const SS16Table* t = m_psAlgorithmConfig ? &m_psAlgorithmConfig->tables180[flash ? 3 : 2] : nullptr;
  const int16_t* data = t ? ConfigTable(*t, 2) : nullptr;
  if (data) return Curve::InterpolatePairs(heldEv, data, t->count);
  const int16_t* builtIn = flash ? Defaults::kRtHdrTargetFlash.data() : Defaults::kRtHdrTarget.data();
  return Curve::InterpolatePairs(heldEv, builtIn, flash ? 10 : 12);
}

// 2^(y / 256), truncated, through the power table.
int32_t Linear(int32_t y) { return static_cast<int32_t>(Fix::Pow2(y) >> 8); }

}  // namespace

// Blends two ring-weighted means that differ only in ring 8, which weighs 1 in the first and 2 in
// the second. The patch values come from the internal statistics, not from the entry.
uint32_t CAlgorithm::getRtHdrAverageY(const SAeEntry*) {
  if (!Bound()) return 1;
  static constexpr int32_t kA[10] = {6, 4, 3, 2, 2, 2, 2, 2, 1, 0};
  static constexpr int32_t kB[10] = {6, 4, 3, 2, 2, 2, 2, 2, 2, 0};
  const uint32_t ma = RingWeightedY(*this, kA), mb = RingWeightedY(*this, kB);
  const int32_t s = ShortEvInForce();
  // Brighter scenes lean on the first mean, with less of ring 8: EV 1971 gives 0, EV 2227 gives
  // 128, EV 2484 gives 256.
  const int32_t a = s <= 1970 ? 0 : (s >= 2484 ? 256 : (s - 1971) / 2);
  const float y = a / 256.0f * static_cast<float>(ma) + (256 - a) / 256.0f * static_cast<float>(mb);
  const int64_t r = static_cast<int64_t>(y);
  return static_cast<uint32_t>(r < 1 ? 1 : (r > 4095 ? 4095 : r));
}

// Forms the delta as measured minus target, then takes off the brightening terms, so a negative
// result asks for more exposure. Several of the corrections advance filters, so a second call for
// the same frame would shift them again.
int16_t CAlgorithm::GetDeltaEvRtHdrAverage(const SAeEntry* entry, int16_t target) {
  if (!Bound() || entry == nullptr) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.versionTag = kVersionTag;
  // Both preparations come first because the corrections below work on members such as the patch
  // logs and percentile levels.
  dataPreparation(entry, target);
  dataPreparationPixelHisto(entry);
  const uint32_t y = getRtHdrAverageY(entry);
  const int32_t e = StoreMeasured(*this, y, target);
  int32_t d = e - target - patchBrightnessCorrection(entry->bv, target);
  // The colour term counts one and a half times (384 / 256) within limits: its lowest value of
  // -102 would give -153 and is held at -89. The call also sets m_colourTerm, which the
  // pixel-histogram correction below reads.
  const int32_t k = Q8(patchColorCorrection(0, target), 384);
  d -= Clamp(k, -89, 76);
  if (m_psExposureProperty->flashMode != 1) d -= patchNightCorrection();
  d = d - highEvWhiteCorrection(entry->bv, target) - macroPatchCorrection(0, target) -
      darkestMacroPatchCorrection(entry);
  int32_t b = 0;
  if (m_psMeteringProperty->switches[4] != 0) {
    b = getDeltaEvBacklit();
    d -= b;
  }
  // Added, not subtracted: this correction has the opposite sign, and negative values brighten.
  if (m_psMeteringProperty->switches[3] != 0) d += getDeltaEvByPassForRtHdr();
  dbg.meteringType = 31;
  dbg.measuredLogY = S16(e);
  dbg.targetLogY = target;
  dbg.backlitTerm = S16(b);
  return S16(d);
}

// The negated result in the debug record is also an input: GetDelatEvRtHdrPatchLongDeltaEv uses it
// as a weight, so this has to run first for that method to see the current frame.
int16_t CAlgorithm::getDeltaEvByPassForRtHdr() {
  if (!Bound()) return 0;
  m_psDebugInfo->topBinComplement = m_topComplementRG;
  const int16_t r = calculatePixelHistogramCorrectionForRtHdr(m_maxRgHigh[0], m_maxRgHigh[1], m_maxRgHigh[3]);
  m_psDebugInfo->negPixelHistCorrection = S16(-r);
  return r;
}

// Brightens when the 95 % level lies below a lower threshold; bright highlights give 0. A value of
// 0 still goes through the filter, so an earlier lift fades out.
int16_t CAlgorithm::calculatePixelHistogramCorrectionForRtHdr(int16_t p95, int16_t p96, int16_t p98) {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.pixelHistLevels[0] = dbg.pixelHistLevels[1] = p95;
  const int32_t t = EvInForce();
  const int32_t e = t <= 2559 ? 1609 : (t >= 3073 ? 1618 : 1609 + 9 * (t - 2560) / 512);
  const int32_t g = Fix::Log2(static_cast<uint32_t>(p95 < 256 ? 1 : p95 >> 8));
  int32_t h = 0;
  if (m_psMeteringProperty->switches[3] == 0 || g >= e) {
    m_pixelHistState = 1;
  } else {
    static constexpr SPoint kL[] = {{0, 0}, {51, -76}, {76, -128}, {512, -128}, {640, 0}};
    // The lift grows to -128 at 76 units below the threshold, holds to two stops below it and is
    // gone at 640.
    const int32_t l = e - g > 640 ? 0 : Interpolate(e - g, kL);
    const int32_t dm = p96 - p95, dovr = p98 - p95;
    // Stricter than the other variants: the gap between the 95 and 96 % levels cancels the lift at
    // 20 bins, and 10 bins halve it.
    const int32_t m = dm < 0 ? 256 : (dm <= 5120 ? 256 - dm / 20 : 0);
    const int32_t o = dovr <= 20479 ? 256 : (dovr <= 25600 ? (20480 - dovr) / 20 + 256 : 0);
    static constexpr SPoint kR[] = {{768, 0}, {1024, 128}, {1280, 230}, {2734, 256}, {3246, 307}};
    const int32_t r = t < 768 ? 0 : (t > 3246 ? 307 : Interpolate(t, kR));
    h = Q8(Q8(Q8(l, m), o), r);
    bool fade = false;
    if (m_psExposureProperty->video != 1) {
      if (h != 0) {
        const int32_t mm = m_meanAbsWRG > m_meanAbsWBG ? m_meanAbsWRG : m_meanAbsWBG;
        const int32_t c = mm <= 127 ? 0 : (mm > 204 ? 76 : mm - 128);
        static constexpr SPoint kD[] = {{1024, 0}, {1280, 256}, {2304, 256}, {2560, 0}};
        const int32_t dd = (t >= 1024 && t <= 2560) ? Interpolate(t, kD) : 0;
        // Outside video, colourful scenes take back a fixed amount instead of a share: h = -100
        // with c = 50 and dd = 256 becomes -50. The result stops at 0, so it never turns into
        // darkening.
        h = S16(h + ((c * dd) >> 8));
        if (h >= 0) h = 0;
        else fade = true;
      }
    } else if (h != 0) {
      const int32_t wbg = m_maxWBG, wrg = m_maxWRG, mrg = m_meanLogRG, mbg = m_meanLogBG;
      // In video the colour casts multiply the lift instead, so a strongly blue patch or mean
      // cancels it.
      const int32_t hh = wbg <= 129 ? 256 : (wbg <= 192 ? 256 - 256 * (wbg - 130) / 62 : 0);
      const int32_t ii = wrg <= 203 ? 256 : (wrg <= 384 ? 256 - 103 * (wrg - 204) / 180 : 153);
      static constexpr SPoint kJ[] = {{115, 256}, {153, 51}, {230, 0}};
      const int32_t jj = mrg <= 114 ? 256 : (mrg >= 231 ? 0 : Interpolate(mrg, kJ));
      const int32_t kk = mbg <= 101 ? 256 : (mbg <= 130 ? 256 - 256 * (mbg - 102) / 28 : 0);
      h = Q8(Q8(Q8(Q8(h, hh), ii), jj), kk);
      fade = h < 0;
    }
    if (fade) {
      const int32_t b = m_colourTerm;
      // Colour scenes already being darkened lose the lift: a colour term of -20 keeps 256, -29
      // gives 256 * 9 / 18 = 128, and -38 or less gives 0.
      const int32_t mf = b <= -39 ? 0 : (b >= -19 ? 256 : 256 * (b + 38) / 18);
      h = Q8(h, mf);
    }
    m_pixelHistState = 3;
  }
  return FilterTerm(m_temporal.rtHdr.pixelHist, h, 12, 12);
}

// Scales the caller's backlit value down for a high key and a low EV, filters it and also leaves
// it in the shared words as the last compensation.
int16_t CAlgorithm::backlitCompensationForRtHdr(const int16_t* s, const uint32_t* r3) {
  if (!Bound() || s == nullptr || r3 == nullptr) return 0;
  // A 3 to 1 mix of the two levels in 256ths: levels 8 and 4 give 1536 + 256 = 1792, for which the
  // curve returns about 115. From a mixed level of 10 upwards nothing is left.
  const int16_t key = S16(static_cast<int32_t>(192 * m_g20Level + 64 * *r3));
  static constexpr SPoint kF[] = {{0, 179}, {1536, 153}, {2560, 0}};
  const int32_t f = key < 0 ? 179 : (key > 2560 ? 0 : Interpolate(key, kF));
  const int32_t t = EvInForce();
  static constexpr SPoint kH[] = {{1920, 0}, {2048, 89}, {2304, 179}, {2560, 256}};
  const int32_t h = t < 1920 ? 0 : (t > 2560 ? 256 : Interpolate(t, kH));
  const int16_t out = FilterTerm(m_temporal.rtHdr.backlit, Q8(Q8(*s, f), h), 12, 12);
  m_psDebugInfo->backlitKey = S16(key >> 8);
  Words().lastBacklitCompensation = out;
  return out;
}

// Loads the short luminance histogram and builds its shares and running sums. Bins beyond the
// given count, or all of them when the source is null, are set to 0 so that nothing stays from the
// previous frame.
void CAlgorithm::dataPreparationRtHdrShortHisgoram(const SAeEntry* entry, uint16_t bins, bool, bool fast) {
  const uint32_t* src = fast ? entry->rtHdrShortFastLumaHist : entry->rtHdrShortLumaHist;
  const int32_t n = bins < kBins ? bins : kBins;
  for (int32_t i = 0; i < kBins; ++i) m_rtHdrHist[i] = src != nullptr && i < n ? src[i] : 0;
  Histogram::Shares(m_rtHdrHist, kBins, m_rtHdrShare, m_rtHdrCum);
}

// Regroups the loaded histogram onto a logarithmic axis in the same members, so the linear one is
// gone afterwards and a second call would remap it again. Bin 0 is carried over as it is, since
// zero has no logarithm.
void CAlgorithm::dataPreparationRtHdrLogHistogram() {
  uint32_t log[kBins] = {};
  log[0] = m_rtHdrHist[0];
  for (int32_t i = 1; i < kBins; ++i) {
    const int32_t b = Fix::kLog2Table[i] / 14;
    log[b < kBins ? b : kBins - 1] += m_rtHdrHist[i];
  }
  for (int32_t i = 0; i < kBins; ++i) m_rtHdrHist[i] = log[i];
  Histogram::Shares(m_rtHdrHist, kBins, m_rtHdrShare, m_rtHdrCum);
}

// Searches whatever histogram was prepared last, so the answer is on the linear or the logarithmic
// axis depending on the calls before. Shares are in 65,536ths.
int16_t CAlgorithm::findMaxHistogramBin(uint32_t share, uint16_t refBin) {
  return S16(Histogram::FindMaxHistogramBin(m_rtHdrCum, share, refBin));
}

// Compares the 98 % point of the short histogram with the target curve, adds the face and touch
// parts, damps the sum and filters it. When a required histogram is null it returns 0 and leaves
// the filter as it was.
int16_t CAlgorithm::GetDelatEvRtHdrShortHistogram(const SAeEntry* entry, int16_t target, bool colour,
                                                  bool fast) {
  if (!Bound() || entry == nullptr) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.versionTag = kVersionTag;
  if (fast ? entry->rtHdrShortFastLumaHist == nullptr
           : (entry->rtHdrShortLumaHist == nullptr || entry->rtHdrLongLumaHist == nullptr ||
              entry->rtHdrShortRedHist == nullptr || entry->rtHdrShortGreenHist == nullptr ||
              entry->rtHdrShortBlueHist == nullptr)) {
    return 0;
  }
  dataPreparationRtHdrShortHisgoram(entry, kBins, colour, fast);
  // Read before the remapping below because it needs the linear axis; 6553 of 65,536 is 10 %.
  int32_t b10 = Histogram::FirstReaching(m_rtHdrCum, kBins, 6553);
  // Keeps 0 for a histogram that never reaches the share, such as an empty one; a real hit in bin
  // 0 is reported as 1.
  if (b10 == kBins) b10 = 0;
  else if (b10 == 0) b10 = 1;
  // Kept for GetDelatEvRtHdrPatchLongDeltaEv, which reads it as a measure of how dark the shadows
  // are.
  dbg.shortHistTenPercentBin = b10;
  const int32_t g = ShortTargetLevel(ShortHeldEvInForce());
  dataPreparationRtHdrLogHistogram();
  const int32_t o = findMaxHistogramBin(64225, 118);
  int32_t t = GetDelatEvRtHdrFaceAe(entry, target, S16(o - g));
  // The limit of half a stop either way applies only with touch metering on; otherwise the face
  // part passes unchanged.
  if (TouchAeOn()) t = Clamp(t + dbg.touchDeltaEv, -128, 128);
  const int32_t u = S16(o - g + t);
  static constexpr SPoint kGain[] = {{-307, 140}, {-153, 166}, {-64, 192}, {-25, 204},
                                     {25, 204},   {64, 192},   {153, 166}};
  // Large errors are corrected by a smaller share. An error of 20 gets 204 of 256, while -100 gets
  // about 181 and so moves by about -71 before the filter.
  const int32_t k = u < -307 ? 140 : (u > 153 ? 166 : Interpolate(u, kGain));
  const int16_t out = FilterTerm(m_temporal.rtHdr.shortDelta, Q8(u, k), 12, 15);
  dbg.shortHistLinear98 = S16(o < 1792 ? Linear(o) : 128 + Linear(o - 1792));
  const int32_t lg = Linear(g);
  dbg.shortHistLinearTarget = S16(lg > 127 ? 127 : lg);
  dbg.shortHistNegOutput = S16(-out);
  return out;
}

// Can only add a negative part to the short delta: it acts when the faces are much darker than the
// highlight error suggests and the general face term is already well below 0.
int16_t CAlgorithm::GetDelatEvRtHdrFaceAe(const SAeEntry* entry, int16_t target, int16_t histError) {
  if (!Bound() || entry == nullptr) return 0;
  const int32_t f1 = entry->face1.valid != 0 ? getRtHdrFaceLuminance(entry, &entry->face1, target) : 0;
  const int32_t f2 = entry->face2.valid != 0 ? getRtHdrFaceLuminance(entry, &entry->face2, target) : 0;
  // Errors of the same sign give the larger number, so -300 and -100 count as -100. Opposite
  // signs, or a face without an error, are added: 80 and -200 give -120.
  const int32_t f = ((f1 > 0 && f2 > 0) || (f1 < 0 && f2 < 0)) ? (f1 > f2 ? f1 : f2) : f1 + f2;
  const int32_t F = FaceTerm();
  // Full below -153 and 0 above -102; a face term of -128 gives 256 - 125 = 131.
  const int32_t a = F < -153 ? 256 : (F > -102 ? 0 : 256 - 256 * (F + 153) / 51);
  const int32_t x = f - histError;
  static constexpr SPoint kC[] = {{-1254, -89}, {-1216, -51}, {-1049, -51}, {-998, 0}};
  // Starts only when the faces lie almost four stops (998 units) below the highlight error, holds
  // at -51 and ends at -89.
  const int32_t c = x <= -1255 ? -89 : (x >= -997 ? 0 : Interpolate(x, kC));
  const int16_t out = FilterTerm(m_temporal.rtHdr.face, Q8(a, c), 51, 25);
  m_psDebugInfo->rtHdrFaceError = S16(f);
  m_psDebugInfo->rtHdrFaceTerm = out;
  return out;
}

// Averages the luma grid cells under a face, with more weight and looser caps towards the middle,
// and returns the log distance from the target scaled by the face's size.
int16_t CAlgorithm::getRtHdrFaceLuminance(const SAeEntry* entry, const SSubjectInfo* face, int16_t target) {
  if (!Bound() || entry == nullptr || face == nullptr) return 0;
  if (face->frameWidth == 0 || face->frameHeight == 0) return 0;
  const double w = face->frameWidth, hgt = face->frameHeight;
  // Starts round to the nearest cell and ends are inclusive. In a frame 640 wide, a face from 100
  // to 300 covers columns 10 to 29. A face too small to fill a cell ends before it starts and is
  // rejected below.
  const int32_t c0 = static_cast<int32_t>(face->x0 * 64.0 / w + 0.5);
  const int32_t r0 = static_cast<int32_t>(face->y0 * 48.0 / hgt + 0.5);
  int32_t c1 = static_cast<int32_t>(face->x1 * 64.0 / w - 0.5);
  int32_t r1 = static_cast<int32_t>(face->y1 * 48.0 / hgt - 0.5);
  if (c0 > 63 || r0 > 47 || c1 < c0 || r1 < r0) return 0;
  c1 = c1 > 63 ? 63 : c1;
  r1 = r1 > 47 ? 47 : r1;
  const int32_t s = (face->x1 - face->x0) * 256 / face->frameWidth;
  m_psDebugInfo->rtHdrFaceWidthShare = S16(s);
  // Without a luma grid the face has nothing to measure.
  const uint16_t* grid = entry->lumaGrid;
  if (grid == nullptr) return 0;
  const uint32_t T = LinearTarget(m_psMeteringProperty->targetLevel);
  // The caps are twice the linear target inside the face and a sixth of it on the border, so hair
  // or a bright background there cannot lift the mean. A target level of 2048 is 256 in linear
  // terms and gives caps of 512 and 42.
  const uint32_t innerCap = 2 * (T >> 8), edgeCap = T / 1536;
  const bool deep = c1 - c0 >= 3 && r1 - r0 >= 3;
  uint64_t sum = 0, wsum = 0;
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      const uint32_t v = grid[r * kGridW + c];
      const bool edgeCol = c == c0 || c == c1;
      uint32_t val, wt;
      if (r == r0 || r == r1) {
        val = v < edgeCap ? v : edgeCap;
        wt = edgeCol ? 1 : 2;
      } else if (edgeCol) {
        val = v < edgeCap ? v : edgeCap;
        // The core starts two cells in from each side, so it needs at least five cells each way.
        // It alone is uncapped and has the highest weight.
        wt = 1;
      } else if (deep && r >= r0 + 2 && r <= r1 - 2 && c >= c0 + 2 && c <= c1 - 2) {
        val = v;
        wt = 12;
      } else {
        val = v < innerCap ? v : innerCap;
        wt = 10;
      }
      sum += uint64_t{val} * wt;
      wsum += wt;
    }
  }
  const int32_t d = wsum == 0 ? 0 : LogY(static_cast<int64_t>(sum / wsum)) - target;
  static constexpr SPoint kSize[] = {{12, 0}, {20, 256}, {48, 307}};
  // A face narrower than about 5 % of the frame (12 of 256) counts for nothing, 20 of 256 counts
  // in full, and larger ones up to 307.
  const int32_t weight = s <= 11 ? 0 : (s >= 49 ? 307 : Interpolate(s, kSize));
  return S16(Q8(d, weight));
}

// Turns the depth and share of dark grid cells into a brightening for the long exposure. It reads
// the ten-percent bin, the pixel-histogram value and the touch delta from the debug record, so the
// methods that write them have to run first.
int16_t CAlgorithm::GetDelatEvRtHdrPatchLongDeltaEv(const SAeEntry* entry, int16_t target) {
  if (!Bound() || entry == nullptr) return 0;
  const int32_t t = EvInForce();
  int64_t S = 0;
  int32_t K = 0, K1 = 0, K2 = 0, K3 = 0, K4 = 0;
  // Without a luma grid there is no dark cell.
  if (const uint16_t* grid = entry->lumaGrid) {
    static constexpr SPoint kX[] = {{-896, -256}, {-768, -217}, {-640, -128}, {-512, -89}, {-256, -64}, {0, 0}};
    for (int32_t i = 0; i < kGridW * kGridH; ++i) {
      const int32_t row = i / kGridW, col = i % kGridW;
      int32_t e = LogY(grid[i]) - target;
      e = e > 1024 ? 1024 : e;
      int32_t x = e < -896 ? -256 : (e >= 1 ? 0 : Interpolate(e, kX));
      // Cells on the outer frame count a third and those in the next ring half; a cell in both,
      // such as row 0 and column 1, counts a sixth: -256 becomes -85, then -42. Values that round
      // to 0 are not counted as dark.
      if (row == 0 || row == 47 || col == 0 || col == 63) x /= 3;
      if (row == 1 || row == 46 || col == 1 || col == 62) x /= 2;
      if (x < 0) {
        ++K;
        S += x;
        // These counts are nested: a cell more than two stops down is in the first two. The
        // differences taken later give separate one-stop bands.
        K1 += e < -256;
        K2 += e < -512;
        K3 += e < -768;
        K4 += e < -1024;
      }
    }
  }
  int32_t o = 0, m = 0, a2 = 0, a4 = 0, b0 = 0, b1 = 0, b2 = 0, b3 = 0;
  if (S != 0) {
    // Each counted cell adds a negative value, so a sum other than 0 means that K is at least 1
    // and the division is defined.
    o = static_cast<int32_t>(S / K);
    const auto share = [](int32_t n) { return n * 100 / (kGridW * kGridH); };
    m = share(K);
    const int32_t a1 = share(K1), a3 = share(K3);
    a2 = share(K2);
    a4 = share(K4);
    b0 = m - a1;
    b1 = a1 - a2;
    b2 = a2 - a3;
    b3 = a3 - a4;
  }
  const SAeDebugInfo& dbg = *m_psDebugInfo;
  if (TouchAeOn()) o += dbg.touchDeltaEv;
  const int32_t xb = S16(dbg.shortHistTenPercentBin);
  const int32_t X = xb <= 16 ? 0 : (xb <= 22 ? 64 * (xb - 17) / 5 : 64);
  const int32_t yb = dbg.negPixelHistCorrection;
  const int32_t Y = yb <= 50 ? 0 : (yb <= 89 ? 256 * (yb - 51) / 38 : 256);
  // Raises the mean darkness, and so weakens the lift, when the short frame's shadows are not very
  // dark and the pixel histogram already brightens. At full weight -128 becomes -64.
  const int32_t w = S16(o + Q8(X, Y));
  static constexpr SPoint kDark[] = {{-217, -1024}, {-192, -947}, {-166, -896}, {-140, -716}, {-128, -640},
                                     {-115, -588},  {-89, -588},  {-76, -435},  {-64, -332},  {-51, -256},
                                     {-38, -76},    {-25, 0},     {0, 0}};
  static constexpr SPoint kBright[] = {{-217, -1024}, {-204, -947}, {-192, -947}, {-153, -896},
                                       {-140, -768},  {-128, -691}, {-115, -601}, {-102, -460},
                                       {-89, -460},   {-76, -384},  {-64, -256},  {-51, -204},
                                       {-38, -179},   {-25, -128},  {-12, -76},   {0, 0}};
  const int32_t E = w < -217 ? -1024 : (w > 0 ? 0 : Interpolate(w, kDark));
  const int32_t D = w < -217 ? -1024 : (w > 0 ? 0 : Interpolate(w, kBright));
  // One curve holds at EV 2560 and the other at EV 2816, with a blend between them: w = -64 gives
  // -332 and -256, so EV 2688 gives -294.
  const int32_t Z = Utility::LinearInterpolationVar(S16(t), 2560, S16(E), 2816, S16(D));
  int32_t F = 256;
  if (Z != 0) {
    static constexpr SPoint kBand[] = {{60, 256}, {65, 128}, {70, 0}};
    const auto band = [](int32_t b) { return b <= 59 ? 256 : (b >= 71 ? 0 : Interpolate(b, kBand)); };
    int32_t P = band(b0);
    // The smallest factor wins, so the gate closes when a single one-stop band holds more than 70
    // % of the grid.
    for (int32_t b : {b1, b2, b3}) P = band(b) < P ? band(b) : P;
    // This path opens from EV 2560 and is full at EV 2816; the path through N2 fades out over the
    // same range.
    const int32_t a = Clamp(t - 2560, 0, 256);
    const int32_t p = Q8(P, a);
    int32_t M = 0;
    if (p != 0) {
      static constexpr SPoint kOm[] = {{55, 256}, {60, 128}, {65, 0}};
      const int32_t om = m <= 54 ? 256 : (m >= 66 ? 0 : Interpolate(m, kOm));
      const int32_t N = t <= 2560 ? 0 : Q8(t - 2560 < 256 ? t - 2560 : 256, om);
      int32_t O2 = 0;
      if (a2 > 49) {
        static constexpr SPoint kPl[] = {{50, 0}, {55, 128}, {60, 256}};
        static constexpr SPoint kQh[] = {{15, 256}, {20, 128}, {25, 0}};
        const int32_t pl = a2 > 60 ? 256 : Interpolate(a2, kPl);
        const int32_t qh = a4 <= 14 ? 256 : (a4 >= 26 ? 0 : Interpolate(a4, kQh));
        O2 = Q8(pl, qh);
      }
      // The share m is a whole percentage and can be 0 although dark cells exist: 20 of 3,072
      // cells round down to 0. Hence the test before dividing.
      const int32_t r = m == 0 ? 0 : b3 * 100 / m;
      const int32_t R = r <= 39 ? 0 : (r <= 45 ? 256 * (r - 40) / 5 : 256);
      const int32_t mx = N > O2 ? N : O2;
      // The share of cells three to four stops down decides only when neither of the other two
      // conditions holds.
      M = mx != 0 ? Q8(p, mx) : Q8(p, R);
    }
    int32_t N2 = 0;
    if (a2 > 39) {
      static constexpr SPoint kOn[] = {{40, 0}, {50, 128}, {60, 256}};
      static constexpr SPoint kQn[] = {{5, 256}, {10, 128}, {20, 0}};
      const int32_t on = a2 > 60 ? 256 : Interpolate(a2, kOn);
      const int32_t qn = a4 <= 4 ? 256 : (a4 >= 21 ? 0 : Interpolate(a4, kQn));
      const int32_t fade = t < 2560 ? 256 : (t <= 2816 ? 2816 - t : 0);
      N2 = Q8((on * qn) >> 8, fade);
    }
    if (M != 0) {
      // The percentage of dark cells more than two stops down. When 91 % or more are that deep the
      // lift stays whole; otherwise it drops at most to 204 of 256.
      const int32_t q = m == 0 ? 0 : static_cast<int32_t>(static_cast<double>(a2) / m * 100);
      static constexpr SPoint kP2[] = {{70, 204}, {80, 230}, {90, 256}};
      const int32_t p2 = q <= 69 ? 204 : (q >= 91 ? 256 : Interpolate(q, kP2));
      F = Utility::LinearInterpolationVar(S16(M), 0, 256, 256, S16(p2));
    } else if (N2 != 0) {
      // Used only when the first path gives nothing, and it lowers the lift to no less than about
      // 80 %.
      F = Utility::LinearInterpolationVar(S16(N2), 0, 256, 256, 204);
    }
  }
  return FilterTerm(m_temporal.rtHdr.longDelta, Q8(Z, F), 12, 15);
}

}  // namespace QvAe
