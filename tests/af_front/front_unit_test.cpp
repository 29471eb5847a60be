// Front AF objects on the fake front host: lens model, intake, helpers,
// locus tables and the shared host services on the front layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvlog/capture.h"

#include "front_af.h"
#include "host/front_af_host.h"

// Drives the front AF library through a fake host: a test typically writes inputs into the host's
// record, calls a library routine, then reads the outcome from a return value, the library's
// globals or the host's record and list of calls. The host's function and reference tables are
// linked before any other library call. Library state lives in globals that outlast a test, so the
// fixture links a new host and clears shared state each time. Tests on the fixture set cooked
// calibration directly, while the boot test runs the real start-up on hosts of its own.
extern "C" int FrontAfLib_AfTableLink(_FrontAfFuncTable*, _FrontAfRefTable*);
extern "C" int FrontAfLib_BootingInit();

namespace {

using fakehost::FrontAfHost;

struct Front : ::testing::Test {
  explicit Front(uint32_t chip = 0) : host(chip) {
    FrontAfLib_AfTableLink(host.func(), host.ref());
    // These globals would otherwise carry the last test's values over, so results would depend on
    // test order.
    front_g_common_variable = _FrontAfCommonVariable{};
    Front_ResetIntakeState();
  }
  // Stores cooked values straight into the library, bypassing boot, so nothing is halved or
  // checked: 120 here is the far code itself, even on Wrn.
  void Calibrate(uint32_t far_code, uint32_t near_code, uint8_t factory = 0, uint8_t pdaf = 0) {
    _FrontCalData cal{};
    cal.far_code = far_code;
    cal.near_code = near_code;
    cal.factory_af_flag = factory;
    cal.paf_cal_valid = pdaf;
    set_g_cal_data(&cal);
  }
  // The library is linked to this object's tables, which is why each test builds its own host and
  // links again in the constructor.
  FrontAfHost host;
};

// The cooked calibration of the boot: the host record's codes (+8 the 50 cm
// code, +12 the middle code) and offsets halved on Wrn, then checked.
TEST(FrontBoot, CookedCalibration) {
  // Rows sit on the edges of the checks. Far codes 0 and 511 become 120 and raise the factory
  // flag, and so does Wrn's 1, which halves to 0; Wrn's 240 also ends at 120 but keeps the flag at
  // 0. Near codes 600 and 1024 / 2 = 512 become 320, while 511 and 0 stay. Offsets of 51 after any
  // halving become 0; on chip 1 a plus of 7 ends at 3 and a minus of 3 at 2. Date 20170717 marks
  // the PAF data invalid, 20170718 valid.
  struct Case {
    uint32_t chip, far_code, add_50, middle, near_code, add_80;
    uint16_t plus, minus;
    uint8_t module;
    int32_t date;
    _FrontCalData want;  // factory, PAF invalid, PAF valid, module, reserved, plus, minus, far, middle, near, add_80, add_50
  } cases[] = {
      {1, 0, 250, 260, 600, 150, 51, 3, 77, 20170717, {1, 1, 0, 1, 0, 0, 2, 120, 260, 320, 150, 250}},
      {1, 511, 250, 260, 0, 150, 7, 51, 76, 20170718, {1, 0, 1, 0, 0, 3, 0, 120, 260, 0, 150, 250}},
      {1, 510, 250, 260, 511, 150, 2, 1, 0, 20190101, {0, 0, 1, 0, 0, 2, 1, 510, 260, 511, 150, 250}},
      {0, 240, 500, 400, 700, 300, 7, 3, 77, 20190101, {0, 0, 1, 1, 0, 3, 1, 120, 200, 350, 150, 250}},
      {0, 1, 500, 400, 1024, 300, 102, 103, 0, 20190101, {1, 0, 1, 0, 0, 0, 0, 120, 200, 320, 150, 250}},
  };
  for (const Case& c : cases) {
    fakehost::FrontAfHost host(c.chip);
    host.SetCalibration(c.far_code, c.near_code, c.date);
    // The record's middle field ends up in add_50, and middle2 in the cooked middle. The two
    // inputs differ in every row, so a swap shows.
    host.cal.middle = c.add_50;    // +8
    host.cal.middle2 = c.middle;   // +12
    host.cal.add_80 = c.add_80;
    host.cal.plus_offset = c.plus;
    host.cal.minus_offset = c.minus;
    reinterpret_cast<uint8_t*>(&host.cal)[74] = c.module;
    // Boot reads the host through these tables, so a failed link must stop the test here.
    ASSERT_EQ(FrontAfLib_AfTableLink(host.func(), host.ref()), 1);
    ASSERT_EQ(FrontAfLib_BootingInit(), 1);
    const _FrontCalData got = front_get_g_cal_data();
    SCOPED_TRACE(testing::Message() << "chip " << c.chip << " far " << c.far_code);
    EXPECT_EQ(got.factory_af_flag, c.want.factory_af_flag);
    EXPECT_EQ(front_g_factory_af_validity, c.want.factory_af_flag);
    EXPECT_EQ(got.paf_cal_invalid, c.want.paf_cal_invalid);
    EXPECT_EQ(got.paf_cal_valid, c.want.paf_cal_valid);
    EXPECT_EQ(got.module_version_flag, c.want.module_version_flag);
    EXPECT_EQ(got.plus_offset, c.want.plus_offset);
    EXPECT_EQ(got.minus_offset, c.want.minus_offset);
    EXPECT_EQ(got.far_code, c.want.far_code);
    EXPECT_EQ(got.middle, c.want.middle);
    EXPECT_EQ(got.near_code, c.want.near_code);
    EXPECT_EQ(got.add_80, c.want.add_80);
    EXPECT_EQ(got.add_50, c.want.add_50);
    EXPECT_EQ(got.paf_cal_data_info, static_cast<uint32_t>(c.date));
    EXPECT_EQ(got.paf_cal_errcheck, 0x5a5au);
  }
}

// Clamping comes before doubling: -5 becomes 1 and is sent as 2, and 600 becomes 511 and is sent
// as 1022. Slot 0 is the lens move.
TEST_F(Front, LensCodesAreClampedAndDoubledOnWrn) {
  Calibrate(120, 320);
  front_set_g_lens_position(-5);
  front_set_g_lens_position(600);
  const auto moves = host.CallsTo(0);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].args[0], 2);
  EXPECT_EQ(moves[1].args[0], 1022);
  EXPECT_EQ(host.v.lens_position, 1022);
}

