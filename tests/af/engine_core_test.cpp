// The engine core, debug ring and EXIF AF block as a host sees them: through
// the exported entries and the host's tables only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/af_host.h"

using fakehost::AfHost;
using fakehost::AfLibrary;
using ::testing::HasSubstr;

namespace {

template <class T>
T Copy(T v) {  // packed fields are read by value
  return v;
}

class EngineCore : public ::testing::TestWithParam<uint32_t> {
 protected:
  EngineCore() : host(0, GetParam()) {}

  bool Wrn() const { return GetParam() == 0; }

  void Boot() {
    ASSERT_EQ(lib.AfTableLink(host.func(), host.ref(), 0), 1);
    ASSERT_EQ(lib.BootingInit(0), 1);
  }
  void Start() {
    qvlog::StartCapture();
    lib.AlgorithmInit(0);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) lib.ExecuteMain(0);
  }

  _AfExifInfo Exif() const {
    _AfExifInfo x;
    std::memcpy(&x, host.v.exif, sizeof x);
    return x;
  }
  static int Stage(const _AfDebugInfo& d) { return static_cast<int>((d.packed >> 44) & 0xf); }

  int LinesWith(const std::string& text) const {
    int n = 0;
    for (const auto& l : qvlog::Lines())
      if (l.text.find(text) != std::string::npos) ++n;
    return n;
  }
  std::string LineWith(const std::string& text) const {
    for (const auto& l : qvlog::Lines())
      if (l.text.find(text) != std::string::npos) return l.text;
    return {};
  }

  AfLibrary lib;
  AfHost host;
};

TEST_P(EngineCore, SingleAfStartReportsScanningWithItsLogLine) {
  Boot();
  host.v.af_mode = 0;
  Start();
  EXPECT_EQ(host.v.af_status, 32);
  bool found = false;
  for (const auto& l : qvlog::Lines()) {
    if (l.text == "[cam_id_0][VRL_EFL] UpdateAfStatus (line 338) : AF status 0x20 0x0\n") {
      found = true;
      EXPECT_EQ(l.priority, 6);
      EXPECT_EQ(l.tag, "AF_DEBUG");
    }
  }
  EXPECT_TRUE(found);
  EXPECT_THAT(LineWith("AfInit (line 225)"), HasSubstr(".J4(0x9903). mode(0)."));
}

TEST_P(EngineCore, RoiDelayFrameCallsNoSlotAndAddsNoDebugEntry) {
  Boot();
  host.v.af_mode = 0;  // no phase statistics: delay count 2
  Start();
  host.ClearCalls();
  Frames(1);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(Exif().debug_count, 10);
  Frames(1);  // the handler runs now: its debug entry, then the run's reset copies the ring
  const _AfExifInfo x = Exif();
  ASSERT_EQ(x.debug_count, 10);
  EXPECT_EQ(Stage(x.debug[9]), 5);
}

// The first stage follows the AF method: contrast runs the wobbling stage,
// hybrid judges its PD goal (and without phase data fails), phase counts
// failed PD frames.
TEST_P(EngineCore, FirstStageFollowsTheAfMethod) {
  Boot();
  host.v.af_mode = 0;
  host.v.wide_pd_validity = 2;  // hybrid
  Start();
  Frames(4);
  EXPECT_EQ(LinesWith("[VRL_AF_META] MaintenanceHybridAf (line 9754) HYBRID reli: 0, goal: 0, far_pos: 200, fail_cnt: "),
            3);
  EXPECT_EQ(Exif().debug_count, 10);  // search frames without PD add no entry
}

TEST_P(EngineCore, PhaseFailuresFallBackToContrast) {
  Boot();
  host.v.af_mode = 0;
  host.v.wide_pd_validity = 1;  // phase
  Start();
  // Wrn: delay count 1 (no delay); QC single AF: 2.
  const int delay = Wrn() ? 0 : 1;
  Frames(delay + 16);
  EXPECT_EQ(LinesWith("Exceed COUNT"), 0);
  EXPECT_EQ(Exif().debug_count, 10);
  host.ClearCalls();
  Frames(1);
  EXPECT_EQ(LineWith("Exceed COUNT"),
            "[VRL_AF_NOTI] MaintenancePhaseAf (line 9541) Exceed COUNT(fail_cnt_paf = 16, total_frame_cnt = 17, "
            "paf_valid = 1). Change AF Method to CONTRAST!!\n");
  // The run restarts (debug reset: Wrn calls slot 9 then 8) in contrast
  // wobbling. The frame's companion-chip and phase-result slots are not part
  // of the reset.
  std::vector<int> hooks;
  for (const auto& c : host.calls)
    if (c.slot == 8 || c.slot == 9) hooks.push_back(c.slot);
  EXPECT_EQ(hooks, Wrn() ? std::vector<int>({9, 8}) : std::vector<int>());
  Frames(1);  // contrast start: its debug entry is the newest of the ring the reset copies
  const _AfExifInfo x = Exif();
  ASSERT_EQ(x.debug_count, 10);
  EXPECT_EQ(Stage(x.debug[9]), 5);
}

