// Real-time-HDR terms of the front metering: the short exposure's delta EV
// from the 98 % level of its histogram with a face term, and the long
// exposure's delta EV from the share of dark cells in the luma grid.
// GetRtHdrDeltaEv combines the two each real-time-HDR frame.
#include <algorithm>

#include "ae_core/histogram_share.h"
#include "metering_internal.h"

namespace QvAe {

using namespace Algorithm;

namespace {

constexpr int32_t kGridCells = CAlgorithm::kGridW * CAlgorithm::kGridH;
constexpr int32_t kShortHistMark = 124;

// Share points of the short histogram (Q16): 10 %, 20 % and 98 %.
constexpr uint32_t kShare10 = 6553;
constexpr uint32_t kShare20 = 13108;
constexpr uint32_t kShare98 = 64225;
// Reference bin of the 98 % level's refinement in the top bins.
constexpr uint16_t kTopRefBin = 110;
// Log-histogram bin width: 14/256 EV.
constexpr int32_t kLogBinWidth = 14;

// Short target level by the short EV in force.
constexpr SPoint kShortTarget[] = {{0, 1610},    {250, 1610},  {916, 1610}, {1223, 1624},
                                   {1377, 1624}, {2145, 1638}, {2401, 1624}};
// Gain of the short delta EV: small errors move faster than large ones.
constexpr SPoint kShortGain[] = {{-307, 76}, {-153, 102}, {-64, 128}, {-25, 102},
                                 {25, 102},  {64, 128},   {153, 102}};
// Face correction of the short exposure by the face's distance below the
// histogram level.
constexpr SPoint kFaceCorrection[] = {{-486, -89}, {-448, -76}, {-281, -64}, {-230, -51}};
// Face weight by the face's width ratio (x 256 of the frame width).
constexpr SPoint kFaceWidthWeight[] = {{8, 0}, {12, 0}, {20, 256}};
constexpr int32_t kFaceNarrow = 7;
constexpr int32_t kFaceWide = 20;
// Long-exposure gains by the shares of very dark and dark cells.
constexpr SPoint kVeryDarkGain[] = {{0, 256}, {4, 294}, {10, 307}, {20, 327}, {30, 345}};
constexpr SPoint kDarkGain[] = {{8, 199}, {13, 230}, {20, 256}};

// Code of a log2 Q8 level for the debug block: 2^(x/256) up to 127 for
// levels up to 7 EV, 128 plus 2^((x - 1792)/256) above.
int16_t LevelCode(int32_t x) {
  constexpr int32_t kSplit = 1792;
  const auto pow2 = [](int32_t v) -> int32_t { return v < 0 ? 0 : static_cast<int32_t>(Curve::LinearY(v)); };
  if (x <= kSplit) return S16(std::min(pow2(x), 127));
  return S16(128 + std::min(pow2(x - kSplit), 127));
}

// Linear segment from (x0, y0) to (x1, y1) at x, truncating toward zero.
int32_t Segment(int32_t x, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// Base of the long delta EV by the count of dark cells, interpolated at
// their share h in percent.
int32_t DarkBase(int32_t count, int32_t h) {
  if (count > 2488) return -716;
  if (count < 646) return Segment(h, 0, 0, 20, -384);
  if (count < 1260) return Segment(h, 20, -384, 40, -576);
  if (count < 1874) return -576;
  if (count < 2182) return Segment(h, 60, -576, 70, -640);
  return Segment(h, 70, -640, 80, -716);
}

// First bin from `from` on whose running share reaches the threshold; 0 when
// none does.
int32_t ShareBin(const uint32_t* cum, int32_t from, uint32_t threshold) {
  constexpr int32_t n = CAlgorithm::kBins;
  if (from >= n) return 0;
  const int32_t b = from + Histogram::FirstReaching(cum + from, n - from, threshold);
  return b < n ? b : 0;
}

// The first 12-bit level (1..4095) whose log2 Q8 reaches m; 4096 when none
// does.
uint16_t FirstLevelReaching(int32_t m) {
  int32_t lo = 1, hi = 4096;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (Log2Q8(mid) >= m) hi = mid;
    else lo = mid + 1;
  }
  return static_cast<uint16_t>(lo);
}

}  // namespace

void CAlgorithm::dataPreparationRtHdrShortHisgoram(const SAeEntry* entry, uint16_t size, bool, bool) {
  for (int32_t i = 0; i < kBins; ++i) rtHdrHistogram[i] = rtHdrNormHistogram[i] = rtHdrCumHistogram[i] = 0;
  const uint32_t* src = RtHdrThisFrame() ? static_cast<const uint32_t*>(entry->rtHdrShortGreenHist)
                                         : entry->rtHdrShortLumaHist;
  if (src == nullptr) return;
  const int32_t n = size < kBins ? size : kBins;
  for (int32_t i = 0; i < n; ++i) rtHdrHistogram[i] = src[i];
  Histogram::Shares(rtHdrHistogram, kBins, rtHdrNormHistogram, rtHdrCumHistogram);
}

void CAlgorithm::dataPreparationRtHdrLogHistogram() {
  uint32_t log[kBins] = {};
  log[0] = rtHdrHistogram[0];
  for (int32_t i = 1; i < kBins; ++i) log[std::min(Fix::kLog2Table[i] / kLogBinWidth, kBins - 1)] += rtHdrHistogram[i];
  for (int32_t i = 0; i < kBins; ++i) rtHdrHistogram[i] = log[i];
  Histogram::Shares(rtHdrHistogram, kBins, rtHdrNormHistogram, rtHdrCumHistogram);
}

int16_t CAlgorithm::findMaxHistogramBin(uint32_t share, uint16_t index) {
  return S16(Histogram::FindMaxHistogramBin(rtHdrCumHistogram, share, index));
}

int16_t CAlgorithm::GetDelatEvRtHdrShortHistogram(const SAeEntry* entry, int16_t target, bool colour, bool fast) {
  if (!Bound() || entry == nullptr) return 0;
  WriteTag();
  if (entry->rtHdrShortLumaHist == nullptr || entry->rtHdrLongLumaHist == nullptr ||
      entry->rtHdrShortRedHist == nullptr || entry->rtHdrShortGreenHist == nullptr ||
      entry->rtHdrShortBlueHist == nullptr) {
    return 0;
  }
  dataPreparationRtHdrShortHisgoram(entry, kBins, colour, fast);
  const int32_t p10 = ShareBin(rtHdrCumHistogram, 1, kShare10);
  const int32_t p20 = p10 == 0 ? 0 : ShareBin(rtHdrCumHistogram, p10 + 1, kShare20);

  // The older short target EV of set A's ring: the EV the short frame was
  // taken under.
  const int32_t m = AtWriteIndex(m_psState->m_main.rtHdr[1]);
  const int32_t f = CurveWithEnds(m, kShortTarget, 1610, 1624);
  dataPreparationRtHdrLogHistogram();
  const int32_t t = findMaxHistogramBin(kShare98, kTopRefBin);
  const int32_t u = (t - f) + GetDelatEvRtHdrFaceAe(entry, target, S16(t - f));
  const int32_t c = CurveWithEnds(u, kShortGain, 76, 102);
  int32_t r = Q8(u, c);
  SAeDebugInfo& dbg = *m_psDebugInfo;
  // Debug 52 carries the metering's touch delta EV.
  if (m_psMeteringProperty->switches[kSwitchTouchAe] != 0) r += dbg.hdrHoldWord;
  dbg.rtHdrShortTopCode = LevelCode(t);
  dbg.rtHdrShortTargetCode = LevelCode(f);
  dbg.rtHdrShortDeltaEv = S16(-r);
  dbg.rtHdrShortHistMark = kShortHistMark;
  dbg.rtHdrShortP10 = p10;
  dbg.rtHdrShortP20 = p20;
  return S16(r);
}

int16_t CAlgorithm::GetDelatEvRtHdrFaceAe(const SAeEntry* entry, int16_t target, int16_t offset) {
  if (!Bound() || entry == nullptr) return 0;
  const int32_t c = entry->face1.valid != 0 ? getRtHdrFaceLuminance(entry, &entry->face1, target) : 0;
  const int32_t d = entry->face2.valid != 0 ? getRtHdrFaceLuminance(entry, &entry->face2, target) : 0;
  const int32_t face = (c > 0 && d > 0) || (c < 0 && d < 0) ? std::max(c, d) : c + d;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  // The term acts only while the metering's face term pulls the EV down.
  const int32_t fd = dbg.faceDeltaEv;
  const int32_t g = fd <= -154 ? 256 : (fd >= -101 ? 0 : 256 + 256 * (-153 - fd) / 51);
  const int32_t l = CurveWithEnds(face - offset, kFaceCorrection, -89, -51);
  PiSmooth(Q8(g, l), rtHdrFaceOutput, rtHdrFaceIntegral, 51, 25);
  dbg.rtHdrFaceCombined = S16(face);
  dbg.rtHdrFaceTerm = rtHdrFaceOutput;
  return rtHdrFaceOutput;
}

int16_t CAlgorithm::getRtHdrFaceLuminance(const SAeEntry* entry, const SSubjectInfo* face, int16_t target) {
  if (!Bound() || entry == nullptr || face == nullptr) return 0;
  const SSubjectInfo& b = *face;
  if (b.frameWidth == 0 || b.frameHeight == 0) return 0;
  const double w = b.frameWidth, h = b.frameHeight;
  // Host geometry may lie past the frame: the box is clamped to the grid.
  const int32_t r0 = Clamp(static_cast<int32_t>(kGridH * b.y0 / h + 0.5), 0, kGridH - 1);
  const int32_t r1 = Clamp(static_cast<int32_t>(kGridH * b.y1 / h - 0.5), 0, kGridH - 1);
  const int32_t c0 = Clamp(static_cast<int32_t>(kGridW * b.x0 / w + 0.5), 0, kGridW - 1);
  const int32_t c1 = Clamp(static_cast<int32_t>(kGridW * b.x1 / w - 0.5), 0, kGridW - 1);
  const int32_t level = m_psMeteringProperty->targetLevel;
  const int32_t edgeCap = level / 6;
  const int32_t innerCap = 2 * level;
  const bool core = r1 - r0 > 1 && c1 - c0 > 1;  // more than 2 rows and columns
  int64_t sum = 0, weights = 0;
  const uint16_t* grid = entry->lumaGrid;
  if (grid != nullptr && r1 >= r0 && c1 >= c0) {
    for (int32_t r = r0; r <= r1; ++r) {
      const uint16_t* row = grid + r * kGridW;
      const bool edgeRow = r == r0 || r == r1;
      for (int32_t c = c0; c <= c1; ++c) {
        const int32_t y = row[c];
        const bool endColumn = c == c0 || c == c1;
        if (edgeRow) {
          const int32_t k = endColumn ? 1 : 2;
          sum += k * std::min(y, edgeCap);
          weights += k;
        } else if (endColumn) {
          sum += std::min(y, edgeCap);
          weights += 1;
        } else if (core && r0 + 1 < r && r < r1 - 1 && c0 + 1 < c && c < c1 - 1) {
          sum += 12 * y;
          weights += 12;
        } else {
          sum += 10 * std::min(y, innerCap);
          weights += 10;
        }
      }
    }
  }
  int32_t m = 0, l = 0;
  if (weights != 0) {
    const int64_t y = sum < weights ? 1 : std::min<int64_t>(sum / weights, 4095);
    m = Log2Q8(y);
    l = m - target;
  }
  const int32_t o = (static_cast<int32_t>(b.x1) - b.x0) * 256 / b.frameWidth;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  dbg.rtHdrFaceLogY = S16(m);
  dbg.rtHdrFaceWidthRatio = S16(o);
  if (o <= kFaceNarrow) return 0;
  if (o > kFaceWide) return S16(l);
  return S16(Q8(l, Interpolate(o, kFaceWidthWeight)));
}

int16_t CAlgorithm::GetDelatEvRtHdrPatchLongDeltaEv(const SAeEntry* entry, int16_t target) {
  if (!Bound() || entry == nullptr || entry->lumaGrid == nullptr) return 0;
  // A cell counts below target + d when log2Q8(cell) - target < d; the log
  // rises with the level, so each test is one comparison of the level with
  // the first level whose log reaches target + d.
  const uint16_t darkBelow = FirstLevelReaching(target - 256);
  const uint16_t veryDarkBelow = FirstLevelReaching(target - 768);
  const uint16_t deepestBelow = FirstLevelReaching(target - 1024);
  int32_t dark = 0, veryDark = 0, deepest = 0;
  for (int32_t i = 0; i < kGridCells; ++i) {
    const uint16_t y = std::clamp<uint16_t>(entry->lumaGrid[i], 1, 4095);
    dark += y < darkBelow;
    veryDark += y < veryDarkBelow;
    deepest += y < deepestBelow;
  }
  const int32_t h = dark * 100 / kGridCells;
  const int32_t g = veryDark * 100 / kGridCells;
  const int32_t f = deepest * 100 / kGridCells;
  const int32_t base = DarkBase(dark, h);
  const int32_t a = CurveWithEnds(f, kVeryDarkGain, 256, 345);
  const int32_t bGain = CurveWithEnds(g, kDarkGain, 199, 256);
  const int32_t x = std::max(Q8(Q8(a, base), bGain), -1024);
  PiSmooth(x, rtHdrLongOutput, rtHdrLongIntegral, 17, 15);
  m_psDebugInfo->rtHdrDarkShare = S16(h);
  return rtHdrLongOutput;
}

}  // namespace QvAe