TEST_F(Front, LensModelDistances) {
  struct Case {
    uint32_t far_code, near_code;
    int code;
    float cm;
  } cases[] = {
      {120, 320, 120, 100.0f}, {120, 320, 320, 20.0f},
      {120, 320, -400, 1000.0f},  // far below the far code: 10 m
      {200, 200, 300, 100.0f},    // equal codes span nothing: the far distance
  };
  for (const Case& c : cases) {
    Calibrate(c.far_code, c.near_code);
    front_set_g_lens_position(c.code < 0 ? 0 : c.code);
    // The setter clamps its code, so a negative one never reaches the model that way. The model is
    // called directly instead, and its metres are scaled to the centimetres the table uses.
    if (c.code < 0) host.v.object_distance = Front_LensObjectDistance(c.code, front_get_g_cal_data()) * 100.0f;
    EXPECT_NEAR(host.v.object_distance, c.cm, 0.01f) << c.far_code << " " << c.near_code << " " << c.code;
  }
  // The codes would otherwise span 0 to 320; the factory flag makes the distance ignore them.
  Calibrate(0, 320, 1);
  front_set_g_lens_position(200);
  EXPECT_EQ(host.v.object_distance, 100.0f);  // factory AF: fixed 1 m
}

TEST_F(Front, FaceValidityNeedsWidthAbove260InsideTheCropBand) {
  struct Case {
    uint16_t left, top, right, bottom;
    uint8_t valid;
  } cases[] = {{1000, 1000, 1250, 1300, 0}, {1000, 1000, 1261, 1300, 1}, {1000, 0, 1261, 200, 0}};
  // The crop height places the band. The third face is 261 wide like the second, and only its
  // vertical position, 0 to 200, rejects it.
  host.v.crop_height = 3000;
  for (const Case& c : cases) {
    host.v.face_count = 1;
    host.v.face_flag = 1;
    host.v.face[0] = c.left;
    host.v.face[1] = c.top;
    host.v.face[2] = c.right;
    host.v.face[3] = c.bottom;
    Front_UpdateFaceData();
    EXPECT_EQ(front_get_g_face_data().flag, c.valid) << c.right - c.left;
  }
}

