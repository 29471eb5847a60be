// The PDAF services both AF libraries share, run on each library's layout:
// one table of cases, instantiated on the rear and on the front records
// (calibration load and look-up, lens range, the main-window reading and
// disparity, the hardware-PD grid reading).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "af_shared/pdaf_fixture.h"
#include "front_pdaf_types.h"
#include "pdaf_core/pdaf_cal.h"
#include "pdaf_core/pdaf_default_coef.h"
#include "pdaf_core/pdaf_main_window.h"
#include "pdaf_core/pdaf_multi_window.h"
#include "pdaf_types.h"

namespace {

using pdaftest::BlobBuilder;

// Per layout: the module tuning of the lens-range case and its answer.
template <class L>
struct LayoutCase;
// The expected answers agree with a thin-lens extension f²/(d - f), scaled so that the far and
// near distances land on codes 120 and 320. Here f = 4.32 gives 0.0187 at 1000, 0.1951 at 100 and
// 0.0631 at 300, so Mid = 120 + 200 * 0.0444 / 0.1763 = 170, and Inf, at zero extension, is 120 -
// 21.3, about 99.
template <>
struct LayoutCase<RearPdafLayout> {
  static constexpr uint32_t kLensWords[4] = {4320, 1000, 100, 300};
  static constexpr _sLensInfo kLens{99, 120, 320, 170};
};
// The shorter focal length and nearer span move infinity further from the far code: 0.01066 /
// 0.04336 * 200 is about 49, so Inf is 71. Mid comes to 169.5 and is expected as 170, so a
// truncated result would fail.
template <>
struct LayoutCase<FrontPdafLayout> {
  static constexpr uint32_t kLensWords[4] = {3260, 1000, 200, 500};
  static constexpr _sLensInfo kLens{71, 120, 320, 170};
};

template <class L>
class PdafLayout : public ::testing::Test {
 protected:
  using Cal = typename L::Cal;
  std::unique_ptr<Cal> cal_ = std::make_unique<Cal>();
  // Starts from a value-initialised record on each call, so a case in a loop cannot pass on tables
  // that an earlier case loaded.
  pdafcore::CalVerdict Load(const BlobBuilder& b, int32_t orientation = 0) {
    *cal_ = Cal{};
    return pdafcore::LoadCalRecord(b.bytes.data(), nullptr, L::kBlob, pdafcore::kDefaultCoefTables, *cal_,
                                   orientation);
  }
};
using Layouts = ::testing::Types<RearPdafLayout, FrontPdafLayout>;
// GoogleTest calls GetName for each type in the list, which gives suites such as PdafLayout/Rear
// in place of a bare index.
class LayoutNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, RearPdafLayout> ? "Rear" : "Front";
  }
};
TYPED_TEST_SUITE(PdafLayout, Layouts, LayoutNames);

TYPED_TEST(PdafLayout, CalibrationBlobVerdicts) {
  struct Case {
    const char* name;
    uint32_t date, cols, rows, low_offset;
    pdafcore::CalVerdict verdict;
  };
  // Both ends of the date range are inclusive. The grid limit is probed from both sides: 5x3
  // loads, while zero rows and 14 columns are refused.
  const Case cases[] = {
      {"day before the range", 20151030, 13, 9, pdaftest::kLowOffset, pdafcore::CalVerdict::kOutOfDate},
      {"first day", 20151031, 13, 9, pdaftest::kLowOffset, pdafcore::CalVerdict::kLoaded},
      {"last day", 20201230, 13, 9, pdaftest::kLowOffset, pdafcore::CalVerdict::kLoaded},
      {"day after", 20201231, 13, 9, pdaftest::kLowOffset, pdafcore::CalVerdict::kOutOfDate},
      {"small grid", 20200101, 5, 3, pdaftest::kLowOffset, pdafcore::CalVerdict::kLoaded},
      {"no rows", 20200101, 13, 0, pdaftest::kLowOffset, pdafcore::CalVerdict::kBadGrid},
      {"fourteen columns", 20200101, 14, 9, pdaftest::kLowOffset, pdafcore::CalVerdict::kBadGrid},
      {"table past the blob", 20200101, 13, 9, 7800, pdafcore::CalVerdict::kPastBlob},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlobBuilder blob(c.date, TypeParam::kBlob.sad_gap, c.cols, c.rows);
    // The word at byte 8 packs two table offsets, the gap table's in the high half and the
    // low-frequency table's in the low half. Rewriting it moves only the latter.
    blob.U32(8, pdaftest::kGapOffset << 16 | c.low_offset);
    EXPECT_EQ(this->Load(blob), c.verdict);
    const auto& cal = *this->cal_;
    const bool loaded = c.verdict == pdafcore::CalVerdict::kLoaded;
    EXPECT_EQ(cal.header.CalDataLoadState, loaded ? 3u : 0u);
    // Expected for refused blobs too, so this offset must be set whatever the verdict.
    EXPECT_EQ(cal.header.OffsetPanCalGapSad, TypeParam::kBlob.sad_gap);
    // A refused blob must leave usable default coefficients behind, not zeros or a partly copied
    // table.
    EXPECT_EQ(cal.normal.LowFreq[0][0], loaded ? pdaftest::CellValue(0, 0, 0) : InitialLowFreqCoef0[0]);
    // 117 is the default 13x9 grid. The refused 13x0 and 14x9 (126) sizes must not reach the
    // header, where later look-ups would use them.
    if (!loaded) EXPECT_EQ(cal.header.CalRoiNoX * cal.header.CalRoiNoY, 117u);
  }
}

