// Software correlation engine of the tele camera, through its own functions:
// the array family, configuration defaults and ROI rules, the level gains,
// creation and release, each pipeline stage on small inputs, and whole frames
// on a synthetic PD stream with a known phase shift.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qv_arrays.h"
#include "xcorr_internal.h"

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// ---- array family -----------------------------------------------------------

TEST(XcorrArrays, RowArraysAreZeroFilledRowsOfTheirOwn) {
  // The creator takes the width first and the row count second, but elements are indexed row
  // first, so img[371][503] is the last element of the last row. Swapping the two arguments would
  // leave that access outside the array.
  uint16_t** img = create_2d_unsigned_short_array(504, 372);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img[371][503], 0);
  EXPECT_NE(img[0], img[1]);
  // Writing to the far corner before the release lets a sanitizer build catch a row that is
  // shorter than its 504 columns.
  img[371][503] = 7;
  delete_2d_unsigned_short_array(img, 504, 372);

  uint16_t* flat = create_1d_unsigned_short_array_1(10, 10, 1);
  ASSERT_NE(flat, nullptr);
  EXPECT_THAT(std::vector<uint16_t>(flat, flat + 100), Each(0));
  delete_1d_unsigned_short_array_1(flat);

  // The arguments are planes, columns, rows, while the access order is plane, row, column. The
  // unequal sizes 2, 5 and 3 make a mixed-up pair visible.
  uint32_t*** cube = create_3d_unsigned_int_array(2, 5, 3);
  ASSERT_NE(cube, nullptr);
  // Each element is checked for zero and then set to 9, so that the clear that follows has
  // something to erase. A clear that skipped a row or a plane would leave nines behind.
  for (int p = 0; p < 2; ++p)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 5; ++c) EXPECT_EQ(cube[p][r][c], 0u), cube[p][r][c] = 9;
  EXPECT_EQ(clear_3d_unsigned_int_array(cube, 2, 5, 3), cube);
  for (int p = 0; p < 2; ++p)
    for (int r = 0; r < 3; ++r) EXPECT_THAT(std::vector<uint32_t>(cube[p][r], cube[p][r] + 5), Each(0u));
  delete_3d_unsigned_int_array(cube, 2, 5, 3);
}

TEST(XcorrArrays, CopyAndRange) {
  uint16_t** a = create_2d_unsigned_short_array(20, 2);
  uint16_t** b = create_2d_unsigned_short_array(20, 2);
  for (int c = 0; c < 20; ++c) a[0][c] = uint16_t(c + 1), a[1][c] = uint16_t(100 + c);
  // A row count of zero copies nothing and still returns the source pointer, so b keeps the zeros
  // it was created with.
  EXPECT_EQ(copy_2d_unsigned_short(a, b, 20, 0), a);
  EXPECT_EQ(b[0][0], 0);
  EXPECT_EQ(copy_2d_unsigned_short(a, b, 20, 2), a);
  // Columns 19 and 17 lie past the last full block of eight or sixteen columns. They would stay
  // zero if a block copy forgot the tail of the 20-column row.
  EXPECT_EQ(b[0][19], 20);
  EXPECT_EQ(b[1][17], 117);
  delete_2d_unsigned_short_array(a, 20, 2);
  delete_2d_unsigned_short_array(b, 20, 2);
  // range limits its first argument to the span from 0 to the second argument, both ends included.
  EXPECT_EQ(range(-5, 10), 0);
  EXPECT_EQ(range(15, 10), 10);
  EXPECT_EQ(range(7, 10), 7);
}

// A failing allocation anywhere in a creator gives null and releases what it
// had already taken (the leak checker of the sanitizer build watches this).
TEST(XcorrArrays, FailedAllocationReturnsNullAndReleasesTheRest) {
  // The number is how many allocations still succeed before one fails. Four rows and their table
  // make five allocations, so 0 hits the table and 4 hits the last row.
  for (int after : {0, 1, 4}) {  // table, first row, last row
    qv_arrays::FailAllocationAfter(after);
    EXPECT_EQ(create_2d_short_array(8, 4), nullptr) << after;
  }
  // Here one top table, two plane tables and six rows make nine allocations, so 8 fails on the
  // very last one, when everything else has to be released again.
  for (int after : {0, 1, 3, 5, 8}) {  // top table, plane tables, rows of either plane
    qv_arrays::FailAllocationAfter(after);
    EXPECT_EQ(create_3d_unsigned_char_array(2, 8, 3), nullptr) << after;
  }
  // A value of -1 turns the forced failure off. The delete functions must also accept null,
  // because callers pass on whatever a failed creator returned.
  qv_arrays::FailAllocationAfter(-1);
  delete_2d_short_array(nullptr, 8, 4);
  delete_3d_unsigned_short_array(nullptr, 2, 8, 3);
}

// ---- configuration ----------------------------------------------------------

struct ScenarioCase {
  // Expected configuration for one stream size. The row count is half the stream height, since the
  // lines are shared equally between the two phase images. Each inverse gap is 65535 divided by
  // the gap and truncated: 65535 / 21 gives 3120, and 65535 / 16 gives 4095, not 4096.
  int16_t w, h;
  uint16_t enable;
  int32_t paf_on, col, row, gap_h, gap_v, gap_h_inv, gap_v_inv, crop_on, crop_sx, crop_sy;
};
class XcorrScenario : public ::testing::TestWithParam<ScenarioCase> {};

// The defaults are written over a configuration that already holds values. i_roi_shift starts at 2
// and must come back as 0, whereas dual_flag and dual_num must survive, which shows that the
// function does not simply clear the whole record.
TEST_P(XcorrScenario, StreamSizeChoosesTheDefaults) {
  const ScenarioCase& s = GetParam();
  sPAFConfigData cfg{};
  cfg.dual_flag = 3;
  cfg.dual_num = 5;
  cfg.i_roi_shift = 2;
  const int16_t elem = 2;
  const uint32_t shifted = 0;
  ChageModeStreamONTeleConfigData(&s.enable, &s.w, &s.h, &elem, &shifted, &cfg);
  EXPECT_EQ(cfg.i_paf_on, s.paf_on);
  for (int32_t v : {cfg.i_col, cfg.i_active_x, cfg.i_af_size_x, cfg.i_roi_ex}) EXPECT_EQ(v, s.col);
  for (int32_t v : {cfg.i_row, cfg.i_active_y, cfg.i_af_size_y, cfg.i_roi_ey}) EXPECT_EQ(v, s.row);
  EXPECT_THAT((std::vector<int32_t>{cfg.i_alc_gap_h, cfg.i_alc_gap_v, cfg.i_alc_gap_h_inv, cfg.i_alc_gap_v_inv,
                                    cfg.i_crop_on, cfg.i_crop_sx, cfg.i_crop_sy}),
              ElementsAre(s.gap_h, s.gap_v, s.gap_h_inv, s.gap_v_inv, s.crop_on, s.crop_sx, s.crop_sy));
  // common defaults, the change flag, and the dual values left alone
  EXPECT_EQ(cfg.i_change_config, 1);
  EXPECT_EQ(cfg.i_roi_shift, 0);
  EXPECT_EQ(cfg.dual_flag, 3);
  EXPECT_EQ(cfg.dual_num, 5);
  EXPECT_THAT((std::vector<int32_t>{cfg.i_mwm_sx, cfg.i_mwm_sy, cfg.i_mwm_ex, cfg.i_mwm_ey, cfg.i_ob_value,
                                    cfg.i_af_layout, cfg.i_sat_lv1, cfg.i_sat_lv2, cfg.i_sat_lv3, cfg.i_kn_inc7,
                                    cfg.i_kn_offset7, cfg.i_il_by0, cfg.i_i1_k21, cfg.i_i0_by2}),
              ElementsAre(200, 140, 303, 235, 64, 2, 800, 1000, 900, 174, 327, 1, 673, 1));
}