// The same 0.11 rate is stored as 1 when the PD statistics are valid and as 2 when they are not.
TEST_F(Front, GyroThresholdFollowsPdValidity) {
  struct Case {
    uint16_t validity;
    int32_t result;
  } cases[] = {{1, 1}, {0, 2}};
  for (const Case& c : cases) {
    // Restarts the buffer so that each row's result lands in entry 0.
    Front_ResetIntakeState();
    Calibrate(120, 320, 0, 1);
    host.v.paf_stats_valid = c.validity;
    host.v.gyro = {0.11f, 0.0f, 0.0f, 0};
    Front_UpdateGyroData();
    EXPECT_EQ(front_g_gyroBuffer[0], c.result) << c.validity;
  }
  // Entry 0 was filled by the last row, so this sample's place is entry 1, which must still read 0
  // despite the huge rate.
  host.v.gyro = {1234.0f, 5.0f, 5.0f, 0};  // ignored sample
  Front_UpdateGyroData();
  EXPECT_EQ(front_g_gyroBuffer[1], 0);
}

TEST_F(Front, TripodCountsNegativeRatesAsStill) {
  host.v.gyro = {-0.5f, 0.0f, 0.0f, 0};
  EXPECT_EQ(Front_CheckTripodFlag(), 1);  // the first test drops the 100.0 seed
  host.v.gyro = {0.006f, 0.0f, 0.0f, 0};
  EXPECT_EQ(Front_CheckTripodFlag(), 0);
  host.v.gyro = {0.0f, 0.0f, 0.0f, 0};
  // Every call pushes a sample. The 0.006 reading stays in the window through 19 still samples,
  // and the 20th pushes it out.
  for (int i = 0; i < 19; ++i) EXPECT_EQ(Front_CheckTripodFlag(), 0) << i;
  EXPECT_EQ(Front_CheckTripodFlag(), 1);
}

// 33333 us is 30 fps and gives 30 and 60; 100000 us is 10 fps and gives 15 and 20, so the first
// count does not drop to 10. A zero frame time, which has no rate, gives 30 and 80.
TEST_F(Front, MinimumFrameCountsFromFps) {
  struct Case {
    uint32_t frame_time_us, a, b;
  } cases[] = {{33333, 30, 60}, {100000, 15, 20}, {0, 30, 80}};
  for (const Case& c : cases) {
    host.v.frame_time_us = c.frame_time_us;
    Front_UpdateReferenceData();
    EXPECT_EQ(front_g_common_variable.min_frame_count[0], c.a) << c.frame_time_us;
    EXPECT_EQ(front_g_common_variable.min_frame_count[1], c.b) << c.frame_time_us;
  }
}

// Against 100, a difference of 2 counts as a change in either direction and a difference of 1 does
// not.
TEST_F(Front, FvChangeCheck) {
  EXPECT_EQ(Front_Change_FV_Check(98, 100), 1);
  EXPECT_EQ(Front_Change_FV_Check(99, 100), 0);
  EXPECT_EQ(Front_Change_FV_Check(102, 100), 1);
}

// The far code lands at CDAF[12] and rich[14], the near code at CDAF[17] and rich[25]; entries
// beyond the lens range stop at 511. Kind 1 searches the CDAF table and kind 3 the rich one.
TEST_F(Front, LocusTablesFromFarAndNear) {
  Calibrate(100, 300);
  Front_MakeLocusTable();
  const std::vector<int32_t> cdaf = {15,  20,  25,  29,  33,  37,  40,  43,  46,  49,  52,  86,
                                     100, 143, 171, 214, 248, 300, 367, 443, 511, 511, 511, 511};
  const std::vector<int32_t> rich = {15,  20,  25,  29,  33,  37,  40,  43,  46,  49,  52,  67,  76,
                                     86,  100, 114, 129, 143, 157, 171, 190, 214, 233, 257, 276, 300,
                                     314, 329, 348, 367, 386, 414, 443, 476, 511, 511, 511, 511, 511};
  EXPECT_EQ(std::vector<int32_t>(front_g_cdaf_locus_table, front_g_cdaf_locus_table + 24), cdaf);
  EXPECT_EQ(std::vector<int32_t>(front_g_rich_locus_table, front_g_rich_locus_table + 39), rich);
  struct Case {
    int code, kind, index;
  } index_cases[] = {
      {93, 1, 12},  // halfway between 86 and 100: the higher index
      {92, 1, 11}, {300, 1, 0},  // above entry 16 (248) of the 17 searched entries
      {0, 1, 0},   {100, 2, 0}, {100, 0, -1}, {100, 4, -1}, {100, 3, 14},
  };
  for (const Case& c : index_cases) EXPECT_EQ(Front_GetEflIndex(c.code, c.kind), c.index) << c.code << " " << c.kind;
  // An index past the end is held at the last usable entry: 20 reads CDAF[16] = 248, and 50 reads
  // the last rich entry, 511.
  EXPECT_EQ(Front_GetLensPosFromEflIndex(20, 1), 248);
  EXPECT_EQ(Front_GetLensPosFromEflIndex(50, 3), 511);
  EXPECT_EQ(Front_GetLensPosFromEflIndex(3, 0), 0);
  EXPECT_EQ(Front_GetLensPosFromEflIndex(3, 4), 0);
  EXPECT_EQ(Front_GetLensPosFromEflIndex(-1, 1), 0);
  host.v.crop_width = 1988;  // this crop searches all 24 CDAF entries
  host.v.crop_height = 1120;
  EXPECT_EQ(Front_GetEflIndex(300, 1), 17);
  // The wider search does not extend this lookup: index 17 still gives 248 and not the 300 stored
  // there, so the two calls are not inverses under this crop.
  EXPECT_EQ(Front_GetLensPosFromEflIndex(17, 1), 248);
}

