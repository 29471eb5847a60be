// Front AF window, filter and companion setters on the linked objects with
// the fake front host.
#include <gtest/gtest.h>

#include <cstring>

#include "front_fixture.h"
#include "front_roi.h"

namespace {

using fakehost::FrontCall;
using frontfixture::FrontCurve;
using frontfixture::FrontCurveQc;
using frontfixture::Logged;

uint16_t U16(const std::vector<uint8_t>& b, int offset) {
  uint16_t w;
  std::memcpy(&w, b.data() + offset, 2);
  return w;
}
std::vector<int> Slots(const fakehost::FrontAfHost& h) {
  std::vector<int> s;
  for (const FrontCall& c : h.calls) s.push_back(c.slot);
  return s;
}
_FrontApRoiData TwoWindows(uint16_t a0, uint16_t a1, uint16_t a2, uint16_t a3, uint16_t b0, uint16_t b1, uint16_t b2,
                           uint16_t b3) {
  _FrontApRoiData r{};
  r.count = 2;
  const uint16_t v[2][4] = {{a0, a1, a2, a3}, {b0, b1, b2, b3}};
  for (int i = 0; i < 2; ++i) std::memcpy(r.window[i].v, v[i], sizeof v[i]);
  return r;
}

using FrontApRoi = FrontCurve;

// Wrn: the host reads window 1 twelve bytes after window 0; the host bytes stay 0.
TEST_F(FrontApRoi, WrnSendsTwelveByteSlotsAndKeepsWindowZero) {
  host.v.crop_width = 3648;
  host.v.crop_height = 2736;
  _FrontApRoiData r = TwoWindows(1000, 800, 1400, 1200, 994, 800, 1406, 1200);
  Front_SetApRoi(&r);
  const std::vector<FrontCall> c = host.CallsTo(9);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].args[0], reinterpret_cast<int64_t>(r.window[0].v));
  EXPECT_EQ(c[0].args[1], 2);
  const std::vector<uint8_t>& b = c[0].bytes;
  ASSERT_EQ(b.size(), 24u);
  const uint16_t want[2][4] = {{1000, 800, 1400, 1200}, {994, 800, 1406, 1200}};
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(U16(b, 12 * w + 2 * i), want[w][i]) << w << " " << i;
    for (int i = 8; i < 12; ++i) EXPECT_EQ(b[12 * w + i], 0) << w << " " << i;
  }
  const _FrontAfRoiCoordinatesData roi = front_get_g_af_roi_coordi(), ap = front_get_g_af_roi_coordi_ap();
  EXPECT_EQ(roi.x, 1000);
  EXPECT_EQ(roi.y_end, 1200);
  EXPECT_EQ(ap.x_end, 1400);
}

// Windows at every edge come back inside the 76-pixel margin, size kept.
TEST_F(FrontApRoi, EdgeWindowsAreClampedInside) {
  host.v.crop_width = 3648;
  host.v.crop_height = 2736;
  const struct {
    uint16_t in[4];
    uint16_t out[4];
  } cases[] = {
      {{10, 10, 490, 490}, {76, 76, 556, 556}},
      {{3400, 2500, 3640, 2730}, {3332, 2430, 3572, 2660}},
      {{76, 1000, 556, 1480}, {76, 1000, 556, 1480}},
  };
  for (const auto& k : cases) {
    _FrontApRoiData r = TwoWindows(k.in[0], k.in[1], k.in[2], k.in[3], 0, 0, 0, 0);
    Front_SetApRoi(&r);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.window[0].v[i], k.out[i]) << k.in[0] << " " << i;
    EXPECT_EQ(r.window[1].v[2], 0);  // an unset window goes unclamped
  }
}

TEST_F(FrontApRoi, ZeroCropSendsNothing) {
  host.v.crop_width = 0;
  _FrontApRoiData r = TwoWindows(1000, 800, 1400, 1200, 994, 800, 1406, 1200);
  Front_SetApRoi(&r);
  EXPECT_TRUE(host.calls.empty());
}

