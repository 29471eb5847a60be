// Engine steps that the host cannot reach yet through the entries alone: the
// contrast search's frame limit (its coarse-scan stage is entered only by the
// wobbling handler) and the debug ring across a restart inside a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cstring>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"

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

}  // namespace
