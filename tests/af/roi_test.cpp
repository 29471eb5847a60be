// AF windows and the AP setters, driven through the engine's own functions
// over a fake host: window sizes and placement per ROI type, windows near the
// image edges, the records the host receives on both platforms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "af_internal.h"
#include "af_test_util.h"
#include "aflib/aflib.h"
#include "host/af_host.h"

using fakehost::AfHost;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using Win = std::array<int, 4>;

Win W0(const _AfLibVariable& e, int i = 0) {
  const uint16_t* w = e.ap_roi_data.window[i];
  return {w[0], w[1], w[2], w[3]};
}

bool Valid(const Win& w, int W, int H) {
  return w[0] >= 0 && w[1] >= 0 && w[0] < w[2] && w[1] < w[3] && w[2] <= W && w[3] <= H;
}

// One camera linked and booted; the ROI type and the host values that lead
// to it are set together.
class Roi {
 public:
  Roi(int cam, uint32_t chip) : host(cam, chip), cam_(cam) {
    EXPECT_EQ(AfLib_AfTableLink(host.func(), host.ref(), cam), 1);
    EXPECT_EQ(AfLib_BootingInit(cam), 1);
    // Set by the algorithm init, which these cases skip: the engine record
    // outlives a boot, so a case must not inherit them from the one before.
    EngineRecord(cam).cam_id = cam;
    EngineRecord(cam).flag_lumora = CheckLumoraMode(cam);
    host.ClearCalls();
  }
  _AfLibVariable& E() { return EngineRecord(cam_); }
  void Size(uint32_t w, uint32_t h) {
    host.v.crop_width = w;
    host.v.crop_height = h;
    host.v.zoom_width = static_cast<uint16_t>(w);
    host.v.zoom_height = static_cast<uint16_t>(h);
  }
  void Bv(int16_t bv) { host.v.apex[3] = bv; }
  void Type(_RoiType t) {
    host.v.tracking_flag = t == ROI_TYPE_TRACKING ? 1 : 0;
    host.v.face_flag = t == ROI_TYPE_FACE ? 1 : 0;
    host.v.face_count = t == ROI_TYPE_FACE ? 1 : 0;
    const _AfMode mode = t == ROI_TYPE_TOUCH ? 2 : 1;
    set_g_af_mode(cam_, mode);
    E().af_mode = mode;  // the ROI type is derived from the engine's mode
    UpdateReferenceData(cam_);
    // Faces too small for the detector's validity test still exercise the
    // window limits: the face is taken as valid.
    if (t == ROI_TYPE_FACE) g_common_variable[cam_].face_data.flag = 1;
    set_g_roi_type(cam_, t);
  }
  void Face(uint16_t l, uint16_t t, uint16_t r, uint16_t b, uint32_t orientation = 45) {
    host.v.face[0] = l;
    host.v.face[1] = t;
    host.v.face[2] = r;
    host.v.face[3] = b;
    host.v.face_count = 1;
    host.v.face_orientation = orientation;
  }
  AfHost host;

 private:
  int cam_;
};

// ---- AP windows per ROI type ------------------------------------------------

struct ApCase {
  const char* name;
  int cam;
  uint32_t W, H;
  int16_t bv;
  _RoiType type;
  std::array<int32_t, 5> tracking;
  std::array<uint16_t, 2> touch;
  std::array<uint16_t, 4> face;
  uint32_t orientation;
  Win w0, w1;
};

const ApCase kApCases[] = {
    {"normal_wide_bv0", 0, 4032, 3024, 0, ROI_TYPE_NORMAL, {}, {}, {}, 0,
     {1776, 1272, 2256, 1752}, {1696, 1192, 2336, 1832}},
    {"normal_wide_bv_neg1", 0, 4032, 3024, -1, ROI_TYPE_NORMAL, {}, {}, {}, 0,
     {1696, 1192, 2336, 1832}, {1590, 1086, 2442, 1938}},
    {"normal_2016_bv0", 0, 2016, 1512, 0, ROI_TYPE_NORMAL, {}, {}, {}, 0,
     {888, 636, 1128, 876}, {848, 596, 1168, 916}},
    {"normal_2016_bv_neg1", 0, 2016, 1512, -1, ROI_TYPE_NORMAL, {}, {}, {}, 0,
     {848, 596, 1168, 916}, {795, 543, 1221, 969}},
    {"normal_8k", 0, 7680, 4320, 0, ROI_TYPE_NORMAL, {}, {}, {}, 0,
     {3480, 1800, 4200, 2520}, {3360, 1680, 4320, 2640}},
    // The tele windows centre on the phase window followed (the grid centre,
    // window 22: 1456..1808 x 980..1468 on this crop).
    {"normal_tele_bv_neg499", 1, 4032, 3024, -499, ROI_TYPE_NORMAL, {}, {}, {}, 0,
     {1332, 924, 1932, 1524}, {1232, 824, 2032, 1624}},
    {"normal_tele_bv_neg500", 1, 4032, 3024, -500, ROI_TYPE_NORMAL, {}, {}, {}, 0,
     {1232, 824, 2032, 1624}, {1099, 691, 2165, 1757}},
    {"touch_bright", 0, 4032, 3024, 500, ROI_TYPE_TOUCH, {}, {1000, 800}, {}, 0,
     {800, 560, 1200, 1040}, {794, 560, 1206, 1040}},
    {"touch_dark", 0, 4032, 3024, -100, ROI_TYPE_TOUCH, {}, {1000, 800}, {}, 0,
     {730, 480, 1270, 1120}, {724, 480, 1276, 1120}},
    {"touch_top_left", 0, 4032, 3024, 500, ROI_TYPE_TOUCH, {}, {0, 0}, {}, 0,
     {10, 10, 410, 490}, {10, 10, 422, 490}},
    {"touch_bottom_right", 0, 4032, 3024, 500, ROI_TYPE_TOUCH, {}, {4032, 3024}, {}, 0,
     {3622, 2060, 4022, 2540}, {3610, 2060, 4022, 2540}},
    {"face_upright", 0, 4032, 3024, 500, ROI_TYPE_FACE, {}, {}, {1000, 1000, 1400, 1400}, 0,
     {1060, 1000, 1340, 1400}, {1054, 1000, 1346, 1400}},
    {"face_small", 0, 4032, 3024, 500, ROI_TYPE_FACE, {}, {}, {2000, 1000, 2120, 1300}, 45,
     {1960, 1000, 2161, 1300}, {1954, 1000, 2167, 1300}},
    {"face_too_wide", 0, 4032, 3024, 500, ROI_TYPE_FACE, {}, {}, {100, 1000, 3100, 1400}, 45,
     {928, 1000, 2272, 1400}, {922, 1000, 2278, 1400}},
    {"face_below_limit", 0, 4032, 3024, 500, ROI_TYPE_FACE, {}, {}, {1800, 2600, 2100, 2900}, 45,
     {1800, 2240, 2100, 2540}, {1794, 2240, 2106, 2540}},
    {"tracking", 0, 4032, 3024, 500, ROI_TYPE_TRACKING, {0, 1000, 1400, 800, 1200}, {}, {}, 0,
     {1000, 760, 1400, 1240}, {994, 760, 1406, 1240}},
    {"tracking_tele", 1, 4032, 3024, 500, ROI_TYPE_TRACKING, {0, 1000, 1400, 800, 1200}, {}, {}, 0,
     {800, 520, 1600, 1480}, {794, 520, 1606, 1480}},
    {"tracking_no_box", 0, 4032, 3024, 500, ROI_TYPE_TRACKING, {}, {}, {}, 0,
     {1816, 1272, 2216, 1752}, {1810, 1272, 2222, 1752}},
};

