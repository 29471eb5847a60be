// Phase-change and refocus decisions, and the grid-window searches of the
// phase-ROI choice. The monitoring stage runs on the library's objects with
// the fake host: a continuous AF in stage 12 by the phase method (the phase
// search stages that would bring it there are not part of these objects'
// tested path, so the test places the engine in stage 12).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"
#include "host/pd_stats.h"
#include "pdaf_core/pdaf_window_choice.h"
#include "pdaf_intake.h"

using fakehost::AfHost;

namespace {

// ---- continuous AF holding focus -------------------------------------------------

class HoldingFocus : public ::testing::Test {
 protected:
  void Start(uint32_t af_mode, int16_t bv) {
    host.SetCalibration(200, 800, 800);
    fakehost::WritePdConversionTables(host.paf_blob);
    host.v.af_mode = af_mode;
    host.v.movie_caf = af_mode == 3 ? 1 : 0;
    host.v.wide_pd_validity = 1;
    host.v.lens_position = 2 * kLens;
    host.v.apex[2] = 1024;
    host.v.apex[3] = bv;
    ASSERT_EQ(AfLib_AfTableLink(host.func(), host.ref(), 0), 1);
    ASSERT_EQ(AfLib_BootingInit(0), 1);
    AfLib_AlgorithmInit(0);
    ASSERT_EQ(get_g_af_method(0), AF_METHOD_PHASE);
    // Focus held at kLens: the monitoring stage with its histories full.
    E().af_stage = AF_STAGE_SCENE_CHANGE_WAIT;
    E().scene_change_cnt = 5;
    set_g_flag_caf_init(0, 0);
  }
  _AfLibVariable& E() { return EngineRecord(0); }
  // Frames whose main-window phase data put the subject at disparity d
  // (goal kLens - 100 d); the number of the frame that left stage 12, or 0.
  int Frames(double d, int n) {
    const std::vector<uint8_t> s = fakehost::MainPdStats(d, 0);
    std::memcpy(host.v.pd_stats, s.data(), s.size());
    for (int i = 1; i <= n; ++i) {
      host.v.lens_position = 2 * kLens;
      AfLib_ExecuteMain(0);
      if (E().af_stage != AF_STAGE_SCENE_CHANGE_WAIT) return i;
    }
    return 0;
  }
  static constexpr int kLens = 200;
  AfHost host{0, 0};
};

// A subject 100 codes nearer (goal 300, reliability 630) restarts the AF in
// the phase search with the host's scene-change flag. At Bv 0..600 the main
// history of 3 goals must first be full and steady (deviation below 6), so
// the third frame of the new goal decides; in brighter light the mean of
// the three goals passes the threshold on the second frame.
// A subject that stays near the lens never restarts. (One process per case:
// the histories live as long as the library.)
struct ChangeCase {
  const char* name;
  int16_t bv;
  double d;
  int frame;  // frame of the restart, 0 = none
};
class PhaseChange : public HoldingFocus, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PhaseChange, RestartsOnceTheNewGoalIsSteady) {
  const ChangeCase c = GetParam();
  Start(1, c.bv);
  ASSERT_EQ(Frames(0, 3), 0);  // held at the lens
  EXPECT_EQ(host.v.scene_change, 0);
  EXPECT_EQ(Frames(c.d, 12), c.frame);
  if (c.frame == 0) return;
  EXPECT_EQ(E().af_stage, AF_STAGE_PHASE_FIND_GOAL);
  EXPECT_EQ(host.v.scene_change, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PhaseChange,
                         ::testing::Values(ChangeCase{"dim_held", 300, 0, 0}, ChangeCase{"dim_moved", 300, -1, 3},
                                           ChangeCase{"bright_moved", 700, -1, 2},
                                           ChangeCase{"bright_small_step", 700, 0.05, 0},
                                           ChangeCase{"dark", -1000, -1, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// Movie CAF keeps ten goals, so the phase-change test stays silent for the
// first frames; a goal steady far from the lens (same window and slot over
// seven frames, mean reliability at least 50, six HCAF slots away) refocuses
// through the stable-condition rule, without the host's flag: seven frames
// fill the ring and the eighth decides. The first frame after the AF start
// waits for the filter setting, so the stage runs from the second. A goal at
// the lens, or an unreliable one, does not refocus.
struct RefocusCase {
  const char* name;
  double d;
  uint8_t scale;
  int frame;
};
class StableRefocus : public HoldingFocus, public ::testing::WithParamInterface<RefocusCase> {};

TEST_P(StableRefocus, SteadyGoalElsewhereRefocuses) {
  const RefocusCase c = GetParam();
  Start(3, 300);
  ASSERT_EQ(get_g_af_mode(0), 4);
  const std::vector<uint8_t> s = fakehost::MainPdStats(c.d, c.scale);
  std::memcpy(host.v.pd_stats, s.data(), s.size());
  int left = 0;
  for (int i = 1; i <= 9 && left == 0; ++i) {
    host.v.lens_position = 2 * kLens;
    AfLib_ExecuteMain(0);
    if (E().af_stage != AF_STAGE_SCENE_CHANGE_WAIT) left = i;
  }
  EXPECT_EQ(left, c.frame);
  if (c.frame == 0) return;
  EXPECT_EQ(E().af_stage, AF_STAGE_PHASE_FIND_GOAL);
  EXPECT_EQ(host.v.scene_change, 0);
}

// Scale code 4 divides the curves by 16: reliability 630 / 16 -> 39, below 50.
INSTANTIATE_TEST_SUITE_P(Cases, StableRefocus,
                         ::testing::Values(RefocusCase{"far_goal", -1.5, 0, 9}, RefocusCase{"at_lens", 0, 0, 0},
                                           RefocusCase{"weak", -1.5, 4, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
