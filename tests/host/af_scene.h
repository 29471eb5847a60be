// A focus scene for the fake rear AF host: each frame the contrast statistics
// follow a focus-value curve over the lens code the library last wrote
// (entry 8, halved on Wrn), with steady exposure, a still gyro, no face and
// no phase data.
#pragma once

#include <cstdint>

#include "host/af_host.h"

namespace fakehost {

enum class FvCurve { kUnimodal, kV, kGaussian, kFlat, kRising, kNoisy, kSaturated, kZero };

struct FvCurveSpec {
  FvCurve shape = FvCurve::kV;
  int peak_code = 250;          // 9-bit lens code of the peak
  uint64_t peak_fv = 1000000;   // FV at the peak (flat: everywhere)
  int width = 60;               // codes from the peak to the curve's floor (V) or its spread
  uint32_t noise_percent = 10;  // noisy curve: +/- this share of the Gaussian
};

class AfScene {
 public:
  // Sets the steady scene values on the host; call before the library boots
  // (it also gives the host a PDAF calibration blob the library refuses).
  AfScene(AfHost& host, FvCurveSpec curve);

  // FV of the main window at a 9-bit lens code.
  uint64_t FocusValue(int code);
  // The 9-bit lens code the library last wrote.
  int LensCode() const;
  // Writes this frame's statistics block for the current lens code.
  void Update();

  const FvCurveSpec& curve() const { return curve_; }
  // The scene changes: from the next update the statistics follow `curve`.
  void SetCurve(FvCurveSpec curve) { curve_ = curve; }

 private:
  AfHost& host_;
  FvCurveSpec curve_;
  uint64_t noise_state_ = 0x9e3779b97f4a7c15ull;
};

}  // namespace fakehost
