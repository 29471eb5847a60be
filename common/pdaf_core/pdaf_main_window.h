// Main-window processing of the PDAF module: the nine ROIs of a 3 x 3
// arrangement around the AF point and their eight combinations (rows,
// columns, a cross, the whole window) read, combined, converted into goals,
// checked for periodic patterns and smoothed over frames.
//
// Templates over the main-window record (`Win`: fields UnitRoi, Goal, Reli,
// UnitX, ... by name) so both AF libraries run the same steps on their own
// layouts.
#pragma once

#include <bit>
#include <cmath>
#include <cstring>

#include "pdaf_core/pdaf_core.h"

namespace pdafcore {

inline constexpr int kRois = 9;
inline constexpr int kUnits = 17;
inline constexpr int kUnitCentre = 4;
inline constexpr int kUnitWhole = 16;

// Unit ROIs 9-16 from three earlier ones: the correlation sums, and the
// centres at which the calibration is looked up.
inline constexpr int kCorrTriples[8][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6},
                                           {1, 4, 7}, {2, 5, 8}, {1, 10, 7}, {9, 10, 11}};
inline constexpr int kGeometryTriples[8][3] = {{0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 1, 2},
                                               {3, 4, 5}, {6, 7, 8}, {1, 13, 7}, {9, 10, 11}};

// One 20-byte band record: nine u16 values scaled by the scale code (left by
// (256 - n) mod 32 above 128, else right by n mod 32) and the minimum index.
template <class Band>
void GetCorrDataMainRoi(const uint8_t* rec, Band& b) {
  const uint32_t n = rec[18];
  const auto value = [rec](int j) {
    uint16_t v;  // little-endian in the record; one 16-bit load
    std::memcpy(&v, rec + 2 * j, 2);
    if constexpr (std::endian::native == std::endian::big) v = static_cast<uint16_t>(v << 8 | v >> 8);
    return static_cast<uint32_t>(v);
  };
  if (n > 128) {
    const uint32_t left = (256 - n) % 32;
    for (int j = 0; j < kCorrPoints; ++j) b.Corr[j] = value(j) << left;
  } else {
    const uint32_t right = n % 32;
    for (int j = 0; j < kCorrPoints; ++j) b.Corr[j] = value(j) >> right;
  }
  b.MinIndex = rec[19];
}

// Every second word of words[first..last] lowered by q (not below 0); the
// answer is the best minimum: position b with the value it held before the
// lowering, replaced by a lowered word that is smaller, or as small and
// strictly nearer to the centre shift 4. words[b] must exist.
inline uint32_t LowerAlternateWords(uint32_t* words, uint32_t first, uint32_t last, uint32_t b, uint32_t q) {
  uint32_t best_pos = b, best = words[b];
  for (uint32_t p = first; p <= last; p += 2) {
    words[p] = std::max(words[p], q) - q;
    const bool nearer = std::abs(static_cast<int>(p) - 4) < std::abs(static_cast<int>(best_pos) - 4);
    if (words[p] < best || (words[p] == best && nearer)) best = words[p], best_pos = p;
  }
  return best_pos;
}

// A sparse sensor's band record: unpacked as above, then the values at the
// odd shifts 1, 3, 5 and 7 lowered by a quarter of `offset`, one of which
// may take over the minimum. A minimum-index byte past the curve is kept
// for the disparity step to refuse.
template <class Band>
void GetCorrDataMainRoiSparse(const uint8_t* rec, uint32_t offset, Band& b) {
  GetCorrDataMainRoi(rec, b);
  if (b.MinIndex < kCorrPoints) b.MinIndex = static_cast<int32_t>(LowerAlternateWords(b.Corr, 1, 7, b.MinIndex, offset / 4));
}

// Statistics of the nine ROIs: 132-byte records with bands at 0, 20
// (sparse-PD only) and 40 and the saturation counters at 120 (a sparse
// sensor's 72-byte records keep the bands and have the counters at 60).
// The minimum-index byte is kept as the host sent it: the disparity step
// refuses a band whose index lies past the nine values. `decode(record,
// roi, band)` is the band decoder.
inline constexpr uint32_t kMainStatBytes = 132, kMainStatSatOffset = 120;
inline constexpr uint32_t kSparseMainStatBytes = 72, kSparseMainStatSatOffset = 60;
template <class Win, class Decode>
void ReadPafStatMainRoi(const uint8_t* stats, uint32_t sparse_pd, Win& w, uint32_t record_bytes, uint32_t sat_offset,
                        Decode decode) {
  for (int k = 0; k < kRois; ++k) {
    const uint8_t* rec = stats + record_bytes * k;
    auto& u = w.UnitRoi[k];
    decode(rec, k, u.Band[0]);
    if (sparse_pd == 1) decode(rec + 20, k, u.Band[1]);
    decode(rec + 40, k, u.Band[2]);
    GetPafSatCounter(rec + sat_offset, u.SatAf1, u.SatAf2);
  }
}
template <class Win>
void ReadPafStatMainRoi(const uint8_t* stats, uint32_t sparse_pd, Win& w) {
  ReadPafStatMainRoi(stats, sparse_pd, w, kMainStatBytes, kMainStatSatOffset,
                     [](const uint8_t* rec, int, auto& band) { GetCorrDataMainRoi(rec, band); });
}

