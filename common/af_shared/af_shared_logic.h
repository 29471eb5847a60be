// Layout-free AF logic used by the rear library and, on its own layouts, by
// the front library. `Host` supplies the host's values for one camera.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "af_shared_types.h"

namespace afshared {

// The EXIF face record: count and box of a face, all zero when none is held.
template <typename Face>
inline void PutFaceBox(uint16_t (&out)[5], bool present, const Face& f) {
  if (!present) {
    for (uint16_t& v : out) v = 0;
    return;
  }
  out[0] = static_cast<uint16_t>(f.count);
  out[1] = static_cast<uint16_t>(f.left);
  out[2] = static_cast<uint16_t>(f.top);
  out[3] = static_cast<uint16_t>(f.right);
  out[4] = static_cast<uint16_t>(f.bottom);
}

// Saturating float-to-integer conversion; NaN gives 0.
template <class I>
I SaturateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  if (v <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  return static_cast<I>(v);
}

inline uint8_t BvLevel(int32_t bv) {
  if (bv < -700) return 3;
  if (bv < 0) return 2;
  if (bv < 1000) return 1;
  return 0;
}

// Exposure record from the five APEX values (1/256 EV) and the frame duration.
inline _ApexData MakeApex(int16_t av, int16_t tv, int16_t sv, int16_t bv, int16_t ev, uint32_t duration_us) {
  _ApexData a{};
  a.av = av;
  a.tv = tv;
  a.sv = sv;
  a.bv = bv;
  a.ev = ev;
  a.bv_level = BvLevel(bv);
  // A zero frame duration gives fps 0, which the frame limits map to their defaults.
  a.fps = duration_us == 0 ? 0 : static_cast<int32_t>((2000000u / duration_us + 1) / 2);
  a.frame_duration_us = duration_us;
  a.exposure_time_us = SaturateToInt<int32_t>(1000000.0 / std::exp2(tv / 256.0));
  a.gain = static_cast<float>(std::exp2(sv / 256.0 - 4.0));
  return a;
}

// Four-entry histories of gain and exposure factor; the normaliser is the
// product `delay` frames back (entry 3 is the newest).
struct FvNormaliserHistory {
  float gain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float exposure_ms[4] = {33.0f, 33.0f, 33.0f, 33.0f};
};

inline float StepFvNormaliser(FvNormaliserHistory& h, float gain, float exposure_ms, int index) {
  for (int i = 0; i < 3; ++i) {
    h.gain[i] = h.gain[i + 1];
    h.exposure_ms[i] = h.exposure_ms[i + 1];
  }
  h.gain[3] = gain;
  h.exposure_ms[3] = exposure_ms;
  float v = h.gain[index] * h.exposure_ms[index];
  return v == 0.0f ? 1.0f : v;
}

// ---- host services: the rules, with the host's values passed in ------------

// PD statistics validity: none while the cooked calibration marks factory AF
// or has no usable PAF calibration, else the host's word.
inline uint16_t PafStatsValidity(uint8_t factory_flag, uint8_t paf_cal_valid, uint16_t host_validity) {
  return factory_flag == 1 || paf_cal_valid == 0 ? 0 : host_validity;
}

// Factory-build flag of the platform (0 Wrn, 1 QC); other chip types have none.
inline uint32_t FactoryBinaryFor(uint32_t chip, uint32_t wrn_flag, uint32_t qc_flag) {
  return chip == 1 ? qc_flag : chip == 0 ? wrn_flag : 0;
}

// Lumora depth mode: shooting mode 21 on QC, 124 on Wrn.
inline int LumoraModeFor(uint32_t chip, uint32_t shooting_mode) {
  return (chip == 1 && shooting_mode == 21) || (chip == 0 && shooting_mode == 124) ? 1 : 0;
}

// Flash in use for AF, from the platform's flash word.
inline int FlashStatusFor(uint32_t chip, uint32_t qc_flash, uint32_t wrn_flash) {
  if (chip == 1) return qc_flash ? 1 : 0;
  if (chip == 0) return wrn_flash ? 1 : 0;
  return 0;
}

// FV normalisation divisor of a frame: gain x exposure (ms on QC, 1 on other
// chips), three frames back on QC, one frame back otherwise.
inline float FvNormaliserFor(FvNormaliserHistory& h, uint32_t chip, const _ApexData& apex) {
  const float gain = static_cast<float>(std::exp2(apex.sv / 256.0 - 4.0));
  const float exposure_ms = chip == 0 ? 1.0f : apex.exposure_time_us / 1000.0f;
  return StepFvNormaliser(h, gain, exposure_ms, chip == 1 ? 0 : 2);
}

// Lens to the calibration's far code, used only within 82..250: doubled on
// Wrn (chip 0), as is on QC (chip 1), nothing on other chips. `L` supplies
// FarCode(), Chip(), WrnMove(code), QcMove(code), SetLensPosition(code) and
// FarError(far) for one library's tables.
template <class L>
void MoveToDefaultPosition(const L& l) {
  const uint32_t far_code = l.FarCode();
  if (far_code < 82 || far_code > 250) {
    l.FarError(far_code);
    return;
  }
  switch (l.Chip()) {
    case 0:
      l.WrnMove(static_cast<int>(far_code * 2));
      l.SetLensPosition(static_cast<uint16_t>(far_code * 2));
      break;
    case 1:
      l.QcMove(static_cast<int>(far_code));
      l.SetLensPosition(static_cast<uint16_t>(far_code));
      break;
    default: break;
  }
}

// Manual lens move: the code goes to the platform's slot as given (Wrn chip
// 0, QC chip 1), then `lens_position` takes it. Another chip type moves
// nothing; `position_on_other_chips` says whether it still writes the position.
// `L` supplies Chip(), WrnMove(code), QcMove(code) and SetLensPosition(code).
template <class L>
void ManualMove(const L& l, int code, bool position_on_other_chips) {
  switch (l.Chip()) {
    case 0: l.WrnMove(code); break;
    case 1: l.QcMove(code); break;
    default:
      if (!position_on_other_chips) return;
      break;
  }
  l.SetLensPosition(static_cast<uint16_t>(code));
}

// Gyro reliability from the three stored rate magnitudes: 2 (unreliable) when
// every axis truncates to the host's no-sample value 1234 or all are 0.0, 1
// when no axis exceeds 3.0, else 2.
inline uint8_t GyroReliability(const float (&g)[3]) {
  if (SaturateToInt<int32_t>(g[0]) == 1234 && SaturateToInt<int32_t>(g[1]) == 1234 &&
      SaturateToInt<int32_t>(g[2]) == 1234)
    return 2;
  if (g[0] == 0.0f && g[1] == 0.0f && g[2] == 0.0f) return 2;
  return g[0] <= 3.0f && g[1] <= 3.0f && g[2] <= 3.0f ? 1 : 2;
}

// Aperture state: only 15, 24, 150 and 240 count; a counted value that
// differs from `last` replaces it and answers true.
inline bool ApertureStateChanged(uint16_t value, uint16_t& last) {
  if (value != 15 && value != 24 && value != 150 && value != 240) return false;
  if (value == last) return false;
  last = value;
  return true;
}

// Kalman bank start values: Q 0.001, R 0.15 for tracking AF and 0.002
// otherwise, estimate 0, covariance and gain 1.
template <class Filter, int N>
void InitKalmanBank(Filter (&bank)[N], bool tracking) {
  const double r = tracking ? 0.15 : 0.002;
  for (Filter& f : bank) f = {0.001, r, 0.0, 1.0, 1.0};
}

// Contrast-only mode when no phase statistics can be used; binning for crops
// of at most 2016 pixels across (the binned sensor outputs).
inline void ContrastOnlyModeFlags(uint16_t pd_validity, uint32_t crop_width, uint8_t& contrast_only,
                                  uint8_t& binning) {
  contrast_only = pd_validity == 0 ? 1 : 0;
  binning = crop_width != 0 && crop_width <= 2016 ? 1 : 0;
}

// 1 (moved) when any of the newest n+1 gyro states (at most 10) is 1, else 2.
inline int GyroStable(const uint32_t (&buffer)[10], int n) {
  int count = n == -1 ? 0 : (n < -1 ? 1 : (n + 1 > 10 ? 10 : n + 1));
  for (int i = 0; i < count; ++i)
    if (buffer[i] == 1) return 1;
  return 2;
}

// ---- thin-lens model of the lens position ----------------------------------

// Lens extension (metres) at a lens code, linear between two calibration
// points (code, extension). Equal codes span nothing: the code then maps to
// the first (far) point.
inline float LensExtensionAt(int code, int far_code, float far_ext, int ref_code, float ref_ext) {
  // Code differences in 64 bits: any int code is accepted.
  const int64_t span = static_cast<int64_t>(ref_code) - far_code;
  if (span == 0) return far_ext;
  const int64_t from_far = static_cast<int64_t>(code) - far_code;
  return far_ext + (ref_ext - far_ext) * static_cast<float>(from_far) / static_cast<float>(span);
}

// Object distance (metres) focused at an extension, limited to 0.1..10 m.
inline float ObjectDistanceFromExtension(float extension, double focal_sq, double focal) {
  const float d = static_cast<float>(focal_sq / extension + focal);
  if (std::isnan(d) || d >= 10.0f || d < 0.0f) return 10.0f;
  if (d < 0.1f) return 0.1f;
  return d;
}

// Lens code of the peer camera focusing at distance d, from the peer's two
// fitting codes (first at distance m, second at 0.94 m) and its focal length.
inline int PeerCodeAtDistance(double d, double m, double focal, int32_t first_fit, int32_t second_fit) {
  const double ratio = ((0.94 - d) / (d - focal)) / ((0.94 - m) / (m - focal));
  const double t = second_fit + (static_cast<double>(first_fit) - second_fit) * ratio;
  const double r = std::round(t);  // half away from zero
  if (!(r > 0.0)) return 0;
  return r > 511.0 ? 511 : static_cast<int>(r);
}

// ---- debug entry ---------------------------------------------------------------

// FV (or window) + (reliability + 4096 x stage) x 2^32 + goal x 2^48, modulo 2^64.
inline uint64_t PackDebugWord(uint64_t value, int32_t reliability, uint8_t stage, int32_t goal) {
  const int64_t rel = reliability > 4095 ? 4095 : reliability;
  const uint64_t mid = static_cast<uint64_t>(rel) + 4096u * static_cast<uint64_t>(stage);
  return value + (mid << 32) + (static_cast<uint64_t>(static_cast<uint16_t>(goal)) << 48);
}

// A gyro value x 1000, truncated toward zero, low 16 bits.
inline int16_t GyroDebugWord(float v) {
  return static_cast<int16_t>(static_cast<uint16_t>(SaturateToInt<int32_t>(v * 1000.0f)));
}

inline constexpr int kDebugRingEntries = 10;
// Bytes of an entry the ring carries into the block: first word, gyro words, packed word.
inline constexpr size_t kDebugRingBytes = 16;

// Debug entry of one AF step: lens code (12 bits) and face count (4 bits),
// the gyro rates x 1000 and the packed value.
inline _AfDebugInfo MakeDebugEntry(int16_t lens, uint8_t faces, const float (&gyro)[3], uint64_t value,
                                   int32_t reliability, uint8_t stage, int32_t goal) {
  _AfDebugInfo d{};
  d.lens_and_faces = static_cast<uint16_t>((static_cast<uint16_t>(lens) & 0x0fffu) | ((faces & 0x0fu) << 12));
  for (int i = 0; i < 3; ++i) d.gyro[i] = GyroDebugWord(gyro[i]);
  d.packed = PackDebugWord(value, reliability, stage, goal);
  return d;
}

// Ring write at the tail, which then moves on to the oldest entry.
inline void PushDebugEntry(_AfDebugInfo (&ring)[kDebugRingEntries], int32_t& tail, const _AfDebugInfo& e) {
  ring[tail] = e;
  tail = (tail + 1) % kDebugRingEntries;
}

// Block entry `count` with Tv and Sv while the block has room; returns the new count.
inline uint16_t AppendDebugEntry(_AfDebugInfo (&block)[kExifDebugEntries], uint16_t count, _AfDebugInfo e,
                                 int32_t tv, int32_t sv) {
  if (count >= kExifDebugEntries) return count;
  e.tv = static_cast<uint16_t>(tv);
  e.sv = static_cast<uint16_t>(sv);
  block[count] = e;
  return static_cast<uint16_t>(count + 1);
}

// The ring, oldest first, into block entries 0..9 and the rest cleared (Tv and
// Sv stay); returns the block's count, 10.
inline uint16_t RingToBlock(const _AfDebugInfo (&ring)[kDebugRingEntries], int32_t tail,
                            _AfDebugInfo (&block)[kExifDebugEntries]) {
  for (int i = 0; i < kDebugRingEntries; ++i)
    std::memcpy(&block[i], &ring[(tail + i) % kDebugRingEntries], kDebugRingBytes);
  for (int i = kDebugRingEntries; i < kExifDebugEntries; ++i) std::memset(&block[i], 0, kDebugRingBytes);
  return kDebugRingEntries;
}

// ---- focus-value curve helpers -------------------------------------------
// The record types are template parameters so that each library passes its own
// `_PeakInfo` / `_MovingLensCompParam` layout.

// Three-point equiangular (V-line) peak estimate over samples n-2, n-1, n.
// Returns false on a frame-count error (n < 2 or n >= size), with (-4, 1).
template <class Peak>
bool EstimatePeakEquiangular(const int32_t* pos, const uint64_t* fv, int32_t size, uint16_t n, Peak* out) {
  out->fv = 1;
  if (n < 2 || n >= size) {
    out->position = -4;
    return false;
  }
  const int64_t a = static_cast<int64_t>(fv[n - 2]);
  const int64_t b = static_cast<int64_t>(fv[n - 1]);
  const int64_t c = static_cast<int64_t>(fv[n]);
  if (a > b) {
    out->position = b < c ? -2 : -1;
    return true;
  }
  if (b <= c) {
    out->position = 0;
    return true;
  }
  // Peak bracketed: order the outer points by code.
  int64_t xl = pos[n - 2], xr = pos[n];
  double yl = static_cast<double>(a), yr = static_cast<double>(c);
  if (pos[n - 2] > pos[n - 1]) {
    xl = pos[n];
    yl = static_cast<double>(c);
    xr = pos[n - 2];
    yr = static_cast<double>(a);
  }
  const int64_t xm = pos[n - 1];
  const double ym = static_cast<double>(b);
  if (xl == xm || xm == xr) {
    out->position = 0;
    return true;
  }
  const double sl = (ym - yl) / static_cast<double>(xm - xl);
  const double sr = (yr - ym) / static_cast<double>(xr - xm);
  int64_t x;
  double peak;
  // One of the slopes is non-zero because b > c; the steeper one divides.
  if (std::fabs(sl) >= std::fabs(sr)) {
    x = (xr + SaturateToInt<int32_t>(static_cast<double>(xl) - (yl - yr) / sl)) / 2;
    peak = sl * static_cast<double>(x - xl) + yl;
  } else {
    x = (xr + SaturateToInt<int32_t>(static_cast<double>(xl) + (yl - yr) / sr)) / 2;
    peak = yl - sr * static_cast<double>(x - xl);
  }
  out->position = static_cast<int32_t>(x);  // the mean of two int32 values
  out->fv = static_cast<uint64_t>(SaturateToInt<int64_t>(peak));
  return true;
}

// Consecutive rising (falling) pairs walking back from `last`; 1 for windows
// shorter than three samples.
inline int FvIncreaseCount(const uint64_t* fv, uint8_t first, uint8_t last) {
  if (last - first < 2) return 1;
  int count = 0;
  for (int i = last; i > first && fv[i - 1] < fv[i]; --i) ++count;
  return count;
}
inline int FvDecreaseCount(const uint64_t* fv, uint8_t first, uint8_t last) {
  if (last - first < 2) return 1;
  int count = 0;
  for (int i = last; i > first && fv[i - 1] > fv[i]; --i) ++count;
  return count;
}

// True when the FV at max(first, 0) is above the FV at `last` (last >= 4).
inline bool FvDecreases(const uint64_t* fv, int16_t first, uint16_t last) {
  const int f = first < 0 ? 0 : first;
  if (static_cast<int16_t>(last) < 4 || static_cast<int>(last) - f < 1) return false;
  return fv[f] > fv[last];
}

// 1: every two-step window from max(first, 0) to the end decreases; 2: none
// does; 0: mixed or too few samples.
inline int FvContinuousTrend(const uint64_t* fv, int16_t first, int16_t last) {
  const int s = first < 0 ? 0 : first;
  if (last < 3 || last <= s || last - s < 2) return 0;
  int decreasing = 0, windows = 0;
  for (int i = s; i <= last - 2; ++i) {
    ++windows;
    if (FvDecreases(fv, static_cast<int16_t>(i), static_cast<uint16_t>(i + 2))) ++decreasing;
  }
  if (decreasing == 0) return 2;
  return decreasing == windows ? 1 : 0;
}

inline uint8_t NextScanDirection(uint8_t direction) { return direction == 1 ? 2 : 1; }

// The current code moved by `step` toward table[0] (direction 2) or
// table[size - 1] (direction 1), held at that end; -1 for another direction
// or a result below 1, else at most 511.
inline int32_t StepLensPosition(const int32_t* table, int64_t step, uint8_t direction, uint16_t size, int32_t cur) {
  if (size == 0) return -1;
  int64_t next;
  if (direction == 1) {
    next = cur + step;
    if (next > table[size - 1]) next = table[size - 1];
  } else if (direction == 2) {
    next = cur - step;
    if (next < table[0]) next = table[0];
  } else {
    return -1;
  }
  if (next < 1) return -1;
  return static_cast<int32_t>(next > 511 ? 511 : next);
}

// A locus entry as the next lens code: -1 outside 1..511.
inline int32_t LocusCodeOrNone(int32_t code) { return code < 1 || code > 511 ? -1 : code; }

// Next lens code of a sweep over `table` (size entries), or -1. `slot` is the
// locus slot of `cur` (used for step 0 only); `bv` the scene brightness.
inline int32_t NextLensPosition(const int32_t* table, int32_t step, uint8_t direction, uint16_t size, int32_t cur,
                                int32_t bv, int32_t slot) {
  if (size == 0) return -1;
  const int top = size - 1;
  if (step == 0) {
    const int k = slot;
    if (k < 0) return -1;
    int j;
    if (direction == 1) {
      if (k >= top) {
        j = top;
      } else {
        j = table[k + 1] == table[k] ? k + 2 : k + 1;
        if (bv < -700) j = j + 1 < 46 ? j + 1 : 46;
        if (j > top) j = top;
      }
    } else if (direction == 2) {
      if (k < 1) return -1;
      j = table[k - 1] == table[k] ? k - 2 : k - 1;
      if (bv < -700 && --j < 0) return -1;
      if (j < 1) return -1;
    } else {
      j = k;
    }
    return LocusCodeOrNone(table[j]);
  }
  const int32_t s = step == -1 ? (cur > 400 ? 15 : cur > 300 ? 10 : cur > 200 ? 7 : 5) : step;
  return StepLensPosition(table, s, direction, size, cur);
}

// Line time, lens-move delay and frame duration of one frame.
struct CafMvTiming {
  double line_time_ms;
  double move_delay_ms;
  double frame_duration_us;
};

// Lens code the AF window rows saw, averaged over their exposure, while the
// lens moved during the frame. `fixed` is set when the result comes from the
// equal-codes or zero-window shortcuts (they take precedence over overrides).
template <class Param>
int32_t CafMvExpoPosition(const Param& p, const CafMvTiming& t, bool* fixed) {
  *fixed = false;
  if (p.earlier_code == p.middle_code && p.middle_code == p.latest_code) {
    *fixed = true;
    return p.earlier_code;
  }
  const double e = p.exposure_time_us / 1000.0;
  const double tr = e >= 33.332 ? t.line_time_ms : p.line_time_ms;
  const double t0 = tr * p.win_start_row, t1 = tr * p.win_end_row;
  const double s = t0 - e;
  const double mend = t.move_delay_ms + 4.5 + t.line_time_ms * p.move_row;
  const double mstart = mend - t.frame_duration_us / 1000.0;
  const int32_t old_code = p.earlier_code == 0 ? p.middle_code : p.earlier_code;
  int32_t a, b;
  double x;
  if (mstart < s) {
    if (mend < s) return p.latest_code;
    if (mend >= t1) return p.middle_code;
    a = p.middle_code;
    b = p.latest_code;
    x = mend;
  } else {
    if (t1 < mstart) return old_code;
    if (t1 >= mend) return p.middle_code;
    a = old_code;
    b = p.middle_code;
    x = mstart;
  }
  const double r = t1 - t0;
  if (r == 0.0) {
    *fixed = true;
    return b;
  }
  double wa;
  if (e <= r) {
    if (x < t0) {
      wa = (x - s) * (x - s) / (2 * r);
    } else if (x < t1 - e) {
      const double q = x == s ? 0.0 : (x - t0) / (x - s);
      wa = x == s ? 0.0 : (x - s) * (x - s) / (2 * r) * (1 - q * q);
    } else {
      wa = e - (t1 - x) * (t1 - x) / (2 * r);
    }
  } else {
    if (x < t1 - e) wa = (x - s) * (x - s) / (2 * r);
    else if (x >= t0) wa = e - (t1 - x) * (t1 - x) / (2 * r);
    else wa = x - s - r / 2;
  }
  if (e == 0.0) return b;
  const double wb = e - wa;
  return SaturateToInt<int32_t>(std::round((wa * a + wb * b) / e));
}

// Step width of a gradual move between two codes.
inline uint16_t MovingStepWidth(uint16_t a, uint16_t b) {
  const int d = a > b ? a - b : b - a;
  if (d > 150) return 40;
  if (d > 100) return 32;
  if (d > 60) return 22;
  if (d > 40) return 16;
  if (d > 20) return 12;
  if (d > 10) return 6;
  if (d >= 7) return 4;
  return 2;
}

// A code at most `step` codes from `lens` towards `goal`.
inline int32_t CodeTowards(int32_t lens, int32_t goal, int32_t step) {
  const int32_t d = goal - lens;
  if (d > step) return lens + step;
  if (d < -step) return lens - step;
  return goal;
}

// Strong-PD preview move while the gyro settles: the code the lens goes to
// for a goal of the given reliability, or -1 for no move. A lens within 20
// codes of the goal, a reliability below 900 or a Bv below -999 stays; the
// lens never goes below far - 50 and moves at most `step` codes per frame.
inline int32_t StrongPdPreviewTarget(int32_t lens, int32_t goal, int32_t reliability, int32_t bv, int32_t far_code,
                                     int32_t step) {
  const int32_t d = goal > lens ? goal - lens : lens - goal;
  if (d < 21 || reliability < 900 || bv < -999) return -1;
  const int32_t floor = far_code - 50;
  if (goal < floor) return floor;
  return CodeTowards(lens, goal, step);
}

inline uint32_t ClearBit0(uint32_t v) { return v & ~1u; }

// ---- contrast search -------------------------------------------------------

// Sum that stops at the largest value instead of wrapping.
inline uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  const uint64_t s = a + b;
  return s < a ? std::numeric_limits<uint64_t>::max() : s;
}