// ---- companion ROI ---------------------------------------------------------------

_FrontCompanionRoiData Companion() {
  _FrontCompanionRoiData k{};
  k.paf_main = {40, 40, 100, 80, 181, 161};
  k.caf_main = {160, 160, 400, 320, 724, 644};
  k.sub = {1, 0, 64, 80, 320, 368, 0, 0, 11, 7};
  k.paf_sub = {1, 0, 8, 10, 40, 46, 0, 0, 11, 7};
  return k;
}

using FrontCompanion = FrontCurve;

TEST_F(FrontCompanion, WrnSendsTheFourBlocksInTheRearOrder) {
  _FrontCompanionRoiData k = Companion();
  Front_SetCompanionRoi(&k, nullptr);
  EXPECT_EQ(Slots(host), (std::vector<int>{14, 17, 16, 19}));
  EXPECT_EQ(host.calls[0].args[0], reinterpret_cast<int64_t>(&k.paf_main));
  EXPECT_EQ(host.calls[1].args[0], reinterpret_cast<int64_t>(&k.caf_main));
  EXPECT_EQ(host.calls[2].args[0], reinterpret_cast<int64_t>(&k.paf_sub));
  EXPECT_EQ(host.calls[3].args[0], reinterpret_cast<int64_t>(&k.caf_sub));
  EXPECT_EQ(U16(host.calls[2].bytes, 2), 12);  // the sub block's second word: 8 + 4
}

TEST_F(FrontCompanion, CentrePastTheWidthLogsAndHalves) {
  qvlog::StartCapture();
  _FrontCompanionRoiData k = Companion();
  k.paf_main.cx = 90;  // wider than 181 - 100
  Front_SetCompanionRoi(&k, nullptr);
  EXPECT_TRUE(Logged("PAF ROI Setting Error : center_x(90) of Single ROI is bigger than ROI width(81)"));
  EXPECT_TRUE(Logged("PAF mwm_center_x is setted to half of ROI width"));
  EXPECT_EQ(k.paf_main.cx, 40);
}

// The end corner grows by 2 when half the cell-pair span is odd.
TEST_F(FrontCompanion, ParityStep) {
  _FrontCompanionRoiData k = Companion();
  k.paf_main = {40, 40, 100, 80, 183, 161};  // (183 + 1 - 100 - 40) / 2 = 22: even
  Front_SetCompanionRoi(&k, nullptr);
  EXPECT_EQ(k.paf_main.end_x, 183);
  EXPECT_EQ(k.paf_main.end_y, 163);  // (161 + 1 - 80 - 40) / 2 = 21: odd
}

TEST_F(FrontCompanion, RightEdgeFitStaysInsideThePdArea) {
  const int32_t b = Front_PdAreaWidth();
  if (b == 0) GTEST_SKIP() << "the PD tuning block is not built in this tree";
  // Width 80 with cells of 40: the parity step leaves the fitted window alone.
  const struct {
    int32_t end, want;
  } cases[] = {{b - 10, b - 6}, {b - 3, b - 1}, {b - 1, b - 1}, {b, b - 1}, {b + 20, b - 1}};
  for (const auto& c : cases) {
    _FrontCompanionRoiData k = Companion();
    k.paf_main.start_x = static_cast<uint16_t>(c.end - 80);
    k.paf_main.end_x = static_cast<uint16_t>(c.end);
    Front_SetCompanionRoi(&k, nullptr);
    EXPECT_EQ(k.paf_main.end_x, c.want) << c.end;
    EXPECT_EQ(k.paf_main.start_x, c.want - 80) << c.end;
  }
}

using FrontCompanionQc = FrontCurveQc;

