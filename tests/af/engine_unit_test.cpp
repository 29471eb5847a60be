// Engine steps that the host cannot reach yet through the entries alone: the
// contrast search's frame limit (its coarse-scan stage is entered only by the
// wobbling handler), the debug ring across a restart inside a run, and stage
// handlers set up in states a scene takes long to reach: the last frame
// index, a gyro shake found by the scan-range choice, an AE restart in slow
// motion, a face change after completion, the run reset of the face state,
// the tracking-box history at extreme host words and the bench sweep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"
#include "af_test_util.h"

using fakehost::AfHost;

namespace {

template <class T>
T Copy(T v) {  // packed fields are read by value
  return v;
}

class ContrastLimit : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ContrastLimit, LimitSetsErrorPositionAndEntersErrorEnd) {
  AfHost host(0, GetParam());
  host.v.af_mode = 0;
  host.v.frame_duration_us = 100000;  // 10 fps: the limit is 30 frames
  ASSERT_EQ(AfLib_AfTableLink(host.func(), host.ref(), 0), 1);
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  host.v.lens_position = static_cast<uint16_t>(GetLensPosFromEflIndex(0, 1, 1) * (GetParam() == 0 ? 2 : 1));
  AfLib_AlgorithmInit(0);
  ASSERT_EQ(AfLibVarWide.af_stage, AF_STAGE_CONTRAST_WOBBLING);
  // A flat curve swept from the far end: no scan end before the limit.
  AfLibVarWide.af_stage = AF_STAGE_CONTRAST_COARSE_SCAN;
  AfLibVarWide.contrast.range_start_slot = 0;
  AfLibVarWide.contrast.range_end_slot = 46;
  qvlog::StartCapture();
  AfLib_ExecuteMain(0);  // ROI delay
  for (int i = 0; i < 29; ++i) AfLib_ExecuteMain(0);
  EXPECT_EQ(AfLibVarWide.total_frame_cnt, 29);
  EXPECT_EQ(AfLibVarWide.af_stage, AF_STAGE_CONTRAST_COARSE_SCAN);
  AfLib_ExecuteMain(0);
  EXPECT_EQ(AfLibVarWide.af_stage, AF_STAGE_ERROR_END);
  EXPECT_EQ(AfLibVarWide.total_frame_cnt, 0);
  EXPECT_EQ(AfLibVarWide.contrast.err_pos, -GetLensPosFromEflIndex(0, 20, 1));
  const std::string expected = "[VRL_AF_ERR] MaintenanceContrastAf (line 9871) Exceed MAX_TOTAL_FRAME_COUNT(30)!! "
                               "(err_pos = " + std::to_string(AfLibVarWide.contrast.err_pos) + ")\n";
  int found = 0;
  for (const auto& l : qvlog::Lines()) found += l.text == expected;
  EXPECT_EQ(found, 1);
}

// With PD valid the search history never grows past its 80 records.
TEST_P(ContrastLimit, LongPhaseSearchStaysInsideTheGoalHistory) {
  AfHost host(0, GetParam());
  host.v.af_mode = 1;
  host.v.wide_pd_validity = 1;
  ASSERT_EQ(AfLib_AfTableLink(host.func(), host.ref(), 0), 1);
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  AfLib_AlgorithmInit(0);
  set_g_af_method(0, AF_METHOD_CONTRAST, 0);
  AfLibVarWide.af_stage = AF_STAGE_CONTRAST_COARSE_SCAN;
  AfLibVarWide.total_frame_cnt = 75;
  AfLibVarWide.delay_count_for_roi_setting = 0;
  AfLibVarWide.contrast.scan_direction_skip_cnt = 0;
  for (int i = 0; i < 10; ++i) AfLib_ExecuteMain(0);  // sanitizers watch the history writes
  // The scan error-ends at the last frame index; the continuous AF then
  // reports the failure and hands over to scene monitoring.
  EXPECT_EQ(AfLibVarWide.af_stage, AF_STAGE_SCENE_CHANGE_WAIT);
  EXPECT_EQ(host.v.af_status, AF_STATE_CAF_FAILED);
}

