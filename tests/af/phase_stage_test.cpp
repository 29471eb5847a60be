// Phase stage handlers and lens moves in states the phase scene does not
// reach on its own: stage 10's touch-mode retake and flash pacing, the fresh
// start of a phase search entered from the monitoring stages, the earlier
// smooth move, the dark-scene face estimate and the shared strong-PD rule.
// The handlers run on the wide engine record with the PD goal record set
// directly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "af_internal.h"
#include "af_shared_logic.h"
#include "aflib/aflib.h"
#include "host/af_host.h"
#include "pdaf_intake.h"

using fakehost::AfHost;

namespace {

class PhaseStage : public ::testing::Test {
 protected:
  explicit PhaseStage(uint32_t chip = 1) : host(0, chip) {}
  void SetUp() override {
    host.v.af_mode = 0;
    ASSERT_EQ(AfLib_AfTableLink(host.func(), host.ref(), 0), 1);
    ASSERT_EQ(AfLib_BootingInit(0), 1);
    AfLib_AlgorithmInit(0);
  }
  _AfLibVariable& e() { return AfLibVarWide; }
  // A frame's intake: the lens, and the goal in the live record and its copy.
  void Intake(int lens, int goal) {
    host.v.lens_position = static_cast<uint16_t>(host.chip() == 0 ? 2 * lens : lens);
    UpdateReferenceData(0);
    PdafMainGoalInfo(0).goal = goal;
    PdafMainGoalInfo(0).reliability = 630;
    e().curr_pd_goal_info = PdafMainGoalInfo(0);
  }
  int Rich(int slot) { return GetLensPosFromEflIndex(0, slot, 3); }
  // Eight movie frames of a phase search with the lens held and the goal
  // alternating high and low: the seventh freezes the goal (high).
  void SwingMovieGoal(int held, int low, int high) {
    e().af_mode = 4;  // movie CAF
    set_g_af_method(0, AF_METHOD_PHASE, 0);
    SetAfStage(&e(), AF_STAGE_PHASE_FIND_GOAL, 0);
    for (int k = 0; k < 8; ++k) {
      Intake(held, k % 2 == 0 ? high : low);
      AfStagePhaseFindGoalForMovie(&e());
    }
  }