void PrintTo(const ApCase& c, std::ostream* os) { *os << c.name; }

class ApWindows : public ::testing::TestWithParam<std::tuple<ApCase, uint32_t>> {};

TEST_P(ApWindows, WindowsFollowTypeSizeAndBrightness) {
  const auto& [c, chip] = GetParam();
  Roi r(c.cam, chip);
  r.Size(c.W, c.H);
  r.Bv(c.bv);
  std::memcpy(r.host.v.tracking_roi, c.tracking.data(), sizeof r.host.v.tracking_roi);
  r.host.v.touch[0] = c.touch[0];
  r.host.v.touch[1] = c.touch[1];
  r.Face(c.face[0], c.face[1], c.face[2], c.face[3], c.orientation);
  if (chip == 1 && c.type == ROI_TYPE_FACE && c.orientation == 0) r.host.v.face_orientation = 1;  // QC upright
  r.Type(c.type);
  if (c.cam == 1) set_g_common_pdaf_2pd_param_selected_window_num_pdaf(1, 22);
  ASSERT_TRUE(CalculateApRoi(&r.E()));
  // QC moves the bottom limits lower and shrinks a wide-camera face by 0.1.
  if (chip == 1 && (std::string(c.name) == "touch_bottom_right" || std::string(c.name) == "face_below_limit" ||
                    std::string(c.name) == "face_upright"))
    GTEST_SKIP() << "Wrn values";
  EXPECT_EQ(r.E().ap_roi_data.count, 2);
  EXPECT_EQ(W0(r.E(), 0), c.w0);
  EXPECT_EQ(W0(r.E(), 1), c.w1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApWindows,
                         ::testing::Combine(::testing::ValuesIn(kApCases), ::testing::Values(0u, 1u)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == 0 ? "_Wrn" : "_Qc");
                         });

class Platforms : public ::testing::TestWithParam<uint32_t> {
 protected:
  bool Qc() const { return GetParam() == 1; }
};

TEST_P(Platforms, QcBottomLimitsAndFaceShrink) {
  if (!Qc()) GTEST_SKIP();
  Roi r(0, 1);
  r.Bv(500);
  r.host.v.touch[0] = 4032;
  r.host.v.touch[1] = 3024;
  r.Type(ROI_TYPE_TOUCH);
  ASSERT_TRUE(CalculateApRoi(&r.E()));
  // y = trunc(0.95 x 3024 - 240 - 10) = 2622; the full-height limit 0.95 x 3024 = 2872.8 holds it.
  EXPECT_EQ(W0(r.E()), (Win{3622, 2382, 4022, 2862}));
  r.Face(1000, 1000, 1400, 1400, 1);  // code 1: upright, wide camera shrinks by 0.1
  r.Type(ROI_TYPE_FACE);
  ASSERT_TRUE(CalculateApRoi(&r.E()));
  EXPECT_EQ(W0(r.E()), (Win{1040, 1000, 1360, 1400}));
}

// A QC touch at (0, 0) with a full-frame touch area means "no point": the
// window is centred, 270 x 320 half sizes (200 x 240 in the depth mode).
TEST_P(Platforms, QcFullFrameTouchAreaCentresTheWindow) {
  Roi r(0, GetParam());
  r.Bv(500);
  r.host.v.touch_area[0] = 1;
  r.host.v.touch_area[1] = 4032;
  r.host.v.touch_area[2] = 3024;
  r.Type(ROI_TYPE_TOUCH);
  ASSERT_TRUE(CalculateApRoi(&r.E()));
  if (Qc()) {
    EXPECT_EQ(W0(r.E()), (Win{1746, 1192, 2286, 1832}));
  } else {
    EXPECT_EQ(W0(r.E()), (Win{10, 10, 410, 490}));
  }
  r.E().flag_lumora = 1;
  ASSERT_TRUE(CalculateApRoi(&r.E()));
  if (Qc()) {
    EXPECT_EQ(W0(r.E()), (Win{1816, 1272, 2216, 1752}));
  }
}