// A sparse sensor's 72-byte records, each band decoded with its ROI's pixel
// count as the offset.
template <class Win>
void ReadPafStatMainRoiSparse(const uint8_t* stats, uint32_t sparse_pd, Win& w) {
  ReadPafStatMainRoi(stats, sparse_pd, w, kSparseMainStatBytes, kSparseMainStatSatOffset,
                     [&w](const uint8_t* rec, int k, auto& band) { GetCorrDataMainRoiSparse(rec, w.UnitSize[k], band); });
}

// Band 3 of every unit from the previous frame's window; `prev` then keeps
// what the next frame reads of this one (band 0 of the first `kRois` units).
// It is a `PrevMainWin` or a whole window record.
struct PrevMainWin {
  PrevBand0 UnitRoi[kRois];
};
template <class Win, class Prev>
void GenerateMultiFrameMain(Win& w, Prev& prev) {
  if (w.TuneRoi->word[kMultiFrameEnable] == 0) return;
  for (int k = 0; k < kRois; ++k) GenerateMultiFrameData(prev.UnitRoi[k], w.UnitRoi[k]);
  for (int k = kRois; k < kUnits; ++k) {
    w.UnitRoi[k].Band[3].Coef[0] = w.UnitRoi[k].Band[0].Coef[0];
    w.UnitRoi[k].Band[3].Coef[1] = w.UnitRoi[k].Band[0].Coef[1];
  }
  for (int k = 0; k < kRois; ++k) KeepBand0(prev.UnitRoi[k], w.UnitRoi[k]);
}

// Saturating sum of three bands' curves and its minimum index.
template <class Band>
void SumExtendedRoi(Band& out, const Band& a, const Band& b, const Band& c) {
  for (int j = 0; j < kCorrPoints; ++j) {
    const uint64_t s = static_cast<uint64_t>(a.Corr[j]) + b.Corr[j] + c.Corr[j];
    out.Corr[j] = s > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(s);
  }
  out.MinIndex = MinimumIndex(out.Corr);
}

template <class Win>
void CombinationMainRoi(uint32_t sparse_pd, Win& w) {
  const bool multi_frame = w.TuneRoi->word[kMultiFrameEnable] == 1;
  for (int k = 0; k < 8; ++k) {
    const int t = kRois + k, a = kCorrTriples[k][0], b = kCorrTriples[k][1], c = kCorrTriples[k][2];
    auto& U = w.UnitRoi;
    for (int band = 0; band < 4; ++band) {
      if ((band == 1 && sparse_pd != 1) || (band == 3 && !multi_frame)) continue;
      SumExtendedRoi(U[t].Band[band], U[a].Band[band], U[b].Band[band], U[c].Band[band]);
    }
    w.UnitX[t] = static_cast<uint32_t>((static_cast<uint64_t>(w.UnitX[a]) + w.UnitX[b] + w.UnitX[c]) / 3);
    w.UnitY[t] = static_cast<uint32_t>((static_cast<uint64_t>(w.UnitY[a]) + w.UnitY[b] + w.UnitY[c]) / 3);
    w.UnitSize[t] = w.UnitSize[a] + w.UnitSize[b] + w.UnitSize[c];
    for (int i = 0; i < 3; ++i) {
      U[t].SatAf1[i] = U[a].SatAf1[i] + U[b].SatAf1[i] + U[c].SatAf1[i];
      U[t].SatAf2[i] = U[a].SatAf2[i] + U[b].SatAf2[i] + U[c].SatAf2[i];
    }
  }
}