// Index into the per-frame arrays of a scan (0..size-1).
inline int FrameSlot(int32_t n, int size) { return n < 0 ? 0 : (n >= size ? size - 1 : n); }

// ROI type by precedence: tracking, then touch (AF modes 2, 6, 7), then face.
inline _RoiType RoiTypeFor(uint32_t tracking_flag, int32_t af_mode, bool face_valid) {
  if (tracking_flag == 1) return ROI_TYPE_TRACKING;
  if (af_mode == 2 || af_mode == 6 || af_mode == 7) return ROI_TYPE_TOUCH;
  if (face_valid) return ROI_TYPE_FACE;
  return ROI_TYPE_NORMAL;
}

// Sub-window peak update of a contrast record: an eligible estimate at least
// as strong as the sweep's sub maximum becomes the sub peak; a current sub FV
// above a stored sub peak clears it.
template <class Contrast>
void UpdateSubFvPeak(Contrast& c, bool eligible) {
  if (eligible && c.sub_peak_estimate.position >= 1 && c.sub_peak_estimate.fv >= c.sub_max_fv) {
    c.sub_peak_position = c.sub_peak_estimate.position;
    c.sub_peak_fv = c.sub_peak_estimate.fv;
  }
  if (c.sub_peak_fv != 0 && c.curr_fv_sub > c.sub_peak_fv) {
    c.sub_peak_position = 0;
    c.sub_peak_fv = 0;
  }
}

