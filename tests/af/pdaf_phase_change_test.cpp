// Phase-change and refocus decisions called directly, and the grid-window
// searches of the phase-ROI choice. The monitoring stage that asks them runs
// through the loaded library in tests/af/phase_af_test.cpp (HoldingFocus).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"
#include "host/pd_stats.h"
#include "pdaf_core/pdaf_window_choice.h"
#include "pdaf_intake.h"

using fakehost::AfHost;

namespace {

// ---- direct decisions -----------------------------------------------------------

// Wrn tele: rings of five goals and a count of calls at one lens position.
// Seven calls at one position whose last five goals are 100, 100, 200, 205,
// 210 (reliability 600) report a change on the seventh; a jump followed by
// a spread goal, or a lens move, does not.
TEST(PhaseChangeDecision, WrnTeleNeedsSixCallsAtOneLensPosition) {
  AfHost wide(0, 0), tele(1, 0);
  ASSERT_EQ(AfLib_AfTableLink(wide.func(), wide.ref(), 0), 1);
  ASSERT_EQ(AfLib_AfTableLink(tele.func(), tele.ref(), 1), 1);
  UpdateReferenceData(1);
  const int goals[7] = {100, 100, 100, 100, 200, 205, 210};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(CheckPhaseChange(1, 250, goals[i], 600, 2), i == 6) << i;
  // The count restarted: six more calls before the next decision; then a
  // spread of 30 between the newest goals blocks it.
  const int spread[7] = {210, 210, 210, 210, 210, 240, 270};
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(CheckPhaseChange(1, 250, spread[i], 600, 2)) << i;
  // A lens move restarts the count: six calls at the new position first.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(CheckPhaseChange(1, 251, goals[i], 600, 2)) << i;
  EXPECT_TRUE(CheckPhaseChange(1, 251, 210, 600, 2));
}

// Wide grid window in bright light at zoom step 1: a change needs the same
// window in the last five calls; the main window (118) empties that history.
TEST(PhaseChangeDecision, WideGridWindowNeedsFiveEqualSelections) {
  AfHost wide(0, 0);
  wide.SetCalibration(200, 800, 800);
  wide.v.apex[3] = 300;
  wide.v.lens_position = 400;
  ASSERT_EQ(AfLib_AfTableLink(wide.func(), wide.ref(), 0), 1);
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  UpdateReferenceData(0);
  set_g_lens_position(0, 200, 0);
  set_g_lens_position(0, 200, 0);
  _AfPdafMultiResultFromPdaf& m = *get_g_pdaf_multi_win_result(0);
  for (const int w : {57, 58}) m.Goal[w] = 350, m.Reli[w] = 500;
  const auto call = [](int w) {
    set_g_common_pdaf_2pd_param_selected_window_num_pdaf(0, w);
    return CheckPhaseChange(0, 200, 350, 500, 2);
  };
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(call(58)) << i;
  EXPECT_TRUE(call(58));
  EXPECT_FALSE(call(57));  // another window: four more calls
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(call(57)) << i;
  EXPECT_TRUE(call(57));
  // The main window with a steady goal 150 codes away is a change of its own.
  EXPECT_TRUE(call(118));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(call(57)) << i;
  EXPECT_TRUE(call(57));
}

// ---- grid-window searches ---------------------------------------------------------

// A 13 x 9 grid whose locus slot is the goal itself.
struct TestGrid {
  int32_t goal[117]{}, reli[117]{}, mode[117]{};
  TestGrid() {
    for (int32_t& m : mode) m = 2;
  }
  pdafcore::GridPlanes Planes() const { return {goal, reli, mode, 13, 9, 13}; }
  void Set(int c, int r, int32_t g, int32_t rel, int32_t pm = 2) {
    goal[r * 13 + c] = g, reli[r * 13 + c] = rel, mode[r * 13 + c] = pm;
  }
};
const auto kSlotIsGoal = [](int32_t g) { return g; };

// Nearest search over columns 3-9, rows 2-6 with hysteresis: the focused
// window starts at the area centre (6, 4) and moves to the nearest window
// only when its slot exceeds the focused slot by 1 (a neighbour) or by 2
// (farther away).
TEST(NearestWindow, HysteresisByDistance) {
  struct Case {
    const char* name;
    int col, row, slot;
    int expect;  // index after the call
  };
  const Case cases[] = {
      {"neighbour +1 switches", 7, 4, 11, 4 * 13 + 7},
      {"two columns +1 stays", 8, 4, 11, 4 * 13 + 6},
      {"two columns +2 switches", 8, 4, 12, 4 * 13 + 8},
      {"diagonal neighbour +1 switches", 5, 3, 11, 3 * 13 + 5},
      {"equal slot stays", 7, 5, 10, 4 * 13 + 6},
  };
  for (const Case& c : cases) {
    TestGrid g;
    for (int r = 2; r <= 6; ++r)
      for (int col = 3; col <= 9; ++col) g.Set(col, r, 10, 500);
    g.Set(c.col, c.row, c.slot, 500);
    pdafcore::NearestState s;
    const pdafcore::FocusedWindow w = pdafcore::NearestWindow(g.Planes(), s, 3, 2, 9, 6, 300, false, kSlotIsGoal);
    EXPECT_EQ(w.index, c.expect) << c.name;
    EXPECT_EQ(w.slot, w.goal) << c.name;
  }
}

TEST(NearestWindow, KeepsTheFocusedWindowUntilRestart) {
  TestGrid g;
  for (int r = 2; r <= 6; ++r)
    for (int c = 3; c <= 9; ++c) g.Set(c, r, 10, 500);
  g.Set(9, 6, 14, 500);
  pdafcore::NearestState s;
  const pdafcore::GridPlanes p = g.Planes();
  EXPECT_EQ(pdafcore::NearestWindow(p, s, 3, 2, 9, 6, 300, false, kSlotIsGoal).index, 6 * 13 + 9);
  // The focused window is kept while nothing beats it by the step.
  g.Set(4, 2, 15, 500);
  EXPECT_EQ(pdafcore::NearestWindow(p, s, 3, 2, 9, 6, 300, false, kSlotIsGoal).index, 6 * 13 + 9);
  // Unreliable or PafMode 14 windows do not qualify.
  g.Set(4, 2, 20, 299);
  g.Set(5, 2, 20, 500, 14);
  EXPECT_EQ(pdafcore::NearestWindow(p, s, 3, 2, 9, 6, 300, false, kSlotIsGoal).index, 6 * 13 + 9);
  // After the manual-focus return the search starts again from the centre:
  // (9, 6) lies farther than one window from (6, 4) and beats its slot by 4.
  g.Set(9, 6, 11, 500);
  EXPECT_EQ(pdafcore::NearestWindow(p, s, 3, 2, 9, 6, 300, true, kSlotIsGoal).index, 4 * 13 + 6);
  // No qualifying window: the empty record; a bad area likewise.
  TestGrid empty;
  pdafcore::NearestState e;
  EXPECT_EQ(pdafcore::NearestWindow(empty.Planes(), e, 3, 2, 9, 6, 300, false, kSlotIsGoal).index, -1);
  EXPECT_EQ(pdafcore::NearestWindow(p, s, 3, 2, 13, 6, 300, false, kSlotIsGoal).index, -1);
}

// Ring search from the centre (6, 4) over columns 1-11, rows 0-8; goals at
// or past the near limit 400 are left out.
TEST(AlternativeWindow, PrefersNormalThenUnsureThenLargeDefocus) {
  const pdafcore::AlternativeArea area{1, 11, 0, 8, 0, 8};
  const pdafcore::AlternativeScene scene{false, false, false, 400, 7};
  struct Case {
    const char* name;
    std::vector<std::array<int, 5>> windows;  // col, row, goal, reli, mode
    int expect;
  };
  const Case cases[] = {
      {"centre reliable", {{6, 4, 100, 300, 2}, {5, 4, 100, 900, 2}}, 4 * 13 + 6},
      {"mode 9 only: most reliable", {{5, 4, 100, 400, 9}, {8, 6, 100, 700, 9}}, 6 * 13 + 8},
      {"mode 3 before mode 9", {{5, 4, 100, 900, 9}, {9, 7, 100, 400, 3}}, 7 * 13 + 9},
      {"mode 2 in ring 1 ends the search", {{7, 5, 100, 400, 2}, {9, 7, 100, 900, 2}}, 5 * 13 + 7},
      {"too near a goal is skipped", {{7, 5, 400, 900, 2}, {8, 6, 100, 400, 2}}, 6 * 13 + 8},
      {"none: most reliable inner mode 2", {{1, 1, 100, 250, 2}, {11, 7, 100, 200, 2}}, 1 * 13 + 1},
      {"nothing at all: centre", {}, 4 * 13 + 6},
  };
  for (const Case& c : cases) {
    TestGrid g;
    for (const auto& w : c.windows) g.Set(w[0], w[1], w[2], w[3], w[4]);
    pdafcore::AlternativeState s;
    const pdafcore::FocusedWindow w = pdafcore::AlternativeWindow(g.Planes(), s, area, scene, 300, kSlotIsGoal);
    EXPECT_EQ(w.index, c.expect) << c.name;
    EXPECT_EQ(s.col + 13 * s.row, c.expect) << c.name;
  }
}

// A search area the host sets past the grid (columns -2..15, rows to 12):
// the rings visit only windows of the grid (the sanitizer build checks that
// nothing outside the planes is read) and still find the grid's candidate.
TEST(AlternativeWindow, AreaPastTheGridVisitsOnlyGridWindows) {
  const pdafcore::AlternativeArea area{-2, 15, 0, 12, -3, 12};
  TestGrid g;
  g.Set(8, 6, 100, 700, 9);
  pdafcore::AlternativeState s;
  EXPECT_EQ(pdafcore::AlternativeWindow(g.Planes(), s, area, {false, false, false, 400, 7}, 300, kSlotIsGoal).index,
            6 * 13 + 8);
}

TEST(AlternativeWindow, ZoomAndContrastRules) {
  const pdafcore::AlternativeArea area{1, 11, 0, 8, 0, 8};
  TestGrid g;
  g.Set(6, 4, 100, 300, 2);
  g.Set(7, 4, 120, 900, 2);
  pdafcore::AlternativeState s;
  // Zoom step 5: the centre with the slot of the previous lens position.
  const pdafcore::FocusedWindow z =
      pdafcore::AlternativeWindow(g.Planes(), s, area, {true, false, false, 400, 7}, 300, kSlotIsGoal);
  EXPECT_EQ(z.index, 58);
  EXPECT_EQ(z.slot, 7);
  EXPECT_EQ(z.goal, 100);
  // Contrast AF skips the centre: the ring finds (7, 4).
  EXPECT_EQ(pdafcore::AlternativeWindow(g.Planes(), s, area, {false, true, false, 400, 7}, 300, kSlotIsGoal).index,
            4 * 13 + 7);
}

// The grid window under the face centre, for the phase methods only; the
// scan covers the grid's windows (an index past them would only repeat the
// centre window).
TEST(FaceWindow, WindowUnderTheFaceCentre) {
  AfHost wide(0, 0);
  wide.SetCalibration(200, 800, 800);
  wide.v.wide_pd_validity = 1;
  ASSERT_EQ(AfLib_AfTableLink(wide.func(), wide.ref(), 0), 1);
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  AfLib_AlgorithmInit(0);
  ASSERT_EQ(get_g_af_method(0), AF_METHOD_PHASE);
  EXPECT_EQ(GetMultiRoiNumberOnFace(0), -1);  // no face
  wide.v.face_flag = 1;
  wide.v.face_count = 1;
  const auto face = [&](uint16_t cx, uint16_t cy) {
    wide.v.face[0] = cx - 100, wide.v.face[1] = cy - 100, wide.v.face[2] = cx + 100, wide.v.face[3] = cy + 100;
    UpdateFaceData(0);
    return GetMultiRoiNumberOnFace(0);
  };
  EXPECT_EQ(face(2000, 1500), 58);   // inside (1888, 1344)-(2160, 1664)
  EXPECT_EQ(face(2160, 1500), 59);   // the end x belongs to the next window
  EXPECT_EQ(face(1900, 1300), 45);   // one row up
  EXPECT_EQ(GetMultiRoiNumberOnFace(2), -1);
}

}  // namespace
