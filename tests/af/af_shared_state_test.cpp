// Shared AF state and host intake, linked from the library's objects so the
// internal state can be inspected.
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "af/af_test_util.h"
#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"

using fakehost::AfHost;

namespace {

// Checks the library's internal state directly. A test writes values into a fake host, calls an
// update function or boots the camera, then reads the per-camera globals or their getters.
// Calibration and locus tables come from a boot, while frame values come from UpdateReferenceData
// and the gyro state from UpdateGyroData. The globals outlive a test, so each test sets the state
// it relies on. Lens codes are compared in 9-bit units, which are half the host's units on Wrn.
class SharedState : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    qvlog::StartCapture();
    wide = std::make_unique<AfHost>(0, chip());
    tele = std::make_unique<AfHost>(1, chip());
    // Linking again for each test points the library at this test's hosts, as those of the
    // previous test are gone.
    ASSERT_EQ(AfLib_AfTableLink(wide->func(), wide->ref(), 0), 1);
    ASSERT_EQ(AfLib_AfTableLink(tele->func(), tele->ref(), 1), 1);
  }
  uint32_t chip() const { return GetParam(); }
  bool wrn() const { return chip() == 0; }
  // A failed ASSERT leaves only this helper. The test carries on, so later failures may just
  // follow from a boot that did not succeed.
  void Boot(int cam) { ASSERT_EQ(AfLib_BootingInit(cam), 1); }

  std::unique_ptr<AfHost> wide, tele;
};