// The fifth case is an enabled stream of a size with no defaults: correlation stays off and the
// geometry is zero, yet the common values are still filled in. The last case is a known size with
// enable 0, which keeps its geometry and only turns i_paf_on off. Enable 7 shows that a nonzero
// value other than 1 is stored as 1.
INSTANTIATE_TEST_SUITE_P(
    Sizes, XcorrScenario,
    ::testing::Values(ScenarioCase{504, 744, 1, 1, 504, 372, 21, 9, 3120, 7281, 0, 0, 0},
                      ScenarioCase{504, 560, 1, 1, 504, 280, 21, 7, 3120, 9362, 1, 0, 46},
                      ScenarioCase{376, 744, 7, 1, 376, 372, 16, 9, 4095, 7281, 1, 64, 0},
                      ScenarioCase{504, 472, 1, 1, 504, 236, 21, 6, 3120, 10922, 1, 0, 136},
                      ScenarioCase{376, 560, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      ScenarioCase{504, 744, 0, 0, 504, 372, 21, 9, 3120, 7281, 0, 0, 0}),
    [](const auto& info) {
      // Test names must be unique and may hold only letters, digits and underscores. The enable
      // value is part of the name because 504x744 occurs twice.
      const ScenarioCase& c = info.param;
      return std::to_string(c.w) + "x" + std::to_string(c.h) + "_enable" + std::to_string(c.enable);
    });

// Starts from an all-zero record and returns it with i_change_config raised, so the next
// paf_read_cfg or frame copies it into the engine. Assigning a new Scenario0 to a configuration
// therefore also announces the change.
sPAFConfigData Scenario0() {
  sPAFConfigData cfg{};
  BeginTeleConfigData(&cfg, TELE_PHASE_504x744, 1);
  return cfg;
}

// One request and its expected outcome. The three mwm values are compared only when the result is
// 1, so rejected cases carry zeros there.
struct RoiCase {
  const char* name;
  int32_t roi_ex, size_x, size_y, shift;
  _RoiTelePhase in;
  int result;
  _RoiTelePhase out;             // caller's record afterwards
  int32_t mwm_cy, mwm_sy, mwm_ey;  // stored vertical values when accepted
};
class XcorrRoi : public ::testing::TestWithParam<RoiCase> {};

// An accepted request is stored in the mwm fields and raises the change flag, and a refit is also
// written back to the caller's record. A rejected request must leave both the record and the
// configuration exactly as they were.
TEST_P(XcorrRoi, Rules) {
  const RoiCase& c = GetParam();
  sPAFConfigData cfg = Scenario0();
  cfg.i_roi_ex = c.roi_ex;
  cfg.i_af_size_x = c.size_x;
  cfg.i_af_size_y = c.size_y;
  cfg.i_roi_shift = c.shift;
  // Scenario0 raises this flag, so it is lowered first; otherwise the later check could not tell
  // whether SetRoiTelePhase had raised it.
  cfg.i_change_config = 0;
  const sPAFConfigData before = cfg;
  _RoiTelePhase roi = c.in;
  EXPECT_EQ(SetRoiTelePhase(&cfg, &roi), c.result);
  EXPECT_THAT((std::vector<int32_t>{roi.cx, roi.cy, roi.start_x, roi.start_y, roi.end_x, roi.end_y}),
              ElementsAre(c.out.cx, c.out.cy, c.out.start_x, c.out.start_y, c.out.end_x, c.out.end_y));
  if (c.result == 0) {
    EXPECT_EQ(std::memcmp(&cfg, &before, sizeof cfg), 0);
  } else {
    EXPECT_EQ(cfg.i_change_config, 1);
    EXPECT_THAT((std::vector<int32_t>{cfg.i_mwm_cx, cfg.i_mwm_sx, cfg.i_mwm_ex}),
                ElementsAre(c.out.cx, c.out.start_x, c.out.end_x));
    // Only the stored vertical values are shifted right by i_roi_shift; the caller's record keeps
    // the unshifted ones. With shift 1, the values 21, 101 and 201 are stored as 10, 50 and 100.
    EXPECT_THAT((std::vector<int32_t>{cfg.i_mwm_cy, cfg.i_mwm_sy, cfg.i_mwm_ey}),
                ElementsAre(c.mwm_cy, c.mwm_sy, c.mwm_ey));
  }
}

// A request larger than the allowed size keeps its middle and is cut to that size. In wide_refit,
// 10 to 520 is 510 wide with middle 265, so it becomes 13 to 517 and cx becomes 252, half of 504.
// In tall_refit, 10 to 372 has middle 191 and becomes 41 to 341. The refit end is accepted even
// beyond the 504 columns, as 557 shows, and a width of exactly 504 is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, XcorrRoi,
    ::testing::Values(
        RoiCase{"end_at_limit", 504, 504, 372, 0, {50, 40, 0, 100, 504, 180}, 1, {50, 40, 0, 100, 504, 180}, 40, 100, 180},
        RoiCase{"end_past_limit", 504, 504, 372, 0, {50, 40, 0, 100, 505, 180}, 0, {50, 40, 0, 100, 505, 180}, 0, 0, 0},
        RoiCase{"negative_cy", 504, 504, 372, 0, {50, -1, 0, 100, 300, 180}, 0, {50, -1, 0, 100, 300, 180}, 0, 0, 0},
        RoiCase{"wide_refit", 600, 504, 372, 0, {255, 40, 10, 100, 520, 180}, 1, {252, 40, 13, 100, 517, 180}, 40, 100,
                180},
        RoiCase{"wide_refit_not_rechecked", 600, 504, 372, 0, {300, 40, 10, 100, 600, 180}, 1,
                {252, 40, 53, 100, 557, 180}, 40, 100, 180},
        RoiCase{"width_equal_kept", 600, 504, 372, 0, {252, 40, 10, 100, 514, 180}, 1, {252, 40, 10, 100, 514, 180}, 40,
                100, 180},
        RoiCase{"tall_refit", 504, 504, 300, 0, {50, 200, 0, 10, 100, 372}, 1, {50, 150, 0, 41, 100, 341}, 150, 41,
                341},
        RoiCase{"vertical_shift", 504, 504, 372, 1, {50, 21, 0, 101, 100, 201}, 1, {50, 21, 0, 101, 100, 201}, 10, 50,
                100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XcorrConfig, CopyConvertsFilterFieldsOnlyWhenChanged) {
  // The configuration holds the signed filter fields as raw bit patterns of limited width, and the
  // engine's copy holds their signed values. In ten bits 564 means 564 - 1024 = -460 and 934 means
  // -90, while in two bits 3 means -1. The value 600 is too large for its field and folds to 600 -
  // 512 = 88. The caller's record keeps the raw numbers, so it can be read again later.
  auto p = std::make_unique<sPAFParam>();
  sPAFConfigData cfg = Scenario0();
  cfg.i_i0_g0 = 600;
  EXPECT_EQ(paf_read_cfg(&cfg, p.get()), 1);
  EXPECT_THAT((std::vector<int32_t>{p->i_i0_k01, p->i_i0_k11, p->i_i1_c12, p->i_i0_g0, p->i_i1_k22, p->i_il_c21}),
              ElementsAre(-460, -90, -1, 88, 148, 4));
  EXPECT_THAT((std::vector<int32_t>{cfg.i_i0_k01, cfg.i_i0_k11, cfg.i_i1_c12, cfg.i_i0_g0}),
              ElementsAre(564, 934, 3, 600));
  // Reading the configuration consumes the change flag. A caller that edits a field afterwards has
  // to raise the flag again, or the edit is not picked up.
  EXPECT_EQ(cfg.i_change_config, 0);
  EXPECT_EQ(p->i_col, 504);

  cfg.i_col = 376;  // not raised: the engine keeps its copy
  EXPECT_EQ(paf_read_cfg(&cfg, p.get()), 1);
  EXPECT_EQ(p->i_col, 504);
  cfg.i_change_config = 1;
  EXPECT_EQ(paf_read_cfg(&cfg, p.get()), 1);
  EXPECT_EQ(p->i_col, 376);
  EXPECT_EQ(paf_read_cfg(nullptr, p.get()), 0);
  EXPECT_EQ(paf_read_cfg(&cfg, nullptr), 0);
  EXPECT_EQ(paf_b2b_k8(-3, 1, 5), -3);
  EXPECT_EQ(TelePafCorrelationVersion(), 272);
}

// ---- creation, level gains, per-frame entry ----------------------------------

class XcorrEngine : public ::testing::Test {
 protected:
  // Runs after each test, including one that stopped at a failed assertion. The forced failure is
  // switched off before the engine is released, so neither carries over into the next test.
  void TearDown() override {
    qv_arrays::FailAllocationAfter(-1);
    DeinitTelePafCorrelation();
  }
};

TEST_F(XcorrEngine, CreateTwiceKeepsOneEngineAndDeinitForgetsIt) {
  ASSERT_EQ(InitTelePafCorrelation(), 1);
  sPAFParam* first = g_tele_paf_param;
  ASSERT_NE(first, nullptr);
  // Reads the last element of the third image and of the SSD buffer, which holds nine planes of
  // 1008 x 372 entries. An undersized or uncleared buffer shows up here.
  EXPECT_EQ(first->pd_img[2][371][503], 0);
  EXPECT_EQ(first->ssd_buf[9 * 1008 * 372 - 1], 0);
  ASSERT_EQ(InitTelePafCorrelation(), 1);  // the first engine is released (leak check)
  ASSERT_NE(g_tele_paf_param, nullptr);
  DeinitTelePafCorrelation();
  EXPECT_EQ(g_tele_paf_param, nullptr);
  // A second release with no engine present must do nothing, and the fixture's teardown relies on
  // this after tests that have already released theirs.
  DeinitTelePafCorrelation();
}

TEST_F(XcorrEngine, AllocationFailures) {
  qv_arrays::FailAllocationAfter(0);  // the record itself
  EXPECT_EQ(InitTelePafCorrelation(), 0);
  EXPECT_EQ(g_tele_paf_param, nullptr);

  // Counts the record, then two images of 373 allocations each (one table and 372 rows), then ten
  // more successes. The failure therefore falls among the rows of the third image.
  qv_arrays::FailAllocationAfter(1 + 373 * 2 + 10);  // inside the third image
  EXPECT_EQ(InitTelePafCorrelation(), 0);
  ASSERT_NE(g_tele_paf_param, nullptr);  // kept with what exists until deinit
  EXPECT_NE(g_tele_paf_param->pd_img[1], nullptr);
  EXPECT_EQ(g_tele_paf_param->pd_img[2], nullptr);
  qv_arrays::FailAllocationAfter(-1);

  // an incomplete engine refuses frames instead of touching missing images
  sPAFConfigData cfg = Scenario0();
  std::vector<uint16_t> stream(504 * 744, 100);
  _sTeleMWCorrSTAT stat{};
  // The return value says only that an engine exists, so it is 1 even though no correlation ran.
  // Callers have to look at mm_corr_valid to learn whether the statistics can be used.
  EXPECT_EQ(OperationTelePafCorrelation(&cfg, stream.data(), &stat), 1);
  EXPECT_EQ(stat.mm_corr_valid, 0);
  DeinitTelePafCorrelation();
  EXPECT_EQ(g_tele_paf_param, nullptr);
}

TEST_F(XcorrEngine, FrameWithoutEngineWritesNothing) {
  sPAFConfigData cfg = Scenario0();
  _sTeleMWCorrSTAT stat{};
  // The flag is set beforehand so that any write to the statistics would show. Without an engine
  // the call returns 0 and also leaves the change flag raised, so the configuration is still
  // pending for a later engine.
  stat.mm_corr_valid = 1;
  std::vector<uint16_t> stream(504 * 744, 100);
  EXPECT_EQ(OperationTelePafCorrelation(&cfg, stream.data(), &stat), 0);
  EXPECT_EQ(stat.mm_corr_valid, 1);
  EXPECT_EQ(cfg.i_change_config, 1);
}

struct CalCase {
  uint32_t date;
  bool reads_grid;
};
// Joins the parameter interface to the engine fixture, so each calibration case also gets the
// fixture's release of the engine.
class XcorrCal : public XcorrEngine, public ::testing::WithParamInterface<CalCase> {};

TEST_P(XcorrCal, DateWindowChoosesGridOrUnity) {
  ASSERT_EQ(InitTelePafCorrelation(), 1);
  std::vector<uint8_t> blob(4096, 0);
  const uint32_t d = GetParam().date;
  // The first four bytes of the blob hold the date as a little-endian number.
  for (int i = 0; i < 4; ++i) blob[i] = uint8_t(d >> (8 * i));
  // The grid starts at byte 2560 and has 11 rows of 13 cells. A cell takes six bytes, which makes
  // 78 bytes per row.
  const auto cell = [&](int r, int c) { return &blob[2560 + 78 * r + 6 * c]; };
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 13; ++c) std::memcpy(cell(r, c), "\x40\x04\x00", 3);
  // The first three bytes of a cell pack two 12-bit gains: the first byte and the high half of the
  // second give one, the low half and the third byte give the other. So 12 34 56 in hex yields
  // 0x123 and 0x456. The length is passed explicitly because the literals may contain zero bytes.
  std::memcpy(cell(10, 12), "\xFF\xFF\xFF", 3);
  std::memcpy(cell(3, 5), "\x12\x34\x56", 3);
  LoadCalTele(blob.data(), 7, 9);
  const sPAFParam* p = g_tele_paf_param;
  EXPECT_EQ(p->dual_flag, 7);
  EXPECT_EQ(p->dual_num, 9);
  if (GetParam().reads_grid) {
    EXPECT_EQ(p->alc_gain[0][0][0], 1024u);
    EXPECT_EQ(p->alc_gain[0][1][0], 1024u);
    // Index 142 is 10 x 13 + 12, the last cell of the grid.
    EXPECT_EQ(p->alc_gain[0][0][142], 4095u);
    EXPECT_EQ(p->alc_gain[0][1][142], 4095u);
    EXPECT_EQ(p->alc_gain[0][0][3 * 13 + 5], 0x123u);
    EXPECT_EQ(p->alc_gain[0][1][3 * 13 + 5], 0x456u);
  } else {
    EXPECT_THAT(p->alc_gain[0][0], Each(1024u));
    EXPECT_THAT(p->alc_gain[0][1], Each(1024u));
  }
  // Only tables 0 and 1 of the first set are loaded, in both the grid and the unity case; the
  // others stay zero. A stage that used one of those would multiply its pixels by zero.
  EXPECT_THAT(p->alc_gain[0][2], Each(0u));
  EXPECT_THAT(p->alc_gain[1][0], Each(0u));
}
// The cases sit in neighbouring pairs at the two ends of the window. The second and third values
// are the first and last that are accepted; the outer two fall back to unity gains.
INSTANTIATE_TEST_SUITE_P(Dates, XcorrCal,
                         ::testing::Values(CalCase{20161010, false}, CalCase{20161011, true},
                                           CalCase{20201230, true}, CalCase{20201231, false}),
                         [](const auto& info) { return std::to_string(info.param.date); });

// Without a blob the engine gets gain 1024, which means 1.0, and the dual values become 0 instead
// of the 7 and 9 passed in.
TEST_F(XcorrEngine, MissingBlobLoadsUnityGains) {
  ASSERT_EQ(InitTelePafCorrelation(), 1);
  LoadCalTele(nullptr, 7, 9);
  EXPECT_THAT(g_tele_paf_param->alc_gain[0][1], Each(1024u));
  EXPECT_EQ(g_tele_paf_param->dual_flag, 0);
  EXPECT_EQ(g_tele_paf_param->dual_num, 0);
}

// ---- stages ------------------------------------------------------------------

TEST(XcorrStages, RoundingShift) {
  // Each row is value, shift, result. Halves are rounded away from zero on both sides: 512 >> 10
  // gives 1 and -512 >> 10 gives -1, while 511 and -511 give 0. A plain arithmetic shift would
  // turn -511 into -1.
  const int cases[][3] = {{1535, 10, 1}, {512, 10, 1}, {511, 10, 0}, {-512, 10, -1}, {-1536, 10, -2}, {-511, 10, 0},
                          {3, 1, 2},     {-3, 1, -2}};
  for (const auto& c : cases) EXPECT_EQ(rndsft(c[0], c[1]), c[2]) << c[0] << " >> " << c[1];
}

// Engine record on the heap with two small images and the scenario-0 copy.
struct Bench {
  std::unique_ptr<sPAFParam> p = std::make_unique<sPAFParam>();
  // Creates the phase and filter images but not ready_img, wdr_buf or ssd_buf. A test whose stage
  // needs one of those has to supply it and take the pointer back before its memory goes away.
  Bench() {
    sPAFConfigData cfg = Scenario0();
    paf_read_cfg(&cfg, p.get());
    for (int i = 0; i < 3; ++i) p->pd_img[i] = create_2d_unsigned_short_array(kPafImgCols, kPafImgRows);
    for (int i = 0; i < 2; ++i) p->fil_img[i] = create_2d_short_array(kPafImgCols, kPafImgRows);
  }
  // Releases the images while the record still exists. The unique_ptr frees only the record, so
  // the row arrays would leak without this.
  ~Bench() {
    for (int i = 0; i < 3; ++i) delete_2d_unsigned_short_array(p->pd_img[i], kPafImgCols, kPafImgRows);
    for (int i = 0; i < 2; ++i) delete_2d_short_array(p->fil_img[i], kPafImgCols, kPafImgRows);
  }
};

TEST(XcorrStages, LevelCorrectionInterpolatesTheGrid) {
  Bench b;
  sPAFParam& p = *b.p;
  p.i_alc_on = 1;
  p.roi_size_x = 504;
  p.roi_size_y = 372;
  for (int i = 0; i < kPafAlcCells; ++i) p.alc_gain[0][0][i] = p.alc_gain[0][1][i] = 1024;
  p.alc_gain[0][1][0] = 2048;  // af2 top-left cell doubles
  p.proc_area[0] = 0;
  for (int r = 0; r < 372; ++r)
    for (int c = 0; c < 504; ++c) p.pd_img[0][r][c] = uint16_t((r * 7 + c) % 1024), p.pd_img[1][r][c] = 600;
  paf_alc2dNeon(&p);
  // Collects all 187488 comparisons into one flag, so a broken gain gives one message and not one
  // for each pixel.
  bool same = true;
  for (int r = 0; r < 372; ++r)
    for (int c = 0; c < 504; ++c) same &= p.pd_img[0][r][c] == (r * 7 + c) % 1024;
  EXPECT_TRUE(same) << "unity gains keep every pixel (1023 included)";
  EXPECT_EQ(p.pd_img[1][0][0], 1023);     // gain 2.0 saturates
  EXPECT_EQ(p.pd_img[1][9][21], 600);     // next grid node: unity
  // halfway between nodes 2048 and 1024 in x on the first line: gain ~1.5
  const int mid = p.pd_img[1][0][10];
  // Column 10 lies 10/21 of the way from gain 2048 to 1024, which is about 1560, so 600 becomes
  // roughly 914. The limits leave room for fixed-point rounding.
  EXPECT_GT(mid, 600);
  EXPECT_LT(mid, 1023);
  EXPECT_EQ(p.pd_img[1][371][503], 600);  // past the last grid line and column

  // the processing area changes which rows are corrected, not their gains
  Bench a;
  sPAFParam& q = *a.p;
  std::memcpy(q.alc_gain, p.alc_gain, sizeof q.alc_gain);
  q.i_alc_on = 1;
  q.roi_size_x = 504;
  q.roi_size_y = 372;
  // proc_area holds an on switch followed by x0, y0, x1 and y1, with the end values excluded. Rows
  // 0 to 2 are corrected here. Row 3 would get a gain of about 1.67 and rise to around 1000, so
  // finding 600 there shows that it was skipped.
  q.proc_area[0] = 1, q.proc_area[2] = 0, q.proc_area[4] = 3;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 504; ++c) q.pd_img[1][r][c] = 600;
  paf_alc2dNeon(&q);
  EXPECT_EQ(q.pd_img[1][0][10], mid);
  EXPECT_EQ(q.pd_img[1][0][0], 1023);
  EXPECT_EQ(q.pd_img[1][3][0], 600);  // row y1 is not corrected
}

