// Front AF window, filter and companion setters on the linked objects with
// the fake front host.
#include <gtest/gtest.h>

#include <cstring>

#include "front_fixture.h"
#include "front_pd_result.h"
#include "front_roi.h"

namespace {

using fakehost::FrontCall;
using frontfixture::FrontCurve;
using frontfixture::FrontCurveQc;
using frontfixture::Logged;

// The copy through memcpy allows an odd offset, which a cast to uint16_t* would not. The value
// comes out in the machine's own byte order. Nothing checks the range: offset + 2 must not pass
// the end of b.
uint16_t U16(const std::vector<uint8_t>& b, int offset) {
  uint16_t w;
  std::memcpy(&w, b.data() + offset, 2);
  return w;
}
// Gives the slot numbers in call order, so one comparison checks both which calls were made and
// their sequence.
std::vector<int> Slots(const fakehost::FrontAfHost& h) {
  std::vector<int> s;
  for (const FrontCall& c : h.calls) s.push_back(c.slot);
  return s;
}
// Each group of four is left, top, right, bottom in pixels. The rest of the struct stays zero, so
// a group of four zeros stands for an unset window.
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
  // The setter gets a pointer to the test's own struct and hands the address of window 0 on to the
  // host, as the args[0] check shows. The windows must therefore stay alive during the call.
  Front_SetApRoi(&r);
  const std::vector<FrontCall> c = host.CallsTo(9);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].args[0], reinterpret_cast<int64_t>(r.window[0].v));
  EXPECT_EQ(c[0].args[1], 2);
  const std::vector<uint8_t>& b = c[0].bytes;
  ASSERT_EQ(b.size(), 24u);
  const uint16_t want[2][4] = {{1000, 800, 1400, 1200}, {994, 800, 1406, 1200}};
  for (int w = 0; w < 2; ++w) {
    // The stride is 12 bytes although a window fills 8. The right edge of window 1 is at 12 * 1 +
    // 2 * 2 = 16 and must read 1406.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(U16(b, 12 * w + 2 * i), want[w][i]) << w << " " << i;
    // Bytes 8 to 11 and 20 to 23 are the tail of each slot. They must be zero, not leftovers from
    // the neighbouring window.
    for (int i = 8; i < 12; ++i) EXPECT_EQ(b[12 * w + i], 0) << w << " " << i;
  }
  // Both stored copies must come from window 0. Window 1 would give 994 and 1406 across instead of
  // 1000 and 1400.
  const _FrontAfRoiCoordinatesData roi = front_get_g_af_roi_coordi(), ap = front_get_g_af_roi_coordi_ap();
  EXPECT_EQ(roi.x, 1000);
  EXPECT_EQ(roi.y_end, 1200);
  EXPECT_EQ(ap.x_end, 1400);
}

// Windows at every edge come back inside the 76-pixel margin, size kept
// where the margins allow it.
TEST_F(FrontApRoi, EdgeWindowsAreClampedInside) {
  host.v.crop_width = 3648;
  host.v.crop_height = 2736;
  // For this crop the limits are 76 on the near sides, 3648 - 76 = 3572 across and 2736 - 76 =
  // 2660 down. In the second row the window is 240 by 230 and ends at 3640, 2730, so it moves back
  // by 68 and 70 and keeps its size. In the last row the move of 46 to the right would put the end
  // at 3606, so it is cut to 3572 and the width shrinks.
  const struct {
    uint16_t in[4];
    uint16_t out[4];
  } cases[] = {
      {{10, 10, 490, 490}, {76, 76, 556, 556}},
      {{3400, 2500, 3640, 2730}, {3332, 2430, 3572, 2660}},
      {{76, 1000, 556, 1480}, {76, 1000, 556, 1480}},
      // Moved right off the near margin: the end stops at the far one.
      {{30, 40, 3560, 2650}, {76, 76, 3572, 2660}},
  };
  for (const auto& k : cases) {
    _FrontApRoiData r = TwoWindows(k.in[0], k.in[1], k.in[2], k.in[3], 0, 0, 0, 0);
    Front_SetApRoi(&r);
    // The clamped corners are written back into the caller's struct, so r no longer holds the
    // input after the call.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.window[0].v[i], k.out[i]) << k.in[0] << " " << i;
    EXPECT_EQ(r.window[1].v[2], 0);  // an unset window goes unclamped
  }
}