// With the flag set, the given 200 and 400 are ignored: the far slots hold 120 and the near slots
// 300.
TEST_F(Front, FactoryFlagAnchorsTheTables) {
  Calibrate(200, 400, 1);
  Front_MakeLocusTable();
  EXPECT_EQ(front_g_cdaf_locus_table[12], 120);
  EXPECT_EQ(front_g_cdaf_locus_table[17], 300);
  EXPECT_EQ(front_g_rich_locus_table[14], 120);
  EXPECT_EQ(front_g_rich_locus_table[25], 300);
}

// The ring keeps the newest ten entries; the block takes up to 40 and a reset
// starts it again from the ring, oldest first, then calls the Wrn hooks.
TEST_F(Front, DebugRingAndBlock) {
  ResetDebugQueue();
  host.v.apex[1] = 300;  // Tv
  host.v.apex[2] = 400;  // Sv
  host.v.gyro = {0.25f, -0.5f, 0.0f, 0};
  Front_UpdateReferenceData();
  front_g_common_variable.af_method = AF_METHOD_PHASE;
  // Entries carry lens codes 100 to 111, and only the last has its stage argument set, so its
  // packed word differs from the one before.
  for (int i = 0; i < 12; ++i) Front_UpdateDebugData(static_cast<short>(100 + i), 7, 2, 3, i == 11 ? 1 : 0, 99);
  const _FrontAfExifInfo& x = host.Exif();
  EXPECT_EQ(x.debug_count, 12);
  // Twelve writes into ten slots wrap the tail to 2, which leaves the newest entry in slot 1.
  EXPECT_EQ(front_g_debug_queue_tail, 2);
  EXPECT_EQ(x.debug[11].lens_and_faces, 111);
  EXPECT_EQ(x.debug[11].gyro[0], 250);
  EXPECT_EQ(x.debug[11].gyro[1], -500);
  EXPECT_EQ(uint64_t{x.debug[11].packed}, afshared::PackDebugWord(99, 3, 1, 2));  // a stage with phase AF: the phase value
  EXPECT_EQ(uint64_t{x.debug[10].packed}, afshared::PackDebugWord(7, 3, 0, 2));
  EXPECT_EQ(x.debug[11].tv, 300);
  EXPECT_EQ(front_g_debug_queue[1].tv, 0);  // ring entries carry no Tv / Sv
  Front_ResetDebugData();
  EXPECT_EQ(x.debug_count, 10);
  // Codes 100 and 101 were overwritten in the ring, so the refilled block starts at 102.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(x.debug[i].lens_and_faces, 102 + i) << i;
  EXPECT_EQ(x.debug[10].lens_and_faces, 0);
  EXPECT_EQ(uint64_t{x.debug[11].packed}, 0u);
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].slot, 12);
  EXPECT_EQ(host.calls[1].slot, 11);
  // Ten entries remain after the reset, so 31 more would make 41, one above the block's limit.
  for (int i = 0; i < 31; ++i) Front_UpdateDebugData(1, 1, 0, 0, 0, 0);
  EXPECT_EQ(x.debug_count, 40);  // full: later entries go to the ring only
  EXPECT_EQ(x.debug[39].lens_and_faces, 1);
}

