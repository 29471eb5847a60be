// Companion-chip registers, the wide reliability threshold and the tele grid
// window of the phase intake, linked from the library's objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "af/af_test_util.h"
#include "host/af_host.h"
#include "host/pd_stats.h"
#include "pdaf_intake.h"

using fakehost::AfHost;
using fakehost::Call;
using ::testing::ElementsAre;

namespace {

std::vector<uint16_t> Words(const Call& c) { return aftest::U16Words(c.data); }

// A booted wide camera with valid statistics, on either platform.
class BootedWide : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    host = std::make_unique<AfHost>(0, GetParam());
    host->v.wide_pd_validity = 1;
    ASSERT_EQ(AfLib_AfTableLink(host->func(), host->ref(), 0), 1);
    ASSERT_EQ(AfLib_BootingInit(0), 1);
    host->ClearCalls();
  }
  std::unique_ptr<AfHost> host;
};

class Companion : public BootedWide {
 protected:
  bool Wrn() const { return GetParam() == 0; }
  std::vector<uint16_t> Last(int slot) const {
    const auto calls = host->CallsTo(slot);
    return calls.empty() ? std::vector<uint16_t>{} : Words(calls.back());
  }
};

INSTANTIATE_TEST_SUITE_P(Platforms, Companion, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

TEST_P(Companion, TeleCameraProgramsNothing) {
  AfHost tele(1, GetParam());
  ASSERT_EQ(AfLib_AfTableLink(tele.func(), tele.ref(), 1), 1);
  SetK8PafReg(1);
  SetFilterK8(1);
  EXPECT_TRUE(tele.calls.empty());
  EXPECT_TRUE(host->calls.empty());
}

// Setting block words: 1 sensor type, 13 aperture, 19 min(gain x 410, 959)
// with gain 2^(Sv / 256 - 4), 22 the sensor type's or the gain's value.
TEST_P(Companion, SettingFollowsSensorApertureAndGain) {
  struct Case {
    int32_t sensor_type;
    uint16_t aperture;
    int16_t sv;
    uint16_t w1, w13, w19, w22;
  };
  const Case cases[] = {
      {3, 24, 512, 0, 0, 102, 700},   {3, 18, 2048, 0, 1, 959, 700}, {1, 240, 1024, 1, 0, 410, 400},
      {6, 150, 1024, 0, 1, 410, 700}, {2, 0, 1280, 1, 1, 820, 550},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sv);
    host->paf_blob[2] = c.sensor_type;
    host->v.aperture = c.aperture;
    host->v.apex[2] = c.sv;
    UpdateApexData(0);
    SetK8PafReg(0);
    const std::vector<uint16_t> w = Last(Wrn() ? 18 : 20);
    ASSERT_EQ(w.size(), 29u);
    EXPECT_EQ(w[1], c.w1);
    EXPECT_EQ(w[13], c.w13);
    EXPECT_EQ(w[19], c.w19);
    EXPECT_EQ(w[22], c.w22);
  }
}

