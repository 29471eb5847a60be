// Main-window processing of the front PDAF module: the shared reading,
// combination, disparity, periodicity and Kalman steps on the front records,
// around the front's own goal and PafMode decision, group-delay test and
// output choice.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "front_pdaf.h"
#include "pdaf_core/pdaf_main_window.h"

using namespace pdafcore;

namespace {

// Module state kept across boots: the previous frame's window, the Kalman
// history, the low-light flag of the output choice and the group-delay
// test's fired flag. The first-frame flag is cleared with a new main record,
// whose stored lens position is no previous position.
_sFrontAfDataMainWin g_prev_main_win;
MainKalmanState g_main_kalman{0, 1, {}, {}, {}, {}};
bool g_first_frame_done;
bool g_low_light;
bool g_group_delay_fired;

int32_t Abs(int32_t v) { return detail::AbsSat(v); }

}  // namespace

void Front_CalculateDispUnitRoi(uint32_t module_id, _sPafUnitBand& band, uint32_t pixel_count, double gain) {
  CalculateDispUnitRoi(module_id, band, pixel_count, gain, kFrontDispForm);
}

int32_t Front_EvaluateBandData(_sPafUnitRoi& u, const _sPafTuneRoi& tune, int32_t m, int32_t o, int32_t L,
                               int32_t S, bool in_range, const int32_t* T, double gain, double f,
                               const uint32_t* Th, int32_t h, int32_t* reli_out) {
  const uint32_t* w = tune.word;
  const auto& b0 = u.Band[0];
  const auto& b2 = u.Band[2];
  const int64_t s0 = b0.Reli, s2 = b2.Reli;
  int64_t t0 = T[0];
  // A convex band-0 curve at a low gain is trusted at a scaled threshold.
  if (CheckCorrBand0Curve(b0.Corr) && gain < 4.0) {
    const int64_t p = t0 * static_cast<int64_t>(w[17]);
    t0 = (p + 511 + (p >= 0 ? 1 : 0)) >> 10;
  }
  auto answer = [&](int32_t reli, int32_t mode, int64_t defocus) {
    *reli_out = reli;
    u.PafMode = mode;
    return Wrap32(defocus);
  };
  if (S < t0) return answer(S, kPafModeLargeDefocus, L);
  if (static_cast<int64_t>(T[1]) < b0.Noise) return answer(0, kPafModeResidue, L);
  if (Th[0] < s0 && Th[1] < s2) {
    if (f < std::fabs(b0.Disp - b2.Disp)) return answer(b0.Reli, kPafModeDispDisagree, m);
    const int64_t a = Abs(o);
    const int32_t r2 = b2.Reli;
    if (a < h) return answer(r2, kPafModeUsable, o);
    if (a >= T[2]) return answer(r2, kPafModeLowReliability, o);
    const int64_t den = static_cast<int64_t>(T[2]) - h;
    return answer(r2, kPafModeUsable, o + (den == 0 ? 0 : (T[2] - a) * (static_cast<int64_t>(m) - o) / den));
  }
  if (in_range) {
    if (Th[2] < s0) return answer(b0.Reli, Abs(m) < T[2] ? kPafModeBand0Near : kPafModeBand0Far, m);
    if (Th[3] < s2) return answer(b2.Reli, kPafModeBand2Only, o);
  }
  const int32_t t = b2.Reli;
  if (t >= 20) return answer(t, kPafModeLowReliability, o);
  // Blend of band 2 and the blended band 0 by the signal ratio.
  const double p = w[18] / 1000.0, q = w[19] / 1000.0;
  const double ratio = S == 0 ? 0.0 : static_cast<double>(t) / S;
  const double wr = std::clamp(ratio, std::min(p, q), std::max(p, q));
  const double c = p == q ? 0.0 : (wr - p) / std::fabs(p - q);
  return answer(RoundHalfAway(c * t + (1.0 - c) * S), kPafModeLowReliability,
                RoundHalfAway(c * o + (1.0 - c) * L));
}

