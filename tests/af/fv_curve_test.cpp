// Focus-value curve analysis: peak estimate, trend tests, next lens position,
// fits, the lens code seen while the lens moves, and the small helpers.
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "af/af_test_util.h"
#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"
#include "af/linked_cameras.h"

using fakehost::AfHost;

namespace {

constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();
constexpr int32_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();

// ---- equiangular peak estimate -------------------------------------------

struct PeakCase {
  const char* name;
  int32_t pos[3];
  uint64_t fv[3];
  int32_t position;
  uint64_t peak_fv;
};

TEST(PeakEstimate, ThreeNewestSamples) {
  const PeakCase cases[] = {
      {"peak rising scan", {100, 110, 120}, {10, 20, 15}, 112, 22},
      {"peak falling scan", {120, 110, 100}, {15, 20, 10}, 112, 22},
      {"steeper left side", {100, 110, 120}, {10, 15, 5}, 107, 17},
      {"rising", {100, 110, 120}, {10, 20, 30}, 0, 1},
      {"flat", {100, 110, 120}, {7, 7, 7}, 0, 1},
      {"all zero", {100, 110, 120}, {0, 0, 0}, 0, 1},
      {"falling", {100, 110, 120}, {30, 20, 20}, -1, 1},
      {"valley", {100, 110, 120}, {30, 10, 20}, -2, 1},
      {"two samples at one code", {100, 100, 120}, {10, 20, 15}, 0, 1},
      {"middle shares the right code", {100, 120, 120}, {10, 20, 15}, 0, 1},
      // FVs compare as signed 64-bit values: a saturated middle sample is -1.
      {"saturated middle", {100, 110, 120}, {10, kU64Max, 5}, -2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t pos[5] = {0, 0, c.pos[0], c.pos[1], c.pos[2]};
    uint64_t fv[5] = {0, 0, c.fv[0], c.fv[1], c.fv[2]};
    _PeakInfo out{123, 456};
    EstimatePeakPositionByEquiangular(pos, fv, 80, 4, &out);
    EXPECT_EQ(out.position, c.position);
    EXPECT_EQ(out.fv, c.peak_fv);
  }
}

TEST(PeakEstimate, ExtremeCodesAndValuesSaturate) {
  // The mirrored line meets the axis far below the lowest int32 code.
  const int32_t pos[3] = {kI32Min, kI32Min + 1, kI32Max};
  const uint64_t fv[3] = {0, 1, static_cast<uint64_t>(-(int64_t{1} << 62))};
  _PeakInfo out{};
  EstimatePeakPositionByEquiangular(pos, fv, 80, 2, &out);
  EXPECT_EQ(out.position, 0);  // (INT32_MAX + INT32_MIN) / 2
  EXPECT_GT(out.fv, uint64_t{2000000000000000000});
}

TEST(PeakEstimate, FrameCountOutsideBufferIsLogged) {
  qvlog::StartCapture();
  const int32_t pos[4] = {100, 110, 120, 130};
  const uint64_t fv[4] = {10, 20, 15, 5};
  for (uint16_t n : {uint16_t{0}, uint16_t{1}, uint16_t{4}, uint16_t{500}}) {
    _PeakInfo out{99, 99};
    EstimatePeakPositionByEquiangular(pos, fv, 4, n, &out);
    EXPECT_EQ(out.position, -4) << n;
    EXPECT_EQ(out.fv, 1u) << n;
  }
  EXPECT_EQ(aftest::CountLines("[VRL_AF_ERR] Frame Count Error!! (frame_cnt = 1, buf_size = 4)"), 1);
  EXPECT_EQ(aftest::CountLines("Frame Count Error!!"), 4);
  EXPECT_EQ(qvlog::Lines().front().tag, "AF_DEBUG");
}

// ---- run-length and trend tests ------------------------------------------

TEST(FvCounts, ConsecutiveRunsFromTheEnd) {
  struct Case {
    std::vector<uint64_t> fv;
    uint8_t first, last;
    int rise, fall;
  };
  const Case cases[] = {
      {{1, 2, 3}, 0, 2, 2, 0},             // three samples, all rising
      {{3, 2, 1}, 0, 2, 0, 2},
      {{5, 1, 2, 3, 4}, 0, 4, 3, 0},       // the run stops at the first non-rise
      {{1, 2, 2, 3}, 0, 3, 1, 0},          // equal samples end a run
      {{1, 2}, 0, 1, 1, 1},                // shorter than three samples
      {{1, 2, 3}, 2, 2, 1, 1},
      {{9, 9, 9}, 2, 0, 1, 1},             // last before first
      {{kU64Max, 0, kU64Max}, 0, 2, 1, 0}, // unsigned comparison
      {{0, 0, 0, 0}, 0, 3, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFvIncreaseCount(c.fv.data(), c.first, c.last), c.rise);
    EXPECT_EQ(GetFvDecreaseCount(c.fv.data(), c.first, c.last), c.fall);
  }
}

TEST(FvTrend, DecreaseAndContinuousTrend) {
  const uint64_t down[8] = {90, 80, 70, 60, 50, 40, 30, 20};
  const uint64_t up[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  const uint64_t mixed[8] = {10, 20, 30, 40, 30, 20, 25, 30};
  const uint64_t flat[8] = {};
  const uint64_t sat[8] = {kU64Max, kU64Max, kU64Max, kU64Max, 0, 0, 0, 0};

  EXPECT_TRUE(CheckFvDecrese(down, 0, 4));
  EXPECT_FALSE(CheckFvDecrese(down, 0, 3));  // last below 4
  EXPECT_FALSE(CheckFvDecrese(down, 4, 4));
  EXPECT_TRUE(CheckFvDecrese(down, -3, 5));  // first taken as 0
  EXPECT_FALSE(CheckFvDecrese(up, 0, 7));
  EXPECT_FALSE(CheckFvDecrese(flat, 0, 7));
  EXPECT_TRUE(CheckFvDecrese(sat, 0, 7));  // a saturated start still counts as higher

  struct Case {
    const uint64_t* fv;
    int16_t first, last;
    int trend;
  };
  const Case cases[] = {
      {down, 2, 7, 1},  // every window from 2 on decreases
      {down, 0, 7, 0},  // windows starting below 2 never decrease
      {up, 0, 7, 2},
      {flat, 0, 7, 2},
      {mixed, 2, 7, 0},
      {down, 5, 5, 0},  // first = last
      {down, 1, 2, 0},  // last < 3
      {down, 5, 6, 0},  // fewer than two steps
      {down, -4, 2, 0},
      {sat, 2, 5, 1},
      {sat, 2, 6, 0},  // the zero tail does not decrease
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckFvContinuousTrend(c.fv, c.first, c.last), c.trend) << c.first << ".." << c.last;
}

TEST(FvTrend, DecreaseCountOfBothSides) {
  const uint64_t fv[10] = {5, 10, 20, 30, 25, 15, 10, 12, 8, 4};
  struct Case {
    int32_t length, last, result, peak, count, rise, fall;
  };
  const Case cases[] = {
      {6, 6, 1, 3, 6, 2, 3},   // first 1: rises 1..3, falls 3..6
      {5, 9, 1, 7, 5, 1, 2},   // first 5: last non-falling step ends at 7
      {9, 9, 1, 7, 9, 1, 2},
      {1, 1, -1, 0, 0, 0, 0},  // length = last <= 1
      {10, 9, -1, 0, 0, 0, 0}, // last < length
      {3, 9, -1, 0, 0, 0, 0},  // fewer than four samples
  };
  for (const auto& c : cases) {
    int32_t peak = 0, count = 0, rise = 0, fall = 0;
    EXPECT_EQ(GetFvDecreaseCountOfBothSides(0, fv, c.length, c.last, &peak, &count, &rise, &fall), c.result)
        << c.length << "/" << c.last;
    EXPECT_EQ(peak, c.peak);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(rise, c.rise);
    EXPECT_EQ(fall, c.fall);
  }
  const uint64_t falling[6] = {60, 50, 40, 30, 20, 10};
  int32_t peak = 9, count = 0, rise = 9, fall = 9;
  EXPECT_EQ(GetFvDecreaseCountOfBothSides(0, falling, 5, 5, &peak, &count, &rise, &fall), -1);
  EXPECT_EQ(peak, 0);
}

// ---- next lens position ----------------------------------------------------

class NextPosition : public ::testing::Test {
 protected:
  void SetUp() override {
    qvlog::StartCapture();
    for (int i = 0; i < kCdafLocusSlots; ++i) g_cdaf_locus_table[0][i] = 10 * i + 5;
    g_cdaf_locus_table[0][12] = g_cdaf_locus_table[0][11];  // one repeated code
    g_cdaf_locus_table[0][0] = 0;
    _CalData cal{};
    cal.far_code = 77;
    set_g_cal_data(0, &cal);
    set_g_af_method(0, AF_METHOD_CONTRAST, 0);
  }
  void At(int slot, int32_t bv = 0) { At(T()[slot], bv, true); }
  void At(int32_t code, int32_t bv, bool) {
    g_common_variable[0].lens_position[2] = code;
    g_common_variable[0].apex_data.bv = bv;
  }
  static int32_t* T() { return g_cdaf_locus_table[0]; }
  int32_t Next(int32_t step, uint8_t dir, uint16_t size = kCdafLocusSlots) {
    return DecideNextLensPosition(0, T(), step, &dir, size);
  }
};

TEST_F(NextPosition, SlotSteps) {
  struct Case {
    int slot;
    int32_t bv;
    uint8_t dir;
    int32_t next;
  };
  const Case cases[] = {
      {1, 0, 2, -1},        // slot 0 is never returned moving down
      {2, 0, 2, 15},        // slot 1
      {2, -701, 2, -1},     // dark: one slot further, below slot 1
      {2, -700, 2, 15},
      {13, 0, 2, 115},      // 12 repeats 11: skip to 11
      {20, -701, 2, 185},   // dark: slot 18
      {10, 0, 1, 115},
      {11, 0, 1, 135},      // skip the repeated code: slot 13
      {10, -701, 1, 115},   // dark: slot 12 (same code as 11)
      {45, -701, 1, 465},   // dark: slot 46 at most
      {46, 0, 1, 465},      // at the top slot: the top code, not -1
      {30, 0, 3, 305},      // another direction keeps the slot
  };
  for (const auto& c : cases) {
    At(c.slot, c.bv);
    EXPECT_EQ(Next(0, c.dir), c.next) << "slot " << c.slot << " dir " << int(c.dir) << " bv " << c.bv;
  }
  At(T()[46] + 40, 0, true);  // past the last slot's code
  EXPECT_EQ(Next(0, 1), 465);
  T()[46] = 600;  // a top code outside 1..511
  At(46);
  EXPECT_EQ(Next(0, 1), -1);
}

TEST_F(NextPosition, CodeSteps) {
  struct Case {
    int32_t cur, step;
    uint8_t dir;
    int32_t next;
  };
  const Case cases[] = {
      {100, 20, 1, 120},
      {460, 20, 1, 465},     // capped at the last table code
      {100, 20, 2, 80},
      {10, 20, 2, -1},       // table[0] is 0: below 1
      {30, 20, 2, 10},
      {100, 20, 0, -1},      // unknown direction
      {401, -1, 1, 416},     // position-dependent step: 15
      {400, -1, 1, 410},     // 10
      {300, -1, 1, 307},     // 7
      {200, -1, 1, 205},     // 5
      {100, kI32Max, 1, 465},  // no overflow past the top code
      {100, kI32Min, 1, -1},
      {100, kI32Min, 2, 511},
  };
  for (const auto& c : cases) {
    At(c.cur, 0, true);
    EXPECT_EQ(Next(c.step, c.dir), c.next) << c.cur << " step " << c.step << " dir " << int(c.dir);
  }
  At(100, 0, true);
  EXPECT_EQ(Next(20, 1, 0), -1);  // an empty table
}

TEST_F(NextPosition, NullPointersReturnTheFarCode) {
  uint8_t dir = 1;
  EXPECT_EQ(DecideNextLensPosition(0, nullptr, 0, &dir, kCdafLocusSlots), 77);
  EXPECT_EQ(DecideNextLensPosition(0, T(), 0, nullptr, kCdafLocusSlots), 77);
  EXPECT_EQ(aftest::CountLines("[VRL_AF_ERR] DecideNextLensPosition (line"), 2);
  EXPECT_EQ(aftest::CountLines("Variable address is NULL(tbl = "), 2);
}

TEST(ScanDirection, FlipsAndLogsNull) {
  qvlog::StartCapture();
  for (auto [in, out] : {std::pair<uint8_t, uint8_t>{1, 2}, {2, 1}, {0, 1}, {7, 1}}) {
    uint8_t d = in;
    ChangeScanDirection(&d);
    EXPECT_EQ(d, out);
  }
  ChangeScanDirection(nullptr);
  EXPECT_EQ(aftest::CountLines("[VRL_AF_ERR] ChangeScanDirection (line"), 1);
  EXPECT_EQ(aftest::CountLines("direction is NULL!!"), 1);
}

TEST(StepWidth, ByDistance) {
  struct Case {
    uint16_t a, b, width;
  };
  const Case cases[] = {{100, 110, 4}, {100, 111, 6}, {0, 151, 40}, {151, 0, 40}, {0, 150, 32}, {0, 101, 32},
                        {0, 100, 22}, {0, 61, 22}, {0, 41, 16}, {0, 21, 12}, {0, 7, 4}, {0, 6, 2}, {5, 5, 2},
                        {0, 65535, 40}};
  for (const auto& c : cases) EXPECT_EQ(GetMovingStepWidth(c.a, c.b), c.width) << c.a << " " << c.b;
  EXPECT_EQ(MakeEven(7), 6u);
  EXPECT_EQ(MakeEven(8), 8u);
  EXPECT_EQ(MakeEven(0xffffffffu), 0xfffffffeu);
}

// ---- fits ------------------------------------------------------------------

TEST(Fits, FirstOrderLine) {
  int32_t pos[40];
  uint64_t fv[40];
  for (int i = 0; i < 40; ++i) {
    pos[i] = 100 + 10 * i;
    fv[i] = static_cast<uint64_t>(3 * pos[i] + 7);
  }
  double out[2] = {-1, -1};
  ASSERT_TRUE(Fitting1stOrder(0, 39, pos, fv, out));  // samples 0..27 only
  EXPECT_NEAR(out[0], 7, 1e-6);
  EXPECT_NEAR(out[1], 3, 1e-9);

  fv[28] = 0;  // past the 28-sample window: ignored
  ASSERT_TRUE(Fitting1stOrder(2, 39, pos, fv, out));
  EXPECT_NEAR(out[1], 3, 1e-9);

  pos[0] = 65536 + 100;  // codes are taken as 16-bit
  pos[1] = 65536 + 110;
  ASSERT_TRUE(Fitting1stOrder(0, 1, pos, fv, out));
  EXPECT_NEAR(out[1], 3, 1e-9);

  EXPECT_FALSE(Fitting1stOrder(5, 5, pos, fv, out));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  const int32_t same[4] = {200, 200, 200, 200};
  const uint64_t zero[4] = {};
  out[0] = out[1] = 5;
  EXPECT_FALSE(Fitting1stOrder(0, 3, same, zero, out));  // zero denominator
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

class Curve : public ::testing::Test {
 protected:
  // A downward parabola peaking at code 200, sampled at 150, 160, ... 250.
  void SetUp() override {
    for (int i = 0; i < 80; ++i) {
      pos[i] = 150 + 10 * i;
      const double d = pos[i] - 200;
      fv[i] = static_cast<uint64_t>(std::max(0.0, 1e6 - d * d));
    }
  }
  int32_t pos[80];
  uint64_t fv[80];
};

TEST_F(Curve, PolynomialFits) {
  double k[4];
  ASSERT_TRUE(Get2ndPolyLSM(0, 10, k, pos, fv));
  EXPECT_NEAR(k[2], -1, 1e-6);
  EXPECT_NEAR(-k[1] / (2 * k[2]), 200, 1e-6);
  ASSERT_TRUE(Get3rdPolyLSM(0, 10, k, pos, fv));
  EXPECT_NEAR(k[3], 0, 1e-6);
  ASSERT_TRUE(Get1stPolyLSM(0, 5, k, pos, fv));
  EXPECT_GT(k[1], 0);

  for (auto* f : {Get1stPolyLSM, Get2ndPolyLSM, Get3rdPolyLSM}) {
    double z[4] = {9, 9, 9, 9};
    EXPECT_FALSE(f(3, 4, z, pos, fv));  // two samples
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[1], 0);
    EXPECT_FALSE(f(6, 2, z, pos, fv));  // empty range
  }
  const int32_t same[5] = {300, 300, 300, 300, 300};
  double z[4] = {9, 9, 9, 9};
  EXPECT_FALSE(Get3rdPolyLSM(0, 4, z, same, fv));  // singular down to the line fit
  for (double v : z) EXPECT_EQ(v, 0);
}

TEST(Fits, Invert4x4) {
  const double m[4][4] = {{4, 1, 0, 2}, {1, 3, 1, 0}, {0, 1, 2, 1}, {2, 0, 1, 5}};
  double inv[4][4];
  ASSERT_TRUE(GetInvert4x4Matrix(m, inv));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += m[i][k] * inv[k][j];
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12);
    }
  const double singular[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {1, 0, 1, 0}};
  EXPECT_FALSE(GetInvert4x4Matrix(singular, inv));
}

TEST_F(Curve, EstimatePosition) {
  EXPECT_EQ(EstimatePosition(2, 0, 10, 3, 11, pos, fv), 200);
  // The cubic walk takes the first code below its predecessor once risen.
  EXPECT_EQ(EstimatePosition(3, 0, 10, 3, 11, pos, fv), 201);
  EXPECT_EQ(EstimatePosition(2, 0, 4, 3, 11, pos, fv), 190);  // limited to the sampled span
  EXPECT_EQ(EstimatePosition(1, 0, 10, 3, 11, pos, fv), pos[3]);
  EXPECT_EQ(EstimatePosition(3, -1, 10, 3, 11, pos, fv), pos[3]);
  // Order 2 with no window re-derives it around the sample whose code is r.
  EXPECT_EQ(EstimatePosition(2, -1, -1, 200, 11, pos, fv), 200);
  EXPECT_EQ(EstimatePosition(2, -1, -1, 0, 11, pos, fv), pos[0]);  // no such code

  uint64_t valley[80];
  for (int i = 0; i < 80; ++i) valley[i] = (pos[i] - 200) * (pos[i] - 200);
  EXPECT_EQ(EstimatePosition(2, 0, 10, 4, 11, pos, valley), pos[4]);
  const int32_t same[11] = {300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300};
  const uint64_t zero[11] = {};
  EXPECT_EQ(EstimatePosition(2, 0, 10, 4, 11, same, zero), 300);
}

// ---- booted-camera helpers ---------------------------------------------------

class Booted : public aftest::LinkedCameras {
 protected:
  bool wrn() const { return GetParam() == 0; }
  static void Codes(int cam, int32_t prev, int32_t cur) {
    g_common_variable[cam].lens_position[1] = prev;
    g_common_variable[cam].lens_position[2] = cur;
  }
};

INSTANTIATE_TEST_SUITE_P(Platforms, Booted, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

TEST_P(Booted, FirstFittingAtBoot) {
  wide->SetCalibration(100 * (wrn() ? 2 : 1), 250 * (wrn() ? 2 : 1), 400 * (wrn() ? 2 : 1));
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  // Two points: the line goes through both, the codes stay.
  const _CalData cal = get_g_cal_data(0);
  EXPECT_EQ(cal.fitting[1], static_cast<int32_t>(cal.far_code));
  EXPECT_EQ(cal.fitting[0], static_cast<int32_t>(cal.add_50 > 511 ? cal.middle : cal.add_50));
}

TEST(FirstFitting, PointsAndDegenerateInput) {
  qvlog::StartCapture();
  _CalData cal{};
  cal.add_50 = 300;
  set_g_cal_data(0, &cal);
  struct Case {
    uint8_t n;
    std::vector<int32_t> in, out;
  };
  const Case cases[] = {
      {2, {300, 100}, {300, 100}},
      {2, {-7, 1000}, {-7, 1000}},
      {2, {kI32Max, kI32Min}, {kI32Max, kI32Min}},
      {2, {200, 200}, {200, 200}},  // equal codes: no line
      {1, {200, 9}, {200, 9}},
      {3, {300, 100, 55}, {287, 140, -27}},  // third point at code 0, diopter 0
  };
  for (const auto& c : cases) {
    std::vector<int32_t> codes = c.in;
    Get1stFitting(0, c.n, codes.data());
    EXPECT_EQ(codes, c.out) << int(c.n) << ": " << c.in[0] << ", " << c.in[1];
  }
  cal.add_50 = 512;  // near point at 2.5 diopters
  set_g_cal_data(0, &cal);
  std::vector<int32_t> codes = {300, 100, 0};
  Get1stFitting(0, 3, codes.data());
  EXPECT_EQ(codes, (std::vector<int32_t>{294, 118, -12}));

  int32_t untouched[2] = {1, 2};
  Get1stFitting(1, 0, untouched);
  EXPECT_EQ(untouched[0], 1);
  EXPECT_EQ(untouched[1], 2);
  EXPECT_EQ(aftest::CountLines("[cam_id_1][VRL_AF_META] Get1stFitting (line"), 1);
  EXPECT_EQ(aftest::CountLines(": calpoint is zero!"), 1);
}

struct MoveCase {
  const char* name;
  int cam;
  uint32_t crop_w, crop_h;
  uint32_t start, end, move;
  int32_t earlier, middle, latest;
  int32_t exposure_us, frame_us;
  int32_t wrn, qc;  // expected code on each platform
};

TEST_P(Booted, LensCodeSeenWhileMoving) {
  // Record line time 0.01 ms; other crops: Wrn lt 0.00993 D 8, QC lt 0.01038 D 12.
  const MoveCase cases[] = {
      {"equal codes", 0, 4000, 3000, 0, 100, 0, 120, 120, 120, 10000, 33333, 120, 120},
      {"move ends after the window", 0, 4000, 3000, 100, 200, 0, 100, 150, 200, 10000, 33333, 150, 150},
      {"move ends before the exposure", 0, 4000, 3000, 3000, 3100, 0, 100, 150, 200, 10000, 33333, 200, 200},
      {"move starts after the window", 0, 4000, 3000, 0, 100, 0, 100, 150, 200, 10000, 10000, 100, 100},
      {"earlier code 0 uses the middle", 0, 4000, 3000, 0, 100, 0, 0, 150, 200, 10000, 10000, 150, 150},
      // Mstart < S, X = Mend before the first row (Wrn 12.5, QC 16.5 ms).
      {"ends before first row", 0, 4000, 3000, 2000, 3000, 0, 100, 150, 200, 10000, 33333, 198, 189},
      // Mstart < S, X = Mend between T0 and T1 - E.
      {"ends inside the window", 0, 4000, 3000, 0, 3000, 0, 100, 150, 200, 10000, 33333, 171, 164},
      // Mstart >= S, X = Mstart past T1 - E (Wrn 2.5 ms into a 10 ms window).
      {"starts late in the window", 0, 4000, 3000, 0, 1000, 0, 100, 150, 200, 10000, 10000, 114, 103},
      // Exposure longer than the window readout (on QC the move starts after it).
      {"exposure longer than readout", 0, 4000, 3000, 0, 500, 0, 100, 150, 200, 10000, 10000, 103, 100},
      {"zero window", 0, 4000, 3000, 500, 500, 0, 100, 150, 200, 10000, 10000, 150, 100},
      // From 33.332 ms of exposure the rows use the platform line time.
      {"long exposure", 0, 4000, 3000, 0, 500, 0, 100, 150, 200, 40000, 10000, 101, 100},
      // Listed crop, short frame: Wrn lt 0.00581 D 0, QC lt 0.00631 D 3, frame 33333.
      {"listed crop short frame", 0, 4032, 2268, 0, 1000, 0, 100, 150, 200, 10000, 10000, 158, 152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& h = c.cam == 0 ? *wide : *tele;
    h.v.crop_width = c.crop_w;
    h.v.crop_height = c.crop_h;
    const _MovingLensCompParam p{c.start, c.end, c.move, c.earlier, c.middle, c.latest, c.exposure_us, c.frame_us,
                                 0.01};
    EXPECT_EQ(GetCafMvExpoPosition(c.cam, &p), wrn() ? c.wrn : c.qc);
  }
}

TEST_P(Booted, SlowMotionTakesTheCurrentPosition) {
  wide->v.crop_width = 4000;
  wide->v.crop_height = 3000;
  Codes(0, 100, 321);
  const _MovingLensCompParam inside{0, 3000, 0, 100, 150, 200, 10000, 33333, 0.01};
  const _MovingLensCompParam zero_window{500, 500, 0, 100, 150, 200, 10000, 10000, 0.01};
  const _MovingLensCompParam equal{0, 3000, 0, 120, 120, 120, 10000, 33333, 0.01};
  const int32_t normal = GetCafMvExpoPosition(0, &inside);
  ASSERT_NE(normal, 321);

  g_common_variable[0].apex_data.fps = 240;
  EXPECT_EQ(GetCafMvExpoPosition(0, &inside), 321);
  EXPECT_EQ(GetCafMvExpoPosition(0, &equal), 120);  // the shortcuts come first
  if (wrn()) {
    EXPECT_EQ(GetCafMvExpoPosition(0, &zero_window), 150);
  }
  g_common_variable[0].apex_data.fps = 30;

  for (uint32_t mode : {13u, 20u, 126u}) {
    wide->v.shooting_mode = mode;
    const bool slow = wrn() ? mode == 126 : mode != 126;
    EXPECT_EQ(GetCafMvExpoPosition(0, &inside), slow ? 321 : normal) << mode;
  }
}

TEST_P(Booted, MovingLensParamFromTheApWindow) {
  Codes(1, 140, 160);
  g_common_variable[1].apex_data.exposure_time_us = 8000;
  g_common_variable[1].apex_data.frame_duration_us = 33333;
  // Window 0 serves Wrn, window 1 QC.
  const uint16_t windows[2][4] = {{100, 200, 300, 400}, {110, 220, 330, 440}};
  std::memcpy(AfLibVarTele.ap_roi_data.window, windows, sizeof windows);
  _MovingLensCompParam p;
  std::memset(&p, 0xab, sizeof p);
  AfLibVarTele.cam_id = 1;
  GetMovingLensCompansateParam(&AfLibVarTele, &p);
  const int w = wrn() ? 0 : 1;
  EXPECT_EQ(p.win_start_row, windows[w][1]);
  EXPECT_EQ(p.win_end_row, windows[w][3]);
  EXPECT_EQ(p.move_row, windows[w][3]);
  EXPECT_EQ(p.earlier_code, 140);
  EXPECT_EQ(p.middle_code, 160);
  EXPECT_EQ(p.latest_code, 160);
  EXPECT_EQ(p.exposure_time_us, 8000);
  EXPECT_EQ(p.frame_duration_us, 33333);
  EXPECT_DOUBLE_EQ(p.line_time_ms, 0.01003);
}

TEST(SubCamera, ThinLensMapping) {
  _CalData w{}, t{};
  w.fitting[0] = 300;  // 0.5 m
  w.fitting[1] = 100;  // 0.94 m
  t.fitting[0] = 350;
  t.fitting[1] = 120;
  set_g_cal_data(0, &w);
  set_g_cal_data(1, &t);
  EXPECT_EQ(GetSubCameraLensPosition(0, 100), 120);  // both at 0.94 m
  EXPECT_EQ(GetSubCameraLensPosition(0, 300), 350);  // both at 0.5 m
  EXPECT_EQ(GetSubCameraLensPosition(0, 5000), 511);
  EXPECT_EQ(GetSubCameraLensPosition(0, -5000), 0);  // beyond 10 m
  EXPECT_EQ(GetSubCameraLensPosition(0, kI32Min), 511);  // distance tends to f: held at 0.1 m
  w.fitting[0] = w.fitting[1] = 200;  // equal codes: the far point
  set_g_cal_data(0, &w);
  EXPECT_EQ(GetSubCameraLensPosition(0, 250), 120);
  EXPECT_FLOAT_EQ(ConvertObjectDistanceToLensMovement(0.94f, 0.0054f), 0.0054f * 0.0054f / (0.94f - 0.0054f));
}

TEST(Wobbling, InitialTarget) {
  struct Case {
    uint8_t mode;
    uint32_t value;
    int32_t cur, target;
  };
  const Case cases[] = {
      {1, 601, 100, 0}, {1, 600, 100, 511}, {1, 9, 100, 10},   {1, 300, 100, 300},
      {2, 50, 100, 150}, {2, 0xffffffffu, 100, 0}, {3, 300, 100, 10}, {0, 300, 100, 10},
  };
  for (const auto& c : cases) {
    g_common_variable[0].lens_position[2] = c.cur;
    EXPECT_EQ(SetWobblingInitialPosition(0, c.mode, c.value), c.target) << int(c.mode) << " " << c.value;
  }
}

TEST(AbruptExposure, BandAroundThePreviousCall) {
  auto call = [](int32_t exposure, uint16_t a, uint16_t b) {
    g_common_variable[1].apex_data.exposure_time_us = exposure;
    return CheckAbruptExposeChange(1, a, b);
  };
  EXPECT_FALSE(call(10000, 0, 1));      // a = 0; stores 10000
  EXPECT_FALSE(call(10400, 1, 2));      // inside 9500..10500
  EXPECT_TRUE(call(10400 * 105 / 100, 1, 2));  // at the upper bound
  EXPECT_FALSE(call(20000, 5, 5));      // a = b; still stored
  EXPECT_TRUE(call(19000, 1, 2));       // at the lower bound of 20000
  EXPECT_FALSE(call(19100, 1, 2));
  g_common_variable[0].apex_data.exposure_time_us = 19100;
  EXPECT_TRUE(CheckAbruptExposeChange(0, 1, 2));  // the wide camera keeps its own previous value (0)
}

TEST(Kalman, BankOfElevenFilters) {
  InitKalmanFilter(0, 9);
  for (const auto& f : g_common_variable[0].kalman) {
    EXPECT_DOUBLE_EQ(f.q, 0.001);
    EXPECT_DOUBLE_EQ(f.r, 0.15);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.p, 1);
    EXPECT_EQ(f.k, 1);
  }
  InitKalmanFilter(1, 3);
  EXPECT_DOUBLE_EQ(g_common_variable[1].kalman[10].r, 0.002);

  const double k = 1.001 / 1.151;
  EXPECT_DOUBLE_EQ(UpdateKalmanFilter(0, 4, 10.0), k * 10.0);
  EXPECT_NEAR(g_common_variable[0].kalman[4].p, (1 - k) * 1.001, 1e-15);
  EXPECT_EQ(g_common_variable[0].kalman[3].x, 0);

  g_common_variable[0].kalman[2] = {0, 0, 5, 0, 0};
  EXPECT_EQ(UpdateKalmanFilter(0, 2, 42.0), 42.0);
  EXPECT_EQ(g_common_variable[0].kalman[2].k, 1);
  EXPECT_EQ(g_common_variable[0].kalman[2].p, 1);

  // No filter behind these indexes: the measurement passes, nothing is written.
  const _AfCommonVariable before = g_common_variable[0];
  EXPECT_EQ(UpdateKalmanFilter(0, 11, 7.0), 7.0);
  EXPECT_EQ(UpdateKalmanFilter(0, -1, 7.0), 7.0);
  EXPECT_EQ(std::memcmp(&before, &g_common_variable[0], sizeof before), 0);
  EXPECT_EQ(IsNotDarkness(), 0);
}

TEST_P(Booted, TeleRoiShiftByOpticalCentre) {
  tele->v.crop_width = 4000;
  tele->v.crop_height = 3000;
  struct Case {
    float ox, oy;
    int cam;
    uint16_t in[4], out[4];
  };
  const Case cases[] = {
      // No offset: dx 0, fy 39.9 from oy + 90 gives dy at its -46 limit.
      {0, 0, 1, {100, 200, 300, 400}, {100, 246, 300, 446}},
      // In range: fx 25 cancels hx, ay 10 gives fy 5, dy = -100 + 10.
      {50, -100, 1, {100, 200, 300, 400}, {100, 290, 300, 490}},
      {100.4f, -100, 1, {10, 200, 300, 400}, {0, 290, 280, 490}},  // dx 20, start x below it
      {200, -100, 1, {100, 200, 300, 400}, {100, 246, 300, 446}},  // ox out of range: hx = hy = 0
      {50, -100, 0, {100, 200, 5000, 4000}, {100, 200, 4000, 3000}},  // wide: only the crop limit
      {0, 0, 1, {65535, 65535, 65535, 65535}, {65535, 65535, 4000, 3000}},
  };
  for (const auto& c : cases) {
    _CalData cal = get_g_cal_data(c.cam);
    cal.shift_cal[0] = c.ox;
    cal.shift_cal[1] = c.oy;
    set_g_cal_data(c.cam, &cal);
    uint16_t r[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    SetROIwithShiftCalwithoutOIS(c.cam, &r[0], &r[1], &r[2], &r[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], c.out[i]) << c.ox << "," << c.oy << " [" << i << "]";
  }
}

TEST_P(Booted, SubCameraFollowsWideStatus) {
  wide->v.af_status = 48;
  wide->v.peer_lens_hint = 300;
  SetSubCamAfUsingMainCamPos(1);
  EXPECT_EQ(tele->v.af_status, 48);
  wide->ref()[10] = nullptr;  // no wide AF status entry: nothing happens
  wide->v.af_status = 64;
  SetSubCamAfUsingMainCamPos(1);
  EXPECT_EQ(tele->v.af_status, 48);
  int a = 1, b = 2, c = 3, d = 4;
  ShiftMainCamRoiOnLiveBokehMode(&a, &b, &c, &d);
  EXPECT_EQ(a + b + c + d, 10);
}

TEST_P(Booted, PeakIsMaxBySlots) {
  wide->SetCalibration(100 * (wrn() ? 2 : 1), 250 * (wrn() ? 2 : 1), 400 * (wrn() ? 2 : 1));
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  set_g_af_method(0, AF_METHOD_CONTRAST, 0);
  const int32_t* t = g_cdaf_locus_table[0];
  EXPECT_TRUE(CheckPeakIsMax(0, nullptr, t[30], t[31], 0));
  EXPECT_FALSE(CheckPeakIsMax(0, nullptr, t[30], t[32], 0));
  EXPECT_TRUE(CheckPeakIsMax(0, nullptr, t[30], t[30], 0));
}

}  // namespace
