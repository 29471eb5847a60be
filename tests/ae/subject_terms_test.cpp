// Face, touch, histogram and stretching terms on small hand-computed
// fixtures: the face box on the grid and the two-face blend, the touch floor
// and a new touch point, the histogram term's chain, the colour chart, and
// the stretching term's flash hold.
#include <vector>

#include "metering_fixture.h"

using namespace QvAe;

namespace {

constexpr int16_t kTarget = 2271;
// Grid level 512 is log Y 2304: 33 over the target.
constexpr uint16_t kGrey = 512;

// Built-in wide face and histogram curves.
const int16_t kFaceCurve[] = {-380, -332, 256, 256};
const int16_t kHistogramCurve[] = {160, 79, 288, 42, 352, 0, 512, 0};

class SubjectTerms : public MeteringTest {
 public:
  void SetUp() override {
    MeteringTest::SetUp();
    m_config.algorithm.tables[7] = {4, {}, kFaceCurve};
    m_config.algorithm.tables[9] = {8, {}, kHistogramCurve};
    M().UpdateParameter();
    grid.assign(64 * 48, kGrey);
    Entry() = SAeEntry{};
    Entry().lumaGrid = grid.data();
    Entry().bv = 3072;  // face offset 0
    SetEv(2304);
  }
  // A face box in a 640 x 480 frame.
  static SSubjectInfo Box(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, int32_t valid = 1) {
    return SSubjectInfo{x0, y0, x1, y1, 640, 480, valid};
  }
  void Fill(int c0, int c1, int r0, int r1, uint16_t v) {
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) grid[r * 64 + c] = v;
  }
  std::vector<uint16_t> grid;
};

}  // namespace

TEST_F(SubjectTerms, FaceMeasurementOnTheGrid) {
  // x 0..80, y 0..30: cells 1..7 x 1..2 after shrinking, height share 16
  // (size factor 256, outer clip 2D above the grey): E = 2304 - 2271 = 33.
  const SSubjectInfo f = Box(0, 0, 80, 30);
  EXPECT_EQ(A().dataPreparationFace(&Entry(), &f, kTarget, 0, true), 33);
  EXPECT_EQ(Dbg().brightCellBox[0], 256);
  EXPECT_EQ(Dbg().brightCellBox[2], 7 * 256);
  EXPECT_EQ(Dbg().brightCellBox[3], 2 * 256);
  EXPECT_EQ(State().m_metering.m_words.faceLogY, 2304);
  // The running delta EV counts against it; a compensation of 1.5 EV
  // leaves 179 / 256 of it.
  EXPECT_EQ(A().dataPreparationFace(&Entry(), &f, kTarget, 10, false), 23);
  QvAe::Algorithm::m_psControlProperty->evCompensation = -384;
  EXPECT_EQ(A().dataPreparationFace(&Entry(), &f, kTarget, 0, false), 23);
  QvAe::Algorithm::m_psControlProperty->evCompensation = 0;
  // Height share 8 and below has no size.
  const SSubjectInfo small = Box(0, 0, 80, 15);
  EXPECT_EQ(A().dataPreparationFace(&Entry(), &small, kTarget, 0, false), 0);
}

