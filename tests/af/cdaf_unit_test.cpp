// Contrast statistics intake of both platforms, the ROI type, the peak
// validity ratio, the smooth move and the scan's last-index guard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "af_internal.h"
#include "af_shared_logic.h"
#include "aflib/aflib.h"
#include "host/af_host.h"
#include "host/af_scene.h"

using fakehost::AfHost;

namespace {

template <class T>
T Copy(T v) {  // packed fields are read by value
  return v;
}

void PutU64(uint8_t* block, size_t byte, uint64_t v) { std::memcpy(block + byte, &v, sizeof v); }

struct Booted {
  Booted(int cam, uint32_t chip, uint32_t af_mode = 0) : host(cam, chip), scene(host, {}) {
    host.v.af_mode = af_mode;
    EXPECT_EQ(AfLib_AfTableLink(host.func(), host.ref(), cam), 1);
    EXPECT_EQ(AfLib_BootingInit(cam), 1);
    AfLib_AlgorithmInit(cam);
  }
  _AfExifInfo Exif() const {
    _AfExifInfo x;
    std::memcpy(&x, host.v.exif, sizeof x);
    return x;
  }
  AfHost host;
  fakehost::AfScene scene;
};

// QC: main = (sum H + sum V) scaled (wide x 1/16, tele / normaliser), sub =
// sum V / 16; the main FV reaches the EXIF debug entry of the frame.
TEST(CdafIntake, QcWindowsReachTheDebugFocusValue) {
  for (int cam : {0, 1}) {
    SCOPED_TRACE(cam);
    Booted b(cam, 1);
    for (int i = 0; i < 16; ++i) {
      PutU64(b.host.v.stats76, 6744 + 8 * i, 1000u * (i + 1));  // sum 136000
      PutU64(b.host.v.stats76, 11240 + 8 * i, 37u * (i + 1));   // sum 5032
    }
    AfLib_ExecuteMain(cam);  // ROI delay
    AfLib_ExecuteMain(cam);  // contrast start: statistics of frame 0, then its debug entry
    const uint64_t main_fv = cam == 0 ? 8814u : static_cast<uint64_t>(141032.0f / GetFvNormalizeValue(cam));
    EXPECT_EQ(get_g_curr_cdaf_fv(cam, 0), main_fv);
    EXPECT_EQ(get_g_curr_cdaf_fv(cam, 1), 314u);
    const _AfExifInfo x = b.Exif();
    ASSERT_EQ(Copy(x.debug_count), 10);
    EXPECT_EQ(Copy(x.debug[9].packed) & 0xffffffffu, main_fv);
  }
}

// A missing QC block gives zero FVs for the frame.
TEST(CdafIntake, MissingQcBlockGivesZero) {
  Booted b(0, 1);
  PutU64(b.host.v.stats76, 6744, 5000);
  b.host.ref()[76] = nullptr;
  AfLib_ExecuteMain(0);
  AfLib_ExecuteMain(0);
  EXPECT_EQ(get_g_curr_cdaf_fv(0, 0), 0u);
  EXPECT_EQ(get_g_curr_cdaf_fv(0, 1), 0u);
}

// Wrn: the two u64 values of the entry-73 block, unscaled.
TEST(CdafIntake, WrnReadsBothU64FocusValues) {
  for (int cam : {0, 1}) {
    Booted b(cam, 0);
    PutU64(b.host.v.stats73, 24, 0x123456789abull);
    PutU64(b.host.v.stats73, 40, 0xfedcba98765ull);
    AfLib_ExecuteMain(cam);
    AfLib_ExecuteMain(cam);
    EXPECT_EQ(get_g_curr_cdaf_fv(cam, 0), 0x123456789abull);
    EXPECT_EQ(get_g_curr_cdaf_fv(cam, 1), 0xfedcba98765ull);
  }
}

// The largest values the host's fields hold: sums saturate, scaling and the
// normaliser stay inside u64 (the sanitizer build checks for overflow).
TEST(CdafIntake, LargestHostValuesSaturate) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (uint32_t chip : {0u, 1u}) {
    for (int cam : {0, 1}) {
      SCOPED_TRACE(chip * 2 + cam);
      Booted b(cam, chip);
      PutU64(b.host.v.stats73, 24, kMax);
      PutU64(b.host.v.stats73, 40, kMax);
      for (int i = 0; i < 16; ++i) {
        PutU64(b.host.v.stats76, 6744 + 8 * i, kMax);
        PutU64(b.host.v.stats76, 11240 + 8 * i, kMax);
      }
      for (int f = 0; f < 8; ++f) AfLib_ExecuteMain(cam);
      if (chip == 0) {
        EXPECT_EQ(get_g_curr_cdaf_fv(cam, 0), kMax);
      } else {
        EXPECT_EQ(get_g_curr_cdaf_fv(cam, 1), 1ull << 60);  // 2^64 x 1/16 in single precision
        const uint64_t expected =
            cam == 0 ? 1ull << 60 : afshared::SaturateToInt<uint64_t>(1.8446744e19f / GetFvNormalizeValue(cam));
        EXPECT_EQ(get_g_curr_cdaf_fv(cam, 0), expected);
      }
    }
  }
}

