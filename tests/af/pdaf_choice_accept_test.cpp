// Phase-ROI choice through the loaded library on the fake host: which phase
// result the engine follows (the main window or a grid window), as the host
// sees it in the final phase result (slot 39), the focus-map flags of the
// grid result (entry 64) and the AF ROI of the EXIF AF block (entry 45).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "af_test_util.h"
#include "host/af_host.h"
#include "host/pd_stats.h"

using fakehost::AfHost;
using fakehost::AfLibrary;
using fakehost::GridPd;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

class PhaseChoice : public ::testing::Test {
 protected:
  PhaseChoice() : host(0, 0) {}
  void Boot() {
    host.SetCalibration(200, 800, 800);
    fakehost::WritePdConversionTables(host.paf_blob);
    host.v.wide_pd_validity = 1;
    ASSERT_EQ(lib.AfTableLink(host.func(), host.ref(), 0), 1);
    ASSERT_EQ(lib.BootingInit(0), 1);
    host.v.apex[2] = 1024;
    host.v.apex[3] = 0;
    // Each case starts as after a manual-focus-to-AF change, which sends the
    // nearest search back to the area centre: its focused window lives for
    // the load, so an earlier case's window would otherwise be the start.
    host.v.mf_to_af = 1;
    lib.AlgorithmInit(0);
  }
  void Main(double d) {
    const std::vector<uint8_t> s = fakehost::MainPdStats(d, 0);
    std::memcpy(host.v.pd_stats, s.data(), s.size());
  }
  void Grid(const GridPd& w) {
    for (int i = 0; i < 117; ++i) fakehost::WriteMipiWindow(host.v.mipi_stats, i, w);
  }
  void Frames(int lens, int n = 3) {
    for (int i = 0; i < n; ++i) {
      host.v.lens_position = static_cast<uint16_t>(lens * 2);
      lib.ExecuteMainMipi(0);
      lib.ExecuteMain(0);
    }
  }
  std::vector<uint16_t> Final() const {
    const auto c = host.CallsTo(39);
    return c.empty() ? std::vector<uint16_t>{} : aftest::U16Words(c.back().data);
  }
  uint16_t Word(const uint8_t* p, int offset) const {
    uint16_t v;
    std::memcpy(&v, p + offset, 2);
    return v;
  }
  std::vector<uint16_t> ExifRoi() const {
    return {Word(host.v.exif, 848), Word(host.v.exif, 850), Word(host.v.exif, 852), Word(host.v.exif, 854)};
  }
  uint16_t Focused(int i) const { return Word(host.v.phase_b, 4 + 104 * (i / 13) + 8 * (i % 13) + 6); }
  AfLibrary lib;
  AfHost host;
};

// The fixture's scene: the main window at disparity 0.5 (goal 150,
// reliability 630, PafMode 11) and every grid window at disparity 0.25 on
// both bands (goal 175, reliability 450, PafMode 2), the lens at 200.
// KEEP CENTER follows the main window with the AF ROI of the companion
// chip's main window (PAF main (222, 158)-(281, 217) in units of 8 pixels);
// MULTI ROI follows the nearest window of the central area, which for equal
// windows is the area centre 58 (column 6, row 4): (1888, 1344)-(2160, 1664)
// at 4032 x 3024, and the focus map marks the 35 windows of rows 2-6,
// columns 3-9 that focus with it.
constexpr uint16_t kMainRoi[4] = {1776, 1264, 2248, 1736};
constexpr uint16_t kWindow58[4] = {1888, 1344, 2160, 1664};

struct ChoiceCase {
  const char* name;
  uint32_t entry35;
  uint16_t zoom_width;  // entry 40; the crop is 4032 wide
  uint32_t flash;
  int16_t bv;
  bool flat_main;  // main window unreliable
  bool grid;       // window 58 followed, else the main window
};

