// Focus-value curve analysis and fitting of the rear AF engine. The
// layout-free cores live in af_shared_logic.h; the functions here read the
// rear shared state and host tables around them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "af_internal.h"
#include "af_log.h"
#include "af_shared_logic.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

namespace {

// Exposure time of the previous CheckAbruptExposeChange call, per camera.
int32_t g_prev_exposure_time[kAfCameraCount];
// Last peer-lens code applied by SetSubCamAfUsingMainCamPos.
int16_t g_sub_cam_last_hint;


// Halves round away from zero (2.5 to 3, -2.5 to -3), and the conversion saturates instead of
// overflowing.
int32_t RoundHalfAway(double v) { return afshared::SaturateToInt<int32_t>(std::round(v)); }

// Line time, move delay and frame duration by camera, platform and crop.
afshared::CafMvTiming RearCafMvTiming(int cam, const _MovingLensCompParam& p) {
  const bool qc = !IsWrn(cam);
  const double f = p.frame_duration_us;
  // Frames shorter than 20000 us, such as the 16667 us of 60 fps, take constants of their own.
  const bool short_frame = p.frame_duration_us < 20000;
  if (cam == 1) {
    if (short_frame) return qc ? afshared::CafMvTiming{0.01003, 0, f} : afshared::CafMvTiming{0.006783, 8, f};
    // The single case that uses the caller's line time; the other returns replace it with a
    // constant.
    return {p.line_time_ms, qc ? 3.5 : 5.5, f};
  }
  const uint32_t w = CropWidth(cam), h = CropHeight(cam);
  const bool listed = (w == 2016 && h == 1134) || (w == 3328 && h == 1872) || (w == 4032 && h == 2268);
  if (!listed) return qc ? afshared::CafMvTiming{0.01038, 12, f} : afshared::CafMvTiming{0.00993, 8, f};
  // A listed crop at a short frame is timed with a 33333 us frame, not with the duration the
  // caller passed in.
  if (short_frame) return qc ? afshared::CafMvTiming{0.00631, 3, 33333} : afshared::CafMvTiming{0.00581, 0, 33333};
  return qc ? afshared::CafMvTiming{0.01376, 12, f} : afshared::CafMvTiming{0.01263, 8, f};
}

// Sums of a least-squares fit over samples max(first, 0) .. min(last, 79).
struct FitRange {
  int from, to;
  int count() const { return to - from + 1; }
};
// Clamps the range to the sample buffer and asks for three samples: first -2 and last 1 become
// 0..1, two samples, and fail. The range is written even when the result is false.
bool LsmRange(int16_t first, int16_t last, FitRange* r) {
  r->from = first < 0 ? 0 : first;
  r->to = last > kFvFrameBuffer - 1 ? kFvFrameBuffer - 1 : last;
  return r->to >= r->from && r->count() >= 3;
}

double Det3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Horner's scheme from the highest coefficient down; k[0] is the constant term, so order 2 gives
// (k[2] * x + k[1]) * x + k[0].
double Poly(const double* k, int order, double x) {
  double v = 0;
  for (int i = order; i >= 0; --i) v = v * x + k[i];
  return v;
}

}  // namespace

// Nothing is returned, so a caller has to judge the estimate by *peak. EndScan zeroes its record
// first and then tests position > 0.
void EstimatePeakPositionByEquiangular(const int32_t* positions, const uint64_t* fv, int32_t buf_size,
                                       uint16_t frame_cnt, _PeakInfo* peak) {
  if (!afshared::EstimatePeakEquiangular(positions, fv, buf_size, frame_cnt, peak))
    AF_LOG("[VRL_AF_ERR] Frame Count Error!! (frame_cnt = %d, buf_size = %d) [%s (line %d)]\n", frame_cnt, buf_size,
           "EstimatePeakPositionByEquiangular", __LINE__);
}

int GetFvIncreaseCount(const uint64_t* fv, uint8_t first, uint8_t last) {
  return afshared::FvIncreaseCount(fv, first, last);
}