TYPED_TEST(PdafLayout, LookupReadsTheGapSadTableAtTheLayoutsOffset) {
  for (int32_t orientation : {0, 3}) {
    SCOPED_TRACE(orientation);
    BlobBuilder blob(20200101, TypeParam::kBlob.sad_gap);
    // An assertion, not an expectation: after a refused load the look-ups below would only be
    // compared with defaults.
    ASSERT_EQ(this->Load(blob, orientation), pdafcore::CalVerdict::kLoaded);
    double sad_blend, hf_blend, low[4], sad[4], hf[4], sad_gap, hf_gap, b2[4] = {}, b1[4] = {};
    // The top-left cell; under orientation 3 it holds blob cell 116.
    pdafcore::SetCoef(0, 0, 0, &sad_blend, &hf_blend, low, sad, hf, &sad_gap, &hf_gap, b2, b1, *this->cal_, 0,
                      nullptr);
    // Orientation 3 reverses the 13x9 grid, so the first cell takes the last one, 13 * 9 - 1 =
    // 116.
    const uint32_t cell = orientation == 3 ? 116 : 0;
    EXPECT_EQ(sad_gap, pdaftest::CellValue(4, cell, 0));
    EXPECT_EQ(hf_gap, pdaftest::CellValue(3, cell, 0));
    EXPECT_EQ(hf[3], pdaftest::CellValue(2, cell, 3));
    // The blend factor is stored as a percentage and tells the cells apart: 0.01 for cell 0 and
    // 1.17 for cell 116.
    EXPECT_EQ(sad_blend, (cell + 1) / 100.0);
  }
}

TYPED_TEST(PdafLayout, LensRange) {
  typename TypeParam::TuneModule t{};
  t.FocalLength = LayoutCase<TypeParam>::kLensWords[0];
  t.FarDistance = LayoutCase<TypeParam>::kLensWords[1];
  t.NearDistance = LayoutCase<TypeParam>::kLensWords[2];
  t.MidDistance = LayoutCase<TypeParam>::kLensWords[3];
  _sLensInfo lens{};
  pdafcore::UpdateLensInfo(120, 320, lens, t);
  const _sLensInfo want = LayoutCase<TypeParam>::kLens;
  EXPECT_EQ(lens.Inf, want.Inf);
  EXPECT_EQ(lens.Far, want.Far);
  EXPECT_EQ(lens.Near, want.Near);
  EXPECT_EQ(lens.Mid, want.Mid);
  // Equal far and near codes leave no span to scale. Near still holds 320 from the call above, so
  // reading 0 shows that it was written.
  pdafcore::UpdateLensInfo(120, 120, lens, t);
  EXPECT_EQ(lens.Near, 0);
}

