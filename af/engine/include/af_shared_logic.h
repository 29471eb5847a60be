// Layout-free AF logic used by the rear library and, on its own layouts, by
// the front library. `Host` supplies the host's values for one camera.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "af_types.h"

namespace afshared {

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
  const int span = ref_code - far_code;
  if (span == 0) return far_ext;
  return far_ext + (ref_ext - far_ext) * static_cast<float>(code - far_code) / static_cast<float>(span);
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

}  // namespace afshared
