// Base metering per mode: spot, average, manual regions, video with its
// optimizer, centre-weighted (full and fast), the zoom and panorama terms,
// the stop-state averages and the wide/tele sync of the temporal state.
#include "algorithm_internal.h"
#include "ae_core/stop_average.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// The three lists are indexed by ring 0..9, so they need ten entries each. The flat list turns the
// ring mean into a plain mean.
constexpr int32_t kFoodWeights[10] = {5, 4, 3, 2, 2, 2, 2, 1, 1, 0};
constexpr int32_t kPanoramaWeights[10] = {12, 10, 8, 4, 3, 2, 2, 2, 2, 0};
constexpr int32_t kFlatWeights[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Touch kernel, 7 rows x 10 columns (sum 142; rows 1..5, columns 2..7 sum 102).
constexpr uint8_t kTouchKernel[7][10] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 3, 3, 3, 3, 3, 3, 1, 1}, {1, 1, 3, 3, 3, 3, 3, 3, 1, 1},
    {1, 1, 3, 3, 9, 9, 3, 3, 1, 1}, {1, 1, 3, 3, 3, 3, 3, 3, 1, 1}, {1, 1, 3, 3, 3, 3, 3, 3, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

bool IsPanorama(int32_t d) { return d == 37 || d == 45; }

// Mean patch Y weighted by ring over the fixed ring map.
uint32_t RingMean(const SInternalStats& st, const int32_t* w) {
  // 64-bit sums leave room for the weighted total, and a total weight of zero returns 0 instead of
  // dividing.
  uint64_t sum = 0, wsum = 0;
  for (int i = 0; i < CAlgorithm::kPatches; ++i) {
    const int32_t r = CAlgorithm::m_meteringPatchConfigFoodMatrixTable[i / 16][i % 16];
    sum += uint64_t(w[r]) * st.y[i];
    wsum += w[r];
  }
  return wsum ? static_cast<uint32_t>(sum / wsum) : 0;
}

// Slots the spot, average and manual meterings clear.
void ClearBaseSlots(CAlgorithm& a) {
  // These modes do not produce the terms cleared here, so without the reset the values of a frame
  // metered in another mode would remain. A caller that wants its own value in one of these slots
  // must write it afterwards.
  SAeDebugInfo& d = *m_psDebugInfo;
  d.negPixelHistCorrection = 0;
  d.spotAverageVideoCleared = 0;
  d.backlitTerm = 0;
  d.brightWhite[2] = 0;
  a.m_darkestPatchTerm = 0;
  a.m_videoDarkestPatchTerm = 0;
}

}  // namespace

// The sign convention is shared by the metering modes: measured minus target in log units, so a
// positive result means the frame is brighter than wanted.
int16_t CAlgorithm::GetDeltaEvSpot(const SAeEntry* entry, int16_t target) {
  if (!Bound() || entry == nullptr) return 0;
  m_psDebugInfo->versionTag = kVersionTag;
  dataPreparation(entry, target);
  dataPreparationPixelHisto(entry);
  const uint32_t spot = StopAverage::SpotSum(m_psInternalStats->y) / StopAverage::kSpotWeight;
  // The floor of 1 keeps the logarithm defined and 4095 is the 12-bit ceiling.
  const uint32_t y = static_cast<uint32_t>(Clamp(static_cast<int32_t>(spot), 1, 4095));
  const int32_t measured = StoreMeasured(*this, y, target);
  m_psDebugInfo->meteringType = 10;
  ClearBaseSlots(*this);
  return S16(measured - target);
}

