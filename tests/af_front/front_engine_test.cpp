// Front engine core on the linked objects: the smooth move's three regimes
// and the dispatch of the stage table.
#include <vector>

#include "front_fixture.h"
#include "front_pd_result.h"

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
  // Rich entries 13 (86) to 25 (300): three entries a frame, 16 (129), 19
  // (171), 22 (233), then the goal; two (15, 17, ...) only for phase AF on a
  // face with a still gyro.
  const std::vector<int> three = {129, 171, 233, 300}, two = {114, 143, 171, 214, 257, 300};
  struct Case {
    const char* name;
    int32_t method;
    uint8_t face;
    int32_t gyro;  // 1 shaking, 2 still
    std::vector<int> codes;
  } cases[] = {{"contrast", AF_METHOD_CONTRAST, 1, 2, three},
               {"phase, face, still", AF_METHOD_PHASE, 1, 2, two},
               {"phase, no face", AF_METHOD_PHASE, 0, 2, three},
               {"phase, face, shaking", AF_METHOD_PHASE, 1, 1, three}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C().af_method = c.method;
    C().face_data.flag = c.face;
    front_g_gyroBuffer[0] = front_g_gyroBuffer[1] = c.gyro;
    EXPECT_EQ(Walk(86, 300, FRONT_AF_STAGE_PHASE_FIND_GOAL), c.codes);
  }
}

TEST_F(FrontEngineCore, SlowMotionMoveStepsTenCodesInTheDark) {
  Front_AfLibVar.flag_slow_motion = 1;
  Bv(0);
  EXPECT_EQ(Walk(100, 125, FRONT_AF_STAGE_CONTRAST_READY_TO_CAPTURE), (std::vector<int>{110, 120, 125}));
  Bv(500);
  EXPECT_EQ(Walk(100, 105, FRONT_AF_STAGE_CONTRAST_READY_TO_CAPTURE), (std::vector<int>{102, 104, 105}));
}

// The gyro stage on QC in movie AF below BV -1500 goes to the scene-change
// wait without a status; elsewhere it reports status 1 and keeps waiting.
TEST(FrontEngineGyroStage, DarkQcMovieGoesToTheSceneChangeWait) {
  struct Case {
    uint32_t chip;
    int32_t bv;
    int32_t stage;
    uint16_t status;
  } cases[] = {{1, -1501, FRONT_AF_STAGE_SCENE_CHANGE_WAIT, 99},
               {1, -1500, FRONT_AF_STAGE_GYRO_STABLE_WAIT, 1},
               {0, -1501, FRONT_AF_STAGE_GYRO_STABLE_WAIT, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip * 10000 + c.bv);
    struct Fixture : frontfixture::FrontCurve {
      explicit Fixture(uint32_t chip) : FrontCurve(chip) {}
      void TestBody() override {}
    } f(c.chip);
    f.C().af_mode = 4;
    f.Bv(c.bv);
    front_g_gyroBuffer[0] = front_g_gyroBuffer[1] = 1;  // shaking
    f.host.v.af_status = 99;
    Front_AfLibVar.stage = FRONT_AF_STAGE_GYRO_STABLE_WAIT;
    Front_AfStageGyroStableWait(&Front_AfLibVar);
    EXPECT_EQ(Front_AfLibVar.stage, c.stage);
    EXPECT_EQ(f.host.v.af_status, c.status);
  }
}

