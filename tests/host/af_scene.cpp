#include "host/af_scene.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/pd_stats.h"

namespace fakehost {

namespace {
// Host contrast statistics: Wrn main and sub FV at bytes 24 and 40 of the
// entry-73 block; QC 16 horizontal and 16 vertical window FVs at bytes 6744
// and 11240 of the entry-76 block.
constexpr size_t kWrnMain = 24, kWrnSub = 40, kQcH = 6744, kQcV = 11240;

void Put(uint8_t* block, size_t byte, uint64_t v) { std::memcpy(block + byte, &v, sizeof v); }
}  // namespace

AfScene::AfScene(AfHost& host, FvCurveSpec curve) : host_(host), curve_(curve) {
  AfHostValues& v = host_.v;
  v.apex[0] = 512;   // Av
  v.apex[1] = 1260;  // Tv: about 1/30 s
  v.apex[2] = 1024;  // Sv: gain 1
  v.apex[3] = 500;   // Bv
  v.apex[4] = 1772;  // Ev
  v.frame_duration_us = 33333;
  v.gyro[0] = 0.01f;
  v.gyro[1] = 0.01f;
  v.gyro[2] = 0.01f;
  v.face_count = 0;
  v.face_flag = 0;
  v.wide_pd_validity = 0;
  v.tele_pd = {};
  host_.SetCalibration(host_.cal.far_code, host_.cal.middle, host_.cal.near_code, 20160101);  // refused blob
}

uint64_t AfScene::FocusValue(int code) { return CurveFocusValue(curve_, code, noise_state_); }

uint64_t CurveFocusValue(const FvCurveSpec& curve_, int code, uint64_t& noise_state_) {
  const double d = code - curve_.peak_code;
  const double peak = static_cast<double>(curve_.peak_fv);
  const double w = curve_.width;
  switch (curve_.shape) {
    case FvCurve::kUnimodal: return static_cast<uint64_t>(peak / (1.0 + (d / w) * (d / w)));
    case FvCurve::kV: {
      const double f = peak * (1.0 - std::fabs(d) / w);
      return static_cast<uint64_t>(f < peak * 0.05 ? peak * 0.05 : f);
    }
    case FvCurve::kGaussian: return static_cast<uint64_t>(peak * std::exp(-0.5 * (d / w) * (d / w)) + peak * 0.02);
    case FvCurve::kFlat: return curve_.peak_fv;
    case FvCurve::kRising: return static_cast<uint64_t>(peak * (0.1 + code / 511.0));
    case FvCurve::kNoisy: {
      noise_state_ ^= noise_state_ << 13;
      noise_state_ ^= noise_state_ >> 7;
      noise_state_ ^= noise_state_ << 17;
      const double base = peak * std::exp(-0.5 * (d / w) * (d / w)) + peak * 0.05;
      const double r = static_cast<double>(noise_state_ % 2001) / 1000.0 - 1.0;  // -1 .. 1
      return static_cast<uint64_t>(base * (1.0 + r * curve_.noise_percent / 100.0));
    }
    case FvCurve::kSaturated: return std::numeric_limits<uint64_t>::max();
    case FvCurve::kZero: return 0;
  }
  return 0;
}

int AfScene::LensCode() const {
  const int raw = host_.v.lens_position;
  return host_.chip() == 0 ? raw / 2 : raw;
}

void AfScene::EnablePhase(PdSpec pd) {
  phase_ = true;
  pd_ = pd;
  host_.SetCalibration(host_.cal.far_code, host_.cal.middle, host_.cal.near_code);
  WritePdConversionTables(host_.paf_blob);
  if (host_.cam() == 0) host_.v.wide_pd_validity = 1;
}

void AfScene::Update() {
  curve_.peak_code += drift_;
  const int lens = LensCode();
  if (phase_) {
    // The statistics belong to the lens position the platform pairs with
    // them: the current one on Wrn, the previous frame's on QC (gain 1).
    const int seen = host_.chip() == 0 || prev_lens_ < 0 ? lens : prev_lens_;
    // Disparity in shifts of the correlation; past about 3.4 shifts the
    // statistics saturate at the end of the curve.
    const double d = std::clamp((seen - PdGoal()) / 100.0, -3.4, 3.4);
    WriteMainPdStats(host_.v.pd_stats, d, pd_.scale_code);
  }
  prev_lens_ = lens;
  const uint64_t fv = FocusValue(lens);
  if (host_.chip() == 0) {
    Put(host_.v.stats73, kWrnMain, fv);
    Put(host_.v.stats73, kWrnSub, fv / 2);
    return;
  }
  // Each of the 32 windows carries half of the frame's FV (the saturated
  // curve carries the largest value in every window).
  const bool saturated = curve_.shape == FvCurve::kSaturated;
  for (int i = 0; i < 16; ++i) {
    Put(host_.v.stats76, kQcH + 8u * i, saturated ? fv : fv / 2);
    Put(host_.v.stats76, kQcV + 8u * i, saturated ? fv : fv / 2);
  }
}

}  // namespace fakehost