TEST_F(FrontApRoi, ZeroCropSendsNothing) {
  // A zero width is enough by itself. The check covers all slots, not just the window call.
  host.v.crop_width = 0;
  _FrontApRoiData r = TwoWindows(1000, 800, 1400, 1200, 994, 800, 1406, 1200);
  Front_SetApRoi(&r);
  EXPECT_TRUE(host.calls.empty());
}

// ---- companion ROI ---------------------------------------------------------------

_FrontCompanionRoiData Companion() {
  // The divided blocks match the full-size ones: caf_main is 4 times paf_main (181 * 4 = 724) and
  // sub is 8 times paf_sub (8 * 8 = 64). caf_sub is not filled here and stays zero. A test that
  // changes one block on its own breaks this relation.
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
  // The order is paf_main, caf_main, paf_sub, caf_sub. The pointer checks below depend on it,
  // because they index the calls by position.
  EXPECT_EQ(Slots(host), (std::vector<int>{14, 17, 16, 19}));
  EXPECT_EQ(host.calls[0].args[0], reinterpret_cast<int64_t>(&k.paf_main));
  EXPECT_EQ(host.calls[1].args[0], reinterpret_cast<int64_t>(&k.caf_main));
  EXPECT_EQ(host.calls[2].args[0], reinterpret_cast<int64_t>(&k.paf_sub));
  EXPECT_EQ(host.calls[3].args[0], reinterpret_cast<int64_t>(&k.caf_sub));
  // The pointer sent is the caller's own paf_sub, so the 4 is added in place. Passing the same
  // struct again without rebuilding it would start from 12, not 8.
  EXPECT_EQ(U16(host.calls[2].bytes, 2), 12);  // the sub block's second word: 8 + 4
}

TEST_F(FrontCompanion, CentrePastTheWidthLogsAndHalves) {
  // Capture has to be on before the setter runs, or the two messages looked up below would not be
  // recorded.
  qvlog::StartCapture();
  _FrontCompanionRoiData k = Companion();
  // The width is taken before the parity step widens the window, so the message says 81 and not
  // 83. The replacement is 81 / 2 = 40 in whole numbers.
  k.paf_main.cx = 90;  // wider than 181 - 100
  Front_SetCompanionRoi(&k, nullptr);
  EXPECT_TRUE(Logged("PAF ROI Setting Error : center_x(90) of Single ROI is bigger than ROI width(81)"));
  EXPECT_TRUE(Logged("PAF mwm_center_x is setted to half of ROI width"));
  EXPECT_EQ(k.paf_main.cx, 40);
}

// The end corner grows by 2 when half the cell-pair span is odd.
TEST_F(FrontCompanion, ParityStep) {
  // Adding 2 to the end raises the half span by one, which makes an odd value even: with end_y at
  // 163 it is (163 + 1 - 80 - 40) / 2 = 22. Here x needs no step and y does, which shows that the
  // axes are handled apart.
  _FrontCompanionRoiData k = Companion();
  k.paf_main = {40, 40, 100, 80, 183, 161};  // (183 + 1 - 100 - 40) / 2 = 22: even
  Front_SetCompanionRoi(&k, nullptr);
  EXPECT_EQ(k.paf_main.end_x, 183);
  EXPECT_EQ(k.paf_main.end_y, 163);  // (161 + 1 - 80 - 40) / 2 = 21: odd
}

TEST_F(FrontCompanion, RightEdgeFitStaysInsideThePdArea) {
  Front_LoadPhaseLibTuningParam();
  host.v.crop_width = 3648;
  host.v.crop_height = 2736;
  // The cases below are built relative to this width, and the last valid unit is b - 1 = 455.
  const int32_t b = Front_PdAreaWidth();
  ASSERT_EQ(b, 456);  // ratio 0: the full width in 8-pixel units
  // Width 80 with cells of 40: the parity step leaves the fitted window alone.
  const struct {
    // An end of 446 moves 4 units to 450. One of 453 would reach 457 and stops at 455, and one of
    // 476 is pulled back to 455.
    int32_t end, want;
  } cases[] = {{b - 10, b - 6}, {b - 3, b - 1}, {b - 1, b - 1}, {b, b - 1}, {b + 20, b - 1}};
  for (const auto& c : cases) {
    _FrontCompanionRoiData k = Companion();
    k.paf_main.start_x = static_cast<uint16_t>(c.end - 80);
    k.paf_main.end_x = static_cast<uint16_t>(c.end);
    Front_SetCompanionRoi(&k, nullptr);
    EXPECT_EQ(k.paf_main.end_x, c.want) << c.end;
    // The start moves with the end, so the width of 80 survives the fit. For an end of 476 the
    // start goes from 396 to 375.
    EXPECT_EQ(k.paf_main.start_x, c.want - 80) << c.end;
  }
}