template <class Win>
void GetDispMain(uint32_t module_id, uint32_t sparse_pd, Win& w, const DispForm& form = kRearDispForm) {
  const bool multi_frame = w.TuneRoi->word[kMultiFrameEnable] == 1;
  for (int i = 0; i < kUnits; ++i) {
    auto& u = w.UnitRoi[i];
    // The unit's area, roots and gain factor, shared by its bands.
    const detail::DispFrame frame =
        DispFrameOf(module_id, w.UnitSize[i], w.Gain, DispRootsOf(w.UnitSize[i], module_id == 0), form);
    CalculateDispUnitRoi(u.Band[0], frame);
    CalculateDispUnitRoi(u.Band[2], frame);
    if (sparse_pd == 1) CalculateDispUnitRoi(u.Band[1], frame);
    if (multi_frame) CalculateDispUnitRoi(u.Band[3], frame);
  }
  if (sparse_pd != 1) return;
  for (auto& u : w.UnitRoi) {
    u.Band[1].DispPeak *= 2;
    u.Band[1].Disp *= 2;
    u.Band[1].Coef[0] = u.Band[0].Coef[0];
    u.Band[1].Coef[1] = u.Band[0].Coef[1];
  }
}

template <class LensInfo, class Win>
void GoalOfUnit(const LensInfo& lens, uint32_t sparse_pd, Win& w, int i) {
  uint32_t goal = 0;
  CalculateGoal(lens, w.MovingLensPos[i], w.UnitRoi[i].PafModeLast, w.Gain, w.UnitSize[i], sparse_pd,
                w.TuneRoi->word, w.UnitRoi[i], &goal, &w.Reli[i], w.HdrMode);
  w.Goal[i] = static_cast<int32_t>(goal);
}

template <class LensInfo, class Win>
void GetGoalMain(uint32_t sparse_pd, const LensInfo& lens, Win& w) {
  for (int i = 0; i < kUnits; ++i) GoalOfUnit(lens, sparse_pd, w, i);
}

// Local minima of one curve in index order (an end counts when it lies
// below its neighbour, the first value unless saturated); returns the count.
inline int LocalMinima(const uint32_t* c, int* minima) {
  int n = 0;
  if (c[0] != 0xffffffffu && c[0] < c[1]) minima[n++] = 0;
  for (int j = 1; j < 8; ++j)
    if (c[j - 1] > c[j] && c[j] < c[j + 1]) minima[n++] = j;
  if (c[7] > c[8]) minima[n++] = 8;
  return n;
}

// Local minima of one curve (in index order) and whether the curve repeats:
// a second minimum nearly as deep as the deepest, which itself lies well
// below the maximum.
inline bool CheckUnitBandPeriodicity(const uint32_t* tune, const uint32_t* c, int* minima, int* count) {
  const int n = LocalMinima(c, minima);
  *count = n;
  if (n < 2) return false;
  uint32_t min1 = 0xffffffffu, min2 = 0xffffffffu;
  for (int i = 0; i < n; ++i) {
    const uint32_t v = c[minima[i]];
    if (v < min1) {
      min2 = min1;
      min1 = v;
    } else if (v < min2) {
      min2 = v;
    }
  }
  const double mx = *std::max_element(c, c + kCorrPoints);
  return tune[kPeriodicDepthRatio] / 100.0 * (mx - min1) < (mx - min2) && tune[kPeriodicMinRatio] / 100.0 * min1 < mx;
}

// A periodic band 2 with a regular band 0 is re-read at the band-0 minimum;
// both periodic marks the unit. `goal_of_unit(i)` is the library's goal step
// of unit i, `form` its disparity step.
template <class Win, class GoalOfUnitFn>
void CheckPeriodicPattern(Win& w, GoalOfUnitFn goal_of_unit, const DispForm& form) {
  const uint32_t* tune = w.TuneRoi->word;
  for (int i = 0; i < kUnits; ++i) {
    auto& u = w.UnitRoi[i];
    int minima[kCorrPoints], count = 0;
    const bool p0 = CheckUnitBandPeriodicity(tune, u.Band[0].Corr, minima, &count);
    if (!CheckUnitBandPeriodicity(tune, u.Band[2].Corr, minima, &count)) continue;
    if (p0) {
      u.PafMode = kPafModePeriodic;
      continue;
    }
    int found = -1;
    for (const int want : {u.Band[0].MinIndex, u.Band[0].MinIndex + 1}) {
      for (int m = 0; m < count && found < 0; ++m)
        if (minima[m] == want) found = want;
      if (found >= 0) break;
    }
    if (found < 0) continue;
    u.Band[2].MinIndex = found;
    CalculateDispUnitRoi(0, u.Band[2], w.UnitSize[i], w.Gain, form);
    goal_of_unit(i);
    if (u.PafMode == kPafModeUsable || u.PafMode == kPafModeBand2Only || u.PafMode == kPafModeBand0Far)
      u.PafMode = kPafModeQcStatus;
  }
  for (auto& u : w.UnitRoi) u.PafModeLast = u.PafMode;
}