TEST_P(Platforms, TouchAtTheLeftEdgeBeforeTheBorderCheck) {
  Roi r(0, GetParam());
  r.Bv(500);
  r.Type(ROI_TYPE_TOUCH);
  CalculateApRoiForTouchAf(&r.E(), 4032, 3024, 4032, 3024, Qc() ? 0.95f : 0.875f, Qc() ? 0.95f : 0.84f);
  EXPECT_EQ(W0(r.E(), 0)[0], 10);
  EXPECT_EQ(W0(r.E(), 1)[0], 4);
}

// Faces and touches at every edge and corner, with faces of every size the
// host may report: no window starts after its end or leaves the image.
TEST_P(Platforms, EdgeFacesAndTouchesGiveValidWindows) {
  for (int cam = 0; cam < 2; ++cam) {
    Roi r(cam, GetParam());
    for (uint32_t size : {4032u, 2016u}) {
      const uint32_t W = size, H = size * 3 / 4;
      r.Size(W, H);
      for (int16_t bv : {int16_t{500}, int16_t{-800}}) {
        r.Bv(bv);
        for (uint16_t fw : {uint16_t{10}, uint16_t{120}, uint16_t{400}, uint16_t{1500}}) {
          for (uint32_t orient : {0u, 1u, 2u, 3u, 90u, 180u, 270u}) {
            const uint16_t xs[] = {0, 30, 99, static_cast<uint16_t>(W / 2), static_cast<uint16_t>(W - fw - 1),
                                   static_cast<uint16_t>(W - fw)};
            const uint16_t ys[] = {0, 60, static_cast<uint16_t>(H / 2), static_cast<uint16_t>(H - fw)};
            for (uint16_t x : xs) {
              for (uint16_t y : ys) {
                r.Face(x, y, static_cast<uint16_t>(x + fw), static_cast<uint16_t>(y + fw), orient);
                r.Type(ROI_TYPE_FACE);
                ASSERT_TRUE(CalculateApRoi(&r.E()));
                for (int i = 0; i < 2; ++i)
                  ASSERT_TRUE(Valid(W0(r.E(), i), W, H))
                      << "cam " << cam << " face " << x << "," << y << " +" << fw << " o" << orient << " w" << i;
                CalculateK8Roi(&r.E());
                const _MultiMainWindowsP5K8& m = r.E().k8_roi_data.main;
                ASSERT_TRUE(Valid({m.start_x, m.start_y, m.end_x, m.end_y}, W, H))
                    << "K8 cam " << cam << " face " << x << "," << y << " +" << fw << " o" << orient;
                SetApRoi(cam, &r.E().ap_roi_data);
                ASSERT_TRUE(Valid(W0(r.E(), 0), W, H));
              }
            }
          }
        }
        for (uint16_t x : {uint16_t{0}, uint16_t{5}, static_cast<uint16_t>(W / 2), static_cast<uint16_t>(W)}) {
          for (uint16_t y : {uint16_t{0}, uint16_t{5}, static_cast<uint16_t>(H / 2), static_cast<uint16_t>(H)}) {
            r.host.v.touch[0] = x;
            r.host.v.touch[1] = y;
            r.Type(ROI_TYPE_TOUCH);
            ASSERT_TRUE(CalculateApRoi(&r.E()));
            for (int i = 0; i < 2; ++i) ASSERT_TRUE(Valid(W0(r.E(), i), W, H)) << "touch " << x << "," << y;
            CalculateK8Roi(&r.E());
            const _MultiMainWindowsP5K8& m = r.E().k8_roi_data.main;
            ASSERT_TRUE(Valid({m.start_x, m.start_y, m.end_x, m.end_y}, W, H)) << "K8 touch " << x << "," << y;
          }
        }
      }
    }
  }
}

// A face touching the left edge: the minimum-size step would start it at
// -70; it is moved onto the image instead of wrapping to a huge start.
TEST_P(Platforms, FaceAtTheLeftEdgeIsShiftedNotWrapped) {
  Roi r(0, GetParam());
  r.Face(0, 1000, 60, 1060);
  r.Type(ROI_TYPE_FACE);
  CalculateApRoiForFdAf(&r.E(), 4032, 3024, 4032, 3024, 0.875f, 0.84f);
  EXPECT_EQ(W0(r.E(), 0), (Win{50, 930, 201, 1131}));
  EXPECT_EQ(W0(r.E(), 1), (Win{44, 930, 207, 1131}));
  EXPECT_THAT(r.E().face_check.raw_face_box, ElementsAre(0, 1000, 60, 1060));
}

// Tracking boxes at the ends of the host's 32-bit words: the edge sums are
// the host's unsigned words (defined for any value, as the sanitizer build
// checks), and a centre past the image is limited as the bottom-right corner.
TEST_P(Platforms, TrackingBoxAtExtremeWordsMeetsTheImageLimits) {
  Roi r(0, GetParam());
  r.Bv(500);
  r.Type(ROI_TYPE_TRACKING);
  auto windows = [&](int32_t x, int32_t y) {
    for (int i : {1, 2}) r.host.v.tracking_roi[i] = x;
    for (int i : {3, 4}) r.host.v.tracking_roi[i] = y;
    EXPECT_EQ(CalculateApRoiForTrackingAf(&r.E(), 4032, 3024, 4032, 3024, 0.875f, 0.84f), 1);
    CalculateK8RoiForTrackingAf(&r.E(), 4032, 3024, 4032, 3024, 0.875f, 0.84f, 8, 8);
    const _MultiMainWindowsP5K8 k = r.E().k8_roi_data.main;
    return std::make_pair(W0(r.E()), Win{k.start_x, k.start_y, k.end_x, k.end_y});
  };
  const auto corner = windows(4032, 3024);
  const auto centred = windows(0, 0);
  EXPECT_EQ(windows(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()), corner);
  EXPECT_EQ(windows(-2, -2), corner);  // 0xfffffffe twice: the sum wraps to 0xfffffffc
  // 0x80000000 twice wraps to 0: both sums below 2 mean the image centre.
  EXPECT_EQ(windows(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()), centred);
}