using FrontCompanionQc = FrontCurveQc;

// On this chip the setting takes two calls instead of four, and the context comes first, which
// moves the block pointer to args[1].
TEST_F(FrontCompanionQc, QcSendsMainAndSubUnlessTheCropIs1008Wide) {
  const int64_t context = reinterpret_cast<int64_t>(host.v.context70);
  _FrontCompanionRoiData k = Companion();
  Front_SetCompanionRoi(&k, nullptr);
  ASSERT_EQ(Slots(host), (std::vector<int>{12, 13}));
  EXPECT_EQ(host.calls[0].args[0], context);
  EXPECT_EQ(host.calls[0].args[1], reinterpret_cast<int64_t>(&k.paf_main));
  EXPECT_EQ(host.calls[1].args[1], reinterpret_cast<int64_t>(&k.paf_sub));
  // The record must be emptied here, otherwise the two calls of the first setting would make the
  // final check fail.
  host.calls.clear();
  host.v.crop_width = 1008;
  Front_SetCompanionRoi(&k, nullptr);
  EXPECT_TRUE(host.calls.empty());
}

// ---- QC AP filter ----------------------------------------------------------------

struct FrontQcFilter : FrontCurveQc {
  // The gyro history outlives a single setting, so it is reset for each test. Readings left from
  // an earlier test could otherwise hold the level at 400.
  FrontQcFilter() { Front_ResetQcGyroHistory(); }
  const fakehost::QcFilterBlockStore& Second() const { return host.qc_filter.filter[1]; }
  void Gyro(float x, float y, float z) {
    host.v.gyro.x = x;
    host.v.gyro.y = y;
    host.v.gyro.z = z;
  }
};

// The second block gets 150 when Bv is below -1000 and no kept reading exceeds 0.005 on an axis,
// and 400 otherwise. Both limits are tested on each side: -1001 against -1000, and 0.005 against
// 0.0051.
TEST_F(FrontQcFilter, SecondBlockValueFollowsTheLastTwentyReadings) {
  Bv(-1001);
  Gyro(0.005f, 0.005f, 0.005f);
  for (int i = 0; i < 20; ++i) Front_SetFilterQcAp();
  EXPECT_EQ(Second().level.level, 150u);
  EXPECT_EQ(host.qc_filter.filter[0].level.level, 200u);
  EXPECT_EQ(host.qc_filter.filter[2].level.level, 200u);
  // The history is still steady at this point, so the change to 400 comes from brightness alone.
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
    // The reading of 0.0051 enters with the setting above and is the newest of twenty. These 19
    // settings age it to the oldest, still in the history, and the one after the loop pushes it
    // out, which brings back 150.
    for (int i = 0; i < 19; ++i) {
      Front_SetFilterQcAp();
      EXPECT_EQ(Second().level.level, 400u) << axis << " " << i;
    }
    Front_SetFilterQcAp();
    EXPECT_EQ(Second().level.level, 150u) << axis;
  }
  const std::vector<FrontCall> sent = host.CallsTo(9);
  ASSERT_FALSE(sent.empty());
  // Slot 9 carries other arguments here than on Wrn: the context and the whole filter set, not a
  // window pointer and a count.
  EXPECT_EQ(sent.back().args[0], reinterpret_cast<int64_t>(host.v.context70));
  EXPECT_EQ(sent.back().args[1], reinterpret_cast<int64_t>(&host.qc_filter_set));
}

TEST_F(FrontQcFilter, VideoCropInTheBrightTakesTheSharpSet) {
  // The sharp set needs both a video crop and a Bv of at least 0. The third row has the crop but
  // is too dark, and the fourth has the light but the full crop. They run after sharp rows, so
  // they also prove that the setter writes the normal values back.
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
    // This word follows the crop width and ignores brightness: the row 2016 with Bv -1 still
    // expects 1 although its filter is not sharp.
    EXPECT_EQ(host.qc_filter.luma.word4, (c.w == 2016 || c.w == 1280) ? 1u : 0u);
  }
}

}  // namespace