// WDR with HDR mode 1: r = 2^(e / 256), short gain clamp(2 - r, 0, 1) x 256,
// long gain ((r - 1) / 4 + 1) x 256 within 256..768.
TEST_P(Companion, WdrFollowsTheExposureRatio) {
  struct Case {
    uint32_t hdr;
    int16_t e;
    std::vector<uint16_t> block;
  };
  const Case cases[] = {
      {1, 0, {1, 256, 256, 8, 8}},   {1, 256, {1, 0, 320, 8, 8}}, {1, 128, {1, 149, 282, 8, 8}},
      {1, -512, {1, 256, 256, 8, 8}}, {1, 2048, {1, 0, 768, 8, 8}}, {2, 256, {0, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e);
    host->v.pdaf_ev = c.hdr;
    host->v.pdaf_ratio = c.e;
    SetK8PafWdr(0);
    EXPECT_EQ(Last(Wrn() ? 26 : 14), c.block);
  }
}

// The PAF main window of the wide camera keeps an even number of cell pairs
// past the cell size; the hand-over marks the window changed and takes the
// window index of its box: centre ((200 + 303) x 4, (100 + 200) x 4) =
// (2012, 1200) lies in column 6, row 3 of the 4:3 grid, window 45.
TEST_P(Companion, WideWindowAlignmentAndHandOver) {
  struct Case {
    uint16_t end_x, end_y;
    uint16_t sent_x, sent_y;
  };
  const Case cases[] = {{303, 200, 303, 200}, {305, 202, 307, 204}};
  for (const Case& c : cases) {
    _CompanionRoiData k{};
    k.paf_main = {52, 40, 200, 100, c.end_x, c.end_y};
    k.paf_sub = {1, 0, 32, 8, 34, 40, 0, 0, 13, 9};
    SetCompanionRoi(0, &k, nullptr);
    EXPECT_EQ(k.paf_main.end_x, c.sent_x);
    EXPECT_EQ(k.paf_main.end_y, c.sent_y);
    EXPECT_THAT(Last(Wrn() ? 11 : 12), ElementsAre(52, 40, 200, 100, c.sent_x, c.sent_y));
    const _AfPdaf2PdParam p = get_g_common_pdaf_2pd_param(0);
    EXPECT_EQ(p.flag_spi_window_changed_pdaf, 1);
    EXPECT_EQ(p.selected_window_num_pdaf, 45);
    EXPECT_EQ(get_g_pdaf_main_goal_info(0).selected_window_num, 45);
    const _MultiMainRoiPixels m = get_g_multi_main_roi(0);
    EXPECT_THAT((std::vector<int>{m.start_x, m.start_y, m.end_x, m.end_y}),
                ElementsAre(1600, 800, c.sent_x * 8, c.sent_y * 8));
  }
  // Tracking keeps the window the engine follows.
  set_g_common_pdaf_2pd_param_selected_window_num_pdaf(0, 7);
  host->v.tracking_flag = 1;
  _CompanionRoiData k{};
  k.paf_main = {40, 40, 222, 158, 281, 217};
  SetCompanionRoi(0, &k, nullptr);
  EXPECT_EQ(get_g_common_pdaf_2pd_param(0).selected_window_num_pdaf, 7);
}

// Tele phase ROI in 8-pixel units: rows two units up (0 below 16 pixels), a
// centre of at least (35, 25), half sizes limited to 8..25 and scaled by 1.6.
TEST(TelePhaseRoi, FromTheFirstApWindow) {
  struct Case {
    uint16_t window[4];
    _RoiTelePhase roi;
  };
  const Case cases[] = {
      {{800, 8, 1200, 400}, {40, 38, 100, 1, 150, 49}},
      {{800, 800, 816, 816}, {12, 12, 93, 91, 109, 107}},
      {{0, 0, 8, 8}, {12, 12, 27, 17, 43, 33}},
  };
  for (const Case& c : cases) {
    _ApRoiData ap{};
    std::memcpy(ap.window[0], c.window, sizeof c.window);
    _RoiTelePhase r{};
    CalculateTelePhaseRoi(1, &ap, &r);
    EXPECT_THAT((std::vector<int>{r.cx, r.cy, r.start_x, r.start_y, r.end_x, r.end_y}),
                ElementsAre(c.roi.cx, c.roi.cy, c.roi.start_x, c.roi.start_y, c.roi.end_x, c.roi.end_y))
        << c.window[0] << "," << c.window[1];
  }
}

// Reliability threshold of the wide goal (far code 120).
TEST(WideGate, ReliabilityThreshold) {
  struct Case {
    bool wrn;
    int32_t bv;
    _AfMode mode;
    bool face, accepted, phase, stable;
    int32_t goal;
    uint32_t threshold;
  };
  const Case cases[] = {
      {true, 500, 1, false, true, false, false, 200, 30},     // low light on Wrn: Bv below 501
      {true, 500, 3, false, true, false, false, 200, 200},
      {true, 500, 1, false, false, false, false, 200, 50},
      {true, 500, 3, false, false, false, false, 200, 300},
      {false, 0, 3, false, false, false, false, 200, 50},     // QC: low light below 1, no mode values
      {false, 1, 3, false, false, false, false, 200, 50},
      {true, 501, 1, false, true, false, false, 200, 30},
      {true, 501, 3, false, true, false, false, 200, 300},
      {true, 600, 4, true, true, false, false, 200, 200},
      {true, 700, 1, false, true, false, false, 134, 50},     // goal more than 13 above the far code
      {true, 700, 1, false, true, false, false, 133, 30},
      {true, 800, 4, true, false, true, true, 200, 300},      // stable face goal in phase AF
      {true, 800, 3, true, false, true, true, 200, 100},
      {true, 800, 1, true, false, true, false, 200, 50},
      {true, 800, 3, true, false, true, false, 200, 500},
      {true, 2500, 3, false, false, false, false, 100, 450},  // bright, goal below the far code
      {true, 2500, 3, false, false, false, false, 120, 500},
      {true, 2500, 3, false, false, false, false, 134, 300},
  };
  for (const Case& c : cases) {
    const WideGateScene s{c.wrn, c.bv, c.mode, c.face, c.accepted, c.phase, c.stable, c.goal, 120};
    EXPECT_EQ(WideReliabilityThreshold(s), c.threshold) << c.wrn << " bv " << c.bv << " mode " << c.mode << " goal "
                                                        << c.goal;
  }
}

void StartTele(AfHost& tele) {
  tele.v.tele_pd.tele_paf_enable = 1;
  ASSERT_EQ(AfLib_AfTableLink(tele.func(), tele.ref(), 1), 1);
  ASSERT_EQ(AfLib_BootingInit(1), 1);
  AfLib_AlgorithmInit(1);
}

// Tele on Wrn: without a point the goal info takes the grid centre (row 2,
// column 4: index 22, word 2 x 13 + 4 of the grid planes); the final phase
// result saturates a grid reliability of 100000 at 65535.
TEST(TeleGrid, WrnCentreWindowAndSaturatedReliability) {
  AfHost tele(1, 0);
  StartTele(tele);
  _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(1);
  m.Goal[30] = 250;
  m.Reli[30] = 100000;
  m.PafMode[30] = 2;
  tele.ClearCalls();
  AfLib_ExecuteMain(1);
  const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(1);
  EXPECT_EQ(g.goal, 250);
  EXPECT_EQ(g.reliability, 100000);
  EXPECT_EQ(get_g_common_pdaf_2pd_param(1).selected_window_num_pdaf, 22);
  const auto calls = tele.CallsTo(39);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_THAT(Words(calls[0]), ElementsAre(250, 65535, 2, 0));
}

// QC processes the tele grid's hardware-PD records (entry 51) on
// AfLib_ExecuteMainMipi(1); no host record shows the tele grid, so its
// result is read here. Uniform windows give one goal, mode and reliability.
TEST(TeleGrid, QcMipiFillsTheTeleGrid) {
  AfHost tele(1, 1);
  tele.SetCalibration(100, 400, 400);
  fakehost::WritePdConversionTables(tele.paf_blob);
  tele.v.wide_pd_validity = 1;
  StartTele(tele);
  for (int i = 0; i < 117; ++i) fakehost::WriteQcWindow(tele.v.hwpd_tele, tele.v.qc_sat, i, {0.5, 400, 0});
  _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(1);
  std::memset(&m, 0, sizeof m);
  tele.v.lens_position = 200;
  AfLib_ExecuteMainMipi(1);
  // The 9 x 5 tele grid has its nominal counts: it starts at row and column 0.
  // Without defocus (zero SAD tables) the goal clamps at the lowest code.
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 13; ++c) {
      const int i = r * 13 + c;
      const bool in_grid = r < 5 && c < 9;
      EXPECT_EQ(m.Goal[i], in_grid ? 30 : 0) << r << "," << c;
      EXPECT_EQ(m.PafMode[i], in_grid ? 2 : 0) << r << "," << c;
      if (in_grid) EXPECT_GT(m.Reli[i], 0) << r << "," << c;
      else EXPECT_EQ(m.Reli[i], 0) << r << "," << c;
    }
}