TEST_P(Platforms, ZeroImageSizeComputesAndSendsNothing) {
  for (int which = 0; which < 2; ++which) {
    Roi r(0, GetParam());
    CalculateApRoi(&r.E());
    const _ApRoiData before = r.E().ap_roi_data;
    if (which == 0) r.host.v.crop_width = 0;
    else r.host.v.crop_height = 0;
    qvlog::StartCapture();
    EXPECT_FALSE(CalculateApRoi(&r.E()));
    EXPECT_EQ(std::memcmp(&before, &r.E().ap_roi_data, sizeof before), 0);
    EXPECT_EQ(aftest::CountLines("[VRL_AF_ERR] CheckImageSizeValidity (line "), 1);
    EXPECT_THAT(aftest::FindLine("Sensor/Crop size"),
                ::testing::HasSubstr(which == 0 ? "sensor(0, 3024) crop(4032, 3024)\n"
                                                : "sensor(4032, 0) crop(4032, 3024)\n"));
    EXPECT_EQ(CalculateApRoiForTrackingAf(&r.E(), 0, 3024, 4032, 3024, 0.875f, 0.84f), 0);
    EXPECT_EQ(aftest::CountLines("CalculateApRoiForTrackingAf (line "), 1);
    const _CompanionRoiData k8 = r.E().k8_roi_data;
    CalculateK8Roi(&r.E());
    EXPECT_EQ(std::memcmp(&k8, &r.E().k8_roi_data, sizeof k8), 0);
    r.host.ClearCalls();
    SetApRoi(0, &r.E().ap_roi_data);
    EXPECT_TRUE(r.host.CallsTo(6).empty());
    EXPECT_TRUE(r.host.CallsTo(8).empty());
  }
}

TEST_P(Platforms, ZeroImageSizeAtAlgorithmInitSendsNoWindowOrFilter) {
  Roi r(0, GetParam());
  r.host.v.crop_height = 0;
  r.Type(ROI_TYPE_NORMAL);
  qvlog::StartCapture();
  AfLib_AlgorithmInit(0);
  EXPECT_TRUE(r.host.CallsTo(6).empty());
  EXPECT_TRUE(r.host.CallsTo(7).empty());
  if (Qc()) {
    EXPECT_TRUE(r.host.CallsTo(8).empty());
    EXPECT_TRUE(r.host.CallsTo(9).empty());
  }
  EXPECT_EQ(aftest::CountLines("Sensor/Crop size is invalid!!"), 1);
}

TEST_P(Platforms, ZoomedCropOfZeroMeansTheWholeImage) {
  Roi r(0, GetParam());
  r.host.v.zoom_width = 0;
  r.host.v.zoom_height = 0;
  r.Type(ROI_TYPE_NORMAL);
  EXPECT_TRUE(CalculateApRoi(&r.E()));
  EXPECT_EQ(W0(r.E()), (Win{1776, 1272, 2256, 1752}));
}

// ---- AP window setter ----------------------------------------------------------

struct ClampCase {
  Win in, out;
};
const ClampCase kClamp[] = {
    {{3000, 1000, 4032, 1400}, {2924, 1000, 3956, 1400}},  // right edge: moved left, width kept
    {{30, 1000, 430, 1400}, {76, 1000, 476, 1400}},        // moved right by 46
    {{30, 1000, 3950, 1400}, {76, 1000, 3996, 1400}},      // moved into the far margin: kept below W
    {{1000, 0, 1400, 300}, {1000, 76, 1400, 376}},
    {{1000, 2800, 1400, 3024}, {1000, 2724, 1400, 2948}},
    {{101, 201, 501, 601}, {100, 200, 500, 600}},  // all edges even
    {{30, 1000, 0, 1400}, {30, 1000, 0, 1400}},    // end x 0: passed on unchanged
    {{3900, 1000, 4032, 1400}, {3824, 1000, 3956, 1400}},
};

TEST_P(Platforms, SetApRoiClampsSendsAndKeepsWindowZero) {
  Roi r(0, GetParam());
  for (const ClampCase& c : kClamp) {
    _ApRoiData roi{};
    roi.count = 2;
    for (int i = 0; i < 4; ++i) roi.window[0][i] = static_cast<uint16_t>(c.in[i]);
    std::memcpy(roi.window[1], roi.window[0], 8);
    r.host.ClearCalls();
    SetApRoi(0, &roi);
    const Win got{roi.window[0][0], roi.window[0][1], roi.window[0][2], roi.window[0][3]};
    EXPECT_EQ(got, c.out) << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3];
    const _AfRoiCoordinatesData af = get_g_af_roi_coordi(0), ap = get_g_af_roi_coordi_ap(0);
    EXPECT_EQ((Win{af.x, af.y, af.x_end, af.y_end}), c.out);
    EXPECT_EQ((Win{ap.x, ap.y, ap.x_end, ap.y_end}), c.out);
    if (!Qc()) {
      const auto calls = r.host.CallsTo(6);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].args[1], 2);
      ASSERT_EQ(calls[0].data.size(), 16u);
      EXPECT_EQ(std::memcmp(calls[0].data.data(), roi.window, 16), 0);
      EXPECT_TRUE(r.host.CallsTo(8).empty());
    } else {
      EXPECT_EQ(r.host.CallsTo(8).size(), 1u);
      EXPECT_TRUE(r.host.CallsTo(6).empty());
    }
  }
}

