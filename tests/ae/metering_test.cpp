/*
 * Feeds synthetic frames to the metering code and checks each result against arithmetic that can
 * be done by hand. A test fills the current entry's planes and histograms, then either goes
 * through the dispatcher, as M().GetDeltaEv does, or calls one step of the algorithm directly. A
 * direct call on patch data needs BuildStats first, and dataPreparation as well where it reads the
 * prepared log planes. Results come back as return values, in the debug block and in the
 * algorithm's own members, all held in library state that persists between calls, so the tests
 * preset values wherever a leftover could pass for a result.
 */
#include <limits>

#include "ae_core/apex.h"
#include "metering_fixture.h"

using namespace QvAe;
using fakehost::AeScene;

namespace {

// Log values carry 256 units per doubling, so a difference of 256 is 1 EV.
int32_t Log(uint32_t v) { return Fix::Log2(v); }

// Flat planes: outer value everywhere, centre value in the middle third.
struct Planes {
  // The entry receives raw pointers into these two vectors, so a Planes object must outlive every
  // call that reads the entry.
  std::vector<uint16_t> grid = std::vector<uint16_t>(64 * 48);
  std::vector<uint32_t> hist = std::vector<uint32_t>(128);
  void Fill(SAeEntry& e, uint16_t outer, uint16_t centre) {
    // The centre covers rows 16..31 and columns 22..41. With patches of 4 columns by 3 rows its
    // border cuts through patches, so some patch means lie between the outer and the centre value.
    for (int r = 0; r < 48; ++r)
      for (int c = 0; c < 64; ++c)
        grid[r * 64 + c] = (r >= 16 && r < 32 && c >= 22 && c < 42) ? centre : outer;
    for (uint32_t& b : hist) b = 0;
    // A bin spans 32 levels, so 1000 falls in bin 31; values must stay below 4096 to fit the 128
    // bins.
    for (uint16_t v : grid) hist[v >> 5] += 100;
    // One buffer serves as luma, red, green and blue, which makes the frame neutral grey while
    // both gains are 256 (1.0). A test that wants another gain must set it after Fill.
    e.lumaGrid = e.redPlane = e.greenPlane = e.bluePlane = grid.data();
    e.redHist = e.greenHist = e.blueHist = hist.data();
    e.wbGainR = e.wbGainB = 256;
  }
};

}  // namespace

