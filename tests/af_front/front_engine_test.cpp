// Front engine core on the linked objects: the smooth move's three regimes
// and the dispatch of the stage table.
#include <vector>

#include "front_fixture.h"

namespace {

using frontfixture::FrontCurve;

struct FrontEngineCore : FrontCurve {
  FrontEngineCore() {
    Front_ResetEngineStatics();
    C().af_mode = 1;
  }
  // Smooth move from `from` until it arrives (at most 20 frames): the codes moved to, in order.
  std::vector<int> Walk(int from, int goal, int32_t stage) {
    _FrontAfLibVariable& p = Front_AfLibVar;
    p.stage = stage;
    std::vector<int> codes;
    int lens = from;
    for (int f = 0; f < 20; ++f) {
      const int r = Front_MoveToGoalPositionSmoothly(&p, goal, lens, FRONT_AF_STAGE_COMPLETED);
      lens = host.v.lens_position / 2;  // Wrn: the host holds the doubled code
      codes.push_back(lens);
      if (r == 1) break;
    }
    return codes;
  }
};

TEST_F(FrontEngineCore, PreviewMoveStepsEightyCodesThenArrives) {
  EXPECT_EQ(Walk(100, 300, FRONT_AF_STAGE_CONTRAST_READY_TO_CAPTURE), (std::vector<int>{180, 260, 300}));
  EXPECT_EQ(Front_AfLibVar.stage, FRONT_AF_STAGE_COMPLETED);
  EXPECT_EQ(Walk(300, 240, FRONT_AF_STAGE_CONTRAST_READY_TO_CAPTURE), (std::vector<int>{240}));
}

TEST_F(FrontEngineCore, ErrorEndMoveStepsThreeCdafEntries) {
  // CDAF[3] = 29 to CDAF[13] = 143: entries 6 (40), 9 (49), 12 (100), then the goal.
  EXPECT_EQ(Walk(29, 143, FRONT_AF_STAGE_ERROR_END), (std::vector<int>{40, 49, 100, 143}));
  EXPECT_EQ(Front_AfLibVar.stage, FRONT_AF_STAGE_COMPLETED);
}

TEST_F(FrontEngineCore, MovieMoveStepsRichEntries) {
  C().af_mode = 4;
  // Rich entries 13 (86) to 25 (300): 16 (129), 19 (171), 22 (233), then the goal.
  EXPECT_EQ(Walk(86, 300, FRONT_AF_STAGE_PHASE_FIND_GOAL), (std::vector<int>{129, 171, 233, 300}));
}

TEST_F(FrontEngineCore, SlowMotionMoveStepsTenCodesInTheDark) {
  Front_AfLibVar.flag_slow_motion = 1;
  Bv(0);
  EXPECT_EQ(Walk(100, 125, FRONT_AF_STAGE_CONTRAST_READY_TO_CAPTURE), (std::vector<int>{110, 120, 125}));
  Bv(500);
  EXPECT_EQ(Walk(100, 105, FRONT_AF_STAGE_CONTRAST_READY_TO_CAPTURE), (std::vector<int>{102, 104, 105}));
}

TEST_F(FrontEngineCore, ReadyToAfChoosesTheStageByMethod) {
  struct Case {
    int32_t method, stage;
  } cases[] = {{AF_METHOD_CONTRAST, FRONT_AF_STAGE_CONTRAST_WOBBLING},
               {AF_METHOD_PHASE, FRONT_AF_STAGE_PHASE_FIND_GOAL},
               {AF_METHOD_HYBRID, FRONT_AF_STAGE_ERROR_END}};
  for (const Case& c : cases) {
    C().af_method = c.method;
    Front_AfLibVar.stage = FRONT_AF_STAGE_READY_TO_AF;
    Front_RunAfStage(&Front_AfLibVar);
    EXPECT_EQ(Front_AfLibVar.stage, c.stage) << c.method;
  }
  // The hybrid stages have no front handler.
  for (int32_t s : {6, 7, 8}) {
    Front_AfLibVar.stage = s;
    Front_RunAfStage(&Front_AfLibVar);
    EXPECT_EQ(Front_AfLibVar.stage, s);
  }
}

}  // namespace