namespace {

// ---- ROI calculation ---------------------------------------------------------------

struct FrontRoiCalc : FrontCurve {
  // The ROI state is reset because it carries over between calculations, such as the low-light
  // flag. Tests that need another crop or orientation set it after this.
  explicit FrontRoiCalc(uint32_t chip = 0) : FrontCurve(chip) {
    Front_ResetRoiState();
    Crop(3648, 2736);
    host.v.face_orientation = 45;  // no widening unless a test asks for it
  }
  void Crop(uint32_t w, uint32_t h) {
    host.v.crop_width = w;
    host.v.crop_height = h;
  }
  // The host fields must be filled before the intake call at the end, since that is what passes
  // the face on. Clearing face_count later needs a new intake as well.
  void Face(uint16_t l, uint16_t t, uint16_t r, uint16_t b) {
    host.v.face_count = 1;
    host.v.face_flag = 1;
    const uint16_t f[4] = {l, t, r, b};
    std::memcpy(host.v.face, f, sizeof f);
    C().af_mode = 4;
    Front_UpdateFaceData();  // the frame's intake
  }
  // The pointer leads into roi itself, so the values behind it change with the next calculation.
  const uint16_t* Window(int i) const { return roi.ap_roi_data.window[i].v; }
  _FrontRoiRecords roi{};
};
struct FrontRoiCalcQc : FrontRoiCalc {
  FrontRoiCalcQc() : FrontRoiCalc(1) {}
};

TEST_F(FrontRoiCalc, NormalHalfSizesAndTheLargerWindow) {
  // The half size is 240 from Bv 0 up and 320 below. Chip 1 takes 640 below -1000 unless the gyro
  // moves, as the last row shows. At a width of 1216 these are halved. The larger window is twice
  // the half size, capped at 0.4 of the crop: 0.4 * 1216 = 486 replaces 640.
  const struct {
    uint32_t chip;
    int32_t bv;
    float gyro;
    uint32_t width;
    int half, large;
  } cases[] = {
      {0, 0, 0, 3648, 240, 480},      {0, -1, 0, 3648, 320, 640},     {0, -1001, 0, 3648, 320, 640},
      {1, -1001, 0, 3648, 640, 1280}, {1, -1000, 0, 3648, 320, 640},  {1, -1001, 0, 1216, 320, 486},
      {0, 0, 0, 1216, 120, 240},      {1, -1001, 0.01f, 3648, 320, 640},
  };
  for (const auto& c : cases) {
    host.v.chip_type = c.chip;
    host.v.gyro.x = c.gyro;
    Bv(c.bv);
    int hw, hh, lhw, lhh;
    Front_DetermineNormalRoiSize(&roi, static_cast<int>(c.width), 2736, &hw, &hh, &lhw, &lhh);
    EXPECT_EQ(hw, c.half) << c.chip << " " << c.bv << " " << c.width;
    EXPECT_EQ(hh, c.half);
    EXPECT_EQ(lhw, c.large) << c.chip << " " << c.bv << " " << c.width;
    EXPECT_EQ(lhh, std::min(static_cast<int>(0.4 * 2736), 2 * c.half));
  }
}

TEST_F(FrontRoiCalc, NormalWindowsAboutTheCentreAndTheDelay) {
  Bv(0);
  roi.flag_start_fd_caf = 1;
  ASSERT_EQ(Front_CalculateApRoi(&roi), 1);
  EXPECT_EQ(roi.ap_roi_data.count, 2);
  // The centre is (1824, 1368) and the half size at Bv 0 is 240, so x runs from 1584 to 2064 and y
  // from 1128 to 1608.
  const uint16_t w0[4] = {1584, 1128, 2064, 1608};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Window(0)[i], w0[i]) << i;
  EXPECT_EQ(Window(1)[0], 1824 - 480);
  EXPECT_EQ(roi.flag_start_fd_caf, 0);
  EXPECT_EQ(roi.roi_setting_delay, 2);  // PD statistics not valid
  host.v.paf_stats_valid = 1;
  Front_CalculateApRoi(&roi);
  EXPECT_EQ(roi.roi_setting_delay, 1);
}

TEST_F(FrontRoiCalcQc, DelayIsTwoOnQcInAfMode7) {
  // Valid statistics would give a delay of 1, as in the test above, so the 2 comes from the mode
  // and the chip.
  host.v.paf_stats_valid = 1;
  C().af_mode = 7;
  Front_CalculateApRoi(&roi);
  EXPECT_EQ(roi.roi_setting_delay, 2);
}