// Without the PDAF module the grid's goals and reliabilities are cleared in
// the camera's own rows only: on the tele camera rows 0-4 (all 13 words of
// each), while a word of row 5 keeps its value.
TEST(TeleGrid, VoidingClearsOnlyTheCamerasRows) {
  AfHost tele(1, 1);
  tele.v.wide_pd_validity = 1;
  StartTele(tele);
  for (int i = 0; i < 117; ++i) fakehost::WriteQcWindow(tele.v.hwpd_tele, tele.v.qc_sat, i, {0.5, 400, 0});
  _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(1);
  m.Goal[4 * 13 + 12] = m.Reli[4 * 13 + 12] = 55;
  m.Goal[5 * 13] = m.Reli[5 * 13] = 77;
  const uint32_t lib = g_flag_phase_lib[1];
  g_flag_phase_lib[1] = 0;
  AfLib_ExecuteMainMipi(1);
  g_flag_phase_lib[1] = lib;
  for (int i = 0; i < 5 * 13; ++i) {
    EXPECT_EQ(m.Goal[i], 0) << i;
    EXPECT_EQ(m.Reli[i], 0) << i;
  }
  EXPECT_EQ(m.Goal[5 * 13], 77);
  EXPECT_EQ(m.Reli[5 * 13], 77);
  EXPECT_EQ(m.PafMode[0], 2);  // the modes stay
}