int GetFvDecreaseCount(const uint64_t* fv, uint8_t first, uint8_t last) {
  return afshared::FvDecreaseCount(fv, first, last);
}

// Examines the window of length samples ending at index last: length 5 and last 9 give samples
// 5..9. Sample 0 is never read, because last below length is refused. A refusal before the count
// is stored leaves the outputs untouched.
int32_t GetFvDecreaseCountOfBothSides(int, const uint64_t* fv, int32_t length, int32_t last, int32_t* peak,
                                      int32_t* count, int32_t* rise, int32_t* fall) {
  int32_t first;
  if (length == last) {
    if (last <= 1) return -1;
    first = 1;
  } else {
    if (last < length) return -1;
    first = last - length + 1;
    if (first >= last) return -1;
  }
  // At least four samples are needed.
  if (last - first < 3) return -1;
  *count = last - first + 1;
  *peak = *rise = *fall = 0;
  // The peak is the last sample not below its predecessor, which need not be the largest one: for
  // 10, 30, 20, 25 it is the 25.
  for (int32_t i = first; i < last; ++i)
    if (fv[i + 1] >= fv[i]) *peak = i + 1;
  // A window that falls at every step leaves the peak at 0 and is refused; by now the outputs have
  // been overwritten.
  if (*peak < 1) return -1;
  // Strict comparison: the climb is counted backwards from the peak and stops at the first plateau
  // or dip. In 10, 30, 20, 25 the rise is 1.
  for (int32_t i = *peak; i > first && fv[i - 1] < fv[i]; --i) ++*rise;
  // Every step after the peak falls by the way the peak was chosen, so this equals last - *peak.
  for (int32_t i = *peak; i < last && fv[i] > fv[i + 1]; ++i) ++*fall;
  return 1;
}

bool CheckFvDecrese(const uint64_t* fv, int16_t first, uint16_t last) { return afshared::FvDecreases(fv, first, last); }

int CheckFvContinuousTrend(const uint64_t* fv, int16_t first, int16_t last) {
  return afshared::FvContinuousTrend(fv, first, last);
}

// Two lens codes count as the same peak when their table indexes are at most one slot apart.
bool CheckPeakIsMax(int cam, int32_t*, int32_t a, int32_t b, uint16_t) {
  const int table = get_g_af_method(cam);
  return std::abs(GetEflIndex(cam, a, table) - GetEflIndex(cam, b, table)) < 2;
}

// With a missing table or direction the far calibration code is returned and nothing is moved.
int32_t DecideNextLensPosition(int cam, const int32_t* table, int32_t step, uint8_t* direction, uint16_t size) {
  if (table == nullptr || direction == nullptr) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : Variable address is NULL(tbl = %p, dir = %p)!! Pan position return!!\n",
           "DecideNextLensPosition", __LINE__, static_cast<const void*>(table), static_cast<void*>(direction));
    return static_cast<int32_t>(get_g_cal_data(cam).far_code);
  }
  const int32_t cur = CurrentLens(cam);
  // The table slot of the current lens is looked up only for step 0; later steps pass 0 in its
  // place.
  const int slot = step == 0 ? GetEflIndex(cam, cur, get_g_af_method(cam) == AF_METHOD_CONTRAST ? 1 : 2) : 0;
  return afshared::NextLensPosition(table, step, *direction, size, cur, Bv(cam), slot);
}

void ChangeScanDirection(uint8_t* direction) {
  if (direction == nullptr) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : direction is NULL!!\n", "ChangeScanDirection", __LINE__);
    return;
  }
  *direction = afshared::NextScanDirection(*direction);
}