// At frame counter 2 the extremes restart: samples 0 and 1 never count.
TEST(CdafIntake, ExtremesRestartAtTheThirdFrame) {
  Booted b(0, 0);
  _AfLibVariable& e = AfLibVarWide;
  const uint64_t fv[4] = {900, 10, 300, 200};
  for (int i = 0; i < 4; ++i) {
    PutU64(b.host.v.stats73, 24, fv[i]);
    e.total_frame_cnt = i;
    SaveContrastStatsValueToBuffer(&e);
  }
  EXPECT_EQ(e.contrast.max_fv, 300u);
  EXPECT_EQ(e.contrast.min_fv, 200u);
  EXPECT_EQ(e.contrast.prev_fv_main, 300u);
  EXPECT_EQ(e.contrast.curr_fv_main, 200u);
  e.total_frame_cnt = 80;  // past the arrays: nothing is stored
  PutU64(b.host.v.stats73, 24, 5);
  SaveContrastStatsValueToBuffer(&e);
  EXPECT_EQ(e.contrast.curr_fv_main, 200u);
}

TEST(CdafRoiType, TrackingThenTouchThenFace) {
  struct Case {
    uint32_t tracking;
    int mode;
    uint8_t face;
    _RoiType expected;
  } cases[] = {
      {1, 2, 1, ROI_TYPE_TRACKING}, {0, 2, 1, ROI_TYPE_TOUCH}, {0, 6, 0, ROI_TYPE_TOUCH},
      {0, 7, 1, ROI_TYPE_TOUCH},    {0, 1, 1, ROI_TYPE_FACE},  {0, 0, 0, ROI_TYPE_NORMAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(afshared::RoiTypeFor(c.tracking, c.mode, c.face == 1), c.expected);
  }
  Booted b(0, 1);
  b.host.v.tracking_flag = 1;
  UpdateRoiType(&AfLibVarWide);
  EXPECT_EQ(get_g_roi_type(0), ROI_TYPE_TRACKING);
}

// Validity ratio: 100 - b / 2^(inc + dec - 3), between 85 and 97.
TEST(ContrastScan, ValidPeakRatioIsCappedAndFloored) {
  Booted b(0, 0);
  _AfLibVariable& e = AfLibVarWide;
  _ContrastParam& c = e.contrast;
  struct Case {
    int rises, falls;
    double expected;
  } cases[] = {{2, 1, 85.0}, {2, 2, 92.5}, {5, 3, 97.0}, {1, 1, 85.0}};
  for (const Case& k : cases) {
    std::memset(c.fv_main, 0, sizeof c.fv_main);
    c.scan_start_index = 0;
    for (int i = 0; i <= k.rises; ++i) c.fv_main[i] = 100 + 10u * i;
    c.peak_index = k.rises;
    for (int i = 1; i <= k.falls; ++i) c.fv_main[k.rises + i] = c.fv_main[k.rises] - 10u * i;
    e.total_frame_cnt = k.rises + k.falls;
    c.direction = 1;
    c.peak_position = 200;
    c.max_pos = c.lens_pos[c.peak_index] = 200;
    EXPECT_DOUBLE_EQ(DetermineContrastValidPeakRatio(&e), k.expected) << k.rises << " " << k.falls;
  }
}

TEST(SmoothMove, NegativeGoalAndTeleSteps) {
  Booted b(1, 1);
  _AfLibVariable& e = AfLibVarTele;
  e.af_stage = AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL;
  EXPECT_EQ(MoveToGoalPositionSmoothly(&e, -5, 200, AF_STAGE_HYBRID_SCAN), 1);
  EXPECT_EQ(e.af_stage, AF_STAGE_COMPLETED);
  EXPECT_EQ(b.host.v.lens_position, GetLensPosFromEflIndex(1, 24, 2));

  const int s2 = GetLensPosFromEflIndex(1, 24, 2), s4 = GetLensPosFromEflIndex(1, 26, 2);
  const int s5 = GetLensPosFromEflIndex(1, 27, 2);
  e.af_stage = AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL;
  EXPECT_EQ(MoveToGoalPositionSmoothly(&e, s4, s2, AF_STAGE_HYBRID_SCAN), 1);  // two slots: arrives
  EXPECT_EQ(b.host.v.lens_position, s4);
  EXPECT_EQ(e.af_stage, AF_STAGE_HYBRID_SCAN);
  e.af_stage = AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL;
  EXPECT_EQ(MoveToGoalPositionSmoothly(&e, s5, s2, AF_STAGE_HYBRID_SCAN), 0);  // three: one step of two
  EXPECT_EQ(b.host.v.lens_position, GetLensPosFromEflIndex(1, 26, 2));
  EXPECT_EQ(e.af_stage, AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL);
}

// The wide camera in slow motion walks the HCAF table by the step of its AF
// mode (3 in modes 0, 2, 6, 7; 2 in the others and above 7) and arrives once
// the goal is within that step.
TEST(SmoothMove, SlowMotionStepsByAfMode) {
  Booted b(0, 1);
  _AfLibVariable& e = AfLibVarWide;
  const auto H = [](int slot) { return GetLensPosFromEflIndex(0, slot, 2); };
  e.flag_slow_motion = 1;
  for (const int mode : {0, 1, 7, 9}) {
    SCOPED_TRACE(mode);
    const int step = mode == 0 || mode == 7 ? 3 : 2;
    e.af_mode = static_cast<_AfMode>(mode);
    e.af_stage = AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL;
    EXPECT_EQ(MoveToGoalPositionSmoothly(&e, H(30), H(20), AF_STAGE_HYBRID_SCAN), 0);
    EXPECT_EQ(b.host.v.lens_position, H(20 + step));
    EXPECT_EQ(MoveToGoalPositionSmoothly(&e, H(30), H(30 - step), AF_STAGE_HYBRID_SCAN), 1);
    EXPECT_EQ(e.af_stage, AF_STAGE_HYBRID_SCAN);
  }
  e.flag_slow_motion = 0;
}

TEST(ErrorEnd, PositionFromTheRequest) {
  Booted b(0, 0);
  _AfLibVariable& e = AfLibVarWide;
  b.host.v.lens_position = 2 * 321;
  AfLib_ExecuteMain(0);
  struct Case {
    int32_t request, expected;
  } cases[] = {{-150, 150}, {2, 321}, {0, GetLensPosFromEflIndex(0, 20, 1)}, {7, GetLensPosFromEflIndex(0, 20, 1)}};
  for (const Case& c : cases) {
    e.contrast.err_pos = c.request;
    EXPECT_EQ(DeterminErrorEndPosition(&e), c.expected) << c.request;
  }
}

// A hybrid scan has no frame limit of its own and a reversal may fall on the
// last frame index: the scan still ends there, and nothing reads or writes
// the per-frame arrays past it (the sanitizer build checks the bounds).
TEST(ContrastScan, HybridScanEndsAtTheLastFrameIndex) {
  for (uint32_t chip : {0u, 1u}) {
    Booted b(0, chip);
    _AfLibVariable& e = AfLibVarWide;
    set_g_af_method(0, AF_METHOD_HYBRID, 0);
    e.af_stage = AF_STAGE_HYBRID_SCAN;
    e.delay_count_for_roi_setting = 0;
    e.total_frame_cnt = 74;
    e.contrast.direction = 1;
    b.host.v.lens_position = static_cast<uint16_t>(GetLensPosFromEflIndex(0, 22, 2) * (chip == 0 ? 2 : 1));
    int frames = 0;
    while (e.af_stage == AF_STAGE_HYBRID_SCAN && frames < 30) {
      e.contrast.fv_decrease_cnt = 1;  // a reversal requested on every frame
      b.scene.Update();
      AfLib_ExecuteMain(0);
      ++frames;
      // Frame 79 runs its steps (the reversal ends it); the frame after it
      // ends the scan before any step reads past the 80 history entries.
      EXPECT_LE(e.total_frame_cnt, 80);
    }
    EXPECT_NE(e.af_stage, AF_STAGE_HYBRID_SCAN);
    EXPECT_LT(frames, 30);
  }
}

}  // namespace