TYPED_TEST(PdafLayout, MainWindowIndexPastTheCurveReadsNothing) {
  auto w = std::make_unique<typename TypeParam::MainWin>();
  _sPafTuneRoi tune{};
  // The window only points at the tuning record, so the record has to outlive both calls below.
  w->TuneRoi = &tune;
  w->Gain = 1.0;
  for (auto& s : w->UnitSize) s = 1600;
  // A curve has nine points, 0 to 8: 4 is a valid minimum, 9 is the first index past the end and
  // 255 is the largest the byte can hold.
  for (const uint8_t index : {uint8_t{4}, uint8_t{9}, uint8_t{255}}) {
    SCOPED_TRACE(static_cast<int>(index));
    const std::vector<uint8_t> stats = pdaftest::MainStats(4, index);
    pdafcore::ReadPafStatMainRoi(stats.data(), 0, *w);
    pdafcore::GetDispMain(0, 0, *w, TypeParam::kDisp);
    const auto& b = w->UnitRoi[0].Band[0];
    // Reading keeps the index as delivered. The refusal shows in the disparity results: zero
    // signal and the 9999 noise mark.
    EXPECT_EQ(b.MinIndex, index);
    EXPECT_EQ(pdafcore::IndexRefused(b), index > 8);
    EXPECT_EQ(b.Noise == 9999, index > 8);
    EXPECT_EQ(b.Signal == 0, index > 8);
  }
}

TYPED_TEST(PdafLayout, EndMinimumOfLargeCurvesIn64Bits) {
  _sPafUnitBand b{};
  // The index is set by hand to 0, so the first three points form the end minimum: 0x7fffffff - 2
  // * 0x10000000 + 0x40000000 = 0x9fffffff.
  const uint32_t v[9] = {0x7fffffffu, 0x10000000u, 0x40000000u, 0x50000000u, 0x60000000u, 1, 1, 1, 1};
  std::copy(v, v + 9, b.Corr);
  b.MinIndex = 0;
  pdafcore::CalculateDispUnitRoi(0, b, 1600, 1.0, TypeParam::kDisp);
  // C = e0 - 2 e1 + e2 = 0x9fffffff does not fit 32 signed bits.
  EXPECT_EQ(b.Signal, 0x9fffffffu >> 1);
  // Index 0 lies four steps below the centre index 4.
  EXPECT_EQ(b.Disp, -4.0);
  EXPECT_GT(b.Reli, 0);
  EXPECT_GE(b.Noise, 0);
}

TYPED_TEST(PdafLayout, OnePixelAreaGivesNoSignal) {
  // Module 0 divides by half the pixel count: 0 for one pixel.
  _sPafUnitBand b{};
  pdaftest::VCurve(b.Corr, 4);
  b.MinIndex = 4;
  pdafcore::CalculateDispUnitRoi(0, b, 1, 1.0, TypeParam::kDisp);
  // With a zero divisor the result has to be a plain 0, not infinity or NaN.
  EXPECT_EQ(b.Reli, 0);
  EXPECT_EQ(b.Disp, 0.0);
  pdafcore::CalculateDispUnitRoi(1, b, 1, 1.0, TypeParam::kDisp);
  // (200 / 2) / sqrt(1) / 1 times the layout's inner-minimum factor.
  EXPECT_EQ(b.Reli, 100 * TypeParam::kDisp.inner_factor);
}

TYPED_TEST(PdafLayout, HardwareGridCountsAreClampedToTheRecord) {
  auto m = std::make_unique<typename TypeParam::MultiWin>();
  // A 40x30 grid is larger than the record's kRows x kCols, and both input buffers are sized for
  // the record alone, so an unclamped count would read and write past the ends.
  m->OriROI_NoX = 40;
  m->OriROI_NoY = 30;
  constexpr int cells = TypeParam::kRows * TypeParam::kCols;
  const std::vector<uint8_t> stats = pdaftest::QcStats(cells, 4, 1, 0, 4);
  const std::vector<uint8_t> sat(12 * cells);
  pdafcore::ReadPafStatMIPI_QCHW<TypeParam::kCols>(stats.data(), sat.data(), *m);
  // Checking the last cell shows that the clamp still fills the whole record and does not stop one
  // cell short.
  EXPECT_EQ(m->Win[cells - 1].Band[1].MinIndex, 4);
  EXPECT_EQ(m->Win[cells - 1].Band[1].QcRecord[4], 300u);
}

}  // namespace
