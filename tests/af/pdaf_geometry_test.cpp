// Multi-window geometry of the rear cameras: window rectangles, the window
// under a point, the window covering a box and the region classes.
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <memory>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"
#include "pdaf_intake.h"

using fakehost::AfHost;

namespace {

std::unique_ptr<AfHost> Linked(int cam, uint32_t w, uint32_t h, uint32_t platform = 0) {
  auto host = std::make_unique<AfHost>(cam, platform);
  host->v.crop_width = w;
  host->v.crop_height = h;
  EXPECT_EQ(AfLib_AfTableLink(host->func(), host->ref(), cam), 1);
  return host;
}

struct RectCase {
  int cam;
  uint32_t crop_w, crop_h;
  int index, ok;
  uint16_t x, y, x_end, y_end;
};

// Wide pitch 272 x 320 (4:3) or 272 x 304 (16:9) from (256, 64); tele
// 7680 x 4320 pitch 1600 x 392 from (28, 25), whose columns 4 and up end past
// the crop. A rejected rectangle is the 480 x 480 box around the crop centre.
TEST(PhaseRoiCoordinates, GridWindowsCentreAndFallback) {
  const RectCase cases[] = {
      {0, 4032, 3024, 0, 1, 256, 64, 528, 384},        {0, 4032, 3024, 116, 1, 3520, 2624, 3792, 2944},
      {0, 4032, 3024, 118, 1, 1888, 1344, 2160, 1664}, {0, 4032, 3024, 117, 1, 1888, 1344, 2160, 1664},
      {0, 4032, 3024, -1, 1, 1888, 1344, 2160, 1664},  {0, 4032, 2268, 116, -1, 1776, 894, 2256, 1374},
      {0, 4032, 2268, 13, 1, 256, 368, 528, 672},      {1, 7680, 4320, 3, 1, 4828, 25, 6428, 417},
      {1, 7680, 4320, 4, -1, 3600, 1920, 4080, 2400},  {1, 4624, 3468, 44, 1, 3849, 2593, 4329, 3233},
      {1, 4000, 3000, 22, 1, 1456, 980, 1808, 1468},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "cam " << c.cam << " crop " << c.crop_w << "x" << c.crop_h << " index "
                                    << c.index);
    auto host = Linked(c.cam, c.crop_w, c.crop_h);
    _AfRoiCoordinatesData r{};
    EXPECT_EQ(GetPhaseRoiCoordinatesWithIndex(c.cam, c.index, &r, 0), c.ok);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.x_end, c.x_end);
    EXPECT_EQ(r.y_end, c.y_end);
  }
  _AfRoiCoordinatesData r{};
  EXPECT_EQ(GetPhaseRoiCoordinatesWithIndex(2, 0, &r, 0), -1);
}

// A point on a window's end x belongs to the next window; a search that
// meets a rejected rectangle ends with -1.
TEST(PhaseRoiCoordinates, WindowOfPoint) {
  auto wide = Linked(0, 4032, 3024);
  EXPECT_EQ(GetMultiRoiNumberOfPoint(0, 527, 100), 0);
  EXPECT_EQ(GetMultiRoiNumberOfPoint(0, 528, 100), 1);
  EXPECT_EQ(GetMultiRoiNumberOfPoint(0, 2000, 1500), 58);
  EXPECT_EQ(GetMultiRoiNumberOfPoint(0, 3791, 2943), 116);
  EXPECT_EQ(GetMultiRoiNumberOfPoint(0, 0, 0), -1);
  EXPECT_EQ(GetMultiRoiNumberOfPoint(0, 255, 100), -1);
  EXPECT_EQ(GetMultiRoiNumberOfPoint(2, 300, 100), -1);
  wide.reset();
  auto tele = Linked(1, 7680, 4320);
  EXPECT_EQ(GetMultiRoiNumberOfPoint(1, 100, 30), 0);
  EXPECT_EQ(GetMultiRoiNumberOfPoint(1, 6500, 30), -1);
}

struct BoxCase {
  int cam;
  uint32_t crop_w, crop_h;
  int32_t cx, cy, w, h;
  int32_t valid, index, coverage;
};

// Coverage = (overlap x 100 / x pitch) x (overlap y 100 / y pitch) / 100.
// Wide 4:3, box 136 x 160 at (1900, 1400): window 58 spans x 1888..2159 and
// y 1344..1663, overlaps 81 and 137 -> 29 x 42 / 100 = 12. On 16:9 the row
// (4, from pitch 304) moves down by one to index 71 and the overlap of row 4
// (1280..1583) is 161 -> 29 x 52 / 100 = 15. A centre right of the grid maps
// to column 12 (x 3520..3791), which the box 3728..4272 covers by 64 -> 23.
TEST(PdafMultiWindowIndex, WindowAndCoverage) {
  const BoxCase cases[] = {
      {0, 4032, 3024, 1900, 1400, 136, 160, 1, 58, 12},  {0, 4032, 2268, 1900, 1400, 136, 160, 1, 71, 15},
      {0, 4032, 3024, 100, 1400, 0, 0, 1, 52, 0},        {0, 4032, 3024, 4000, 1400, 544, 640, 1, 64, 23},
      {0, 4032, 3024, 4032, 1400, 10, 10, 0, 58, 100},   {0, 4032, 3024, 1900, 3024, 10, 10, 0, 58, 100},
      {1, 4000, 3000, 3000, 3000, 0, 0, 1, 44, 0},       {1, 4000, 3000, 100, 3264, 0, 0, 0, 22, 100},
      {1, 7680, 4320, 1000, 2500, 1600, 1568, 1, 28, 100},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "cam " << c.cam << " centre " << c.cx << "," << c.cy);
    auto host = Linked(c.cam, c.crop_w, c.crop_h);
    const _PdafMultiWindowMatch m = GetPdafMultiWindowIndex(c.cam, c.cx, c.cy, c.w, c.h);
    EXPECT_EQ(m.valid, c.valid);
    EXPECT_EQ(m.index, c.index);
    EXPECT_EQ(m.coverage, c.coverage);
  }
  const _PdafMultiWindowMatch none = GetPdafMultiWindowIndex(2, 100, 100, 10, 10);
  EXPECT_EQ(none.valid + none.index + none.coverage, 0);
}

// The 16:9 tele grid starts one row down: its last row moves past the grid,
// which is logged and answers the grid centre.
TEST(PdafMultiWindowIndex, RowPastTheGridIsAnError) {
  auto host = Linked(1, 3264, 1836);
  qvlog::StartCapture();
  const _PdafMultiWindowMatch m = GetPdafMultiWindowIndex(1, 100, 3000, 10, 10);
  EXPECT_EQ(m.valid, 0);
  EXPECT_EQ(m.index, 22);
  EXPECT_EQ(m.coverage, 100);
  bool logged = false;
  for (const qvlog::Line& l : qvlog::Lines())
    logged |= l.text.find("[cam_id_1] Multi window index Error!! multi_win_index = 45") != std::string::npos;
  qvlog::StopCapture();
  EXPECT_TRUE(logged);
}

TEST(PhaseRoiRegion, RingsAroundTheCentre) {
  const int cases[][2] = {{118, 0}, {374, 0}, {58, 1}, {44, 1}, {72, 1}, {30, 2}, {86, 2}, {43, 2},
                          {15, 3}, {101, 3}, {14, 4}, {0, 4}, {116, 4}, {117, 4}, {119, 4}, {255, 4}};
  for (const auto& c : cases) EXPECT_EQ(GetPhaseRoiRegion(0, c[0]), c[1]) << c[0];
}

}  // namespace