void Front_CalculateGoal0(const _sLensInfo& lens, int32_t lens_pos, uint32_t prev_mode, double gain,
                          uint32_t roi_area, uint32_t optional_band, const _sPafTuneRoi& tune, _sPafUnitRoi& u,
                          uint32_t* goal_out, int32_t* reli_out, int32_t hdr_mode) {
  const uint32_t* w = tune.word;
  auto& b0 = u.Band[0];
  auto& b2 = u.Band[2];
  auto& b3 = u.Band[3];
  const int64_t L = lens_pos;
  GoalSetup g = PrepareGoal(u, static_cast<int32_t>(prev_mode), optional_band, w);
  if (b2.Reli < 0) b2.Dfc = 0;
  const int32_t m = g.dfc0, ulim = g.band_limit;
  int32_t o = g.dfc2;
  const int32_t* T = g.limits;
  const int32_t* margins = g.margins;
  *reli_out = b0.Reli;
  const bool in_range = L - lens.Near - margins[1] < m && m < L + margins[0] - lens.Inf;
  const int32_t G = ClampGoal(L - m);
  if (!in_range || lens.Near == 0 || b2.Reli < 0 || IndexRefused(b0) || IndexRefused(b2)) {
    *goal_out = static_cast<uint32_t>(G);
    *reli_out = 0;
    u.PafMode = kPafModeUncalibrated;
    return;
  }
  const uint32_t counted = std::max(u.SatAf1[2], u.SatAf2[2]);
  const bool saturated =
      hdr_mode != 1 && static_cast<int64_t>(T[5]) * roi_area < (static_cast<int64_t>(counted) << 11);

  if (((m > 0 && o > 0) || (m < 0 && o < 0)) && Abs(m) > T[2]) {
    DetermineLargeDefocus(static_cast<int>(optional_band), u, w);
    *goal_out = static_cast<uint32_t>(G);
  } else {
    const int32_t h = static_cast<int32_t>((static_cast<int64_t>(ulim) * 819 + (ulim < 0 ? 511 : 512)) >> 10);
    o = PanOffsetDefocus(lens, L, o, b2);
    int32_t Lb = m, Sb = b0.Reli;
    if (const double wt = TwoFrameWeight(w, gain, b3); wt >= 0.0) {
      b3.Dfc = FirstOrderDefocus(b3);
      Lb = TwoFrameBlend(wt, m, b3.Dfc);
      Sb = TwoFrameBlend(wt, b0.Reli, b3.Reli);
    }
    const int32_t answer =
        Front_EvaluateBandData(u, tune, m, o, Lb, Sb, in_range, T, gain, g.disp_limit, g.reli_th, h, reli_out);
    *goal_out = static_cast<uint32_t>(ClampGoal(L - answer));
  }
  if (saturated) u.PafMode = kPafModeSaturated;
}

void Front_CalculateGoal(const _sLensInfo& lens, int32_t lens_pos, uint32_t prev_mode, double gain,
                         uint32_t roi_area, uint32_t optional_band, const _sPafTuneRoi& tune, _sPafUnitRoi& u,
                         uint32_t* goal_out, int32_t* reli_out, int32_t hdr_mode) {
  Front_CalculateGoal0(lens, lens_pos, prev_mode, gain, roi_area, optional_band, tune, u, goal_out, reli_out,
                       hdr_mode);
  CheckUnusableMode(reli_out, u.PafMode);
}