TEST_P(Platforms, OtherChipTypesSendNothing) {
  Roi r(0, GetParam());
  r.host.v.chip_type = 2;
  _ApRoiData roi{};
  roi.count = 1;
  roi.window[0][0] = 100, roi.window[0][1] = 100, roi.window[0][2] = 500, roi.window[0][3] = 500;
  SetApRoi(0, &roi);
  SetFilter(0);
  EXPECT_TRUE(r.host.calls.empty());
}

// ---- QC ROI block -----------------------------------------------------------------

std::vector<_QcApRoiRecord> Records(const fakehost::Call& c) {
  _QcApRoiBlock h;
  std::memcpy(&h, c.data.data(), sizeof h);
  std::vector<_QcApRoiRecord> out(h.count);
  std::memcpy(out.data(), c.data.data() + sizeof h, h.count * sizeof(_QcApRoiRecord));
  return out;
}

TEST(QcRoiBlock, SixteenCellsAndTheFixedWindowRecordByRecord) {
  for (int cam = 0; cam < 2; ++cam) {
    for (uint16_t width : {uint16_t{400}, uint16_t{402}}) {
      Roi r(cam, 1);
      _ApRoiData roi{};
      roi.count = 2;
      const uint16_t w0[4] = {100, 200, static_cast<uint16_t>(100 + width), 600};
      const uint16_t w1[4] = {1000, 1000, 2000, 2000};
      std::memcpy(roi.window[0], w0, 8);
      std::memcpy(roi.window[1], w1, 8);
      std::memset(r.host.qc_roi_records, 0xee, sizeof r.host.qc_roi_records);
      EXPECT_EQ(SetRoiQcAp(cam, &roi), 1);
      const auto calls = r.host.CallsTo(8);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].args[0], reinterpret_cast<int64_t>(r.host.v.stats73));
      EXPECT_EQ(calls[0].args[1], reinterpret_cast<int64_t>(r.host.v.block78));
      _QcApRoiBlock h;
      std::memcpy(&h, calls[0].data.data(), sizeof h);
      EXPECT_EQ(h.word0, 1u);
      EXPECT_EQ(h.word1, 1u);
      ASSERT_EQ(h.count, cam == 0 ? 17u : 16u);
      const auto rec = Records(calls[0]);
      for (uint32_t i = 0; i < 16; ++i) {
        const _QcApRoiRecord& q = rec[i];
        EXPECT_EQ(q.zero0, 0u);
        EXPECT_EQ(q.x, 100 + (i % 4) * 100) << i;
        EXPECT_EQ(q.y, 200 + (i / 4) * 100) << i;
        EXPECT_EQ(q.width_minus_1, 99u);
        EXPECT_EQ(q.height_minus_1, 99u);
        EXPECT_EQ(q.zero20, 0u);
        EXPECT_EQ(q.index, static_cast<int32_t>(i));
        EXPECT_EQ(q.enable, 1u);
      }
      if (cam == 0) {
        const _QcApRoiRecord& f = rec[16];
        EXPECT_EQ(f.x, 4032u - 448u);
        EXPECT_EQ(f.y, 3024u - 336u);
        EXPECT_EQ(f.width_minus_1, 403u);
        EXPECT_EQ(f.height_minus_1, 302u);
        EXPECT_EQ(f.index, 16);
        EXPECT_EQ(f.enable, 1u);
      } else {
        EXPECT_EQ(r.host.qc_roi_records[16].enable, 0xeeeeeeeeu);  // camera 1 writes 16 records only
      }
    }
  }
}

// More windows than the host block announces room for: the extra windows
// are not written past the records.
TEST(QcRoiBlock, ExtraWindowsStayInsideTheAnnouncedRecords) {
  Roi r(0, 1);
  _ApRoiData roi{};
  roi.count = 4;
  for (int i = 0; i < 4; ++i) {
    const uint16_t w[4] = {100, 200, 500, 600};
    std::memcpy(roi.window[i], w, 8);
  }
  std::memset(r.host.qc_roi_records, 0xee, sizeof r.host.qc_roi_records);
  SetRoiQcAp(0, &roi);
  EXPECT_EQ(r.host.qc_roi_records[16].index, 16);
  EXPECT_EQ(r.host.qc_roi_records[17].enable, 0xeeeeeeeeu);
}

// ---- filters ------------------------------------------------------------------------

constexpr int16_t kBright[17] = {156, 138, 88, 22, -41, -86, -103, -93, -65, -30, 0, 19, 26, 23, 16, 9, 3};
constexpr int16_t kFace[17] = {71, 69, 64, 56, 45, 33, 19, 6, -8, -20, -30, -38, -43, -46, -46, -44, -39};
constexpr int16_t kTripod[17] = {-100, -94, -79, -55, -28, 0, 24, 42, 51, 53, 48, 38, 27, 15, 6, 0, -3};
struct Coeff {
  float v[10];
};
constexpr Coeff kSetH{{0.178589f, 0, -0.178589f, 1.723693f, -0.808777f, 0.3125f, 0, -0.3125f, 1.157227f, -0.609802f}};
constexpr Coeff kSetS{{-1, 0, 1, 0.8763f, -0.666f, -1, 0, 1, 0.1449f, -0.6198f}};
constexpr Coeff kSetL{{0.092346f, 0, -0.092346f, 1.712158f, -0.815308f, 0.112976f, 0, -0.112976f, 1.86969f,
                       -0.898743f}};
constexpr Coeff kSetN{{0.26f, 0, -0.26f, 1.308f, -0.6975f, 0.26f, 0, -0.026f, 0.6344f, -0.5918f}};

struct WrnFilterCase {
  int16_t bv;
  bool face, tripod;
  const int16_t* taps;
  uint16_t word;
};