class Choice : public PhaseChoice, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, MainWindowOrGridWindow) {
  const ChoiceCase c = GetParam();
  Boot();
  Main(0.5);
  Grid({0.25, 800, 0, 0, true});
  host.v.multi_window = c.entry35;
  host.v.zoom_width = c.zoom_width;
  host.v.wrn_flash = c.flash;
  host.v.apex[3] = c.bv;
  if (c.flat_main) std::memset(host.v.pd_stats, 0, sizeof host.v.pd_stats);
  Frames(200);
  int focused = 0;
  for (int i = 0; i < 117; ++i) focused += Focused(i);
  if (c.grid) {
    EXPECT_THAT(Final(), ElementsAre(175, 450, 2, 58));
    EXPECT_THAT(ExifRoi(), ElementsAreArray(kWindow58));
    EXPECT_EQ(Focused(58), 1);
    EXPECT_EQ(Focused(4 * 13 + 10), 0);  // outside the map's area
    EXPECT_EQ(focused, 35);
  } else {
    if (c.flat_main) EXPECT_EQ(Final().at(3), 118);
    else EXPECT_THAT(Final(), ElementsAre(150, 630, 11, 118));
    EXPECT_THAT(ExifRoi(), ElementsAreArray(kMainRoi));
    EXPECT_EQ(focused, 0);
  }
}

// Entry 35 asks for the multi-window mode, which holds while the zoom (crop
// width over the zoomed crop width) stays below 3.1: 4032 / 1301 = 3.099,
// 4032 / 1300 = 3.1015. Flash with Bv -700 or below keeps the main window.
// Zoom step 5 (4032 / 806, past the multi-window limit) keeps it too, even
// with an unreliable main window, which at zoom step 2 gives way to the
// ring search's centre window.
INSTANTIATE_TEST_SUITE_P(
    Cases, Choice,
    ::testing::Values(ChoiceCase{"keep_center", 0, 4032, 0, 0, false, false},
                      ChoiceCase{"multi_roi", 1, 4032, 0, 0, false, true},
                      ChoiceCase{"zoom_below_limit", 1, 1301, 0, 0, false, true},
                      ChoiceCase{"zoom_at_limit", 1, 1300, 0, 0, false, false},
                      ChoiceCase{"flash_bv_minus_700", 1, 4032, 1, -700, false, false},
                      ChoiceCase{"flash_bv_minus_699", 1, 4032, 1, -699, false, true},
                      ChoiceCase{"no_flash_bv_minus_700", 1, 4032, 0, -700, false, true},
                      ChoiceCase{"zoom_step_2_weak_main", 1, 2016, 0, 0, true, true},
                      ChoiceCase{"zoom_step_5_weak_main", 1, 806, 0, 0, true, false}),
    [](const auto& i) { return std::string(i.param.name); });

// A host may end a camera session inside a phase search. Without the
// multi-window mode that search keeps its phase window; the next session,
// in the multi-window mode, still follows the nearest grid window from its
// first frames, as after a clean start.
TEST_F(PhaseChoice, SessionEndedInsideAPhaseSearchLeavesTheNextChoiceAlone) {
  Boot();
  Main(0.5);
  Grid({0.25, 800, 0, 0, true});
  Frames(200);
  ASSERT_EQ(Final().at(3), 118);
  lib.AlgorithmDeinit(0);
  host.v.multi_window = 1;
  ASSERT_EQ(lib.BootingInit(0), 1);
  lib.AlgorithmInit(0);
  Frames(200);
  EXPECT_THAT(Final(), ElementsAre(175, 450, 2, 58));
  EXPECT_THAT(ExifRoi(), ElementsAreArray(kWindow58));
}