INSTANTIATE_TEST_SUITE_P(Platforms, SharedState, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

TEST_P(SharedState, HostValuesArriveEachFrame) {
  Boot(0);
  // A reference into the host, so later writes to v are what the next update reads.
  auto& v = wide->v;
  v.apex[0] = 100;
  v.apex[1] = 1536;   // Tv 6 EV -> 1/64 s
  v.apex[2] = 1280;   // Sv: gain 2
  v.apex[3] = -800;   // Bv: darkest level
  v.apex[4] = 700;
  v.frame_duration_us = 40000;
  v.movie_caf = 5;
  v.value22 = 9;
  v.lens_position = 301;
  v.crop_width = 4000;
  v.zoom_width = 2000;
  v.multi_window = 1;
  UpdateReferenceData(0);
  // Also a reference: the checks after the second and third update see new values without fetching
  // the record again.
  const _AfCommonVariable& c = g_common_variable[0];
  EXPECT_EQ(c.apex_data.av, 100);
  EXPECT_EQ(c.apex_data.tv, 1536);
  EXPECT_EQ(c.apex_data.bv, -800);
  EXPECT_EQ(c.apex_data.ev, 700);
  EXPECT_EQ(c.apex_data.bv_level, 3);
  // One second over the frame duration: 1000000 / 40000 = 25.
  EXPECT_EQ(c.apex_data.fps, 25);
  EXPECT_EQ(c.apex_data.frame_duration_us, 40000u);
  // APEX words count 256 per EV. 1536 / 256 = 6, and 2 to the power -6 s is 15625 us.
  EXPECT_EQ(c.apex_data.exposure_time_us, 15625);
  EXPECT_FLOAT_EQ(c.apex_data.gain, 2.0f);
  EXPECT_EQ(c.movie_caf_request, 5u);
  EXPECT_EQ(c.host_value_22, 9u);
  // Index 2 holds the newest lens position. Wrn halves the host's 301 with the fraction dropped,
  // giving 150.
  EXPECT_EQ(c.lens_position[2], wrn() ? 150 : 301);
  EXPECT_FLOAT_EQ(c.zoom_ratio, 2.0f);
  EXPECT_EQ(c.flag_multi_window_mode, 1);
  v.lens_position = 40;
  UpdateReferenceData(0);
  // Each update shifts the history by one, so the former newest value moves to index 1.
  EXPECT_EQ(c.lens_position[1], wrn() ? 150 : 301);
  EXPECT_EQ(c.lens_position[2], wrn() ? 20 : 40);
  // A zoomed crop a third or less of the crop turns multi-window mode off.
  v.zoom_width = 1000;
  UpdateReferenceData(0);
  EXPECT_EQ(c.flag_multi_window_mode, 0);
}

TEST_P(SharedState, FrameLimitsFollowTheFrameRate) {
  struct Case {
    uint32_t duration_us;
    int fps;
    uint32_t hybrid, contrast;
  };
  // The expected limits match 1.5 and 3 times the frame rate, capped at 30 and 80: 16 fps gives 24
  // and 48, while 27 fps would give 81 and is held to 80. A duration of 0 must not divide; it
  // gives 0 fps and the full limits.
  const Case cases[] = {
      {50000, 20, 30, 60}, {0, 0, 30, 80}, {37037, 27, 30, 80}, {33333, 30, 30, 80}, {62500, 16, 24, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration_us);
    wide->v.frame_duration_us = c.duration_us;
    UpdateReferenceData(0);
    EXPECT_EQ(g_common_variable[0].apex_data.fps, c.fps);
    EXPECT_EQ(get_g_hybrid_total_frame_count_for_fps(0), c.hybrid);
    EXPECT_EQ(get_g_contrast_total_frame_count_for_fps(0), c.contrast);
  }
}

TEST_P(SharedState, ExtremeApexValuesSaturate) {
  // -32768 / 256 is Tv -128, an exposure of 2 to the power 128 s, which must stop at the int32
  // maximum instead of overflowing.
  wide->v.apex[1] = std::numeric_limits<int16_t>::min();  // exposure time beyond any integer
  wide->v.apex[2] = std::numeric_limits<int16_t>::max();
  UpdateReferenceData(0);
  EXPECT_EQ(g_common_variable[0].apex_data.exposure_time_us, std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(std::isfinite(g_common_variable[0].apex_data.gain));
  // The opposite end, close to 2 to the power -128 s, rounds down to 0 us.
  wide->v.apex[1] = std::numeric_limits<int16_t>::max();
  UpdateReferenceData(0);
  EXPECT_EQ(g_common_variable[0].apex_data.exposure_time_us, 0);
}

TEST_P(SharedState, AfModeDerivation) {
  struct Case {
    uint32_t host, tracking, movie;
    _AfMode previous;
    _AfMode expected_wrn, expected_qc;
    uint8_t caf_init;
  };
  // Modes 9 and 10 are the tracking forms of 3 and 4. The tracking flag decides, so a host value
  // of 9 or 10 without it falls back to 3 or 4. On QC the flag has no effect here.
  const Case cases[] = {
      {3, 1, 1, 0, 4, 4, 0},  // movie request wins over tracking
      {3, 1, 0, 0, 9, 3, 0},  // tracking CAF only on Wrn
      {9, 0, 0, 0, 3, 3, 0},
      {4, 1, 0, 0, 10, 4, 0},
      {10, 0, 0, 0, 4, 4, 0},
      {4, 0, 0, 7, 4, 4, 0},
      {3, 0, 0, 3, 3, 3, 1},  // CAF continued: fresh CAF init
      {6, 0, 0, 0, 6, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.host << "/" << c.tracking << "/" << c.movie << "/" << c.previous);
    wide->v.af_mode = c.host;
    wide->v.tracking_flag = c.tracking;
    wide->v.movie_caf = c.movie;
    set_g_af_mode(0, c.previous);
    // Cleared for each case, so a 1 afterwards can only come from this update.
    set_g_flag_caf_init(0, 0);
    UpdateAfMode(0);
    EXPECT_EQ(get_g_af_mode(0), wrn() ? c.expected_wrn : c.expected_qc);
    EXPECT_EQ(get_g_flag_caf_init(0), c.caf_init);
  }
}

TEST_P(SharedState, CalibrationCookingAndValidity) {
  struct Case {
    const char* name;
    int cam;
    uint32_t far_code, middle, near_code;  // 9-bit
    uint16_t plus, minus;
    uint32_t exp_far, exp_middle, exp_near;
    uint16_t exp_plus, exp_minus;
    uint8_t factory;
  };
  // Codes outside their range are replaced: far becomes 120 and raises the factory flag, a missing
  // wide middle becomes 250 and near 320. Offsets slightly too large are held to 3 for plus and 2
  // for minus (7 gives 3, 3 gives 2), while the far larger 60 and 51 become 0.
  const Case cases[] = {
      {"wide valid", 0, 150, 260, 330, 2, 2, 150, 260, 330, 2, 2, 0},
      {"wide far out of range", 0, 511, 260, 330, 60, 3, 120, 260, 330, 0, 2, 1},
      {"wide middle and near missing", 0, 150, 0, 0, 7, 51, 150, 250, 320, 3, 0, 0},
      {"tele always near 400", 1, 150, 260, 330, 3, 2, 150, 260, 400, 3, 2, 0},
      {"tele far zero", 1, 0, 600, 0, 0, 0, 120, 400, 400, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AfHost& h = c.cam == 0 ? *wide : *tele;
    const uint32_t k = wrn() ? 2 : 1;
    h.SetCalibration(c.far_code * k, c.middle * k, c.near_code * k);
    if (c.cam == 1 && !wrn()) h.cal.near_code = c.middle;  // QC tele: 50 cm code at offset 16
    h.cal.plus_offset = c.plus;
    h.cal.minus_offset = c.minus;
    Boot(c.cam);
    _CalData cal = get_g_cal_data(c.cam);
    EXPECT_EQ(cal.far_code, c.exp_far);
    EXPECT_EQ(cal.middle, c.exp_middle);
    EXPECT_EQ(cal.near_code, c.exp_near);
    EXPECT_EQ(cal.plus_offset, c.exp_plus);
    EXPECT_EQ(cal.minus_offset, c.exp_minus);
    EXPECT_EQ(cal.factory_af_flag, c.factory);
    // Despite its name this global is 1 when the camera is in factory AF, that is, when its far
    // code was refused.
    EXPECT_EQ(g_factory_af_validity[c.cam], c.factory);
  }
}

TEST_P(SharedState, PdafCalibrationDates) {
  struct Case {
    int cam;
    int32_t main_date, small_date;
    uint8_t valid, small_used;
  };
  // Each gate is tested on its first accepted date and the day before: 20170718 for wide, 20170608
  // for tele. The small blob has to pass the wide date as well, and failing it leaves the main
  // calibration valid.
  const Case cases[] = {
      {0, 20170717, 0, 0, 0},        {0, 20170718, 0, 1, 0},        {1, 20170607, 0, 0, 0},
      {1, 20170608, 0, 1, 0},        {0, 20190101, 20170717, 1, 0}, {0, 20190101, 20170718, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cam << " " << c.main_date << " " << c.small_date);
    AfHost& h = c.cam == 0 ? *wide : *tele;
    h.SetCalibration(wrn() ? 300 : 150, 600, 800, c.main_date);
    h.SetPafSmallBlob(c.small_date);
    Boot(c.cam);
    _CalData cal = get_g_cal_data(c.cam);
    EXPECT_EQ(cal.paf_cal_valid, c.valid);
    EXPECT_EQ(cal.paf_cal_invalid, c.valid ? 0 : 1);
    EXPECT_EQ(cal.flag_small_aperire, c.small_used);
    // The stored date follows the blob in use: the small one if it was accepted, otherwise the
    // main one.
    EXPECT_EQ(cal.paf_cal_data_info_s, static_cast<uint32_t>(c.small_used ? c.small_date : c.main_date));
  }
}

TEST_P(SharedState, PhaseValidityAndMethod) {
  Boot(0);
  Boot(1);
  wide->v.wide_pd_validity = 2;
  tele->v.tele_pd.tele_paf_enable = 1;
  // The wide word is passed on as 2, while the tele enable word 1 is doubled to 2. Validity 2
  // selects hybrid, 1 phase and 0 contrast.
  EXPECT_EQ(GetPafStatsValidity(0), 2u);
  EXPECT_EQ(GetPafStatsValidity(1), 2u);
  UpdateAfMethod(0);
  EXPECT_EQ(get_g_af_method(0), AF_METHOD_HYBRID);
  wide->v.wide_pd_validity = 1;
  UpdateAfMethod(0);
  EXPECT_EQ(get_g_af_method(0), AF_METHOD_PHASE);
  // A factory build turns the tele statistics off.
  if (wrn()) tele->v.stats76[0] = 1;
  else tele->v.qc_factory_binary = 1;
  EXPECT_EQ(GetPafStatsValidity(1), 0u);
  UpdateAfMethod(1);
  EXPECT_EQ(get_g_af_method(1), AF_METHOD_CONTRAST);
  // A refused PDAF calibration means contrast AF.
  wide->SetCalibration(wrn() ? 300 : 150, 600, 800, 20100101);
  Boot(0);
  EXPECT_EQ(GetPafStatsValidity(0), 0u);
  UpdateAfMethod(0);
  EXPECT_EQ(get_g_af_method(0), AF_METHOD_CONTRAST);
}

// The tele validity is twice the host's enable word; only its low 16 bits
// count, for the method choice and the gyro threshold alike.
TEST_P(SharedState, TeleValidityUsesTheLow16Bits) {
  Boot(1);
  set_g_af_mode(1, 0);
  struct Case {
    uint16_t enable;
    uint16_t validity;
    _AfMethod method;
    uint32_t gyro_state;  // at 0.13: still only above the 0.12 threshold without PD
  };
  // Doubling happens before the cut to 16 bits: 0x8000 becomes 0x10000 and leaves 0, so a nonzero
  // enable word can still mean no PD.
  const Case cases[] = {{0x0001, 2, AF_METHOD_HYBRID, 2},
                        {0x8001, 2, AF_METHOD_HYBRID, 2},
                        {0x8000, 0, AF_METHOD_CONTRAST, 1},
                        {0x0000, 0, AF_METHOD_CONTRAST, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enable);
    tele->v.tele_pd.tele_paf_enable = c.enable;
    // Phase is not the expected method of any case, so an update that changed nothing would fail.
    set_g_af_method(1, AF_METHOD_PHASE, 0);
    EXPECT_EQ(GetPafStatsValidity(1), c.validity);
    UpdateAfMethod(1);
    EXPECT_EQ(get_g_af_method(1), c.method);
    // 0.13 lies between the thresholds: without PD it exceeds 0.12 and gives state 1, with PD it
    // stays within the higher limit and gives 2.
    tele->v.gyro[0] = 0.13f, tele->v.gyro[1] = 0.0f, tele->v.gyro[2] = 0.0f;
    UpdateGyroData(1);
    EXPECT_EQ(g_gyro_state[1], c.gyro_state);
  }
}

TEST_P(SharedState, FaceValidity) {
  Boot(0);
  Boot(1);
  struct Case {
    const char* name;
    int cam;
    int16_t bv;
    uint16_t left, top, right, bottom;
    uint8_t valid;
  };
  // Working size 4032 x 3024: width must exceed 161 (0.04 x 4032) in light.
  const Case cases[] = {
      {"wide face in light", 0, 0, 1000, 1000, 1170, 1200, 1},
      {"wide face too narrow", 0, 0, 1000, 1000, 1161, 1200, 0},
      {"dim needs more than 201", 0, -400, 1000, 1000, 1150, 1200, 0},
      {"dim wide enough", 0, -400, 1000, 1000, 1202, 1200, 1},
      {"centre too high", 0, 0, 1000, 0, 1200, 200, 0},
      {"centre too low", 0, 0, 1000, 2600, 1200, 2800, 0},
      {"tele narrower than 202", 1, 0, 1000, 1000, 1201, 1200, 0},
      {"tele wide enough", 1, 0, 1000, 1000, 1202, 1200, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AfHost& h = c.cam == 0 ? *wide : *tele;
    h.v.apex[3] = c.bv;
    h.v.face_count = 1;
    h.v.face_flag = 1;
    h.v.face[0] = c.left;
    h.v.face[1] = c.top;
    h.v.face[2] = c.right;
    h.v.face[3] = c.bottom;
    UpdateReferenceData(c.cam);
    EXPECT_EQ(get_g_face_data(c.cam).flag, c.valid);
  }
  // No face reported: never valid.
  wide->v.face_count = 0;
  UpdateReferenceData(0);
  EXPECT_EQ(get_g_face_data(0).flag, 0);
}

TEST_P(SharedState, FaceDistanceFromItsSize) {
  Boot(0);
  struct Case {
    uint16_t height;
    int slot;  // slot of the estimated distance
  };
  // A taller face means a nearer subject and so a higher slot. Heights 1500 and 1600 share slot
  // 31, and slot -1 marks the case without a face.
  const Case cases[] = {{1600, 31}, {1500, 31}, {820, 25}, {120, 21}, {0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    wide->v.face_count = c.slot < 0 ? 0 : 1;
    // The top edge is 100, so adding it to the height makes bottom minus top equal the height
    // under test.
    wide->v.face[0] = 100, wide->v.face[1] = 100, wide->v.face[2] = 2000, wide->v.face[3] = 100 + c.height;
    UpdateReferenceData(0);
    // The result is a lens code, not a distance: the entry of the boot-built table at that slot,
    // or 0 without a face.
    EXPECT_EQ(GetFaceEstimatedDistanceFromSize(0), c.slot < 0 ? 0 : g_hcaf_locus_table[0][c.slot]);
  }
}

TEST_P(SharedState, DarkFaceHysteresis) {
  Boot(0);
  auto& v = wide->v;
  v.face_count = 1;
  v.face[0] = 1000, v.face[1] = 1000, v.face[2] = 1300, v.face[3] = 1200;
  struct Step {
    int16_t bv;
    uint8_t valid;
  };
  // The steps depend on their order. The face is lost at -2001 and returns only above -1500, so
  // -1600 and -1500 stay invalid while -1800 is still valid after the recovery at -1499.
  const Step steps[] = {{-1999, 1}, {-2001, 0}, {-1600, 0}, {-1500, 0}, {-1499, 1}, {-1800, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.bv);
    v.apex[3] = s.bv;
    UpdateReferenceData(0);
    EXPECT_EQ(get_g_face_data(0).flag, s.valid);
  }
}

TEST_P(SharedState, FdOnOffValidityCountsFaceChanges) {
  Boot(0);
  auto& v = wide->v;
  v.face[0] = 1000, v.face[1] = 1000, v.face[2] = 1300, v.face[3] = 1200;
  // Build 60 history entries ending with faces present; `changes` count changes.
  auto run = [&](int changes) {
    // Restarts the history so that changes from an earlier run are not counted.
    g_fd_num_count[0] = 0;
    for (int i = 0; i < 60; ++i) {
      // The count alternates between 1 and 2 until i reaches `changes`, then stays put. With 4 it
      // runs 1, 2, 1, 2, 1, 1 and so on, so a face is present throughout.
      v.face_count = static_cast<uint8_t>(1 + (std::min(i, changes) % 2));  // `changes` transitions
      UpdateReferenceData(0);
    }
    return GetFdOnOffValidity(0);
  };
  // Four changes are still accepted on Wrn but already too many on QC. Three pass on both.
  EXPECT_EQ(run(4), wrn() ? 1 : 0);
  EXPECT_EQ(run(3), 1);
}

TEST_P(SharedState, GyroThresholdsByCase) {
  wide->v.wide_pd_validity = 1;
  Boot(0);
  UpdateReferenceData(0);  // the shared record keeps the last case's face for the load: no face now
  set_g_af_mode(0, 3);
  // Feeds the same magnitude with both signs, so the threshold is applied to absolute values.
  // State 2 means within the threshold and 1 above it.
  auto state_for = [&](float g) {
    wide->v.gyro[0] = g, wide->v.gyro[1] = -g, wide->v.gyro[2] = 0.0f;
    UpdateGyroData(0);
    return g_gyro_state[0];
  };
  // CAF, phase valid, no face: 0.15.
  EXPECT_EQ(state_for(0.15f), 2u);
  EXPECT_EQ(state_for(0.151f), 1u);
  // Invalid samples change nothing.
  wide->v.gyro[1] = 1234.0f;
  UpdateGyroData(0);
  EXPECT_EQ(g_gyro_state[0], 1u);
  // Phase statistics invalid: 0.12.
  wide->v.wide_pd_validity = 0;
  EXPECT_EQ(state_for(0.13f), 1u);
  EXPECT_EQ(state_for(0.12f), 2u);
  // The buffer holds the newest state first.
  EXPECT_EQ(g_gyroBuffer[0][0], 2u);
  EXPECT_EQ(g_gyroBuffer[0][1], 1u);
  // The second argument counts back from the newest state: 0 reads the 2 from 0.12 and 1 reads the
  // 1 from 0.13. An index of -1 gives the newest state too.
  EXPECT_EQ(CheckGyroStable(0, 0), 2);
  EXPECT_EQ(CheckGyroStable(0, 1), 1);
  EXPECT_EQ(CheckGyroStable(0, -1), 2);
}

TEST_P(SharedState, GyroReliability) {
  struct Case {
    float x, y, z;
    uint8_t expected;
  };
  // Absolute values are compared: -4.0 counts as 4.0.
  const Case cases[] = {{0, 0, 0, 2}, {0.5f, -2.9f, 0.1f, 1}, {0.5f, -4.0f, 0.1f, 2}, {3.0f, 3.0f, 3.0f, 1}};
  for (const Case& c : cases) {
    wide->v.gyro[0] = c.x, wide->v.gyro[1] = c.y, wide->v.gyro[2] = c.z;
    // The flag is worked out from the samples this call takes in, so the order matters.
    UpdateGyroData(0);
    set_g_flag_gyro_reliability(0);
    EXPECT_EQ(get_g_flag_gyro_reliability(0), c.expected) << c.x << " " << c.y << " " << c.z;
  }
}

TEST_P(SharedState, FvNormaliserDelayByPlatform) {
  wide->v.apex[2] = 1024;  // gain 1
  wide->v.apex[1] = 1280;  // 1/32 s
  // Four settled frames fill the history, so the delayed value no longer depends on an earlier
  // test. QC looks three frames back and needs all four.
  for (int i = 0; i < 4; ++i) {
    UpdateReferenceData(0);
    SetFvNormalizeValue(0);
  }
  const float before = GetFvNormalizeValue(0);
  wide->v.apex[2] = 1280;  // gain 2
  int frames = 0;
  // The limit of 6 ends the loop if the value never changes, and the checks below then fail
  // instead of hanging.
  while (frames < 6) {
    UpdateReferenceData(0);
    SetFvNormalizeValue(0);
    ++frames;
    if (GetFvNormalizeValue(0) != before) break;
  }
  EXPECT_FLOAT_EQ(GetFvNormalizeValue(0), 2.0f * before);
  // The first frame with the new gain counts as 1, so a one-frame delay shows at 2 and a
  // three-frame delay at 4.
  EXPECT_EQ(frames, wrn() ? 2 : 4);  // one frame back on Wrn, three on QC
  if (wrn()) EXPECT_FLOAT_EQ(before, 1.0f);
  else EXPECT_FLOAT_EQ(before, 31.25f);
}

TEST_P(SharedState, FlashStatusReadsTheAskedCamerasTable) {
  if (wrn()) {
    tele->v.wrn_flash = 1;
  } else {
    tele->v.qc_flash = 1;
  }
  // SetUp links the tele camera last, so the 0 for camera 0 shows that the argument picks the
  // table and not the most recent link.
  EXPECT_EQ(GetFlashStatus(1), 1);
  EXPECT_EQ(GetFlashStatus(0), 0);
}

TEST_P(SharedState, InitialCafSkipNeedsACompletedCaf) {
  Boot(0);
  set_g_af_mode(0, 3);
  set_g_curr_cdaf_fv(0, 1000, 100);
  EXPECT_EQ(CheckInitialCafSkip(0), 0);  // last-CAF mode is 11 after boot
  // With the current value at 1000 the ratio is 1.5, within the limit of 2, so the skip is allowed
  // once the CAF has completed.
  set_g_last_cdaf_fv(0, 1500, 100);
  // Reporting focus in mode 3 is what records a completed CAF. It also logs the change and writes
  // the status to the host.
  UpdateAfStatus(0, AF_STATE_CAF_FOCUSED);
  EXPECT_EQ(aftest::FindLine("AF status"), "[cam_id_0][VRL_EFL] UpdateAfStatus (line 338) : AF status 0x3 0x0\n");
  EXPECT_EQ(wide->v.af_status, 3);
  EXPECT_EQ(CheckInitialCafSkip(0), 1);
  set_g_curr_cdaf_fv(0, 700, 100);  // 1500 / 700 > 2
  EXPECT_EQ(CheckInitialCafSkip(0), 0);
  set_g_curr_cdaf_fv(0, 0, 0);  // no focus value: no skip, no division
  EXPECT_EQ(CheckInitialCafSkip(0), 0);
}

TEST_P(SharedState, ZeroCropWidthsFallBack) {
  wide->v.crop_width = 0;
  wide->v.zoom_width = 0;
  UpdateReferenceData(0);
  // A zero width must not be divided by. The ratio and zoom rate fall back to 100 and the button
  // ratio to 30.
  EXPECT_FLOAT_EQ(g_common_variable[0].zoom_ratio, 100.0f);
  EXPECT_EQ(GetZoomRate(0), 100.0);
  EXPECT_EQ(GetButtonZoomRatio(0), 30);
  wide->v.crop_width = 4000;
  wide->v.zoom_width = 2000;
  // 4000 / 2000 = 2 with no UpdateReferenceData in between, so this getter reads the host's widths
  // at the time of the call.
  EXPECT_EQ(GetButtonZoomRatio(0), 2);
}

TEST_P(SharedState, SensorTypeNeedsTheCalibrationRecord) {
  EXPECT_EQ(get_g_paf_cal_sensor_type(0), 3);
  // A null blob and a null record both give -1, but only the missing record logs. The count of one
  // below covers both calls, so the blob case must stay silent.
  wide->cal.paf_cal = nullptr;
  EXPECT_EQ(get_g_paf_cal_sensor_type(0), -1);
  wide->ref()[0] = nullptr;
  EXPECT_EQ(get_g_paf_cal_sensor_type(0), -1);
  EXPECT_EQ(aftest::CountLines("[VRL_AF_ERR] get_g_paf_cal_sensor_type (line 603) : Cal Data is NULL!!\n"), 1);
}

TEST_P(SharedState, UniformSceneCountWithoutStatistics) {
  // Views the statistics block as 32-bit words. Words 21 to 36 are zeroed first, so the result
  // does not depend on what the host was filled with.
  uint32_t* words = reinterpret_cast<uint32_t*>(wide->v.stats73);
  for (int i = 21; i <= 36; ++i) words[i] = 0;
  EXPECT_EQ(GetUniformSceneCount(0), wrn() ? 1 : -1);  // an all-zero block divides nothing
  words[21] = 50;
  words[22] = 50;
  // Two equal nonzero words among the sixteen raise the count from 1 to 2 on Wrn. QC answers -1 in
  // both cases.
  EXPECT_EQ(GetUniformSceneCount(0), wrn() ? 2 : -1);
}

}  // namespace
