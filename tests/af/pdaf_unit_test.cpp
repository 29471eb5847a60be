// PDAF arithmetic, tuning loaders and calibration record, linked from the
// library's objects.
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "af/af_test_util.h"
#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"
#include "af/linked_cameras.h"
#include "pdaf_core/pdaf_cal.h"
#include "pdaf_module.h"
#include "tuning/pdaf_tuning.h"

using fakehost::AfHost;

namespace {

// Everything but the curve and its minimum index stays zero. std::copy checks no bounds, so a list
// longer than Corr would write past the array; the curves here have nine values, with index 4 as
// the centre.
_sPafUnitBand Band(std::initializer_list<uint32_t> corr, int32_t min_index) {
  _sPafUnitBand b{};
  std::copy(corr.begin(), corr.end(), b.Corr);
  b.MinIndex = min_index;
  return b;
}

// ---- disparity ------------------------------------------------------------

// The saturating conversion against its plain rule (NaN 0, at or past the
// ends the end, else truncation) at both ends, just inside and outside them,
// at the infinities and on random values across and beyond the range.
TEST(PdafConversions, TruncSatMatchesThePlainRule) {
  // The order of the tests matters: NaN compares false with both ends and would otherwise reach
  // the cast, and converting NaN or an out-of-range double to int32_t is undefined in C++.
  const auto plain = [](double v) -> int32_t {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
  };
  std::vector<double> values = {std::nan(""), HUGE_VAL, -HUGE_VAL, 0.0, -0.0, 0.5, -0.5, 2147483647.0,
                                2147483648.0, -2147483648.0, -2147483649.0, 1e300, -1e300};
  // Takes four representable doubles on each side of every edge. Near 2^31 their spacing is far
  // below 1, so these values check the comparison itself and not just whole numbers.
  for (const double edge : {2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0})
    for (double v = edge, w = edge, n = 0; n < 4; ++n) {
      v = std::nextafter(v, HUGE_VAL);
      w = std::nextafter(w, -HUGE_VAL);
      values.push_back(v);
      values.push_back(w);
    }
  // A fixed seed gives the same values on each run, so a failing value can be reproduced.
  uint64_t x = 29;
  for (int i = 0; i < 20000; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits and the divisor is 2^53, which gives a fraction in [0, 1). Less 0.5
    // and times 1e10 this spans -5e9 to 5e9, so a little under half of the values fall inside the
    // 32-bit range.
    values.push_back((static_cast<double>(x >> 11) / 9007199254740992.0 - 0.5) * 1e10);
  }
  for (const double v : values) EXPECT_EQ(pdafcore::TruncSat(v), plain(v)) << v;
}

// The reliability quotient by the product scale against the two divisions it
// stands for: window roots and gain factors of real grids with quotients
// next to integers (where the product must hand over), exact integers,
// random values, 0, the 32-bit end, and roots or factors that make the scale
// 0, infinite, subnormal or NaN.
TEST(PdafConversions, TruncQuotientMatchesTheDivisions) {
  std::vector<std::pair<double, double>> pairs;
  // The first of each pair is the root of half the area, with half an area of 0 raised to 1. Area
  // 1 therefore gives root 1 and not a zero divisor; the zero divisors are added on purpose
  // further down.
  for (const uint32_t area : {1u, 2u, 800u, 1600u, 4096u, 65535u})
    for (const double f : {1.0, 1.0 + 1.5 / 16, 1.0 + 23.99 / 16, 1.0 + 23.99 / 8, 30.0})
      pairs.emplace_back(std::sqrt(static_cast<double>(area / 2 ? area / 2 : 1)), f);
  // Each odd value is used once as the root and once as the factor, so a special case handled for
  // one operand alone would show up.
  for (const double odd : {0.0, -1.0, 1e-300, 1e300, 1e-170, HUGE_VAL, std::nan("")}) {
    pairs.emplace_back(odd, 1.0);
    pairs.emplace_back(20.0, odd);
  }
  uint64_t x = 41;
  // The state is captured by reference and shared by all later draws. An extra draw anywhere
  // shifts each value after it.
  const auto next = [&x] { return x = x * 6364136223846793005ull + 1442695040888963407ull; };
  for (int i = 0; i < 200; ++i)
    pairs.emplace_back(static_cast<double>(next() >> 11) / 9007199254740992.0 * 300 + 0.01,
                       1.0 + static_cast<double>(next() >> 11) / 9007199254740992.0 * 4);
  for (const auto& [a, f] : pairs) {
    // The caller supplies the scale, so the function has to notice by itself when this rounded
    // reciprocal cannot be relied on.
    const double scale = 1.0 / (a * f);
    std::vector<uint32_t> xs = {0, 1, 2, 0x7fffffffu, 0x80000000u, 0xffffffffu};
    for (int i = 0; i < 200; ++i) {
      // The upper 32 bits cover the whole range of x, while the shift by 48 keeps 16 bits and so
      // gives small x and small quotients.
      xs.push_back(static_cast<uint32_t>(next() >> 32));
      xs.push_back(static_cast<uint32_t>(next() >> 48));
      // Next to the x of an integer quotient.
      const double q = static_cast<double>(next() >> 44);
      // With a = 20, f = 1 and q = 5, v is 100: 98 and 99 must truncate to 4, and 100 to 102 to 5.
      // A product that is off by one rounding step would land on the wrong side here.
      const double v = std::round(q * a * f);
      // The range test comes before the cast because an out-of-range double must not be converted
      // to uint32_t. It also drops NaN and infinity, which arise when a or f is one of the odd
      // values.
      for (double d = -2; d <= 2; ++d)
        if (v + d >= 0 && v + d <= 4294967295.0) xs.push_back(static_cast<uint32_t>(v + d));
    }
    // The reference divides by a and then by f. Dividing once by a * f could round differently, so
    // the two must not be merged.
    for (const uint32_t v : xs)
      ASSERT_EQ(pdafcore::detail::TruncQuotient(v, a, f, scale), pdafcore::TruncSat(v / a / f))
          << v << " / " << a << " / " << f;
  }
}

// Checks the curve minimum, its sub-step position and its quality values. The rows without a
// usable minimum share one result: disparity 0, signal 0, noise 9999 and reliability 0.
TEST(PdafDisparity, Table) {
  struct Case {
    const char* name;
    std::initializer_list<uint32_t> corr;
    int32_t k;
    uint32_t module, area;
    double gain;
    double disp;
    uint32_t signal;
    int32_t noise, reli;
  };
  // In the valley rows the quotient is truncated before it is multiplied by 15: 100 / sqrt(800) =
  // 3.53 gives 3 x 15 = 45, and 1.77 gives 15. The noise is the misfit of a parabola through the
  // three lowest points, taken two steps out: it predicts 700 on both sides against 600, and 1000
  // x 200 / 1400 = 143.
  const Case cases[] = {
      {"symmetric valley", {1000, 800, 600, 400, 300, 400, 600, 800, 1000}, 4, 0, 1600, 1.0, 0.0, 200, 143, 45},
      {"gain 6 keeps factor 1", {1000, 800, 600, 400, 300, 400, 600, 800, 1000}, 4, 0, 1600, 6.0, 0.0, 200, 143, 45},
      // Factor 2 at gain 22: r = 100 / sqrt(800) / 2 = 1.77.
      {"gain 22 halves", {1000, 800, 600, 400, 300, 400, 600, 800, 1000}, 4, 0, 1600, 22.0, 0.0, 200, 143, 15},
      {"rising curve at end", {100, 200, 300, 400, 500, 600, 700, 800, 900}, 0, 0, 1600, 1.0, -4.0, 0, 9999, 0},
      {"end not strictly falling", {100, 200, 200, 400, 500, 600, 700, 800, 900}, 0, 0, 1600, 1.0, 0.0, 0, 9999, 0},
      {"flat neighbourhood", {500, 500, 500, 500, 500, 500, 500, 500, 500}, 4, 0, 1600, 1.0, 0.0, 0, 9999, 0},
      {"zero area", {1000, 800, 600, 400, 300, 400, 600, 800, 1000}, 4, 0, 0, 1.0, 0.0, 0, 9999, 0},
      {"index outside", {1000, 800, 600, 400, 300, 400, 600, 800, 1000}, 9, 0, 1600, 1.0, 0.0, 0, 9999, 0},
      // dl = 300, dr = 100: Disp = -1 + 200 / 800; fit points 1300 and 900
      // against 800 and 600 give 1000 x 800 / 2200; r = 200 / 40.
      {"off-centre", {1000, 800, 600, 300, 400, 600, 800, 1000, 1200}, 3, 1, 1600, 1.0, -0.75, 200, 364, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh band is built for each row because the call writes its results into the same struct
    // that holds the curve.
    _sPafUnitBand b = Band(c.corr, c.k);
    CalculateDispUnitRoi(c.module, &b, c.area, c.gain, 0);
    EXPECT_NEAR(b.Disp, c.disp, 1e-12);
    EXPECT_EQ(b.Signal, c.signal);
    EXPECT_EQ(b.Noise, c.noise);
    EXPECT_EQ(b.Reli, c.reli);
  }
}

// The shared step with another library's form (gain slope 1/8, reliability
// factors 1) against the rear form on the same curves.
TEST(PdafDisparity, FormOfAnotherLibrary) {
  // The gain factor is 1 at gain 6 and grows with the slope: at gain 14 it is 1 + 8 / 16 = 1.5 for
  // the rear form and 1 + 8 / 8 = 2.0 for this one.
  constexpr pdafcore::DispForm kOther{1.0 / 8.0, 1, 1};
  struct Case {
    const char* name;
    std::initializer_list<uint32_t> corr;
    int32_t k;
    double gain;
    int32_t rear_reli, other_reli;
  };
  // The rear form multiplies the truncated quotient by 15 at an inner minimum and by 4 at an end.
  // The first row gives 2 x 15 = 30 against 1 x 1, the second 1 x 4 against 1 x 1.
  const Case cases[] = {
      // r = 100 / sqrt(800) / f with f = 1.5 (rear) and 2.0 (other).
      {"inner minimum, gain 14", {1000, 800, 600, 400, 300, 400, 600, 800, 1000}, 4, 14.0, 30, 1},
      // s = 300 - 200 + 0, h = 50, r = 50 / 40.
      {"end minimum", {900, 800, 700, 600, 500, 400, 300, 100, 0}, 8, 1.0, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _sPafUnitBand rear = Band(c.corr, c.k), other = Band(c.corr, c.k);
    pdafcore::CalculateDispUnitRoi(0, rear, 1600, c.gain);
    pdafcore::CalculateDispUnitRoi(0, other, 1600, c.gain, kOther);
    EXPECT_EQ(rear.Reli, c.rear_reli);
    EXPECT_EQ(other.Reli, c.other_reli);
    // The form may change the reliability alone. Disparity and noise come from the curve and must
    // be bit-identical, hence the exact comparison of doubles.
    EXPECT_EQ(other.Disp, rear.Disp);
    EXPECT_EQ(other.Noise, rear.Noise);
  }
}

// Extreme curves together with a tiny area and gain must still give a defined result and a
// reliability that has not wrapped to a negative number.
TEST(PdafDisparity, SaturatedCurvesStayDefined) {
  // Values at the top of the 32-bit range: capped before differences, the
  // fit wraps in 32 bits instead of overflowing.
  _sPafUnitBand b = Band({0xffffffffu, 0xfffffff0u, 0x90000000u, 0x10u, 0u, 0x10u, 0x90000000u, 0xfffffff0u,
                          0xffffffffu},
                         4);
  CalculateDispUnitRoi(0, &b, 1, 1e-300, 0);
  // Both neighbours of the minimum hold 0x10, so the position stays exactly on the centre however
  // the outer values are capped.
  EXPECT_EQ(b.Disp, 0.0);
  _sPafUnitBand e = Band({0u, 0x10000000u, 0x40000000u, 0x7fffff00u, 0xffffffffu, 1, 1, 1, 1}, 0);
  CalculateDispUnitRoi(1, &e, 1, 1e-9, 0);
  // The minimum sits at index 0 and the curve rises strictly after it, so the disparity is the end
  // value 0 - 4.
  EXPECT_EQ(e.Disp, -4.0);
  EXPECT_GE(e.Reli, 0);
}

// The hardware record holds nine curve words followed by four tail bytes. The test reads back the
// curve result, scaled for this path, and the two status bytes.
TEST(PdafDisparity, QualcommScalesAndReadsStatusBytes) {
  _sPafUnitBand b{};
  const uint32_t q[9] = {1000, 800, 600, 300, 400, 600, 800, 1000, 1200};
  std::memcpy(b.QcRecord, q, sizeof q);
  // The status is stored high byte first, so QcFlags[0] receives the low byte 0x02 and QcFlags[1]
  // the high byte 0x01.
  const uint8_t tail[4] = {0x01, 0x02, 3, 0};  // big-endian status 0x0102, index 3
  std::memcpy(&b.QcRecord[9], tail, 4);
  b.MinIndex = 3;
  CalculateDispUnitRoi_QCHW(0, &b, 1600, 6.0, 0);  // factor 1 + 5 / 5 = 2
  // This is the curve of the off-centre row in the table test, which gives -0.75 there; this path
  // returns four times that.
  EXPECT_NEAR(b.Disp, -3.0, 1e-12);
  EXPECT_EQ(b.QcFlags[0], 0x02);
  EXPECT_EQ(b.QcFlags[1], 0x01);
  // The quotient is truncated with no further multiplier: 200 / 28.28 / 2 = 3.53 gives 3.
  EXPECT_EQ(b.Reli, static_cast<int32_t>(200 / std::sqrt(800.0) / 2));
  // A curve whose largest value is below 1.3 times its smallest is not reliable.
  const uint32_t flat[9] = {1200, 1150, 1100, 1000, 1050, 1100, 1150, 1200, 1250};
  // Only the nine curve words are replaced; the status and index bytes behind them stay from the
  // first call. The largest value is 1250, below 1.3 x 1000, so the reliability drops to 0 while
  // the disparity is still computed.
  std::memcpy(b.QcRecord, flat, sizeof flat);
  CalculateDispUnitRoi_QCHW(0, &b, 1600, 1.0, 0);
  EXPECT_EQ(b.Reli, 0);
  EXPECT_NE(b.Disp, 0.0);
}

// Among equal minima the one nearest to the centre index 4 wins, so 5 beats 2. At equal distance
// the lower index wins, so 3 beats 5. The last row makes sure that a curve of nothing but the
// largest value still yields a valid index.
TEST(PdafDisparity, MinimumIndexRule) {
  struct Case {
    std::initializer_list<uint32_t> v;
    int32_t index;
  };
  const Case cases[] = {
      {{9, 9, 1, 9, 9, 1, 9, 9, 9}, 5},
      {{9, 9, 9, 1, 9, 1, 9, 9, 9}, 3},
      {{~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u}, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> v(c.v);
    EXPECT_EQ(pdafcore::MinimumIndex(v.data()), c.index);
  }
}

// Band 0 of the previous and the current frame are summed into band 3 of the current unit,
// together with the current coefficients and the index of the new minimum.
TEST(PdafDisparity, TwoFrameBandWrapsAndKeepsMark) {
  _sPafUnitRoi prev{}, unit{};
  for (int j = 0; j < 9; ++j) {
    // This is 2^32 - 16. Each addend is at least 100, so all nine sums wrap and keep their order:
    // index 6 becomes 84 and remains the smallest.
    prev.Band[0].Corr[j] = 0xfffffff0u;
    unit.Band[0].Corr[j] = 100 + 10 * std::abs(j - 6);
  }
  unit.Band[0].Coef[0] = 0.5;
  unit.Band[0].Coef[1] = 1.5;
  prev.Band[0].MinIndex = 4;
  unit.Band[0].MinIndex = 6;
  GenerateMultiFrameData(&prev, &unit);
  EXPECT_EQ(unit.Band[3].Corr[6], 0xfffffff0u + 100u);  // wraps
  EXPECT_EQ(unit.Band[3].MinIndex, 6);
  EXPECT_EQ(unit.Band[3].Coef[1], 1.5);
  // A marked band keeps its mark when the new minimum strays from both frames.
  unit.Band[3].MinIndex = -1;
  // The earlier frame's minimum now lies four steps from the joint one at index 6, where it was
  // two steps away in the first call.
  prev.Band[0].MinIndex = 2;
  GenerateMultiFrameData(&prev, &unit);
  EXPECT_EQ(unit.Band[3].MinIndex, -1);
}

// ---- limits, thresholds, goal ---------------------------------------------

class PdafTuned : public ::testing::Test {
 protected:
  // The tuning loads have to run first, because LoadCal is given the common records that they
  // fill.
  void SetUp() override {
    LoadPhaseLibTuningParam();
    LoadPhaseLibTuningParamTele();
    cal = std::make_unique<_sCalDataPdaf>();
    // The limit values of both modules are stored by a calibration load.
    LoadCal(nullptr, nullptr, cal.get(), get_address_g_pdaf_tune_common());
    LoadCal(nullptr, nullptr, cal.get(), get_address_g_pdaf_tele_tune_common());
  }
  std::unique_ptr<_sCalDataPdaf> cal;
};

// Gives the tests the tuning image as a bare word array, which is the form the pdafcore functions
// take.
class PdafTunedStandAlone : public PdafTuned {
 protected:
  const uint32_t* tune() const { return get_address_g_pdaf_tune_main()->word; }
};

// The limits depend on the sign of the cubic term. With a positive one the curve keeps rising and
// the fixed range of 10 applies; with a negative one it turns over and the range must end before
// that point.
TEST_F(PdafTuned, DefocusLimits) {
  struct Case {
    uint32_t module;
    double coef[4];
    double limits[4];
  };
  // For 10x - x^3 the slope is zero at x = sqrt(10 / 3) = 1.8257, and the expected 1.4606 is 0.8
  // of that. The module changes the first pair of limits, 80 against 400, but not the second.
  const Case cases[] = {
      {0, {0, 1, 0, 1}, {-70, 70, -10, 10}},
      {0, {0, 10, 0, -1}, {-80, 80, -1.4606, 1.4606}},
      {1, {0, 10, 0, -1}, {-400, 400, -1.4606, 1.4606}},
      {0, {0, 1, 0, 0}, {7, 7, 7, 7}},   // no cubic term: unchanged
      {0, {0, -1, 0, 1}, {7, 7, 7, 7}},  // negative slope: unchanged
  };
  for (const Case& c : cases) {
    // The value 7 marks limits that were not written, so the last two rows can tell "left alone"
    // from "set to zero".
    double limits[4] = {7, 7, 7, 7};
    CalcBand2DefocusLimit(c.module, c.coef, limits);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(limits[i], c.limits[i], 1e-4) << c.module << " " << i;
  }
}

// The mode of the previous frame shifts the thresholds of the next one. Each row names one
// previous mode and the group of values it changes; the other groups must come through untouched.
TEST_F(PdafTuned, ThresholdsFollowPreviousMode) {
  const uint32_t* t = get_address_g_pdaf_tune_main()->word;
  struct Case {
    int32_t prev;
    int32_t margins[2];
    int32_t limits[6];
    uint32_t reli[4];
    double disp;
  };
  // Mode 3 raises the reliability limits from 50 to 60 and from 200 to 220. Mode 10 narrows the
  // margins. Mode 1 moves the first two limits from 30 to 42 and from 200 to 170. Mode 8 lowers
  // the last limit from 205 to 164, and mode 12 the disparity limit from 1.0 to 0.6.
  const Case cases[] = {
      {3, {70, 400}, {30, 200, 60, 205, 205, 205}, {60, 60, 220, 440}, 1.0},
      {10, {60, 350}, {30, 200, 60, 205, 205, 205}, {50, 50, 200, 400}, 1.0},
      {1, {70, 400}, {42, 170, 60, 205, 205, 205}, {50, 50, 200, 400}, 1.0},
      {8, {70, 400}, {30, 200, 60, 205, 205, 164}, {50, 50, 200, 400}, 1.0},
      {12, {70, 400}, {30, 200, 60, 205, 205, 205}, {50, 50, 200, 400}, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prev);
    // The margins are pure outputs, whereas limits, reliabilities and disparity are adjusted in
    // place. They must be set afresh for each row or the changes would pile up.
    int32_t margins[2], limits[6] = {30, 200, 60, 205, 205, 205};
    uint32_t reli[4] = {50, 50, 200, 400};
    double disp = 1.0;
    pdafcore::CalculateThreshold(c.prev, t, margins, limits, reli, &disp, false);
    EXPECT_EQ(margins[0], c.margins[0]);
    EXPECT_EQ(margins[1], c.margins[1]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(limits[i], c.limits[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(reli[i], c.reli[i]) << i;
    EXPECT_DOUBLE_EQ(disp, c.disp);
  }
  // The factor is in 1/1024 units: -50 x 1229 / 1024 = -60.01. The result is cut toward zero; a
  // plain arithmetic shift would give -61.
  EXPECT_EQ(pdafcore::Q10Signed(-50, 1229), -60);
}

// A unit whose bands hold a valley at index 4 with usable coefficients.
_sPafUnitRoi UsableUnit(double coef0 = 0.0, double coef1 = 1.0) {
  _sPafUnitRoi u{};
  for (auto& b : u.Band) {
    b.Coef[0] = coef0;
    b.Coef[1] = coef1;
    // The cubic coefficient must not be 0, which is what the coefficient error row of the goal
    // test sets to provoke mode 10.
    b.Coef[3] = 0.01;
  }
  // These are the limits that the limit calculation gives module 0 for a positive cubic term.
  u.Band2Limit[0] = -70;
  u.Band2Limit[1] = 70;
  u.Band2Limit[2] = -10;
  u.Band2Limit[3] = 10;
  return u;
}

// The goal is the lens position less the defocus, kept within 30 to 511. When a frame is rejected
// the goal is still written, and the reliability carries the negated mode instead, such as -10
// with mode 10.
TEST_F(PdafTuned, GoalDecisions) {
  const _sPafTuneRoi* tune = get_address_g_pdaf_tune_main();
  const _sLensInfo lens{68, 100, 400, 176};
  struct Case {
    const char* name;
    _sLensInfo lens;
    int32_t lens_pos;
    double disp0;
    int32_t reli0, reli2, noise0;
    double coef3;
    uint32_t sat;
    int32_t mode;
    uint32_t goal;
    int32_t reli;
  };
  // Disparity 0.2 gives 300 - 20 = 280 and disparity 1.0 gives 300 - 100 = 200. At the ends 40 -
  // 100 = -60 is raised to 30, and 500 + 100 = 600 is cut to 511.
  const Case cases[] = {
      // Dfc0 = 100 x disparity; band 0 alone reliable inside the range.
      {"band 0 near", lens, 300, 0.2, 300, 0, 0, 0.01, 0, 11, 280, 300},
      {"band 0 far", lens, 300, 1.0, 300, 0, 0, 0.01, 0, 9, 200, 300},
      {"low reliability", lens, 300, 0.2, 5, 0, 0, 0.01, 0, 3, 280, 5},
      {"uncalibrated range", {68, 100, 0, 176}, 300, 0.2, 300, 0, 0, 0.01, 0, 10, 280, -10},
      {"coefficient error", lens, 300, 0.2, 300, 0, 0, 0.0, 0, 10, 280, -10},
      {"residue", lens, 300, 0.2, 300, 0, 201, 0.01, 0, 14, 280, -14},
      {"saturated", lens, 300, 0.2, 300, 0, 0, 0.01, 161, 8, 280, -8},
      {"not saturated", lens, 300, 0.2, 300, 0, 0, 0.01, 160, 11, 280, 300},
      {"clamped low", lens, 40, 1.0, 300, 0, 0, 0.01, 0, 9, 30, 300},
      {"clamped high", lens, 500, -1.0, 300, 0, 0, 0.01, 0, 9, 511, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _sPafUnitRoi u = UsableUnit();
    // Disp and DispPeak are set alike so that a blend of the two gives the same defocus whatever
    // the weights.
    u.Band[0].Disp = u.Band[0].DispPeak = c.disp0;
    u.Band[0].Reli = c.reli0;
    u.Band[0].Noise = c.noise0;
    u.Band[2].Reli = c.reli2;
    u.Band[2].Coef[3] = c.coef3;
    u.SatAf1[2] = c.sat;
    uint32_t goal = 0;
    int32_t reli = 0;
    // The area of 1600 sets the saturation bound: 205 / 1024 x 800 = 160.2, so a count of 160
    // passes and 161 does not.
    CalculateGoal(&c.lens, c.lens_pos, 2, 1.0, 1600, 0, tune, &u, &goal, &reli, 0, 0, 0, 1, 0);
    EXPECT_EQ(u.PafMode, c.mode);
    EXPECT_EQ(goal, c.goal);
    EXPECT_EQ(reli, c.reli);
  }
}

// The filter keeps its state in the caller's x and P. The first call starts it from the ring
// entry, and the second continues from those results, so the calls cannot be reordered.
TEST_F(PdafTuned, KalmanStep) {
  const _sPafTuneRoi* tune = get_address_g_pdaf_tune_main();
  int32_t ring[8] = {200, 0, 0, 0, 0, 0, 0, 180};
  double x = 0, P = 0;
  EXPECT_EQ(CalculateKalman(0, ring, tune, 1, &x, &P), 0);
  EXPECT_DOUBLE_EQ(x, 200.0);
  EXPECT_NEAR(P, 7.2, 1e-12);
  // From position 0 the span reaches back to ring entry 7.
  ring[0] = 210;
  CalculateKalman(0, ring, tune, 0, &x, &P);
  // dmin = min(|210 - 200|, |180 - 200|) = 10; P = 7.2 + (10 - 2) / 4 = 9.2.
  const double K = 9.2 / (4.0 + 9.2);
  // With K = 9.2 / 13.2 = 0.697 the estimate moves from 200 to about 206.97, and P shrinks to
  // about 2.79.
  EXPECT_NEAR(x, 200 + K * 10, 1e-9);
  EXPECT_NEAR(P, 9.2 * (1 - K), 1e-9);
}

// ---- stand-alone operations -------------------------------------------------

TEST(PdafStandAlone, ExposurePositionDuringAMove) {
  // Lines 1000..2000 at 10 us: readout from 0.010 s to 0.020 s (D = 0.010);
  // exposure 0.005 s unless given; positions 100 before, 200 during, 300 after.
  struct Case {
    const char* name;
    double t_move, t_exp, move_ms;
    uint32_t a, pos;
  };
  // For the start inside the exposure, 0.00275 of 0.005 is a share of 0.55, so the result is 0.55
  // x 100 + 0.45 x 200 = 145. For the long exposure half of 0.02 falls to each of the last two
  // positions: 0.5 x 200 + 0.5 x 300 = 250.
  const Case cases[] = {
      {"one position", 0.03, 0.005, 15, 200, 200},
      {"move over before the exposure", 0.004, 0.005, 1, 100, 300},
      {"move after the readout", 0.05, 0.005, 10, 100, 100},
      {"move ends during the readout", 0.015, 0.005, 2, 100, 200},
      // r = m0 = 0.015 = b: w2 = 0.005^2 / 0.02, w1 = 0.00375: 0.75 x 100 + 0.25 x 200.
      {"start after the last line's exposure began", 0.03, 0.005, 15, 100, 125},
      // r = 0.013: w1 = 0.008^2 / 0.02 x (1 - (0.003 / 0.008)^2) = 0.00275.
      {"start inside the exposure", 0.03, 0.005, 17, 100, 145},
      // r = 0.009 < u0: w1 = 0.004^2 / 0.02 = 0.0008.
      {"start before the readout", 0.03, 0.005, 21, 100, 184},
      // Exposure longer than the readout, r = t_move = 0.005: w1 = 0.015 - 0.005.
      {"long exposure", 0.005, 0.02, 20, 100, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the first row the three positions are equal, so the answer must be 200 for any weights.
    const uint32_t b = 200, pc = c.a == 200 ? 200 : 300;
    EXPECT_EQ(pdafcore::GetMvExpoPosition(1000, 2000, c.t_move, c.a, b, pc, c.t_exp, c.move_ms, 10.0), c.pos);
  }
}

// Mode 1 is the large-defocus verdict and mode 9 its opposite. With flag 0 the residue alone
// decides; with flag 1 the agreement of the two bands and the sum of their reliabilities do.
TEST_F(PdafTunedStandAlone, LargeDefocusVerdict) {
  // Main tuning: residue limit 80, reliability sum 40, slope 20, offset 12,
  // band-1 floor 3.4, ratio 0.08, difference scale 2.0.
  struct Case {
    const char* name;
    int flag;
    bool qc;
    int32_t noise0, noise1;
    double d0, d1;
    int32_t reli0, reli1, mode;
  };
  // The residue limit is inclusive, so 80 gives mode 1 and 79 does not. The reliability sum must
  // exceed its limit: 7 + 7 = 14 passes 13 but 7 + 6 does not, and at the curve end 21 + 20 = 41
  // passes 40 but 20 + 20 does not.
  const Case cases[] = {
      {"residue decides", 0, false, 80, 0, 0, 0, 0, 0, 1},
      {"residue below the limit", 0, false, 79, 500, 0, 0, 0, 0, 9},
      {"Qualcomm tests band 1", 0, true, 79, 80, 0, 0, 0, 0, 1},
      {"bands disagree", 1, false, 10, 0, 1.0, 0.5, 100, 100, 1},
      // r = 0.05: limit round(0.05 x 20 + 12) = 13.
      {"agree, reliable", 1, false, 10, 0, 1.0, 0.95, 7, 7, 9},
      {"agree, not reliable", 1, false, 10, 0, 1.0, 0.95, 7, 6, 1},
      {"end, band 1 near", 1, false, 10, 0, -4.0, -3.0, 100, 100, 1},
      {"end, band 1 far, reliable", 1, false, 10, 0, -4.0, -3.5, 21, 20, 9},
      {"end, band 1 far, not reliable", 1, false, 10, 0, -4.0, -3.5, 20, 20, 1},
      {"zero disparities", 1, false, 10, 0, 0.0, 0.0, 20, 20, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _sPafUnitRoi u{};
    u.Band[0].Noise = c.noise0, u.Band[1].Noise = c.noise1;
    u.Band[0].Disp = c.d0, u.Band[1].Disp = c.d1;
    u.Band[0].Reli = c.reli0, u.Band[1].Reli = c.reli1;
    // The verdict is both returned and stored in the unit, and the two must agree.
    EXPECT_EQ(pdafcore::DetermineLargeDefocus(c.flag, u, tune(), c.qc), c.mode);
    EXPECT_EQ(u.PafMode, c.mode);
  }
}

// The sparse path works from band 0 alone. A rejected frame reports its mode, negated, as the
// reliability, while goal and defocus are still filled in.
TEST_F(PdafTunedStandAlone, SparseGoal) {
  // Band 0: coefficients (0, 1), disparity 0.5 gives a defocus of 50 codes.
  // Margins 70 / 400 (60 / 350 after mode 10); saturation 205 / 2048 of the
  // area: with area 1600, counts above 160 x (1/1024 of 205 x 800) saturate.
  struct Case {
    const char* name;
    _sLensInfo lens;
    int32_t lens_pos, prev_mode;
    uint32_t sat;
    uint32_t goal;
    int32_t reli, mode;
  };
  const Case cases[] = {
      {"usable", {68, 100, 400, 176}, 300, 2, 160, 250, 10, 2},
      {"saturated", {68, 100, 400, 176}, 300, 2, 161, 250, -8, 8},
      // After a saturated frame the ratio is x 0.8: 164 x 800 < 129 x 1024.
      {"saturated after mode 8", {68, 100, 400, 176}, 300, 8, 129, 250, -8, 8},
      {"lens range not calibrated", {68, 100, 0, 176}, 300, 2, 0, 250, -10, 10},
      // Goal 30 (clamped) is not above Inf - 70 = 130.
      {"goal outside the range", {200, 250, 300, 260}, 50, 2, 0, 30, -10, 10},
      // Goal 30 against Inf 95: above 95 - 70, not above 95 - 60 after mode 10.
      {"inside with the regular margin", {95, 250, 300, 260}, 50, 2, 0, 30, 10, 2},
      {"outside with the margin after mode 10", {95, 250, 300, 260}, 50, 10, 0, 30, -10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _sPafUnitRoi u{};
    // The defocus is 100 x 0.5 = 50, so lens position 300 gives goal 250. In the usable row the
    // band reliability of 160 is reported as 10.
    u.Band[0].Coef[1] = 1.0, u.Band[0].Disp = 0.5, u.Band[0].Reli = 160;
    // This path takes its saturation count from SatAf2[0], where the full goal test sets
    // SatAf1[2].
    u.SatAf2[0] = c.sat;
    uint32_t goal = 0;
    int32_t reli = 0;
    pdafcore::CalculateGoalSparse(c.lens, c.lens_pos, c.prev_mode, 1600, tune(), u, &goal, &reli);
    EXPECT_EQ(goal, c.goal);
    EXPECT_EQ(reli, c.reli);
    EXPECT_EQ(u.PafMode, c.mode);
    EXPECT_EQ(u.Band[0].Dfc, 50);
  }
}

// The call returns the defocus and, as a side effect, stores in Noise the depth of the fitted
// vertex relative to the curve's largest value, in 1/1024 units. 999 marks a curve with no inner
// minimum or no height.
TEST(PdafStandAlone, BlendedFirstOrderAndCurveShape) {
  struct Case {
    const char* name;
    std::initializer_list<uint32_t> corr;
    int32_t k, noise;
  };
  const Case cases[] = {
      // Vertex 300 (no offset): 300 x 1024 / 1000.
      {"symmetric valley", {1000, 800, 600, 400, 300, 400, 600, 800, 1000}, 4, 307},
      // (400 - 600)^2 / 400 = 100, vertex 300 - 100 / 8 = 288; 288 x 1024 / 1200.
      {"off-centre", {1000, 800, 600, 300, 400, 600, 800, 1000, 1200}, 3, 245},
      {"end minimum", {100, 200, 300, 400, 500, 600, 700, 800, 900}, 0, 999},
      {"zero curve", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 999},
      // No vertex: the depth is the largest 32-bit value, saturated.
      {"straight line", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The curve affects the noise alone: the disparities are the same in each row, and so is the
    // expected defocus of 30.
    _sPafUnitBand b = Band(c.corr, c.k);
    b.Coef[1] = 1.0, b.Disp = 0.2, b.DispPeak = 0.4;
    EXPECT_EQ(pdafcore::CalcDefocus1stOrder(b, 0.5), 30);  // 100 x (0.5 x 0.2 + 0.5 x 0.4)
    EXPECT_EQ(b.Noise, c.noise);
  }
  const uint32_t valley[9] = {1000, 800, 600, 400, 300, 400, 600, 800, 1000};
  const uint32_t periodic[9] = {9, 9, 1, 9, 9, 1, 9, 9, 9};
  // A single valley is accepted as a usable shape. The second curve has two equal minima, so its
  // match would be ambiguous, and it is refused.
  EXPECT_EQ(pdafcore::CheckCorrBand0Curve(valley), 1);
  EXPECT_EQ(pdafcore::CheckCorrBand0Curve(periodic), 0);
}

// The flag and mode select the readout time and the ratio, and the time is passed in and out
// through a pointer. In the first two rows 19999 is replaced by 33333, while 20000 is kept.
TEST(PdafTiming, ExposureTiming) {
  struct Case {
    int flag, mode;
    uint32_t time_in, time_out, readout;
    double ratio;
  };
  const Case cases[] = {{0, 1, 19999, 33333, 50424, 4.0}, {0, 1, 20000, 20000, 110075, 8.0},
                        {0, 2, 5, 5, 82575, 8.0},          {0, 5, 5, 5, 127183, 8.0},
                        {0, 4, 5, 5, 83064, 8.0},          {1, 1, 19, 19, 0, 3.0}};
  for (const Case& c : cases) {
    // The readout starts at 7 and the ratio at 0, values that no row expects, so an output left
    // unwritten would fail.
    uint32_t t = c.time_in, readout = 7;
    double ratio = 0;
    GetMoveExposureTiming(c.flag, c.mode, &t, &readout, &ratio);
    EXPECT_EQ(t, c.time_out);
    EXPECT_EQ(readout, c.readout);
    EXPECT_EQ(ratio, c.ratio);
  }
  // The counters are 16-bit values, low byte first, alternating between the two outputs. The bytes
  // decode to 1, 2, 259, 4, 5, 6, so the first array gets 1, 259, 5 and the second 2, 4, 6.
  const uint8_t counters[12] = {1, 0, 2, 0, 3, 1, 4, 0, 5, 0, 6, 0};
  uint32_t first[3], second[3];
  GetPafSatCounter(counters, 3, first, second);
  EXPECT_EQ(first[1], 259u);
  EXPECT_EQ(second[2], 6u);
}

// ---- tuning loaders ---------------------------------------------------------

TEST(PdafTuning, LoadersCopyTheRecords) {
  LoadPhaseLibTuningParam();
  LoadPhaseLibTuningParamTele();
  // The source record holds 1 here but the loaded common record holds 0, so the load is not a
  // plain copy for this field.
  EXPECT_EQ(g_AfTuningData.module.SparsePd, 1u);
  EXPECT_EQ(get_address_g_pdaf_tune_common()->SparsePd, 0u);
  EXPECT_EQ(get_address_g_pdaf_tune_common()->Mode5SizeY, 216u);
  EXPECT_EQ(get_address_g_pdaf_tele_tune_common()->ModuleId, 1u);
  EXPECT_EQ(get_address_g_pdaf_tele_tune_common()->SparsePd, 0u);
  struct Case {
    const _sPafTuneRoi* image;
    uint32_t w29, w30, w50;
  };
  // One row per image, main and multi for both modules, with words that differ enough to show two
  // images swapped.
  const Case cases[] = {{get_address_g_pdaf_tune_main(), 10, 1, 0},
                        {get_address_g_pdaf_tele_tune_main(), 30, 2, 0},
                        {get_address_g_pdaf_tune_multi(), 1, 10, 1000},
                        {get_address_g_pdaf_tele_tune_multi(), 1, 10, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.image->word[29], c.w29);
    EXPECT_EQ(c.image->word[30], c.w30);
    EXPECT_EQ(c.image->word[50], c.w50);
  }
  EXPECT_EQ(get_address_g_pdaf_tele_tune_main()->word[9], 1000u);
  const uint8_t bytes[2] = {1, 2};
  // The first argument selects the byte order: 1 reads the low byte first, 1 + 2 x 256 = 513, and
  // 0 the high byte first, 256 + 2 = 258.
  EXPECT_EQ(GetUShort(1, bytes), 513);
  EXPECT_EQ(GetUShort(0, bytes), 258);
}

// ---- calibration record -----------------------------------------------------

// A blob buffer of exactly the contract size, so a read past it is caught by
// the address sanitizer.
struct CalBlob {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kPdafCalBlobBytes);
  // The grid is written into a word buffer of the host's size and then cut to the contract size,
  // so the host's buffer must be at least as long as the blob.
  CalBlob(uint32_t date) {
    std::vector<int32_t> w(AfHost::kPafBlobWords);
    w[0] = static_cast<int32_t>(date);
    AfHost::WritePafGrid(w.data());
    std::memcpy(bytes.data(), w.data(), bytes.size());
  }
  // Word takes a word index but S16 a byte offset. memcpy keeps both free of alignment rules;
  // neither checks that the position lies inside the blob.
  void Word(int i, uint32_t v) { std::memcpy(&bytes[4 * i], &v, 4); }
  void S16(uint32_t byte, int16_t v) { std::memcpy(&bytes[byte], &v, 2); }
};

class PdafCal : public ::testing::Test {
 protected:
  // Capturing starts before anything is loaded so that tests can count the messages a load writes.
  // The new record is zeroed, which means no value can come from an earlier test.
  void SetUp() override {
    qvlog::StartCapture();
    LoadPhaseLibTuningParam();
    cal = std::make_unique<_sCalDataPdaf>();
  }
  // Without a second blob both apertures are read from the same one.
  void Load(CalBlob& b, CalBlob* small = nullptr) {
    LoadCal(b.bytes.data(), small ? small->bytes.data() : b.bytes.data(), cal.get(),
            get_address_g_pdaf_tune_common());
  }
  std::unique_ptr<_sCalDataPdaf> cal;
};

// The accepted range ends just inside the first and last rows. A refused blob still leaves its
// version in the header, but the load state is 0 and the tables hold the defaults.
TEST_F(PdafCal, DateRange) {
  struct Case {
    uint32_t date, state;
  };
  const Case cases[] = {{20151030, 0}, {20151031, 3}, {20201230, 3}, {20201231, 0}};
  for (const Case& c : cases) {
    CalBlob b(c.date);
    // 4096 is 1.0 in the blob's fixed-point form, a value distinct from the default of this cell,
    // so the check shows which source was used.
    b.S16(AfHost::kPafLowFreqOffset, 4096);
    Load(b);
    EXPECT_EQ(cal->header.CalDataLoadState, c.state) << c.date;
    EXPECT_EQ(cal->header.CalVerMain, c.date);
    EXPECT_DOUBLE_EQ(cal->normal.LowFreq[0][0], c.state ? 1.0 : InitialLowFreqCoef0[0]);
  }
}

// Coefficients are signed 16-bit values over the divisor, and a stored divisor of 0 counts as
// 4096. Blend weights are single bytes in hundredths, so 255 reads as 2.55 and is not limited to
// 1.
TEST_F(PdafCal, TablesAndDivisor) {
  CalBlob b(20190101), s(20190101);
  b.Word(6, 0);  // divisor 4096
  b.bytes[AfHost::kPafHighBlendOffset] = 255;
  // A cell has four coefficients of two bytes, so cell 14 begins at byte 112 of the table and
  // coefficient 3 lies 6 bytes further.
  b.S16(kPdafBlobSadCoefOffset + 2 * 4 * 14 + 6, -4096);  // cell 14, coefficient 3
  b.S16(AfHost::kPafHighFreqOffset + 2 * 4 * 116, 2048);  // last cell
  s.bytes[kPdafBlobSadBlendOffset + 58] = 50;
  Load(b, &s);
  EXPECT_EQ(cal->header.CalDataLoadState, 3u);
  EXPECT_DOUBLE_EQ(cal->normal.BlendHighFreq[0], 2.55);
  EXPECT_DOUBLE_EQ(cal->normal.Sad[14][3], -1.0);
  EXPECT_DOUBLE_EQ(cal->normal.HighFreq[116][0], 0.5);
  EXPECT_DOUBLE_EQ(cal->small.BlendSad[58], 0.5);
  // Without pan calibration the gap is the first normal high-frequency
  // coefficient, for both apertures.
  EXPECT_DOUBLE_EQ(cal->normal.PanCalGap[116], 0.5);
  EXPECT_DOUBLE_EQ(cal->small.PanCalGap[116], 0.5);
}

// The record keeps a fixed row length of 13 while the blob may have fewer columns, so cells must
// be moved row by row. Blob cell 10 lands in record cell 13, and cell 12, which a blob of ten
// columns does not cover, keeps its old value.
TEST_F(PdafCal, NarrowGridKeepsOtherColumns) {
  CalBlob full(20190101);
  Load(full);
  cal->normal.LowFreq[12][0] = 42.0;
  CalBlob b(20190101);
  // The grid word holds the rows in its upper half and the columns in its lower half.
  b.Word(12, 9u << 16 | 10u);
  b.S16(AfHost::kPafLowFreqOffset + 2 * 2 * 10, 4096);  // blob cell 10 = row 1, column 0
  Load(b);
  EXPECT_EQ(cal->header.CalDataLoadState, 3u);
  EXPECT_DOUBLE_EQ(cal->normal.LowFreq[13][0], 1.0);
  EXPECT_DOUBLE_EQ(cal->normal.LowFreq[12][0], 42.0);
}

TEST_F(PdafCal, UnusableBlobsGiveDefaults) {
  struct Case {
    const char* name;
    int word;
    uint32_t value;
    const char* log;
  };
  // Each row damages one header word. The table offsets are 16-bit halves of words 8 and 9, so an
  // offset can point near or past the end of the blob.
  const Case cases[] = {
      {"no columns", 12, 9u << 16 | 0u, "cannot be used"},
      {"14 columns", 12, 9u << 16 | 14u, "cannot be used"},
      {"10 rows", 12, 10u << 16 | 13u, "cannot be used"},
      {"high-frequency table past the blob", 9, 8000u << 16 | AfHost::kPafHighBlendOffset, "reach past"},
      {"low-frequency table past the blob", 8, AfHost::kPafGapOffset << 16 | 0xffffu, "reach past"},
      {"gap table past the blob", 8, 8100u << 16 | AfHost::kPafLowFreqOffset, "reach past"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the captured lines for each row makes the count of 1 apply to this load alone.
    qvlog::ClearLines();
    CalBlob b(20190101);
    // The gap table is read only for a blob with pan calibration; without this bit the last row
    // would have nothing to reject.
    b.Word(1, 1u << 24);  // pan calibration
    b.Word(c.word, c.value);
    b.S16(AfHost::kPafLowFreqOffset, 4096);
    Load(b);
    EXPECT_EQ(cal->header.CalDataLoadState, 0u);
    // The header is reset to the default 13 x 9 grid, so a later lookup does not use the counts
    // from the damaged blob.
    EXPECT_EQ(cal->header.CalRoiNoX, 13u);
    EXPECT_EQ(cal->header.CalRoiNoY, 9u);
    EXPECT_DOUBLE_EQ(cal->normal.LowFreq[0][0], InitialLowFreqCoef0[0]);
    EXPECT_DOUBLE_EQ(cal->small.PanCalGap[58], InitialHighFreqCoef0[58]);
    EXPECT_EQ(aftest::CountLines(c.log), 1);
  }
}

// Both gap tables are filled with 1.0 although the version is refused. The results must be the
// default gap and 0, which shows that neither planted value was taken.
TEST_F(PdafCal, RefusedDateReadsNoGapTable) {
  CalBlob b(20100101);
  b.Word(1, 1u << 24);
  b.S16(AfHost::kPafGapOffset, 4096);
  b.S16(kPdafBlobSadGapOffset, 4096);
  Load(b);
  EXPECT_EQ(cal->header.CalDataLoadState, 0u);
  EXPECT_DOUBLE_EQ(cal->normal.PanCalGap[0], InitialHighFreqCoef0[0]);
  EXPECT_DOUBLE_EQ(cal->normal.PanCalGapSad[0], 0.0);
}

TEST_F(PdafCal, CellLookup) {
  CalBlob b(20100101);  // defaults: start (32, 8), cells 34 x 40, 13 x 9
  Load(b);
  // Each cell stores its own index, so the blend value returned by the lookup names the cell that
  // was chosen.
  for (uint32_t i = 0; i < pdafcore::kCalCells; ++i) cal->normal.BlendHighFreq[i] = i;
  struct Case {
    uint32_t x, y, centre;
    double cell;
  };
  // For (100, 200) the column is (100 - 32) / 34 = 2 and the row (200 - 8) / 40 = 4, which is cell
  // 54. Points before the start or past the end are held to cell 0 or 116. With the centre flag
  // set the position is ignored and cell 58 is used.
  const Case cases[] = {{100, 200, 0, 4 * 13 + 2}, {0, 0, 0, 0}, {100000, 100000, 0, 116}, {100, 200, 1, 58}};
  for (const Case& c : cases) {
    double sad_blend, hf_blend, low[4], sad[4], hf[4], sad_gap, hf_gap, l2[4] = {}, l1[4] = {};
    SetCoef(0, c.x, c.y, &sad_blend, &hf_blend, low, sad, hf, &sad_gap, &hf_gap, l2, l1, cal.get(), c.centre);
    EXPECT_EQ(hf_blend, c.cell);
    // The low-frequency tables fill just two of the four outputs; the rest must be zeroed and not
    // left as they were, since low is uninitialised here.
    EXPECT_EQ(low[2], 0.0);
  }
  // A record never loaded (counts 0) still stays inside its tables.
  _sCalDataPdaf empty{};
  double o[4], l[4];
  double a, bb, cc, d;
  // The outputs share buffers because only staying inside the tables is of interest. Zero cell
  // sizes and counts must neither divide by zero nor give an index below 0.
  SetCoef(1, 5000, 5000, &a, &bb, o, o, o, &cc, &d, l, l, &empty, 0);
  EXPECT_EQ(bb, 0.0);
}

// The calibration steps on another record and blob layout: the small
// aperture keeps two SAD coefficients per cell (a 24,440-byte record), the
// blob's SAD gap table sits at byte 6424.
TEST(PdafCalLayouts, AnotherRecordAndBlobLayout) {
  constexpr uint32_t n = pdafcore::kCalCells;
  struct Tables4 {
    double LowFreq[n][2], Sad[n][4], HighFreq[n][4], BlendHighFreq[n], BlendSad[n], PanCalGap[n], PanCalGapSad[n];
  };
  // Differs from the other aperture in the width of Sad alone, so the shared code has to take the
  // coefficient count from the type.
  struct Tables2 {
    double LowFreq[n][2], Sad[n][2], HighFreq[n][4], BlendHighFreq[n], BlendSad[n], PanCalGap[n], PanCalGapSad[n];
  };
  struct Cal {
    _sCalDataPdafHeader header;
    Tables4 normal;
    Tables2 small;
  };
  // With 117 cells the two apertures take 13,104 and 11,232 bytes, which leaves 104 for the
  // header. Padding or a changed member breaks the build here and not a value further down.
  static_assert(sizeof(Cal) == 24440);
  constexpr pdafcore::CalBlobLayout kLayout{896, 2784, 6424, kPdafCalBlobBytes};
  // All members are pointers to double, so two tables given in the wrong order would compile
  // without complaint; the last checks of this test would catch some such swaps.
  const pdafcore::CalDefaults defaults{InitialLowFreqCoef0,  InitialLowFreqCoef1,  InitialHighFreqCoef0,
                                       InitialHighFreqCoef1, InitialHighFreqCoef2, InitialHighFreqCoef3,
                                       InitialBlendingHighFreq};
  auto cal = std::make_unique<Cal>();
  CalBlob b(20190101);
  b.Word(1, 1u << 24);  // pan calibration
  b.S16(6424 + 2 * 58, 8192);
  b.S16(896 + 2 * 4 * 58 + 2, 2048);
  // A null second blob does not make the load fail. The planted values are 8192 / 4096 = 2.0 for
  // the gap and 2048 / 4096 = 0.5 for coefficient 1 of cell 58.
  EXPECT_EQ(pdafcore::LoadCalRecord(b.bytes.data(), nullptr, kLayout, defaults, *cal), pdafcore::CalVerdict::kLoaded);
  EXPECT_EQ(cal->header.OffsetPanCalGapSad, 6424u);
  EXPECT_DOUBLE_EQ(cal->normal.PanCalGapSad[58], 2.0);
  double sad_blend, hf_blend, low[4], sad[4] = {}, hf[4], sad_gap, hf_gap, l2[4] = {}, l1[4] = {};
  // The centre argument selects cell 58, where both values were planted, whatever the position.
  pdafcore::SetCoef(0, 100, 200, &sad_blend, &hf_blend, low, sad, hf, &sad_gap, &hf_gap, l2, l1, *cal, 1, nullptr);
  EXPECT_DOUBLE_EQ(sad[1], 0.5);
  EXPECT_DOUBLE_EQ(sad_gap, 2.0);
  // Out of date: defaults in both apertures, two SAD coefficients for the small one.
  CalBlob old(20100101);
  // The record still holds the good load from above, so these checks also show that a refused blob
  // overwrites the old tables. The SAD defaults come from the high-frequency tables.
  EXPECT_EQ(pdafcore::LoadCalRecord(old.bytes.data(), nullptr, kLayout, defaults, *cal),
            pdafcore::CalVerdict::kOutOfDate);
  EXPECT_EQ(cal->header.CalDataLoadState, 0u);
  EXPECT_DOUBLE_EQ(cal->small.Sad[58][1], InitialHighFreqCoef1[58]);
  EXPECT_DOUBLE_EQ(cal->normal.Sad[58][3], InitialHighFreqCoef3[58]);
}

// Pins the first, centre and last cell of each default table and its extremes over all 117 cells.
// The comparison is exact, which works because equal decimal literals give equal doubles; a
// deliberate change to a table must be made here too.
TEST(PdafDefaults, ReferenceCellsAndRanges) {
  struct Case {
    const double* table;
    double c0, c58, c116, lo, hi;
  };
  const Case cases[] = {
      {InitialLowFreqCoef0, -0.198775, -0.00674, -0.09314, -0.26533, 0.084947},
      {InitialLowFreqCoef1, 1.849279, 1.014512, 1.485305, 0.995129, 2.129143},
      {InitialHighFreqCoef0, -0.165624, -0.002585, -0.054177, -0.204836, 0.086857},
      {InitialHighFreqCoef1, 2.490424, 1.101948, 1.947903, 1.062494, 2.788684},
      {InitialHighFreqCoef2, -0.582853, 0.009694, -0.676036, -1.078891, 0.264813},
      {InitialHighFreqCoef3, -0.830143, -0.293562, -0.669924, -2.661162, 0.095426},
      {InitialBlendingHighFreq, 0.84, 0.75, 0.85, 0.36, 0.97},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.table[0], c.c0);
    EXPECT_EQ(c.table[58], c.c58);
    EXPECT_EQ(c.table[116], c.c116);
    EXPECT_EQ(*std::min_element(c.table, c.table + 117), c.lo);
    EXPECT_EQ(*std::max_element(c.table, c.table + 117), c.hi);
  }
}

// ---- boot -------------------------------------------------------------------

class PdafBoot : public aftest::LinkedCameras {};

// Each boot test runs once per platform, and the generator turns the parameter into a readable
// suffix.
INSTANTIATE_TEST_SUITE_P(Platforms, PdafBoot, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

// Takes both cameras through a full boot and checks that the load state reaches the camera's own
// record and that the library flag is set just for a usable calibration.
TEST_P(PdafBoot, CalibrationLoadsAtBoot) {
  struct Case {
    int cam;
    int32_t date;
    int word;
    int32_t value;
    uint32_t state, flag;
  };
  // The last three rows are refused for different reasons: the version, 20 columns where 13 fit,
  // and a table offset too near the end of the blob.
  const Case cases[] = {
      {0, 20190101, 0, 20190101, 3, 1},
      {1, 20190101, 0, 20190101, 3, 1},
      {0, 20201231, 0, 20201231, 0, 0},
      {1, 20190101, 12, 9 << 16 | 20, 0, 0},
      {0, 20190101, 9, 8190 << 16 | 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cam << " " << c.date << " " << c.word);
    AfHost& h = c.cam == 0 ? *wide : *tele;
    h.SetCalibration(GetParam() == 0 ? 300 : 150, 600, 800, c.date);
    // Written after SetCalibration so that the row's damaged word is the last change made to the
    // blob before the boot.
    h.paf_blob[c.word] = c.value;
    // These two are assertions because the lines below dereference the camera blocks, which must
    // not happen after a failed boot.
    ASSERT_EQ(AfLib_BootingInit(c.cam), 1);
    ASSERT_NE(PdafCameraBlocks(c.cam), nullptr);
    EXPECT_EQ(PdafCameraBlocks(c.cam)->cal->header.CalDataLoadState, c.state);
    EXPECT_EQ(PdafCameraBlocks(c.cam)->cal->header.ModuleId, static_cast<uint32_t>(c.cam));
    EXPECT_EQ(g_flag_phase_lib[c.cam], c.flag);
  }
  // Two rows set the flag and three clear it, yet one line of each value is expected, so the
  // message is not written on every boot.
  EXPECT_EQ(aftest::CountLines("g_flag_phase_lib = 1"), 1);
  EXPECT_EQ(aftest::CountLines("g_flag_phase_lib = 0"), 1);
}

}  // namespace