TEST(XcorrStages, SaturationFlagsAndCounts) {
  Bench b;
  sPAFParam& p = *b.p;
  // The end row 371 is excluded, so the last image row keeps a flag value of 0.
  p.proc_area[0] = 1, p.proc_area[1] = 0, p.proc_area[2] = 0, p.proc_area[3] = 504, p.proc_area[4] = 371;
  for (int r = 0; r < 372; ++r)
    for (int c = 0; c < 504; ++c) p.pd_img[0][r][c] = 1000, p.pd_img[1][r][c] = 850;
  p.pd_img[0][5][7] = 10;
  for (int k = 0; k < 9; ++k) p.main_win[k] = {0, 5, 9, 5};  // ten pixels of row 5
  // Replaces the window set by the loop above. It covers 504 x 371 = 186984 pixels, more than a
  // 16-bit counter can hold, so the counts must stop at 65535 and not wrap.
  p.main_win[4] = {0, 0, 503, 370};                          // 186984 flagged pixels
  p.main_win[8] = {3, 6, 3, 5};                              // empty
  paf_satu1(&p);
  EXPECT_EQ(p.pd_img[2][0][0], 0x17);
  // The dark af1 pixel clears each af1 bit and leaves 0x02, the bit for af2 at the lowest level.
  // Elsewhere af1 at 1000 reaches all three levels and af2 at 850 reaches only 800, which gives
  // four bits, 0x17.
  EXPECT_EQ(p.pd_img[2][5][7], 0x02);
  EXPECT_EQ(p.pd_img[2][371][0], 0);  // row y1 is not flagged
  // Each window owns 66 result words, and words 60 to 65 are its saturation counts, with af1 and
  // af2 alternating. Window bounds are inclusive, so columns 0 to 9 are ten pixels; af2 counts all
  // of them at level 800, and af1 loses the dark one at column 7.
  EXPECT_THAT(std::vector<uint16_t>(&p.result[60], &p.result[66]), ElementsAre(9, 10, 9, 0, 9, 0));
  EXPECT_THAT(std::vector<uint16_t>(&p.result[4 * 66 + 60], &p.result[4 * 66 + 66]),
              ElementsAre(65535, 65535, 65535, 0, 65535, 0));
  EXPECT_THAT(std::vector<uint16_t>(&p.result[8 * 66 + 60], &p.result[8 * 66 + 66]), Each(0));
  // A pixel equal to the threshold counts as saturated, which is why 1000 against 1000 gives 9. A
  // window whose end lies before its start counts nothing.
  EXPECT_EQ(paf_satu_unit(p.pd_img[0], 0, 5, 9, 5, 1000), 9);
  EXPECT_EQ(paf_satu_unit(p.pd_img[0], 9, 5, 0, 5, 1000), 0);
}

