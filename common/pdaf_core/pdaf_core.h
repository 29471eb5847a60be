// Arithmetic core of the PDAF module: disparity of one correlation band,
// defocus conversions and limits, the goal decision of one window, the
// two-frame band, the Kalman step and the calibration-table readers.
//
// The operations work only on what the caller passes. Record types are
// template parameters (a band, a unit ROI, a lens range, a calibration
// record), read by field name, so the rear and the front library run the same
// code on their own layouts; tuning records are read as word arrays through
// the word numbers below.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace pdafcore {

// ---- words of the ROI tuning record (51 words, both libraries) ------------
enum TuneRoiWord : int {
  kMultiFrameEnable = 0,
  kLargeDefocusResidue = 1,
  kLargeDefocusReliSum = 2,
  kLargeDefocusSlope = 3,
  kLargeDefocusOffset = 4,
  kLargeDefocusBand1Floor = 5,
  kLargeDefocusRatio = 6,
  kLargeDefocusDiffScale = 7,
  kGoalLimit0 = 8,           // Wrn limit 0; Qualcomm minimum band-1 reliability
  kResidueLimit = 9,         // Wrn band-0 residue limit; Qualcomm quarter limit
  kAgreeReliTh0 = 10,        // band-agreement rule, band 0 (then band 2 at 11)
  kRangeReliTh0 = 12,        // in-range rules, band 0 (then band 2 at 13)
  kDispDiffLimit = 14,       // thousandths of a shift
  kTwoFrameGainStart = 15,   // hundredths
  kTwoFrameGainSpan = 16,    // hundredths
  kSaturationRatio0 = 20,    // 20..22: saturation ratios, 1/2048 of the area
  kQcSaturationRatio = 23,
  kKalmanEnable = 24,
  kKalmanNoise = 25,         // 25..29: Kalman constants in hundredths
  kKalmanInitError = 26,
  kKalmanDeadZone = 27,
  kKalmanDivisor = 28,
  kKalmanMinGain = 29,
  kKalmanSpan = 30,
  kMarginInfAfterMode10 = 31,
  kMarginInf = 32,
  kMarginNearAfterMode10 = 33,
  kMarginNear = 34,
  kFactorMode1Limit0 = 35,   // 35..47: factors adapting the thresholds
  kFactorMode1Residue = 36,
  kFactorMode3Th0 = 37,      // 37..40
  kFactorMode2Band2 = 41,
  kFactorMode6Th0 = 42,
  kFactorMode6Th3 = 43,
  kFactorMode11Th1 = 44,
  kFactorMode11Th2 = 45,
  kFactorMode11Band2 = 46,
  kFactorMode12Disp = 47,    // thousandths
  kPeriodicMinRatio = 48,
  kPeriodicDepthRatio = 49,
  kQcMinSignal = 50,
  kTuneRoiWords = 51,
};

// Result modes of a window.
enum PafMode : int32_t {
  kPafModeLargeDefocus = 1,
  kPafModeUsable = 2,
  kPafModeLowReliability = 3,
  kPafModeBand2Only = 6,
  kPafModeQcStatus = 7,
  kPafModeSaturated = 8,
  kPafModeBand0Far = 9,
  kPafModeUncalibrated = 10,
  kPafModeBand0Near = 11,
  kPafModeDispDisagree = 12,
  kPafModePeriodic = 13,
  kPafModeResidue = 14,
};

inline constexpr int kCorrPoints = 9;
inline constexpr int32_t kGoalMin = 30;
inline constexpr int32_t kGoalMax = 511;
inline constexpr int kKalmanRing = 8;

// ---- integer helpers --------------------------------------------------------

// Saturating float-to-integer conversion (truncation toward zero); NaN gives 0.
// Values strictly between -2^31 - 1 and 2^31 truncate into range; one
// test of that interval (false for NaN) keeps the common case short.
inline int32_t TruncSat(double v) {
  if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
  if (std::isnan(v)) return 0;
  return v > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}
inline int32_t RoundHalfAway(double v) { return TruncSat(v > 0 ? v + 0.5 : v - 0.5); }

// Reliability factor times a non-negative count, saturating so a huge ratio
// never turns into a negative (mode-mark) reliability.
inline int32_t ScaleReli(int32_t factor, int32_t t) {
  return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(factor) * t, std::numeric_limits<int32_t>::max()));
}

// 32-bit two's-complement wrap of a wider result: the firmware arithmetic is
// 32-bit, so large host curves wrap instead of overflowing.
inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Correlation value capped before it enters a difference.
inline int32_t CapCorr(uint32_t c) { return c < 0x7fffffffu ? static_cast<int32_t>(c) : 0x7fffffff; }

// Q10 scaling, rounded half away from zero (signed) or half up (unsigned).
inline int32_t Q10Signed(int32_t x, uint32_t w) {
  const int64_t p = Wrap32(static_cast<int64_t>(x) * static_cast<int64_t>(w));
  return static_cast<int32_t>(p >= 0 ? (p + 512) >> 10 : (p + 511) >> 10);
}
inline uint32_t Q10Unsigned(uint32_t x, uint32_t w) { return (x * w + 512u) >> 10; }

inline int32_t ClampGoal(int64_t goal) {
  return static_cast<int32_t>(std::clamp<int64_t>(goal, kGoalMin, kGoalMax));
}

// Ring index p - i on a ring of eight, never negative.
inline int RingIndex(int64_t p, int64_t i) {
  return static_cast<int>(((p - i) % kKalmanRing + kKalmanRing) % kKalmanRing);
}

