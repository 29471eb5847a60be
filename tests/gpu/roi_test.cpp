// The window table built from the parameter record.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "paf_driver.h"

namespace {

struct Win {
  // Both corners are inclusive, so the width is x1 - x0 + 1.
  int32_t x0, y0, x1, y1;
  bool operator==(const Win&) const = default;
};

class RoiTable : public testing::Test {
 protected:
  void SetUp() override {
    // make_unique value-initialises both records; AllZeroValuesTakeTheDefaults sets nothing of its
    // own and rests on that.
    paf = std::make_unique<sPAFParamInternal>();
    table = std::make_unique<sROI>();
    paf->roi = {sizeof(sROI), table.get(), -1, 0};
  }
  Win Main(int k) const {
    const int32_t* w = table->words + 1 + 4 * k;
    return {w[0], w[1], w[2], w[3]};
  }
  Win Multi(int k) const {
    // Room for 209 windows of four words, words 62 to 897, which is the range that MultiEmpty
    // scans.
    const int32_t* w = table->words + 62 + 4 * k;
    return {w[0], w[1], w[2], w[3]};
  }
  void SetMain(int cx, int cy, int sx, int sy, int ex, int ey) {
    paf->i_mwm_cx = cx;
    paf->i_mwm_cy = cy;
    paf->i_mwm_sx = sx;
    paf->i_mwm_sy = sy;
    paf->i_mwm_ex = ex;
    paf->i_mwm_ey = ey;
  }
  void SetMulti(int on, int sx, int sy, int w, int h, int gx, int gy, int nx, int ny) {
    paf->i_mws_on = on;
    paf->i_mws_sx = sx;
    paf->i_mws_sy = sy;
    paf->i_mws_size_x = w;
    paf->i_mws_size_y = h;
    paf->i_mws_gap_x = gx;
    paf->i_mws_gap_y = gy;
    paf->i_mws_no_x = nx;
    paf->i_mws_no_y = ny;
  }
  bool MultiEmpty() const {
    for (int i = 62; i < 898; ++i)
      if (table->words[i] != 0) return false;
    return true;
  }
  std::unique_ptr<sPAFParamInternal> paf;
  std::unique_ptr<sROI> table;
};

TEST_F(RoiTable, MainGridSplitsAroundTheCentreCell) {
  SetMain(20, 10, 1, 1, 70, 40);
  // The column count of 1 keeps these values from being all zero, the state in which
  // AllZeroValuesTakeTheDefaults expects the multi windows to be switched on.
  SetMulti(0, 0, 0, 0, 0, 0, 0, 1, 0);  // no multi window
  roi_info_update(paf.get());
  // gx 25, gy 15: columns 1-25, 26-45, 46-70; rows 1-15, 16-25, 26-40.
  const std::array<Win, 9> expected = {{{1, 1, 25, 15},  {26, 1, 45, 15},  {46, 1, 70, 15},
                                        {1, 16, 25, 25}, {26, 16, 45, 25}, {46, 16, 70, 25},
                                        {1, 26, 25, 40}, {26, 26, 45, 40}, {46, 26, 70, 40}}};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(Main(k), expected[k]) << "window " << k;
  // Word 0 and the gap between the main and the multi windows stay zero.
  EXPECT_EQ(table->words[0], 0);
  for (int i = 37; i < 62; ++i) EXPECT_EQ(table->words[i], 0);
}

// The windows relative to the ROI start plus that start: plane cells.
TEST_F(RoiTable, WindowsAreInPlaneCoordinatesWhateverTheRoiStart) {
  paf->i_roi_sx = 100;
  paf->i_roi_sy = 30;
  SetMain(40, 20, 202, 70, 261, 99);
  // Steps are size plus gap: the second column starts at 112 + 40 + 2 = 154 and the second row at
  // 35 + 23 + 1 = 59. The ROI start of (100, 30) is not added again.
  SetMulti(1, 112, 35, 40, 23, 2, 1, 2, 2);
  roi_info_update(paf.get());
  EXPECT_EQ(Main(0).x0, 202);
  EXPECT_EQ(Main(0).y0, 70);
  EXPECT_EQ(Main(8).x1, 261);
  EXPECT_EQ(Multi(0), (Win{112, 35, 151, 57}));
  EXPECT_EQ(Multi(1), (Win{154, 35, 193, 57}));
  EXPECT_EQ(Multi(3), (Win{154, 59, 193, 81}));
}

TEST_F(RoiTable, AllZeroValuesTakeTheDefaults) {
  roi_info_update(paf.get());
  EXPECT_EQ(paf->i_mwm_cx, 40);
  EXPECT_EQ(paf->i_mwm_sx, 202);
  EXPECT_EQ(paf->i_mwm_ey, 99);
  EXPECT_EQ(paf->i_mws_on, 1);
  EXPECT_EQ(paf->i_mws_no_x, 11);
  EXPECT_EQ(paf->i_mws_no_y, 7);
  EXPECT_EQ(Multi(0), (Win{12, 5, 51, 27}));
  // Window 76 is the last of 11 * 7, at column 10 and row 6; without gaps it spans columns 412 to
  // 451 and rows 143 to 165.
  EXPECT_EQ(Multi(76), (Win{12 + 10 * 40, 5 + 6 * 23, 12 + 11 * 40 - 1, 5 + 7 * 23 - 1}));
  EXPECT_EQ(Multi(77), (Win{0, 0, 0, 0}));
}

TEST_F(RoiTable, GridsThatAreOffOrDoNotFitWriteNoMultiWindow) {
  struct Case {
    const char* name;
    int on, nx, ny;
  } cases[] = {
      {"off with a column count", 0, 3, 0},
      {"enable 2", 2, 11, 7},
      {"no rows", 1, 11, 0},
      {"more than 209 windows", 1, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh records for each case, so that nothing written by the case before can affect the
    // result.
    SetUp();
    SetMain(20, 10, 1, 1, 70, 40);
    SetMulti(c.on, 0, 0, 4, 4, 0, 0, c.nx, c.ny);
    roi_info_update(paf.get());
    EXPECT_TRUE(MultiEmpty());
    // The switch must keep its value, which shows that the default of 1 did not replace it.
    EXPECT_EQ(paf->i_mws_on, c.on);
  }
}

TEST_F(RoiTable, FullGridFillsTheLastWord) {
  SetMain(20, 10, 1, 1, 70, 40);
  SetMulti(1, 0, 0, 2, 2, 0, 0, 19, 11);  // 209 windows
  roi_info_update(paf.get());
  // Window 208 is column 18, row 10 of the 19 by 11 grid, so it starts at (36, 20); its y1 is word
  // 62 + 4 * 208 + 3 = 897.
  EXPECT_EQ(Multi(208), (Win{36, 20, 37, 21}));
  EXPECT_EQ(table->words[897], 21);
}

}  // namespace
