// Front stop-state luminances and real-time-HDR terms over a library started
// in-process: the stop-state averages by mode, the touch kernels of the
// 32 x 32 view, the long-exposure dark-share delta, the face term and its
// width weight, and the short-exposure histogram delta.
#include <gtest/gtest.h>

#include <vector>

#include "ae_core/curve.h"
#include "ae_framework.h"
#include "metering_fixture.h"
#include "qvae_api.h"

namespace {

using namespace QvAe;

class FrontMeteringIII : public FrontMeteringFixture {
 protected:
  void SetUp() override {
    FrontMeteringFixture::SetUp();
    if (HasFatalFailure()) return;
    grid.assign(64 * 48, 1024);
    entry->lumaGrid = grid.data();
    entry->face1 = entry->face2 = entry->touch = SSubjectInfo{};
  }

  // The five real-time-HDR histograms, all pointing at `luma` except the
  // short green one.
  void SetHistograms() {
    entry->rtHdrShortLumaHist = luma;
    entry->rtHdrLongLumaHist = luma;
    entry->rtHdrShortRedHist = luma;
    entry->rtHdrShortGreenHist = green;
    entry->rtHdrShortBlueHist = luma;
  }
  // Ring map (patch table 2) and class map (patch table 3) of the test.
  void SetMaps(int16_t ring, int16_t cls) {
    ringMap.assign(256, ring);
    classMap.assign(256, cls);
    scene->meteringPatch[1] = SS16Table{256, {}, ringMap.data()};
    scene->meteringPatch[2] = SS16Table{256, {}, classMap.data()};
  }