// Sparse-sensor goal from the first-order band-2 defocus: range, saturation
// and the band-2 share of the signal decide PafMode 10, 8, 6 or 2. A band-0
// signal of 0 (below 16 before the shift) fails the share test.
void Front_CalculateGoalSparse(const _sLensInfo& lens, int32_t lens_pos, uint32_t mode, double,
                               uint32_t roi_area, const _sPafTuneRoi& tune, _sPafUnitRoi& u, uint32_t* goal_out,
                               int32_t* reli_out) {
  const uint32_t* w = tune.word;
  auto& b0 = u.Band[0];
  auto& b2 = u.Band[2];
  const int64_t L = lens_pos;
  const int32_t d = FirstOrderDefocus(b0);
  b0.Dfc = d;
  const int32_t o = CalcDefocus1stOrder(b2, b2.Blend);
  b0.Reli >>= 4;
  b2.Reli >>= 4;
  *goal_out = static_cast<uint32_t>(ClampGoal(L - o));
  *reli_out = b2.Reli;
  const bool after10 = mode == kPafModeUncalibrated;
  const int64_t lower = w[after10 ? kMarginNearAfterMode10 : kMarginNear];
  const int64_t upper = w[after10 ? kMarginInfAfterMode10 : kMarginInf];
  auto inside = [&](int64_t x) { return L - lens.Near - lower < x && x < L + upper - lens.Inf; };
  if (!inside(d) || !inside(o) || lens.Near == 0 || b2.Reli < 0 || IndexRefused(b0) || IndexRefused(b2)) {
    u.PafMode = kPafModeUncalibrated;
    *reli_out = -kPafModeUncalibrated;
    return;
  }
  uint64_t t0 = w[kSaturationRatio0], t2 = w[kSaturationRatio0 + 2];
  if (mode == kPafModeSaturated) {
    t0 = (t0 * 819 + 512) >> 10;
    t2 = (t2 * 819 + 512) >> 10;
  }
  const uint64_t half = roi_area / 2;
  const bool band0_ok = t0 * half >= static_cast<uint64_t>(std::max(u.SatAf1[0], u.SatAf2[0])) << 10;
  const bool band2_ok = t2 * half >= static_cast<uint64_t>(std::max(u.SatAf1[2], u.SatAf2[2])) << 10;
  if (!band0_ok || !band2_ok) {
    u.PafMode = kPafModeSaturated;
    *reli_out = -kPafModeSaturated;
    return;
  }
  const bool mode6 = mode == kPafModeBand2Only;
  const bool strong = b2.Noise > (mode6 ? 200 : 300) && b0.Reli > 0 &&
                      128 * static_cast<int64_t>(b2.Reli) / b0.Reli > (mode6 ? 150 : 200);
  u.PafMode = strong ? kPafModeBand2Only : kPafModeUsable;
}

// The centre next to a much stronger band 2 (group delay), or a window full
// of unusable ROIs, marks unit ROI 4 (PafMode 15, or 18 with hysteresis).
void Front_CheckGropuDelayMainRoi(_sFrontAfDataMainWin& w) {
  constexpr int kCentre = kUnitCentre;
  const int64_t s4 = w.UnitRoi[kCentre].Band[2].Reli, s3 = w.UnitRoi[3].Band[2].Reli;
  if (10 * s4 < s3 && s4 < 100 && w.Reli[kCentre] > 0) {
    w.Reli[kCentre] = -15;
    w.UnitRoi[kCentre].PafMode = 15;
    return;
  }
  int count = 0;
  for (int k = 0; k < kRois; ++k) {
    const int32_t mode = w.UnitRoi[k].PafMode;
    if (mode == kPafModeLargeDefocus && w.Gain > 8.0) count += 1;
    else if (mode == kPafModeSaturated) count += 4;
    else if (mode == kPafModeUncalibrated) count += 1;
  }
  g_group_delay_fired = w.Reli[kCentre] >= 1 && count >= (g_group_delay_fired ? 5 : 8);
  if (g_group_delay_fired) {
    w.Reli[kCentre] = -18;
    w.UnitRoi[kCentre].PafMode = 18;
  }
}

// Sparse sensors report the whole window, other modules the centre; the
// standard module reports the centre for a face and otherwise chooses by
// gain (the low-light flag, kept above 12 once set above 16).
void Front_SelectMainOutput(uint32_t module_id, _sFrontAfDataMainWin& w) {
  int unit = kUnitCentre;
  if (module_id == 1) {
    unit = kUnitWhole;
  } else if (module_id == 0 && w.RoiType != 2) {
    g_low_light = w.Gain > (g_low_light ? 12.0 : 16.0);
    unit = g_low_light ? kUnitWhole : kUnitCentre;
  }
  w.OutGoal = w.Goal[unit];
  w.OutReli = Abs(w.Reli[unit]);
  w.OutPafMode = w.UnitRoi[unit].PafMode;
  w.OutUnit = unit;
  w.OutReserved = 0;
}