TEST_F(SubjectTerms, FaceBoxesAtAndPastTheFrameEdgesStayOnTheGrid) {
  // A bright grid edge: a box reaching past the frame is cut at column 63
  // and row 47; a box starting at or past the edge is empty.
  Fill(60, 63, 44, 47, 4095);
  struct Case {
    SSubjectInfo box;
    bool empty;
  } cases[] = {
      {Box(600, 440, 700, 520), false}, {Box(600, 440, 65535, 65535), false},
      {Box(630, 0, 640, 480), true},    {Box(640, 0, 700, 480), true},
      {Box(0, 470, 640, 480), true},    {Box(0, 480, 640, 600), true},
      {{0, 0, 80, 30, 0, 480, 1}, true}, {{0, 0, 80, 30, 640, 0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.x0 << "," << c.box.y0 << " " << c.box.x1 << "," << c.box.y1
                                    << " in " << c.box.frameWidth << "x" << c.box.frameHeight);
    const int16_t e = A().dataPreparationFace(&Entry(), &c.box, kTarget, 0, false);
    if (c.empty) EXPECT_EQ(e, 0);
    else EXPECT_GT(e, 0);
  }
  // No grid: no measurement.
  Entry().lumaGrid = nullptr;
  const SSubjectInfo f = Box(0, 0, 80, 30);
  EXPECT_EQ(A().dataPreparationFace(&Entry(), &f, kTarget, 0, true), 0);
}

TEST_F(SubjectTerms, TwoFacesBlendBySize) {
  // First face 33 over (cells 1..7), the second's cells at 256 (log 2048):
  // 223 under. The blended term before the curve is debug +422.
  Fill(32, 48, 0, 3, 256);
  Metering().faceDetectionMode = 1;
  struct Case {
    uint16_t x1;  // second face from x 320
    int32_t valid2;
    int16_t blended;
  } cases[] = {
      {400, 1, 33},    // equal widths: the larger term
      {488, 1, -223},  // 2.1 times as wide (m = 537): the wider face alone
      {488, 2, 33},    // a second face not valid 1 is not blended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1);
    A().m_temporal = {};
    Entry().face1 = Box(0, 0, 80, 30);
    Entry().face2 = Box(320, 0, c.x1, 30, c.valid2);
    A().GetDeltaEvFace(&Entry(), kTarget, 0);
    EXPECT_EQ(Dbg().hdrSlot422, c.blended);
    EXPECT_EQ(Dbg().faceCount, 2);
    EXPECT_EQ(Dbg().faceValidWord, 256);
  }
}

TEST_F(SubjectTerms, TouchTermFloorFollowsTheFaceTerm) {
  // A black touch window: the curve gives -230; the floor is -281 with no
  // face and F = 0, -128 once the face term darkens by a whole EV, and the
  // width of a wide first face raises it to 307 / 256 of that.
  Fill(0, 63, 0, 47, 0);
  Entry().touch = Box(320, 240, 330, 250);
  struct Case {
    int16_t face;
    SSubjectInfo face1;
    int16_t term;
  } cases[] = {
      {0, {}, -230},
      {-300, {}, -128},
      {-300, Box(0, 0, 320, 240), -154},  // share 128: 307 x -128 >> 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    Entry().face1 = c.face1;
    Dbg().faceDeltaEv = c.face;
    EXPECT_EQ(A().GetDeltaEvTouchAe(&Entry(), kTarget, 0), c.term);
    EXPECT_EQ(Dbg().touchDeltaEv, c.term);
  }
}

TEST_F(SubjectTerms, TouchPointsMoveTheirCellAndRestartTheMotionRing) {
  auto& motion = State().m_rings.motion;
  Entry().touch = Box(320, 240, 330, 250);
  A().GetDeltaEvTouchAe(&Entry(), kTarget, 0);
  EXPECT_EQ(Dbg().touchCell[0], 32);
  EXPECT_EQ(Dbg().touchCell[1], 24);
  // The same cell again: the ring is left alone.
  motion.Fill(5);
  motion.Push(7);
  A().GetDeltaEvTouchAe(&Entry(), kTarget, 0);
  EXPECT_EQ(motion.m_index, 1);
  // One cell to the right: the ring restarts with all items 1.
  State().m_live.convFrameCounter[1] = 9;
  Entry().touch = Box(330, 240, 340, 250);
  A().GetDeltaEvTouchAe(&Entry(), kTarget, 0);
  EXPECT_EQ(Dbg().touchCell[0], 33);
  EXPECT_EQ(motion.m_index, 0);
  for (int16_t v : motion.m_items) ASSERT_EQ(v, 1);
  EXPECT_EQ(State().m_live.convFrameCounter[1], 0);
  // Boxes at and past every edge use the edge cells; zero frame sizes leave
  // everything untouched; valid word 0 clears the slots.
  for (SSubjectInfo t : {Box(639, 479, 640, 480), Box(640, 480, 700, 500), Box(65535, 65535, 65535, 65535),
                         Box(0, 0, 1, 1)}) {
    Entry().touch = t;
    A().GetDeltaEvTouchAe(&Entry(), kTarget, 0);
    EXPECT_GE(Dbg().touchCell[0], 0);
    EXPECT_LE(Dbg().touchCell[0], 63);
    EXPECT_LE(Dbg().touchCell[1], 47);
  }
  Dbg().touchDeltaEv = 99;
  Entry().touch = {320, 240, 330, 250, 0, 480, 1};
  EXPECT_EQ(A().GetDeltaEvTouchAe(&Entry(), kTarget, 0), 0);
  EXPECT_EQ(Dbg().touchDeltaEv, 99);
  Entry().touch = Box(320, 240, 330, 250, 0);
  EXPECT_EQ(A().GetDeltaEvTouchAe(&Entry(), kTarget, 0), 0);
  EXPECT_EQ(Dbg().touchDeltaEv, 0);
  EXPECT_EQ(A().m_touchLogY, 0);
}

TEST_F(SubjectTerms, HistogramTermChain) {
  // Highlights 160 over the target and a neutral frame at EV 2304: l = 256,
  // h = 79 on the curve; no colour, chart or spread reduction: I = 79. The
  // (12, 12) filter's first step: 3 + 3.
  A().m_patchHighPercentile = kTarget + 160;
  EXPECT_EQ(A().GetDeltaEvHistogram(&Entry(), kTarget, 0), -79);
  EXPECT_EQ(Dbg().spotAverageVideoCleared, 79);
  EXPECT_EQ(Dbg().histogramExcess, 160);
  EXPECT_EQ(State().m_metering.m_words.filteredHistogram, 6);
  // A strongly coloured frame (colour term -51) keeps none of it.
  A().m_colourTerm = -51;
  EXPECT_EQ(A().GetDeltaEvHistogram(&Entry(), kTarget, 0), 0);
  // With the AWB-mode word the EV curve is 140 at 2304 and the colour checks
  // are skipped: Q8(140 x 79) = 43.
  Dbg().awbMode = 1;
  EXPECT_EQ(A().GetDeltaEvHistogram(&Entry(), kTarget, 0), -43);
  // The max-min weight 256 keeps 153 / 256: 25.
  A().m_maxMinWeight = 256;
  EXPECT_EQ(A().GetDeltaEvHistogram(&Entry(), kTarget, 0), -25);
}

TEST_F(SubjectTerms, ColourChartValue) {
  // EV 1000, even ring (class-6 deviations 0) and a centre 120 redder: 256
  // while the recorded pixel level stays at 14079; 256 - 640 / 5 at 14720.
  SetEv(1000);
  A().m_centreLogRG = 120;
  A().m_class6LogRG = 0;
  struct Case {
    int16_t level, value;
  } cases[] = {{14079, 256}, {14720, 128}, {15361, 0}};
  for (const Case& c : cases) {
    Dbg().pixelHistLevels[0] = c.level;
    EXPECT_EQ(A().detectColorChartForAwb(), c.value) << c.level;
    EXPECT_EQ(Dbg().colourChart, c.value);
  }
  // Outside the indoor EV bands there is no chart.
  SetEv(1500);
  Dbg().pixelHistLevels[0] = 0;
  EXPECT_EQ(A().detectColorChartForAwb(), 0);
}

TEST_F(SubjectTerms, StretchingIsRestoredToItsPreFlashValueWhenTheFlashEnds) {
  // 98 % level in bin 30: a = 1736 - 1256 = 480, b = -76 on the plateau,
  // every other factor 256: S = -76 each frame.
  A().m_pixelPercentiles.maxRgb[10] = 30 * 256;
  V().flashState = kFlashIdle;
  int16_t idle = 0;
  for (int f = 0; f < 3; ++f) idle = A().HistogramStretchingPass(&Entry());
  EXPECT_EQ(idle, -14);  // -8, -11, -14
  EXPECT_EQ(Dbg().stretchingOutput, idle);
  // A flash sequence: the flash frames see no stretching and pull the
  // filter back towards 0.
  A().m_pixelPercentiles.maxRgb[10] = 127 * 256;
  for (int32_t state : {1, 2, 3, 4, 3}) {
    V().flashState = state;
    EXPECT_GT(A().HistogramStretchingPass(&Entry()), idle) << state;
  }
  // Back to idle: the pair saved on the last idle frame is restored.
  V().flashState = kFlashIdle;
  EXPECT_EQ(A().HistogramStretchingPass(&Entry()), idle);
  // Flash states 1 and 2 alone do not arm the hold.
  V().flashState = 1;
  A().HistogramStretchingPass(&Entry());
  V().flashState = kFlashIdle;
  EXPECT_NE(A().HistogramStretchingPass(&Entry()), idle);
}

TEST_F(SubjectTerms, StretchingWithTheAwbModeWordIsZero) {
  A().m_pixelPercentiles.maxRgb[10] = 30 * 256;
  Dbg().awbMode = 1;
  for (int f = 0; f < 5; ++f) EXPECT_EQ(A().HistogramStretchingPass(&Entry()), 0);
  EXPECT_EQ(A().m_temporal.subject.stretchingNeutral.prev, 0);
}

TEST_F(SubjectTerms, SkyTermCountsBluePatchesNearTheReference) {
  // Patches at log Y 2500 and a sky colour (log R/G -64, log B/G 64: cell
  // (-1, 2)); the reference 2271 weighs them 229 > 0.
  auto patches = [&](int sky) {
    for (int i = 0; i < 256; ++i) {
      A().m_logY[i] = 2500;
      A().m_logRG[i] = i < sky ? -64 : 0;
      A().m_logBG[i] = i < sky ? 64 : 0;
    }
  };
  struct Case {
    int sky;
    int32_t ev;
    int16_t share, term;
  } cases[] = {
      {256, 3200, 100, -128},  // the whole frame is sky, EV past 3072
      {192, 3200, 75, -102},
      {192, 2944, 75, -51},    // k = 128
      {192, 2816, 75, 0},      // not above 2816
      {64, 3200, 25, 0},       // under 30 %
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sky);
    patches(c.sky);
    SetEv(c.ev);
    EXPECT_EQ(A().patchAiSkyCorrection(kTarget), c.term);
    EXPECT_EQ(Dbg().skyShare, c.share);
  }
  // Far from the reference nothing counts; a darkening face switches it off.
  patches(256);
  SetEv(3200);
  EXPECT_EQ(A().patchAiSkyCorrection(kTarget + 1000), 0);
  EXPECT_EQ(Dbg().skyShare, 0);
  Dbg().faceDeltaEv = -100;
  EXPECT_EQ(A().patchAiSkyCorrection(kTarget), 0);
}
