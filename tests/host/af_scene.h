// A focus scene for the fake rear AF host: each frame the contrast statistics
// follow a focus-value curve over the lens code the library last wrote
// (entry 8, halved on Wrn), with steady exposure, a still gyro and no face.
// With phase data on, the main-window PD statistics follow the same subject:
// at lens code c the disparity is (c - peak) / 100, which the host's
// calibration turns into a goal at the peak (see pd_stats.h).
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

// Phase data of the scene: the subject the PD statistics see (the FV peak plus
// `offset`, so phase data that disagrees with contrast has a non-zero offset)
// and the scale code of the statistics (0: reliability 630; 1: 315; 5: about
// 15, below every threshold).
struct PdSpec {
  int offset = 0;
  uint8_t scale_code = 0;
};

// FV of `curve` at a 9-bit lens code; the noisy curve steps `noise_state`.
uint64_t CurveFocusValue(const FvCurveSpec& curve, int code, uint64_t& noise_state);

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
  // The subject moves: from the next update the peak moves by `codes` at
  // every update.
  void SetDrift(int codes) { drift_ = codes; }

  // Phase data on the wide camera: a calibration the PDAF module accepts with
  // the conversion tables of pd_stats.h and PD validity 1; call before the
  // library boots.
  void EnablePhase(PdSpec pd);
  void SetPhase(PdSpec pd) { pd_ = pd; }
  // The goal the scene's phase data points at.
  int PdGoal() const { return curve_.peak_code + pd_.offset; }

 private:
  AfHost& host_;
  FvCurveSpec curve_;
  uint64_t noise_state_ = 0x9e3779b97f4a7c15ull;
  int drift_ = 0;
  bool phase_ = false;
  PdSpec pd_;
  int prev_lens_ = -1;
};

}  // namespace fakehost
