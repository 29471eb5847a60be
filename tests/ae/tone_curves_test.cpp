// Tone curves: the GTM grid's cells and weights, the gamma curves and the
// knot interpolation, checked on bins whose outputs follow from the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "algorithm.h"

using QvAe::CAlgorithm;

namespace {

struct Map {
  uint32_t v[128];
};

Map Gtm(float bv, float gain, bool video = false) {
  Map m{};
  if (video) CAlgorithm::makeGTMcurveVideo(bv, gain, m.v);
  else CAlgorithm::makeGTMcurve(bv, gain, m.v);
  return m;
}

}  // namespace

TEST(ToneCurves, StillGtmIsTheIdentityWhereAllFourCornersWeighZero) {
  // Columns 0..2 (Bv -10, -8, -6) weigh 0: any Bv below -6 (and no Bv).
  for (float bv : {-6.01f, -7.0f, -8.0f, -10.0f, -40.0f, NAN}) {
    for (float gain : {1.0f, 4.0f, 16.0f}) {
      const Map m = Gtm(bv, gain);
      for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(m.v[i], i) << bv << " " << gain;
    }
  }
  // At -6 column 3 weighs 0.1: no longer the identity.
  const Map m = Gtm(-6.0f, 1.0f);
  bool moved = false;
  for (uint32_t i = 0; i < 128; ++i) moved |= m.v[i] != i;
  EXPECT_TRUE(moved);
}

TEST(ToneCurves, StillGtmAtBv10Gain1IsCurve0AndTheGainCellsTakeTheirRows) {
  // Bins on GTM knots: 256 i = 2 B[j], output 2 C[j] >> 8.
  struct Case {
    uint32_t bin, out;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {10, 19}, {64, 89}, {127, 127}};
  const Map m = Gtm(10.0f, 1.0f);
  for (const Case& c : cases) EXPECT_EQ(m.v[c.bin], c.out) << c.bin;
  // Bv 8 and above use the last cell, its end column weighing 1.0 at 10.
  EXPECT_EQ(Gtm(9.0f, 1.0f).v[3], 4u);
  // Gain 16 (cell (4, 16), far end) is curve 2: B[16] = 384 gives 1169, bin
  // 3 maps to 2338 >> 8 = 9. Gain 4 starts that cell on its own row
  // (curve 1, halfway between curves 0 and 2 in this build's tuning).
  EXPECT_EQ(Gtm(10.0f, 16.0f).v[3], 9u);
  EXPECT_EQ(Gtm(10.0f, 4.0f).v[3], 6u);
  EXPECT_EQ(Gtm(10.0f, 3.99f).v[3], 6u);
}

TEST(ToneCurves, EveryGtmMapInsideTheGridRisesWithinTheBins) {
  // Inside the grid every curve is a blend of rising curves (outside it the
  // cell extrapolates, which need not rise).
  for (bool video : {false, true}) {
    for (float bv = -10.0f; bv <= 10.0f; bv += 0.75f) {
      for (float gain : {1.0f, 2.5f, 4.0f, 9.0f, 16.0f}) {
        const Map m = Gtm(bv, gain, video);
        EXPECT_EQ(m.v[0], 0u);
        for (int i = 1; i < 128; ++i) {
          ASSERT_GE(m.v[i], m.v[i - 1]) << video << " " << bv << " " << gain << " bin " << i;
          ASSERT_LE(m.v[i], 127u);
        }
      }
    }
  }
}

TEST(ToneCurves, VideoGtmAtBvMinus10IsTheIdentityBelowTheTopKnot) {
  // Every weight is 1.0; at Bv -10 the curves are the identity, but the
  // combined curve is held at 16383, so the last segment runs to 32766 and
  // bins 125..127 land one bin lower.
  for (float gain : {1.0f, 4.0f, 16.0f, 100.0f}) {
    const Map m = Gtm(-10.0f, gain, true);
    for (uint32_t i = 0; i <= 124; ++i) ASSERT_EQ(m.v[i], i) << gain;
    EXPECT_EQ(m.v[125], 124u);
    EXPECT_EQ(m.v[127], 126u);
  }
}

TEST(ToneCurves, GammaMaps) {
  Map still{}, video{};
  CAlgorithm::makeGammacurve(still.v);
  CAlgorithm::makeGammacurveVideo(video.v);
  EXPECT_EQ(still.v[0], 0u);
  EXPECT_EQ(still.v[1], 3u);
  EXPECT_EQ(still.v[2], 6u);
  EXPECT_EQ(still.v[127], 127u);
  EXPECT_EQ(video.v[0], 0u);
  EXPECT_EQ(video.v[1], 5u);
  EXPECT_EQ(video.v[127], 127u);
}

TEST(ToneCurves, GenericBuildersForceTheFirstKnotAndHoldTheLimit) {
  // Knots (5, 0) and (64, 64), doubled: (0, 0) forced and (128, 128); bin i
  // at 256 i extends the segment: i, held to limit - 1.
  const uint16_t x[] = {5, 64}, y[] = {0, 64};
  uint32_t a[8] = {}, b[8] = {};
  CAlgorithm::makeLutS32Q8(x, y, 2, a, 8, 5);
  CAlgorithm::makeLut(x, y, 2, b, 8, 5);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(a[i], i < 4 ? i : 4u) << i;
    EXPECT_EQ(b[i], a[i]) << i;
  }
  // Nothing to build from: the map is left alone.
  uint32_t c[2] = {7, 7};
  CAlgorithm::makeLutS32Q8(nullptr, y, 2, c, 2, 5);
  CAlgorithm::makeLutS32Q8(x, y, 0, c, 2, 5);
  EXPECT_EQ(c[0], 7u);
}
