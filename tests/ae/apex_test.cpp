#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "ae_core/apex.h"

using namespace QvAe;

TEST(ApexTables, Log2TableFollowsItsRule) {
  EXPECT_EQ(Fix::kLog2Table[0], 1);
  EXPECT_EQ(Fix::kLog2Table[1], 0);
  EXPECT_EQ(Fix::kLog2Table[2], 256);
  EXPECT_EQ(Fix::kLog2Table[1023], 2560);
  for (int i = 1; i < 1024; ++i)
    ASSERT_EQ(Fix::kLog2Table[i], static_cast<uint16_t>(std::floor(256.0 * std::log2(i) + 0.5))) << i;
}

TEST(ApexTables, PowerTableFollowsItsRule) {
  EXPECT_EQ(Fix::kPow2Table[0], 256);
  EXPECT_EQ(Fix::kPow2Table[255], 510);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(Fix::kPow2Table[i], static_cast<uint16_t>(std::floor(256.0 * std::exp2(i / 256.0)))) << i;
}

TEST(TvToXsec, GivenValues) {
  struct Case {
    int16_t tv;
    Fix::eUnit unit;
    uint32_t expected;
  } cases[] = {
      {0, Fix::kMicroSec, 1000000}, {256, Fix::kMilliSec, 500}, {256, Fix::kMicroSec, 500000},
      {1792, Fix::kMicroSec, 7812},  {2816, Fix::kMicroSec, 488}, {-256, Fix::kMicroSec, 2000000},
      {0, Fix::kSec, 1},             {-512, Fix::kSec, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(Fix::TvToXsec(c.tv, c.unit), c.expected) << c.tv;
}

TEST(TvToXsec, OtherUnitsGiveZeroAndTvIsCappedAt4096) {
  EXPECT_EQ(Fix::TvToXsec(100, static_cast<Fix::eUnit>(2)), 0u);
  EXPECT_EQ(Fix::TvToXsec(5000, Fix::kMicroSec), Fix::TvToXsec(4096, Fix::kMicroSec));
  EXPECT_EQ(Fix::TvToXsec(32767, Fix::kMicroSec), Fix::TvToXsec(4096, Fix::kMicroSec));
  // Far below the table's range the divisor vanishes and the time is 0.
  EXPECT_EQ(Fix::TvToXsec(-32768, Fix::kMicroSec), 0u);
}

TEST(TvToXsec, TracksTheExposureTimeAcrossItsRanges) {
  // The three positive ranges meet at 1792 and 2816; each must stay close to
  // unit / 2^(tv / 256).
  for (int tv = -768; tv <= 3300; tv += 7) {
    const double ideal = 1e6 / std::exp2(tv / 256.0);
    const double got = Fix::TvToXsec(static_cast<int16_t>(tv), Fix::kMicroSec);
    // Below 0 the divisor keeps fewer bits.
    ASSERT_NEAR(got / ideal, 1.0, tv < 0 ? 0.05 : 0.01) << tv;
  }
}

TEST(UsecToTv, GivenValues) {
  EXPECT_EQ(Fix::UsecToTv(0), Fix::UsecToTv(1));
  EXPECT_EQ(Fix::UsecToTv(1000000), 0);
  // 256 x log2(1000000 / 500000): half a second is Tv +1 EV.
  EXPECT_EQ(Fix::UsecToTv(500000), 256);
  // 1000000 / (us >> 8) below 2.
  EXPECT_EQ(Fix::UsecToTv(200000000), 0);
}

TEST(UsecToTv, TracksTheLogOfTheReciprocalTime) {
  const uint32_t times[] = {1, 7, 999, 3999, 4000, 4001, 33333, 127999, 128000, 250000, 1000000, 4000000};
  for (uint32_t us : times) {
    const double ideal = 256.0 * std::log2(1e6 / us);
    EXPECT_NEAR(Fix::UsecToTv(us), ideal, 2.0) << us;
  }
}

TEST(PseudoLux, GivenValuesAndEnds) {
  EXPECT_EQ(Fix::ReCalProperEvToPseudoLux(1902), 179200u);
  EXPECT_EQ(Fix::ReCalProperEvToPseudoLux(1902 - 3073), 43u);
  EXPECT_EQ(Fix::ReCalProperEvToPseudoLux(-20000), 43u);
  // An EV so low that ev - 1902 leaves the s16 range is still dark.
  EXPECT_EQ(Fix::ReCalProperEvToPseudoLux(-32768), 43u);
  EXPECT_EQ(Fix::ReCalProperEvToPseudoLux(1902 + 3329), Fix::ReCalProperEvToPseudoLux(1902 + 3328));
  EXPECT_EQ(Fix::ReCalProperEvToPseudoLux(32767), Fix::ReCalProperEvToPseudoLux(1902 + 3328));
}

TEST(PseudoLux, TracksTheRuleInEveryRange) {
  for (int x = -3000; x <= 3328; x += 11) {
    const double ideal = 179200.0 * std::exp2(x / 256.0);
    const double got = Fix::ReCalProperEvToPseudoLux(static_cast<int16_t>(x + 1902));
    ASSERT_NEAR(got / ideal, 1.0, x < -1536 ? 0.03 : 0.01) << x;
  }
}

TEST(LinearInterpolationVar, Cases) {
  struct Case {
    int16_t x, x0, y0, x1, y1, expected;
  } cases[] = {
      {-5, 0, 10, 100, 20, 10},    // left of the segment: y0
      {150, 0, 10, 100, 20, 20},   // right of the segment: y1
      {0, 0, 10, 100, 20, 10},     // on the first point
      {100, 0, 10, 100, 20, 20},   // on the last point
      {50, 0, 10, 100, 20, 15},
      {1, 0, 0, 3, -2, 0},         // -2/3 truncates toward zero
      {2, 0, 0, 3, -2, -1},        // -4/3 truncates toward zero
      {7, 7, 30, 7, 90, 30},       // x0 = x1 = x: y0
      {-100, -200, 1000, 200, -1000, 500},
      // Spans of the whole s16 range: the product needs more than 32 bits.
      {32766, -32768, -32768, 32767, 32767, 32766},
      {0, -32768, -32768, 32767, 32767, 0},
      {100, 0, 32767, 32767, -32768, 32567},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utility::LinearInterpolationVar(c.x, c.x0, c.y0, c.x1, c.y1), c.expected)
        << c.x << " on (" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
}