// A camera start whose last CAF ended focused on the same scene skips the
// first search: it records the CAF's result again and waits for a scene
// change (on QC with status 2); a changed FV searches.
TEST(FrontEngineStart, InitialCafSkipRecordsTheLastCafAndWaits) {
  struct Case {
    uint32_t chip;
    uint64_t fv_now;
    int32_t stage;
    uint16_t status;
  } cases[] = {{0, 1000, FRONT_AF_STAGE_SCENE_CHANGE_WAIT, 3},
               {1, 1000, FRONT_AF_STAGE_SCENE_CHANGE_WAIT, 2},
               {0, 1200, FRONT_AF_STAGE_SCENE_STABLE_WAIT, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip * 10000 + c.fv_now);
    struct Fixture : frontfixture::FrontCurve {
      explicit Fixture(uint32_t chip) : FrontCurve(chip) {}
      void TestBody() override {}
    } f(c.chip);
    f.C().af_mode = 1;
    f.host.v.af_status = 3;
    front_g_common_last_caf_info = {1, AF_METHOD_CONTRAST, 3, 0, {}, 0, 0, 0, 0};
    g_last_cdaf_fv[0] = 1000;
    g_last_cdaf_fv[1] = 900;
    g_curr_cdaf_fv[0] = c.fv_now;
    front_g_pdaf_main_goal_info.goal = 210;
    front_g_pdaf_main_goal_info.reliability = 400;
    Front_AfInit(&Front_AfLibVar);
    EXPECT_EQ(Front_AfLibVar.stage, c.stage);
    EXPECT_EQ(f.host.v.af_status, c.status);
    const _FrontAfLastCafInfo& r = front_g_common_last_caf_info;
    const bool recorded = c.stage == FRONT_AF_STAGE_SCENE_CHANGE_WAIT;
    EXPECT_EQ(r.fv_main, recorded ? 1000u : 0u);
    EXPECT_EQ(r.fv_sub, recorded ? 900u : 0u);
    EXPECT_EQ(r.pd_goal, recorded ? 210 : 0);
    EXPECT_EQ(r.pd_reliability, recorded ? 400 : 0);
    EXPECT_EQ(r.af_status, 3u);
  }
}