_AfExifInfo ExifOf(const AfHost& h) {
  _AfExifInfo x;
  std::memcpy(&x, h.v.exif, sizeof x);
  return x;
}

TEST_P(ContrastLimit, DebugResetCopiesTheRingOldestFirst) {
  AfHost host(0, GetParam());
  ASSERT_EQ(AfLib_AfTableLink(host.func(), host.ref(), 0), 1);
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  AfLib_AlgorithmInit(0);
  AfLib_ExecuteMain(0);
  for (int i = 1; i <= 12; ++i) UpdateDebugData(0, 100, 1000 + i, 0, 0, 5, 0);
  for (int i = 0; i < 10; ++i) host.v.exif[34 + 20 * i + 16] = 77;  // the host's Tv bytes stay
  host.ClearCalls();
  ResetDebugData(0);
  const _AfExifInfo x = ExifOf(host);
  EXPECT_EQ(Copy(x.debug_count), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Copy(x.debug[i].packed & 0xffffffffu), 1003u + i) << i;
    EXPECT_EQ(Copy(x.debug[i].tv), 77) << i;
  }
  for (int i = 10; i < 40; ++i) EXPECT_EQ(Copy(x.debug[i].packed), 0u) << i;
  if (GetParam() == 0) {
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].slot, 9);
    EXPECT_EQ(host.calls[1].slot, 8);
  } else {
    EXPECT_TRUE(host.calls.empty());
  }
}

TEST_P(ContrastLimit, DebugEntryPacking) {
  AfHost host(0, GetParam());
  ASSERT_EQ(AfLib_AfTableLink(host.func(), host.ref(), 0), 1);
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  host.v.gyro[0] = -1.5f;
  host.v.gyro[1] = 40.0f;  // 40000: only the low 16 bits
  host.v.gyro[2] = 0.0019f;
  host.v.face_count = 18;  // low 4 bits
  AfLib_AlgorithmInit(0);
  struct Case {
    int method, stage, rel, goal;
    uint64_t expected;
  } cases[] = {
      {AF_METHOD_CONTRAST, 5, 200, 300, 7 + ((200ull + 4096 * 5) << 32) + (300ull << 48)},
      {AF_METHOD_CONTRAST, 1, 5000, 10, 7 + ((4095ull + 4096) << 32) + (10ull << 48)},
      {AF_METHOD_CONTRAST, 20, 0, 10, 7 + (4ull << 44) + (11ull << 48)},  // 4096 x 20 carries into the goal
      {AF_METHOD_PHASE, 9, 0, 0, 58 + (9ull << 44)},                        // window in place of the FV
      {AF_METHOD_PHASE, 0, 0, 0, 7},
  };
  const uint16_t before = ExifOf(host).debug_count;
  for (const Case& c : cases) {
    set_g_af_method(0, static_cast<_AfMethod>(c.method), 0);
    UpdateDebugData(0, 0x1234, 7, c.goal, c.rel, static_cast<uint8_t>(c.stage), 58);
  }
  const _AfExifInfo x = ExifOf(host);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const _AfDebugInfo& d = x.debug[before + i];
    EXPECT_EQ(Copy(d.packed), cases[i].expected) << i;
    EXPECT_EQ(Copy(d.lens_and_faces), 0x2234) << i;
    EXPECT_EQ(Copy(d.gyro[0]), -1500);
    EXPECT_EQ(Copy(d.gyro[1]), static_cast<int16_t>(40000 & 0xffff));
    EXPECT_EQ(Copy(d.gyro[2]), 1);
  }
}