TEST(XcorrStages, KneeAndDefectDecision) {
  Bench b;
  sPAFParam& p = *b.p;
  p.i_knee_on = 1;
  p.roi_size_x = 4;
  p.roi_size_y = 1;
  // 7 and 8 fall on either side of a segment boundary of the curve. For 8 the sum is 933 x 8 + 128
  // = 7592, divided by 256 gives 29, and adding 27 gives 56. Inputs of 1023 and above all end at
  // 1022.
  const uint16_t in[4] = {7, 8, 1023, 4000};
  std::memcpy(p.pd_img[0][0], in, sizeof in);
  paf_knee(&p);
  EXPECT_THAT(std::vector<uint16_t>(p.pd_img[0][0], p.pd_img[0][0] + 4),
              ElementsAre(51, 27 + (933 * 8 + 128) / 256, 1022, 1022));

  // The first array holds the neighbour differences of the line under test, the second those of
  // the other phase line. A large step up followed by a large step down is a lone peak and counts
  // as a defect. Two steps the same way are an edge. If the other line alternates at the same
  // place, the peak is treated as picture content and kept.
  const int a_alt[8] = {0, 0, 0, 10, -10, 0, 0, 0};
  const int a_same[8] = {0, 0, 0, 10, 10, 0, 0, 0};
  const int d0[8] = {};
  const int d_alt[8] = {0, 0, 0, 8, -8, 0, 0, 0};
  EXPECT_EQ(is_dpclogic(a_alt, d0, 5, 5), 1);
  EXPECT_EQ(is_dpclogic(a_same, d0, 5, 5), 0);
  EXPECT_EQ(is_dpclogic(a_alt, d_alt, 5, 5), 0);
  EXPECT_EQ(is_dpclogic(a_alt, d_alt, 5, 10), 0);
}

// Scenario-default band 0 on one row; `rows` picks the form: 8 rows are one
// full group of both section kinds, 3 rows are all remainder rows.
std::vector<int16_t> FilterRow(const std::vector<int16_t>& row, int rows) {
  // Fills the needed rows with the same data, filters them in place with the processing area off,
  // and returns the last row. With three rows that row has gone through the single-row form, with
  // eight through the grouped one.
  Bench b;
  sPAFParam& p = *b.p;
  const int w = int(row.size());
  for (int r = 0; r < rows; ++r) std::memcpy(p.fil_img[0][r], row.data(), w * sizeof(int16_t));
  p.proc_area[0] = 0;
  paf_filter_fil(&p, p.fil_img[0], p.fil_img[0], w, rows, 0);
  return std::vector<int16_t>(p.fil_img[0][rows - 1], p.fil_img[0][rows - 1] + w);
}