// The diagram picks the ring weights and which pixel-histogram correction is added: the max(R,G,B)
// one for panorama, the max(R,G) one for 41, none otherwise. Histogram corrections are added while
// the patch corrections are subtracted.
int16_t CAlgorithm::GetDeltaEvAverage(const SAeEntry* entry, int16_t target) {
  if (!Bound() || entry == nullptr) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.versionTag = kVersionTag;
  dataPreparation(entry, target);
  dataPreparationPixelHisto(entry);
  const int32_t diagram = Diagram();
  const int32_t* w = diagram == 41 ? kFoodWeights : (IsPanorama(diagram) ? kPanoramaWeights : kFlatWeights);
  uint32_t y = RingMean(*m_psInternalStats, w);
  y = y <= 1 ? 1 : (y > 4094 ? 4095 : y);
  const int32_t measured = StoreMeasured(*this, y, target);
  int32_t e = measured - target;
  if (IsPanorama(diagram)) {
    dbg.topBinComplement = m_topBinCopy = m_topComplementRGB;
    // Reset before the correction runs, so that no chart offset from an earlier frame is in place.
    m_pixelHistChartOffset = 0;
    const int32_t c = AwbModeSet() ? 0
                                   : calculatePixelHistogramCorrection(m_maxRgbPercentile[8],
                                                                       m_maxRgbPercentile[9],
                                                                       m_maxRgbPercentile[10]);
    dbg.negPixelHistCorrection = S16(-c);
    // Kept as the reference level that GetDeltaEvPanoramaMode later compares its frames with.
    m_panoramaLevel = m_measuredLogY;
    e += c;
  }
  const int32_t b = patchBrightnessCorrection(entry->bv, target);
  const int32_t k = patchColorCorrection(0, target);
  dbg.meteringType = 20;
  ClearBaseSlots(*this);
  int32_t result = e - b - k;
  if (diagram == 41) {
    dbg.topBinComplement = m_topComplementRG;
    const int32_t f = AwbModeSet() ? 0
                                   : calculatePixelHistogramCorrectionForFood(
                                         m_maxRgHigh[1], m_maxRgHigh[2], m_maxRgHigh[3]);
    // Written after ClearBaseSlots, which zeroes this slot.
    dbg.negPixelHistCorrection = S16(-f);
    dbg.meteringType = m_pixelHistState;
    result += f;
  }
  return S16(result);
}

// Returns 0, meaning no change, when no region can be used. Otherwise the result is the weighted
// mean of the region means against the target, with no patch or histogram corrections.
int16_t CAlgorithm::GetDeltaEvManual(const SAeEntry* entry, int16_t target) {
  if (!Bound() || entry == nullptr) return 0;
  // Limits the loop to ten regions, whatever count the entry carries.
  const int32_t count = entry->regionCount > 10 ? 10 : entry->regionCount;
  if (count == 0) return 0;
  m_psDebugInfo->versionTag = kVersionTag;
  if (entry->lumaGrid == nullptr) return 0;
  const uint16_t* grid = entry->lumaGrid;
  // Adding 1 makes the range inclusive and keeps the divisor above zero. With a range of 4095,
  // coordinate 4095 falls in column 63, not 64.
  const double rangeX = double(entry->regionRangeX) + 1.0, rangeY = double(entry->regionRangeY) + 1.0;
  uint64_t sum = 0, wsum = 0;
  bool counted = false;
  for (int32_t j = 0; j < count; ++j) {
    const SManualMeteringRegion& g = entry->regions[j];
    // Skips regions without weight, reversed rectangles and single points. A rectangle that is
    // flat in just one direction still counts.
    if (g.weight == 0 || g.x1 < g.x0 || g.y1 < g.y0 || (g.x0 == g.x1 && g.y0 == g.y1)) continue;
    const int32_t c0 = static_cast<int32_t>(g.x0 * 64 / rangeX);
    const int32_t c1 = static_cast<int32_t>(g.x1 * 64 / rangeX);
    const int32_t r0 = static_cast<int32_t>(g.y0 * 48 / rangeY);
    const int32_t r1 = static_cast<int32_t>(g.y1 * 48 / rangeY);
    // A rectangle reaching past the grid is no region.
    if (c1 >= kGridW || r1 >= kGridH) continue;
    if (c0 == c1 && r0 == r1) {
      sum += uint64_t{grid[r0 * kGridW + c0]} * g.weight;
    } else {
      uint64_t cells = 0;
      for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) cells += grid[r * kGridW + c];
      const uint64_t n = uint64_t(r1 - r0 + 1) * uint64_t(c1 - c0 + 1);
      // Each rectangle is averaged before weighting, so its size does not add influence. Six cells
      // summing to 605 contribute 100 times the weight, because the mean is truncated.
      sum += cells / n * g.weight;
    }
    wsum += g.weight;
    counted = true;
  }
  if (!counted) return 0;
  const uint64_t y = sum / (wsum ? wsum : 1);
  const int32_t measured = StoreMeasured(*this, static_cast<uint32_t>(y > 4095 ? 4095 : y), target);
  m_psDebugInfo->meteringType = 40;
  ClearBaseSlots(*this);
  return S16(measured - target);
}