// Index of the smallest of nine values; an equal value wins only when its
// index is nearer to 4 (a tie at equal distance keeps the lower index).
inline int32_t MinimumIndex(const uint32_t* c) {
  uint32_t best = 0xffffffffu;
  int32_t kept = 0;
  for (int j = 0; j < kCorrPoints; ++j) {
    if (c[j] < best || (c[j] == best && std::abs(j - 4) < std::abs(kept - 4))) {
      best = c[j];
      kept = j;
    }
  }
  return kept;
}

// ---- non-template operations (pdaf_core.cpp) -------------------------------

// The three band-2 limit values of one module: `b0` without a turning point,
// and the two clamps.
struct Band2LimitValues {
  uint32_t b0, l1, l2;
};

// Four defocus limits from four cubic coefficients; unusable coefficients
// (k3 = 0 or k1 < 0) leave `limits` unchanged.
void CalcBand2DefocusLimit(const Band2LimitValues& v, const double* coef, double* limits);

// Threshold set of the goal step adapted to the previous mode; `qc` drops the
// saturation adaptation after a saturated frame.
void CalculateThreshold(int32_t prev_mode, const uint32_t* tune, int32_t* margins, int32_t* limits,
                        uint32_t* reli_th, double* disp_limit, bool qc);

// The Kalman constants of a tuning set, in units: taken once for a grid of
// cells.
struct KalmanTune {
  double noise, init_error, dead_zone, divisor, min_gain;
  int32_t span;
};
KalmanTune KalmanTuneOf(const uint32_t* tune);

// One Kalman step on a ring of eight goals; returns p.
int CalculateKalman(int p, const int32_t* ring, const KalmanTune& tune, int restart, double* x, double* P);
int CalculateKalman(int p, const int32_t* ring, const uint32_t* tune, int restart, double* x, double* P);

// Saturation counters of one window: first[b], second[b] for bands 0..2.
inline void GetPafSatCounter(const void* buffer, uint32_t* first, uint32_t* second) {
  const uint8_t* b = static_cast<const uint8_t*>(buffer);
  for (int i = 0; i < 3; ++i) {
    first[i] = b[4 * i] | (b[4 * i + 1] << 8);
    second[i] = b[4 * i + 2] | (b[4 * i + 3] << 8);
  }
}

// Exposure timing during a lens move.
void GetMoveExposureTiming(int flag, int sensor_mode, uint32_t* time_io, uint32_t* readout, double* ratio);

// Unusable-mode marking: every mode other than 2, 3, 6, 9, 11 replaces the
// reliability by minus the mode.
inline void CheckUnusableMode(int32_t* reli, int32_t mode) {
  if (mode != 2 && mode != 3 && mode != 6 && mode != 9 && mode != 11) *reli = -mode;
}

// ---- disparity of one band ---------------------------------------------------

// A minimum index past the nine curve values (a host byte above 8) refuses
// the band: the disparity step reads nothing of it and leaves its reset
// values, and the goal steps answer reliability 0, PafMode 10 for a window
// whose deciding band is refused.
template <class Band>
bool IndexRefused(const Band& b) {
  return b.MinIndex > 8;
}

// Roots of the window area the reliabilities divide by: of the area itself
// (an end minimum) and of the area an inner minimum counts (half of it on
// module 0). A grid of equal windows takes them once per frame.
struct DispRoots {
  double end, inner;
};
inline DispRoots DispRootsOf(uint32_t area, bool module0) {
  return {std::sqrt(static_cast<double>(area)), std::sqrt(static_cast<double>(module0 ? area / 2 : area))};
}