TEST_F(FrontCompanionQc, QcSendsMainAndSubUnlessTheCropIs1008Wide) {
  const int64_t context = reinterpret_cast<int64_t>(host.v.context70);
  _FrontCompanionRoiData k = Companion();
  Front_SetCompanionRoi(&k, nullptr);
  ASSERT_EQ(Slots(host), (std::vector<int>{12, 13}));
  EXPECT_EQ(host.calls[0].args[0], context);
  EXPECT_EQ(host.calls[0].args[1], reinterpret_cast<int64_t>(&k.paf_main));
  EXPECT_EQ(host.calls[1].args[1], reinterpret_cast<int64_t>(&k.paf_sub));
  host.calls.clear();
  host.v.crop_width = 1008;
  Front_SetCompanionRoi(&k, nullptr);
  EXPECT_TRUE(host.calls.empty());
}

// ---- QC AP filter ----------------------------------------------------------------

struct FrontQcFilter : FrontCurveQc {
  FrontQcFilter() { Front_ResetQcGyroHistory(); }
  const fakehost::QcFilterBlockStore& Second() const { return host.qc_filter.filter[1]; }
  void Gyro(float x, float y, float z) {
    host.v.gyro.x = x;
    host.v.gyro.y = y;
    host.v.gyro.z = z;
  }
};

TEST_F(FrontQcFilter, SecondBlockValueFollowsTheLastTwentyReadings) {
  Bv(-1001);
  Gyro(0.005f, 0.005f, 0.005f);
  for (int i = 0; i < 20; ++i) Front_SetFilterQcAp();
  EXPECT_EQ(Second().level.level, 150u);
  EXPECT_EQ(host.qc_filter.filter[0].level.level, 200u);
  EXPECT_EQ(host.qc_filter.filter[2].level.level, 200u);
  Bv(-1000);
  Front_SetFilterQcAp();
  EXPECT_EQ(Second().level.level, 400u);
  Bv(-1001);
  // One reading of 0.0051 on any axis keeps 400 for the next 20 settings.
  for (int axis = 0; axis < 3; ++axis) {
    Front_ResetQcGyroHistory();
    Gyro(axis == 0 ? 0.0051f : 0, axis == 1 ? 0.0051f : 0, axis == 2 ? 0.0051f : 0);
    Front_SetFilterQcAp();
    Gyro(0, 0, 0);
    for (int i = 0; i < 19; ++i) {
      Front_SetFilterQcAp();
      EXPECT_EQ(Second().level.level, 400u) << axis << " " << i;
    }
    Front_SetFilterQcAp();
    EXPECT_EQ(Second().level.level, 150u) << axis;
  }
  const std::vector<FrontCall> sent = host.CallsTo(9);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().args[0], reinterpret_cast<int64_t>(host.v.context70));
  EXPECT_EQ(sent.back().args[1], reinterpret_cast<int64_t>(&host.qc_filter_set));
}

TEST_F(FrontQcFilter, VideoCropInTheBrightTakesTheSharpSet) {
  const struct {
    uint32_t w, h;
    int32_t bv;
    bool sharp;
  } cases[] = {{2016, 1134, 0, true}, {1280, 720, 500, true}, {2016, 1134, -1, false}, {3648, 2736, 0, false}};
  for (const auto& c : cases) {
    host.v.crop_width = c.w;
    host.v.crop_height = c.h;
    Bv(c.bv);
    Front_SetFilterQcAp();
    const fakehost::QcFilterBlockStore& s = Second();
    EXPECT_EQ(s.block.word36, c.sharp ? -1 : 3) << c.w << " " << c.bv;
    EXPECT_FLOAT_EQ(s.coeff.coeff[0], c.sharp ? -1.0f : 0.178589f) << c.w << " " << c.bv;
    EXPECT_FLOAT_EQ(s.coeff.coeff[3], c.sharp ? 0.8763f : 1.723693f);
    EXPECT_EQ(s.coeff.enable, 1u);
    EXPECT_EQ(host.qc_filter.luma.word4, (c.w == 2016 || c.w == 1280) ? 1u : 0u);
  }
}

}  // namespace