// Brightness, colour, dark macro-patch and backlit terms are subtracted from the measured
// difference. The backlit detection has to come before its compensation, which takes the score and
// levels from it.
int16_t CAlgorithm::GetDeltaEvVideo(const SAeEntry* entry, int16_t target) {
  if (!Bound() || entry == nullptr) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.versionTag = kVersionTag;
  dataPreparation(entry, target);
  dataPreparationPixelHisto(entry);
  dataPreparationPostPixelHisto(entry);
  const uint32_t y = getNewMeteringAverageY(entry);
  if (MoonMeteringOn()) {
    // Pushing false lets the share of set entries run down over several frames, so the
    // bright-object weight fades. With moon metering off, the weight and its filter are cleared at
    // once.
    Words().moonRing.Push(false);
    Values().brightObjCaptureWeight = static_cast<uint16_t>(RingMean256(Words().moonRing));
  } else {
    Values().brightObjCaptureWeight = 0;
    m_temporal.brightObject = SFilterPair{};
  }
  const int32_t measured = StoreMeasured(*this, y, target);
  const int32_t b = patchBrightnessCorrection(entry->bv, target);
  const int32_t k = patchColorCorrection(0, target);
  const int32_t v = VideodarkestMacroPatchCorrection(entry);
  uint32_t r1 = 0, r2 = 0, r3 = 0;
  // Drops the smart-auto flag in bit 16 and keeps the score.
  const int16_t s = Fix::LowHalf(backlitDetectionPixelBasedRgbHist(&r1, &r2, &r3));
  const int32_t l = backlitCompensationForVideo(&r1, nullptr, &s, &r3);
  dbg.videoBacklitTerm = S16(l);
  dbg.brightWhite[2] = 0;
  dbg.spotAverageVideoCleared = 0;
  dbg.backlitTerm = 0;
  m_darkestPatchTerm = 0;
  return S16(measured - target - b - k - v - l);
}