// The nearest window of the central area takes over once its locus slot
// beats the focused window's: a window three columns and two rows off the
// centre with a goal 125 codes nearer. The focus map then grows around it
// (its own goal is the only one near it: the map is the window alone).
TEST_F(PhaseChoice, NearerWindowOfTheAreaTakesOver) {
  Boot();
  Main(0.5);
  Grid({0.25, 800, 0, 0, true});
  host.v.multi_window = 1;
  Frames(200);
  ASSERT_EQ(Final()[3], 58);
  fakehost::WriteMipiWindow(host.v.mipi_stats, 2 * 13 + 9, {-1.0, 800, 0, 0, true});
  Frames(200);
  const std::vector<uint16_t> f = Final();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0], 300);
  EXPECT_EQ(f[2], 2);
  EXPECT_EQ(f[3], 2 * 13 + 9);
  EXPECT_EQ(Focused(2 * 13 + 9), 1);
  EXPECT_EQ(Focused(58), 0);
}

// Without the multi-window mode a grid window is followed only while the
// main window is unreliable (below 30): the ring search from the centre
// takes the reliable centre, or else the most reliable PafMode-2 window of
// the first ring. The focus map is not rebuilt (no multi-window mode): the
// host keeps seeing the map of the load's last multi-window frame, none in a
// load where no earlier case ran.
TEST_F(PhaseChoice, UnreliableMainWindowFollowsTheRingSearch) {
  const bool first_in_load = !fakehost::LinkedInThisLoad(0);
  Boot();
  Main(0.5);
  std::memset(host.v.pd_stats, 0, sizeof host.v.pd_stats);  // flat: no main-window reliability
  Grid({0.25, 800, 0, 0, true});
  Frames(200);
  EXPECT_THAT(Final(), ElementsAre(175, 450, 2, 58));
  EXPECT_THAT(ExifRoi(), ElementsAreArray(kWindow58));
  std::vector<uint16_t> map;
  for (int i = 0; i < 117; ++i) map.push_back(Focused(i));
  if (first_in_load) EXPECT_THAT(map, ::testing::Each(0));
  Grid({0, 0, 0});  // flat windows: unreliable
  fakehost::WriteMipiWindow(host.v.mipi_stats, 4 * 13 + 7, {0.25, 800, 0, 0, true});
  Frames(200);
  EXPECT_THAT(Final(), ElementsAre(175, 450, 2, 4 * 13 + 7));
  for (int i = 0; i < 117; ++i) EXPECT_EQ(Focused(i), map[i]) << i;
}

// Hysteresis of the nearest search: from the area centre 58 (goal 175), one
// window of the area is brought nearer by `codes`. On this calibration's RICH
// locus 176 lies one slot past 175 and 190 two slots. A neighbour takes over
// with one slot more; a window two columns away needs two. (One process per
// case: the focused window lives as long as the library.)
struct NearerCase {
  const char* name;
  int window, codes;
  int followed;
};
class NearerWindow : public PhaseChoice, public ::testing::WithParamInterface<NearerCase> {};

TEST_P(NearerWindow, TakesOverByTheStepOfItsDistance) {
  const NearerCase c = GetParam();
  Boot();
  Main(0.5);
  Grid({0.25, 800, 0, 0, true});
  host.v.multi_window = 1;
  Frames(200);
  ASSERT_EQ(Final().at(3), 58);
  fakehost::WriteMipiWindow(host.v.mipi_stats, c.window, {0.25 - c.codes / 100.0, 800, 0, 0, true});
  Frames(200);
  const std::vector<uint16_t> f = Final();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[3], c.followed);
  EXPECT_EQ(f[0], c.followed == 58 ? 175 : 175 + c.codes);
}

INSTANTIATE_TEST_SUITE_P(Cases, NearerWindow,
                         ::testing::Values(NearerCase{"neighbour_same_slot", 59, 0, 58},
                                           NearerCase{"neighbour_one_slot", 59, 1, 59},
                                           NearerCase{"diagonal_neighbour_one_slot", 3 * 13 + 5, 1, 3 * 13 + 5},
                                           NearerCase{"two_columns_one_slot", 60, 14, 58},
                                           NearerCase{"two_columns_two_slots", 60, 15, 60},
                                           NearerCase{"two_rows_two_slots", 2 * 13 + 6, 15, 2 * 13 + 6}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