// The phase grid record (entry 64) from the wide multi result: header, modes
// 2, 3, 6 and 9 reported as 2 (and so rewritten in the result), goal
// doubled on Wrn, reliability capped at 999, and the focus-map flags of the
// windows around a chosen grid window unless the zoom reaches 3.1, the AF
// status is 4 or 64, or the main window is followed.
class PhaseGrid : public BootedWide {
 protected:
  uint16_t Word(int offset) const {
    uint16_t v;
    std::memcpy(&v, host->v.phase_b + offset, 2);
    return v;
  }
  uint16_t Flag(int window) const { return Word(4 + 104 * (window / 13) + 8 * (window % 13) + 6); }
};

INSTANTIATE_TEST_SUITE_P(Platforms, PhaseGrid, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

TEST_P(PhaseGrid, WindowsModesAndFocusFlags) {
  _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(0);
  const int32_t lens = get_g_lens_position(0, 2);
  const int32_t modes[] = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  for (int i = 0; i < 117; ++i) {
    m.Goal[i] = 150;
    m.Reli[i] = 0;
    m.PafMode[i] = modes[i % 12];
  }
  m.Reli[7] = 5000;
  m.PlaneObject = 1;
  // A focused region of windows 58 and 59 at the lens position.
  for (const int i : {58, 59}) m.Goal[i] = lens, m.Reli[i] = 100;
  set_g_af_method(0, static_cast<_AfMethod>(3), __LINE__);
  set_g_flag_multi_window_mode(0, 1);
  ASSERT_EQ(DetermineUiOut(0, 58, 3, 2, 9, 6, 30, 2, 2), 1);
  struct Case {
    uint32_t crop_width;
    uint16_t zoom_width, status;
    int window;
    bool flags;
  };
  const Case cases[] = {
      {4000, 4000, 0, 58, true},    // no zoom
      {3099, 1000, 0, 58, true},    // 3.099
      {3100, 1000, 0, 58, false},   // 3.1
      {3100, 0, 0, 58, true},       // no zoomed crop: factor 1
      {4000, 4000, 4, 58, false},   {4000, 4000, 64, 58, false},
      {4000, 4000, 0, 118, false},  // main window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.crop_width << "/" << c.zoom_width << " status " << c.status << " window "
                                    << c.window);
    host->v.crop_width = c.crop_width;
    host->v.zoom_width = c.zoom_width;
    host->v.zoom_height = 3000;
    host->v.af_status = c.status;
    set_g_common_pdaf_2pd_param_selected_window_num_pdaf(0, c.window);
    std::memset(host->v.phase_b, 0xee, sizeof host->v.phase_b);
    UpdatePhaseResultToHal(0);
    EXPECT_EQ(Word(0), 13);
    EXPECT_EQ(Word(2), 9);
    uint32_t plane;
    std::memcpy(&plane, host->v.phase_b + 940, 4);
    EXPECT_EQ(plane, 1u);
    for (int i = 0; i < 117; ++i) {
      const int o = 4 + 104 * (i / 13) + 8 * (i % 13);
      const int32_t mode = modes[i % 12];
      const int32_t want = mode == 3 || mode == 6 || mode == 9 ? 2 : mode;
      EXPECT_EQ(Word(o), want) << i;
      EXPECT_EQ(m.PafMode[i], want) << i;
      EXPECT_EQ(Word(o + 2), (GetParam() == 0 ? 2 : 1) * m.Goal[i]) << i;
      EXPECT_EQ(Word(o + 4), i == 7 ? 999 : m.Reli[i]) << i;
      EXPECT_EQ(Flag(i), c.flags && (i == 58 || i == 59) ? 1 : 0) << i;
    }
    for (int i = 0; i < 117; ++i) m.PafMode[i] = modes[i % 12];
  }
}

// Without a grid record the modes are still simplified in the multi result.
TEST_P(PhaseGrid, ModesSimplifiedWithoutTheHostRecord) {
  _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(0);
  m.PafMode[10] = 9;
  m.PafMode[11] = 11;
  host->ref()[64] = nullptr;
  UpdatePhaseResultToHal(0);
  EXPECT_EQ(m.PafMode[10], 2);
  EXPECT_EQ(m.PafMode[11], 11);
}