// Builds a target from highlight share, brightness value, dark patches and zoom, then follows it
// with a filter whose state lives in m_temporal. It reads the histograms and dark-patch bins, so
// these must be prepared for the frame first.
int16_t CAlgorithm::GetVideoOptimizerDeltaEv() {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  const uint32_t* hists[3] = {m_histR, m_histG, m_histB};
  int32_t d = -32767;
  for (const uint32_t* h : hists) {
    int64_t low = 0;
    for (int j = 0; j < 120; ++j) low += h[j];
    // The histograms are normalised to 8192, so the remainder is the share of bins 120 and up. The
    // largest of the three channels is used, so one clipped colour is enough.
    const int32_t share = static_cast<int32_t>(8192 - low);
    if (share > d) d = share;
  }
  dbg.videoOptimizerD = S16(d);
  int32_t n = 0;
  for (int j = 0; j <= 4; ++j) n += static_cast<int32_t>(m_darkPatchHist[j]);

  static constexpr SPoint kBase[] = {{32, -245}, {122, 0}};
  static constexpr SPoint kRise[] = {{0, 0}, {81, 215}, {163, 307}};
  // Few highlights ask for -245, fading to nothing at a share of 122; 77 lies halfway, near -122.
  const int32_t b = d < 32 ? -245 : (d > 286 ? 0 : Interpolate(d, kBase));
  const int32_t h = d < 0 ? 0 : Interpolate(d, kRise);
  const int32_t bv = LiveViewFactors().bv;
  int32_t value;
  if (Values().videoOptimizerEnable == 1) {
    // Just the first segment changes: the value moves from b to h between Bv -1024 and -896, then
    // stays at h.
    const SPoint curve[] = {{-1024, b}, {-896, h}, {-640, h}, {0, h}, {1280, h}};
    value = bv < -1024 ? b : (bv > 1280 ? h : Interpolate(bv, curve));
  } else if (bv < -1024) {
    value = b;
  } else if (bv < -896) {
    // With the optimizer not enabled, b fades out over 128 Bv steps. At Bv -960, a b of -245
    // becomes -123.
    value = b + (0 - b) * (bv + 1024) / 128;
  } else {
    value = 0;
  }
  // Many dark patches weaken the target: 30 patches still give 256, and 79 give 179, which joins
  // the constant part.
  const int32_t t = n < 30 ? 256 : (n < 80 ? 256 - 77 * (n - 30) / 49 : 179);
  static constexpr SPoint kZoom[] = {{100, 256}, {300, 179}, {500, 128}};
  const int32_t z = Interpolate(Zoom(), kZoom);
  const int32_t target = Q8(Q8(value, t < 256 ? t : 256), z);
  // A remaining error of -640 or less gives 0 and one of -384 or more gives 256, so the filter
  // does not chase the target while exposure is still far off.
  const int32_t c = Clamp(Values().lastRemainingError + 640, 0, 256);
  SFilterPair& f = m_temporal.videoOptimizer;
  // This equals c / 256 of the distance from the previous output to the target. With c at 0 the
  // new error is 0, but the accumulated part still feeds the output.
  const int32_t e = static_cast<int32_t>(c / 256.0 * target + (256 - c) / 256.0 * f.prev - f.prev);
  f.acc = S16(f.acc + e);
  // Proportional and accumulated parts both have a gain of 20/256. From a cleared state, a target
  // of 256 gives 20 + 20 = 40 in the first frame, and the accumulator closes the rest over later
  // frames.
  const int32_t out = Q8(e, 20) + Q8(f.acc, 20);
  f.prev = S16(out);
  Values().videoOptimizerDeltaEv = S16(out);
  dbg.videoOptimizerOutput = S16(out);
  return S16(out);
}

