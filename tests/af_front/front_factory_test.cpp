// Front factory AF windows and record on the linked objects: the AP windows
// of the touch and tracking types with their 2298 bottom limit, the K8
// window set with its fixed divide number 8, and the record's footprint.
#include <gtest/gtest.h>

#include <cstring>

#include "front_factory.h"
#include "front_fixture.h"

namespace {

using frontfixture::FrontCurve;

struct FrontFactoryRoi : FrontCurve {
  FrontFactoryRoi() {
    host.v.crop_width = 3648;
    host.v.crop_height = 2736;
    front_g_factory_var = _FrontFactoryAfVariable{};
  }
  static const uint16_t* Window(int i) { return front_g_factory_var.ap_roi_data.window[i].v; }
};

TEST_F(FrontFactoryRoi, RecordFootprint) { EXPECT_EQ(sizeof front_g_factory_var, 54488u); }

// Touch windows: 200 x 240 half sizes (270 x 320 in the dark), centred on
// the point, kept inside 0.875 H and ending above line 2298; window 1 is 6
// pixels wider on each side.
TEST_F(FrontFactoryRoi, TouchWindowsKeepAboveTheBottomLimit) {
  const struct {
    uint16_t x, y;
    uint8_t bv_level;
    uint16_t w0[4];
  } cases[] = {
      {1800, 1200, 0, {1600, 960, 2000, 1440}},
      {1800, 2200, 0, {1600, 1818, 2000, 2298}},  // 0.875 H - 240 - 10 = 2144, then 2298 - 240 = 2058
      {1800, 2200, 2, {1530, 1658, 2070, 2298}},  // dark: 2298 - 320 = 1978
      {0, 0, 0, {10, 10, 410, 490}},
  };
  C().af_mode = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " level " << int(c.bv_level));
    host.v.touch[0] = c.x;
    host.v.touch[1] = c.y;
    C().apex_data.bv_level = c.bv_level;
    ASSERT_EQ(Front_CalculateFactoryAfApRoi(), 1);
    EXPECT_EQ(front_get_g_roi_type(), ROI_TYPE_TOUCH);
    EXPECT_EQ(front_g_factory_delay_count_for_roi_setting, 1);
    const _FrontApRoiData& r = front_g_factory_var.ap_roi_data;
    _FrontApRoiData want{};
    want.count = 2;
    std::memcpy(want.window[0].v, c.w0, sizeof c.w0);
    const uint16_t w1[4] = {static_cast<uint16_t>(c.w0[0] - 6), c.w0[1], static_cast<uint16_t>(c.w0[2] + 6), c.w0[3]};
    std::memcpy(want.window[1].v, w1, sizeof w1);
    Front_CheckAndModifyApRoiValidity(&want);  // the platform's edge and parity rules
    EXPECT_EQ(r.count, 2);
    for (int w = 0; w < 2; ++w)
      for (int i = 0; i < 4; ++i) EXPECT_EQ(Window(w)[i], want.window[w].v[i]) << w << " " << i;
  }
}

// A zero crop size fails the calculation and leaves the windows alone.
TEST_F(FrontFactoryRoi, ZeroCropFails) {
  host.v.crop_width = 0;
  qvlog::StartCapture();
  EXPECT_EQ(Front_CalculateFactoryAfApRoi(), 0);
  EXPECT_TRUE(frontfixture::Logged("Front_CalculateFactoryAfApRoi"));
  EXPECT_EQ(front_g_factory_var.ap_roi_data.count, 0);
}

// The K8 set of a normal run: the main window about the image centre (half
// size 240, window-centre pair 320; 320 and 400 below Bv -699), the grid of
// the sensor ratio in units of 8 pixels, and the divided copies by 8.
TEST_F(FrontFactoryRoi, NormalK8SetDividesBy8) {
  const struct {
    int32_t bv;
    uint16_t half, cell;
  } cases[] = {{-699, 240, 320}, {-700, 320, 400}};
  C().af_mode = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bv);
    Bv(c.bv);
    Front_UpdateFactoryRoiType();
    Front_CalculateFactoryAfK8Roi();
    const _FrontCompanionRoiData& k = front_g_factory_var.k8_roi_data;
    EXPECT_EQ(k.main.start_x, 1824 - c.half);
    EXPECT_EQ(k.main.end_x, 1824 + c.half);
    EXPECT_EQ(k.main.start_y, 1368 - c.half);
    EXPECT_EQ(k.main.cx, c.cell);
    EXPECT_EQ(k.paf_main.start_x, ((1824 - c.half) / 8) & ~1);
    EXPECT_EQ(k.paf_main.end_x, (((1824 + c.half) / 8) & ~1) - 1);
    EXPECT_EQ(k.sub.on, 1);
    EXPECT_EQ(k.sub.size_x, 40 * 8);
    EXPECT_EQ(k.paf_sub.size_x, 40);
  }
}

// Tracking: the engine's tracking window about the box centre, ending above
// line 2298.
TEST_F(FrontFactoryRoi, TrackingWindowEndsAboveTheBottomLimit) {
  host.v.tracking_flag = 1;
  const int32_t box[5] = {0, 1700, 1900, 2200, 2400};  // centre (1800, 2300)
  std::memcpy(host.v.tracking_roi, box, sizeof box);
  ASSERT_EQ(Front_CalculateFactoryAfApRoi(), 1);
  EXPECT_EQ(front_get_g_roi_type(), ROI_TYPE_TRACKING);
  EXPECT_LE(Window(0)[3], 2298);
  EXPECT_EQ(Window(0)[3] - Window(0)[1], 480);
  EXPECT_EQ(Window(1)[2] - Window(1)[0], Window(0)[2] - Window(0)[0] + 12);
}

}  // namespace