// Per-AF flags and counters cleared when an AF ends; the AE-change words only
// on completion.
template <class Rec>
void ResetAfFinishFields(Rec& r, bool completed) {
  r.g_preview_gyro_moving_count = 0;
  r.g_first_pcaf_after_booting = 0;
  r.flag_movie_af = 0;
  if (completed) {
    r.ae_change_restart_cnt = 0;
    r.af_start_snapshot[3] = 0;
  }
}

// Clears the scene-change monitoring of a record (count, scene state where the
// layout has one, the five-entry histories) and the final statistics of the
// last AF; a gain row of the history, where there is one, stays.
template <class Rec>
void ClearSceneHistory(Rec& r) {
  r.scene_change_cnt = 0;
  if constexpr (requires { r.scene_state; }) r.scene_state = 0;
  auto& b = r.scene_change_buffer;
  for (int i = 0; i < 5; ++i) {
    b.bv[i] = b.pd_goal[i] = b.pd_reliability[i] = 0;
    b.fv_main[i] = b.fv_sub[i] = 0;
  }
  r.final_bv = r.final_pd_goal = r.final_pd_reliability = 0;
  r.final_fv_main = r.final_fv_sub = 0;
}

// Final statistics of a search: BV, the FVs of the frame index, PD goal and reliability.
template <class Rec, class Goal>
void SaveFinalStats(Rec& r, int32_t bv, const Goal& goal, int frames) {
  const int i = FrameSlot(r.total_frame_cnt, frames);
  r.final_bv = bv;
  r.final_fv_main = r.contrast.fv_main[i];
  r.final_fv_sub = r.contrast.fv_sub[i];
  r.final_pd_goal = goal.goal;
  r.final_pd_reliability = goal.reliability;
}

