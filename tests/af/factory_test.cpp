// Factory AF windows, ROI type, face tracker and tele first-frame skip,
// driven through the library's own functions over a fake host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "af_factory.h"
#include "af_factory_shared.h"
#include "af_internal.h"
#include "aflib/aflib.h"
#include "forget_tables.h"
#include "host/af_host.h"

using fakehost::AfHost;
using ::testing::ElementsAre;

namespace {

using Win = std::array<int, 4>;

// One camera linked and booted without a valid far code.
class Factory {
 public:
  Factory(int cam, uint32_t chip) : host(cam, chip), cam_(cam) {
    host.cal.far_code = 0;
    EXPECT_EQ(AfLib_AfTableLink(host.func(), host.ref(), cam), 1);
    EXPECT_EQ(AfLib_BootingInit(cam), 1);
    F().cam_id = cam;  // set by the algorithm init
  }
  ~Factory() { aftest::ForgetTables(cam_, host); }
  FactoryAfVariable& F() { return FactoryRecord(cam_); }
  void Size(uint32_t w, uint32_t h) {
    host.v.crop_width = w;
    host.v.crop_height = h;
    host.v.zoom_width = static_cast<uint16_t>(w);
    host.v.zoom_height = static_cast<uint16_t>(h);
  }
  // Host values into the shared state, with the AF mode of a run start.
  void Apply(uint32_t mode = 1) {
    host.v.af_mode = mode;
    UpdateReferenceData(cam_);
    UpdateAfMode(cam_);
  }
  Win Ap(int i) {
    const uint16_t* w = F().ap_roi_data.window[i];
    return {w[0], w[1], w[2], w[3]};
  }
  AfHost host;