// Without full, the result is the plain measured difference. With it, the corrections are gathered
// in s, where the histogram and zoom terms are added and the others subtracted.
int16_t CAlgorithm::GetDeltaEvCenterCml(const SAeEntry* entry, int16_t target, bool full) {
  if (!Bound() || entry == nullptr) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.versionTag = kVersionTag;
  dbg.targetLogY = target;
  dataPreparation(entry, target);
  dataPreparationPixelHisto(entry);
  dataPreparationPostPixelHisto(entry);
  // Bit 1 of the flag selects the centre-weighted average instead of the newer one.
  const bool classic = (m_psExposureProperty->evCompTableFlag & 0x2) != 0;
  const uint32_t y = classic ? getCenterWeightedAverageY(entry) : getNewMeteringAverageY(entry);
  const int32_t measured = StoreMeasured(*this, y, target);
  int32_t result = measured - target;
  if (full) {
    const SMeteringProperty& mp = *m_psMeteringProperty;
    int32_t p = 0;
    if (mp.switches[3] != 0) {
      dbg.topBinComplement = m_topBinCopy = m_topComplementRGB;
      m_pixelHistChartOffset = 0;
      p = AwbModeSet() ? 0
                       : calculatePixelHistogramCorrection(m_maxRgbPercentile[8], m_maxRgbPercentile[9],
                                                           m_maxRgbPercentile[10]);
      dbg.negPixelHistCorrection = S16(-p);
    }
    // Read after the histogram correction, so it reflects that correction's state when the switch
    // is on.
    dbg.meteringType = m_pixelHistState;
    const int32_t m = m_MixMeteringCorrection(S16(measured), S16(LogY(m_meanLinearY)));
    int32_t s = p - m - patchBrightnessCorrection(entry->bv, target) - patchColorCorrection(0, target);
    if (m_psExposureProperty->flashMode != 1) s -= patchNightCorrection();
    s = s - patchSpotLightCorrection() - highEvWhiteCorrection(entry->bv, target) -
        macroPatchCorrection(0, target) - darkestMacroPatchCorrection(entry) + GetDeltaEvZoom();
    if (mp.switches[4] != 0) {
      const int32_t k = getDeltaEvBacklit();
      s -= k;
      dbg.backlitTerm = S16(k);
    } else {
      dbg.backlitTerm = 0;
    }
    s -= cloudyPatchBrightnessCorrection(entry->bv, 0, 0);
    // The bright-object weight fades the corrections but not the measured difference: weight 0
    // keeps them whole, 51 halves them and 102 or more removes them.
    result += Q8(BrightObjectFactor(), s);
  }
  m_videoDarkestPatchTerm = 0;
  return S16(result);
}

// Skips the data preparation to stay short, and therefore fills the maximum and saturation levels
// itself. The entry is not used, so it may be null.
int16_t CAlgorithm::GetDeltaEvCenterForFastAec(const SAeEntry*, int16_t target) {
  if (!Bound()) return 0;
  m_psDebugInfo->versionTag = kVersionTag;
  const int16_t* w = ClassWeights2();
  uint64_t sum = 0, wsum = 0;
  uint32_t largest = 0;
  for (int i = 0; i < kPatches; ++i) {
    const uint32_t y = m_psInternalStats->y[i];
    const int32_t wi = ClassWeight(w, ClassOf(i));
    if (wi > 0) {
      sum += uint64_t(wi) * y;
      wsum += uint64_t(wi);
    }
    // Outside the weight test on purpose of the maximum: patches with no weight still count
    // towards it.
    if (y > largest) largest = y;
  }
  m_saturationLevel = 3072;
  m_maxLogY = S16(LogY(largest));
  const uint64_t mean = wsum ? sum / wsum : 0;
  // Means below 2 are taken as log 0, which also covers a total weight of zero.
  const int32_t measured = mean < 2 ? 0 : LogY(mean);
  m_measuredLogY = static_cast<uint16_t>(measured);
  m_psDebugInfo->measuredLogY = S16(measured);
  return S16(measured - target);
}

// The term needs zoom from 400 up, a Bv inside 0..2560 and enough dark patches; a zero in one
// factor makes the target 0. The filter still runs then, so an earlier term decays instead of
// stopping abruptly.
int16_t CAlgorithm::GetDeltaEvZoom() {
  if (!Bound()) return 0;
  static constexpr SPoint kZoom[] = {{400, 0}, {600, 51}, {1000, 102}, {2000, 153}, {3000, 204}};
  static constexpr SPoint kBv[] = {{0, 0}, {512, 256}, {2304, 256}, {2560, 0}};
  static constexpr SPoint kDark[] = {{120, 0}, {150, 76}, {180, 153}, {210, 256}};
  const int32_t zoom = Zoom(), bv = CurrentBv();
  const int32_t f = zoom <= 399 ? 0 : Interpolate(zoom, kZoom);
  const int32_t g = (bv < 0 || bv > 2560) ? 0 : Interpolate(bv, kBv);
  int32_t n = 0;
  for (int j = 0; j <= 16; ++j) n += static_cast<int32_t>(m_darkPatchHist[j]);
  const int32_t m = Interpolate(n, kDark);
  const int32_t t = Q8(Q8(Q8(f, g), BrightObjectFactor()), m);
  SFilterPair& p = m_temporal.zoom;
  int32_t r = t - p.prev;
  // Differences of one step count as zero, so that rounding does not keep moving the accumulator.
  if (r > -2 && r < 2) r = 0;
  p.acc = S16(p.acc + r);
  // With zoom 3000, Bv 1000, 210 dark patches and no bright object, the target is 204 and the
  // first output from a cleared state is about 35.
  int32_t out = Q8(p.acc, 25) + Q8(r, 20);
  if (out > -2 && out < 2) out = 0;
  p.prev = S16(out);
  return S16(out);
}