// ---- scene-change tests ----------------------------------------------------
// Five-entry histories of a scene-change buffer (entry 0 the oldest). `Buf`
// is the library's own `_CheckSceneChangeBuffer` layout; the FV-normaliser
// (gain) row is kept only where the layout has one.

template <class Buf>
void ShiftSceneHistory(Buf& b, int32_t bv, uint64_t fv_main, uint64_t fv_sub, int32_t goal, int32_t reliability,
                       int32_t normaliser) {
  for (int i = 0; i < 4; ++i) {
    b.bv[i] = b.bv[i + 1];
    b.fv_main[i] = b.fv_main[i + 1];
    b.fv_sub[i] = b.fv_sub[i + 1];
    b.pd_goal[i] = b.pd_goal[i + 1];
    b.pd_reliability[i] = b.pd_reliability[i + 1];
  }
  b.bv[4] = bv;
  b.fv_main[4] = fv_main;
  b.fv_sub[4] = fv_sub;
  b.pd_goal[4] = goal;
  b.pd_reliability[4] = reliability;
  if constexpr (requires { b.fv_normalizer[0]; }) {
    for (int i = 0; i < 4; ++i) b.fv_normalizer[i] = b.fv_normalizer[i + 1];
    b.fv_normalizer[4] = normaliser;
  } else {
    (void)normaliser;
  }
}

