// Multi-window grid of the PDAF module: window centres and calibration, and
// the per-frame processing of the grid (statistics, low-light extension,
// disparity, goals, saturation spreading, Kalman smoothing, plane object and
// five-frame stability). Templates over the multi-window record (`Win`,
// `Goal`, `Reli`, the grid words by name) and its row length `Cols`, so the
// front library runs the same steps on its own grid.
#pragma once

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "pdaf_core/pdaf_main_window.h"
#include "pdaf_core/pdaf_core.h"
#include "pdaf_core/pdaf_ext_lanes.h"

namespace pdafcore {

// Window centres of the grid (row length `cols` in the record) and the
// calibration cell under each; `set_coef(window, x, y)` looks it up. The
// grid counts come from the companion-chip window set and are limited to
// the record's rows and columns.
template <class Multi, class SetCoef>
void UpdateCoordMulti(uint32_t offset_x, uint32_t offset_y, uint32_t rows, uint32_t cols, Multi& m,
                      SetCoef set_coef) {
  m.RoiArea = m.SizeX * m.SizeY;
  const uint32_t ny = std::min(m.OriROI_NoY, rows), nx = std::min(m.OriROI_NoX, cols);
  for (uint32_t r = 0; r < ny; ++r)
    for (uint32_t c = 0; c < nx; ++c) {
      const uint32_t i = r * cols + c;
      m.WinX[i] = m.StartX + m.SizeX / 2 + c * (m.SizeX + m.GapX);
      m.WinY[i] = m.StartY + m.SizeY / 2 + r * (m.SizeY + m.GapY);
      set_coef(m.Win[i], m.WinX[i] + offset_x, m.WinY[i] + offset_y);
      m.Win[i].Band[0].Blend = 1.0;
    }
}


template <class Multi>
inline constexpr int CellsOf = static_cast<int>(std::extent_v<decltype(Multi::Win)>);

// Every grid window (row, column, cell index) of the record's first
// `OriROI_NoY` rows and `OriROI_NoX` columns.
template <int Cols, class Multi, class F>
void ForEachWindow(const Multi& m, F f) {
  constexpr int rows = CellsOf<Multi> / Cols;
  const int ny = static_cast<int>(std::min<uint32_t>(m.OriROI_NoY, rows));
  const int nx = static_cast<int>(std::min<uint32_t>(m.OriROI_NoX, Cols));
  for (int r = 0; r < ny; ++r)
    for (int c = 0; c < nx; ++c) f(r, c, r * Cols + c);
}

inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// MIPI statistics: a 4-byte header, then one 192-byte record per window
// (row-major over the grid's own width) with bands 0, 1 and 2 at bytes 0, 28
// and 56 and the saturation counters at 168.
inline constexpr uint32_t kMipiHeaderBytes = 4;
inline constexpr uint32_t kMipiRecordBytes = 192;
// `decode(record, band)` is the library's band decoder.
template <int Cols, class Multi, class Decode>
void ReadPafStatMIPI(const uint8_t* stats, Multi& m, Decode decode) {
  const uint32_t nx = std::min<uint32_t>(m.OriROI_NoX, Cols);
  ForEachWindow<Cols>(m, [&](int r, int c, int i) {
    const uint8_t* rec = stats + kMipiHeaderBytes + kMipiRecordBytes * (r * nx + c);
    auto& u = m.Win[i];
    decode(rec, u.Band[0]);
    decode(rec + 28, u.Band[1]);
    decode(rec + 56, u.Band[2]);
    GetPafSatCounter(rec + 168, u.SatAf1, u.SatAf2);
  });
}
template <int Cols, class Multi>
void ReadPafStatMIPI(const uint8_t* stats, Multi& m) {
  ReadPafStatMIPI<Cols>(stats, m, [](const uint8_t* rec, auto& band) { GetCorrDataMainRoi(rec, band); });
}

// Hardware PD statistics: 40 bytes per window (nine u32 correlation values,
// the status bytes, the minimum index at byte 38) kept whole in band 1, and
// the optional 12-byte saturation counters per window.
inline constexpr uint32_t kQcRecordBytes = 40;
inline constexpr uint32_t kQcSatBytes = 12;
template <int Cols, class Multi>
void ReadPafStatMIPI_QCHW(const uint8_t* stats, const uint8_t* sat, Multi& m) {
  const uint32_t nx = std::min<uint32_t>(m.OriROI_NoX, Cols);
  ForEachWindow<Cols>(m, [&](int r, int c, int i) {
    const uint32_t k = r * nx + c;
    const uint8_t* rec = stats + kQcRecordBytes * k;
    auto& b = m.Win[i].Band[1];
    for (int j = 0; j < kCorrPoints; ++j) b.QcRecord[j] = Le32(rec + 4 * j);
    std::memcpy(&b.QcRecord[9], rec + 36, 4);
    b.MinIndex = rec[38];
    if (sat) GetPafSatCounter(sat + kQcSatBytes * k, m.Win[i].SatAf1, m.Win[i].SatAf2);
  });
}

// Gain index of the low-light extension: 0 up to gain 10, 1024 from 30.
inline uint32_t ExtensionGainIndex(double gain) {
  if (gain <= 10.0) return 0;
  if (gain >= 30.0) return 1024;
  return static_cast<uint32_t>((gain - 10.0) * 1024.0 / 20.0);
}

// sum / sqrt(n) rounded half up, as the double expression
// trunc(sum / sqrt(n) + 0.5) gives it, for a sum below 2^32 and n = 1..9.
// n = 1, 4 and 9 have exact roots: the quotient of 1 and 2 is exact and that
// of 3 has the fraction 0, 1/3 or 2/3, far from a rounding boundary, so
// integer arithmetic gives the same value. Any other n multiplies by the
// reciprocal root; where that lands within 2^-16 of a rounding boundary
// (below 2^32 the two forms differ by less than 2^-17) the division decides.
struct ExtensionRoot {
  double root, inverse;
};
inline const ExtensionRoot& ExtensionRootOf(int n) {
  static const ExtensionRoot kRoots[10] = {
      {1, 1}, {1, 1}, {std::sqrt(2.0), 1 / std::sqrt(2.0)}, {std::sqrt(3.0), 1 / std::sqrt(3.0)}, {2, 0.5},
      {std::sqrt(5.0), 1 / std::sqrt(5.0)}, {std::sqrt(6.0), 1 / std::sqrt(6.0)}, {std::sqrt(7.0), 1 / std::sqrt(7.0)},
      {std::sqrt(8.0), 1 / std::sqrt(8.0)}, {3, 1.0 / 3}};
  return kRoots[n];
}
inline uint32_t ExtensionQuotientByDivision(uint64_t sum, int n) {
  const auto v = static_cast<double>(static_cast<int64_t>(sum));
  return static_cast<uint32_t>(static_cast<int64_t>(v / ExtensionRootOf(n).root + 0.5));
}
// `out[s]` = the quotient of `sum[s]` for the nine shifts; the sums are
// 32-bit or 64-bit words.
template <class Sum>
void ExtensionQuotients(const Sum* sum, int n, uint32_t* out) {
  constexpr int kPoints = kCorrPoints;
  switch (n) {
    case 1:
      for (int s = 0; s < kPoints; ++s) out[s] = static_cast<uint32_t>(sum[s]);
      return;
    case 4:
      for (int s = 0; s < kPoints; ++s) out[s] = static_cast<uint32_t>((uint64_t{sum[s]} + 1) >> 1);
      return;
    case 9:
      // (x + 1) / 3 as ((x + 1) (2^33 + 1) / 3) >> 33: exact for x + 1 <= 2^32,
      // the added 1 / (3 2^33) of each unit never reaching the next integer.
      for (int s = 0; s < kPoints; ++s)
        out[s] = static_cast<uint32_t>((uint64_t{sum[s]} * 0xaaaaaaabu + 0xaaaaaaabu) >> 33);
      return;
    default: break;
  }
  const double inverse = ExtensionRootOf(n).inverse;
  constexpr double kMargin = 1.0 / 65536;
  for (int s = 0; s < kPoints; ++s) {
    const double t = static_cast<double>(static_cast<int64_t>(uint64_t{sum[s]})) * inverse + 0.5;
    const auto q = static_cast<int64_t>(t);
    const double frac = t - static_cast<double>(q);
    out[s] = frac > kMargin && frac < 1 - kMargin ? static_cast<uint32_t>(q) : ExtensionQuotientByDivision(sum[s], n);
  }
}

// Lanes of the extension's neighbourhood sums (GCC and Clang vector
// extensions: SSE2 on x86-64, NEON on AArch64). Nine values below 2^27 sum
// below 2^31, so a band whose curves all stay below it sums four shifts at a
// time (three quads a curve) and finishes its cells in double lanes
// (`ExtensionFinishLanes`); any other band sums 64-bit pairs (five a curve)
// and finishes in scalar steps. The lanes past the ninth are 0.
using SumQuad = uint32_t __attribute__((vector_size(16)));
using SumPair = uint64_t __attribute__((vector_size(16)));
inline constexpr uint32_t kQuadCurveLimit = 1u << 27;

template <class Lanes>
struct SumLanes {
  using Word = std::remove_reference_t<decltype(Lanes{}[0])>;
  static constexpr int kPer = static_cast<int>(sizeof(Lanes) / sizeof(Word));
  static constexpr int kCount = (kCorrPoints + kPer - 1) / kPer;
};

// One curve into lanes.
inline void GatherCurve(const uint32_t* corr, SumQuad* out) {
  std::memcpy(out, corr, 2 * sizeof(SumQuad));
  out[2] = SumQuad{corr[8], 0, 0, 0};
}
inline void GatherCurve(const uint32_t* corr, SumPair* out) {
  for (int p = 0; p < SumLanes<SumPair>::kCount; ++p)
    out[p] = SumPair{corr[2 * p], 2 * p + 1 < kCorrPoints ? corr[2 * p + 1] : 0u};
}

// The extension of band `b` in lanes `Lanes`. Each cell's row of three (its
// row neighbours) is summed once; a cell whose whole neighbourhood shares
// its minimum index adds the three row sums, any other cell sums its
// matching neighbours one by one. The sums are exact, so both ways give the
// same result. In quads it stops before changing anything (false) when a
// curve value reaches `kQuadCurveLimit`.
template <class Lanes, int Cols, class Multi>
bool ExtendBand(Multi& m, int b, uint32_t k, Multi& ext) {
  constexpr int rows = CellsOf<Multi> / Cols, cells = CellsOf<Multi>;
  constexpr int kLanes = SumLanes<Lanes>::kCount;
  using Word = typename SumLanes<Lanes>::Word;
  constexpr bool kQuads = sizeof(Word) == 4;
  const int ny = static_cast<int>(std::min<uint32_t>(m.OriROI_NoY, rows));
  const int nx = static_cast<int>(std::min<uint32_t>(m.OriROI_NoX, Cols));
  static const Lanes kZero[kLanes] = {};
  Lanes curve[cells][kLanes];
  Lanes row_sum[cells][kLanes];
  int32_t index[cells];
  // The minimum index a cell's row of three shares, or a value no index
  // takes when the row mixes indices.
  int64_t row_index[cells];
  constexpr int64_t kMixedRow = std::numeric_limits<int64_t>::min();
  // The curves and minimum indices of the band are gathered first: the
  // neighbourhood sums then run on a compact copy instead of the records,
  // and the blended curves can go straight back into the records.
  Lanes high{};
  ForEachWindow<Cols>(m, [&](int, int, int i) {
    const auto& band = m.Win[i].Band[b];
    index[i] = band.MinIndex;
    GatherCurve(band.Corr, curve[i]);
    if constexpr (kQuads) high |= curve[i][0] | curve[i][1] | curve[i][2];
  });
  if constexpr (kQuads)
    if (((high[0] | high[1] | high[2] | high[3]) & ~(kQuadCurveLimit - 1)) != 0) return false;
  ForEachWindow<Cols>(m, [&](int, int c, int i) {
    ext.Win[i].Band[b].MinIndex = index[i];
    // A missing neighbour adds a zero curve and counts as matching.
    const bool has_left = c > 0, has_right = c + 1 < nx;
    const Lanes* left = has_left ? curve[i - 1] : kZero;
    const Lanes* right = has_right ? curve[i + 1] : kZero;
    const bool same = (!has_left || index[i - 1] == index[i]) && (!has_right || index[i + 1] == index[i]);
    row_index[i] = same ? index[i] : kMixedRow;
    if (!same) return;  // only whole matching rows are summed this way
    for (int p = 0; p < kLanes; ++p) row_sum[i][p] = left[p] + curve[i][p] + right[p];
  });
  ForEachWindow<Cols>(m, [&](int r, int c, int i) {
    const int r0 = std::max(r - 1, 0), r1 = std::min(r + 1, ny - 1);
    const int width = 1 + (c > 0) + (c + 1 < nx);
    // A missing row above or below stands in by the cell's own row.
    const int up_cell = r > r0 ? i - Cols : i, down_cell = r < r1 ? i + Cols : i;
    const int64_t own_index = index[i];
    const bool all = (row_index[up_cell] == own_index) & (row_index[i] == own_index) &
                     (row_index[down_cell] == own_index);
    Lanes sum[kLanes];
    int n = 0;
    if (all) {
      n = width * (r1 - r0 + 1);
      const Lanes* up = r > r0 ? row_sum[up_cell] : kZero;
      const Lanes* down = r < r1 ? row_sum[down_cell] : kZero;
      for (int p = 0; p < kLanes; ++p) sum[p] = up[p] + row_sum[i][p] + down[p];
    } else {
      // Each matching neighbour adds its whole curve.
      for (Lanes& v : sum) v = Lanes{};
      const int c0 = std::max(c - 1, 0), c1 = std::min(c + 1, nx - 1);
      for (int rr = r0; rr <= r1; ++rr)
        for (int j = rr * Cols + c0; j <= rr * Cols + c1; ++j) {
          if (index[j] != index[i]) continue;
          ++n;
          for (int p = 0; p < kLanes; ++p) sum[p] += curve[j][p];
        }
    }
    Word flat[kLanes * SumLanes<Lanes>::kPer];
    std::memcpy(flat, sum, sizeof flat);
    if constexpr (!kQuads) {
      // Nine 32-bit addends cannot overflow 64 bits: saturating at the end
      // equals saturating every addition. Sums rarely reach 2^32: one test
      // of all nine finds those that do. (Quads stay below 2^32.)
      SumPair any = sum[0];
      for (int p = 1; p < kLanes; ++p) any |= sum[p];
      if ((any[0] | any[1]) >> 32 != 0)
        for (uint64_t& v : flat) v = std::min<uint64_t>(v, 0xffffffffu);
    }
    uint32_t* extended = ext.Win[i].Band[b].Corr;
    // The record still holds the cell's own curve: only this cell writes it.
    uint32_t* own = m.Win[i].Band[b].Corr;
    if constexpr (kQuads)
      if (k <= 1024 && ExtensionFinishLanes(flat, n, ExtensionRootOf(n).inverse, k, own, extended)) return;
    ExtensionQuotients(flat, n, extended);
    if (k == 1024) {
      std::memcpy(own, extended, kCorrPoints * sizeof *own);
      return;
    }
    for (int s = 0; s < kCorrPoints; ++s)
      own[s] = static_cast<uint32_t>((static_cast<uint64_t>(own[s]) * (1024u - k) +
                                      static_cast<uint64_t>(extended[s]) * k) >> 10);
  });
  return true;
}

// Low-light extension: each band's curve blends (weight k / 1024) with the
// sum of the curves of its 3 x 3 neighbourhood that share its minimum
// index, divided by the square root of their count. `ext` is scratch: it
// keeps the minimum indices and the extended curves.
template <int Cols, class Multi>
void ExtensionAreaMulti(Multi& m, uint32_t k, Multi& ext) {
  for (int b = 0; b < 3; ++b)
    if (!ExtendBand<SumQuad, Cols>(m, b, k, ext)) ExtendBand<SumPair, Cols>(m, b, k, ext);
}

template <int Cols, class Multi>
void GetDispMulti(Multi& m, const DispForm& form = kRearDispForm) {
  const bool multi_frame = m.TuneRoi->word[kMultiFrameEnable] == 1;
  // Every window has the grid's area and the frame's gain.
  const detail::DispFrame frame = DispFrameOf(0, m.RoiArea, m.Gain, DispRootsOf(m.RoiArea, true), form);
  ForEachWindow<Cols>(m, [&](int, int, int i) {
    auto& u = m.Win[i];
    for (int b = 0; b < 3; ++b) CalculateDispUnitRoi(u.Band[b], frame);
    if (multi_frame) CalculateDispUnitRoi(u.Band[3], frame);
    u.Band[1].DispPeak *= 2;
    u.Band[1].Disp *= 2;
    u.Band[1].Coef[0] = u.Band[0].Coef[0];
    u.Band[1].Coef[1] = u.Band[0].Coef[1];
  });
}

// A window next to a saturated one (4-neighbourhood, modes before this step)
// counts as saturated too.
template <int Cols, class Multi>
void SpreadSaturation(Multi& m) {
  constexpr int cells = CellsOf<Multi>, rows = cells / Cols;
  const int ny = static_cast<int>(std::min<uint32_t>(m.OriROI_NoY, rows));
  const int nx = static_cast<int>(std::min<uint32_t>(m.OriROI_NoX, Cols));
  bool sat[cells] = {};
  ForEachWindow<Cols>(m, [&](int, int, int i) { sat[i] = m.Win[i].PafMode == kPafModeSaturated; });
  ForEachWindow<Cols>(m, [&](int r, int c, int i) {
    const bool near = (r > 0 && sat[i - Cols]) || (c > 0 && sat[i - 1]) || (c + 1 < nx && sat[i + 1]) ||
                      (r + 1 < ny && sat[i + Cols]);
    if (!near) return;
    m.Win[i].PafMode = kPafModeSaturated;
    m.Reli[i] = -kPafModeSaturated;
  });
}

template <int Cols, class LensInfo, class Multi>
void GetGoalMulti(const LensInfo& lens, int32_t* prev_mode, Multi& m) {
  const GoalTune gt = GoalTuneOf(m.TuneRoi->word, m.Gain);
  ForEachWindow<Cols>(m, [&](int r, int, int i) {
    uint32_t goal = 0;
    CalculateGoal(lens, m.MovingLensPos[r], prev_mode[i], gt, m.RoiArea, 0, m.TuneRoi->word, m.Win[i], &goal,
                  &m.Reli[i], m.HdrMode);
    m.Goal[i] = static_cast<int32_t>(goal);
    prev_mode[i] = m.Win[i].PafMode;
  });
  SpreadSaturation<Cols>(m);
}

// Kalman histories of every grid cell.
template <int Cells>
struct MultiKalmanState {
  int32_t pos;
  int32_t started;
  int32_t goal[Cells][kKalmanRing], mode[Cells][kKalmanRing], reli[Cells][kKalmanRing];
  double x[Cells], P[Cells];
};

template <int Cols, class Multi, class State>
void ApplyKalmanMulti(Multi& m, int kalman_reset, State& k) {
  for (int i = 0; i < CellsOf<Multi>; ++i) {
    m.GoalPrev[i] = m.Goal[i];
    m.Win[i].PafModePrev = m.Win[i].PafMode;
    m.ReliPrev[i] = m.Reli[i];
  }
  const uint32_t* tune = m.TuneRoi->word;
  if (tune[kKalmanEnable] == 0) return;
  if (m.OriROI_NoY == 0) {
    k.pos = (k.pos + 1) % kKalmanRing;
    return;
  }
  const uint32_t span = tune[kKalmanSpan];
  const bool restart = kalman_reset != 0 || k.started == 0;
  if (restart) {
    k.pos = 0;
    k.started = 1;
  }
  const int p = k.pos;
  const KalmanTune constants = KalmanTuneOf(tune);
  ForEachWindow<Cols>(m, [&](int, int, int i) {
    if (restart && span >= 1 && span <= kKalmanRing)
      for (uint32_t e = kKalmanRing - span; e < kKalmanRing; ++e) k.goal[i][e] = m.Goal[i];
    k.goal[i][p] = m.Goal[i];
    k.mode[i][p] = m.Win[i].PafMode;
    k.reli[i][p] = m.Reli[i];
    CalculateKalman(p, k.goal[i], constants, restart ? 1 : 0, &k.x[i], &k.P[i]);
    double best = 9999.0;
    int pick = p;
    const uint32_t looks = std::min<uint32_t>(span, kKalmanRing - 1) + 1;
    // The first goal nearest the estimate; none comes nearer than 0 (as after
    // a restart, where the estimate is this frame's goal).
    for (uint32_t e = 0; e < looks; ++e) {
      const int j = RingIndex(p, e);
      const double d = std::fabs(k.goal[i][j] - k.x[i]);
      if (d < best) best = d, pick = j;
      if (best == 0.0) break;
    }
    m.Goal[i] = RoundHalfAway(k.x[i]);
    m.Win[i].PafMode = k.mode[i][pick];
    m.Reli[i] = k.reli[i][pick];
  });
  k.pos = (k.pos + 1) % kKalmanRing;
}

// Central cells of the plane-object test (rows and columns of the record).
struct PlaneArea {
  int row0, row1, col0, col1;
};

// The reliable central windows lie at nearly one depth: more than five of
// them, and the second-largest goal above the second-smallest by less than
// the lens range (x 141 / 128 while the flag is already set).
template <int Cols, class LensInfo, class Multi>
void CheckPlaneObject(const LensInfo& lens, const PlaneArea& a, Multi& m) {
  int count = 0;
  int32_t max1 = 0, max2 = 0, min1 = 512, min2 = 512;
  for (int r = a.row0; r <= a.row1; ++r)
    for (int c = a.col0; c <= a.col1; ++c) {
      const int i = r * Cols + c;
      if (m.Reli[i] < 50) continue;
      ++count;
      const int32_t g = m.Goal[i];
      if (g > max1) max2 = max1, max1 = g;
      else if (g > max2) max2 = g;
      if (g < min1) min2 = min1, min1 = g;
      else if (g < min2) min2 = g;
    }
  int64_t range = static_cast<int64_t>(lens.Far) - lens.Inf;
  if (m.PlaneObject == 1) range = range * 141 / 128;
  m.PlaneObject = count > 5 && max2 > min2 && max2 < min2 + range ? 1 : 0;
}

// Five-frame stability state of the grid.
struct MultiStabilityState {
  int32_t slot;
  int32_t lens_pos;
};

// Whether five ring values of one cell vary by less than 8: their truncated
// standard deviation, the root of (sum of squared deviations from the
// truncated mean) / 5, is below 8 exactly when that sum is below 320.
template <class Ring>
bool RingSteady(const Ring& ring, int i) {
  int32_t sum = 0;
  for (int s = 0; s < 5; ++s) sum += ring[s][i];
  const int32_t mean = sum / 5;
  int64_t var = 0;
  for (int s = 0; s < 5; ++s) var += static_cast<int64_t>(ring[s][i] - mean) * (ring[s][i] - mean);
  return var < 320;
}

// Stability level of every window over the last five frames at one lens
// position: 1 when band-0 and band-2 defocus and goal all vary by less than
// 8, else 2; 0 right after a lens move.
template <int Cols, class Multi>
void ProcessAfMWMF(int32_t lens_pos_main, Multi& m, MultiStabilityState& s) {
  if (m.OriROI_NoY != 0) {
    ForEachWindow<Cols>(m, [&](int, int, int i) {
      m.DfcRing0[s.slot][i] = static_cast<int16_t>(m.Win[i].Band[0].Dfc);
      m.DfcRing2[s.slot][i] = static_cast<int16_t>(m.Win[i].Band[2].Dfc);
      m.GoalRing[s.slot][i] = static_cast<int16_t>(m.Goal[i]);
    });
    ForEachWindow<Cols>(m, [&](int, int, int i) {
      if (lens_pos_main != s.lens_pos) {
        m.MfLevel[i] = 0;
        return;
      }
      const bool steady = RingSteady(m.DfcRing0, i) && RingSteady(m.DfcRing2, i) && RingSteady(m.GoalRing, i);
      m.MfLevel[i] = steady ? 1 : 2;
    });
  }
  s.slot = (s.slot + 1) % 5;
  s.lens_pos = lens_pos_main;
}

}  // namespace pdafcore