// Depends on m_panoramaLevel, which GetDeltaEvAverage stores for the panorama diagrams, so that
// metering must have run before.
int16_t CAlgorithm::GetDeltaEvPanoramaMode(const SAeEntry* entry, int16_t target) {
  if (!Bound() || entry == nullptr) return 0;
  dataPreparation(entry, target);
  dataPreparationPixelHisto(entry);
  return getDeltaEvAverageForPanorama(entry, target, m_panoramaLevel);
}

// Measures against the given level, not against the target, to follow brightness changes during
// the sweep. The entry and target parameters are ignored.
int16_t CAlgorithm::getDeltaEvAverageForPanorama(const SAeEntry*, int16_t, uint16_t level) {
  if (!Bound()) return 0;
  m_psDebugInfo->versionTag = kVersionTag;
  STemporal& t = m_temporal;
  // State 1 yields no correction and sets the previous output back to 0.
  if (m_psState->m_eId == 1) {
    t.panoramaPrev = 0;
    return 0;
  }
  const int32_t c = calculatePixelHistogramCorrectionPanorama(m_maxRgHigh[0], m_maxRgHigh[1], m_maxRgHigh[3]);
  m_psDebugInfo->topBinComplement = m_topComplementRG;
  uint32_t y = RingMean(*m_psInternalStats, kPanoramaWeights);
  if (y < 1) y = 1;
  // Positive when the corrected frame is brighter than the reference level.
  const int32_t g = c + LogY(y) - level;
  static constexpr SPoint kCurve[] = {{-1280, -1024}, {-768, -640}, {-384, -256}, {-153, 0},
                                      {128, 0},       {384, 384},   {640, 588},   {896, 640}};
  // Differences from -153 to 128 are ignored, which keeps small changes from moving the exposure.
  // A difference of 256 gives 192, and the ends are held at -1024 and 640.
  const int32_t h = g <= -1281 ? -1024 : (g > 896 ? 640 : Interpolate(g, kCurve));
  const int32_t d = h - t.panoramaPrev;
  t.panoramaAcc = S16(Clamp(t.panoramaAcc + d, -32767, 32767));
  // The low gains make the change gradual: from a cleared state, a difference of -384 gives h =
  // -256 and an output of -5 - 7 = -12.
  const int32_t out = Q8(t.panoramaAcc, 5) + Q8(d, 7);
  t.panoramaPrev = out;
  return S16(out);
}