namespace detail {

// A curve read with every value capped (`CapCorr`) as it is used; the
// disparity reads only a few of the nine values.
struct CappedCurve {
  const uint32_t* raw;
  int32_t operator[](int j) const { return CapCorr(raw[j]); }
};

// Fit residue in thousandths: the parabola v + e x + h x^2 around j0 against
// the curve two shifts away. Curve values reach 2^31 - 1, so the fit is
// taken in 64 bits.
inline int32_t FitResidue(const CappedCurve& c, int k, int64_t h, int64_t e) {
  const int j0 = std::clamp(k, 1, 7);
  const int d1 = k < 2 ? 2 : -2;
  const int d2 = k > 6 ? -2 : 2;
  const int64_t v = c[j0];
  const int64_t p1 = v + (e + h * d1) * d1;
  const int64_t p2 = v + (e + h * d2) * d2;
  const int64_t sum = p1 + p2;
  if (sum == 0) return 0;
  const double dev = std::fabs(static_cast<double>(p1) - c[j0 + d1]) + std::fabs(static_cast<double>(p2) - c[j0 + d2]);
  return RoundHalfAway(1000.0 * dev / static_cast<double>(sum));
}

// What the disparity of a band takes from its window and the frame: the
// same for every band of a window, and for every window of a grid.
struct DispFrame {
  uint32_t area;
  DispRoots roots;
  double f;  // gain factor
  bool module0;
  int end_factor;    // reliability factor of an end minimum
  int inner_factor;  // reliability factor of an inner minimum
  double inner_scale = 1.0 / (roots.inner * f);  // for `TruncQuotient`
};

// TruncSat(x / a / f) for a, f of the product scale = 1 / (a f) (rounded):
// x scale lies within 2^-19 of the two quotients below 2^31, so where its
// fraction is at least 2^-16 from an integer both truncate alike. Anything
// else (0, near an integer, at 2^31 - 1 or past it, NaN) takes the
// divisions.
inline int32_t TruncQuotient(uint32_t x, double a, double f, double scale) {
  const double y = x * scale;
  if (y > 0 && y < 2147483647.0) {
    const auto q = static_cast<int32_t>(y);
    const double frac = y - q;
    if (frac > 1.0 / 65536 && frac < 1 - 1.0 / 65536) return q;
  }
  return TruncSat(x / a / f);
}

// Shared body of both disparity forms on the raw values `r` (edge test;
// capped where they enter a difference) with minimum index k. Returns false
// on an early stop.
template <class Band>
bool Disparity(Band& b, const uint32_t* r, int k, const DispFrame& in, bool qc_scale) {
  const CappedCurve c{r};
  if (k == 0 || k == 8) {
    const bool falls = k == 0 ? (r[1] < r[2] && r[2] < r[3] && r[3] < r[4])
                              : (r[7] < r[6] && r[6] < r[5] && r[5] < r[4]);
    if (!falls) return false;
    const int j = k == 0 ? 1 : 7;
    const int64_t s = static_cast<int64_t>(c[j - 1]) - 2 * static_cast<int64_t>(c[j]) + c[j + 1];
    const int64_t h = s >> 1;
    const int64_t e = (static_cast<int64_t>(c[j + 1]) - c[j - 1]) >> 1;
    b.DispPeak = b.Disp = k - 4;
    const int32_t t = TruncSat(h / in.roots.end / in.f);
    b.Reli = t > 0 ? ScaleReli(in.end_factor, t) : 0;
    b.Signal = s > 1 ? static_cast<uint32_t>(h) : 0;
    if (s <= 1) return true;
    b.Noise = FitResidue(c, k, h, e);
    return true;
  }
  const uint32_t dl = static_cast<uint32_t>(std::abs(static_cast<int64_t>(c[k - 1]) - c[k]));
  const uint32_t dr = static_cast<uint32_t>(std::abs(static_cast<int64_t>(c[k + 1]) - c[k]));
  const uint32_t S = dl + dr;
  if (S == 0) return false;
  const double diff = static_cast<double>(dl) - static_cast<double>(dr);
  b.DispPeak = (k - 4) + diff / (2.0 * std::max(dl, dr));
  b.Disp = (k - 4) + diff / (2.0 * (static_cast<double>(dl) + dr));
  if (qc_scale) {
    b.DispPeak *= 4;
    b.Disp *= 4;
  }
  b.Signal = in.module0 ? (S & ~1u) : (S >> 1);
  // Half of a one-pixel area is no area: the band then has no signal rather
  // than an unbounded one.
  const uint32_t N = in.module0 ? in.area / 2 : in.area;
  b.Reli = N == 0 ? 0 : ScaleReli(in.inner_factor, TruncQuotient(S >> 1, in.roots.inner, in.f, in.inner_scale));
  const int64_t h = S >> 1;
  const int64_t e = (static_cast<int64_t>(dr) - static_cast<int64_t>(dl)) >> 1;
  b.Noise = FitResidue(c, k, h, e);
  return true;
}

template <class Band>
void ResetDisparity(Band& b) {
  b.DispPeak = b.Disp = 0.0;
  b.Signal = 0;
  b.Noise = 9999;
  b.Reli = 0;
}

}  // namespace detail

// What a library's disparity step sets for itself: the slope of module 0's
// gain factor above gain 6 and the reliability factors of an end and an
// inner minimum.
struct DispForm {
  double gain_slope;
  int end_factor;
  int inner_factor;
};
inline constexpr DispForm kRearDispForm{1.0 / 16.0, 4, 15};
inline constexpr DispForm kFrontDispForm{1.0 / 8.0, 1, 1};

// The Wrn disparity's part of a `roi_size`-pixel window at `gain`; `roots`
// are those of `roi_size` on this module.
inline detail::DispFrame DispFrameOf(uint32_t module_id, uint32_t roi_size, double gain, const DispRoots& roots,
                                     const DispForm& form = kRearDispForm) {
  const double f = module_id == 0 ? (gain <= 6.0 ? 1.0 : 1.0 + (gain - 6.0) * form.gain_slope) : gain;
  return {roi_size, roots, f, module_id == 0, form.end_factor, form.inner_factor};
}

// Wrn disparity, signal, residue and reliability of one band of a window.
template <class Band>
void CalculateDispUnitRoi(Band& b, const detail::DispFrame& frame) {
  detail::ResetDisparity(b);
  const int k = b.MinIndex;
  if (frame.area == 0 || frame.f == 0.0 || k < 0 || IndexRefused(b)) return;
  detail::Disparity(b, b.Corr, k, frame, false);
}
template <class Band>
void CalculateDispUnitRoi(uint32_t module_id, Band& b, uint32_t roi_size, double gain, const DispRoots& roots,
                          const DispForm& form = kRearDispForm) {
  CalculateDispUnitRoi(b, DispFrameOf(module_id, roi_size, gain, roots, form));
}
template <class Band>
void CalculateDispUnitRoi(uint32_t module_id, Band& b, uint32_t roi_size, double gain,
                          const DispForm& form = kRearDispForm) {
  CalculateDispUnitRoi(module_id, b, roi_size, gain, DispRootsOf(roi_size, module_id == 0), form);
}