struct SceneMeans {
  int32_t bv, goal, reliability;
  uint64_t fv_main, fv_sub;
};
template <class Buf>
SceneMeans SceneHistoryMeans(const Buf& b) {
  int64_t bv = 0, goal = 0, rel = 0;
  uint64_t fm = 0, fs = 0;
  for (int i = 0; i < 5; ++i) {
    bv += b.bv[i];
    goal += b.pd_goal[i];
    rel += b.pd_reliability[i];
    fm += b.fv_main[i];
    fs += b.fv_sub[i];
  }
  return {static_cast<int32_t>(bv / 5), static_cast<int32_t>(goal / 5), static_cast<int32_t>(rel / 5), fm / 5,
          fs / 5};
}

// The newest BV outside the mean of the four older ones +/- w, or (in scene
// state 0) outside the reference +/- w.
inline bool BvOutsideBands(const int32_t (&bv)[5], int32_t state, int32_t reference, int32_t w) {
  const int64_t a = (static_cast<int64_t>(bv[0]) + bv[1] + bv[2] + bv[3]) / 4;
  const int64_t b4 = bv[4];
  if (b4 < a - w || b4 > a + w) return true;
  return state == 0 && (b4 < static_cast<int64_t>(reference) - w || b4 > static_cast<int64_t>(reference) + w);
}