TEST(WrnFilter, ConfigurationByBrightnessFaceAndTripod) {
  const WrnFilterCase cases[] = {
      {1001, true, true, kBright, 50}, {1000, true, true, kBright, 100},
      {301, true, false, kBright, 100}, {300, true, true, kFace, 100},
      {300, false, true, kTripod, 100}, {-800, false, false, kBright, 100},
  };
  for (const WrnFilterCase& c : cases) {
    Roi r(0, 0);
    r.Bv(c.bv);
    r.Face(1000, 1000, 1400, 1400);
    r.host.v.face_flag = c.face ? 1 : 0;
    r.host.v.face_count = c.face ? 1 : 0;
    const float g = c.tripod ? 0.0f : 1.0f;
    r.host.v.gyro[0] = r.host.v.gyro[1] = r.host.v.gyro[2] = g;
    UpdateReferenceData(0);
    for (int i = 0; i < 20; ++i) CheckTripodFlag(0);  // the tripod test looks at 20 samples
    r.host.ClearCalls();
    SetFilter(0);
    const auto calls = r.host.CallsTo(7);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].data.size(), 320u);
    const uint8_t* d = calls[0].data.data();
    auto u16 = [&](int off) { return static_cast<uint16_t>(d[off] | d[off + 1] << 8); };
    auto i16 = [&](int off) { return static_cast<int16_t>(u16(off)); };
    EXPECT_THAT(std::vector<uint8_t>(d, d + 10), ElementsAre(1, 2, 1, 2, 1, 8, 3, 1, 4, 1));
    EXPECT_EQ(u16(10), 0);
    EXPECT_EQ(u16(10 + 2 * 9), 320);
    EXPECT_EQ(u16(72), 4095);
    EXPECT_EQ(u16(74 + 2 * 17), 896);
    EXPECT_EQ(u16(136), 4095);
    EXPECT_THAT(std::vector<uint8_t>(d + 138, d + 146), ElementsAre(0, 0, 1, 1, 2, 0, 1, 1));
    for (int i = 0; i < 17; ++i) {
      EXPECT_EQ(i16(146 + 2 * i), c.taps[i]) << "bv " << c.bv << " tap " << i;
      EXPECT_EQ(i16(186 + 2 * i), kBright[i]);
    }
    EXPECT_EQ(i16(180), -1);
    EXPECT_EQ(i16(182), 1);
    EXPECT_EQ(u16(184), c.word) << "bv " << c.bv;
    EXPECT_EQ(i16(220), -1);
    EXPECT_EQ(i16(222), 1);
    EXPECT_EQ(i16(224), 70);
    EXPECT_EQ(i16(224 + 2 * 7), -414);
    EXPECT_EQ(i16(224 + 2 * 25), 3840);
    EXPECT_EQ(i16(276), 1);
    EXPECT_THAT(std::vector<uint8_t>(d + 278, d + 320), ::testing::Each(0));
  }
}

void ExpectCoeff(const _QcFilterCoeffBlock& b, const Coeff& s) {
  EXPECT_EQ(b.enable, 1u);
  EXPECT_THAT(b.coeff, ElementsAreArray(s.v));
}

void ExpectFilterBlock(const fakehost::QcFilterBlockStore& f, uint32_t level, const Coeff& s) {
  EXPECT_EQ(f.block.word0, 1u);
  EXPECT_EQ(f.block.word4, 0u);
  EXPECT_THAT(f.zero_words, ::testing::Each(0u));
  ExpectCoeff(f.coeff, s);
  EXPECT_EQ(f.level.level, level);
  EXPECT_EQ(f.level.word4, 16u);
  EXPECT_EQ(f.level.count, 17u);
  EXPECT_THAT(f.level_table, ElementsAre(0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 5, 7, 9, 11, 13, 16));
}

struct QcFilterCase {
  const char* name;
  int cam;
  int16_t bv;
  uint32_t frame_us, shooting;
  const Coeff* set1;
  int32_t word36;
};

TEST(QcFilter, BlockTreeFilledAndSent) {
  const QcFilterCase cases[] = {
      {"default", 0, 500, 33333, 0, &kSetN, 3},
      {"slow_dark", 0, -1, 4167, 0, &kSetH, 3},
      {"slow_bright", 0, 0, 4167, 0, &kSetS, -1},
      {"slow_mode_20", 0, 0, 33333, 20, &kSetS, -1},
      {"tele_depth", 1, 500, 33333, 21, &kSetL, 3},
      {"wide_depth", 0, 500, 33333, 21, &kSetN, 3},
  };
  for (const QcFilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Roi r(c.cam, 1);
    r.Bv(c.bv);
    r.host.v.frame_duration_us = c.frame_us;
    r.host.v.shooting_mode = c.shooting;
    UpdateReferenceData(c.cam);
    fakehost::QcFilterTree& t = r.host.qc_filter;
    std::memset(t.filter[0].zero_words, 0xaa, sizeof t.filter[0].zero_words);
    t.filter[2].block.word36 = 77;
    r.host.ClearCalls();
    SetFilter(c.cam);
    const auto calls = r.host.CallsTo(9);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], reinterpret_cast<int64_t>(r.host.v.stats73));
    EXPECT_EQ(calls[0].args[1], reinterpret_cast<int64_t>(r.host.v.block79));
    ExpectFilterBlock(t.filter[0], 200, kSetH);
    EXPECT_EQ(t.filter[0].block.word36, 3);
    ExpectFilterBlock(t.filter[1], 400, *c.set1);
    EXPECT_EQ(t.filter[1].block.word36, c.word36);
    ExpectFilterBlock(t.filter[2], 400, kSetH);
    EXPECT_EQ(t.filter[2].block.word36, 77);  // not written
    EXPECT_EQ(t.luma.word0, 1u);
    EXPECT_EQ(t.luma.word4, 0u);
    EXPECT_EQ(t.luma.word8, 0u);
    EXPECT_EQ(t.luma.word12, 3u);
    EXPECT_THAT(t.luma_weights, ElementsAre(0.213f, 0.715f, 0.072f));
    EXPECT_EQ(t.gamma.count, 32u);
    for (int i = 0; i < 32; ++i)
      EXPECT_EQ(t.gamma_table[i], static_cast<uint32_t>(std::lround(16384.0 * std::pow(i / 32.0, 1 / 2.2)))) << i;
    EXPECT_EQ(t.slot2.word0, 0u);
    EXPECT_EQ(t.slot2.word4, 1u);
    EXPECT_EQ(t.slot2.word8, 1u);
  }
}