// Qualcomm twin on the record values the multi-window reader stored in the
// band's spare words.
template <class Band>
void CalculateDispUnitRoi_QCHW(uint32_t module_id, Band& b, uint32_t roi_size, double gain) {
  const double f = gain <= 1.0 ? 1.0 : 1.0 + (gain - 1.0) / 5.0;
  detail::ResetDisparity(b);
  if (roi_size == 0 || f == 0.0 || IndexRefused(b)) return;
  const uint32_t* q = b.QcRecord;
  uint8_t rec[4];
  std::memcpy(rec, &b.QcRecord[9], 4);
  b.QcFlags[0] = rec[1];  // the record's big-endian 16-bit value, swapped
  b.QcFlags[1] = rec[0];
  const uint32_t qmax = *std::max_element(q, q + kCorrPoints);
  const uint32_t qmin = *std::min_element(q, q + kCorrPoints);
  const int k = b.MinIndex;
  if (qmax == 0 || k < 0) return;
  const detail::DispFrame in{roi_size, DispRootsOf(roi_size, module_id == 0), f, module_id == 0, 1, 1};
  if (!detail::Disparity(b, q, k, in, module_id == 0 && k != 0 && k != 8)) return;
  if (module_id == 0 && qmin != 0 && static_cast<float>(qmax) / static_cast<float>(qmin) < 1.3f) b.Reli = 0;
}

// Band 3 from the previous frame's band 0 and the current band 0. A band-3
// index of -1 marks an inconsistent two-frame minimum: it is kept only while
// the new minimum stays within one shift of both frames' own minima.
template <class Prev, class Unit>
void GenerateMultiFrameData(const Prev& prev, Unit& unit) {
  auto& b3 = unit.Band[3];
  const auto& b0 = unit.Band[0];
  for (int j = 0; j < kCorrPoints; ++j) b3.Corr[j] = prev.Band[0].Corr[j] + b0.Corr[j];
  const int32_t idx = MinimumIndex(b3.Corr);
  if (b3.MinIndex == -1) {
    const int32_t n = std::clamp(idx, 1, 7);
    const int32_t a = std::clamp(prev.Band[0].MinIndex, 2, 6);
    const int32_t c = std::clamp(b0.MinIndex, 2, 6);
    b3.MinIndex = (std::abs(n - a) <= 1 && std::abs(n - c) <= 1) ? idx : -1;
  } else {
    b3.MinIndex = idx;
  }
  b3.Coef[0] = b0.Coef[0];
  b3.Coef[1] = b0.Coef[1];
}

// What the two-frame band reads of a unit's previous frame: its band-0
// curve and minimum index. `KeepBand0` stores them for the next frame.
struct PrevBand0 {
  struct {
    uint32_t Corr[kCorrPoints];
    int32_t MinIndex;
  } Band[1];
};
template <class Prev, class Unit>
void KeepBand0(Prev& prev, const Unit& u) {
  for (int j = 0; j < kCorrPoints; ++j) prev.Band[0].Corr[j] = u.Band[0].Corr[j];
  prev.Band[0].MinIndex = u.Band[0].MinIndex;
}

// ---- defocus conversions (lens codes) -----------------------------------------

template <class Band>
int32_t FirstOrderDefocus(const Band& b) {
  return TruncSat(100.0 * (b.Coef[0] + b.Coef[1] * b.Disp));
}

inline double Cubic(const double* k, double x) { return k[0] + k[1] * x + k[2] * x * x + k[3] * x * x * x; }

template <class Band>
bool CoefUsable(const Band& b) {
  return b.Coef[3] != 0.0 && b.Coef[1] >= 0.0;
}

// Wrn band 2: blended disparity clamped to the disparity range of the limits.
template <class Band>
int32_t ThirdOrderDefocus(const Band& b, const double* limits) {
  const double lo = std::min(limits[2], limits[3]);
  const double hi = std::max(limits[2], limits[3]);
  const double x = std::clamp(b.Blend * b.Disp + (1.0 - b.Blend) * b.DispPeak, lo, hi);
  return TruncSat(100.0 * Cubic(b.Coef, x));
}

// Qualcomm band 1.
template <class Band>
int32_t QcBand1Defocus(const Band& b, uint32_t module_id) {
  const double x = b.Blend * b.Disp + (1.0 - b.Blend) * b.DispPeak;
  if (module_id == 1) return TruncSat(100.0 * (x * 1.2999999523162842 * 1.340999960899353));
  double k[4] = {b.Coef[0], b.Coef[1], b.Coef[2], b.Coef[3] == 0.0 ? 0.00019999999494757503 : b.Coef[3]};
  return TruncSat(100.0 * Cubic(k, x));
}

// ---- goal of one window ---------------------------------------------------------

namespace detail {

template <class Unit>
bool Saturated(const Unit& u, uint32_t ratio, uint32_t roi_size, int32_t hdr_mode) {
  const uint32_t counted = std::max(u.SatAf1[2], u.SatAf2[2]);
  return hdr_mode != 1 && counted * 2048u > ratio * roi_size;
}

inline int32_t AbsSat(int32_t v) { return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : std::abs(v); }

}  // namespace detail