TEST(XcorrStages, BandFilterBothFormsOnTheWorkedRows) {
  std::vector<int16_t> ramp(12), flat(12, 300);
  for (int i = 0; i < 12; ++i) ramp[i] = int16_t(100 + 20 * i);
  for (int rows : {8, 3}) {
    // Both forms must give the same numbers while the values stay small. A constant row gives zero
    // from its first column on, so the filter has no start-up step at the left edge.
    EXPECT_THAT(FilterRow(ramp, rows), ElementsAre(0, 9, 30, 50, 66, 77, 85, 91, 95, 96, 97, 96)) << rows;
    EXPECT_THAT(FilterRow(flat, rows), Each(0)) << rows;
  }
}

TEST(XcorrStages, AreaFilterGroupsRowsAndClampsOnlyTheRemainder) {
  Bench b;
  sPAFParam& p = *b.p;
  // a large step: the single-row form clamps to +-1023, the grouped form does not
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 40; ++c) p.fil_img[0][r][c] = int16_t(c < 20 ? 0 : 16000);
  // The area covers rows 3 to 15, thirteen rows. Thirteen is neither a multiple of eight nor of
  // four, so both section kinds are left with remainder rows.
  p.proc_area[0] = 1, p.proc_area[1] = 0, p.proc_area[3] = 40, p.proc_area[2] = 3, p.proc_area[4] = 16;
  paf_filter_fil(&p, p.fil_img[0], p.fil_img[0], 40, 20, 0);
  auto peak = [&](int r) {
    int m = 0;
    for (int c = 0; c < 40; ++c) m = std::max(m, std::abs(int(p.fil_img[0][r][c])));
    return m;
  };
  // area rows 3..15: section 0 takes rows 3..10 grouped and 11..15 singly,
  // section 1 (the last one; section 2 is bypassed) rows 3..14 grouped, 15 singly
  for (int r = 3; r < 15; ++r) EXPECT_GT(peak(r), 1023) << r;
  // Row 15 is the only one that the last section handles singly, so its output is limited to
  // exactly 1023.
  EXPECT_EQ(peak(15), 1023);
  // Rows 10 and 11 hold the same input but differ afterwards, because the first section clamps row
  // 11 and not row 10. Rows 11 and 14 take the same path through both sections and stay equal.
  // Changing the group sizes would therefore change the output for large steps.
  EXPECT_NE(p.fil_img[0][10][24], p.fil_img[0][11][24]);
  EXPECT_EQ(p.fil_img[0][11][24], p.fil_img[0][14][24]);
  for (int r : {0, 2, 16, 19}) EXPECT_EQ(p.fil_img[0][r][25], 16000) << r;  // outside the area
}