// Routines nothing in the library calls, kept for the host's tools.
TEST_F(Front, UncalledHelpers) {
  Front_InitKalmanFilter(9);  // no tracking AF on the front: the normal start values
  for (const _AfKalmanFilter& f : front_g_common_variable.kalman) {
    EXPECT_EQ(f.q, 0.001);
    EXPECT_EQ(f.r, 0.002);
    EXPECT_EQ(f.x, 0.0);
    EXPECT_EQ(f.p, 1.0);
    EXPECT_EQ(f.k, 1.0);
  }
  Calibrate(120, 320, 0, 1);
  host.v.paf_stats_valid = 0;
  host.v.crop_width = 1988;
  // This call also refreshes binning_mode, which reads 1 with the 1988 crop width and 0 with 4000.
  front_set_g_flag_contrast_only_mode();
  EXPECT_EQ(front_g_common_variable.flag_contrast_only_mode, 1);
  EXPECT_EQ(front_g_common_variable.binning_mode, 1);
  host.v.crop_width = 4000;
  host.v.paf_stats_valid = 1;
  front_set_g_flag_contrast_only_mode();
  EXPECT_EQ(front_g_common_variable.flag_contrast_only_mode, 0);
  EXPECT_EQ(front_g_common_variable.binning_mode, 0);
  EXPECT_EQ(Front_GetTransitionValidByCropinfo(), 0);
  front_g_common_variable.af_roi = {10, 20, 30, 40};
  const _FrontAfRoiCoordinatesData roi = Front_GetRoi();
  EXPECT_EQ(roi.x, 10);
  EXPECT_EQ(roi.y_end, 40);
}

// Both forms share one stored state, so the second step sees no change after the first. Aperture
// 100 is not a counted state: it returns 0 and leaves 24 stored, which is why the next message
// reads 24 -> 240.
TEST_F(Front, ApertureChecksLogACountedNewState) {
  qvlog::StartCapture();
  struct Step {
    int16_t aperture;
    int scene_check;  // 1: the scene-change form
    int changed;
  } steps[] = {{24, 0, 1}, {24, 1, 0}, {100, 0, 0}, {240, 1, 1}, {240, 0, 0}, {15, 0, 1}};
  for (const Step& s : steps) {
    host.v.aperture = s.aperture;
    EXPECT_EQ(s.scene_check ? Front_CheckApertureChangeForSceneChange() : Front_CheckApertureChange(), s.changed)
        << s.aperture;
  }
  std::vector<std::string> texts;
  for (const qvlog::Line& l : qvlog::Lines())
    if (l.text.find("Aperture State changed!") != std::string::npos) texts.push_back(l.text);
  ASSERT_EQ(texts.size(), 3u);
  // The shorter function name is a prefix of the scene-change one, so the text after it is needed
  // to tell them apart.
  EXPECT_NE(texts[0].find("Front_CheckApertureChange (line"), std::string::npos);
  EXPECT_NE(texts[0].find("changed!(0 -> 24)"), std::string::npos);
  EXPECT_NE(texts[1].find("Front_CheckApertureChangeForSceneChange"), std::string::npos);
  EXPECT_NE(texts[1].find("changed!(24 -> 240)"), std::string::npos);
  EXPECT_NE(texts[2].find("changed!(240 -> 15)"), std::string::npos);
}

// The camera start rates the gyro from the intake's magnitudes; a frame
// re-rates it while it is unreliable.
TEST_F(Front, GyroReliabilityFollowsTheIntake) {
  host.v.gyro = {0.0f, 0.0f, 0.0f, 0};
  // The rating works on the values taken in here, so a new host rate has no effect on it until
  // this call has run.
  Front_UpdateReferenceData();
  set_g_flag_gyro_reliability();
  EXPECT_EQ(get_g_flag_gyro_reliability(), 2);  // no rate on any axis
  host.v.gyro = {-0.4f, 0.2f, 0.0f, 0};
  Front_UpdateReferenceData();
  set_g_flag_gyro_reliability();
  EXPECT_EQ(get_g_flag_gyro_reliability(), 1);
  host.v.gyro = {0.0f, 3.5f, 0.0f, 0};
  Front_UpdateReferenceData();
  set_g_flag_gyro_reliability();
  // A single axis at 3.5 is enough for the rating 2, the same value that a complete lack of motion
  // gives.
  EXPECT_EQ(get_g_flag_gyro_reliability(), 2);
}

}  // namespace