// Line fit around the means, with out[0] the intercept and out[1] the slope. Positions 100, 110,
// 120 with values 10, 20, 30 give slope 200 / 200 = 1 and intercept 20 - 110 = -90. Fewer than two
// samples or identical positions return false with both outputs 0.
bool Fitting1stOrder(uint16_t first, uint16_t last, const int32_t* positions, const uint64_t* fv, double* out) {
  // Samples after index 27 are ignored.
  const int to = last > 27 ? 27 : last;
  out[0] = out[1] = 0;
  if (to <= first) return false;
  const int n = to - first + 1;
  double mx = 0, my = 0;
  for (int i = first; i <= to; ++i) {
    mx += static_cast<int16_t>(positions[i]);
    my += static_cast<double>(fv[i]);
  }
  mx /= n;
  my /= n;
  double sxy = 0, sxx = 0;
  for (int i = first; i <= to; ++i) {
    const double dx = static_cast<int16_t>(positions[i]) - mx;
    sxy += dx * (static_cast<double>(fv[i]) - my);
    sxx += dx * dx;
  }
  if (sxx == 0) return false;
  out[1] = sxy / sxx;
  out[0] = my - mx * out[1];
  return true;
}

// Solves the normal equations of k[0] + k[1] * x. It writes only these two coefficients, so a
// caller with a longer array must clear the rest itself.
bool Get1stPolyLSM(int16_t first, int16_t last, double* k, const int32_t* positions, const uint64_t* fv) {
  k[0] = k[1] = 0;
  FitRange r;
  if (!LsmRange(first, last, &r)) return false;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = r.from; i <= r.to; ++i) {
    const double x = positions[i], y = static_cast<double>(fv[i]);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double n = r.count();
  const double det = n * sxx - sx * sx;
  // The determinant vanishes when all positions are equal, which would leave the slope undefined.
  if (det == 0) return false;
  k[1] = (n * sxy - sx * sy) / det;
  k[0] = (sy - k[1] * sx) / n;
  return true;
}

