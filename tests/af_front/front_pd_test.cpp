// Front phase results on the library's objects over the fake host, with the
// PDAF module replaced by results the test chooses: the single-window
// gates, the window choice and searches, the multi-window result, the host
// records and the tuning load.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "front_engine.h"
#include "front_pd_result.h"
#include "front_pdaf.h"
#include "front_roi.h"
#include "host/front_af_host.h"
#include "qvlog/capture.h"

extern "C" {
int FrontAfLib_AfTableLink(_FrontAfFuncTable*, _FrontAfRefTable*);
int FrontAfLib_BootingInit();
void FrontAfLib_AlgorithmInit();
void FrontAfLib_ExecuteMain();
void FrontAfLib_ExecuteMainMipi();
}

// ---- the PDAF module, as the test sets it ---------------------------------------
namespace numerics {
_FrontAfPdafSingleResultFromPdaf single;
_FrontAfPdafMultiResultFromPdaf multi;
int qc_hardware_steps = 0;
int32_t main_lens = -1;
_sPafAeInfo main_ae;
}  // namespace numerics

void GetPafGoalRoiMainModuleMain(const void*, int32_t lens, const _sPafAeInfo* ae,
                                 _FrontAfPdafSingleResultFromPdaf* r, int, int32_t, int32_t) {
  numerics::main_lens = lens;
  numerics::main_ae = *ae;
  *r = numerics::single;
}
void Front_GetPafGoalMulti(const void*, int32_t, _FrontAfPdafMultiResultFromPdaf* r, int, uint32_t, int32_t) {
  *r = numerics::multi;
}
void Front_GetPafGoalMulti_QCHW(const void*, const void*, int32_t, _FrontAfPdafMultiResultFromPdaf* r, int, uint32_t,
                                int32_t, int32_t) {
  ++numerics::qc_hardware_steps;
  *r = numerics::multi;
}

// The boot's module init and the deinit's end: the fixture marks the module
// initialised itself.
uint32_t Front_InitializePdafModuleMain(const void*, int, int, int, void*, void*, void*) { return 0; }
void Front_ProcessPafEnd() {}
// The companion setter's factor updates.
void Front_UpdateFactorMainRoi(uint32_t, uint32_t, int32_t, int, const _FrontMultiMainWindowsP5K8*) {}
namespace numerics {
const _FrontAfPdafMultiResultFromPdaf* factor_multi_result = nullptr;
int factor_multi_calls = 0;
}  // namespace numerics
void Front_UpdateFactorMultiRoi(uint32_t, int, const _FrontMultiSubWindowsP5K8*, _FrontAfPdafMultiResultFromPdaf* r) {
  ++numerics::factor_multi_calls;
  numerics::factor_multi_result = r;
}