TEST_P(EngineCore, FactoryBuildSkipsTheFirstFiveSingleAfFrames) {
  // The skip count lives for the load: only the first factory single AF of a
  // load (of this binary, only this case runs one) shows the five skips.
  static bool skips_spent = false;
  if (skips_spent) GTEST_SKIP() << "an earlier case of this load spent the factory skips";
  skips_spent = true;
  Boot();
  host.v.af_mode = 0;
  if (Wrn()) host.v.stats76[0] = 1;
  else host.v.qc_factory_binary = 1;
  Start();
  Frames(7);
  for (int n = 1; n <= 5; ++n)
    EXPECT_EQ(LinesWith("[cam_id_0] WaitFactorySingleAfDelay (line 965) [VRL_AF_FUNC] factory single skip " +
                        std::to_string(n) + " \n"),
              1);
  EXPECT_EQ(LinesWith("factory single skip"), 5);
  // Frame 6 is the ROI delay, frame 7 runs the contrast start (its entry is
  // the newest of the ring copied by the run's reset).
  EXPECT_EQ(Exif().debug_count, 10);
  EXPECT_EQ(Stage(Exif().debug[9]), 5);
}

TEST_P(EngineCore, FlashDelayRestartsTheRunAtItsTenthFrame) {
  Boot();
  host.v.af_mode = 0;
  host.v.wrn_flash = 1;  // flash-AF flag
  host.v.face_count = 3;
  host.v.ae_done = 1;
  Start();
  Frames(9);
  EXPECT_EQ(LinesWith("FlashDelay"), 0);
  host.ClearCalls();
  Frames(1);
  EXPECT_EQ(LineWith("FlashDelay"), "[VRL_AF] Camera0   FlashDelay  Flag 1   Cnt 9   FdNum3   AeDone 1");
  EXPECT_EQ(host.CallsTo(9).size(), Wrn() ? 1u : 0u);
  EXPECT_EQ(Exif().debug_count, 10);  // frame 10 ends in the ROI delay
  EXPECT_EQ(Stage(Exif().debug[9]), 0);
  Frames(1);
  EXPECT_EQ(Exif().debug_count, 10);
  EXPECT_EQ(Stage(Exif().debug[9]), 5);
}

TEST_P(EngineCore, ExifBlockAfterInitAndFrames) {
  Boot();
  host.v.af_mode = 0;
  host.v.apex[3] = -300;  // Bv
  host.v.zoom_width = 2016;  // zoom 2.0
  host.v.lens_position = Wrn() ? 300 : 150;
  host.v.aperture = 24;
  host.v.shooting_mode = 7;
  host.v.object_distance = 123.7f;
  std::memset(host.v.exif + 900, 0x5a, 100);  // bytes past the block stay the host's
  Start();
  _AfExifInfo x = Exif();
  const uint16_t k = Wrn() ? 2 : 1;
  EXPECT_EQ(Copy(x.magic0[0]), 0x4146);
  EXPECT_EQ(Copy(x.magic0[1]), 0x4146);
  EXPECT_EQ(Copy(x.magic1[0]), 0x4146);
  EXPECT_EQ(Copy(x.magic2[1]), 0x4146);
  EXPECT_EQ(Copy(x.version), 0x9903);
  EXPECT_EQ(Copy(x.af_mode), 0);
  EXPECT_EQ(Copy(x.far_code), 200 * k);
  EXPECT_EQ(Copy(x.near_code), 400 * k);
  EXPECT_EQ(Copy(x.add_50), 300 * k);
  EXPECT_EQ(Copy(x.lens_position), 150 * k);
  EXPECT_EQ(Copy(x.af_status), 32);
  EXPECT_EQ(Copy(x.debug_count), 10);
  EXPECT_EQ(Copy(x.debug_count_copy), 10);
  EXPECT_EQ(Copy(x.bv), 0xFED4u);
  EXPECT_EQ(Copy(x.marker), 0xD006);
  EXPECT_EQ(Copy(x.zoom_ratio_x10), 20);
  EXPECT_EQ(Copy(x.chip_type), GetParam());
  EXPECT_EQ(Copy(x.camera), 0);
  EXPECT_EQ(Copy(x.aperture), 24);
  EXPECT_EQ(Copy(x.shooting_mode), 7);
  EXPECT_EQ(Copy(x.shooting_mode2), 7);
  EXPECT_EQ(Copy(x.object_distance_cm), 123);
  EXPECT_EQ(Copy(x.shift_cal[0]), 1);
  EXPECT_EQ(Copy(x.paf_cal_data_info), 20190101u);
  EXPECT_EQ(Copy(x.paf_cal_errcheck), 0x5a5a1234u);
  EXPECT_EQ(host.v.exif[900], 0x5a);

  host.v.apex[1] = 0x123;  // Tv
  host.v.apex[2] = -0x40;  // Sv
  host.v.apex[3] = 512;
  // ROI delay, contrast start, ROI delay, start with settled gain, ROI delay,
  // then the first coarse-scan frame adds its entry after the last reset.
  Frames(6);
  x = Exif();
  EXPECT_EQ(Copy(x.debug_count), 11);
  EXPECT_EQ(Copy(x.debug_count_copy), 11);
  EXPECT_EQ(Copy(x.bv), 512u);
  EXPECT_EQ(Stage(x.debug[10]), 1);
  EXPECT_EQ(Copy(x.debug[10].tv), 0x123);
  EXPECT_EQ(Copy(x.debug[10].sv), 0xFFC0);
  EXPECT_EQ(Copy(x.debug[10].lens_and_faces & 0xfff), 150);
}

TEST_P(EngineCore, HostBlockTakesThirtyStepsOfARun) {
  Boot();
  host.v.af_mode = 0;
  Start();
  Frames(40);
  const _AfExifInfo x = Exif();
  EXPECT_EQ(Copy(x.debug_count), 40);
  EXPECT_EQ(Copy(x.magic2[0]), 0x4146);  // nothing written past the entries
  EXPECT_EQ(Copy(x.bv), 0u);
}

INSTANTIATE_TEST_SUITE_P(Platforms, EngineCore, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "Qc"; });

}  // namespace