// Pan-offset compensation of the band-2 defocus between Far and Mid.
template <class LensInfo, class Band>
int32_t PanOffsetDefocus(const LensInfo& lens, int64_t L, int32_t dfc2, const Band& b2) {
  if (lens.Mid == lens.Far) return dfc2;
  const int64_t t = L - dfc2;
  const double base = 100.0 * b2.Coef[0] - 100.0 * b2.PanCalGap;
  double corr;
  if (t - lens.Far < 0) corr = base;
  else if (t >= lens.Mid) corr = 0.0;
  else
    corr = base * static_cast<uint32_t>(t - lens.Far) / static_cast<uint32_t>(static_cast<int64_t>(lens.Mid) - lens.Far);
  return Wrap32(static_cast<int64_t>(dfc2) - TruncSat(corr + 0.5));
}

// Weight of the two-frame band at this gain, or -1 when it takes no part at
// this gain (for a window whose band 3 has a minimum).
inline double TwoFrameWeightAt(const uint32_t* tune, double gain) {
  const double gain_start = tune[kTwoFrameGainStart] / 100.0;
  if (tune[kMultiFrameEnable] == 0 || gain <= gain_start) return -1.0;
  const double span = tune[kTwoFrameGainSpan] / 100.0;
  return span == 0.0 ? 1.0 : (gain - gain_start) / span;
}
// The same for one window: -1 also when its band 3 has no minimum.
template <class Band>
double TwoFrameWeight(const uint32_t* tune, double gain, const Band& b3) {
  return b3.MinIndex < 0 ? -1.0 : TwoFrameWeightAt(tune, gain);
}
inline int32_t TwoFrameBlend(double w, int32_t current, int32_t two_frame) {
  return w >= 1.0 ? two_frame : RoundHalfAway((1.0 - w) * current + w * two_frame);
}

// Defocus of bands 0 and 2 (and band 1 with the optional band; band 2 with
// unusable coefficients gets the signal -1) and the threshold set of the
// goal step adapted to the previous frame's mode.
struct GoalSetup {
  int32_t dfc0, dfc2, band_limit;
  int32_t limits[6];
  uint32_t reli_th[4];
  double disp_limit;
  int32_t margins[2];
};
// The frame constants of the Wrn goal step: equal for every window of a
// grid at one gain, so a grid takes them once.
struct GoalTune {
  double two_frame_weight;  // `TwoFrameWeightAt`
  double disp_limit;        // disparity difference limit before the mode adaptation
};
inline GoalTune GoalTuneOf(const uint32_t* tune, double gain) {
  return {TwoFrameWeightAt(tune, gain), tune[kDispDiffLimit] / 1000.0};
}

template <class Unit>
GoalSetup PrepareGoal(Unit& u, int32_t prev_mode, uint32_t optional_band, const uint32_t* tune, double disp_limit) {
  auto& b2 = u.Band[2];
  GoalSetup g{};
  g.dfc0 = u.Band[0].Dfc = FirstOrderDefocus(u.Band[0]);
  if (!CoefUsable(b2)) {
    b2.Reli = -1;
  } else {
    g.dfc2 = b2.Dfc = ThirdOrderDefocus(b2, u.Band2Limit);
  }
  if (optional_band == 1) u.Band[1].Dfc = FirstOrderDefocus(u.Band[1]);
  g.band_limit = TruncSat(std::min(std::fabs(u.Band2Limit[0]), std::fabs(u.Band2Limit[1])));
  const int32_t limits[6] = {static_cast<int32_t>(tune[kGoalLimit0]),
                             static_cast<int32_t>(tune[kResidueLimit]),
                             g.band_limit,
                             static_cast<int32_t>(tune[kSaturationRatio0]),
                             static_cast<int32_t>(tune[kSaturationRatio0 + 1]),
                             static_cast<int32_t>(tune[kSaturationRatio0 + 2])};
  std::copy(limits, limits + 6, g.limits);
  const uint32_t reli_th[4] = {tune[kAgreeReliTh0], tune[kAgreeReliTh0 + 1], tune[kRangeReliTh0],
                               tune[kRangeReliTh0 + 1]};
  std::copy(reli_th, reli_th + 4, g.reli_th);
  g.disp_limit = disp_limit;
  CalculateThreshold(prev_mode, tune, g.margins, g.limits, g.reli_th, &g.disp_limit, false);
  return g;
}
template <class Unit>
GoalSetup PrepareGoal(Unit& u, int32_t prev_mode, uint32_t optional_band, const uint32_t* tune) {
  return PrepareGoal(u, prev_mode, optional_band, tune, tune[kDispDiffLimit] / 1000.0);
}