TEST_P(ContrastLimit, FullHostBlockDropsEntriesAndTheExifLine) {
  AfHost host(0, GetParam());
  ASSERT_EQ(AfLib_AfTableLink(host.func(), host.ref(), 0), 1);
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  AfLib_AlgorithmInit(0);
  std::memset(host.v.exif + 834, 0xee, 4);  // the word after the entries
  for (int i = 0; i < 30; ++i) UpdateDebugData(0, 1, i, 0, 0, 1, 0);
  UpdateAfStatus(0, AF_STATE_SAF_FOCUSED);
  qvlog::StartCapture();
  UpdateDebugData(0, 1, 99, 0, 0, 14, 0);  // the 41st entry
  EXPECT_EQ(ExifOf(host).debug_count, 40);
  EXPECT_EQ(host.v.exif[834], 0xee);
  EXPECT_TRUE(qvlog::Lines().empty());
  ResetDebugData(0);  // room again: the line follows the next step once
  UpdateDebugData(0, 1, 99, 0, 0, 14, 0);
  UpdateDebugData(0, 1, 99, 0, 0, 14, 0);
  int lines = 0;
  for (const auto& l : qvlog::Lines()) lines += l.text.rfind("[FA_EXIF] 0 : ", 0) == 0;
  EXPECT_EQ(lines, 1);
}

INSTANTIATE_TEST_SUITE_P(Platforms, ContrastLimit, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "Qc"; });


// A booted camera of the host with its AF started, the engine record at hand.
struct Started {
  Started(int cam, uint32_t chip, uint32_t af_mode) : host(cam, chip), cam(cam) {
    host.v.af_mode = af_mode;
    EXPECT_EQ(AfLib_AfTableLink(host.func(), host.ref(), cam), 1);
    EXPECT_EQ(AfLib_BootingInit(cam), 1);
    AfLib_AlgorithmInit(cam);
    host.ClearCalls();
  }
  _AfLibVariable& E() const { return EngineRecord(cam); }
  void SetLens(int code) { host.v.lens_position = static_cast<uint16_t>(code * (host.chip() == 0 ? 2 : 1)); }
  AfHost host;
  int cam;
};

int LineIndex(const std::string& needle) {
  const auto& lines = qvlog::Lines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].text.find(needle) != std::string::npos) return static_cast<int>(i);
  return -1;
}

class EngineStages : public ::testing::TestWithParam<uint32_t> {
 protected:
  uint32_t chip() const { return GetParam(); }
};

// A valid peak found on frame 79 completes the scan: the peak search runs
// before the frame limit ends the rest.
TEST_P(EngineStages, PeakOnTheLastFrameIndexCompletes) {
  Started s(0, chip(), 0);
  _AfLibVariable& e = s.E();
  s.SetLens(GetLensPosFromEflIndex(0, 20, 1));
  UpdateReferenceData(0);
  e.af_stage = AF_STAGE_CONTRAST_COARSE_SCAN;
  e.contrast_start_delay_cnt = 3;
  e.total_frame_cnt = 79;
  _ContrastParam& c = e.contrast;
  c.scan_frame_cnt = 5;
  c.peak_state = 1;
  c.peak_position = 250;
  c.peak_index = 70;
  c.fv_main[70] = c.peak_fv = 1000;
  c.prev_fv_main = 500;
  c.curr_fv_main = 100;  // far below the peak: the peak is valid
  c.extra_frame_cnt = 1;
  AfStageContrastCoarseScan(&e);
  EXPECT_EQ(e.af_stage, AF_STAGE_COMPLETED);
  EXPECT_THAT(s.host.LensCommands(), ::testing::ElementsAre(250));
}

// Stages 5, 6 and 7 that find a gyro shake in the scan-range choice stay in
// the gyro wait but run the rest of their frame.
TEST_P(EngineStages, GyroShakeInTheRangeChoiceKeepsStageElevenAndRunsTheFrame) {
  for (_AfStage stage : {AF_STAGE_CONTRAST_WOBBLING, AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL}) {
    SCOPED_TRACE(stage);
    Started s(1, chip(), 4);
    _AfLibVariable& e = s.E();
    s.SetLens(GetLensPosFromEflIndex(1, 34, 1));
    UpdateReferenceData(1);
    g_common_variable[1].gyro[0] = 1.0f;
    set_g_flag_gyro_reliability(1);
    for (uint32_t& g : g_gyroBuffer[1]) g = 1;
    e.flag_lumora = 0;
    e.p2c = 1;
    e.total_frame_cnt = 7;
    e.af_stage = stage;
    s.host.v.af_status = 0;
    s.host.ClearCalls();
    if (stage == AF_STAGE_CONTRAST_WOBBLING) AfStageContrastWobbling(&e);
    else AfStageHybridFindTentativeGoal(&e);
    EXPECT_EQ(e.af_stage, AF_STAGE_GYRO_STABLE_WAIT);
    EXPECT_EQ(s.host.v.af_status, AF_STATE_CAF_SCANNING);
    if (stage == AF_STAGE_CONTRAST_WOBBLING) {
      EXPECT_EQ(e.total_frame_cnt, 0) << "the run reset ran";
      EXPECT_THAT(s.host.LensCommands(), ::testing::ElementsAre(GetLensPosFromEflIndex(1, 28, 1)));
    } else {
      EXPECT_EQ(e.p2c, 0);
    }
  }
}

