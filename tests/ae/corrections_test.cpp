// Patch corrections, pixel-histogram corrections and backlit detection on
// small hand-computed fixtures, and the direction in which each of the fake
// host's scenes moves the centre metering.
#include "ae_core/apex.h"
#include "metering_fixture.h"

using namespace QvAe;
using fakehost::AeScene;

namespace {

constexpr int16_t kTarget = 2271;

class Corrections : public MeteringTest {
 public:
  // Patch planes: Y = R = G = B per patch (a neutral frame).
  static void Patches(uint16_t (*y)(int row, int col)) {
    for (int i = 0; i < 256; ++i) {
      const uint16_t v = y(i / 16, i % 16);
      Stats().y[i] = Stats().r[i] = Stats().g[i] = Stats().b[i] = v;
    }
  }
  static void Prepare() {
    Entry().wbGainR = Entry().wbGainB = 256;
    A().dataPreparation(&Entry(), kTarget);
  }
  // The delta EV of the centre metering with and without the corrections
  // of one frame of scene s exposed at ev, each from settled filters.
  static void CentreWithAndWithout(AeScene& s, int32_t ev, int16_t* with, int16_t* without) {
    Frame(s, ev);
    BuildStats();
    A().m_temporal = {};
    *without = A().GetDeltaEvCenterCml(&Entry(), kTarget, false);
    A().m_temporal = {};
    *with = A().GetDeltaEvCenterCml(&Entry(), kTarget, true);
  }
};

}  // namespace

TEST_F(Corrections, BrightnessTermOfDarkPatchesBesideBrightOnes) {
  // Half the patches at 4000 (log 3063), half at 100 (log 1701): the dark
  // half meets Bv 1280 + (1701 - 2271) = 710 on the still curve: -89 + 198 x
  // 38 / 256 = -60 each, sum -7680, m = -30; the spread 3063 - 2382 = 681
  // gives weight 256: raw -30; filter (20, 20): -3 - 3 = -6.
  Patches([](int, int col) -> uint16_t { return col < 8 ? 4000 : 100; });
  SetEv(2560);
  Prepare();
  const int16_t t = A().patchBrightnessCorrection(1280, kTarget);
  EXPECT_EQ(Dbg().patchTerms[0], -30);
  EXPECT_EQ(t, -6);
  EXPECT_EQ(Dbg().patchTerms[1], -6);
  EXPECT_EQ(Dbg().patchTerms[2], 3063);
  EXPECT_EQ(Dbg().patchTerms[3], 2382);
  EXPECT_EQ(Dbg().patchTerms[4], 3063);
  EXPECT_EQ(Dbg().patchTerms[6], 128);  // all dark patches lie over 1 EV below target
  // A frame whose mean equals its unsaturated maximum has no raw term; the
  // filter still blends towards 0: d = 6, acc = -24: -2 + 0.
  Patches([](int, int) -> uint16_t { return 100; });
  Prepare();
  EXPECT_EQ(A().patchBrightnessCorrection(1280, kTarget), -2);
  EXPECT_EQ(Dbg().patchTerms[0], 0);
}