// A reliability of exactly 8 marks a history the tele BV and FV tests ignore.
inline bool AnyReliabilityIs8(const int32_t (&rel)[5]) {
  for (int32_t r : rel)
    if (r == 8) return true;
  return false;
}

// trunc(k x v) as a signed 64-bit value (saturating).
inline int64_t ScaledBound(double k, uint64_t v) { return SaturateToInt<int64_t>(k * static_cast<double>(v)); }

// v within trunc(lo x ref) .. trunc(hi x ref), compared as unsigned FVs (a
// negative lower bound is 0).
inline bool WithinScaledBand(uint64_t v, uint64_t ref, double lo, double hi) {
  const double r = static_cast<double>(ref);
  return SaturateToInt<uint64_t>(lo * r) <= v && v <= SaturateToInt<uint64_t>(hi * r);
}

// Mean of five FVs; the sum is taken wide, so FVs of any size neither wrap
// nor turn negative.
inline uint64_t FvMean5(const uint64_t (&fv)[5]) {
  unsigned __int128 m = 0;
  for (uint64_t v : fv) m += v;
  return static_cast<uint64_t>(m / 5);
}

// Means of the five main and sub FVs within (1 -/+ r) x their references.
inline bool FvMeansWithin(const uint64_t (&main)[5], const uint64_t (&sub)[5], uint64_t ref_main, uint64_t ref_sub,
                          double r) {
  return WithinScaledBand(FvMean5(main), ref_main, 1.0 - r, 1.0 + r) &&
         WithinScaledBand(FvMean5(sub), ref_sub, 1.0 - r, 1.0 + r);
}