// The hybrid scan that finds the shake in its range choice stays in the gyro
// wait and still takes its scan steps: the lens moves on to the next code.
TEST_P(EngineStages, GyroShakeInTheHybridScanRangeChoiceStillStepsTheLens) {
  Started s(1, chip(), 4);
  _AfLibVariable& e = s.E();
  set_g_af_method(1, AF_METHOD_HYBRID, 0);
  s.SetLens(GetLensPosFromEflIndex(1, 10, 2));
  UpdateReferenceData(1);
  g_common_variable[1].gyro[0] = 1.0f;
  set_g_flag_gyro_reliability(1);
  for (uint32_t& g : g_gyroBuffer[1]) g = 1;
  e.af_stage = AF_STAGE_HYBRID_SCAN;
  e.total_frame_cnt = 7;
  e.contrast.direction = 1;
  e.contrast.scan_frame_cnt = 2;
  SaveContrastInitApexData(&e);  // the exposure of the scan start: no AE change
  s.host.ClearCalls();
  AfStageHybridScan(&e);
  EXPECT_EQ(e.af_stage, AF_STAGE_GYRO_STABLE_WAIT);
  EXPECT_EQ(s.host.LensCommands().size(), 1u);
}

// In slow motion an AE restart on the tele camera does not end the frame:
// the scan still commands its next lens code.
TEST(EngineStagesWrn, SlowMotionAeRestartStillMovesTheLens) {
  Started s(1, 0, 4);
  _AfLibVariable& e = s.E();
  s.SetLens(GetLensPosFromEflIndex(1, 10, 1));
  UpdateReferenceData(1);
  g_common_variable[1].apex_data.bv = 500;
  g_common_variable[1].apex_data.exposure_time_us = 10000;
  e.af_stage = AF_STAGE_CONTRAST_COARSE_SCAN;
  e.flag_slow_motion = 1;
  e.contrast_start_delay_cnt = 3;
  e.contrast.direction = 1;
  e.contrast.range_start_slot = 0;
  e.contrast.range_end_slot = 46;
  e.ae_change_restart_cnt = 0;
  e.af_start_snapshot[2] = 30000;  // the exposure time moved by 20 ms
  AfStageContrastCoarseScan(&e);
  EXPECT_EQ(e.af_stage, AF_STAGE_SCENE_STABLE_WAIT);
  EXPECT_EQ(s.host.LensCommands().size(), 1u);
}

// A face change after completion reports status 1 before its log line.
TEST_P(EngineStages, CompletedFaceChangeReportsTheStatusFirst) {
  for (int16_t bv : {-200, 500}) {
    SCOPED_TRACE(bv);
    Started s(0, chip(), 1);
    _AfLibVariable& e = s.E();
    g_common_variable[0].apex_data.bv = bv;
    g_common_variable[0].face_data = {1, 1, 3000, 2000, 3400, 2400};
    set_g_roi_type(0, ROI_TYPE_FACE);
    e.ap_roi_data.window[0][0] = 100;
    e.ap_roi_data.window[0][1] = 100;
    e.ap_roi_data.window[0][2] = 600;
    e.ap_roi_data.window[0][3] = 600;
    e.af_stage = AF_STAGE_COMPLETED;
    s.host.v.af_status = AF_STATE_CAF_FOCUSED;
    qvlog::StartCapture();
    AfStageComplete(&e);
    EXPECT_EQ(e.af_stage, AF_STAGE_READY_TO_AF);
    const int status = LineIndex("UpdateAfStatus (line 338) : AF status 0x1 0x3\n");
    const int face = LineIndex("Face was changed. GOTO AF_STAGE_READY_TO_AF");
    ASSERT_GE(status, 0);
    EXPECT_GT(face, status);
  }
}