TEST_F(Corrections, ColourTermFromTheTuningClassesWithItsFloor) {
  std::vector<int16_t> table(512, 0);
  auto setClass = [&](int8_t c) {
    // Neutral patches fall in cell (0, 0): byte (0 + 15) x 32 + (0 + 15).
    reinterpret_cast<int8_t*>(table.data())[15 * 32 + 15] = c;
  };
  SAlgorithmConfig& cfg = CSceneKeeper::GetInstance()->m_psArea[kCurrent]->algorithm;
  Patches([](int, int) -> uint16_t { return 467; });  // log 2271, on target
  SetEv(1792);  // no reddish-scene part below EV 2048
  Prepare();
  struct Case {
    const char* name;
    int8_t cls;
    uint16_t count;
    int16_t colour, result;
  } cases[] = {
      // 256 patches x 2 x 256 / 16 / 256 = 32.
      {"class 2", 2, 512, 32, 32},
      {"class -128 floors at -102", -128, 512, -2048, -102},
      {"short table: this build's neutral classes", 2, 511, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setClass(c.cls);
    cfg.tables[11] = {c.count, {}, table.data()};
    EXPECT_EQ(A().patchColorCorrection(0, kTarget), c.result);
    EXPECT_EQ(Dbg().patchTerms[7], c.colour);
    EXPECT_EQ(A().m_colourTerm, c.colour);
    EXPECT_EQ(Dbg().reddishScene, 0);
  }
}

TEST_F(Corrections, BrightWhiteTermAboveBv3149) {
  // A neutral frame on target: every patch weighs 128 x 128 / 256 = 64, c =
  // 64, g = 256; f(3660) = 51; filter (12, 15): 2 + 2 = 4.
  Patches([](int, int) -> uint16_t { return 467; });
  Prepare();
  EXPECT_EQ(A().highEvWhiteCorrection(3660, kTarget), 4);
  EXPECT_EQ(Dbg().brightWhite[0], 256);
  EXPECT_EQ(Dbg().brightWhite[1], 3660);
  EXPECT_EQ(Dbg().brightWhite[2], 4);
  // Below Bv 3149 the value is 0 and the filter blends towards it: d = -4,
  // acc = 47: 2 + (-1).
  EXPECT_EQ(A().highEvWhiteCorrection(3100, kTarget), 1);
  EXPECT_EQ(Dbg().brightWhite[0], 0);
  // The AWB mode switches it off.
  A().m_temporal = {};
  Dbg().awbMode = 1;
  EXPECT_EQ(A().highEvWhiteCorrection(3660, kTarget), 0);
}

TEST_F(Corrections, SpotlightTermFollowsTheDrcStrength) {
  SetEv(2048);
  A().m_centreMaxLogY = 3000;
  A().m_meanLogY = 1200;  // contrast 1800: 256
  A().m_newAverageY = 2000;
  A().m_meanLinearY = 500;  // lift 512: 256
  struct Case {
    int16_t drc, out;
  } cases[] = {
      {90, 37},  // A = 256: level 128; 128 x 25 / 256 + 128 x 51 / 256
      {78, 24},  // A = 153: level 76 + 25 x 26 / 76 = 84; 8 + 16
      {60, 0},   // no DRC: no spotlight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drc);
    A().m_temporal = {};
    Dbg().drcStrength = c.drc;
    EXPECT_EQ(A().patchSpotLightCorrection(), c.out);
    EXPECT_EQ(Dbg().spotlightOutput, c.out);
  }
}

TEST_F(Corrections, CloudyTermOfABrightNeutralSkyOverDarkGround) {
  // Upper half at 1496 (log 2700, o = 153) over ground at 50: 128 sky
  // patches of 153 x 256 / 256 each; h(128) = 307 + 13 x 25 / 25 = 320,
  // k(3000) = 256: v = 153 x 320 / 256 = 191; filter (25, 25): 18 + 18.
  Patches([](int row, int) -> uint16_t { return row < 8 ? 1496 : 50; });
  Prepare();
  EXPECT_EQ(A().cloudyPatchBrightnessCorrection(3000, 0, 0), 36);
  EXPECT_EQ(Dbg().cloudyRaw, 191);
  EXPECT_EQ(Dbg().cloudyOutput, 36);
  EXPECT_EQ(Dbg().patchTerms[5], 128);
  // Below Bv 2561 nothing counts.
  A().m_temporal = {};
  EXPECT_EQ(A().cloudyPatchBrightnessCorrection(2560, 0, 0), 0);
  EXPECT_EQ(Dbg().cloudyRaw, 0);
  EXPECT_EQ(Dbg().patchTerms[5], 0);
}

TEST_F(Corrections, DarkestPatchTermOnlyInDiagram44) {
  // Macro patches of Y 16 are log 1024: f = 153; Bv 2688: e = 256; no face:
  // r = 256; a = 153; filter (15, 15): 8 + 8.
  Patches([](int, int) -> uint16_t { return 16; });
  Prepare();
  struct Case {
    int32_t diagram;
    int16_t bv, out;
  } cases[] = {{44, 2688, 16}, {0, 2688, 0}, {44, 2432, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diagram);
    A().m_temporal = {};
    V().expDiagram = c.diagram;
    Entry().bv = c.bv;
    EXPECT_EQ(A().darkestMacroPatchCorrection(&Entry()), c.out);
    EXPECT_EQ(Dbg().darkestPatchOutput, c.out);
  }
}

TEST_F(Corrections, MacroPatchSlotsOfADarkFrameWithABrightSide) {
  // Columns 0..8 at 16 (log 1024), columns 9..15 at 4000 (log 3063). The
  // reference patches of columns 2..6 see only dark cells (55 patches, all
  // 1247 below target: weight 256); column 7's macro takes two bright ring
  // cells (8288 / 20 = 414), column 8's four bright cells of each kind
  // (40160 / 20 = 2008); columns 9..12 are bright. The 25 % level is bin 42
  // (1020), the 98 % level bin 127 (3060).
  Patches([](int, int col) -> uint16_t { return col <= 8 ? 16 : 4000; });
  SetEv(1024);
  Prepare();
  A().macroPatchCorrection(0, kTarget);
  EXPECT_EQ(Dbg().macroPatch[0], 256);
  EXPECT_EQ(Dbg().macroPatch[1], 55);
  EXPECT_EQ(Dbg().macroPatch[4], 1020);
  EXPECT_EQ(Dbg().macroPatch[5], 3060);
  EXPECT_EQ(Dbg().macroPatch[2], 3063);
  // Dark part: m(2271 - 3063 = -792) = -281, o(1024) = 179, u(55) = 256,
  // t = 256, but the mean log Y (1024 x 9 + 3063 x 7) / 16 = 1916 gives w =
  // 0; the bright part needs EV 1664 or more.
  EXPECT_EQ(Dbg().macroPatch[3], 0);
}

TEST_F(Corrections, NightTermNeedsPointLightsAMovingHostAndTheLatch) {
  SetEv(768);
  for (int32_t motion : {1, 0}) {
    SCOPED_TRACE(motion);
    State().m_nightEv.Fill(0);
    Entry().motionIndicator = motion;
    A().m_maxRgbPercentile[8] = 60 * 256;
    A().m_maxRgbPercentile[10] = 125 * 256;  // 65 bins above the 95 % level
    A().m_maxRgbPercentile[11] = 126 * 256;
    A().m_brightPeakBin = 121 * 256;
    // The first frame with point lights sets the latch and answers 0.
    EXPECT_EQ(A().patchNightCorrection(), 0);
    EXPECT_EQ(Dbg().nightTerm, 0);
    // Then -76 enters the 16-frame night buffer: -76 / 16, or 0 when the
    // host reports no motion.
    const int16_t expected = motion ? -4 : 0;
    EXPECT_EQ(A().patchNightCorrection(), expected);
    EXPECT_EQ(Dbg().nightTerm, expected);
    // A bright frame clears the latch.
    SetEv(2048);
    A().patchNightCorrection();
    SetEv(768);
  }
}

TEST_F(Corrections, StillPixelHistogramStatesAndTheMeteringCopies) {
  fakehost::AeScene s(AeScene::kUniform, 2304);
  Frame(s, 2304);
  BuildStats();
  A().dataPreparation(&Entry(), kTarget);
  A().dataPreparationPixelHisto(&Entry());
  // The word off: no correction, state 1, the filter decays.
  Metering().switches[3] = 0;
  EXPECT_EQ(A().calculatePixelHistogramCorrection(30000, 30000, 30000), 0);
  EXPECT_EQ(A().m_pixelHistState, 1);
  Metering().switches[3] = 1;
  // 95 % level in bin 127 with the top-bin complement 127: o = L[127] =
  // 1789, over g = 1736 at EV 2304 by 53: N = 25 + 28 x 26 / 64 = 36; C(2304)
  // = 256; no face, no touch: r = 36 x 25 / 256 + 36 x 20 / 256 = 3 + 2 = 5.
  A().m_topComplementRGB = 127;
  A().m_darkestPatchTerm = 0;
  EXPECT_EQ(A().calculatePixelHistogramCorrection(127 * 256, 127 * 256, 127 * 256), 5);
  EXPECT_EQ(A().m_pixelHistState, 5);
  EXPECT_EQ(Dbg().pixelHistLevels[0], 127 * 256);
  EXPECT_EQ(Dbg().pixelHistLevels[1], 127 * 256);
  // Between the thresholds: state 1.
  EXPECT_EQ((A().calculatePixelHistogramCorrection(80 * 256, 80 * 256, 80 * 256), A().m_pixelHistState), 1);
  // Far below the lower threshold (bin 14: 974 against 1589): state 3.
  A().calculatePixelHistogramCorrection(14 * 256, 14 * 256, 14 * 256);
  EXPECT_EQ(A().m_pixelHistState, 3);
}

TEST_F(Corrections, EachSceneMovesTheCentreMeteringItsWay) {
  int16_t with = 0, without = 0;
  {
    SCOPED_TRACE("bright white above Bv 3149: brighter");
    AeScene s(AeScene::kUniform, 3660);
    Entry().bv = 3660;
    Metering().switches[1] = 1;  // keep the host's Bv
    CentreWithAndWithout(s, 3660, &with, &without);
    EXPECT_LT(with, without);
    EXPECT_GT(Dbg().brightWhite[2], 0);
    Metering().switches[1] = 0;
  }
  {
    SCOPED_TRACE("dark macro: darker");
    AeScene s(AeScene::kDarkMacro, 1280);
    CentreWithAndWithout(s, 1280, &with, &without);
    EXPECT_GT(with, without);
    EXPECT_LT(Dbg().macroPatch[3], 0);
  }
  {
    SCOPED_TRACE("cloudy sky over dark ground: brighter");
    AeScene s(AeScene::kCloudy, 3328);
    CentreWithAndWithout(s, 3328, &with, &without);
    EXPECT_LT(with, without);
    EXPECT_GT(Dbg().cloudyOutput, 0);
  }
  {
    SCOPED_TRACE("spotlit subject: the spotlight term acts");
    AeScene s(AeScene::kSpotlit, 2048);
    Dbg().drcStrength = 90;
    CentreWithAndWithout(s, 2048, &with, &without);
    EXPECT_GT(Dbg().spotlightOutput, 0);
  }
  {
    SCOPED_TRACE("backlit subject: brighter with the backlit term");
    AeScene s(AeScene::kBacklitSubject, 2560);
    Metering().switches[4] = 0;
    int16_t off = 0, on = 0;
    CentreWithAndWithout(s, 2560, &off, &without);
    Metering().switches[4] = 1;
    CentreWithAndWithout(s, 2560, &on, &without);
    EXPECT_LT(on, off);
    EXPECT_GT(Dbg().backlitTerm, 0);
    EXPECT_EQ(Dbg().smartAutoFlag, 1);
  }
}

TEST_F(Corrections, NullHistogramsGiveNoPixelTermsAndTheMeteringRuns) {
  AeScene s(AeScene::kBacklitSubject, 2560);
  Frame(s, 2560);
  BuildStats();
  Entry().redHist = Entry().greenHist = Entry().blueHist = nullptr;
  Metering().switches[3] = Metering().switches[4] = 1;
  V().expDiagram = 41;
  const int16_t avg = A().GetDeltaEvAverage(&Entry(), kTarget);
  EXPECT_EQ(Dbg().negPixelHistCorrection, 0);
  EXPECT_EQ(Dbg().meteringType, 1);
  EXPECT_EQ(avg, Dbg().measuredLogY - kTarget - Dbg().patchTerms[1] - A().patchColorCorrection(0, kTarget));
  V().expDiagram = 0;
  A().GetDeltaEvCenterCml(&Entry(), kTarget, true);
  EXPECT_EQ(Dbg().pixelBacklit[0], 0);
  EXPECT_EQ(Dbg().videoBacklitTerm, 0);
  EXPECT_EQ(Dbg().negPixelHistCorrection, 0);
}