  std::vector<uint16_t> grid;
  std::vector<int16_t> ringMap, classMap;
  uint32_t luma[128] = {};
  uint32_t green[128] = {};
};

int16_t LogY(int32_t y) { return static_cast<int16_t>(Curve::LogY(y)); }

// The spot average divides the spot sum by 12 whatever the cells hold; the
// ring-weighted average caps cells above 3070; average and video weigh as
// their modes say.
TEST_F(FrontMeteringIII, StopStateAverageByMode) {
  constexpr int kCentre[] = {119, 120, 135, 136};
  constexpr int kCorners[] = {102, 105, 150, 153};
  struct Case {
    const char* name;
    bool weighted;
    int32_t mode;
    uint16_t rest, centre, corners;
    int16_t ring;  // ring of every cell
    int32_t mean;  // expected linear mean (0: log 0)
  };
  const Case cases[] = {
      {"spot, uniform", false, 1, 1200, 1200, 1200, 0, 1200},
      {"spot, centre only", false, 1, 0, 1200, 0, 0, 800},      // 2 x 4 x 1200 / 12
      {"spot, corners only", false, 1, 4000, 0, 1200, 0, 400},  // the rest never counts
      {"spot, dark", false, 1, 0, 0, 0, 0, 0},
      {"average", false, 2, 100, 1380, 100, 0, 120},  // (252 x 100 + 4 x 1380) / 256
      {"weighted, clipped cells capped", true, 0, 3500, 3500, 3500, 0, 3070},
      {"weighted, border ring weighs 0", true, 0, 500, 500, 500, 9, 0},
      {"video, border ring weighs 2", false, 4, 500, 500, 500, 9, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMaps(c.ring, 0);
    for (uint16_t& y : stats->y) y = c.rest;
    for (int i : kCentre) stats->y[i] = c.centre;
    for (int i : kCorners) stats->y[i] = c.corners;
    a->stopAverageLogY = 77;
    a->GetAvgLuminanceStopState(entry, c.weighted, c.mode);
    EXPECT_EQ(a->stopAverageLogY, c.mean <= 1 ? 0 : LogY(c.mean));
  }
}

// Modes 0 and 3 weigh each cell by the class-weight table at its class.
TEST_F(FrontMeteringIII, StopStateCentreWeightedUsesTheClassWeights) {
  std::vector<int16_t> weights = {3, 1};
  scene->algorithm.tables[13].count = 2;
  scene->algorithm.tables[14].data = weights.data();
  SetMaps(0, 1);
  for (int i = 0; i < 128; ++i) classMap[i] = 0;  // upper half class 0 (weight 3), lower class 1
  for (int i = 0; i < 256; ++i) stats->y[i] = i < 128 ? 1000 : 200;
  for (int32_t mode : {0, 3, 7}) {
    SCOPED_TRACE(mode);
    a->GetAvgLuminanceStopState(entry, false, mode);
    EXPECT_EQ(a->stopAverageLogY, LogY((3 * 1000 + 200) / 4));
  }
  // Classes the table does not cover weigh 0: nothing left gives log 0.
  SetMaps(0, 5);
  a->GetAvgLuminanceStopState(entry, false, 0);
  EXPECT_EQ(a->stopAverageLogY, 0);
}

// The touch point on the 32 x 32 view (row stride 32): the 5 x 5 kernel
// (9/3/1, sum 49) inside 2..29, the 3 x 3 kernel (9/3, sum 33) inside 1..30,
// the single cell on the border; past the view or without a frame size
// nothing changes.
TEST_F(FrontMeteringIII, TouchKernelsByDistanceToTheBorder) {
  mp->switches[6] = 1;
  struct Case {
    int32_t c, r;
    int32_t mean;  // 64 around, 64 + 490 at the point
  };
  const Case cases[] = {
      {2, 2, 64 + 9 * 490 / 49},   {29, 29, 64 + 9 * 490 / 49}, {16, 2, 64 + 9 * 490 / 49},
      {1, 1, 64 + 9 * 490 / 33},   {30, 30, 64 + 9 * 490 / 33}, {1, 15, 64 + 9 * 490 / 33},
      {30, 2, 64 + 9 * 490 / 33},  {0, 0, 554},                 {31, 31, 554},
      {0, 20, 554},                {31, 1, 554},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c << "," << c.r);
    grid.assign(64 * 48, 64);
    grid[c.r * 32 + c.c] = 64 + 490;
    entry->touch = SSubjectInfo{static_cast<uint16_t>(c.c), static_cast<uint16_t>(c.r), 0, 0, 32, 32, 1};
    a->GetTouchAvgLuminanceStopState(entry);
    EXPECT_EQ(a->stopTouchLogY, LogY(c.mean));
  }
  // The outer ring of the 5 x 5 kernel weighs 1.
  grid.assign(64 * 48, 0);
  grid[(10 + 2) * 32 + 10 - 2] = 49 * 100;
  entry->touch = SSubjectInfo{10, 10, 0, 0, 32, 32, 1};
  a->GetTouchAvgLuminanceStopState(entry);
  EXPECT_EQ(a->stopTouchLogY, LogY(100));
  // A zero single cell gives 0.
  entry->touch = SSubjectInfo{0, 0, 0, 0, 32, 32, 1};
  a->GetTouchAvgLuminanceStopState(entry);
  EXPECT_EQ(a->stopTouchLogY, 0);

  grid.assign(64 * 48, 1000);
  const SSubjectInfo keep[] = {
      {32, 5, 0, 0, 32, 32, 1},      // at the right edge
      {5, 40, 0, 0, 32, 32, 1},      // past the bottom edge
      {65535, 65535, 0, 0, 1, 1, 1}, // far past a one-pixel frame
      {5, 5, 0, 0, 0, 32, 1},        // no frame width
      {5, 5, 0, 0, 32, 0, 1},        // no frame height
      {5, 5, 0, 0, 32, 32, 0},       // not valid
  };
  for (const SSubjectInfo& t : keep) {
    a->stopTouchLogY = 123;
    entry->touch = t;
    a->GetTouchAvgLuminanceStopState(entry);
    EXPECT_EQ(a->stopTouchLogY, 123) << t.x0 << "," << t.y0 << " in " << t.frameWidth << "x" << t.frameHeight;
  }
}

// The dark-share long delta: h, the base E, the gains A and B, then the
// smoothing pair (17/256 integral, 15/256 proportional).
TEST_F(FrontMeteringIII, LongDeltaFromTheDarkShare) {
  struct Case {
    const char* name;
    uint16_t dark;       // level of the dark cells (1024 = 2560 log)
    int32_t darkCells;   // cells at that level, the rest at the target
    int16_t target;
    int16_t share;       // debug 622
    int16_t first, second;
  };
  const Case cases[] = {
      // 2 EV under: h 100, E -716, A 256, B 199, x -557; -37 - 33.
      {"2 EV under", 1024, 3072, 3072, 100, -70, -99},
      // Black: h = g = f = 100, E -716, A 345, B 256, x -965.
      {"black", 0, 3072, 2048, 100, -122, -171},
      // Half the cells 2 EV under: h 50, E -576, x -448.
      {"half 2 EV under", 1024, 1536, 3072, 50, -57, -79},
      {"at the target", 1024, 0, 2560, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a->rtHdrLongOutput = a->rtHdrLongIntegral = 0;
    grid.assign(64 * 48, static_cast<uint16_t>(Curve::LinearY(c.target)));
    for (int i = 0; i < c.darkCells; ++i) grid[i] = c.dark;
    EXPECT_EQ(a->GetDelatEvRtHdrPatchLongDeltaEv(entry, c.target), c.first);
    EXPECT_EQ(debug->rtHdrDarkShare, c.share);
    EXPECT_EQ(a->GetDelatEvRtHdrPatchLongDeltaEv(entry, c.target), c.second);
  }
  // Without a grid: 0, the pair and debug 622 as they were.
  entry->lumaGrid = nullptr;
  EXPECT_EQ(a->GetDelatEvRtHdrPatchLongDeltaEv(entry, 3072), 0);
  EXPECT_EQ(a->rtHdrLongOutput, 0);
  EXPECT_EQ(debug->rtHdrDarkShare, 0);
}

// Without faces the correction is -51 scaled by the weight of the face delta
// EV (debug 50); the smoothed term moves toward it frame by frame.
TEST_F(FrontMeteringIII, NoFaceTermMovesTowardTheCorrection) {
  struct Case {
    int16_t faceDeltaEv;
    int16_t offset;
    int16_t first;
    int32_t goal;
  };
  const Case cases[] = {
      {-154, 0, -16, -51},   // full weight: -51 x 256
      {-300, 229, -16, -51}, // F - b = -229 is still the top of the curve
      {-127, 0, -9, -26},    // weight 126: (126 x -51) >> 8
      {-101, 0, 0, 0},       // no weight
      {-154, 300, -21, -66}, // F - b = -300: between -448 (-76) and -281 (-64)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.faceDeltaEv << " b " << c.offset);
    a->rtHdrFaceOutput = a->rtHdrFaceIntegral = 0;
    debug->faceDeltaEv = c.faceDeltaEv;
    EXPECT_EQ(a->GetDelatEvRtHdrFaceAe(entry, 2048, c.offset), c.first);
    int16_t prev = c.first, out = c.first;
    for (int i = 0; i < 200; ++i) {
      out = a->GetDelatEvRtHdrFaceAe(entry, 2048, c.offset);
      if (i < 3) {
        EXPECT_LE(std::abs(out - c.goal), std::abs(prev - c.goal));
      }
      prev = out;
    }
    EXPECT_NEAR(out, c.goal, 1);
    EXPECT_EQ(debug->rtHdrFaceCombined, 0);
    EXPECT_EQ(debug->rtHdrFaceTerm, out);
  }
}

// Width ratio o = face width x 256 / frame width: 0 up to 8, the curve
// (12, 0), (20, 256) between, the whole log difference above 20.
TEST_F(FrontMeteringIII, FaceWidthRatioWeight) {
  mp->targetLevel = 8192;  // no cap on the uniform 1024 grid
  struct Case {
    uint16_t width;
    int16_t result;  // l = 2560 - 2048 = 512
  };
  for (const Case& c : {Case{7, 0}, Case{8, 0}, Case{12, 0}, Case{16, 256}, Case{20, 512}, Case{21, 512}}) {
    SCOPED_TRACE(c.width);
    const SSubjectInfo face{0, 0, c.width, 24, 256, 48, 1};
    EXPECT_EQ(a->getRtHdrFaceLuminance(entry, &face, 2048), c.result);
    EXPECT_EQ(debug->rtHdrFaceWidthRatio, c.width);
    EXPECT_EQ(debug->rtHdrFaceLogY, 2560);
  }
}

// A 5 x 5-cell box: the edge cells capped at L / 6 (edge rows x 2 inside),
// the one core cell x 12, the other inner cells x 10 capped at 2 L.
TEST_F(FrontMeteringIII, FaceLuminanceWeightsTheBoxRings) {
  mp->targetLevel = 1200;
  grid.assign(64 * 48, 1024);
  grid[12 * 64 + 12] = 3000;  // the core cell, uncapped
  grid[11 * 64 + 11] = 3000;  // an inner cell, capped at 2400
  const SSubjectInfo face{10, 10, 15, 15, 64, 48, 1};  // rows and columns 10..14
  a->getRtHdrFaceLuminance(entry, &face, 0);
  const int32_t sum = 4 * 200 + 6 * 2 * 200 + 6 * 200 + 7 * 10 * 1024 + 10 * 2400 + 12 * 3000;
  EXPECT_EQ(debug->rtHdrFaceLogY, LogY(sum / 114));
}

// Boxes at and past every edge and frames of zero and one pixel read only
// grid cells (the sanitizer build checks the reads).
TEST_F(FrontMeteringIII, FaceBoxesPastTheGridStayInside) {
  mp->targetLevel = 8192;  // no caps: every box meters the target exactly
  std::vector<uint16_t> exact(64 * 48, 1024);
  entry->lumaGrid = exact.data();
  const SSubjectInfo boxes[] = {
      {0, 0, 64, 48, 64, 48, 1},        {60, 40, 200, 300, 64, 48, 1}, {0, 0, 65535, 65535, 64, 48, 1},
      {0, 0, 65535, 65535, 1, 1, 1},    {0, 0, 1, 1, 1, 1, 1},         {30, 30, 10, 10, 64, 48, 1},
      {0, 0, 10, 10, 0, 48, 1},         {0, 0, 10, 10, 64, 0, 1},
  };
  for (const SSubjectInfo& f : boxes) {
    const int16_t l = a->getRtHdrFaceLuminance(entry, &f, 2560);
    EXPECT_EQ(l, 0) << f.x0 << "," << f.y0 << "," << f.x1 << "," << f.y1;
  }
  // An empty box (last before first) gives 0 and log 0.
  const SSubjectInfo empty{30, 30, 10, 10, 64, 48, 1};
  EXPECT_EQ(a->getRtHdrFaceLuminance(entry, &empty, 0), 0);
  EXPECT_EQ(debug->rtHdrFaceLogY, 0);
  // No grid: nothing metered.
  entry->lumaGrid = nullptr;
  const SSubjectInfo whole{0, 0, 64, 48, 64, 48, 1};
  EXPECT_EQ(a->getRtHdrFaceLuminance(entry, &whole, 0), 0);
}

// Short delta from the 98 % level t of the log histogram against the short
// target level f(m): all the short histogram in linear bin 64 gives t 1526
// (log bin 109), in bin 32 gives 1274 (log bin 91).
TEST_F(FrontMeteringIII, ShortDeltaFromTheHistogramLevel) {
  luma[64] = 5000;
  green[32] = 5000;
  SetHistograms();
  debug->faceDeltaEv = 0;  // no face weight: the face term stays 0
  struct Case {
    const char* name;
    int32_t rtHdrThisFrame;
    int16_t olderShortEv;  // set A's short-target ring at its write index
    int16_t touch;         // debug 52 with touch AE on (0: off)
    int16_t result;
    int16_t topCode, targetCode;
    int32_t p10, p20;
  };
  const Case cases[] = {
      // u = 1526 - 1610 = -84, c = 122: (-84 x 122) >> 8.
      {"luma histogram", 0, 0, 0, -41, 62, 78, 64, 65},
      // f(1300) = 1624: u = -98, c = 118.
      {"older short EV", 0, 1300, 0, -46, 62, 81, 64, 65},
      // The green histogram in a real-time-HDR frame: u = -336, c = 76.
      {"green histogram", 1, 0, 0, -100, 31, 78, 32, 33},
      {"touch delta added", 0, 0, 30, -11, 62, 78, 64, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mp->rtHdrThisFrame = c.rtHdrThisFrame;
    mp->switches[6] = c.touch != 0;
    debug->hdrHoldWord = c.touch;
    auto& ring = st->m_main.rtHdr[1];
    ring.m_items[ring.m_index] = c.olderShortEv;
    a->rtHdrFaceOutput = a->rtHdrFaceIntegral = 0;
    EXPECT_EQ(a->GetDelatEvRtHdrShortHistogram(entry, 2048, false, false), c.result);
    EXPECT_EQ(debug->versionTag, CAlgorithm::kVersionTag);
    EXPECT_EQ(debug->rtHdrShortDeltaEv, -c.result);
    EXPECT_EQ(debug->rtHdrShortTopCode, c.topCode);
    EXPECT_EQ(debug->rtHdrShortTargetCode, c.targetCode);
    EXPECT_EQ(debug->rtHdrShortHistMark, 124);
    EXPECT_EQ(debug->rtHdrShortP10, c.p10);
    EXPECT_EQ(debug->rtHdrShortP20, c.p20);
  }
}

// Any one of the five histograms missing: 0, nothing prepared, 188 unset.
TEST_F(FrontMeteringIII, ShortDeltaNeedsAllFiveHistograms) {
  luma[64] = 5000;
  green[64] = 5000;
  using Clear = void (*)(SAeEntry&);
  const Clear clears[] = {
      [](SAeEntry& e) { e.rtHdrShortLumaHist = nullptr; }, [](SAeEntry& e) { e.rtHdrLongLumaHist = nullptr; },
      [](SAeEntry& e) { e.rtHdrShortRedHist = nullptr; },  [](SAeEntry& e) { e.rtHdrShortGreenHist = nullptr; },
      [](SAeEntry& e) { e.rtHdrShortBlueHist = nullptr; }};
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    SetHistograms();
    clears[k](*entry);
    debug->rtHdrShortHistMark = 0;
    a->rtHdrHistogram[5] = 99;
    EXPECT_EQ(a->GetDelatEvRtHdrShortHistogram(entry, 2048, false, false), 0);
    EXPECT_EQ(debug->rtHdrShortHistMark, 0);
    EXPECT_EQ(a->rtHdrHistogram[5], 99u);
  }
}

}  // namespace