TEST_F(FrontRoiCalc, ZeroCropLogsAndLeavesTheRoi) {
  qvlog::StartCapture();
  Crop(0, 2736);
  // The 7 is a marker. A calculation that touched the record before giving up would replace it
  // with 2.
  roi.ap_roi_data.count = 7;
  EXPECT_EQ(Front_CalculateApRoi(&roi), 0);
  EXPECT_TRUE(Logged("Sensor/Crop size is invalid!! sensor(0, 2736) crop(0, 2736)"));
  EXPECT_EQ(roi.ap_roi_data.count, 7);
}

TEST_F(FrontRoiCalc, FaceMinimumIs280AboutItsCentre) {
  // The sizes lie just under, on and above the minimum. Window 1 is 6 pixels wider on both sides,
  // so a 400 pixel face from 1000 gives 994 to 1406.
  for (uint16_t size : {279, 280, 400}) {
    Face(1000, 1000, static_cast<uint16_t>(1000 + size), static_cast<uint16_t>(1000 + size));
    Front_CalculateApRoi(&roi);
    ASSERT_EQ(front_get_g_roi_type(), ROI_TYPE_FACE);
    const int want = size == 279 ? 280 : size;
    EXPECT_EQ(Window(0)[2] - Window(0)[0], want) << size;
    EXPECT_EQ(Window(0)[3] - Window(0)[1], want) << size;
    EXPECT_EQ(Window(1)[0], Window(0)[0] - 6);
    EXPECT_EQ(Window(1)[2], Window(0)[2] + 6);
  }
}

// Bv -701 sets the low-light flag: no widening until Bv reaches -399.
TEST_F(FrontRoiCalc, NoWideningInLowLight) {
  host.v.face_orientation = 0;  // Wrn upright: narrowed across by 0.15 of the width
  Face(1000, 1000, 1400, 1400);
  // The order of the steps matters because the flag has memory. -400 keeps it set while -399
  // clears it, and -700 is not dark enough to set it again. The 120 is 0.15 * 400 = 60 taken off
  // at each side.
  const struct {
    int32_t bv;
    int width;
  } steps[] = {{0, 400 - 120}, {-701, 400}, {-400, 400}, {-399, 400 - 120}, {-700, 400 - 120}};
  for (const auto& s : steps) {
    Bv(s.bv);
    Front_CalculateApRoi(&roi);
    EXPECT_EQ(Window(0)[2] - Window(0)[0], s.width) << s.bv;
  }
}

// Faces, touches and tracking boxes at every edge give windows inside the crop.
TEST_F(FrontRoiCalc, EdgeInputsStayInsideTheCrop) {
  const int32_t W = 3648, H = 2736;
  const uint16_t xs[] = {0, 1, 3647}, ys[] = {0, 1, 2735};
  // The corners are unsigned, so a coordinate that fell below zero would wrap to a large value. An
  // end like that fails the upper limit, and a start like that fails the test against its end.
  auto inside = [&](const char* what, int x, int y) {
    for (int w = 0; w < 2; ++w) {
      const uint16_t* v = Window(w);
      EXPECT_LT(v[0], v[2]) << what << " " << x << "," << y << " window " << w;
      EXPECT_LT(v[1], v[3]) << what << " " << x << "," << y;
      EXPECT_LE(v[2], W) << what << " " << x << "," << y;
      EXPECT_LE(v[3], H) << what << " " << x << "," << y;
    }
  };
  for (uint16_t x : xs) {
    for (uint16_t y : ys) {
      // At 3647 the right edge is cut to 3648, which leaves a face one pixel wide. Not all of
      // these need to yield a face ROI, hence the condition before the check.
      Face(x, y, static_cast<uint16_t>(std::min(x + 300, W)), static_cast<uint16_t>(std::min(y + 300, H)));
      Front_CalculateApRoi(&roi);
      if (front_get_g_roi_type() == ROI_TYPE_FACE) inside("face", x, y);
      host.v.face_count = 0;
      Front_UpdateFaceData();
      C().af_mode = 2;  // touch
      host.v.touch[0] = x;
      host.v.touch[1] = y;
      Front_CalculateApRoi(&roi);
      ASSERT_EQ(front_get_g_roi_type(), ROI_TYPE_TOUCH);
      inside("touch", x, y);
      // af_mode is still 2 here, so the type check below also shows that tracking takes precedence
      // over touch.
      host.v.tracking_flag = 1;
      // The doubled values run from 0, an empty box, up to 7294, about twice the crop width.
      int32_t box[6] = {0, 2 * x, 0, 2 * y, 0, 0};
      box[2] = 0;
      box[4] = 0;
      std::memcpy(host.v.tracking_roi, box, sizeof box);
      Front_CalculateApRoi(&roi);
      ASSERT_EQ(front_get_g_roi_type(), ROI_TYPE_TRACKING);
      inside("tracking", x, y);
      host.v.tracking_flag = 0;
    }
  }
}