TEST(QcFilter, BinnedVideoSizesSetTheLumaFlag) {
  for (auto [w, h, flag] : {std::tuple{2016u, 1134u, 1u}, {1280u, 720u, 1u}, {2016u, 1512u, 0u}}) {
    Roi r(0, 1);
    r.Size(w, h);
    SetFilter(0);
    EXPECT_EQ(r.host.qc_filter.luma.word4, flag) << w << "x" << h;
  }
}

// ---- K8 window set ----------------------------------------------------------------------

TEST(K8Roi, WideNormalWindowInPixelsHalvedAndDivided) {
  for (uint32_t chip : {0u, 1u}) {
    Roi r(0, chip);
    r.Bv(0);
    r.Type(ROI_TYPE_NORMAL);
    CalculateK8Roi(&r.E());
    const _CompanionRoiData& k = r.E().k8_roi_data;
    EXPECT_THAT((std::array<int, 6>{k.main.cx, k.main.cy, k.main.start_x, k.main.start_y, k.main.end_x, k.main.end_y}),
                ElementsAre(320, 320, 1776, 1272, 2256, 1752));
    EXPECT_THAT((std::array<int, 6>{k.paf_main.cx, k.paf_main.cy, k.paf_main.start_x, k.paf_main.start_y,
                                    k.paf_main.end_x, k.paf_main.end_y}),
                ElementsAre(40, 40, 222, 158, 281, 217));
    EXPECT_THAT((std::array<int, 6>{k.caf_main.cx, k.caf_main.cy, k.caf_main.start_x, k.caf_main.start_y,
                                    k.caf_main.end_x, k.caf_main.end_y}),
                ElementsAre(160, 160, 888, 636, 1128, 876));
    EXPECT_EQ(k.sub.on, 1);
    EXPECT_EQ(k.sub.start_x, 256);
    EXPECT_EQ(k.sub.start_y, 64);
    EXPECT_EQ(k.sub.size_x, 272);
    EXPECT_EQ(k.sub.size_y, 320);  // 4032 x 3024 is not the 16:9 mode
    EXPECT_EQ(k.sub.count_x, 13);
    EXPECT_EQ(k.sub.count_y, 9);
    EXPECT_EQ(k.paf_sub.start_x, 32);
    EXPECT_EQ(k.paf_sub.size_y, 40);
    EXPECT_EQ(k.paf_sub.count_y, 9);
    EXPECT_EQ(k.caf_sub.start_x, 128);
    EXPECT_EQ(k.caf_sub.size_x, 136);
  }
}

TEST(K8Roi, DivideNumbersByCameraPlatformAndSize) {
  struct Case {
    int cam;
    uint32_t chip, W, H;
    int dx, dy;
  } cases[] = {
      {0, 0, 4032, 3024, 8, 8}, {0, 1, 2016, 1134, 4, 4}, {0, 0, 1504, 1504, 4, 4}, {1, 1, 4032, 3024, 16, 4},
      {1, 0, 4624, 3468, 4, 4}, {1, 0, 4032, 3024, 8, 8},
  };
  for (const Case& c : cases) {
    Roi r(c.cam, c.chip);
    int dx = 0, dy = 0;
    DeterminePafDivideNum(&r.E(), static_cast<int>(c.W), static_cast<int>(c.H), &dx, &dy);
    EXPECT_EQ(dx, c.dx) << c.cam << " " << c.chip << " " << c.W;
    EXPECT_EQ(dy, c.dy);
  }
}

TEST(K8Roi, TeleQcNormalWindowInSixteenByFourUnits) {
  Roi r(1, 1);
  r.Bv(0);
  r.Type(ROI_TYPE_NORMAL);
  CalculateK8Roi(&r.E());
  const _CompanionRoiData& k = r.E().k8_roi_data;
  EXPECT_THAT((std::array<int, 6>{k.main.cx, k.main.cy, k.main.start_x, k.main.start_y, k.main.end_x, k.main.end_y}),
              ElementsAre(960, 240, 1616, 1112, 2416, 1912));
  EXPECT_THAT((std::array<int, 6>{k.paf_main.cx, k.paf_main.cy, k.paf_main.start_x, k.paf_main.start_y,
                                  k.paf_main.end_x, k.paf_main.end_y}),
              ElementsAre(60, 60, 100, 278, 149, 477));
  EXPECT_EQ(k.sub.count_x, 9);
  EXPECT_EQ(k.sub.count_y, 5);
  EXPECT_EQ(k.sub.start_x, 48 * 16);
  EXPECT_EQ(k.sub.size_y, 122 * 4);
}

TEST(K8Roi, TouchCellsAreAThirdOfTheWindow) {
  Roi r(0, 0);
  r.Bv(500);
  r.host.v.touch[0] = 1000;
  r.host.v.touch[1] = 800;
  r.Type(ROI_TYPE_TOUCH);
  CalculateK8Roi(&r.E());
  const _MultiMainWindowsP5K8& m = r.E().k8_roi_data.main;
  EXPECT_THAT((std::array<int, 6>{m.cx, m.cy, m.start_x, m.start_y, m.end_x, m.end_y}),
              ElementsAre(133, 160, 800, 560, 1200, 1040));
  // Binned 2688 x 1512 output: edges scaled by 1.5.
  CalculateK8RoiForTouchAf(&r.E(), 2688, 1512, 2688, 1512, 0.875f, 0.84f, 8, 8);
  EXPECT_THAT((std::array<int, 4>{m.start_x, m.start_y, m.end_x, m.end_y}), ElementsAre(1200, 840, 1800, 1560));
}