template <class LensInfo, class Win>
void CheckPeriodicPattern(uint32_t sparse_pd, const LensInfo& lens, Win& w) {
  CheckPeriodicPattern(w, [&](int i) { GoalOfUnit(lens, sparse_pd, w, i); }, kRearDispForm);
}

// A centre band 0 with two or more minima on a nearly flat curve (largest
// value below 1.15 times the smallest) is noise, not a phase: PafMode 14,
// reliability -14. A curve reaching 0 has no such ratio.
template <class Win>
void CheckCorrGraphNoiseSparse(Win& w) {
  auto& u = w.UnitRoi[kUnitCentre];
  const uint32_t* c = u.Band[0].Corr;
  int minima[kCorrPoints];
  if (LocalMinima(c, minima) < 2) return;
  const double lo = *std::min_element(c, c + kCorrPoints), hi = *std::max_element(c, c + kCorrPoints);
  if (lo == 0.0 || hi >= 1.15 * lo) return;
  u.PafMode = kPafModeResidue;
  w.Reli[kUnitCentre] = -kPafModeResidue;
}

// Exposure of the frame into the main-window record: the APEX words, the
// gain and the exposure time.
template <class Ae, class Win>
void TakeMainExposure(const Ae& ae, Win& w) {
  w.Tv = ae.Tv;
  w.Sv = ae.Sv;
  w.Bv = ae.Bv;
  w.Ev = ae.Ev;
  w.FrameRate = ae.FrameRate;
  w.FrameTime = ae.FrameTime;
  w.Gain = std::exp2(ae.Sv / 256.0 - 4.0);
  w.ExposureMs = 1000.0 * std::exp2(-ae.Tv / 256.0);
  w.HdrMode = ae.HdrMode;
}

// Lens bookkeeping of a frame: the previous and current position (the first
// frame of a module, `first_done` not yet set, takes the current one as
// previous), and every unit at the current position.
template <class Win>
void TakeMainLensPosition(int32_t lens_pos, bool* first_done, Win& w) {
  if (first_done && !*first_done) {
    w.LensPosPrev = lens_pos;
    *first_done = true;
  } else {
    w.LensPosPrev = w.LensPos;
  }
  w.LensPos = lens_pos;
  for (int32_t& p : w.MovingLensPos) p = lens_pos;
}

// The output words and the per-unit values of the main window into the
// library's result record.
template <class Win, class Result>
void FillMainResult(const Win& w, Result& r) {
  r.PafMode = w.OutPafMode;
  r.Goal = w.OutGoal;
  r.Reli = w.OutReli;
  r.Unit = w.OutUnit;
  r.reserved16 = 0;
  for (int i = 0; i < kUnits; ++i) {
    r.UnitPafMode[i] = w.UnitRoi[i].PafMode;
    r.UnitGoal[i] = w.Goal[i];
    r.UnitReli[i] = std::abs(w.Reli[i]);
    for (int b = 0; b < 3; ++b) {
      r.Dfc[i][b] = w.UnitRoi[i].Band[b].Dfc;
      r.Disp[i][b] = w.UnitRoi[i].Band[b].Disp;
    }
  }
  if constexpr (requires { w.Contrast[0][0]; })
    for (int k = 0; k < kRois; ++k) r.Contrast[k] = static_cast<int32_t>(w.Contrast[k][0]);
  if constexpr (requires { r.StabilityLevel; }) r.StabilityLevel = w.StabilityLevel;
}

// Kalman history of the main window of one module.
struct MainKalmanState {
  int32_t pos;           // ring position 0..7
  int32_t restart_once;  // restart at first use
  int32_t goal[kUnits][kKalmanRing];
  int32_t reli[kUnits][kKalmanRing];
  double x[kUnits], P[kUnits];
};

// Sum of `span` ring entries ending at p, wrapping in 32 bits.
inline uint32_t RingSum(const int32_t* ring, int p, int32_t span) {
  uint32_t full = 0, part = 0;
  for (int i = 0; i < kKalmanRing; ++i) full += static_cast<uint32_t>(ring[i]);
  const int32_t rest = span % kKalmanRing;
  for (int i = 0; i < rest; ++i) part += static_cast<uint32_t>(ring[RingIndex(p, i)]);
  return static_cast<uint32_t>(span / kKalmanRing) * full + part;
}