// ---- K8 ROI ------------------------------------------------------------------------

TEST_F(FrontRoiCalc, CropWidth912DividesBy4) {
  // The heights vary while the result stays the same, so the width of 912 decides: 160 / 4 = 40.
  // At 1216 the block is 320 and the divisor 8, which gives 40 again.
  for (uint32_t h : {912u, 684u, 2736u}) {
    Crop(912, h);
    Front_CalculateK8Roi(&roi);
    EXPECT_EQ(roi.k8_roi_data.sub.size_x, 160) << h;
    EXPECT_EQ(roi.k8_roi_data.paf_sub.size_x, 40) << h;
  }
  Crop(1216, 912);
  Front_CalculateK8Roi(&roi);
  EXPECT_EQ(roi.k8_roi_data.sub.size_x, 320);
  EXPECT_EQ(roi.k8_roi_data.paf_sub.size_x, 40);
  EXPECT_EQ(Front_DeterminePafDivideNum(1216, 912), 4);
  EXPECT_EQ(Front_DeterminePafDivideNum(1324, 746), 4);
  EXPECT_EQ(Front_DeterminePafDivideNum(912, 684), 8);
}

// A crop too small for the 10-pixel border: the divided end corner stays on
// the grid (0), not 65535.
TEST_F(FrontRoiCalc, TinyCropKeepsTheDividedEndOnTheGrid) {
  Bv(0);
  // With 25 the end is 25 - 10 = 15, then 15 / 8 = 1, rounded down to an even 0. Taking 1 from
  // that in 16 bits would wrap, so the result has to stop at 0.
  for (uint32_t size : {12u, 20u, 25u}) {
    Crop(size, size);
    Front_CalculateK8Roi(&roi);
    const _MultiMainWindowsP5K8& p = roi.k8_roi_data.paf_main;
    EXPECT_EQ(p.end_x, 0) << size;
    EXPECT_EQ(p.end_y, 0) << size;
    EXPECT_EQ(p.start_x, 0) << size;
  }
  Crop(26, 26);  // the smallest crop whose border leaves a full pair of units
  Front_CalculateK8Roi(&roi);
  EXPECT_EQ(roi.k8_roi_data.paf_main.end_x, 1);
}

TEST_F(FrontRoiCalc, NormalK8WindowByBrightness) {
  const struct {
    int32_t bv;
    uint16_t cell, half;
  } cases[] = {{0, 320, 240}, {-1, 400, 320}};
  for (const auto& c : cases) {
    Bv(c.bv);
    Front_CalculateK8Roi(&roi);
    const _MultiMainWindowsP5K8& m = roi.k8_roi_data.main;
    EXPECT_EQ(m.cx, c.cell) << c.bv;
    EXPECT_EQ(m.start_x, 1824 - c.half) << c.bv;
    EXPECT_EQ(m.end_y, 1368 + c.half) << c.bv;
    // The end is divided by 8, rounded down to even and reduced by one, so it is odd: 2064 / 8 =
    // 258 gives 257, and 2144 / 8 = 268 gives 267.
    EXPECT_EQ(roi.k8_roi_data.paf_main.end_x, ((1824 + c.half) / 8 & ~1) - 1);
  }
}

