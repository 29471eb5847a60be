// Non-template operations of the PDAF arithmetic core.
#include "pdaf_core/pdaf_core.h"

namespace pdafcore {

// The turning points are the roots of the cubic's derivative k1 + 2 k2 x + 3 k3 x^2. limits[0..1]
// receive defocus bounds, limits[2..3] the disparity bounds they come from.
void CalcBand2DefocusLimit(const Band2LimitValues& v, const double* k, double* limits) {
  if (k[3] == 0.0 || k[1] < 0.0) return;
  // Sorted because std::clamp needs its lower bound not to exceed the upper one.
  const double lo = std::min(v.l1, v.l2);
  const double hi = std::max(v.l1, v.l2);
  const double disc = k[2] * k[2] - 3.0 * k[3] * k[1];
  // Without real roots the cubic never turns, so fixed wide bounds serve.
  if (disc < 0.0) {
    limits[0] = -static_cast<double>(v.b0);
    limits[1] = v.b0;
    limits[2] = -10.0;
    limits[3] = 10.0;
    return;
  }
  // Disparity bounds inside the cubic's turning points, so the conversion
  // stays monotonic.
  const double s = std::sqrt(disc);
  const double r1 = (s - k[2]) / (3.0 * k[3]);
  const double r2 = (-k[2] - s) / (3.0 * k[3]);
  double x1, x2;
  if (k[3] < 0.0) {
    // With k3 negative and k1 non-negative the roots lie on either side of zero. For k1 = 1, k2 =
    // 0, k3 = -1/3 they are -1 and 1, giving -0.8 and 0.8.
    x1 = 0.8 * r1, x2 = 0.8 * r2;
  } else if (k[2] > 0.0) {
    // Here neither root is positive and r1 is the nearer to zero; the other side has no turning
    // point, so it mirrors r1 at 0.7.
    x1 = 0.8 * r1, x2 = -0.7 * r1;
  } else {
    x1 = -0.7 * r2, x2 = 0.8 * r2;
  }
  limits[0] = std::clamp<double>(RoundHalfAway(100.0 * Cubic(k, x1)), -hi, -lo);
  limits[1] = std::clamp<double>(RoundHalfAway(100.0 * Cubic(k, x2)), lo, hi);
  limits[2] = x1;
  limits[3] = x2;
}

void CalculateThreshold(int32_t prev_mode, const uint32_t* t, int32_t* margins, int32_t* limits, uint32_t* reli_th,
                        double* disp_limit, bool qc) {
  // After an uncalibrated frame only the margins are set; limits, reliabilities and disparity
  // limit keep the caller's values.
  if (prev_mode == kPafModeUncalibrated) {
    margins[0] = static_cast<int32_t>(t[kMarginInfAfterMode10]);
    margins[1] = static_cast<int32_t>(t[kMarginNearAfterMode10]);
    return;
  }
  margins[0] = static_cast<int32_t>(t[kMarginInf]);
  margins[1] = static_cast<int32_t>(t[kMarginNear]);
  switch (prev_mode) {
    case kPafModeLargeDefocus:
      limits[0] = Q10Signed(limits[0], t[kFactorMode1Limit0]);
      limits[1] = Q10Signed(limits[1], t[kFactorMode1Residue]);
      break;
    case kPafModeUsable:
      limits[2] = Q10Signed(limits[2], t[kFactorMode2Band2]);
      break;
    case kPafModeLowReliability:
      for (int i = 0; i < 4; ++i) reli_th[i] = Q10Unsigned(reli_th[i], t[kFactorMode3Th0 + i]);
      break;
    case kPafModeBand2Only:
      reli_th[0] = Q10Unsigned(reli_th[0], t[kFactorMode6Th0]);
      reli_th[3] = Q10Unsigned(reli_th[3], t[kFactorMode6Th3]);
      break;
    case kPafModeSaturated:
      // 819/1024 is about 0.8: a limit of 1000 becomes 800, so a window that was saturated leaves
      // that state only at a lower count.
      if (!qc) limits[5] = Q10Signed(limits[5], 819);
      break;
    case kPafModeBand0Near:
      reli_th[1] = Q10Unsigned(reli_th[1], t[kFactorMode11Th1]);
      reli_th[2] = Q10Unsigned(reli_th[2], t[kFactorMode11Th2]);
      limits[2] = Q10Signed(limits[2], t[kFactorMode11Band2]);
      break;
    case kPafModeDispDisagree:
      *disp_limit = *disp_limit * t[kFactorMode12Disp] / 1000.0;
      break;
    default:
      break;
  }
}

KalmanTune KalmanTuneOf(const uint32_t* t) {
  return {t[kKalmanNoise] / 100.0,   t[kKalmanInitError] / 100.0, t[kKalmanDeadZone] / 100.0,
          t[kKalmanDivisor] / 100.0, t[kKalmanMinGain] / 100.0,   static_cast<int32_t>(t[kKalmanSpan])};
}

// x is the running estimate and P its uncertainty, both carried by the caller between calls. A
// restart takes the newest goal as the estimate.
int CalculateKalman(int p, const int32_t* ring, const KalmanTune& t, int restart, double* x, double* P) {
  const double z = ring[RingIndex(p, 0)];
  const double gmin = t.min_gain;
  if (restart) {
    *P = t.init_error;
    *x = z;
    *P = *P * (1.0 - gmin);
    return p;
  }
  const double R = t.noise;
  double dmin = 511.0;
  // Finds the recent goal closest to the estimate, looking at no more than the eight ring entries.
  // One nearby goal is enough to keep P from growing much.
  for (int64_t i = 0; i <= t.span && i < kKalmanRing; ++i) dmin = std::min(dmin, std::fabs(ring[RingIndex(p, i)] - *x));
  // With dmin 12, dead zone 2 and divisor 5, P grows by 10 / 5 = 2.
  const double grow = std::max(dmin - t.dead_zone, 0.0);
  // A zero divisor adds no uncertainty rather than an infinite one.
  if (t.divisor != 0.0) *P += grow / t.divisor;
  // If R and P are both zero the quotient would be NaN, so the gain becomes 1.
  const double K = (R + *P) == 0.0 ? 1.0 : *P / (R + *P);
  *x += std::max(K, gmin) * (z - *x);
  *P *= 1.0 - K;
  return p;
}

int CalculateKalman(int p, const int32_t* ring, const uint32_t* tune, int restart, double* x, double* P) {
  return CalculateKalman(p, ring, KalmanTuneOf(tune), restart, x, P);
}

void GetMoveExposureTiming(int flag, int sensor_mode, uint32_t* time_io, uint32_t* readout, double* ratio) {
  if (flag != 0) {
    // Above 19 the caller's readout stays as it was.
    if (*time_io <= 19) *readout = 0;
    *ratio = 3.0;
    return;
  }
  *ratio = 8.0;
  switch (sensor_mode) {
    case 1:
      // The one case that rewrites the exposure time: 16000 comes back as 33333.
      if (*time_io < 20000) {
        *readout = 50424;
        *time_io = 33333;
        *ratio = 4.0;
      } else {
        *readout = 110075;
      }
      break;
    case 2:
      *readout = 82575;
      break;
    case 3:
    case 5:
      *readout = 127183;
      break;
    default:
      *readout = 83064;
      break;
  }
}

// Each line is exposed for t_exp ending at its readout time, so a and b are the exposure starts of
// the first and last line, u0 and u1 their ends. m0 and t_move bound the move.
uint32_t GetMvExpoPosition(uint32_t start_line, uint32_t end_line, double t_move, uint32_t pos_a, uint32_t pos_b,
                           uint32_t pos_c, double t_exp, double move_ms, double line_us) {
  if (pos_a == pos_b && pos_b == pos_c) return pos_a;
  const double T = line_us / 1e6;
  const double u0 = T * start_line, u1 = T * end_line;
  const double a = u0 - t_exp, b = u1 - t_exp;
  const double m0 = t_move - move_ms / 1000.0;
  const double D = u1 - u0;
  double p1, p2, r;
  if (m0 < a) {
    if (a > t_move || u1 <= t_move) return pos_c;
    p1 = pos_b, p2 = pos_c, r = t_move;
  } else {
    if (u1 < m0) return pos_a;
    if (u1 >= t_move) return pos_b;
    p1 = pos_a, p2 = pos_b, r = m0;
  }
  // The ramp below divides by D, which is zero when both lines coincide.
  if (D == 0.0) return static_cast<uint32_t>(p2);
  if (p1 == p2) return static_cast<uint32_t>(p1);
  // Weight of p1: the part of the exposure that ends before the reference
  // time, over a readout that starts line by line.
  double w1, w2;
  // Exposure time averaged over the lines for a corner cut off by the reference time: t = 0.01
  // with D = 0.02 gives 0.0025.
  auto ramp = [&](double t) { return t * t / (2.0 * D); };
  if (b < u0) {
    if (r < b) {
      w1 = ramp(r - a), w2 = t_exp - w1;
    } else if (r >= u0) {
      w2 = ramp(u1 - r), w1 = t_exp - w2;
    } else {
      // Every line has started and none has ended, so the average is linear in r.
      w1 = (r - a) - D / 2.0, w2 = t_exp - w1;
    }
  } else {
    if (r < u0) {
      w1 = ramp(r - a), w2 = t_exp - w1;
    } else if (r >= b) {
      w2 = ramp(u1 - r), w1 = t_exp - w2;
    } else if (r == a) {
      w1 = 0.0, w2 = 1.0;
    } else {
      const double q = (r - u0) / (r - a);
      // Lines already finished before r would be counted too long; the q * q term removes that
      // excess, equal to ramp(r - u0).
      w1 = ramp(r - a) * (1.0 - q * q), w2 = t_exp - w1;
    }
  }
  if (t_exp == 0.0) return static_cast<uint32_t>(p2);
  const int32_t v = RoundHalfAway((w1 * p1 + w2 * p2) / t_exp);
  return v < 0 ? 0u : static_cast<uint32_t>(v);
}

}  // namespace pdafcore