// A new AF run keeps the CAF-start ROI, the raw face box, the face samples
// and their averages, but starts the face check afresh: no face of a last
// AF, no samples or averages counted, no depth change pending. The exported
// face-check reset does the same. A QC hybrid face restart near the start ROI
// then waits for a scene change.
TEST(EngineStagesQc, RunResetKeepsTheFaceStartWindow) {
  Started s(0, 1, 1);
  _AfLibVariable& e = s.E();
  _AfFaceCheckState& f = e.face_check;
  const uint16_t start_roi[4] = {1800, 1300, 2200, 1700};
  const uint16_t raw[4] = {1900, 1400, 2100, 1600};
  const _FaceData sample{1, 1, 1900, 1400, 2100, 1600};
  for (int reset = 0; reset < 2; ++reset) {
    SCOPED_TRACE(reset == 0 ? "run start" : "face-check reset");
    std::copy(start_roi, start_roi + 4, f.caf_start_roi);
    std::copy(raw, raw + 4, f.raw_face_box);
    f.final_face[0] = 200, f.final_face[1] = 2000, f.final_face[2] = 1500;
    f.change_state = 1;
    f.face_data_count = 2;
    f.face_samples[0] = sample;
    f.average_count = 1;
    f.avg_size[0] = 200;
    f.depth_change_cnt = 1;
    if (reset == 0) InitUserAfVariable(&e);
    else InitFaceCheckVariable(&e);
    EXPECT_THAT(f.caf_start_roi, ::testing::ElementsAreArray(start_roi));
    EXPECT_THAT(f.raw_face_box, ::testing::ElementsAreArray(raw));
    EXPECT_THAT(f.final_face, ::testing::ElementsAre(0, 0, 0));
    EXPECT_EQ(f.change_state, 2);
    EXPECT_EQ(f.face_data_count, 0);
    EXPECT_EQ(f.average_count, 0);
    EXPECT_EQ(f.depth_change_cnt, 0);
    EXPECT_EQ(f.face_samples[0].left, sample.left);
    EXPECT_EQ(f.avg_size[0], 200u);
  }

  set_g_af_method(0, AF_METHOD_HYBRID, 0);
  set_g_flag_caf_init_for_FD(0, 1);
  g_common_variable[0].face_data = sample;
  e.af_stage = AF_STAGE_SCENE_CHANGE_WAIT;
  SetAfStageForFdRoiChange(&e);
  EXPECT_EQ(e.af_stage, AF_STAGE_SCENE_CHANGE_WAIT);
}

// Tracking-box words at the ends of the host's 32-bit range: the edge
// differences stay defined (the sanitizer build checks) and mark a move.
TEST_P(EngineStages, TrackingBoxAtExtremeWords) {
  Started s(0, chip(), 1);
  _AfLibVariable& e = s.E();
  s.host.v.tracking_flag = 1;
  const int32_t words[] = {std::numeric_limits<int32_t>::max(), -2, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max()};
  for (int32_t w : words) {
    for (int i = 1; i < 5; ++i) s.host.v.tracking_roi[i] = w;
    EXPECT_FALSE(CheckTrackingRoiStable(&e)) << w;
  }
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(CheckTrackingRoiStable(&e)) << "the history still holds other words";
  EXPECT_TRUE(CheckTrackingRoiStable(&e));
}