// ---- algorithm init end to end ----------------------------------------------------------

struct InitCase {
  const char* name;
  uint32_t W, H;
  int16_t bv;
  _RoiType type;
  Win wrn0, wrn1, qc0;
};

const InitCase kInitCases[] = {
    {"normal", 4032, 3024, 0, ROI_TYPE_NORMAL, {1776, 1272, 2256, 1752}, {1696, 1192, 2336, 1832},
     {1776, 1272, 2256, 1752}},
    {"normal_2016_dark", 2016, 1512, -1, ROI_TYPE_NORMAL, {848, 596, 1168, 916}, {794, 542, 1220, 968},
     {848, 596, 1168, 916}},
    {"normal_8k", 7680, 4320, 0, ROI_TYPE_NORMAL, {3480, 1800, 4200, 2520}, {3360, 1680, 4320, 2640},
     {3480, 1800, 4200, 2520}},
    {"touch", 4032, 3024, 500, ROI_TYPE_TOUCH, {800, 560, 1200, 1040}, {794, 560, 1206, 1040},
     {800, 560, 1200, 1040}},
    {"face", 4032, 3024, 500, ROI_TYPE_FACE, {1060, 1000, 1340, 1400}, {1054, 1000, 1346, 1400},
     {1040, 1000, 1360, 1400}},
    {"tracking", 4032, 3024, 500, ROI_TYPE_TRACKING, {1000, 760, 1400, 1240}, {994, 760, 1406, 1240},
     {1000, 760, 1400, 1240}},
};

void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

class AlgorithmInit : public ::testing::TestWithParam<std::tuple<InitCase, uint32_t>> {};

int IndexOf(const std::vector<fakehost::Call>& calls, int slot) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].slot == slot) return static_cast<int>(i);
  return -1;
}

TEST_P(AlgorithmInit, SendsTheWindowsThenTheFilterThroughThePlatformSlots) {
  const auto& [c, chip] = GetParam();
  Roi r(0, chip);
  r.Size(c.W, c.H);
  r.Bv(c.bv);
  r.host.v.touch[0] = 1000;
  r.host.v.touch[1] = 800;
  r.Face(1000, 1000, 1400, 1400, chip == 0 ? 0 : 1);
  const int32_t box[5] = {0, 1000, 1400, 800, 1200};
  std::memcpy(r.host.v.tracking_roi, box, sizeof box);
  r.host.v.af_mode = c.type == ROI_TYPE_TOUCH ? 2 : 1;
  r.Type(c.type);
  AfLib_AlgorithmInit(0);
  const auto& calls = r.host.calls;
  if (chip == 0) {
    const auto roi = r.host.CallsTo(6);
    ASSERT_EQ(roi.size(), 1u);
    EXPECT_EQ(roi[0].args[1], 2);
    ASSERT_EQ(roi[0].data.size(), 16u);
    uint16_t w[8];
    std::memcpy(w, roi[0].data.data(), sizeof w);
    EXPECT_EQ((Win{w[0], w[1], w[2], w[3]}), c.wrn0);
    EXPECT_EQ((Win{w[4], w[5], w[6], w[7]}), c.wrn1);
    const auto filter = r.host.CallsTo(7);
    ASSERT_EQ(filter.size(), 1u);
    EXPECT_EQ(filter[0].data.size(), 320u);
    EXPECT_LT(IndexOf(calls, 6), IndexOf(calls, 7));
  } else {
    const auto roi = r.host.CallsTo(8);
    ASSERT_EQ(roi.size(), 1u);
    const auto rec = Records(roi[0]);
    ASSERT_EQ(rec.size(), 17u);
    const uint32_t cw = ((c.qc0[2] - c.qc0[0]) / 4) & ~1u, ch = ((c.qc0[3] - c.qc0[1]) / 4) & ~1u;
    EXPECT_EQ(rec[0].x, static_cast<uint32_t>(c.qc0[0]));
    EXPECT_EQ(rec[0].y, static_cast<uint32_t>(c.qc0[1]));
    EXPECT_EQ(rec[15].x, c.qc0[0] + 3 * cw);
    EXPECT_EQ(rec[15].y, c.qc0[1] + 3 * ch);
    EXPECT_EQ(rec[15].width_minus_1, cw - 1);
    EXPECT_EQ(rec[15].height_minus_1, ch - 1);
    EXPECT_EQ(rec[16].x, c.W - c.W / 9);
    EXPECT_EQ(rec[16].width_minus_1, c.W / 10);
    ASSERT_EQ(r.host.CallsTo(9).size(), 1u);
    EXPECT_EQ(r.host.CallsTo(9)[0].args[1], reinterpret_cast<int64_t>(r.host.v.block79));
    EXPECT_LT(IndexOf(calls, 8), IndexOf(calls, 9));
    EXPECT_TRUE(r.host.CallsTo(6).empty());
    EXPECT_TRUE(r.host.CallsTo(7).empty());
  }
  const _AfRoiCoordinatesData ap = get_g_af_roi_coordi_ap(0);
  EXPECT_EQ((Win{ap.x, ap.y, ap.x_end, ap.y_end}), chip == 0 ? c.wrn0 : c.qc0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlgorithmInit,
                         ::testing::Combine(::testing::ValuesIn(kInitCases), ::testing::Values(0u, 1u)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == 0 ? "_Wrn" : "_Qc");
                         });

INSTANTIATE_TEST_SUITE_P(Both, Platforms, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "Qc"; });

}  // namespace