TEST_F(MeteringTest, SpotAndCentreDebugSlotsOnUniformAndCentreBright) {
  struct Case {
    const char* name;
    uint16_t outer, centre;
  } cases[] = {{"uniform", 1000, 1000}, {"centre-bright", 400, 1600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Planes p;
    p.Fill(Entry(), c.outer, c.centre);
    BuildStats();
    // The pattern makes the checks for 0 below meaningful: a slot that the metering left alone
    // would read 0x55 bytes.
    std::memset(&Dbg(), 0x55, sizeof(SAeDebugInfo));
    Dbg().awbMode = 0;
    const int16_t spot = A().GetDeltaEvSpot(&Entry(), 2560);
    // The delta is the measured log level minus the target, so it is positive for a frame that is
    // too bright: a centre of 1600 is about 2725, some 165 above 2560.
    EXPECT_EQ(spot, Log(c.centre) - 2560);  // the spot patches lie inside the centre
    EXPECT_EQ(Dbg().versionTag, 0xBCA60812u);
    EXPECT_EQ(Dbg().meteringType, 10);
    EXPECT_EQ(Dbg().measuredLogY, Log(c.centre));
    EXPECT_EQ(Dbg().targetLogY, 2560);
    EXPECT_EQ(Dbg().negPixelHistCorrection, 0);
    EXPECT_EQ(Dbg().spotAverageVideoCleared, 0);
    EXPECT_EQ(Dbg().backlitTerm, 0);
    EXPECT_EQ(Dbg().brightWhite[2], 0);

    uint32_t sum = 0;
    // The shift by 8 further down divides this sum by the 256 patches.
    for (uint16_t y : Stats().y) sum += y;
    const int16_t centre = A().GetDeltaEvCenterCml(&Entry(), 2400, true);
    EXPECT_EQ(Dbg().targetLogY, 2400);
    EXPECT_EQ(centre, Dbg().measuredLogY - 2400);
    EXPECT_EQ(Dbg().meanLinearY, int32_t(sum >> 8));
    EXPECT_EQ(Dbg().measuredLogY, Log(uint32_t(Dbg().newAverageY)));
    EXPECT_EQ(Dbg().backlitTerm, 0);
    // On a flat frame no weighting can move an average, so both passes and the final one must give
    // the frame's own level.
    if (c.outer == c.centre) {
      EXPECT_EQ(Dbg().firstPassLogAverage, Log(1000));
      EXPECT_EQ(Dbg().secondPassLogAverage, Log(1000));
      EXPECT_EQ(Dbg().newAverageY, 1000);
    } else {
      // Centre weighting lifts the measure above the plain mean, below the centre.
      EXPECT_GT(Dbg().newAverageY, int32_t(sum >> 8));
      EXPECT_LT(Dbg().newAverageY, c.centre);
    }
  }
}

TEST_F(MeteringTest, DispatcherMetersByModeWithTheTarget) {
  Planes p;
  p.Fill(Entry(), 600, 600);
  Entry().regionCount = 1;
  Entry().regionRangeX = 639;
  Entry().regionRangeY = 479;
  Entry().regions[0] = {100, 100, 300, 300, 1, {}};
  struct Case {
    int32_t mode;
    int16_t type;   // metering type in the debug block
    int16_t bonus;  // target offset of the mode
  } cases[] = {{1, 10, 25}, {2, 20, 25}, {5, 40, 25}, {0, 0, 0}, {7, 0, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Metering().meteringMode = c.mode;
    // Modes 0 and 7 both report type 0, so without this reset a value left by an earlier case
    // could pass.
    Dbg().meteringType = -1;
    const int16_t d = M().GetDeltaEv(2560);
    EXPECT_EQ(M().m_targetLuminance, 2271 + c.bonus);
    // For mode 1 this is about 2362 - 2296 = 66; mode 0 has no offset and gives about 91.
    EXPECT_EQ(d, Log(600) - M().m_targetLuminance);
    EXPECT_EQ(Dbg().meteringType, c.type);
    EXPECT_EQ(Dbg().meteringMode, c.mode);
    EXPECT_EQ(Entry().bv, 2560);
    // The luminance level the video convergence band reads: 600 / 16.
    EXPECT_EQ(State().m_live.luminanceWord, 37);
  }
  // A mode above 5 meters centre-weighted: the average slots are written.
  EXPECT_EQ(Dbg().newAverageY, 600);
}

TEST_F(MeteringTest, KeepHostBvLeavesTheEntryBv) {
  Planes p;
  p.Fill(Entry(), 600, 600);
  Entry().bv = 1234;
  Metering().switches[1] = 1;
  M().GetDeltaEv(2560);
  EXPECT_EQ(Entry().bv, 1234);
  Metering().switches[1] = 0;
  M().GetDeltaEv(2560);
  EXPECT_EQ(Entry().bv, 2560);
}

TEST_F(MeteringTest, TargetLuminanceCorrections) {
  // The curve holds pairs of Bv and target level. The last case expects the level at 1920, which
  // is its lv less 1280: 2200 + (1920 - 1280) x 200 / 1280 = 2300.
  const int16_t bvCurve[6] = {0, 2000, 1280, 2200, 2560, 2400};
  struct Case {
    const char* name;
    int32_t mode, diagram, wbSwitch, stillCurve;
    int16_t gainR, gainB, lv, ev;
    int16_t expected;
  } cases[] = {
      {"plain centre", 0, 0, 0, 0, 256, 256, 2560, 2560, 2271},
      {"other mode +25", 1, 0, 0, 0, 256, 256, 2560, 2560, 2296},
      {"panorama fade", 2, 37, 0, 0, 256, 256, 2560, 2944, 2271 + 25 + 13},
      {"neutral white balance", 1, 0, 1, 0, 256, 256, 2560, 2560, 2271},
      {"reddish white balance", 1, 0, 1, 0, 512, 256, 2560, 2560,
       int16_t(2271 + 850 - (Fix::Log2(3 * 512 + 256 + 1536) - 2048))},
      {"low-light diagram 48", 0, 48, 0, 0, 256, 256, 2560, 2816, 2271 + 51},
      {"still Bv curve", 0, 0, 0, 1, 256, 256, 1280 + 1920, 2560, 2300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Metering().meteringMode = c.mode;
    Metering().switches[2] = c.wbSwitch;
    Metering().switches[9] = c.stillCurve;
    // The table is present in every case, so switches[9] alone decides whether it is used.
    Metering().tables[0] = {6, {}, bvCurve};
    V().expDiagram = c.diagram;
    SetEv(c.ev);
    // With switches[2] on, a gain term takes the place of the +25. Neutral gains give Log2(2560) -
    // 2048 = 850, which cancels the 850 and leaves 2271; a red gain of 512 gives about 947 and
    // lowers the target by about 97.
    Entry().wbGainR = c.gainR;
    Entry().wbGainB = c.gainB;
    EXPECT_EQ(M().getTargetLuminance(c.lv), c.expected);
  }
}

TEST_F(MeteringTest, StatisticsOfAUniformGreyFrame) {
  Planes p;
  p.Fill(Entry(), 1000, 1000);
  // This has to follow Fill, which sets the gain back to 256.
  Entry().wbGainR = 512;  // doubles red: log R/G = 1 EV, and stretches the red histogram
  BuildStats();
  A().dataPreparation(&Entry(), 2560);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(A().m_logY[i], Log(1000));
    ASSERT_EQ(A().m_logRG[i], 256);
    ASSERT_EQ(A().m_logBG[i], 0);
  }
  // AE converges on this frame: the scene plane is latched, then every patch is stable.
  V().exposure[0].m_factors.converged = 1;
  SetEv(2560);
  A().dataPreparation(&Entry(), 2560);
  A().dataPreparation(&Entry(), 2560);
  EXPECT_EQ(M().m_words.stablePatchCount, 256);
  // Adding the EV to the log level makes the latched value independent of exposure: about 2551 +
  // 2560.
  EXPECT_EQ(A().m_sceneLum[0], Log(1000) + 2560);
  const SPixelPercentiles& r = A().dataPreparationPixelHisto(&Entry());
  // Levels are bin numbers times 256. All pixels share bin 31, so the 10 % and 50 % levels
  // coincide at 7936. The red histogram is the stretched one and is not compared with this bin.
  const int16_t bin = (1000 >> 5) * 256;
  EXPECT_EQ(r.p10[1], bin);
  EXPECT_EQ(r.p50[1], bin);
  EXPECT_EQ(r.p50[2], bin);
  for (int16_t v : r.maxRgb) EXPECT_GT(v, 0);
  EXPECT_EQ(Dbg().rgbLevels[1], bin);
}

TEST_F(MeteringTest, PixelsInBinZeroReadBinOne) {
  Planes p;
  // 10 >> 5 is 0, so the whole histogram sits in bin 0, yet the levels read as bin 1.
  p.Fill(Entry(), 10, 10);
  const SPixelPercentiles& r = A().dataPreparationPixelHisto(&Entry());
  EXPECT_EQ(r.p10[0], 256);
  EXPECT_EQ(r.p50[3], 256);
  EXPECT_EQ(r.maxRgb[11], 256);
}

TEST_F(MeteringTest, HostHistogramCountsBeyond32BitsInTheNormalisation) {
  // 128 bins of 2^32 - 1 sum to nearly 2^39, so a 32-bit total would wrap and spoil the scaling to
  // 8192.
  std::vector<uint32_t> hist(128, std::numeric_limits<uint32_t>::max());
  Entry().redHist = Entry().greenHist = Entry().blueHist = hist.data();
  Entry().wbGainR = Entry().wbGainB = 256;
  const SPixelPercentiles& r = A().dataPreparationPixelHisto(&Entry());
  for (int j = 0; j < 128; ++j) ASSERT_EQ(A().m_histG[j], 64u) << j;  // flat: 8192 / 128
  EXPECT_EQ(r.p50[1], 63 * 256);  // 64 bins hold 4096 > 4095
  // Bin 12 is where the running count passes a tenth of 8192 (819): 12 bins hold 768 and 13 hold
  // 832.
  EXPECT_EQ(r.maxRgb[0], 12 * 256);
}

TEST_F(MeteringTest, NullGridAndHistogramsAreNeverRead) {
  Planes p;
  p.Fill(Entry(), 800, 800);
  BuildStats();
  // The pointers are cleared only after BuildStats, so the patch statistics remain valid and just
  // the per-cell and histogram readers lose their input.
  Entry().lumaGrid = nullptr;
  Entry().greenHist = nullptr;
  Entry().regionCount = 1;
  Entry().regionRangeX = 63;
  Entry().regionRangeY = 47;
  Entry().regions[0] = {4, 4, 20, 20, 10, {}};
  EXPECT_EQ(A().GetDeltaEvManual(&Entry(), 2000), 0);
  // 77 is a marker: the touch measurement must leave the stored value alone when there is no grid.
  A().m_touchStopLogY = 77;
  Entry().touch = {10, 10, 20, 20, 64, 48, 1};
  A().GetTouchAvgLuminanceStopState(&Entry());
  EXPECT_EQ(A().m_touchStopLogY, 77);
  // Metering that needs only the patches still measures.
  EXPECT_EQ(A().GetDeltaEvSpot(&Entry(), 2000), Log(800) - 2000);
  EXPECT_EQ(A().m_darkWindowMin, 2816);
  EXPECT_EQ(A().m_pixelPercentiles.p50[3], 0);
  // Nonzero presets show that the call itself writes the zeros.
  uint32_t avg = 99;
  int32_t w = 256, w2 = 256;
  A().getBrightObjectAverageY(&Entry(), &avg, &w, &w2);
  EXPECT_EQ(avg, 0u);
  EXPECT_EQ(w, 0);
  // Tele at high zoom meters through the bright-object blend without a grid.
  V().sensorNumber = 1;
  Exposure().zoom = 3000;
  Metering().meteringMode = 0;
  // Mode 0 adds no offset to the target, and a blend weight of 0 leaves the plain centre result.
  EXPECT_EQ(M().GetDeltaEv(2560), Log(800) - 2271);
  EXPECT_EQ(V().brightObjCaptureWeight, 0);
}

TEST_F(MeteringTest, CoordinatesAtOrPastTheGridAreNoRegionAndNoTouch) {
  Planes p;
  p.Fill(Entry(), 800, 800);
  // Only the very last cell differs, so the 2 x 2 region proves that it is read: (3 x 800 + 2000)
  // / 4 = 1100. A region reaching one step further is dropped whole, not clipped to the grid.
  p.grid[47 * 64 + 63] = 2000;
  BuildStats();
  Entry().regionRangeX = 63;  // coordinates are grid columns and rows
  Entry().regionRangeY = 47;
  Entry().regionCount = 1;
  struct Region {
    const char* name;
    SManualMeteringRegion r;
    int16_t expected;
  } regions[] = {
      {"last cell", {63, 47, 63, 47, 5, {}}, 0},  // single cell: x0 = x1 and y0 = y1 is skipped
      {"last 2 x 2", {62, 46, 63, 47, 5, {}}, int16_t(Log((800 * 3 + 2000) / 4) - 2000)},
      {"past the last column", {62, 40, 64, 41, 5, {}}, 0},
      {"past the last row", {10, 47, 11, 48, 5, {}}, 0},
      {"far outside", {60000, 60000, 65000, 65000, 5, {}}, 0},
  };
  for (const Region& g : regions) {
    SCOPED_TRACE(g.name);
    Entry().regions[0] = g.r;
    EXPECT_EQ(A().GetDeltaEvManual(&Entry(), 2000), g.expected);
  }
  // Touch coordinates are scaled from 640 x 480 to the 64 x 48 grid: x = 640 becomes column 64 and
  // y = 480 row 48, each one past the end.
  struct Touch {
    const char* name;
    SSubjectInfo t;
    bool measured;
  } touches[] = {
      {"inside", {320, 240, 330, 250, 640, 480, 1}, true},
      {"on the right edge", {640, 240, 640, 250, 640, 480, 1}, false},
      {"below the frame", {320, 480, 330, 490, 640, 480, 1}, false},
      {"far outside", {65535, 65535, 65535, 65535, 640, 480, 1}, false},
  };
  for (const Touch& t : touches) {
    SCOPED_TRACE(t.name);
    // Set again for each touch, because a measured one overwrites it.
    A().m_touchStopLogY = 77;
    Entry().touch = t.t;
    A().GetTouchAvgLuminanceStopState(&Entry());
    EXPECT_EQ(A().m_touchStopLogY, t.measured ? Log(800) : 77);
  }
}

TEST_F(MeteringTest, AiTermByScene) {
  Planes p;
  p.Fill(Entry(), 800, 800);
  BuildStats();
  A().dataPreparation(&Entry(), 2000);
  struct Case {
    int32_t type;
    int16_t expected;
  } cases[] = {{13, 128}, {0, 0}, {-2, 0}, {99, 0}, {5, 0}, {21, 0}};
  for (const Case& c : cases) {
    // A scene number without a term yields 0 but is still reported unchanged in the debug block.
    EXPECT_EQ(A().GetDeltaEvAI(c.type), c.expected) << c.type;
    EXPECT_EQ(Dbg().aiTerm, c.expected);
    EXPECT_EQ(Dbg().aiSceneType, c.type);
  }
  // Scene 13 through the dispatcher: half an EV brighter.
  Entry().aiSceneId = 13;
  Metering().meteringMode = 1;
  // The target is 2271 + 25. The term is subtracted because a lower EV means more exposure.
  EXPECT_EQ(M().GetDeltaEv(2560), Log(800) - 2296 - 128);
}

TEST_F(MeteringTest, GreenFactorByGreenPatchShare) {
  struct Case {
    int green;
    int16_t expected;
  } cases[] = {{17, 256}, {20, 256 + (721 - 103 * 7) / 5}, {30, 256 + (721 - 103 * 11) / 5}, {34, 153}};
  // The factor depends on the whole percentage of green patches, falling from 256 at 7 % to 153 at
  // 12 %. 20 patches are 7 % and keep 256; 30 are 11 %, giving 256 - 412 / 5 = 174; 34 are 13 %,
  // past the end of the ramp.
  for (const Case& c : cases) {
    for (int i = 0; i < 256; ++i) {
      A().m_logRG[i] = i < c.green ? -40 : 0;  // green class: R/G and B/G below 1
      A().m_logBG[i] = i < c.green ? -250 : 0;
    }
    EXPECT_EQ(A().patchAiGreenCorrection(), c.expected) << c.green;
    EXPECT_EQ(A().m_aiClassCount[0], c.green);
    EXPECT_EQ(Dbg().aiClassCounts[0], c.green);
  }
}

TEST_F(MeteringTest, ZoomAndPanoramaTermsStayOffWhereTheyMust) {
  Planes p;
  p.Fill(Entry(), 20, 20);  // dark: many dark patches
  BuildStats();
  A().dataPreparation(&Entry(), 2000);
  SetBv(1024);
  Exposure().zoom = 399;
  EXPECT_EQ(A().GetDeltaEvZoom(), 0);
  Exposure().zoom = 3000;
  int16_t last = 0;
  // The term is filtered over frames, so it gets 30 of them to build up before the check.
  for (int f = 0; f < 30; ++f) last = A().GetDeltaEvZoom();
  EXPECT_GT(last, 0);  // high zoom in a dark scene lifts the exposure
  State().m_eId = CState::kLiveview;
  // A leftover of 300 shows that live view also clears the filter's memory, not just the returned
  // term.
  A().m_temporal.panoramaPrev = 300;
  EXPECT_EQ(A().GetDeltaEvPanoramaMode(&Entry(), 2000), 0);
  EXPECT_EQ(A().m_temporal.panoramaPrev, 0);
}

TEST_F(MeteringTest, VideoOptimizerRisesThroughItsAccumulator) {
  Planes p;
  p.Fill(Entry(), 800, 800);
  BuildStats();
  A().dataPreparation(&Entry(), 2000);
  A().dataPreparationPixelHisto(&Entry());
  V().exposure[0].m_factors.bv = -2000;  // dark: the base value -245 applies
  const int16_t first = A().GetVideoOptimizerDeltaEv();
  // The shift rounds down: -4900 >> 8 is -20, so the first output is -40.
  EXPECT_EQ(first, ((-245 * 20) >> 8) * 2);
  int16_t out = first;
  // The output has to close in on -245 without overshooting it by more than 2.
  for (int f = 0; f < 200; ++f) {
    out = A().GetVideoOptimizerDeltaEv();
    ASSERT_GE(out, -245 - 2);
  }
  EXPECT_NEAR(out, -245, 3);
  EXPECT_EQ(V().videoOptimizerDeltaEv, out);
  EXPECT_EQ(Dbg().videoOptimizerOutput, out);
}

TEST_F(MeteringTest, StopStateLeavesTheEvAndStoresTheStopLuminance) {
  Planes p;
  p.Fill(Entry(), 400, 1600);
  Metering().meteringMode = 1;
  EXPECT_EQ(M().GetDeltaEvStopState(2560), 0);
  EXPECT_EQ(A().m_stopLogY, Log(1600));
  Metering().meteringMode = 2;
  M().GetDeltaEvStopState(2560);
  // Summed after the call because the stop-state metering builds the patch statistics itself; this
  // test does not call BuildStats.
  uint32_t sum = 0;
  for (uint16_t y : Stats().y) sum += y;
  EXPECT_EQ(A().m_stopLogY, Log(sum / 256));
}

TEST_F(MeteringTest, SyncCopiesTheTemporalStateBetweenSensors) {
  CAlgorithm& wide = A();
  wide.m_measuredLogY = 2222;
  wide.m_temporal.zoom = {12, 34};
  wide.m_temporal.videoOptimizer = {-5, -50};
  CAlgorithm& tele =
      CResourceManager::GetInstance()->GetContextInstance(kTele)->m_metering.m_algorithm;
  // The destination comes first and the source second; the checks below read the tele side.
  Algorithm::SyncWideTele(&tele, wide);
  EXPECT_EQ(tele.m_measuredLogY, 2222);
  EXPECT_EQ(tele.m_temporal.zoom.acc, 34);
  EXPECT_EQ(tele.m_temporal.videoOptimizer.prev, -5);
}