// Wrn goal, reliability and mode of one window (before the unusable marking)
// with the frame constants `gt` of `tune`.
template <class LensInfo, class Unit>
void CalculateGoal0(const LensInfo& lens, int32_t lens_pos, int32_t prev_mode, const GoalTune& gt, uint32_t roi_size,
                    uint32_t sparse_pd, const uint32_t* tune, Unit& u, uint32_t* goal_out, int32_t* reli_out,
                    int32_t hdr_mode) {
  auto& b0 = u.Band[0];
  auto& b2 = u.Band[2];
  auto& b3 = u.Band[3];
  const int64_t L = lens_pos;
  GoalSetup g = PrepareGoal(u, prev_mode, sparse_pd, tune, gt.disp_limit);
  const int32_t dfc0 = g.dfc0, band_limit = g.band_limit;
  int32_t dfc2 = g.dfc2;
  int32_t* limits = g.limits;
  const uint32_t* reli_th = g.reli_th;
  const double disp_limit = g.disp_limit;
  const int32_t* margins = g.margins;

  *reli_out = b0.Reli;
  u.PafMode = kPafModeUsable;
  if (lens.Near == 0 || b2.Reli < 0 || IndexRefused(b0) || IndexRefused(b2)) {
    *goal_out = static_cast<uint32_t>(ClampGoal(L - dfc0));
    *reli_out = 0;
    u.PafMode = kPafModeUncalibrated;
    return;
  }
  const bool saturated = detail::Saturated(u, static_cast<uint32_t>(limits[5]), roi_size, hdr_mode);
  if (saturated) u.PafMode = kPafModeSaturated;

  dfc2 = PanOffsetDefocus(lens, L, dfc2, b2);

  // Low-frequency defocus, blended towards the two-frame band as the gain rises.
  int32_t dfc_low = dfc0;
  if (const double w = b3.MinIndex < 0 ? -1.0 : gt.two_frame_weight; w >= 0.0) {
    const int32_t dfc3 = FirstOrderDefocus(b3);
    b3.Dfc = dfc3;
    dfc_low = TwoFrameBlend(w, dfc0, dfc3);
  }

  const int32_t r0 = b0.Reli, r2 = b2.Reli;
  int32_t R, D, mode;
  const int64_t goal0 = L - dfc0;
  if (static_cast<uint32_t>(b0.Noise) > static_cast<uint32_t>(limits[1])) {
    mode = kPafModeResidue, R = 0, D = dfc_low;
  } else if (r0 > static_cast<int64_t>(reli_th[0]) && r2 > static_cast<int64_t>(reli_th[1])) {
    mode = kPafModeUsable;
    const int32_t a2 = detail::AbsSat(dfc2);
    const int32_t l80 = Q10Signed(band_limit, 819);
    if (std::fabs(b0.Disp - b2.Disp) > disp_limit) {
      R = r0, D = dfc0;
    } else if (a2 < l80) {
      R = r2, D = dfc2;
    } else if (a2 >= limits[2]) {
      R = r0, D = dfc0;
    } else {
      R = r2;
      const int64_t den = static_cast<int64_t>(limits[2]) - l80;
      D = den == 0 ? 0 : Wrap32(dfc2 + (static_cast<int64_t>(dfc0) - dfc2) * (limits[2] - a2) / den);
    }
  } else if (goal0 > static_cast<int64_t>(lens.Inf) - 4 * static_cast<int64_t>(margins[0]) &&
             goal0 < static_cast<int64_t>(lens.Near) + 4 * static_cast<int64_t>(margins[1]) &&
             (r0 > static_cast<int64_t>(reli_th[2]) || r2 > static_cast<int64_t>(reli_th[3]))) {
    if (r0 > static_cast<int64_t>(reli_th[2])) {
      mode = detail::AbsSat(dfc0) < limits[2] ? kPafModeBand0Near : kPafModeBand0Far, R = r0, D = dfc0;
    } else {
      mode = kPafModeBand2Only, R = r2, D = dfc2;
    }
  } else {
    R = r0, D = dfc0, mode = r0 > 10 ? kPafModeUsable : kPafModeLowReliability;
  }
  u.PafMode = saturated ? kPafModeSaturated : mode;
  *goal_out = static_cast<uint32_t>(ClampGoal(L - D));
  *reli_out = R;
}

template <class LensInfo, class Unit>
void CalculateGoal0(const LensInfo& lens, int32_t lens_pos, int32_t prev_mode, double gain, uint32_t roi_size,
                    uint32_t sparse_pd, const uint32_t* tune, Unit& u, uint32_t* goal_out, int32_t* reli_out,
                    int32_t hdr_mode) {
  CalculateGoal0(lens, lens_pos, prev_mode, GoalTuneOf(tune, gain), roi_size, sparse_pd, tune, u, goal_out, reli_out,
                 hdr_mode);
}

// Wrn goal step with the unusable-mode marking, at a gain or with its frame
// constants (`GoalTune`).
template <class LensInfo, class Unit, class GainOrTune>
void CalculateGoal(const LensInfo& lens, int32_t lens_pos, int32_t prev_mode, const GainOrTune& gain, uint32_t roi_size,
                   uint32_t sparse_pd, const uint32_t* tune, Unit& u, uint32_t* goal_out, int32_t* reli_out,
                   int32_t hdr_mode) {
  CalculateGoal0(lens, lens_pos, prev_mode, gain, roi_size, sparse_pd, tune, u, goal_out, reli_out, hdr_mode);
  CheckUnusableMode(reli_out, u.PafMode);
}