TEST_F(FrontRoiCalc, MultiSubWindowRowsBySensorRatio) {
  // sx and sy are in units of 8 pixels. For 3648x2736 the start is (64, 80), and 11 columns of 320
  // and 7 rows of 368 leave the same 64 and 80 free on the far sides.
  const struct {
    uint32_t w, h;
    uint16_t sx, sy;
    uint8_t cols, rows;
  } rows[] = {{3648, 2736, 8, 10, 11, 7}, {3968, 2232, 28, 24, 11, 5}, {2736, 2736, 30, 9, 7, 7},
              {3968, 1880, 28, 2, 11, 5}, {4000, 3000, 4, 22, 9, 5},   {3216, 1808, 20, 44, 9, 3},
              {2208, 2208, 38, 22, 5, 5}, {3216, 1528, 20, 26, 9, 3}};
  for (const auto& r : rows) {
    Crop(r.w, r.h);
    roi.k8_roi_data.sub = {};
    // The stale 7 proves that the calculation writes the gap itself and does not rely on a cleared
    // block.
    roi.k8_roi_data.sub.gap_x = 7;
    Front_CalculateK8MultiSubWindow(&roi, 8);
    const _MultiSubWindowsP5K8& s = roi.k8_roi_data.sub;
    EXPECT_EQ(s.on, 1) << r.w << "x" << r.h;
    EXPECT_EQ(s.start_x, r.sx * 8) << r.w << "x" << r.h;
    EXPECT_EQ(s.start_y, r.sy * 8) << r.w << "x" << r.h;
    EXPECT_EQ(s.size_x, 320);
    EXPECT_EQ(s.size_y, 368);
    EXPECT_EQ(s.gap_x, 0);
    EXPECT_EQ(s.count_x, r.cols) << r.w << "x" << r.h;
    EXPECT_EQ(s.count_y, r.rows) << r.w << "x" << r.h;
  }
}

// The companion setter's +4 is on the block the calculation rebuilds: two
// settings send the same block.
TEST_F(FrontRoiCalc, SuccessiveSettingsSendTheSameSubBlock) {
  std::vector<std::vector<uint8_t>> sent;
  for (int i = 0; i < 2; ++i) {
    // This call restores the start to 8 units in both rounds. Without it the second setting would
    // add its 4 to 12 and send 16.
    Front_CalculateK8Roi(&roi);
    Front_SetCompanionRoi(&roi.k8_roi_data, &roi.ap_roi_data);
    const std::vector<FrontCall> c = host.CallsTo(16);
    ASSERT_FALSE(c.empty());
    sent.push_back(c.back().bytes);
  }
  EXPECT_EQ(sent[0], sent[1]);
  EXPECT_EQ(U16(sent[0], 2), 8 * 8 / 8 + 4);  // ratio 0: start x 8 units, then + 4
}

}  // namespace

namespace {

// The companion setting marks the window change and takes the grid window
// under the ROI as the PD window, also while tracking.
TEST_F(FrontRoiCalc, CompanionSettingTakesTheGridWindow) {
  for (uint32_t tracking : {0u, 1u}) {
    host.v.tracking_flag = tracking;
    // Both records are put back in each round, so a flag or index from the first round cannot
    // satisfy the second. The 99 is a marker the setter has to overwrite.
    front_g_common_pdaf_2pd_param = {};
    front_g_pdaf_main_goal_info.selected_window_num = 99;
    _FrontCompanionRoiData k{};
    k.paf_main = {40, 40, 208, 150, 247, 191};  // centre (1820, 1364), 312 x 328 pixels
    Front_SetCompanionRoi(&k, nullptr);
    // The expected window is worked out after the setter because the setter may change k. By the
    // parity step, (191 + 1 - 150 - 40) / 2 = 1 is odd, so end_y becomes 193. Corners are in
    // 8-pixel units, so their sum times 4 is the centre in pixels.
    const _FrontPdafMultiWindowIndex want = Front_GetPdafMultiWindowIndex(
        static_cast<uint16_t>((k.paf_main.start_x + k.paf_main.end_x) * 4),
        static_cast<uint16_t>((k.paf_main.start_y + k.paf_main.end_y) * 4),
        static_cast<uint16_t>((k.paf_main.end_x - k.paf_main.start_x) * 8),
        static_cast<uint16_t>((k.paf_main.end_y - k.paf_main.start_y) * 8));
    EXPECT_EQ(want.valid, 1u);
    EXPECT_EQ(front_g_common_pdaf_2pd_param.flag_spi_window_changed_pdaf, 1) << tracking;
    EXPECT_EQ(front_g_common_pdaf_2pd_param.selected_window_num_pdaf, want.index) << tracking;
    EXPECT_EQ(front_g_pdaf_main_goal_info.selected_window_num, want.index) << tracking;
    EXPECT_EQ(front_g_multi_main_roi.start_x, k.paf_main.start_x * 8);
  }
}

}  // namespace