// The empty-scene movie test: the lens stays only when every condition holds.
TEST_F(FrontEngineCore, EmptySceneMovieTestNeedsEveryCondition) {
  struct Case {
    const char* name;
    int32_t af_mode;
    uint8_t face, window;
    int32_t gyro, reliability, bv;
    int stays;
  } cases[] = {{"all hold", 4, 0, 78, 2, 14, 1001, 1},   {"AF mode 7", 7, 0, 78, 2, 14, 1001, 0},
               {"a face", 4, 1, 78, 2, 14, 1001, 0},      {"a grid window", 4, 0, 38, 2, 14, 1001, 0},
               {"gyro shaking", 4, 0, 78, 1, 14, 1001, 0}, {"reliability 15", 4, 0, 78, 2, 15, 1001, 0},
               {"BV 1000", 4, 0, 78, 2, 14, 1000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C().af_mode = c.af_mode;
    C().face_data.flag = c.face;
    front_g_common_pdaf_2pd_param.selected_window_num_pdaf = c.window;
    front_g_gyroBuffer[0] = front_g_gyroBuffer[1] = c.gyro;
    front_g_pdaf_main_goal_info.reliability = c.reliability;
    Bv(c.bv);
    EXPECT_EQ(Front_CheckDnpVideoTestCondition(&Front_AfLibVar), c.stays);
  }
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

// The face monitor after a change: three frames collect face records, two
// collect averages, the sixth compares; a steady face is then stable (4).
// Once stable, a final face 12 % larger than the averages is a change (1).
TEST_F(FrontEngineCore, FaceMonitorSettlesOnTheSixthFrameAndSeesASizeChange) {
  C().face_data = {1, 1, 1000, 1000, 1500, 1500};
  _FrontAfLibVariable& p = Front_AfLibVar;
  p.fd_roi_state = 1;
  p.fd_af_flag = 1;
  std::vector<uint32_t> r;
  for (int f = 0; f < 6; ++f) r.push_back(Front_CheckFdRoiChange(&p));
  EXPECT_EQ(r, (std::vector<uint32_t>{1, 1, 1, 1, 1, 4}));
  EXPECT_EQ(p.fd_roi_state, 2u);
  p.final_face = {1, 1, 1000, 1000, 1560, 1500};  // size 560 against 500
  r.clear();
  for (int f = 0; f < 6; ++f) r.push_back(Front_CheckFdRoiChange(&p));
  EXPECT_EQ(r, (std::vector<uint32_t>{2, 2, 2, 2, 2, 1}));
  EXPECT_EQ(p.fd_roi_state, 1u);
}

// A host face box whose right edge lies left of its left edge: its size
// average holds at 0 rather than converting a negative value to unsigned
// (undefined; the sanitizer build checks it), and the steady box settles.
TEST_F(FrontEngineCore, ReversedFaceBoxAveragesToZeroSize) {
  C().face_data = {1, 1, 1500, 1000, 1000, 1500};
  _FrontAfLibVariable& p = Front_AfLibVar;
  p.fd_roi_state = 1;
  p.fd_af_flag = 1;
  std::vector<uint32_t> r;
  for (int f = 0; f < 6; ++f) r.push_back(Front_CheckFdRoiChange(&p));
  EXPECT_EQ(r, (std::vector<uint32_t>{1, 1, 1, 1, 1, 4}));
}

// Phase AF with a steady PD main goal: frames of the engine with the lens
// history following what the library wrote.
struct FrontPhaseAf : FrontEngineCore {
  FrontPhaseAf() {
    Front_ResetPhaseStageStatics();
    host.v.paf_stats_valid = 1;
    host.v.apex[3] = 500;
    C().af_method = AF_METHOD_PHASE;
    SetGoal(200, 500);
    host.v.lens_position = 200;  // lens at code 100 (Wrn doubles)
    Front_UpdateReferenceData();
  }
  static void SetGoal(int32_t goal, int32_t reliability) {
    front_g_pdaf_main_goal_info = {};
    front_g_pdaf_main_goal_info.goal = goal;
    front_g_pdaf_main_goal_info.reliability = reliability;
    front_g_pdaf_main_goal_info.selected_window_num = kFrontPdMainWindow;
  }
  // One frame; returns whether the lens was commanded.
  bool Frame() {
    const size_t before = host.calls.size();
    Front_UpdateReferenceData();
    Front_AfExecute(&Front_AfLibVar);
    Front_UpdateReferenceData();
    return host.CallsTo(0).size() != 0 && host.calls.size() != before;
  }
};

TEST_F(FrontPhaseAf, SingleAfReachesThePdGoalAndReportsFocus) {
  host.v.af_mode = 0;
  Front_UpdateAfMode();
  Front_AfInit(&Front_AfLibVar);
  EXPECT_EQ(Front_AfLibVar.stage, FRONT_AF_STAGE_PHASE_FIND_GOAL);
  for (int f = 0; f < 30 && host.v.af_status != 48; ++f) Frame();
  EXPECT_EQ(host.v.af_status, 48);
  EXPECT_EQ(Front_AfLibVar.stage, FRONT_AF_STAGE_IDLE);
  EXPECT_EQ(front_get_g_lens_position(2), 200);
}

TEST_F(FrontPhaseAf, MovieAfOnWrnMovesAtMostEveryOtherFrame) {
  host.v.af_mode = 4;
  Front_UpdateAfMode();
  Front_AfInit(&Front_AfLibVar);
  Front_AfLibVar.stage = FRONT_AF_STAGE_PHASE_FIND_GOAL;
  Front_AfLibVar.roi.roi_setting_delay = 0;
  std::vector<bool> moved;
  for (int f = 0; f < 30 && front_get_g_lens_position(2) != 200; ++f) moved.push_back(Frame());
  EXPECT_EQ(front_get_g_lens_position(2), 200);
  for (size_t k = 1; k < moved.size(); ++k) EXPECT_FALSE(moved[k] && moved[k - 1]) << k;
}

TEST_F(FrontPhaseAf, WeakPhaseFallsBackToContrastOnce) {
  host.v.af_mode = 0;
  Front_UpdateAfMode();
  SetGoal(200, 10);
  Front_AfInit(&Front_AfLibVar);
  for (int f = 0; f < 10 && front_get_g_af_method() == AF_METHOD_PHASE; ++f) Frame();
  EXPECT_EQ(front_get_g_af_method(), AF_METHOD_CONTRAST);
  EXPECT_EQ(Front_AfLibVar.stage, FRONT_AF_STAGE_CONTRAST_WOBBLING);
  EXPECT_EQ(Front_AfLibVar.flag_contrast_fallback, 1);
}

// A face that moved by more than 0.75 of its size during a phase search
// restarts the search once; the next completion reports focus.
TEST_F(FrontPhaseAf, MovedFaceRestartsThePhaseSearchOnce) {
  struct Case {
    uint32_t end_left;  // the face at the end: 500 wide, the start face at 1000
    bool restart;
  } cases[] = {{1400, true}, {1300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end_left);
    host.v.af_mode = 0;
    Front_UpdateAfMode();
    C().face_data = {1, 1, 1000, 1000, 1500, 1500};
    Front_AfInit(&Front_AfLibVar);  // records the face at AF start
    C().af_method = AF_METHOD_PHASE;
    C().face_data = {1, 1, c.end_left, 1000, c.end_left + 500, 1500};
    _FrontAfLibVariable& p = Front_AfLibVar;
    p.stage = FRONT_AF_STAGE_COMPLETED;
    Front_AfStageComplete(&p);
    EXPECT_EQ(p.stage, c.restart ? FRONT_AF_STAGE_PHASE_FIND_GOAL : FRONT_AF_STAGE_IDLE);
    if (!c.restart) continue;
    p.stage = FRONT_AF_STAGE_COMPLETED;
    Front_AfStageComplete(&p);
    EXPECT_EQ(p.stage, FRONT_AF_STAGE_IDLE);
    EXPECT_EQ(host.v.af_status, 48);
  }
}

// Phase AF on a face whose AF window lies in the next grid window at the
// lens's depth while the face's own window is at another depth: the second
// such frame starts over (4); at one depth the face records go on.
TEST_F(FrontPhaseAf, FaceAtAnotherDepthThanItsWindowStartsOver) {
  static _FrontAfPdafMultiResultFromPdaf grid;
  struct Case {
    int32_t face_window_goal;
    uint32_t second;
  } cases[] = {{300, 4}, {100, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face_window_goal);
    grid = {};
    front_g_pdaf_multi_win_result = &grid;
    _FrontAfRoiCoordinatesData ra{}, rb{};
    Front_GetPhaseRoiCoordinatesWithIndex(38, &ra);
    Front_GetPhaseRoiCoordinatesWithIndex(39, &rb);
    grid.Goal[38] = 100;  // the AF window: at the lens
    grid.Goal[39] = c.face_window_goal;
    C().face_data = {1, 1, rb.x + 10u, rb.y + 10u, rb.x_end - 10u, rb.y_end - 10u};
    _FrontAfLibVariable& p = Front_AfLibVar;
    p.roi.ap_roi_data.window[0] = {{static_cast<uint16_t>(ra.x + 10), static_cast<uint16_t>(ra.y + 10),
                                    static_cast<uint16_t>(ra.x_end - 10), static_cast<uint16_t>(ra.y_end - 10)},
                                   {}};
    SetGoal(500, 400);
    p.fd_roi_state = 2;
    p.fd_af_flag = 1;
    EXPECT_EQ(Front_CheckFdRoiChange(&p), 2u);
    EXPECT_EQ(Front_CheckFdRoiChange(&p), c.second);
    front_g_pdaf_multi_win_result = nullptr;
  }
}

// A contrast error end with a phase goal on the far side of CDAF[13] tries
// phase AF once when the goal is reliable; a weak goal only marks the restart done.
TEST_F(FrontPhaseAf, ErrorEndRestartsPhaseAfOnlyOnAReliableGoal) {
  struct Case {
    int32_t reliability;
    int32_t stage;
    uint32_t restart_done, restart_by_phase;
    int32_t method;
  } cases[] = {{150, FRONT_AF_STAGE_IDLE, 1, 0, AF_METHOD_PHASE},  // the report returns to phase AF
               {500, FRONT_AF_STAGE_PHASE_FIND_GOAL, 0, 1, AF_METHOD_PHASE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reliability);
    host.v.af_mode = 0;
    Front_UpdateAfMode();
    Front_AfInit(&Front_AfLibVar);
    C().af_method = AF_METHOD_CONTRAST;
    SetGoal(100, c.reliability);
    _FrontAfLibVariable& p = Front_AfLibVar;
    p.stage = FRONT_AF_STAGE_ERROR_END;
    for (int f = 0; f < 10 && p.stage == FRONT_AF_STAGE_ERROR_END; ++f) {
      Front_AfStageErrorEnd(&p);
      Front_UpdateReferenceData();
    }
    EXPECT_EQ(p.stage, c.stage);
    EXPECT_EQ(p.restart_done, c.restart_done);
    EXPECT_EQ(p.restart_by_phase, c.restart_by_phase);
    EXPECT_EQ(front_get_g_af_method(), c.method);
    if (c.reliability == 150) EXPECT_EQ(host.v.af_status, 64);
  }
}

}  // namespace