namespace {

using fakehost::FrontAfHost;

bool Logged(const std::string& text) {
  for (const qvlog::Line& l : qvlog::Lines())
    if (l.text.find(text) != std::string::npos && l.tag == "FRONT_AF_DEBUG" && l.priority == 6) return true;
  return false;
}

// A booted front camera (far 120 in library codes) with valid PD statistics
// and an initialised PDAF module, past the filter start-up delay.
struct FrontPd : ::testing::Test {
  explicit FrontPd(uint32_t chip = 0, uint32_t af_mode = 3) : host(chip) {
    host.SetCalibration(chip == 0 ? 240 : 120, 700);
    host.v.crop_width = 3648;  // sensor ratio class 0
    host.v.crop_height = 2736;
    host.v.paf_stats_valid = 1;
    host.v.af_mode = af_mode;
    FrontAfLib_AfTableLink(host.func(), host.ref());
    EXPECT_EQ(FrontAfLib_BootingInit(), 1);
    front_g_flag_phase_lib = 1;
    FrontAfLib_AlgorithmInit();
    for (int i = 0; i < 3; ++i) FrontAfLib_ExecuteMain();
    host.calls.clear();
  }
  void Single(int32_t goal, int32_t reliability, int32_t paf_mode = 2) {
    numerics::single = {};
    numerics::single.Goal = goal;
    numerics::single.Reli = reliability;
    numerics::single.PafMode = paf_mode;
  }
  void Frame(int16_t bv) {
    host.v.apex[3] = bv;
    FrontAfLib_ExecuteMain();
  }
  static _FrontAfPdafMultiResultFromPdaf& Grid() { return *front_g_pdaf_multi_win_result; }
  static void Window(int w, int32_t goal, int32_t reliability, int32_t paf_mode = 2) {
    Grid().Goal[w] = goal;
    Grid().Reli[w] = reliability;
    Grid().PafMode[w] = paf_mode;
  }
  _PafFinalResultK8 Handed() const {
    const std::vector<fakehost::FrontCall> calls = host.CallsTo(42);
    _PafFinalResultK8 r{};
    if (!calls.empty()) std::memcpy(&r, reinterpret_cast<const void*>(calls.back().args[0]), sizeof r);
    return r;
  }
  FrontAfHost host;
};

struct FrontPdMovie : FrontPd {
  FrontPdMovie() : FrontPd(0, 4) {}
};
struct FrontPdQc : FrontPd {
  FrontPdQc() : FrontPd(1) {}
};
// AF mode 5 runs the PD steps without the engine, whose phase maintenance
// would change the AF method on its own.
struct FrontPdIntake : FrontPd {
  FrontPdIntake() : FrontPd(0, 5) {}
};

TEST_F(FrontPdIntake, TenFramesWithoutStatisticsFallBackToContrast) {
  Single(200, 500);
  Frame(0);
  ASSERT_EQ(front_g_pdaf_single_win_result->Goal, 200);
  ASSERT_EQ(front_get_g_af_method(), AF_METHOD_PHASE);
  host.ref()[45] = nullptr;
  for (uint32_t k = 1; k <= 10; ++k) {
    qvlog::StartCapture();
    front_g_pdaf_single_win_result->Goal = 77;
    Frame(0);
    EXPECT_EQ(front_g_pdaf_single_win_result->Goal, 0) << k;
    EXPECT_TRUE(Logged("PDAF stat. pointer is NULL!! null_frame_cnt " + std::to_string(k - 1))) << k;
    EXPECT_EQ(front_pdaf_stats_null_frame_cnt, k == 10 ? 0u : k) << k;
    EXPECT_EQ(front_get_g_af_method(), k == 10 ? AF_METHOD_CONTRAST : AF_METHOD_PHASE) << k;
  }
  // Without the result buffer the missing statistics are still counted.
  Front_DeallocateCompanionMemoryWrn();
  GetSingleResultFromPdafLib(0);
  EXPECT_EQ(front_pdaf_stats_null_frame_cnt, 1u);
}

// Darkness voids the single goal (seen in the backup the reconstruction
// takes) and the grid's goals, each with its own hysteresis.
void ExpectDarkness(FrontPd& t, const std::vector<std::pair<int16_t, bool>>& frames) {
  t.Single(200, 500);
  numerics::multi = {};
  numerics::multi.Goal[0] = 150;
  numerics::multi.Reli[0] = 600;
  for (const auto& [bv, dark] : frames) {
    t.Frame(bv);
    FrontAfLib_ExecuteMainMipi();
    EXPECT_EQ(front_g_pdaf_mainbackup_goal_info.goal, dark ? 0 : 200) << bv;
    EXPECT_EQ(FrontPd::Grid().Goal[0], dark ? 0 : 150) << bv;
    EXPECT_EQ(FrontPd::Grid().Reli[0], dark ? 0 : 600) << bv;
  }
}
TEST_F(FrontPdMovie, DarknessHasAHysteresisInTheMovieModes) {
  ExpectDarkness(*this, {{-1550, false}, {-1650, true}, {-1550, true}, {-1500, false}, {-1550, false}});
}
TEST_F(FrontPd, DarknessHasAHysteresisInTheOtherModes) {
  ExpectDarkness(*this, {{-1850, false}, {-1950, true}, {-1850, true}, {-1800, false}, {-1850, false}});
}

TEST_F(FrontPd, ModuleNotInitialisedVoidsTheResults) {
  front_g_flag_phase_lib = 0;
  Single(200, 500);
  numerics::multi = {};
  numerics::multi.Goal[3] = 150;
  numerics::multi.Reli[3] = 600;
  numerics::multi.PafMode[3] = 2;
  Frame(500);
  FrontAfLib_ExecuteMainMipi();
  EXPECT_EQ(front_g_pdaf_mainbackup_goal_info.goal, 0);
  EXPECT_EQ(Grid().Goal[3], 0);
  EXPECT_EQ(Grid().PafMode[3], 2);  // only goals and reliabilities are cleared
}

// Reliability threshold of the single result: frames in order, each with its
// scene and whether its reliability survives.
TEST_F(FrontPd, ReliabilityThresholdFollowsTheScene) {
  struct Step {
    int16_t bv;
    int32_t goal, reliability;
    bool kept;
  } steps[] = {
      {700, 134, 299, false},   // bright, goal 14 above far: 300
      {700, 134, 300, true},    // after a rejection the same rule holds
      {700, 133, 50, true},     // 13 above far: 50
      {0, 200, 29, false},      // dark branch: 30, then 50 after the rejection
      {0, 200, 49, false},
      {0, 200, 50, true},
      {699, 300, 49, false},    // below 700: 50
      {2000, 100, 449, false},  // after a rejection, bright and near: 450
      {2000, 100, 450, true},
      {300, 200, 49, false},    // below 700: 50; after the rejection otherwise 150
      {300, 200, 149, false},
      {300, 200, 150, true},
  };
  for (const Step& s : steps) {
    Single(s.goal, s.reliability);
    Frame(s.bv);
    EXPECT_EQ(front_g_pdaf_mainbackup_goal_info.reliability, s.kept ? s.reliability : 0)
        << s.bv << " " << s.goal << " " << s.reliability;
  }
}

// After rejected frames a face followed in phase AF is trusted sooner once
// the last ten goals are stable (spread below 7 codes).
TEST_F(FrontPd, StableGoalsOnAFaceLowerTheThresholdAfterARejection) {
  for (const int32_t spread : {0, 20}) {
    Front_ResetSingleIntakeState();
    front_g_common_variable.apex_data.bv = 300;
    front_g_common_variable.face_data.flag = 1;
    for (int i = 0; i < 10; ++i) {
      Single(200 + (i % 2 ? spread : 0), 10);
      GetSingleResultFromPdafLib(0);
      ASSERT_EQ(front_g_pdaf_main_goal_info.reliability, 0);
    }
    Single(200, 60);
    GetSingleResultFromPdafLib(0);
    EXPECT_EQ(front_g_pdaf_main_goal_info.reliability, spread == 0 ? 60 : 0) << spread;
  }
}

// The statistics belong to the host's lens position halved on Wrn; the
// exposure record carries the frame's APEX values, HDR mode and ratio.
TEST_F(FrontPd, MainWindowStepInputs) {
  host.v.lens_position = 401;
  host.v.apex[1] = 700;  // Tv
  host.v.hdr_mode = 1;
  host.v.exposure_ratio = -512;
  Frame(-300);
  EXPECT_EQ(numerics::main_lens, 200);
  EXPECT_EQ(numerics::main_ae.Tv, 700);
  EXPECT_EQ(numerics::main_ae.Bv, -300);
  EXPECT_EQ(numerics::main_ae.HdrMode, 1);
  EXPECT_EQ(numerics::main_ae.ExposureRatio, -512);
}
TEST_F(FrontPdQc, MainWindowStepTakesThePreviousLensPosition) {
  front_g_common_variable.lens_position[1] = 123;
  front_g_common_variable.lens_position[2] = 130;
  GetSingleResultFromPdafLib(0);
  EXPECT_EQ(numerics::main_lens, 123);
}

TEST_F(FrontPd, ReliabilityAboveTheCapIsHeldAt999) {
  Single(200, 5000);
  Frame(500);
  EXPECT_EQ(front_g_pdaf_mainbackup_goal_info.reliability, 999);
}

TEST(FrontPdMode7, MovieTouchKeepsTheMainWindowAndTheSingleGoal) {
  struct T : FrontPd {
    T() : FrontPd(0, 7) {}
    void TestBody() override {}
  } t;
  t.Single(210, 400);
  numerics::multi = {};
  FrontAfLib_ExecuteMainMipi();
  FrontPd::Window(40, 300, 5000);
  t.Frame(500);
  EXPECT_EQ(front_g_pdaf_main_goal_info.goal, 210);
  EXPECT_EQ(front_g_pdaf_main_goal_info.reliability, 400);
  EXPECT_EQ(front_g_common_pdaf_2pd_param.selected_window_num_pdaf, kFrontMainWindow);
  const _PafFinalResultK8 r = t.Handed();
  EXPECT_EQ(r.window, kFrontMainWindow);
  EXPECT_EQ(r.goal, 210);
  EXPECT_EQ(r.reliability, 400);
  EXPECT_EQ(r.paf_mode, 2);
}

// Continuous AF with a weak main window: the best grid window is taken, with
// its rectangle as the AF ROI, and handed to the host.
TEST_F(FrontPd, WeakMainWindowTakesTheBestGridWindow) {
  front_g_common_pdaf_2pd_param.flag_spi_window_changed_pdaf = 0;  // the companion window was taken
  Single(210, 10);
  numerics::multi = {};
  FrontAfLib_ExecuteMainMipi();
  Window(40, 250, 150000);  // ring 2 (row 3, column 7)
  Window(41, 260, 100);     // below the threshold (500 at Bv 500)
  Frame(500);
  const _FrontAfPdafMainGoalInfoInAf g = front_g_pdaf_main_goal_info;
  EXPECT_EQ(g.goal, 250);
  EXPECT_EQ(g.reliability, 100000);
  EXPECT_EQ(front_g_common_pdaf_2pd_param.selected_window_num_pdaf, 40);
  const _FrontAfRoiCoordinatesData roi = front_get_g_af_roi_coordi();
  EXPECT_EQ(roi.x, 7 * 320 + 64);
  EXPECT_EQ(roi.y, 3 * 368 + 80);
  const _PafFinalResultK8 r = Handed();
  EXPECT_EQ(r.window, 40);
  EXPECT_EQ(r.goal, 250);
  EXPECT_EQ(r.reliability, 65535);  // saturated to 16 bits
}

TEST_F(FrontPd, FaceWithBacklightKeepsTheCentre) {
  numerics::multi = {};
  FrontAfLib_ExecuteMainMipi();
  Window(40, 250, 5000);
  front_g_pdaf_main_goal_info.goal = 210;
  front_g_pdaf_main_goal_info.reliability = 10;
  front_g_multi_main_roi = {0, 0, 1600, 1100, 2000, 1500};
  front_g_common_variable.face_data.flag = 1;
  host.v.backlit = 1;
  front_g_common_pdaf_2pd_param.flag_spi_window_changed_pdaf = 0;  // the companion window was taken
  Front_RecontstructPdafData();
  EXPECT_EQ(front_g_common_pdaf_2pd_param.selected_window_num_pdaf, kFrontMainWindow);
  EXPECT_EQ(front_g_pdaf_main_goal_info.goal, 210);
  const _FrontAfRoiCoordinatesData roi = front_get_g_af_roi_coordi();
  EXPECT_EQ(roi.x, 1600);
  EXPECT_EQ(roi.y_end, 1500);
  EXPECT_EQ(Handed().window, kFrontMainWindow);
}

TEST_F(FrontPd, SortAnswersTheCentreWhenNoWindowPasses) {
  std::memset(&Grid(), 0, sizeof Grid());
  Window(5, 300, 199);
  EXPECT_EQ(Front_SortingMultiWidnowEffectiveRoi(200), kFrontGridCentre);
  front_g_common_variable.face_data.flag = 1;
  EXPECT_EQ(Front_SortingMultiWidnowEffectiveRoi(200), -1);
}

// Rings around the centre: the inner ring first (PafMode 2 only there), the
// largest goal within a ring.
TEST_F(FrontPd, AlternativeWindowSearchesTheRingsOutwards) {
  std::memset(&Grid(), 0, sizeof Grid());
  Window(27, 100, 300, 3);  // ring 1 (row 2, column 5), not PafMode 2
  Window(40, 120, 300);     // ring 2 (row 3, column 7)
  Window(60, 140, 300);     // ring 2 (row 5, column 5)
  Window(34, 500, 300);     // ring 4 (row 3, column 1)
  Window(11, 600, 300);     // row 1, column 0: outside the columns searched
  EXPECT_EQ(Front_GetAlternativeMultiRoi(300), 60);
  Window(39, 90, 300);      // ring 1, PafMode 2
  EXPECT_EQ(Front_GetAlternativeMultiRoi(300), 39);
  Window(kFrontGridCentre, 10, 300);
  EXPECT_EQ(Front_GetAlternativeMultiRoi(300), kFrontGridCentre);
  EXPECT_EQ(Front_GetAlternativeMultiRoi(301), -1);
}

TEST_F(FrontPd, WindowRectanglesAndTheirFallbacks) {
  _FrontAfRoiCoordinatesData r{};
  Front_GetPhaseRoiCoordinatesWithIndex(0, &r);
  EXPECT_EQ(r.x, 64);
  EXPECT_EQ(r.y, 80);
  EXPECT_EQ(r.x_end, 384);
  EXPECT_EQ(r.y_end, 448);
  Front_GetPhaseRoiCoordinatesWithIndex(200, &r);  // outside the grid: the centre window
  EXPECT_EQ(r.x, 5 * 320 + 64);
  EXPECT_EQ(r.y, 3 * 368 + 80);
  host.v.crop_width = 3000;  // sensor ratio class 4: window 76 ends past the crop
  host.v.crop_height = 2000;
  Front_GetPhaseRoiCoordinatesWithIndex(76, &r);  // the centre square instead
  EXPECT_EQ(r.x, 3000 / 2 - 240);
  EXPECT_EQ(r.y_end, 2000 / 2 + 240);
}

TEST_F(FrontPd, WindowOfASensorRectangle) {
  struct Case {
    uint16_t cx, cy, w, h;
    uint32_t valid, index, overlap;
  } cases[] = {
      {1824, 1368, 320, 368, 1, 38, 100},  // the centre window, covered whole
      {1824, 1368, 160, 368, 1, 38, 50},   // half its width
      {864, 1368, 320, 368, 1, 41, 0},     // column 2 is window column 8 (mirrored)
      {0, 0, 100, 100, 1, 10, 0},
      {3648, 100, 100, 100, 0, 38, 100},
      {100, 2736, 100, 100, 0, 38, 100},
  };
  for (const Case& c : cases) {
    qvlog::StartCapture();
    const _FrontPdafMultiWindowIndex m = Front_GetPdafMultiWindowIndex(c.cx, c.cy, c.w, c.h);
    EXPECT_EQ(m.valid, c.valid) << c.cx << "," << c.cy;
    EXPECT_EQ(m.index, c.index) << c.cx << "," << c.cy;
    if (c.overlap || !c.valid) EXPECT_EQ(m.overlap, c.overlap) << c.cx << "," << c.cy;
    EXPECT_EQ(Logged("Coordinates Error!! sensor_roi_center_x = " + std::to_string(c.cx)), c.valid == 0);
  }
}

TEST_F(FrontPd, MultiResultIsClippedAndClearedWithoutStatistics) {
  numerics::multi = {};
  numerics::multi.Reli[10] = 150000;
  numerics::multi.Reli[11] = 99999;
  FrontAfLib_ExecuteMainMipi();
  EXPECT_EQ(Grid().Reli[10], 100000);
  EXPECT_EQ(Grid().Reli[11], 99999);
  host.ref()[48] = nullptr;
  qvlog::StartCapture();
  FrontAfLib_ExecuteMainMipi();
  EXPECT_TRUE(Logged("mipi_data pointer is NULL!!"));
  EXPECT_EQ(Grid().Reli[11], 0);
}

TEST_F(FrontPdQc, HardwareStatisticsFromTheHardwareCalibrationDate) {
  numerics::multi = {};
  numerics::multi.Goal[0] = 100;
  numerics::multi.Reli[0] = 100;
  front_g_common_variable.cal_data.paf_cal_data_info = 20181024;
  FrontAfLib_ExecuteMainMipi();
  EXPECT_EQ(numerics::qc_hardware_steps, 1);
  EXPECT_EQ(Grid().Goal[0], 100);
  host.ref()[49] = nullptr;
  qvlog::StartCapture();
  FrontAfLib_ExecuteMainMipi();
  EXPECT_TRUE(Logged("hwpd_stats pointer is NULL!!"));
  EXPECT_EQ(Grid().Goal[0], 0);
  front_g_common_variable.cal_data.paf_cal_data_info = 20181023;
  FrontAfLib_ExecuteMainMipi();  // the MIPI path, entry 48 present
  EXPECT_EQ(numerics::qc_hardware_steps, 1);
  EXPECT_EQ(Grid().Goal[0], 100);
}

uint16_t HostWord(const FrontAfHost& h, size_t offset) {
  uint16_t v;
  std::memcpy(&v, h.v.phase_multi_result + offset, 2);
  return v;
}

TEST_F(FrontPd, HostRecordsOfTheSingleResultAndTheGrid) {
  Single(200, 5000, 3);
  numerics::multi = {};
  numerics::multi.Goal[5] = 200;
  numerics::multi.Reli[5] = 5000;
  numerics::multi.PafMode[5] = 9;
  numerics::multi.PafMode[6] = 11;
  numerics::multi.PlaneObject = 1;
  FrontAfLib_ExecuteMainMipi();
  Frame(500);
  EXPECT_EQ(host.v.phase_result[0], 3);    // PafMode
  EXPECT_EQ(host.v.phase_result[1], 400);  // goal x 2
  EXPECT_EQ(host.v.phase_result[2], 999);
  EXPECT_EQ(host.v.phase_result[4], 1023);
  EXPECT_EQ(HostWord(host, 0), 11);
  EXPECT_EQ(HostWord(host, 2), 7);
  EXPECT_EQ(HostWord(host, 4 + 8 * 5), 2);  // PafMode 9 shown as 2
  EXPECT_EQ(HostWord(host, 6 + 8 * 5), 400);
  EXPECT_EQ(HostWord(host, 8 + 8 * 5), 999);
  EXPECT_EQ(HostWord(host, 4 + 8 * 6), 11);
  uint32_t flag;
  std::memcpy(&flag, host.v.phase_multi_result + 620, 4);
  EXPECT_EQ(flag, 1u);
}

// The host output simplifies the grid's PafModes in the multi result
// itself, so the next window choice sees them, with or without entry 61.
TEST_F(FrontPd, GridModesAreSimplifiedWithoutTheHostGridRecord) {
  numerics::multi = {};
  numerics::multi.PafMode[5] = 9;
  numerics::multi.PafMode[6] = 3;
  numerics::multi.PafMode[7] = 11;
  FrontAfLib_ExecuteMainMipi();
  host.ref()[61] = nullptr;
  Frame(500);
  EXPECT_EQ(Grid().PafMode[5], 2);
  EXPECT_EQ(Grid().PafMode[6], 2);
  EXPECT_EQ(Grid().PafMode[7], 11);
}

TEST_F(FrontPd, FocusMapFlagsOnlyBelowZoom31AwayFromTheMainWindow) {
  std::memset(front_promode_ui_result, 1, sizeof front_promode_ui_result);
  struct Case {
    uint16_t zoom_width;  // crop width 3648
    uint8_t window;
    uint16_t status;
    uint16_t flag;
  } cases[] = {{1824, 40, 0, 1}, {1176, 40, 0, 0}, {1177, 40, 0, 1}, {0, 40, 0, 1},
               {1824, 78, 0, 0}, {1824, 40, 4, 0}, {1824, 40, 64, 0}};
  for (const Case& c : cases) {
    host.v.zoom_crop_width = c.zoom_width;
    host.v.zoom_crop_height = 1000;
    host.v.af_status = c.status;
    front_g_common_pdaf_2pd_param.selected_window_num_pdaf = c.window;
    Front_UpdatePhaseResultToHal();
    EXPECT_EQ(HostWord(host, 10 + 8 * 12), c.flag) << c.zoom_width << " " << int(c.window) << " " << c.status;
  }
}

TEST_F(FrontPd, TuningLoadCopiesThePdafSections) {
  const auto* module = static_cast<const _sFrontPafTuneModule*>(front_get_addressg_pdaf_tune_common());
  const auto* main = static_cast<const _sPafTuneRoi*>(front_get_addressg_pdaf_tune_main());
  const auto* multi = static_cast<const _sPafTuneRoi*>(front_get_addressg_pdaf_tune_multi());
  EXPECT_EQ(module->FocalLength, 3260u);
  EXPECT_EQ(module->SaturationParam, 3u);
  EXPECT_EQ(front_g_AfTuningData.module.SparsePd, 1u);
  EXPECT_EQ(module->SparsePd, 0u);
  EXPECT_EQ(main->word[20], 308u);
  EXPECT_EQ(main->word[50], 0u);
  EXPECT_EQ(multi->word[23], 3000u);
  EXPECT_EQ(multi->word[29], 1u);  // the record's words 29 and 30 exchanged
  EXPECT_EQ(multi->word[30], 10u);
  EXPECT_EQ(multi->word[50], 1000u);
  EXPECT_EQ(std::memcmp(&front_g_default_AfTuningData, &front_g_AfTuningData, 708), 0);
}

TEST(FrontPdIir, SingleWindowReaderSumsTheRowsAndOrdersTheSlots) {
  std::vector<uint8_t> stats(9 * 52, 0);  // row 4 starts at byte 208
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&stats[at], &v, 4); };
  for (int row = 0; row < 9; ++row)
    for (int k = 0; k < 3; ++k) put32(52 * row + 4 * k, 10 * (k + 1));
  put32(208, 7);
  put32(212, 8);
  put32(216, 9);
  for (int i = 0; i < 16; ++i) {
    const uint16_t v = static_cast<uint16_t>(100 + i);
    std::memcpy(&stats[228 + 2 * i], &v, 2);
  }
  _FrontSingleMainContrastStats r{};
  afshared::GetSingleCompanionIirDataPdaf(stats.data(), &r);
  EXPECT_EQ(r.total[0], 5000u + 8 * 10 + 7);
  EXPECT_EQ(r.total[1], 5007u);
  EXPECT_EQ(r.total[4], 5000u + 8 * 30 + 9);
  EXPECT_EQ(r.total[5], 5009u);
  EXPECT_EQ(r.slot[0], 100u);
  EXPECT_EQ(r.slot[15], 101u);
  EXPECT_EQ(r.slot[1], 102u);
  EXPECT_EQ(r.slot[8], 115u);
}

}  // namespace

namespace {

// With valid statistics the companion setting refreshes the grid factors on
// the library's multi-window result, which the update clears.
TEST_F(FrontPd, CompanionSettingRefreshesTheGridOnTheMultiResult) {
  ASSERT_NE(front_g_pdaf_multi_win_result, nullptr);
  numerics::factor_multi_calls = 0;
  numerics::factor_multi_result = nullptr;
  _FrontCompanionRoiData k{};
  k.paf_main = {40, 40, 208, 150, 247, 191};
  Front_SetCompanionRoi(&k, nullptr);
  EXPECT_EQ(numerics::factor_multi_calls, 1);
  EXPECT_EQ(numerics::factor_multi_result, front_g_pdaf_multi_win_result);
}

}  // namespace