void Front_ProcessAfMainWindow(const uint8_t* stats, const _sFrontPafTuneModule& tune, const _sLensInfo& lens,
                               _sFrontAfDataMainWin& w, int kalman_reset) {
  const uint32_t id = tune.ModuleId, optional = tune.SparsePd;
  if (id == 0) ReadPafStatMainRoi(stats, optional, w);
  else ReadPafStatMainRoiSparse(stats, optional, w);
  GenerateMultiFrameMain(w, g_prev_main_win);
  CombinationMainRoi(optional, w);
  GetDispMain(id, optional, w, kFrontDispForm);
  auto goal_of_unit = [&](int i) {
    uint32_t goal = 0;
    Front_CalculateGoal(lens, w.MovingLensPos[i], static_cast<uint32_t>(w.UnitRoi[i].PafModeLast), w.Gain,
                        w.UnitSize[i], optional, *w.TuneRoi, w.UnitRoi[i], &goal, &w.Reli[i], w.HdrMode);
    w.Goal[i] = static_cast<int32_t>(goal);
  };
  if (id == 0) {
    for (int i = 0; i < kUnits; ++i) goal_of_unit(i);
    CheckPeriodicPattern(w, goal_of_unit, kFrontDispForm);
    CheckCorrGraphNoiseSparse(w);
    Front_CheckGropuDelayMainRoi(w);
  } else if (id == 1) {
    for (const int i : {kUnitCentre, kUnitWhole}) {
      auto& u = w.UnitRoi[i];
      // No periodicity check keeps the mode here: the last frame's mode is
      // the one the goal step adapts its margins and thresholds to.
      u.PafModeLast = u.PafMode;
      u.Band[0].Reli >>= 3;
      u.Band[2].Reli >>= 3;
      uint32_t goal = 0;
      Front_CalculateGoalSparse(lens, w.MovingLensPos[i], static_cast<uint32_t>(u.PafModeLast), w.Gain,
                                w.UnitSize[i], *w.TuneRoi, u, &goal, &w.Reli[i]);
      w.Goal[i] = static_cast<int32_t>(goal);
    }
  }
  ApplyKalmanMain(g_main_kalman, w, kalman_reset);
  Front_SelectMainOutput(id, w);
}

void Front_ForgetLastLensPosition() { g_first_frame_done = false; }

void Front_GetPafGoalMain(const uint8_t* stats, int32_t lens_pos, int kalman_reset,
                          _FrontAfPdafSingleResultFromPdaf* result) {
  const FrontPdafRecords& r = Front_PdafRecords();
  if (!r.main || !r.lens || !r.tune_module || !r.main->TuneRoi || !stats || !result) return;
  TakeMainLensPosition(lens_pos, &g_first_frame_done, *r.main);
  Front_GetMovingLensPosMain(*r.tune_module, Front_PdafSensorMode(), *r.main);
  Front_ProcessAfMainWindow(stats, *r.tune_module, *r.lens, *r.main, kalman_reset);
  FillMainResult(*r.main, *result);
}

// The frame's exposure and ROI type into the main record, then the step. A
// module without its records answers a zero result.
void GetPafGoalRoiMainModuleMain(const void* stats, int32_t lens_pos, const _sPafAeInfo* ae,
                                 _FrontAfPdafSingleResultFromPdaf* result, int kalman_reset, int32_t roi_type,
                                 int32_t extra) {
  if (!result) return;
  _sFrontAfDataMainWin* w = Front_PdafRecords().main;
  if (!w || !stats || !ae) {
    std::memset(result, 0, sizeof *result);
    return;
  }
  TakeMainExposure(*ae, *w);
  w->RoiType = roi_type;
  w->Extra = extra;
  // The grid step of the frame works at the same exposure.
  if (_sFrontAfDataMultiWin* m = Front_PdafRecords().multi) {
    m->Gain = w->Gain;
    m->ExposureTime = ae->Tv;
    m->HdrMode = w->HdrMode;
  }
  Front_GetPafGoalMain(static_cast<const uint8_t*>(stats), lens_pos, kalman_reset, result);
}