// Qualcomm goal of one window from band 1 and the record's status bytes.
template <class LensInfo, class Unit>
void CalculateGoal_QCHW(const LensInfo& lens, int32_t lens_pos, uint32_t roi_size, const uint32_t* tune, Unit& u,
                        uint32_t* goal_out, int32_t* reli_out, int32_t hdr_mode, uint32_t module_id) {
  auto& b1 = u.Band[1];
  const int32_t dfc1 = QcBand1Defocus(b1, module_id);
  b1.Dfc = dfc1;
  const uint32_t goal = static_cast<uint32_t>(ClampGoal(static_cast<int64_t>(lens_pos) - dfc1));
  *goal_out = goal;
  if (lens.Near == 0 || b1.Reli < 0 || IndexRefused(b1)) {
    *reli_out = 0;
    u.PafMode = kPafModeUncalibrated;
    return;
  }
  const bool saturated = detail::Saturated(u, tune[kQcSaturationRatio], roi_size, hdr_mode);
  const int8_t s = static_cast<int8_t>(b1.QcFlags[0]);
  const int8_t a = static_cast<int8_t>(b1.QcFlags[1]);
  const int32_t r1 = b1.Reli;
  if (s > 1) {
    *reli_out = 0, u.PafMode = kPafModeQcStatus;
  } else if (a >= 1) {
    *reli_out = r1, u.PafMode = kPafModeUsable;
  } else if (s == 0) {
    *reli_out = 0, u.PafMode = kPafModeUncalibrated;
  } else if (b1.Signal < tune[kQcMinSignal]) {
    *reli_out = r1, u.PafMode = kPafModeLowReliability;
  } else if (r1 < static_cast<int64_t>(tune[kGoalLimit0])) {
    *reli_out = r1, u.PafMode = kPafModeLargeDefocus;
  } else if (static_cast<uint32_t>(b1.Noise) > 4u * tune[kResidueLimit]) {
    *reli_out = 0, u.PafMode = kPafModeResidue;
  } else {
    *reli_out = r1, u.PafMode = kPafModeUsable;
  }
  if (saturated) {
    u.PafMode = kPafModeSaturated;
    *reli_out = 15;
  }
}

// ---- stand-alone window operations -------------------------------------------------
// Not on the rear per-frame path; the front library's processing uses them.

// First order on the blended disparity into `Dfc`, and in `Noise` the depth
// of the parabola vertex through the minimum and its neighbours relative to
// the curve's maximum (x 1024): 999 at an end minimum or a zero maximum.
template <class Band>
int32_t CalcDefocus1stOrder(Band& b, double blend) {
  b.Dfc = TruncSat(100.0 * (b.Coef[0] + b.Coef[1] * (blend * b.Disp + (1.0 - blend) * b.DispPeak)));
  const int k = b.MinIndex;
  const uint32_t mx = *std::max_element(b.Corr, b.Corr + kCorrPoints);
  if (k <= 0 || k >= 8 || mx == 0) {
    b.Noise = 999;
    return b.Dfc;
  }
  const int64_t a = b.Corr[k - 1], m = b.Corr[k], c = b.Corr[k + 1];
  const int64_t den = a + c - 2 * m;
  int64_t vertex = 0xffffffffu;
  if (den != 0) {
    // (c - a)^2 / den in 64 bits, truncating toward zero: the square fits
    // unsigned, the quotient's sign is the denominator's.
    const uint64_t d = static_cast<uint64_t>(std::abs(c - a));
    const uint64_t t = d * d / static_cast<uint64_t>(std::abs(den));
    const int64_t t8 = static_cast<int64_t>(t / 8);
    vertex = den > 0 ? m - t8 : m + t8;
  }
  b.Noise = TruncSat(static_cast<double>(vertex) * 1024.0 / mx);
  return b.Dfc;
}

// 1 when the band-0 curve is convex everywhere (all seven second
// differences non-negative), else 0.
inline int CheckCorrBand0Curve(const uint32_t* c) {
  for (int j = 0; j < 7; ++j)
    if (static_cast<int64_t>(c[j]) - 2 * static_cast<int64_t>(c[j + 1]) + c[j + 2] < 0) return 0;
  return 1;
}

// Large-defocus verdict of a window: PafMode 1 (large defocus) or 9. With
// `flag` 0 only the fit residue decides; otherwise band 0's and band 1's
// disparities and reliabilities too. `qc` tests band 1's residue with flag 0.
template <class Unit>
int32_t DetermineLargeDefocus(int flag, Unit& u, const uint32_t* tune, bool qc = false) {
  const auto& b0 = u.Band[0];
  const auto& b1 = u.Band[1];
  const int64_t residue_limit = tune[kLargeDefocusResidue];
  auto verdict = [&](int32_t mode) { return u.PafMode = mode; };
  if (flag == 0) return verdict((qc ? b1.Noise : b0.Noise) >= residue_limit ? 1 : 9);
  if (b0.Noise >= residue_limit) return verdict(1);
  const double d0 = b0.Disp, d1 = b1.Disp;
  const int64_t reli_sum = static_cast<int64_t>(b1.Reli) + b0.Reli;
  if (std::fabs(d0) != 4.0) {
    // A zero band-0 disparity gives an unbounded ratio unless both are zero.
    const double r = d0 != 0.0 ? (d0 - d1) / d0 : (d1 == 0.0 ? 0.0 : std::numeric_limits<double>::infinity());
    const double ratio_limit = tune[kLargeDefocusRatio] / 1000.0;
    if (std::fabs(r) >= ratio_limit && std::fabs(d0 - d1) >= ratio_limit * tune[kLargeDefocusDiffScale] / 1000.0)
      return verdict(1);
    return verdict(reli_sum > RoundHalfAway(std::fabs(r) * tune[kLargeDefocusSlope] + tune[kLargeDefocusOffset]) ? 9 : 1);
  }
  if (std::fabs(d1) <= tune[kLargeDefocusBand1Floor] / 1000.0) return verdict(1);
  return verdict(reli_sum > static_cast<int64_t>(tune[kLargeDefocusReliSum]) ? 9 : 1);
}