  AfHost host;
};

// A goal that jumps by two or more slots every frame, three or more slots from
// the lens: outside the touch modes each jump sends the call state back to
// taking the goal and ends the frame, so the big-gap count rises every other
// frame and the stage completes on frame 12; in a touch mode (2) a jump goes
// on with the wait at once and retakes the goal the next frame: frame 9.
TEST_F(PhaseStage, ReadyJumpsRetakeTheGoalDifferentlyInTouchModes) {
  for (const _AfMode mode : {0, 2}) {  // single AF, touch single AF
    SCOPED_TRACE(static_cast<int>(mode));
    ResetPhaseStageState(0);
    e().af_mode = mode;
    e().af_stage = AF_STAGE_PHASE_READY_TO_CAPTURE;
    host.ClearCalls();
    int completed_at = 0;
    for (int f = 1; f <= 14 && completed_at == 0; ++f) {
      Intake(Rich(10), f % 2 == 0 ? Rich(25) : Rich(35));
      AfStagePhaseReadyToCapture(&e());
      if (e().af_stage == AF_STAGE_COMPLETED) completed_at = f;
    }
    EXPECT_EQ(completed_at, mode == 2 ? 9 : 12);
    EXPECT_TRUE(host.LensCommands().empty()) << "a big gap completes where the lens is";
  }
}

// Flash pacing: in a dark single AF with the host's flash-AF flag, stage 10
// acts on every other frame once its call state has left 0; with the engine's
// flash-AF delay on it never skips.
TEST_F(PhaseStage, FlashPacingSkipsEveryOtherFrameUnlessTheFlashDelayRuns) {
  host.v.apex[3] = -100;
  host.v.wrn_flash = 1;  // entry 92: the flash-AF flag
  for (const int32_t flash_af : {0, 1}) {
    SCOPED_TRACE(flash_af);
    ResetPhaseStageState(0);
    e().af_mode = 0;
    e().flag_flash_af = flash_af;
    e().af_stage = AF_STAGE_PHASE_READY_TO_CAPTURE;
    // Goal 3 slots away: every acting frame after the first adds to the
    // big-gap count; the stage completes on the sixth acting frame.
    int frames = 0;
    while (e().af_stage == AF_STAGE_PHASE_READY_TO_CAPTURE && frames < 30) {
      Intake(Rich(10), Rich(13));
      AfStagePhaseReadyToCapture(&e());
      ++frames;
    }
    // Acting frames: the first (call state 0 -> 1), then six to complete;
    // paced, each of the six takes two frames.
    EXPECT_EQ(frames, flash_af ? 7 : 1 + 2 * 6 - 1);
  }
  e().flag_flash_af = 0;
}

// A movie search entered from the monitoring stages starts with a fresh goal:
// a goal frozen by the last search (which ended without arriving) does not
// steer the lens of the next one.
TEST_F(PhaseStage, EnteringTheFindGoalStageStartsAFreshMovieSearch) {
  const int held = Rich(30), low = Rich(20), high = Rich(40);
  SwingMovieGoal(held, low, high);
  EXPECT_EQ(e().goal_position, high);
  Intake(held, low);
  AfStagePhaseFindGoalForMovie(&e());
  EXPECT_EQ(e().goal_position, high) << "frozen";
  SetAfStage(&e(), AF_STAGE_SCENE_CHANGE_WAIT, 0);
  SetAfStage(&e(), AF_STAGE_PHASE_FIND_GOAL, 0);
  Intake(held, low);
  AfStagePhaseFindGoalForMovie(&e());
  EXPECT_EQ(e().goal_position, low) << "the new search takes the live goal";
}

// Within a search, the arrival at a frozen goal resumes the tracking: the
// next movie frame takes the live goal again.
TEST_F(PhaseStage, ArrivalAtTheFrozenGoalResumesTracking) {
  const int held = Rich(30), low = Rich(20), high = Rich(40);
  SwingMovieGoal(held, low, high);
  ASSERT_EQ(e().goal_position, high);
  Intake(high - 1, low);  // the lens next to the frozen goal: it arrives
  AfStagePhaseFindGoalForMovie(&e());
  EXPECT_EQ(e().af_stage, AF_STAGE_PHASE_READY_TO_CAPTURE);
  e().af_stage = AF_STAGE_PHASE_FIND_GOAL;  // the same search goes on (no stage change)
  Intake(held, low);
  AfStagePhaseFindGoalForMovie(&e());
  EXPECT_EQ(e().goal_position, low);
}

// The earlier smooth move: 80 codes a frame, arrival within 80 (no locus
// steps, no negative-goal rule).
TEST_F(PhaseStage, EarlierSmoothMoveStepsEightyCodes) {
  e().af_stage = AF_STAGE_PHASE_FIND_GOAL;
  host.ClearCalls();
  MoveToGoalPositionSmoothly_ORG(&e(), 390, 200, AF_STAGE_COMPLETED);
  MoveToGoalPositionSmoothly_ORG(&e(), 390, 280, AF_STAGE_COMPLETED);
  EXPECT_EQ(e().af_stage, AF_STAGE_PHASE_FIND_GOAL);
  MoveToGoalPositionSmoothly_ORG(&e(), 390, 360, AF_STAGE_COMPLETED);
  EXPECT_EQ(e().af_stage, AF_STAGE_COMPLETED);
  EXPECT_THAT(host.LensCommands(), ::testing::ElementsAre(280, 360, 390));
}

// Dark-scene estimate from a 400 x 300 face box: d1 = round(1 / (300 x
// 8.55e-6 - 0.0007721)) = 558, d2 = round(1 / (400 x 1.108e-5 - 0.0007424)) =
// 271; e = 414.5; code = trunc((1/414.5 - 0.002) k + H20) with k = (H29 -
// H20) / 0.023. Turned by 90 degrees the box's sides swap (d1 = 378, d2 = 387).
TEST_F(PhaseStage, DarkEstimateFromTheFaceBox) {
  const auto expect = [&](double d1, double d2) {
    const double k = (GetLensPosFromEflIndex(0, 29, 2) - GetLensPosFromEflIndex(0, 20, 2)) / 0.023;
    const float est = static_cast<float>((d1 + d2) * 0.5);
    return static_cast<int32_t>(std::trunc((1.0 / est - 0.002) * k + GetLensPosFromEflIndex(0, 20, 2)));
  };
  host.v.face_count = 1;
  host.v.face_flag = 1;
  host.v.face[0] = 1000;  // left, top, right, bottom
  host.v.face[1] = 1000;
  host.v.face[2] = 1400;
  host.v.face[3] = 1300;
  UpdateReferenceData(0);
  ASSERT_EQ(get_g_face_data(0).right - get_g_face_data(0).left, 400u);
  EXPECT_EQ(GotoEstimatedPositionForDarkCondition(&e()), expect(558, 271));
  host.v.face_orientation = 90;
  EXPECT_EQ(GotoEstimatedPositionForDarkCondition(&e()), expect(378, 387));
}

// The exported Qualcomm find-goal form walks to the goal (to RICH slot 20 for a
// goal below slot 21) and hands over to stage 10 on arrival.
TEST_F(PhaseStage, QcFindGoalFormWalksToItsAimThenHandsOver) {
  e().af_mode = 0;
  set_g_af_method(0, AF_METHOD_PHASE, 0);  // slot 20 of the phase method's table: RICH
  for (const int goal_slot : {40, 10}) {
    SCOPED_TRACE(goal_slot);
    e().af_stage = AF_STAGE_PHASE_FIND_GOAL;
    int lens = Rich(30);
    for (int k = 0; k < 10 && e().af_stage == AF_STAGE_PHASE_FIND_GOAL; ++k) {
      Intake(lens, Rich(goal_slot));
      AfStagePhaseFindGoal_QCHW(&e());
      lens = host.v.lens_position;
    }
    EXPECT_EQ(e().af_stage, AF_STAGE_PHASE_READY_TO_CAPTURE);
    EXPECT_EQ(lens, Rich(goal_slot < 21 ? 20 : goal_slot));
    EXPECT_EQ(g_keep_phase_roi[0], 0);
  }
}

// The exported Qualcomm ready form completes on its fourth call with the lens
// within a slot of the goal, else on its eighth.
TEST_F(PhaseStage, QcReadyFormWaitsFourOrEightCalls) {
  for (const int offset : {0, 2}) {
    SCOPED_TRACE(offset);
    e().af_stage = AF_STAGE_PHASE_READY_TO_CAPTURE;
    int calls = 0;
    while (e().af_stage == AF_STAGE_PHASE_READY_TO_CAPTURE && calls < 12) {
      Intake(Rich(30 + offset), Rich(30));
      AfStagePhaseReadyToCapture_QCHW(&e());
      ++calls;
    }
    EXPECT_EQ(e().af_stage, AF_STAGE_COMPLETED);
    EXPECT_EQ(calls, offset == 0 ? 4 : 8);
  }
}

// The hybrid helpers on the live goal (Wrn, PD validity 2, reliability 151):
// the pre-move halves a distance above 20 codes (truncated toward zero), and
// the hybrid scan step follows the HCAF slot distance to the goal.
class HybridHelpers : public PhaseStage {
 protected:
  HybridHelpers() : PhaseStage(0) { host.v.wide_pd_validity = 2; }
  int Hcaf(int slot) { return GetLensPosFromEflIndex(0, slot, 2); }
};

TEST_F(HybridHelpers, PreMoveHalvesTheWayToAReliableGoal) {
  const int G = Hcaf(20);
  struct Case {
    int lens, reliability, moved_to;  // -1: no move
  };
  const Case cases[] = {
      {G + 21, 151, G + 21 - 10},
      {G - 21, 151, G - 21 + 10},
      {G + 20, 151, -1},
      {G + 21, 150, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lens - G);
    Intake(c.lens, G);
    PdafMainGoalInfo(0).reliability = c.reliability;
    host.ClearCalls();
    PreMoveBeforeRealHybridAf(&e(), 0);
    const std::vector<int> cmds = host.LensCommands();
    if (c.moved_to < 0) EXPECT_TRUE(cmds.empty());
    else EXPECT_THAT(cmds, ::testing::ElementsAre(c.moved_to));
  }
  // A goal outside HCAF slots 11..45 is not followed.
  Intake(Hcaf(5) + 40, Hcaf(5));
  host.ClearCalls();
  PreMoveBeforeRealHybridAf(&e(), 0);
  EXPECT_TRUE(host.LensCommands().empty());
}

TEST_F(HybridHelpers, ScanStepFollowsTheSlotDistance) {
  struct Case {
    int lens_slot, goal_slot, step;
  };
  const Case cases[] = {{20, 20, 3}, {20, 21, 5}, {20, 24, 5}, {20, 25, 8}, {30, 20, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lens_slot << " " << c.goal_slot);
    Intake(Hcaf(c.lens_slot), Hcaf(c.goal_slot));
    DetermineHybridScanStep(&e());
    EXPECT_EQ(e().contrast.hybrid_scan_step, c.step);
  }
}

}  // namespace

// The strong-PD preview rule both AF libraries apply: the target code, or -1.
TEST(StrongPdRule, PreviewTargets) {
  struct Case {
    int32_t lens, goal, reliability, bv, far_code, step, target;
  };
  const Case cases[] = {
      {250, 40, 999, 0, 100, 50, 50},     // below far - 50: the limit
      {250, 150, 999, 0, 100, 50, 200},   // 50 codes a frame
      {250, 150, 999, 0, 100, 20, 230},   // face: 20
      {250, 210, 999, 0, 100, 50, 210},   // within a step: the goal
      {250, 230, 999, 0, 100, 50, -1},    // 20 codes from the goal: stays
      {250, 229, 999, 0, 100, 50, 229},   // 21 codes moves
      {250, 150, 899, 0, 100, 50, -1},    // reliability below 900
      {250, 150, 999, -1000, 100, 50, -1},  // too dark
      {250, 150, 999, -999, 100, 50, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lens << " -> " << c.goal);
    EXPECT_EQ(afshared::StrongPdPreviewTarget(c.lens, c.goal, c.reliability, c.bv, c.far_code, c.step), c.target);
  }
}