bool Get2ndPolyLSM(int16_t first, int16_t last, double* k, const int32_t* positions, const uint64_t* fv) {
  k[0] = k[1] = k[2] = 0;
  FitRange r;
  if (!LsmRange(first, last, &r)) return false;
  double s[5] = {}, t[3] = {};  // s[j] = sum x^j, t[j] = sum x^j y
  for (int i = r.from; i <= r.to; ++i) {
    const double x = positions[i], y = static_cast<double>(fv[i]);
    double p = 1;
    // p runs through the powers of x starting at 1, so s[0] ends up as the sample count.
    for (int j = 0; j < 5; ++j, p *= x) {
      s[j] += p;
      if (j < 3) t[j] += p * y;
    }
  }
  const double m[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
  const double det = Det3(m);
  // Too few distinct positions for a parabola: a straight line is fitted instead, and the call can
  // still succeed with k[2] = 0.
  if (det == 0) {
    k[2] = 0;
    return Get1stPolyLSM(first, last, k, positions, fv);
  }
  for (int c = 0; c < 3; ++c) {
    // Cramer's rule: coefficient c is the determinant with column c replaced by the right-hand
    // side, divided by the full determinant.
    double mc[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) mc[i][j] = j == c ? t[i] : m[i][j];
    k[c] = Det3(mc) / det;
  }
  return true;
}

// Gauss-Jordan elimination on the input with the identity appended; once the left half is the
// identity, the right half is the inverse. The output is written only on success.
bool GetInvert4x4Matrix(const double (*in)[4], double (*out)[4]) {
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = in[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    // Taking the largest remaining entry of the column as pivot limits rounding error, and it
    // brings up a usable row when the diagonal entry is 0.
    int pivot = c;
    for (int i = c + 1; i < 4; ++i)
      if (std::fabs(static_cast<float>(a[i][c])) > std::fabs(static_cast<float>(a[pivot][c]))) pivot = i;
    if (a[pivot][c] == 0) return false;
    if (pivot != c)
      for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
    // Copied first, because the loop overwrites a[c][c] while the rest of the row still has to be
    // divided by it. The row factor below is copied for the same reason.
    const double d = a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] /= d;
    for (int i = 0; i < 4; ++i) {
      if (i == c) continue;
      const double f = a[i][c];
      for (int j = 0; j < 8; ++j) a[i][j] -= f * a[c][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = a[i][j + 4];
  return true;
}

// Cubic fit through the inverse of the 4 x 4 normal matrix. When that cannot be inverted the
// quadratic takes over, and it may in turn fall back to a line, so a true result does not promise
// a cubic.
bool Get3rdPolyLSM(int16_t first, int16_t last, double* k, const int32_t* positions, const uint64_t* fv) {
  k[0] = k[1] = k[2] = k[3] = 0;
  FitRange r;
  if (!LsmRange(first, last, &r)) return false;
  // A cubic needs the power sums up to x^6 and the mixed sums up to x^3 * y.
  double s[7] = {}, t[4] = {};
  for (int i = r.from; i <= r.to; ++i) {
    const double x = positions[i], y = static_cast<double>(fv[i]);
    double p = 1;
    for (int j = 0; j < 7; ++j, p *= x) {
      s[j] += p;
      if (j < 4) t[j] += p * y;
    }
  }
  double m[4][4], inv[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = s[i + j];
  if (!GetInvert4x4Matrix(m, inv)) {
    k[3] = 0;
    return Get2ndPolyLSM(first, last, k, positions, fv);
  }
  for (int i = 0; i < 4; ++i) {
    k[i] = 0;
    for (int j = 0; j < 4; ++j) k[i] += inv[i][j] * t[j];
  }
  return true;
}

// Fits a curve to the samples, walks it over the codes 0..511 to find its top and keeps the result
// between the codes at the two ends of the sample range.
int32_t EstimatePosition(int16_t order, int16_t first, int16_t last, int32_t r, uint16_t n, const int32_t* positions,
                         const uint64_t* fv) {
  // positions[r] is read only when the estimate falls back to it.
  double k[4] = {};
  if (order == 3) {
    if (first < 0 || last < 0 || !Get3rdPolyLSM(first, last, k, positions, fv)) return positions[r];
  } else if (order == 2) {
    // With a negative bound the range is built around the last sample whose code equals r: index 4
    // of 10 gives samples 3..5. If no sample matches, the range is 0..0, too short to fit.
    if (first < 0 || last < 0) {
      int j = -1;
      for (int i = 0; i < n && i < kFvFrameBuffer; ++i)
        if (positions[i] == r) j = i;
      last = static_cast<int16_t>(j + 1 < n ? j + 1 : n);
      first = static_cast<int16_t>(j - 1 > 0 ? j - 1 : 0);
      if (last - first + 1 < 2) return positions[r];
    }
    // A parabola that opens upwards has no maximum. k[2] = 0, the straight-line fallback, is
    // accepted, and its best code is then an end of the range.
    if (!Get2ndPolyLSM(first, last, k, positions, fv) || k[2] > 0) return positions[r];
  } else {
    return positions[r];
  }
  const int fi = first > kFvFrameBuffer - 1 ? kFvFrameBuffer - 1 : first;
  const int li = last > kFvFrameBuffer - 1 ? kFvFrameBuffer - 1 : last;
  // The scan may have run in either direction, so the end codes are put in order first.
  const int32_t lo = std::min(positions[fi], positions[li]), hi = std::max(positions[fi], positions[li]);
  int32_t best = -1;
  double best_v = 0, prev = 0;
  bool have_prev = false, risen = false;
  // Every code is tried inside the sampled range, every third outside it. For 100..140 the walk
  // goes 0, 3, ... 99, 102, 103, ... 141, 144.
  for (int32_t c = 0; c < 512; c += (c >= lo && c <= hi) ? 1 : 3) {
    const double v = Poly(k, order, c);
    if (order == 2) {
      // A tie goes to the higher code.
      if (best < 0 || v >= best_v) {
        best = c;
        best_v = v;
      }
    } else {
      // A cubic can rise again without limit, so the walk stops at the first drop after a rise.
      // The code kept is the one where the drop shows, one step past the top.
      if (have_prev && risen && v < prev) {
        best = c;
        break;
      }
      if (have_prev && v > prev) risen = true;
      prev = v;
      have_prev = true;
    }
  }
  // Only a cubic without a drop after a rise gets here with no result.
  if (best < 0) return positions[r];
  return std::clamp(best, lo, hi);
}

int32_t GetCafMvExpoPosition(int cam, const _MovingLensCompParam* p) {
  bool fixed = false;
  const int32_t code = afshared::CafMvExpoPosition(*p, RearCafMvTiming(cam, *p), &fixed);
  // A code the shared calculation marks as fixed is final and skips the slow-motion test below.
  if (fixed) return code;
  const uint32_t mode = ShootingMode(cam);
  const bool qc = !IsWrn(cam);
  const bool slow_motion =
      get_g_apex_data(cam).fps == 240 || (qc && (mode == 13 || mode == 20)) || (!qc && mode == 126);
  // In slow motion the current lens code replaces the calculated one.
  return slow_motion ? CurrentLens(cam) : code;
}

// Timing of the frame for the AF window rows: AP window 0 on Wrn, window 1 on QC.
void GetMovingLensCompansateParam(_AfLibVariable* e, _MovingLensCompParam* p) {
  if (!e || !p) return;
  const int cam = Cam(e->cam_id);
  const _ApexData apex = get_g_apex_data(cam);
  const uint16_t* w = e->ap_roi_data.window[IsWrn(cam) ? 0 : 1];
  p->win_start_row = w[1];
  p->win_end_row = p->move_row = w[3];
  // The earlier code comes from the lens history, while the middle and latest codes are both the
  // current position.
  p->earlier_code = get_g_lens_position(cam, 1);
  p->middle_code = p->latest_code = CurrentLens(cam);
  p->exposure_time_us = apex.exposure_time_us;
  p->frame_duration_us = static_cast<int32_t>(apex.frame_duration_us);
  p->line_time_ms = cam == 0 ? 0.002756 : 0.01003;
}

uint16_t GetMovingStepWidth(uint16_t a, uint16_t b) { return afshared::MovingStepWidth(a, b); }

// Thin-lens extension f * f / (d - f), both arguments in the same unit: f = 5 and d = 505 give 25
// / 500 = 0.05. The distance must differ from the focal length, or the divisor is 0.
float ConvertObjectDistanceToLensMovement(float distance, float focal_length) {
  return focal_length * focal_length / (distance - focal_length);
}

// Converts a wide-camera code to a tele code by way of the object distance: code to lens extension
// by linear interpolation, extension to distance, distance to tele code. At wide.fitting[1] the
// distance is 0.94 and the result tele.fitting[1]; at wide.fitting[0] it is near_m and the result
// tele.fitting[0].
int32_t GetSubCameraLensPosition(int cam, int32_t wide_code) {
  const float near_m = get_g_cal_data(Cam(cam)).add_50 > 511 ? 0.4f : 0.5f;
  const _CalData wide = get_g_cal_data(0), tele = get_g_cal_data(1);
  const float far_ext = 3.1200514e-5f;
  const float near_ext = 2.916e-5f / (near_m - 0.0054f);
  // Equal calibration codes give no slope: the code maps to the far point.
  const int64_t span = static_cast<int64_t>(wide.fitting[0]) - wide.fitting[1];
  const float e = span == 0 ? far_ext
                            : far_ext + (near_ext - far_ext) *
                                            static_cast<float>(static_cast<int64_t>(wide_code) - wide.fitting[1]) /
                                            static_cast<float>(span);
  // The lens equation solved for distance; 2.916e-5 is 0.0054 squared.
  float d = 2.916e-5f / e + 0.0054f;
  // Codes beyond the infinity point give a negative extension and so a negative distance, which is
  // treated as far away too.
  if (!(d < 10.0f) || d < 0.0f) d = 10.0f;  // also an infinite distance
  else if (d < 0.1f) d = 0.1f;
  const double dd = d, nm = near_m;
  const double code = (nm - 0.0059) * (static_cast<double>(tele.fitting[0]) - tele.fitting[1]) * (0.94 - dd) /
                          (dd - 0.0059) / (0.94 - nm) +
                      tele.fitting[1];
  return std::clamp(RoundHalfAway(code), 0, 511);
}

// Mode 1 takes value as the target and mode 2 adds it to the current code; other modes go to code
// 10. The 64-bit sum cannot wrap. From code 500 an offset of 50 gives 550 and is held at 511,
// while an offset of 150 exceeds 600 and gives 0.
int32_t SetWobblingInitialPosition(int cam, uint8_t mode, uint32_t value) {
  const int32_t cur = CurrentLens(cam);
  int64_t target = 10;
  if (mode == 1 || mode == 2) {
    target = mode == 1 ? static_cast<int64_t>(value) : cur + static_cast<int64_t>(value);
    if (target < 10) target = 10;
    else if (target > 600) target = 0;
    else if (target > 511) target = 511;
  }
  // No lens command is issued when the lens is already at the target.
  if (target != cur) set_g_lens_position(cam, static_cast<int>(target), __LINE__);
  return static_cast<int32_t>(target);
}

bool CheckAbruptExposeChange(int cam, uint16_t a, uint16_t b) {
  const int c = Cam(cam);
  const int32_t prev = g_prev_exposure_time[c];
  const int32_t now = get_g_apex_data(c).exposure_time_us;
  // Stored before the early return, so the next call compares with this one even if a and b ruled
  // out a result here.
  g_prev_exposure_time[c] = now;
  if (a == 0 || a == b) return false;
  // A change of 5 percent or more either way counts: after 10000 us, 9500 and below or 10500 and
  // above.
  return now <= 0.95 * prev || now >= 1.05 * prev;
}

void Get1stFitting(int cam, uint8_t points, int32_t* codes) {
  if (points == 0) {
    AF_LOG("[cam_id_%d][VRL_AF_META] %s (line %d) : calpoint is zero!\n", cam, "Get1stFitting", __LINE__);
    return;
  }
  // Large enough for the highest point count a uint8_t can hold.
  double x[256], y[256];
  for (int i = 0; i < points; ++i) {
    x[i] = i < 2 ? codes[i] : 0.0;
    // Reciprocal distances: 2.5 and 2.0 belong to 0.4 and 0.5, the near distances
    // GetSubCameraLensPosition picks by the same test.
    y[i] = i == 0 ? (get_g_cal_data(Cam(cam)).add_50 > 511 ? 2.5 : 2.0) : i == 1 ? 1.0 / 0.94 : 0.0;
  }
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < points; ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  const double n = points;
  const double det = n * sxx - sx * sx;
  // Equal codes (or a single point) give no line: the codes stay as given.
  if (det == 0) return;
  const double b = (n * sxy - sx * sy) / det;
  // The codes are recalculated by dividing by the slope, so a flat line leaves them unchanged.
  if (b == 0) return;
  const double a = (sy - b * sx) / n;
  for (int i = 0; i < points; ++i) codes[i] = RoundHalfAway((y[i] - a) / b);
}

uint32_t MakeEven(uint32_t v) { return afshared::ClearBit0(v); }

void SetROIwithShiftCalwithoutOIS(int cam, uint16_t* start_x, uint16_t* start_y, uint16_t* end_x, uint16_t* end_y) {
  const _CalData cal = get_g_cal_data(Cam(cam));
  const int32_t ox = RoundHalfAway(cal.shift_cal[0]), oy = RoundHalfAway(cal.shift_cal[1]);
  float hx = 0, hy = 0, fx = 0;
  if (!(ox == 0 && oy == 0) && ox >= -167 && ox <= 167 && oy >= -302 && oy <= 32) {
    hx = static_cast<float>(ox);
    hy = static_cast<float>(oy);
    // Works out to half the offset, capped at 39.9. Doubled and taken off below, it cancels x
    // offsets up to 79 and shortens larger ones by 79.8, so 100 leaves about 20.
    fx = std::abs(ox) > 79 ? 39.9f : static_cast<float>(std::abs(ox)) / 114.0f * 0.5f * 114.0f;
  }
  const int32_t ay = oy < -90 ? -90 - oy : oy + 90;
  const float fy = ay > 79 ? 39.9f : static_cast<float>(ay) / 114.0f * 0.5f * 114.0f;
  const float sx = hx > 0 ? hx - 2 * fx : hx + 2 * fx;
  const float sy = hy > 0 ? hy - 2 * fy : hy + 2 * fy;
  const int32_t dx = std::clamp(afshared::SaturateToInt<int32_t>(sx), -88, 88);
  // The limit keeps dy negative, so subtracting it always moves the window down, by 46 to 223
  // rows. A rejected calibration gives exactly 46.
  const int32_t dy = std::clamp(afshared::SaturateToInt<int32_t>(sy), -223, -46);
  if (!g_af_ref_table[1] || !CropWidthPtr(1) || !CropHeightPtr(1)) return;
  auto to_u16 = [](int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); };
  if (cam == 1) {
    // A shift larger than the coordinate stops at 0 instead of going negative.
    for (uint16_t* x : {start_x, end_x}) *x = dx > *x ? 0 : to_u16(*x - dx);
    for (uint16_t* y : {start_y, end_y}) *y = to_u16(*y - dy);
  }
  const uint32_t w = CropWidth(1), h = CropHeight(1);
  // The limit to camera 1's crop size applies to every cam value, although only camera 1 is
  // shifted.
  if (*end_x > w) *end_x = static_cast<uint16_t>(w);
  if (*end_y > h) *end_y = static_cast<uint16_t>(h);
}

void SetSubCamAfUsingMainCamPos(int cam) {
  if (!g_af_ref_table[0] || !AfStatusPtr(0) || !PeerLensHintPtr(0)) return;
  const int16_t hint = static_cast<int16_t>(*PeerLensHintPtr(0));
  const bool wrn = IsWrn(cam);
  const int16_t code = wrn ? static_cast<int16_t>(hint / 2) : hint;
  if (hint != g_sub_cam_last_hint) set_g_lens_position(cam, code, __LINE__);
  g_sub_cam_last_hint = code;
  // The status is copied on every call that gets this far, whether or not the lens was moved.
  UpdateAfStatus(cam, *AfStatusPtr(0));
}

void ShiftMainCamRoiOnLiveBokehMode(int*, int*, int*, int*) {}

void InitKalmanFilter(int cam, int32_t mode) {
  afshared::InitKalmanBank(g_common_variable[Cam(cam)].kalman, mode == 9 || mode == 10);
}

double UpdateKalmanFilter(int cam, int16_t index, double measurement) {
  // The bank has 11 filters; another index has no filter to update.
  if (index < 0 || index >= kAfKalmanFilters) return measurement;
  _AfKalmanFilter& f = g_common_variable[Cam(cam)].kalman[index];
  // Scalar filter step: the variance grows by q, and the gain is its share of the total with r.
  // With p = 1, q = 0, r = 1 the gain is 0.5, so an estimate of 10 and a measurement of 20 give
  // 15.
  const double p = f.p + f.q;
  const double s = p + f.r;
  // A total variance near 0 would make the division meaningless; gain 1 takes the measurement as
  // it is and restarts the variance at 1.
  if (s >= -1e-9 && s <= 1e-9) {
    f.k = 1;
    f.p = 1;
  } else {
    f.k = p / s;
    f.p = (1 - f.k) * p;
  }
  f.x = f.x + f.k * (measurement - f.x);
  return f.x;
}

int IsNotDarkness() { return 0; }