// Picks the weighting by mode and stores the log of the mean in m_stopLogY. The real-time HDR flag
// takes precedence over the mode, and modes other than 1, 2 and 4 use the class weights.
void CAlgorithm::GetAvgLuminanceStopState(const SAeEntry*, bool rtHdr, int32_t mode) {
  if (!Bound()) return;
  const SInternalStats& st = *m_psInternalStats;
  uint64_t sum = 0, wsum = 0;
  if (rtHdr || mode == 4) {
    const int32_t* w = rtHdr ? StopAverage::kRingWeights : StopAverage::kVideoRingWeights;
    for (int i = 0; i < kPatches; ++i) {
      const int32_t wi = w[RingOf(i)];
      sum += StopAverage::RingCell(wi, st.y[i], rtHdr);
      wsum += wi;
    }
  } else if (mode == 1) {
    sum = StopAverage::SpotSum(st.y);
    wsum = StopAverage::kSpotWeight;
  } else if (mode == 2) {
    for (int i = 0; i < kPatches; ++i) sum += st.y[i];
    wsum = kPatches;
  } else {
    const int16_t* w = ClassWeights2();
    for (int i = 0; i < kPatches; ++i) {
      const int32_t wi = ClassWeight(w, ClassOf(i));
      if (wi <= 0) continue;
      sum += uint64_t(wi) * st.y[i];
      wsum += uint64_t(wi);
    }
  }
  m_stopLogY = StopAverage::LogOfMean(sum, wsum);
}

// An unusable touch returns early and leaves m_touchStopLogY as it was, so a reader may see the
// value of an earlier touch.
void CAlgorithm::GetTouchAvgLuminanceStopState(const SAeEntry* entry) {
  if (entry == nullptr || entry->lumaGrid == nullptr) return;
  const SSubjectInfo& t = entry->touch;
  if (t.frameWidth == 0 || t.frameHeight == 0 || t.valid == 0) return;
  // Rounds to the nearest cell, so a touch near the far edge can land on column 64 and be
  // rejected. In a frame 4000 wide, 3980 does so while 2000 gives column 32.
  const int32_t i = static_cast<int32_t>(t.x0 * 64.0 / t.frameWidth + 0.5);
  const int32_t r = static_cast<int32_t>(t.y0 * 48.0 / t.frameHeight + 0.5);
  // A touch at or past the grid is no touch.
  if (i >= kGridW || r >= kGridH) return;
  const uint32_t v = TouchWindowY(entry->lumaGrid, i, r);
  m_touchStopLogY = S16(v < 2 ? 0 : LogY(v));
}

namespace Algorithm {

uint32_t TouchWindowY(const uint16_t* grid, int32_t i, int32_t r) {
  // The kernel covers columns i - 4 to i + 5 and rows r - 3 to r + 3. These limits keep it within
  // columns 0..63 and rows 0..47; its even width is why the two column margins differ.
  if (i >= 4 && i <= 58 && r >= 3 && r <= 44) {
    uint32_t sum = 0;
    for (int32_t a = 0; a < 7; ++a)
      for (int32_t b = 0; b < 10; ++b)
        sum += kTouchKernel[a][b] * uint32_t{grid[(r - 3 + a) * CAlgorithm::kGridW + i - 4 + b]};
    // The divisor is the kernel sum, so a uniform window returns its own value. It has to change
    // together with the kernel.
    return sum / 142;
  }
  // The inner part covers columns i - 2 to i + 3 and rows r - 2 to r + 2, so it fits closer to the
  // edges.
  if (i >= 2 && i <= 60 && r >= 2 && r <= 45) {
    uint32_t sum = 0;
    for (int32_t a = 0; a < 5; ++a)
      for (int32_t b = 0; b < 6; ++b)
        sum += kTouchKernel[a + 1][b + 2] * uint32_t{grid[(r - 2 + a) * CAlgorithm::kGridW + i - 2 + b]};
    return sum / 102;
  }
  return grid[r * CAlgorithm::kGridW + i];
}

// Copying the filter states lets the other sensor continue from the same terms, without a jump at
// the switch. Patch planes, histograms, flash-held filter copies and motion data are not copied. A
// null target or a copy onto itself does nothing.
void SyncWideTele(CAlgorithm* to, const CAlgorithm& from) {
  if (to == nullptr || to == &from) return;
  to->m_measuredLogY = from.m_measuredLogY;
  to->m_temporal = from.m_temporal;
}

}  // namespace Algorithm

}  // namespace QvAe