 private:
  int cam_;
};

int Width(const Win& w) { return w[2] - w[0]; }
int Height(const Win& w) { return w[3] - w[1]; }

TEST(FactoryWindows, NormalWindowSizes) {
  struct Case {
    const char* name;
    int cam;
    uint32_t chip, W, H;
    int16_t bv;
    int size0;           // window 0, square
    int width1, height1;  // window 1
  };
  const Case cases[] = {
      {"tele 4624x3468", 1, 0, 4624, 3468, 500, 1600, 3200, 2 * 1387},
      {"tele other size", 1, 1, 4032, 3024, 500, 800, 1600, 1600},
      {"wide Bv -700", 0, 0, 4032, 3024, -700, 640, 1280, 1280},
      {"wide Bv -699", 0, 1, 4032, 3024, -699, 480, 960, 960},
      // 40 % of a small image is less than twice window 0.
      {"wide small image", 0, 0, 1000, 800, 500, 480, 800, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Factory f(c.cam, c.chip);
    f.Size(c.W, c.H);
    f.host.v.apex[3] = c.bv;
    f.Apply();
    ASSERT_EQ(CalculateFactoryAfApRoi(&f.F()), 1);
    EXPECT_EQ(f.F().ap_roi_data.count, 2);
    EXPECT_EQ(get_g_roi_type(c.cam), ROI_TYPE_NORMAL);
    EXPECT_EQ(Width(f.Ap(0)), c.size0);
    EXPECT_EQ(Height(f.Ap(0)), c.size0);
    EXPECT_EQ(Width(f.Ap(1)), c.width1);
    EXPECT_EQ(Height(f.Ap(1)), c.height1);
    // Both centred on the image.
    EXPECT_EQ(f.Ap(0)[0] + f.Ap(0)[2], static_cast<int>(c.W));
    EXPECT_EQ(f.Ap(1)[1] + f.Ap(1)[3], static_cast<int>(c.H));
    EXPECT_EQ(f.F().delay_count_for_roi_setting, c.cam == 0 ? 1 : 2);
  }
}

TEST(FactoryWindows, TouchAndTrackingPointsNearTheOrigin) {
  for (uint32_t chip : {0u, 1u}) {
    SCOPED_TRACE(chip);
    Factory f(0, chip);
    // A touch at (0, 0) in AF mode 2.
    f.Apply(2);
    ASSERT_EQ(CalculateFactoryAfApRoi(&f.F()), 1);
    EXPECT_EQ(get_g_roi_type(0), ROI_TYPE_TOUCH);
    EXPECT_EQ(f.Ap(0), (Win{10, 10, 410, 490}));
    // An empty tracking rectangle: the same limits, not the image centre.
    f.host.v.tracking_flag = 1;
    f.Apply(1);
    ASSERT_EQ(CalculateFactoryAfApRoi(&f.F()), 1);
    EXPECT_EQ(get_g_roi_type(0), ROI_TYPE_TRACKING);
    EXPECT_EQ(f.Ap(0), (Win{10, 10, 410, 490}));
    // A dark tracking target in the middle.
    f.host.v.tracking_roi[1] = 1800;
    f.host.v.tracking_roi[2] = 2200;
    f.host.v.tracking_roi[3] = 1300;
    f.host.v.tracking_roi[4] = 1700;
    f.host.v.apex[3] = -800;
    f.Apply(1);
    ASSERT_EQ(CalculateFactoryAfApRoi(&f.F()), 1);
    EXPECT_EQ(f.Ap(0), (Win{2000 - 270, 1500 - 320, 2000 + 270, 1500 + 320}));
    EXPECT_EQ(f.Ap(1), (Win{2000 - 276, 1500 - 320, 2000 + 276, 1500 + 320}));
  }
}

TEST(FactoryWindows, RoiTypeHasNoFaceForm) {
  struct Case {
    uint32_t tracking, mode;
    bool face;
    _RoiType type;
  };
  const Case cases[] = {{1, 2, false, ROI_TYPE_TRACKING}, {0, 2, false, ROI_TYPE_TOUCH}, {0, 6, false, ROI_TYPE_TOUCH},
                        {0, 7, false, ROI_TYPE_NORMAL},   {0, 1, true, ROI_TYPE_NORMAL}};
  Factory f(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    f.host.v.tracking_flag = c.tracking;
    f.Apply(c.mode);
    g_common_variable[0].face_data.flag = c.face ? 1 : 0;
    UpdateFactoryRoiType(&f.F());
    EXPECT_EQ(get_g_roi_type(0), c.type);
  }
}

TEST(FactoryWindows, ZeroSizesFailWithTheSizeLine) {
  Factory f(0, 0);
  f.Size(0, 3024);
  f.Apply();
  EXPECT_EQ(CalculateFactoryAfApRoi(&f.F()), 0);
}

TEST(FactoryWindows, K8NormalWindowAndItsCopies) {
  struct Case {
    int16_t bv;
    int half, cell;
  };
  const Case cases[] = {{-699, 240, 320}, {-700, 320, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bv);
    Factory f(0, 1);
    f.host.v.apex[3] = c.bv;
    f.Apply();
    ASSERT_EQ(CalculateFactoryAfApRoi(&f.F()), 1);
    CalculateFactoryAfK8Roi(&f.F());
    const _CompanionRoiData& k = f.F().k8_roi_data;
    EXPECT_EQ(k.main.start_x, 2016 - c.half);
    EXPECT_EQ(k.main.end_x, 2016 + c.half);
    EXPECT_EQ(k.main.cx, c.cell);
    EXPECT_EQ(k.paf_main.cx, c.cell / 8);
    EXPECT_EQ(k.caf_main.start_x, (2016 - c.half) / 2);
    EXPECT_EQ(k.sub.count_x, 13);
    EXPECT_EQ(k.sub.count_y, 9);
    EXPECT_EQ(k.sub.size_y, 320);
    EXPECT_EQ(k.paf_sub.start_x, 256 / 8);
    EXPECT_EQ(k.caf_sub.size_x, 272 / 2);
  }
  // 1776 / 8 = 222; 2256 / 8 = 282, made even, minus 1.
  Factory f(0, 0);
  f.Apply();
  ASSERT_EQ(CalculateFactoryAfApRoi(&f.F()), 1);
  CalculateFactoryAfK8Roi(&f.F());
  EXPECT_EQ(f.F().k8_roi_data.paf_main.start_x, 222);
  EXPECT_EQ(f.F().k8_roi_data.paf_main.end_x, 281);
  // A 16:9 wide output gets the shorter grid.
  f.Size(4032, 2268);
  f.Apply();
  CalculateFactoryAfK8Roi(&f.F());
  EXPECT_EQ(f.F().k8_roi_data.sub.count_y, 7);
  EXPECT_EQ(f.F().k8_roi_data.sub.size_y, 304);
}

// ---- face tracker --------------------------------------------------------------

class FaceTracker : public ::testing::Test {
 protected:
  FaceTracker() : f_(0, 1) { set_g_flag_caf_init(0, 0); }
  void Face(uint8_t count, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
    g_common_variable[0].face_data = {1, count, l, t, r, b};
  }
  std::vector<int> Run(int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) out.push_back(CheckFactoryAfFdRoiChange(&f_.F()));
    return out;
  }
  Factory f_;
};

TEST_F(FaceTracker, SettlesAMovingFaceThenHoldsIt) {
  g_common_variable[0].face_data = {};
  EXPECT_THAT(Run(1), ElementsAre(4));  // nothing tracked yet
  Face(1, 1000, 1000, 1400, 1400);
  // A new face: tracking starts and the face-ROI flag is set.
  EXPECT_THAT(Run(1), ElementsAre(1));
  EXPECT_EQ(f_.F().face_roi_flag, 1);
  // Four face records, three averages, then the face counts as settled.
  EXPECT_THAT(Run(8), ElementsAre(1, 1, 1, 1, 1, 1, 1, 4));
  // A settled face that stays within 10 % holds the stages.
  Face(1, 1010, 1010, 1410, 1410);
  EXPECT_THAT(Run(9), ElementsAre(2, 2, 2, 2, 2, 2, 2, 2, 2));
  // A second face restarts the tracking.
  Face(2, 1010, 1010, 1410, 1410);
  EXPECT_THAT(Run(1), ElementsAre(1));
}

TEST_F(FaceTracker, ASettledFaceThatMovesStartsOver) {
  g_common_variable[0].face_data = {};
  Run(1);
  Face(1, 1000, 1000, 1400, 1400);
  Run(9);  // settled
  Run(7);  // four records and three averages of the settled face
  Face(1, 2000, 1000, 2400, 1400);
  const std::vector<int> r = Run(4);
  EXPECT_EQ(r.back(), 1);
  // No face, or the CAF-init flag, lets the stages go on.
  g_common_variable[0].face_data = {};
  EXPECT_THAT(Run(1), ElementsAre(4));
}

TEST(FactoryStages, TeleIgnoresItsFirstSceneChangeFrame) {
  Factory f(1, 0);
  f.Apply(3);
  FactoryAfVariableInit(&f.F());
  f.F().stage = FACTORY_STAGE_SCENE_CHANGE_CHECK;
  FactoryAfCheckSceneChange(&f.F());
  EXPECT_EQ(f.F().scene_change_cnt, 0);
  FactoryAfCheckSceneChange(&f.F());
  FactoryAfCheckSceneChange(&f.F());
  EXPECT_EQ(f.F().scene_change_cnt, 2);
}

TEST(FactoryStages, SceneCountContinuesAtFiveAfter104) {
  Factory f(0, 0);
  f.Apply(3);
  FactoryAfVariableInit(&f.F());
  f.F().stage = FACTORY_STAGE_SCENE_CHANGE_CHECK;
  f.F().scene_change_cnt = 104;
  FactoryAfCheckSceneChange(&f.F());
  EXPECT_EQ(f.F().scene_change_cnt, 5);
}

// ---- the shared steps on a one-camera layout of their own ----------------------------

// A factory record shaped as a one-camera library keeps it: no camera id, its
// own face, exposure, contrast and scene-ring types, 12-byte window slots, and
// the ROI-setting delay outside the record.
struct OwnFace {
  uint8_t flag, count;
  uint32_t left, top, right, bottom;
};
struct OwnApex {
  int32_t exposure_time_us;
  uint32_t frame_duration_us;
};
struct OwnGoal {
  int32_t goal, reliability, paf_mode;
};
struct OwnContrast {
  int32_t max_pos, min_pos, sub_max_pos, sub_min_pos;
  uint64_t max_fv, min_fv, sub_max_fv, sub_min_fv;
  uint64_t fv_main[80], fv_sub[80];
  int32_t lens_pos[80];
  int resets;
};
void InitContrastParam(OwnContrast& c) { ++c.resets; }
struct OwnRing {
  int32_t bv[5];
  uint64_t fv_main[5], fv_sub[5];
  int32_t pd_goal[5], pd_reliability[5];
};
struct OwnRecord {
  _AfFactoryStage stage;
  uint16_t frame_cnt;
  uint8_t scene_change_cnt, face_roi_flag;
  int32_t scene_state;
  int32_t ref_bv, ref_pd_goal, ref_pd_reliability;
  uint64_t ref_fv_main, ref_fv_sub;
  uint16_t windows[2][6];
  OwnContrast contrast;
  OwnRing scene_change_buffer;
};
struct OwnTiming {
  uint32_t win_start_row, win_end_row, move_row;
  int32_t earlier_code, middle_code, latest_code, exposure_time_us, frame_duration_us;
  double line_time_ms;
};

alignas(8) uint8_t g_own_qc_block[6744 + 16 * 8];
OwnFace g_own_face;
int32_t g_own_roi_delay;
int g_own_change = 0;

struct OwnLayout {
  using Record = OwnRecord;
  static int Cam(const Record&) { return 0; }
  static void InitContrast(Record& r) { InitContrastParam(r.contrast); }
  static OwnFace Face(int) { return g_own_face; }
  static uint8_t CafInit(int) { return 0; }
  static void ResetDebug(int) {}
  static void ResetRoiDelay(Record&) { g_own_roi_delay = 1; }
  static void LogCalStart(int) {}
  static void SaveStats(Record& r) { r.contrast.fv_main[r.frame_cnt] = 7; }
  static void LogFrameLimit(const Record&) {}
  static OwnGoal LiveGoal(int) { return {12, 34, 1}; }
  static int32_t Lens(int, int index) { return 100 + index; }
  static void Enqueue(Record& r, int32_t goal, int32_t reliability) {
    r.scene_change_buffer.pd_goal[4] = goal;
    r.scene_change_buffer.pd_reliability[4] = reliability;
  }
  static uint8_t SceneStable(Record&, int32_t) { return static_cast<uint8_t>(g_own_change); }
  static OwnApex Apex(int) { return {8000, 33333}; }
  static bool Wrn(int) { return false; }
  static double LineTimeMs(int) { return 0.002756; }
  static const uint16_t* ApWindow(const Record& r, int i) { return r.windows[i]; }
  template <class... A>
  static void Trace(const char*, A...) {}
  static bool Qc(int) { return true; }
  static const void* QcStatsBlock(int) { return g_own_qc_block; }
  static const void* WrnStatsBlock(int) { return nullptr; }
  static bool NormalRoi(int) { return true; }
  using Timing = OwnTiming;
  static void StoreTiming(Timing* t, const af_factory::FrameTiming& v) {
    t->win_start_row = static_cast<uint32_t>(v.first_row);
    t->win_end_row = t->move_row = static_cast<uint32_t>(v.last_row);
    t->earlier_code = v.earlier_code;
    t->middle_code = t->latest_code = v.latest_code;
    t->exposure_time_us = v.exposure_time_us;
    t->frame_duration_us = v.frame_duration_us;
    t->line_time_ms = v.line_time_ms;
  }
  static int32_t ExpoPosition(int, const Timing& t) { return t.middle_code - 1; }
  static void StoreCodes(Record& r, int i, int32_t, int32_t exposed) { r.contrast.lens_pos[i] = exposed; }
};

TEST(FactorySharedSteps, RunOnAOneCameraLayout) {
  OwnRecord r{};
  af_factory::VariableInit<OwnLayout>(r);
  EXPECT_EQ(r.stage, FACTORY_STAGE_SCENE_STABLE_WAIT);
  EXPECT_EQ(r.contrast.resets, 1);
  EXPECT_EQ(g_own_roi_delay, 1);

  r.stage = FACTORY_STAGE_CONTRAST_COARSE_SCAN;
  EXPECT_EQ(af_factory::MaintenanceMethod<OwnLayout>(r), 1);
  EXPECT_EQ(r.frame_cnt, 1);
  EXPECT_EQ(r.contrast.fv_main[1], 7u);

  r.frame_cnt = 2;
  r.contrast.lens_pos[2] = 60;
  r.contrast.fv_main[2] = 9;
  af_factory::SaveFvMinMax(r);
  EXPECT_EQ(r.contrast.max_pos, 60);

  r.windows[1][1] = 400;
  r.windows[1][3] = 900;
  OwnTiming t{};
  af_factory::MovingLensCompParam<OwnLayout>(r, &t);
  EXPECT_EQ(t.win_start_row, 400u);
  EXPECT_EQ(t.move_row, 900u);
  EXPECT_EQ(t.exposure_time_us, 8000);
  EXPECT_EQ(t.latest_code, 102);

  // The frame's FVs from the QC window values, the lens buffer from the hook.
  for (int w = 0; w < 16; ++w) {
    const uint64_t v = 25;
    std::memcpy(g_own_qc_block + 6744 + 8 * w, &v, 8);
  }
  r.frame_cnt = 3;
  af_factory::SaveContrastStats<OwnLayout>(r);
  EXPECT_EQ(r.contrast.fv_main[3], 12u);
  EXPECT_EQ(r.contrast.fv_sub[3], 28u);
  EXPECT_EQ(r.contrast.lens_pos[3], 101);

  r.scene_change_cnt = 4;
  g_own_change = 2;
  EXPECT_TRUE(af_factory::CheckSceneChange<OwnLayout>(r));
  EXPECT_EQ(r.scene_change_cnt, 0);
  EXPECT_EQ(r.ref_pd_goal, 12 / 5);
  af_factory::SceneChangeLogPrint<OwnLayout>(r);

  af_factory::FaceTracker<OwnFace> tracker{};
  EXPECT_EQ(af_factory::CheckFdRoiChange<OwnLayout>(r, tracker), af_factory::FACE_GO_ON);
  g_own_face = {1, 1, 100, 100, 300, 300};
  EXPECT_EQ(af_factory::CheckFdRoiChange<OwnLayout>(r, tracker), af_factory::FACE_MOVING);
  EXPECT_EQ(r.face_roi_flag, 1);
}

}  // namespace