TEST(XcorrStages, Binning) {
  Bench b;
  for (int c = 0; c < 504; ++c) b.p->fil_img[0][0][c] = int16_t(c * 3);
  int16_t** src = b.p->fil_img[0];
  int16_t** dst = b.p->fil_img[1];
  // With these arguments the row is copied whole. The return value is the width of the result.
  EXPECT_EQ(paf_filter_bin(src, dst, 10, 1, 2, 0), 10);
  EXPECT_EQ(dst[0][9], 27);
  // Columns 2 to 9 are averaged in pairs, so ten columns become four. The first result is (6 + 9)
  // >> 1 = 7; the half is dropped.
  EXPECT_EQ(paf_filter_bin(src, dst, 10, 1, 1, 2), 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(dst[0][k], (src[0][2 + 2 * k] + src[0][3 + 2 * k]) >> 1) << k;
  // Columns 2 to 11 give five pairs, and a zero is appended to reach the even width 6. The
  // returned width includes that added column.
  EXPECT_EQ(paf_filter_bin(src, dst, 12, 1, 1, 2), 6);  // odd binned width: a zero column rounds it up
  EXPECT_EQ(dst[0][5], 0);
  b.p->roi_size_x = 504, b.p->roi_size_y = 1, b.p->i_binning_num_b0 = 2, b.p->proc_area[0] = 0;
  paf_filter(b.p.get(), 0);
  EXPECT_EQ(b.p->bin_size_x[0], 126);
}

// Nine sums, the number of displacements to leave out at each end, the nine scaled values, and a
// word holding the index of the minimum in its high byte and the scaling shift in its low byte.
struct MinCase {
  std::vector<uint32_t> sums;
  int range;
  std::vector<uint16_t> values;
  uint16_t word;
};
class XcorrMin : public ::testing::TestWithParam<MinCase> {};
TEST_P(XcorrMin, NormalisesAroundTheMinimum) {
  MinCase c = GetParam();
  uint16_t values[9], word;
  paf_xcor_min(c.sums.data(), c.range, 0, values, &word);
  EXPECT_THAT(values, ElementsAreArray(c.values));
  EXPECT_EQ(word, c.word);
}
// Scaling moves the highest bit of the largest kept sum to bit 15: 9 << 12 is 36864, and 1 << 20
// is shifted right by five to 32768, stored as shift -5 or 0xFB. Sums that are all zero use shift
// 15. Left-out positions read 65535. Among equal minima the one nearest the centre index 4 wins,
// and at equal distance the lower index: 3 before 5, 0 before 8, and 4 when all are equal.
INSTANTIATE_TEST_SUITE_P(
    Sums, XcorrMin,
    ::testing::Values(
        MinCase{{9, 9, 9, 1, 9, 1, 9, 9, 9}, 0, {36864, 36864, 36864, 4096, 36864, 4096, 36864, 36864, 36864}, 0x030C},
        MinCase{{1, 9, 9, 9, 9, 9, 9, 9, 1}, 0, {4096, 36864, 36864, 36864, 36864, 36864, 36864, 36864, 4096}, 0x000C},
        MinCase{{1, 9, 9, 9, 9, 9, 9, 9, 1}, 1, {65535, 36864, 36864, 36864, 36864, 36864, 36864, 36864, 65535},
                0x040C},
        MinCase{{5, 5, 5, 5, 5, 5, 5, 5, 5}, 0, {40960, 40960, 40960, 40960, 40960, 40960, 40960, 40960, 40960},
                0x040D},
        MinCase{{1u << 20, 64, 1u << 19, 32, 100, 1u << 20, 7, 1u << 20, 1u << 20},
                0,
                {32768, 2, 16384, 1, 3, 32768, 0, 32768, 32768},
                0x06FB},
        MinCase{{0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, {65535, 65535, 0, 0, 0, 0, 0, 65535, 65535}, 0x040F}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A plane value spells out its own position: (plane + 1) x 1000 + row x 100 + column. A wrong sum
// thus points to the plane, row or column that was misread. The one-pixel window at column 5, row
// 1 gives 1000 + 100 + 5 = 1105 in plane 0, so the window bounds are inclusive.
TEST(XcorrStages, WindowSumsAndUpdate) {
  const int w = 20, h = 3;
  std::vector<int32_t> planes(9 * w * h);
  for (int s = 0; s < 9; ++s)
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) planes[s * w * h + r * w + c] = (s + 1) * 1000 + r * 100 + c;
  uint32_t sums[9];
  paf_xcor_roi(5, 1, 5, 1, 0, planes.data(), sums, w, h);
  EXPECT_EQ(sums[0], 1105u);
  EXPECT_EQ(sums[8], 9105u);
  // The window is given in unbinned columns. With one binning step, 8 to 17 becomes 4 to 8, and
  // plane 2 sums to 15000 + 30 = 15030.
  paf_xcor_roi(8, 0, 17, 0, 1, planes.data(), sums, w, h);  // binned columns 4..8
  EXPECT_EQ(sums[2], 3000u * 5 + 4 + 5 + 6 + 7 + 8);
  // The window ends above its first row. The sums are still written, as zeros, so the numbers of
  // the previous call cannot linger.
  paf_xcor_roi(0, 2, 5, 1, 0, planes.data(), sums, w, h);
  EXPECT_THAT(sums, Each(0u));

  auto p = std::make_unique<sPAFParam>();
  const uint16_t v[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Window 2 starts at word 2 x 66. Its nine values go to words 40 to 48 of that block and the
  // index word follows at 49.
  paf_xcor_update(p.get(), 0, 2, 0, 1, v, 0x0405);
  EXPECT_EQ(p->result[2 * 66 + 40], 1);
  EXPECT_EQ(p->result[2 * 66 + 49], 0x0405);
  // This kind of window lies after the first 858 words, which are 13 blocks of 66, and uses blocks
  // of 42 words. It keeps only the first five values and then the index word.
  paf_xcor_update(p.get(), 2, 1, 1, 2, v, 0x0102);
  EXPECT_THAT(std::vector<uint16_t>(&p->result[858 + 42 + 12], &p->result[858 + 42 + 18]),
              ElementsAre(1, 2, 3, 4, 5, 0x0102));
}

// ---- whole frames -------------------------------------------------------------

// Scenario-0 PD stream (504 x 744): af1 lines 8g, 8g+3, 8g+5, 8g+6 carry a
// texture, af2 lines 8g+1, 8g+2, 8g+4, 8g+7 the same texture moved by `shift`
// columns (af2[x] = af1[x - shift]); black level 64 on top.
std::vector<uint16_t> ShiftedStream(int shift) {
  // Three sines of unrelated periods keep the texture from matching itself at a wrong
  // displacement. Values stay between 154 and 774: above the black level of 64, so subtracting it
  // clips nothing, and below the first saturation level of 800, so the saturation counts are zero.
  auto tex = [](int x) {
    return 64 + int(std::lround(400 + 150 * std::sin(0.35 * x) + 100 * std::sin(0.11 * x + 1.0) +
                                60 * std::sin(0.9 * x + 0.3)));
  };
  std::vector<uint16_t> s(504 * 744);
  for (int line = 0; line < 744; ++line) {
    const int k = line % 8;
    const bool af2 = k == 1 || k == 2 || k == 4 || k == 7;
    for (int x = 0; x < 504; ++x) s[line * 504 + x] = uint16_t(tex(af2 ? x - shift : x));
  }
  return s;
}

class XcorrFrame : public XcorrEngine {
 protected:
  void SetUp() override {
    // The gains have to be loaded after creation, because they are stored in the engine. The null
    // blob gives unity gains, so pixel values pass the level correction unchanged.
    ASSERT_EQ(InitTelePafCorrelation(), 1);
    LoadCalTele(nullptr, 0, 0);
    cfg_ = Scenario0();
  }
  sPAFConfigData cfg_{};
  _sTeleMWCorrSTAT stat_{};
};

TEST_F(XcorrFrame, KnownShiftGivesItsSsdMinimum) {
  for (int shift : {-3, -2, -1, 0, 1, 2, 3}) {
    const std::vector<uint16_t> stream = ShiftedStream(shift);
    // Clears the statistics so that a valid flag left by the previous shift cannot pass for this
    // one. The configuration is copied only in the first round, and later frames run on the
    // engine's copy.
    std::memset(&stat_, 0, sizeof stat_);
    ASSERT_EQ(OperationTelePafCorrelation(&cfg_, stream.data(), &stat_), 1);
    ASSERT_EQ(stat_.mm_corr_valid, 1);
    // Window 4 is the middle one of the nine main windows.
    const _sTeleMWCorrWindow& main = stat_.win[4];
    // after the af1/af2 exchange A is the af2 image, A[x] = B[x - shift]:
    // the sums vanish at displacement index 4 - shift
    EXPECT_EQ(main.band_a[9] >> 8, 4 - shift) << shift;
    EXPECT_EQ(main.band_a[4 - shift], 0) << shift;
    for (int s = 0; s < 9; ++s)
      if (s != 4 - shift) EXPECT_GT(main.band_a[s], 0) << shift << " " << s;
    // With the scenario defaults bands b and c deliver no sums, and their fields hold 0xFFFF. A
    // reader must not take that for a measured value.
    EXPECT_THAT(main.band_b, Each(0xFFFF));
    EXPECT_THAT(main.band_c, Each(0xFFFF));
    EXPECT_THAT(main.sat_cnt, Each(0));
  }
}

// Every pixel is 64 plus its stream line number, so after the black level is removed a pixel names
// the line it came from. Group g of eight stream lines fills rows 4g to 4g + 3 of each phase
// image.
TEST_F(XcorrFrame, RawExtractionMapsLinesAndRemovesBlackLevel) {
  std::vector<uint16_t> stream(504 * 744);
  for (int line = 0; line < 744; ++line)
    for (int x = 0; x < 504; ++x) stream[line * 504 + x] = uint16_t(64 + line);
  // 60 is below the black level and must end at 0, not wrap around to a large unsigned number;
  // 1000 ends at 936.
  stream[8 * 40 * 504 + 5] = 60;
  stream[8 * 40 * 504 + 6] = 1000;
  ASSERT_EQ(OperationTelePafCorrelation(&cfg_, stream.data(), &stat_), 1);
  const sPAFParam* p = g_tele_paf_param;
  // exchanged: pd_img[1] holds the lines 8g, 8g+3, 8g+5, 8g+6
  EXPECT_EQ(p->pd_img[1][4 * 40 + 1][100], 8 * 40 + 3);
  EXPECT_EQ(p->pd_img[0][4 * 40 + 1][100], 8 * 40 + 2);
  // Row 231 is the last one extracted, from group 57, and row 140 from group 35 is the first. Rows
  // 139 and 232 on either side keep their zeros.
  EXPECT_EQ(p->pd_img[1][4 * 57 + 3][503], 8 * 57 + 6);
  EXPECT_EQ(p->pd_img[0][4 * 35][0], 8 * 35 + 1);
  EXPECT_EQ(p->pd_img[1][160][5], 0);
  EXPECT_EQ(p->pd_img[1][160][6], 936);
  EXPECT_EQ(p->pd_img[1][232][0], 0);  // lines 232..235 are not extracted
  EXPECT_EQ(p->pd_img[1][139][0], 0);
  // The size still describes the whole image although only a band of rows was filled.
  EXPECT_EQ(p->roi_size_x, 504);
  EXPECT_EQ(p->roi_size_y, 372);
}

TEST_F(XcorrFrame, OffOrUnfitConfigurationsAreNotRun) {
  const std::vector<uint16_t> stream = ShiftedStream(1);
  // Switching correlation off is no error: the call returns 1, and only mm_corr_valid shows that
  // nothing was computed.
  cfg_.i_paf_on = 0;
  ASSERT_EQ(OperationTelePafCorrelation(&cfg_, stream.data(), &stat_), 1);
  EXPECT_EQ(stat_.mm_corr_valid, 0);
  EXPECT_EQ(g_tele_paf_param->result[0], 0);  // not refilled

  // accepted ROI whose last line is past the 372-line images
  cfg_ = Scenario0();
  // An end row of 372 is within the configured limit, so the request is accepted, but the images
  // end at row 371. The frame call has to catch this itself, or the window sums would read past
  // the last row.
  _RoiTelePhase roi{50, 40, 100, 300, 200, 372};
  ASSERT_EQ(SetRoiTelePhase(&cfg_, &roi), 1);
  ASSERT_EQ(OperationTelePafCorrelation(&cfg_, stream.data(), &stat_), 1);
  EXPECT_EQ(stat_.mm_corr_valid, 0);

  // the next sound configuration runs again
  cfg_ = Scenario0();
  ASSERT_EQ(OperationTelePafCorrelation(&cfg_, stream.data(), &stat_), 1);
  EXPECT_EQ(stat_.mm_corr_valid, 1);
  // The stream was moved by one column, so the minimum is at 4 - 1 = 3, as it would be without the
  // two frames that were not run.
  EXPECT_EQ(stat_.win[4].band_a[9] >> 8, 3);
}

TEST_F(XcorrFrame, WindowTables) {
  sPAFParam* p = g_tele_paf_param;
  cfg_.i_sroi = 6;
  cfg_.i_s4ex = 77;
  cfg_.i_mws_on = 1;
  cfg_.i_mws_no_x = 30;  // 30 x 10 cells: the ones past the table are skipped
  cfg_.i_mws_no_y = 10;
  // paf_window works from the engine's copy of the configuration, so the edits must be read in
  // first.
  paf_read_cfg(&cfg_, p);
  paf_window(p);
  // The requested count of 6 is limited to the four sub ROIs there are.
  EXPECT_EQ(p->sroi_num, 4);
  EXPECT_EQ(p->sub_roi[3].ex, 77);
  EXPECT_EQ(p->multi_win[1].sx, 54);
  EXPECT_EQ(p->multi_win[1].ex, 107);
  // With 30 cells per row, index 31 is the second cell of the second row.
  EXPECT_EQ(p->multi_win[31].sy, 2 + 72);
  // Window 4 holds the configured rectangle, 200 to 303 by 140 to 235. Windows 0 and 8 end at its
  // start column 200 and start row 140.
  EXPECT_EQ(p->main_win[4].ex, 303);
  EXPECT_EQ(p->main_win[0].ex, 200);
  EXPECT_EQ(p->main_win[8].ey, 140);
}

}  // namespace

// ---- MIPI extraction ------------------------------------------------------------

namespace {

// Bench with the two WDR line buffers and a small MIPI geometry. The three last arguments are the
// horizontal binning, the vertical binning and the shift that scales the vertical sum back.
struct MipiBench : Bench {
  std::vector<uint16_t> w0 = std::vector<uint16_t>(372 * 504), w1 = std::vector<uint16_t>(372 * 504);
  MipiBench(int rows, int cols, int h, int v, int vs) {
    p->wdr_buf[0] = w0.data();
    p->wdr_buf[1] = w1.data();
    p->i_row = rows, p->i_col = cols, p->i_mpd_hbin = h, p->i_mpd_vbin = v, p->i_mpd_vsft = vs;
    // ROI ends are inclusive on this path, so all zeros select one pixel; each test raises the
    // ends to the size it needs.
    p->i_roi_sx = p->i_roi_sy = p->i_roi_ex = p->i_roi_ey = 0;
  }
  // The buffers belong to the vectors, which are destroyed before the base class and its record.
  // Clearing the pointers keeps the record from holding addresses of freed memory.
  ~MipiBench() { p->wdr_buf[0] = p->wdr_buf[1] = nullptr; }
};

TEST(XcorrMipi, DecodeWithAndWithoutWdr) {
  MipiBench b(1, 8, 0, 0, 0);
  // Two groups of four samples. Samples 0 and 2 belong to af1, samples 1 and 3 to af2, and without
  // WDR each pair is averaged: (100 + 300) / 2 = 200 and (200 + 400) / 2 = 300.
  const uint16_t line[8] = {100, 200, 300, 400, 600, 10, 100, 10};
  b.p->i_roi_ex = 1;
  paf_mpd(b.p.get(), line);
  EXPECT_EQ(b.p->pd_img[0][0][0], 200);
  EXPECT_EQ(b.p->pd_img[1][0][0], 300);
  b.p->i_wdr_on = 1, b.p->i_wdr_coef_long = 2, b.p->i_wdr_shft_long = 0, b.p->i_wdr_coef_short = 1,
  b.p->i_wdr_shft_short = 0;
  paf_mpd(b.p.get(), line);
  // The long sample is multiplied first and capped at 1023: 600 x 2 becomes 1023, plus 100 is
  // 1123, and half of that is 561. Without the cap the result would be 650. For af2, (20 + 10) / 2
  // gives 15.
  EXPECT_EQ(b.p->pd_img[0][0][1], 561);
  EXPECT_EQ(b.p->pd_img[1][0][1], 15);
  EXPECT_EQ(b.p->mpd_size_x, 2);
  EXPECT_EQ(b.p->roi_size_x, 2);
  EXPECT_EQ(b.p->roi_size_y, 1);
}

TEST(XcorrMipi, BinningAndCrop) {
  MipiBench b(4, 16, 1, 1, 1);
  std::vector<uint16_t> stream(4 * 16, 100);
  // After binning, four rows of four groups become two rows of two pixels, and the ROI is given in
  // these binned pixels. A constant input must keep its value, which fails if the sum of two lines
  // is not shifted back.
  b.p->i_roi_ex = 1, b.p->i_roi_ey = 1;
  paf_mpd(b.p.get(), stream.data());
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(b.p->pd_img[0][r][c], 100) << r << c;
  EXPECT_EQ(b.p->pd_img[0][2][0], 0);  // only i_row >> 1 lines are written

  MipiBench crop(4, 16, 0, 0, 0);
  for (int r = 0; r < 4; ++r)
    for (int g = 0; g < 4; ++g) stream[r * 16 + 4 * g] = stream[r * 16 + 4 * g + 2] = uint16_t(10 * r + g);
  // Each pixel holds 10 x row + group. The ROI from 1 to 2 in both directions is moved to the top
  // left corner of the image, so 11 lands at [0][0] and 22 at [1][1].
  crop.p->i_roi_sx = crop.p->i_roi_sy = 1, crop.p->i_roi_ex = crop.p->i_roi_ey = 2;
  paf_mpd(crop.p.get(), stream.data());
  EXPECT_THAT(std::vector<uint16_t>(crop.p->pd_img[0][0], crop.p->pd_img[0][0] + 2), ElementsAre(11, 12));
  EXPECT_THAT(std::vector<uint16_t>(crop.p->pd_img[0][1], crop.p->pd_img[0][1] + 2), ElementsAre(21, 22));
  EXPECT_EQ(crop.p->roi_size_x, 2);
  EXPECT_EQ(crop.p->roi_size_y, 2);
}

TEST_F(XcorrFrame, MipiStreamWithKnownShift) {
  auto tex = [](int x) { return int(std::lround(400 + 150 * std::sin(0.35 * x) + 100 * std::sin(0.11 * x + 1.0))); };
  cfg_.i_mpd_on = 1;
  cfg_.i_col = 2016;  // 504 groups of four samples
  cfg_.i_mpd_hbin = cfg_.i_mpd_vbin = cfg_.i_mpd_vsft = 0;
  // Inclusive last column and row of a 504 x 372 image.
  cfg_.i_roi_ex = 503;
  cfg_.i_roi_ey = 371;
  for (int shift : {-2, 1}) {
    std::vector<uint16_t> stream(372 * 2016);
    for (int r = 0; r < 372; ++r)
      for (int g = 0; g < 504; ++g) {
        uint16_t* s = &stream[r * 2016 + 4 * g];
        // Samples 0 and 2 carry the af1 texture and samples 1 and 3 the moved one. This is the
        // same relation as in the PD stream, so the minimum again falls at 4 - shift.
        s[0] = s[2] = uint16_t(tex(g));
        s[1] = s[3] = uint16_t(tex(g - shift));
      }
    cfg_.i_change_config = 1;
    ASSERT_EQ(OperationTelePafCorrelation(&cfg_, stream.data(), &stat_), 1);
    ASSERT_EQ(stat_.mm_corr_valid, 1);
    EXPECT_EQ(stat_.win[4].band_a[9] >> 8, 4 - shift);
    EXPECT_EQ(stat_.win[4].band_a[4 - shift], 0);
  }
  // 2020 samples are 505 groups, one more than an image row can take. Running such a frame would
  // write past the rows, so it has to be refused.
  cfg_.i_col = 2020;  // more groups than the engine's 504 columns: refused
  cfg_.i_change_config = 1;
  std::vector<uint16_t> wide(372 * 2020, 100);
  ASSERT_EQ(OperationTelePafCorrelation(&cfg_, wide.data(), &stat_), 1);
  EXPECT_EQ(stat_.mm_corr_valid, 0);
}

}  // namespace

// ---- operations outside the frame order ------------------------------------------

namespace {

TEST(XcorrExtra, PlainLevelCorrectionAndCeiling) {
  Bench b;
  sPAFParam& p = *b.p;
  p.roi_size_x = 30, p.roi_size_y = 12;
  // Tables 1 and 2 are left at zero on purpose of contrast: which table the second image uses can
  // be read off its pixels.
  for (int i = 0; i < kPafAlcCells; ++i) p.alc_gain[0][0][i] = 1024, p.alc_gain[0][3][i] = 2048;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 30; ++c) p.pd_img[0][r][c] = 1000, p.pd_img[1][r][c] = 300;
  p.i_alc_on = 1, p.i_sat_lv = 900, p.i_alc_m2s_on = 0;
  paf_alc2d(&p);
  EXPECT_EQ(p.pd_img[0][11][29], 900);  // unity gain, then the ceiling
  // With i_alc_m2s_on at 0 the second image takes table 1, whose zeros wipe the pixel; with 1 it
  // takes table 3. The correction works in place, so a pixel must be set again before the next
  // call.
  EXPECT_EQ(p.pd_img[1][0][0], 0);      // table 1 is empty
  p.i_alc_m2s_on = 1;
  p.pd_img[1][3][3] = 300;
  paf_alc2d(&p);
  EXPECT_EQ(p.pd_img[1][3][3], 600);  // table 3 doubles
  // The ceiling also applies when level correction is off, so the earlier result of 600 drops to
  // 100.
  p.i_alc_on = 0, p.i_sat_lv = 100;
  paf_alc2d(&p);
  EXPECT_EQ(p.pd_img[1][3][3], 100);
}

TEST(XcorrExtra, OneDimensionalLevelLinesAreInterpolatedOnce) {
  Bench b;
  sPAFParam& p = *b.p;
  // Each line has 33 nodes, here eight columns apart, with a single raised node at column 8.
  // Column 4 is halfway, gain 1536, so 512 becomes 512 x 1536 / 1024 = 768.
  for (int i = 0; i < 33; ++i) p.alc_line[0][i] = 1024, p.alc_line[1][i] = uint16_t(i == 1 ? 2048 : 1024);
  p.i_alc_on = 1, p.i_sat_lv = 0, p.i_roi_sx = 0, p.i_crop_on = 0, p.i_roi_ex = 251;  // line index = column
  p.roi_size_x = 16, p.proc_area[4] = 2;
  for (int c = 0; c < 16; ++c) p.pd_img[0][0][c] = p.pd_img[1][0][c] = 512, p.pd_img[1][2][c] = 7;
  paf_alc(&p);
  EXPECT_EQ(p.pd_img[0][0][5], 512);
  EXPECT_EQ(p.pd_img[1][0][4], 768);   // entry 4 = (1024 x 4 + 2048 x 4 + 4) >> 3 = 1536
  EXPECT_EQ(p.pd_img[1][0][8], 1023);  // entry 8 = 2048, capped
  EXPECT_EQ(p.pd_img[1][2][0], 7);     // rows from proc_area y1 on are untouched
  p.alc_line[1][1] = 1024;             // the built lines stay in use
  // The pixel was overwritten in place and is restored before the second run. Getting 768 again
  // shows that the changed node was not read: the interpolated lines are built once and then
  // reused.
  p.pd_img[1][0][4] = 512;
  paf_alc(&p);
  EXPECT_EQ(p.pd_img[1][0][4], 768);
}

TEST(XcorrExtra, ReadyImageAndMotionProfiles) {
  Bench b;
  sPAFParam& p = *b.p;
  p.ready_img = create_2d_unsigned_short_array(kPafImgCols, kPafImgRows);
  p.i_lmv_on = 1, p.roi_size_x = 4, p.roi_size_y = 1;
  p.pd_img[0][0][0] = 1, p.pd_img[1][0][0] = 2;
  // The same call with 2 leaves the ready image untouched and with 3 writes it.
  paf_ready(&p, 2);
  EXPECT_EQ(p.ready_img[0][0], 0);
  paf_ready(&p, 3);
  EXPECT_EQ(p.ready_img[0][0], 2);
  delete_2d_unsigned_short_array(p.ready_img, kPafImgCols, kPafImgRows);
  p.ready_img = nullptr;

  // block from (10, 5) to (49, 14): ten rows, forty columns
  auto prof = [](int x) { return int16_t(std::lround(40 * std::sin(0.5 * x) + 25 * std::sin(0.17 * x))); };
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 64; ++c) p.fil_img[0][r][c] = prof(c);
  // The block runs from the start corner of window 0 to the end corner of window 8; the windows
  // between are irrelevant here.
  for (int k = 0; k < 9; ++k) p.main_win[k] = {10, 5, 10, 5};
  p.main_win[8] = {49, 14, 49, 14};
  // With lmv_prev_read at 0 the previous profiles are cleared and not kept, which the stale 99
  // makes visible.
  p.i_lmv_shift = 1, p.i_binning_num_lmv = 0, p.lmv_prev_read = 0;
  p.lmv_prof[0][3] = 99;
  paf_lmv(&p);
  EXPECT_EQ(p.lmv_len[0], 40);
  EXPECT_EQ(p.lmv_len[1], 10);
  EXPECT_EQ(p.lmv_prof[1][0], (10 * prof(10)) >> 1);
  EXPECT_EQ(p.lmv_prof[0][3], 0);  // previous profiles cleared
  // The X profile sums each column over the ten rows, and the Y profile sums each row over the
  // forty columns. Both are shifted right by i_lmv_shift, and the row sum is limited to -1024 to
  // 1023.
  int32_t row_sum = 0;
  for (int c = 10; c < 50; ++c) row_sum += prof(c);
  EXPECT_EQ(p.lmv_prof[3][9], std::clamp(row_sum >> 1, -1024, 1023));

  // previous X = current X one column later: minimum at index 3
  for (int i = 0; i < 40; ++i) p.lmv_prof[0][i] = i > 0 ? p.lmv_prof[1][i - 1] : p.lmv_prof[1][0];
  std::vector<int32_t> ssd(9 * 1008);
  // The record only borrows this buffer, and the pointer is cleared after the call, before the
  // vector goes out of scope.
  p.ssd_buf = ssd.data();
  paf_xcor(&p, 3);
  p.ssd_buf = nullptr;
  // Words 9636 to 9644 are the nine X values and 9645 is their index word. The Y values follow in
  // the same layout, with their index word at 9655.
  EXPECT_EQ(p.result[9645] >> 8, 3);
  EXPECT_EQ(p.result[9636 + 3], 0);
  // All rows are alike, so the current Y profile is constant and every displacement gives the same
  // sum. The tie is settled in favour of the centre index.
  EXPECT_EQ(p.result[9655] >> 8, 4);  // Y: previous all zero, current flat
}

}  // namespace

namespace {

// Area planes: columns in whole groups of eight from x0 + 2, none past W - 3.
TEST(XcorrStages, SsdPlaneColumnsOfTheArea) {
  const int w = 20, h = 2;
  int16_t a0[w], b0[w], a1[w], b1[w];
  // Both lines are ramps of slope 3, with b one higher. The difference of a pair depends only on
  // its displacement, never on the column: A[j + 2] - B[j - 2] is 12 - 1 = 11.
  for (int c = 0; c < w; ++c) a0[c] = a1[c] = int16_t(3 * c), b0[c] = b1[c] = int16_t(3 * c + 1);
  int16_t* a[h] = {a0, a1};
  int16_t* b[h] = {b0, b1};
  struct Case {
    int x1, first, last;
  };
  for (const Case& c : {Case{12, 2, 9}, Case{19, 2, 17}, Case{3, -1, -1}}) {
    // The planes are filled with -1, which a sum of squares cannot be, so a column that was not
    // written is told apart from one that was.
    std::vector<int32_t> planes(9 * w * h, -1);
    paf_xcor_frame_ssd_1(a, b, 0, c.x1, 1, 1, w, h, 0, 0, 0, 0, planes.data());
    for (int j = 0; j < w; ++j) {
      const bool in = c.first >= 0 && j >= c.first && j <= c.last;
      // plane 4 pairs A[j] with B[j]: 2 x 1^2; plane 0 pairs A[j + 2] with B[j - 2]: 2 x 11^2
      EXPECT_EQ(planes[4 * w * h + w + j], in ? 2 : -1) << c.x1 << " col " << j;
      EXPECT_EQ(planes[0 * w * h + w + j], in ? 242 : -1) << c.x1 << " col " << j;
      EXPECT_EQ(planes[4 * w * h + j], -1);  // row 0 is outside the area
    }
  }
}

}  // namespace

namespace {

// A lone peak in one phase line is replaced by its neighbours' mean unless the
// other line alternates strongly around it; the four end columns never change.
TEST(XcorrExtra, DefectPixelCorrectionOfALinePair) {
  Bench b;
  b.p->i_mpd_dp = 1, b.p->i_mpd_dp_th = 20;
  const int w = 16;
  std::vector<uint16_t> in1(w, 100), in2(w, 100), out1(w), out2(w);
  // Both neighbours are 100, so a corrected pixel takes their mean and becomes 100.
  in1[7] = 200;   // peak: differences +100 / -100 around column 7
  in1[2] = 200;   // inside the first four columns: never a centre
  in2[12] = 300;  // centre 12 is past width - 5: never a centre
  paf_mdpc(b.p.get(), w, 1, in1.data(), in2.data(), out1.data(), out2.data());
  EXPECT_EQ(out1[7], 100);
  EXPECT_EQ(out1[2], 200);
  EXPECT_EQ(out2[12], 300);
  in2[6] = 150, in2[7] = 50;  // the other line alternates strongly: kept
  paf_mdpc(b.p.get(), w, 1, in1.data(), in2.data(), out1.data(), out2.data());
  EXPECT_EQ(out1[7], 200);
  b.p->i_mpd_dp = 0;  // switch off: a plain copy
  // Makes the other line flat again, the condition under which the peak was corrected before. The
  // 200 now survives because of the switch alone.
  in2[6] = in2[7] = 100;
  paf_mdpc(b.p.get(), w, 1, in1.data(), in2.data(), out1.data(), out2.data());
  EXPECT_EQ(out1[7], 200);
}

}  // namespace