template <class Win>
void ApplyKalmanMain(MainKalmanState& st, Win& w, int kalman_reset) {
  for (int i = 0; i < kUnits; ++i) {
    w.GoalPrev[i] = w.Goal[i];
    w.UnitRoi[i].PafModePrev = w.UnitRoi[i].PafMode;
    w.ReliPrev[i] = w.Reli[i];
  }
  const uint32_t* tune = w.TuneRoi->word;
  if (tune[kKalmanEnable] == 0) return;
  const int32_t span = static_cast<int32_t>(tune[kKalmanSpan]);
  const int p = RingIndex(st.pos, 0);
  const int restart = (st.restart_once || kalman_reset) ? 1 : 0;
  if (restart) st.pos = st.restart_once = 0;
  // The restart fills the history the span reaches back over, at most the ring.
  if (restart && span >= 1 && span <= kKalmanRing)
    for (int i = 0; i < kUnits; ++i)
      for (int j = kKalmanRing - span; j < kKalmanRing; ++j) st.goal[i][j] = w.Goal[i];
  const KalmanTune constants = KalmanTuneOf(tune);
  for (int i = 0; i < kUnits; ++i) {
    st.goal[i][p] = w.Goal[i];
    st.reli[i][p] = w.Reli[i];
    CalculateKalman(p, st.goal[i], constants, restart, &st.x[i], &st.P[i]);
    w.Goal[i] = RoundHalfAway(st.x[i]);
    w.Reli[i] = span < 1 ? 0 : static_cast<int32_t>(RingSum(st.reli[i], p, span)) / span;
  }
  st.pos = (st.pos + 1) % kKalmanRing;
}

// Reported unit: the centre for a face ROI, else the whole window.
template <class Win>
void SelectMainOutput(Win& w) {
  const int u = w.RoiType == 2 ? kUnitCentre : kUnitWhole;
  w.OutGoal = w.Goal[u];
  w.OutReli = std::abs(w.Reli[u] >> 1);
  w.OutPafMode = w.UnitRoi[u].PafMode;
  w.OutUnit = u;
  w.OutReserved = 0;
}

// Geometry of the 3 x 3 ROIs from the window set and the calibration of
// every unit. `set_coef(unit, x, y)` looks up the calibration cell.
template <class Win, class SetCoef>
void UpdateCoordMain(uint32_t offset_x, uint32_t offset_y, Win& w, SetCoef set_coef) {
  const uint32_t sx = w.StartX, ex = w.EndX, sy = w.StartY, ey = w.EndY, cw = w.CellWidth, ch = w.CellHeight;
  const uint32_t wx = ex - sx - cw + 1, wy = ey - sy - ch + 1;
  const uint32_t L = wx / 2, R = wx - L, T = wy / 2, B = wy - T;
  const uint32_t widths[3] = {L, cw, R}, heights[3] = {T, ch, B};
  const uint32_t xs = (sx + ex - cw + 1) / 2, xe = xs + cw - 1;
  const uint32_t ys = (sy + ey - ch + 1) / 2, ye = ys + ch - 1;
  const uint32_t cx[3] = {(sx + xs) / 2, (xs + xe) / 2, (xe + ex) / 2};
  const uint32_t cy[3] = {(sy + ys) / 2, (ys + ye) / 2, (ye + ey) / 2};
  for (int k = 0; k < kRois; ++k) {
    w.UnitSize[k] = heights[k / 3] * widths[k % 3];
    w.UnitX[k] = cx[k % 3];
    w.UnitY[k] = cy[k / 3];
  }
  for (int k = 0; k < 8; ++k) {
    const int t = kRois + k, a = kGeometryTriples[k][0], b = kGeometryTriples[k][1], c = kGeometryTriples[k][2];
    w.UnitX[t] = static_cast<uint32_t>((static_cast<uint64_t>(w.UnitX[a]) + w.UnitX[b] + w.UnitX[c]) / 3);
    w.UnitY[t] = static_cast<uint32_t>((static_cast<uint64_t>(w.UnitY[a]) + w.UnitY[b] + w.UnitY[c]) / 3);
    w.UnitSize[t] = w.UnitSize[a] + w.UnitSize[b] + w.UnitSize[c];
  }
  for (int i = 0; i < kUnits; ++i) {
    set_coef(w.UnitRoi[i], w.UnitX[i] + offset_x, w.UnitY[i] + offset_y);
    w.UnitRoi[i].Band[0].Blend = 1.0;
  }
}

}  // namespace pdafcore