// Tele on QC without a point: the reliability-weighted cross around the grid
// centre; a weak result takes the wide goal mapped to the tele lens.
TEST(TeleGrid, QcCrossAverageAndWideReplacement) {
  AfHost tele(1, 1);
  StartTele(tele);
  struct Case {
    int32_t goals[5], relis[5];  // centre, left, above, below, right
    int32_t wide_goal, wide_reli;
    int32_t goal, reli, mode;
  };
  const int32_t mapped = GetSubCameraLensPositionByMainCamera(0, 300);
  const Case cases[] = {
      {{200, 210, 220, 230, 240}, {100, 100, 0, 200, 100}, 300, 31, 222, 100, 2},
      {{200, 210, 220, 230, 240}, {0, 0, 0, 0, 0}, 300, 0, 200, 0, 2},
      {{200, 200, 200, 200, 200}, {19, 19, 19, 19, 19}, 300, 31, mapped, 31, 9},
      {{200, 200, 200, 200, 200}, {20, 20, 20, 20, 20}, 300, 31, 200, 20, 2},
  };
  const int words[5] = {30, 29, 17, 43, 31};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relis[0]);
    _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(1);
    for (int i = 0; i < 5; ++i) {
      m.Goal[words[i]] = c.goals[i];
      m.Reli[words[i]] = c.relis[i];
      m.PafMode[words[i]] = 2;
    }
    _AfPdafMainGoalInfoInAf& wide = PdafMainGoalInfo(0);
    wide.goal = c.wide_goal;
    wide.reliability = c.wide_reli;
    wide.paf_mode = 9;
    AfLib_ExecuteMain(1);
    const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(1);
    EXPECT_EQ(g.goal, c.goal);
    EXPECT_EQ(g.reliability, c.reli);
    EXPECT_EQ(g.paf_mode, c.mode);
    EXPECT_EQ(g.selected_window_num, 22);
  }
  EXPECT_TRUE(tele.CallsTo(39).empty());
}

// Touch modes: the goal info follows the companion window just handed over,
// however reliable the main window is, unless the mode keeps the centre or
// the selection is not a grid window (118 after tracking).
TEST(PdafPhaseRoi, TouchWindowFollowsTheChangedCompanionWindow) {
  AfHost wide(0, 0);
  wide.v.wide_pd_validity = 1;
  ASSERT_EQ(AfLib_AfTableLink(wide.func(), wide.ref(), 0), 1);
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  UpdateReferenceData(0);
  _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(0);
  m.Goal[20] = 250;
  m.Reli[20] = 5000;
  m.PafMode[20] = 3;
  struct Case {
    uint32_t mode;
    int selected;
    uint8_t changed;
    int32_t goal, reli, paf_mode;
    int window;
  };
  const Case cases[] = {
      {6, 20, 1, 250, 5000, 3, 20},
      {6, 118, 1, 200, 900, 2, 118},
      {2, 20, 1, 200, 900, 2, 118},
      {6, 20, 0, 200, 900, 2, 118},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.selected << " " << int(c.changed));
    wide.v.af_mode = c.mode;
    UpdateAfMode(0);
    _AfPdafMainGoalInfoInAf& g = PdafMainGoalInfo(0);
    g.goal = 200;
    g.reliability = 900;
    g.paf_mode = 2;
    PdafTwoPdParam(0).selected_window_num_pdaf = static_cast<uint8_t>(c.selected);
    PdafTwoPdParam(0).flag_spi_window_changed_pdaf = c.changed;
    wide.ClearCalls();
    RecontstructPdafData(0);
    EXPECT_EQ(g.goal, c.goal);
    EXPECT_EQ(g.reliability, c.reli);
    EXPECT_EQ(g.paf_mode, c.paf_mode);
    EXPECT_EQ(get_g_common_pdaf_2pd_param(0).selected_window_num_pdaf, c.window);
    EXPECT_EQ(get_g_common_pdaf_2pd_param(0).flag_spi_window_changed_pdaf, 0);
    ASSERT_EQ(wide.CallsTo(39).size(), 1u);
    EXPECT_THAT(Words(wide.CallsTo(39)[0]),
                ElementsAre(c.goal, std::min(c.reli, 65535), c.paf_mode, c.window));
  }
}

}  // namespace