// The bench sweep prints the contrast table: its header lines once the frame
// counter is 1, a row per frame, and steps the lens by 20 codes, turning at
// the two ends only.
TEST_P(EngineStages, BenchSweepPrintsTheContrastTable) {
  Started s(0, chip(), 0);
  _AfLibVariable& e = s.E();
  e.total_frame_cnt = 0;
  qvlog::StartCapture();
  std::vector<int> lens;
  s.SetLens(100);
  for (int i = 0; i < 4; ++i) {
    UpdateReferenceData(0);
    TestCodeForScanTest(&e);
    lens.push_back(s.host.v.lens_position / (chip() == 0 ? 2 : 1));
  }
  EXPECT_THAT(lens, ::testing::ElementsAre(0, 0, 20, 40)) << "down from the start, up from code 0";
  EXPECT_EQ(e.af_stage, AF_STAGE_SCAN_TEST);
  EXPECT_EQ(aftest::CountLines("AF_MODE="), 0) << "the status line is not the sweep's";
  const _CalData cal = get_g_cal_data(0);
  const _ApexData a = get_g_apex_data(0);
  char buf[512];
  std::vector<std::string> want;
  const uint16_t* w = e.ap_roi_data.window[0];
  std::snprintf(buf, sizeof buf, "[VRL_AF_LIB][cam_id_0] ap_roi_data[0] %d %d %d %d\n", w[0], w[1], w[2], w[3]);
  want.push_back(buf);
  w = e.ap_roi_data.window[1];
  std::snprintf(buf, sizeof buf, "[VRL_AF_LIB][cam_id_0] ap_roi_data[1] %d %d %d %d\n", w[0], w[1], w[2], w[3]);
  want.push_back(buf);
  const _MultiMainWindowsP5K8 k8 = e.k8_roi_data.main;
  std::snprintf(buf, sizeof buf, "[VRL_AF_LIB][cam_id_0] k8_roi_data[0] %d %d %d %d\n", k8.start_x, k8.start_y,
                k8.end_x, k8.end_y);
  want.push_back(buf);
  std::snprintf(buf, sizeof buf, "[VRL_AF_LIB][cam_id_0] Current Frame Bv (%d), Exp.Time(%d), Fps(%d) Img_size "
                "(4032,3024) \n", a.bv, a.exposure_time_us, a.fps);
  want.push_back(buf);
  std::snprintf(buf, sizeof buf, "[VRL_AF_LIB][cam_id_0] Camera_ID(0) Cal Data Far/Middle/Near (%d, %d, %d) \n",
                cal.far_code, cal.middle, cal.near_code);
  want.push_back(buf);
  want.push_back("[VRL_AF_LIB][cam_id_0] Frame_cnt,  AF_Stage,  Srch_cnt, Lens_code, Comp_Lens,   Fv_Main,    "
                 "Fv_Sub, Peak_Main,  Peak_Sub,   Max_pos,   Min_pos,   Min/Max, Decre_cnt, Pdaf_goal, Pdaf_reli,   "
                 "     bv,      gain,  exp_t[ms]\n");
  // The second call's row: frame 1 of the sweep at lens code 0 (the first
  // call moved it there).
  const _ContrastParam& c = e.contrast;
  std::snprintf(buf, sizeof buf,
                "[VRL_AF_LIB][cam_id_0]          1          3          0          0          0 %10lld %10lld          0"
                "          0 %10d %10d %10.1f          0          0          0 %10d %10.1f %10.1f\n",
                static_cast<long long>(c.fv_main[1]), static_cast<long long>(c.fv_sub[1]), 0, 0, 100.0, a.bv,
                static_cast<double>(a.gain), a.exposure_time_us / 1000.0);
  const std::string second_row = buf;
  std::vector<std::string> got;
  for (const auto& l : qvlog::Lines()) got.push_back(l.text);
  ASSERT_GE(got.size(), 1u + want.size() + 1u);
  EXPECT_THAT(std::vector<std::string>(got.begin() + 1, got.begin() + 1 + want.size()),
              ::testing::ElementsAreArray(want));
  EXPECT_EQ(got[1 + want.size()], second_row);
}

INSTANTIATE_TEST_SUITE_P(Platforms, EngineStages, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "Qc"; });

}  // namespace