// Goal of a sparse-PD window from the first-order defocus of band 0: range
// and saturation decide the mode (2, 8 or 10).
template <class LensInfo, class Unit>
void CalculateGoalSparse(const LensInfo& lens, int32_t lens_pos, int32_t prev_mode, uint32_t roi_size,
                         const uint32_t* tune, Unit& u, uint32_t* goal_out, int32_t* reli_out) {
  auto& b0 = u.Band[0];
  auto& b2 = u.Band[2];
  b0.Reli >>= 4;
  b2.Reli >>= 4;
  b0.Dfc = FirstOrderDefocus(b0);
  b2.Dfc = FirstOrderDefocus(b2);
  const int32_t goal = ClampGoal(static_cast<int64_t>(lens_pos) - b0.Dfc);
  *goal_out = static_cast<uint32_t>(goal);
  *reli_out = b0.Reli;
  const bool after10 = prev_mode == kPafModeUncalibrated;
  const int64_t m0 = tune[after10 ? kMarginInfAfterMode10 : kMarginInf];
  const int64_t m1 = tune[after10 ? kMarginNearAfterMode10 : kMarginNear];
  if (lens.Near == 0 || !(lens.Inf - m0 < goal && goal < lens.Near + m1)) {
    u.PafMode = kPafModeUncalibrated;
    *reli_out = -kPafModeUncalibrated;
    return;
  }
  uint32_t t0 = tune[kSaturationRatio0], t2 = tune[kSaturationRatio0 + 2];
  if (prev_mode == kPafModeSaturated) {
    t0 = Q10Unsigned(t0, 819);
    t2 = Q10Unsigned(t2, 819);
  }
  const uint32_t half = roi_size / 2;
  const bool saturated = t0 * half < std::max(u.SatAf1[0], u.SatAf2[0]) * 1024u ||
                         t2 * half < std::max(u.SatAf1[2], u.SatAf2[2]) * 1024u;
  if (saturated) {
    u.PafMode = kPafModeSaturated;
    *reli_out = -kPafModeSaturated;
  } else {
    u.PafMode = kPafModeUsable;
  }
}

// Lens position seen by an exposure of lines `start_line`..`end_line` while
// the lens moves: `pos_a` before the move, `pos_b` during it, `pos_c` after
// it, blended by the share of the exposure spent at each (times in seconds,
// `move_ms` the move's length, `line_us` the line time).
uint32_t GetMvExpoPosition(uint32_t start_line, uint32_t end_line, double t_move, uint32_t pos_a, uint32_t pos_b,
                           uint32_t pos_c, double t_exp, double move_ms, double line_us);

// ---- calibration tables --------------------------------------------------------

// Calibration grid of the cooked record: 13 columns by 9 rows, row-major.
inline constexpr uint32_t kCalCols = 13;
inline constexpr uint32_t kCalRows = 9;
inline constexpr uint32_t kCalCells = kCalCols * kCalRows;

// A host blob of `size` bytes read as little-endian values. Every read is
// checked against the size by the caller's extent test first.
struct Blob {
  const uint8_t* data;
  uint32_t size;
  uint32_t U32(uint32_t word) const {
    uint32_t v;
    std::memcpy(&v, data + 4 * word, 4);
    return v;
  }
  int16_t S16(uint32_t index) const {
    int16_t v;
    std::memcpy(&v, data + 2 * index, 2);
    return v;
  }
  // Whether `count` elements of `elem` bytes at byte `offset` (16-bit tables
  // address in 16-bit units, so an odd offset starts one byte lower) fit.
  bool Holds(uint32_t offset, uint32_t count, uint32_t elem) const {
    const uint64_t start = elem == 2 ? offset / 2 * 2 : offset;
    return start + static_cast<uint64_t>(count) * elem <= size;
  }
};

// Record cell of blob cell (row r, column c) of a `cols` x `rows` blob grid:
// orientation 1 mirrors the columns, 3 rotates the grid by 180 degrees, any
// other code copies it as it is.
inline uint32_t OrientedCell(uint32_t r, uint32_t c, uint32_t cols, uint32_t rows, int32_t orientation) {
  if (orientation == 1 || orientation == 3) c = cols - 1 - c;
  if (orientation == 3) r = rows - 1 - r;
  return r * kCalCols + c;
}

// Table of `per_cell` 16-bit coefficients per cell over `cols` x `rows` blob
// cells into the record's 13-column table, divided by `divisor`.
inline void ReadCoefTable(const Blob& b, uint32_t offset, uint32_t cols, uint32_t rows, uint32_t per_cell,
                          double divisor, double* dst, int32_t orientation = 0) {
  const uint32_t base = offset / 2;
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < cols; ++c)
      for (uint32_t i = 0; i < per_cell; ++i)
        dst[OrientedCell(r, c, cols, rows, orientation) * per_cell + i] =
            b.S16(base + (r * cols + c) * per_cell + i) / divisor;
}

// Table of one unsigned byte per cell, in hundredths.
inline void ReadBlendTable(const Blob& b, uint32_t offset, uint32_t cols, uint32_t rows, double* dst,
                           int32_t orientation = 0) {
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < cols; ++c)
      dst[OrientedCell(r, c, cols, rows, orientation)] = b.data[offset + r * cols + c] / 100.0;
}

// Calibration cell under a window centre, limited to the record's grid.
inline uint32_t CalCellIndex(uint32_t pos, uint32_t start, uint32_t size, uint32_t fallback_size, uint32_t count,
                             uint32_t grid) {
  const uint32_t last = count == 0 ? 0 : std::min(count, grid) - 1;
  if (pos < start) return 0;
  return std::min((pos - start) / (size == 0 ? fallback_size : size), last);
}

}  // namespace pdafcore