// Trend of the main FV history, each entry compared after a shift by 3: a
// run falling or rising over all five entries is a change; without a run the
// tripod flag answers. With `factory_qc` (Qualcomm factory-AF calibration)
// only the two runs count.
inline bool FvTrendChange(const uint64_t (&fv)[5], bool factory_qc, bool tripod) {
  uint64_t f[5];
  for (int i = 0; i < 5; ++i) f[i] = fv[i] >> 3;
  bool falling = true, rising = true;
  for (int i = 0; i < 4; ++i) {
    if (f[i] < f[i + 1]) falling = false;
    if (f[i] > f[i + 1]) rising = false;
  }
  if (falling || rising) return true;
  return factory_qc ? false : tripod;
}

// The four oldest reliabilities are all at least 50.
inline bool OlderReliabilitiesStrong(const int32_t (&rel)[5]) {
  for (int i = 0; i < 4; ++i)
    if (rel[i] < 50) return false;
  return true;
}

// Largest distance of the lens from the four oldest PD goals.
inline int32_t MaxGoalDistance(const int32_t (&goal)[5], int32_t lens) {
  int64_t d = 0;
  for (int i = 0; i < 4; ++i) {
    const int64_t x = static_cast<int64_t>(lens) - goal[i];
    const int64_t a = x < 0 ? -x : x;
    if (a > d) d = a;
  }
  return d > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(d);
}

// Tele goal test: the four oldest goals lie within 40 codes of each other and
// within 60 codes of the final goal of the last AF.
inline bool TeleGoalsSettled(const int32_t (&goal)[5], int32_t final_goal) {
  int32_t hi = goal[0] > 0 ? goal[0] : 0, lo = goal[0] < 511 ? goal[0] : 511;
  for (int i = 1; i < 4; ++i) {
    if (goal[i] > hi) hi = goal[i];
    if (goal[i] < lo) lo = goal[i];
  }
  const int64_t dh = static_cast<int64_t>(final_goal) - hi, dl = static_cast<int64_t>(final_goal) - lo;
  return static_cast<int64_t>(hi) - lo <= 40 && (dh < 0 ? -dh : dh) <= 60 && (dl < 0 ? -dl : dl) <= 60;
}

// Slot test of the wide camera: the slots of the four oldest goals lie within
// 1 of each other and within 3 of the reference goal's slot.
inline bool GoalSlotsSettled(const int (&slot)[4], int reference_slot) {
  int hi = slot[0], lo = slot[0];
  for (int i = 1; i < 4; ++i) {
    if (slot[i] > hi) hi = slot[i];
    if (slot[i] < lo) lo = slot[i];
  }
  return hi - lo <= 1 && std::abs(reference_slot - hi) <= 3 && std::abs(reference_slot - lo) <= 3;
}

// Phase-change thresholds (lens codes) from the distances to the lens codes
// two slots either side of the current one (`step2`) or one slot (`step1`).
inline int32_t TelePhaseThreshold(int32_t step2, bool tripod, int32_t bv, bool qc) {
  int32_t t = step2 > 20 ? step2 : 20;
  if (tripod) return t;
  if (bv < -499) t *= 3;
  else if (bv < -299) t *= 2;
  if (bv <= 600 && qc) t = (t * 3) >> 1;
  return t;
}
inline int32_t FacePhaseThreshold(int32_t step1) { return step1 < 6 ? 2 : step1 / 2; }
inline int32_t WidePhaseThreshold(int32_t step2, int32_t bv, bool wrn, bool gyro_moved, uint16_t aperture) {
  int32_t t = step2 > 6 ? step2 : 6;
  if (wrn && !gyro_moved && bv < -99) return t;
  if (bv < -299) t *= 3;
  else if (bv < -99) t *= 2;
  if (wrn && bv <= 600 && (aperture == 240 || aperture == 24)) t = (t * 3) >> 1;
  return t;
}

// Extremes of a sweep at frame i (unsigned comparisons): a larger FV becomes
// the maximum with the frame's lens code, a smaller one the minimum, for the
// main and the sub window. Bit 1: a new main maximum, bit 2: a new sub maximum.
template <class Contrast>
int UpdateFvExtremes(Contrast& c, int i) {
  const int32_t code = c.lens_pos[i];
  int r = 0;
  if (c.fv_main[i] > c.max_fv) {
    c.max_fv = c.fv_main[i];
    c.max_pos = code;
    r |= 1;
  }
  if (c.fv_main[i] < c.min_fv) {
    c.min_fv = c.fv_main[i];
    c.min_pos = code;
  }
  if (c.fv_sub[i] > c.sub_max_fv) {
    c.sub_max_fv = c.fv_sub[i];
    c.sub_max_pos = code;
    r |= 2;
  }
  if (c.fv_sub[i] < c.sub_min_fv) {
    c.sub_min_fv = c.fv_sub[i];
    c.sub_min_pos = code;
  }
  return r;
}

// Qualcomm touch at the crop origin whose touch area covers the whole crop
// (the host's whole-frame touch): the first ten frames of a search wait until
// BV has held within 20 of the frame before on two frames.
struct QcTouchOrigin {
  bool qc;
  uint16_t touch_x, touch_y;
  bool touch_roi;  // the ROI type is touch
  uint32_t area_flag, area_width, area_height;
  uint32_t crop_width, crop_height;
};
struct BvStableWait {
  int32_t prev_bv;
  uint8_t stable_count;
};
inline bool WaitBvStableForQcTouchOrigin(const QcTouchOrigin& t, int32_t frame, int32_t bv, BvStableWait& w) {
  const bool applies = t.qc && t.touch_x == 0 && t.touch_y == 0 && t.touch_roi && t.area_flag == 1 &&
                       t.area_width == t.crop_width && t.area_height == t.crop_height && frame <= 9 &&
                       w.stable_count <= 1;
  if (applies) {
    if (frame >= 2) {
      if (std::abs(bv - w.prev_bv) > 20) w.stable_count = 0;
      else ++w.stable_count;
    }
    w.prev_bv = bv;
    return true;
  }
  if (frame >= 10) w.stable_count = 0;
  return false;
}

// How far the face moved between the start and the end of an AF: the
// centres of both records and the end face's size; it moved when a centre
// went more than 0.75 of that width or height.
struct FaceMove {
  int64_t start_x, start_y, end_x, end_y;
  int64_t width, height;
  bool moved;
};
inline FaceMove FaceMoveDuringAf(const _FaceData& s, const _FaceData& f) {
  auto centre = [](uint32_t a, uint32_t b) { return static_cast<int64_t>((static_cast<uint64_t>(a) + b) / 2); };
  FaceMove m{centre(s.left, s.right), centre(s.top, s.bottom), centre(f.left, f.right), centre(f.top, f.bottom),
             std::llabs(static_cast<int64_t>(f.right) - f.left), std::llabs(static_cast<int64_t>(f.bottom) - f.top),
             false};
  m.moved = std::llabs(m.start_x - m.end_x) > static_cast<int64_t>(0.75 * static_cast<double>(m.width)) ||
            std::llabs(m.start_y - m.end_y) > static_cast<int64_t>(0.75 * static_cast<double>(m.height));
  return m;
}

}  // namespace afshared
