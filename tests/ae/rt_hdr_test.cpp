// Real-time HDR metering on hand-set statistics: the ring blend of the
// average, the short histogram's presence test, share point and gain, the
// short frame's face box, the long metering's curves and the packed pair.
#include <cstring>

#include "ae_core/apex.h"
#include "ae_core/histogram_share.h"
#include "metering_fixture.h"

using namespace QvAe;

namespace {

class RtHdr : public MeteringTest {
 public:
  void SetUp() override {
    MeteringTest::SetUp();
    A().UpdateParameter();
    Metering().rtHdrThisFrame = 1;
    std::memset(m_short, 0, sizeof m_short);
    Entry().rtHdrShortLumaHist = m_short;
    Entry().rtHdrShortFastLumaHist = m_short;
    Entry().rtHdrShortRedHist = m_short;
    Entry().rtHdrShortGreenHist = m_short;
    Entry().rtHdrShortBlueHist = m_short;
    Entry().rtHdrLongLumaHist = m_short;
    Entry().lumaGrid = m_grid;
  }
  static void SetHeldShortEv(int16_t ev) { State().m_main.rtHdr[0].Fill(ev); }
  // A linear bin that the log regrouping moves into log bin ch.
  static int LinearBinOf(int ch) {
    for (int i = 2; i < 128; ++i)
      if (Fix::kLog2Table[i] / 14 == ch) return i;
    return -1;
  }
  // Runs a filtered term long enough for its filter to settle.
  template <typename F>
  static int16_t Settled(F f) {
    int16_t v = 0;
    for (int n = 0; n < 400; ++n) v = f();
    return v;
  }
  void FillGrid(uint16_t v) {
    for (uint16_t& c : m_grid) c = v;
  }

  uint32_t m_short[128];
  uint16_t m_grid[48 * 64] = {};
};

}  // namespace

TEST_F(RtHdr, AverageBlendsTheTwoRingMeansByTheShortEvInForce) {
  // Ring 8 bright, everything else dark: the two ring tables weigh ring 8
  // once and twice, so their means differ.
  uint64_t sa = 0, wa = 0, sb = 0, wb = 0;
  for (int i = 0; i < 256; ++i) {
    const int ring = A().RingOf(i);
    Stats().y[i] = ring == 8 ? 4000 : 500;  // 4000 is capped at 3070
    const uint64_t v = ring == 8 ? 3070 : 500;
    static constexpr int kA[10] = {6, 4, 3, 2, 2, 2, 2, 2, 1, 0};
    static constexpr int kB[10] = {6, 4, 3, 2, 2, 2, 2, 2, 2, 0};
    sa += v * kA[ring];
    wa += kA[ring];
    sb += v * kB[ring];
    wb += kB[ring];
  }
  const uint32_t meanA = static_cast<uint32_t>(sa / wa), meanB = static_cast<uint32_t>(sb / wb);
  ASSERT_LT(meanA, meanB);
  struct Case {
    int16_t shortEv;
    uint32_t expected;
  };
  const Case cases[] = {{1000, meanB}, {1970, meanB}, {2484, meanA}, {3000, meanA}, {2227, (meanA + meanB) / 2}};
  for (const Case& c : cases) {
    State().m_short.buffers.evRing.Fill(c.shortEv);
    EXPECT_NEAR(A().getRtHdrAverageY(&Entry()), c.expected, 1) << c.shortEv;
  }
}

TEST_F(RtHdr, ShortMeteringWithoutItsHistogramsLeavesFilterAndSlotsAlone) {
  const void* SAeEntry::*pointers[] = {&SAeEntry::rtHdrShortRedHist, &SAeEntry::rtHdrShortGreenHist,
                                       &SAeEntry::rtHdrShortBlueHist, &SAeEntry::rtHdrLongLumaHist};
  A().m_temporal.rtHdr.shortDelta = {-40, -77};
  const auto untouched = [&](const char* what) {
    EXPECT_EQ(A().GetDelatEvRtHdrShortHistogram(&Entry(), 2271, false, false), 0) << what;
    EXPECT_EQ(A().m_temporal.rtHdr.shortDelta.prev, -40) << what;
    EXPECT_EQ(A().m_temporal.rtHdr.shortDelta.acc, -77) << what;
    EXPECT_EQ(Dbg().shortHistTenPercentBin, 999) << what;
    EXPECT_EQ(Dbg().shortHistLinear98, 999) << what;
    EXPECT_EQ(Dbg().shortHistNegOutput, 999) << what;
  };
  Dbg().shortHistTenPercentBin = Dbg().shortHistLinear98 = Dbg().shortHistNegOutput = 999;
  for (const void* SAeEntry::*p : pointers) {
    const void* kept = Entry().*p;
    Entry().*p = nullptr;
    untouched("colour or long pointer");
    Entry().*p = kept;
  }
  Entry().rtHdrShortLumaHist = nullptr;
  untouched("short luminance");
  // The fast path needs only the fast histogram.
  Entry().rtHdrShortFastLumaHist = nullptr;
  EXPECT_EQ(A().GetDelatEvRtHdrShortHistogram(&Entry(), 2271, false, true), 0);
  EXPECT_EQ(Dbg().shortHistTenPercentBin, 999);
  Entry().rtHdrShortFastLumaHist = m_short;
  A().GetDelatEvRtHdrShortHistogram(&Entry(), 2271, false, true);
  EXPECT_NE(Dbg().shortHistTenPercentBin, 999);
}

TEST_F(RtHdr, EmptyShortHistogramPutsTheSharePointAtTheTop) {
  A().GetDelatEvRtHdrShortHistogram(&Entry(), 2271, false, false);
  EXPECT_EQ(Dbg().shortHistTenPercentBin, 0);
  EXPECT_EQ(Dbg().shortHistLinear98, 129);  // o = 1792: 128 + 2^0
}

TEST_F(RtHdr, SharePointOfTheLogHistogram) {
  uint32_t bins[128] = {}, share[128], cum[128];
  Histogram::Shares(bins, 128, share, cum);
  EXPECT_EQ(Histogram::FindMaxHistogramBin(cum, 64225, 118), 1792);
  bins[50] = 1000;
  Histogram::Shares(bins, 128, share, cum);
  EXPECT_EQ(cum[127], 65536u);
  EXPECT_EQ(Histogram::FindMaxHistogramBin(cum, 64225, 118), 700);
  // Everything clipped in the top bin: the refinement is held at its 33 maximum.
  bins[50] = 0;
  bins[127] = 1000;
  Histogram::Shares(bins, 128, share, cum);
  EXPECT_EQ(Histogram::FindMaxHistogramBin(cum, 64225, 118), 14 * 127 + 33);
  // Half in bin 100, half at the top: q = 2 x 256 is held at 281.
  bins[100] = 1000;
  Histogram::Shares(bins, 128, share, cum);
  EXPECT_EQ(Histogram::FindMaxHistogramBin(cum, 64225, 118), 14 * 127 + 33);
  bins[127] = 10;  // 98 % reached at bin 100 already
  Histogram::Shares(bins, 128, share, cum);
  EXPECT_EQ(Histogram::FindMaxHistogramBin(cum, 64225, 118), 1400);
}

TEST_F(RtHdr, ShortMeteringGainFollowsTheDistanceToItsTarget) {
  // All short pixels in one bin: the 98 % point o is 14 x its log bin; the
  // target level g comes from the held short EV on the built-in curve.
  struct Case {
    int16_t heldEv;  // 1356 -> g 1610, 896 -> g 1585
    int ch;
    int16_t settled;  // u x gain, Q8
  };
  const Case cases[] = {
      {1356, 86, -223},  // u = -406, gain 140
      {1356, 116, 11},   // u = 14, gain 204
      {896, 124, 98},    // u = 151, gain 167
      {1356, 115, 0},    // on target
  };
  for (const Case& c : cases) {
    const int i = LinearBinOf(c.ch);
    ASSERT_GT(i, 0) << c.ch;
    std::memset(m_short, 0, sizeof m_short);
    m_short[i] = 5000;
    SetHeldShortEv(c.heldEv);
    A().m_temporal.rtHdr.shortDelta = {};
    const int16_t v = Settled([] { return A().GetDelatEvRtHdrShortHistogram(&Entry(), 2271, false, false); });
    EXPECT_NEAR(v, c.settled, 2) << c.ch;
    EXPECT_EQ(Dbg().shortHistNegOutput, -v);
    EXPECT_EQ(Dbg().shortHistTenPercentBin, i);
  }
}

TEST_F(RtHdr, FaceBoxWeighsOnlyItsDeepInteriorUncapped) {
  // A 5 x 5-cell box over rows and columns 0..4 of a 640 x 480 frame.
  SSubjectInfo face{0, 0, 50, 50, 640, 480, 1};
  FillGrid(60);
  const auto at = [&](int r, int c, uint16_t v) {
    FillGrid(60);
    m_grid[r * 64 + c] = v;
    return A().getRtHdrFaceLuminance(&Entry(), &face, 1500);
  };
  // The centre cell is the only deep-interior one: it reads uncapped.
  EXPECT_GT(at(2, 2, 4000), at(2, 2, 2000));
  // Other inner cells are capped at twice the linear target.
  EXPECT_EQ(at(1, 1, 4000), at(1, 1, 2000));
  EXPECT_EQ(Dbg().rtHdrFaceWidthShare, 20);
  // Boxes outside the grid, empty boxes, zero frames and no grid give 0.
  SSubjectInfo outside{640, 0, 700, 50, 640, 480, 1};
  SSubjectInfo empty{100, 100, 100, 100, 640, 480, 1};
  SSubjectInfo noFrame{0, 0, 50, 50, 0, 480, 1};
  EXPECT_EQ(A().getRtHdrFaceLuminance(&Entry(), &outside, 1500), 0);
  EXPECT_EQ(A().getRtHdrFaceLuminance(&Entry(), &empty, 1500), 0);
  EXPECT_EQ(A().getRtHdrFaceLuminance(&Entry(), &noFrame, 1500), 0);
  Entry().lumaGrid = nullptr;
  EXPECT_EQ(A().getRtHdrFaceLuminance(&Entry(), &face, 1500), 0);
}

TEST_F(RtHdr, TwoFacesOfOneSignGiveTheOneNearerZeroOtherwiseTheirSum) {
  // Two 8 x 8-cell faces of a quarter frame width.
  Entry().face1 = {0, 0, 160, 80, 640, 480, 1};
  Entry().face2 = {320, 240, 480, 320, 640, 480, 1};
  struct Case {
    uint16_t level1, level2;
  };
  const Case cases[] = {{20, 40}, {40, 20}, {20, 3000}, {3000, 3000}};
  for (const Case& c : cases) {
    FillGrid(c.level1);
    for (int r = 24; r < 48; ++r)
      for (int cc = 32; cc < 64; ++cc) m_grid[r * 64 + cc] = c.level2;
    const int32_t f1 = A().getRtHdrFaceLuminance(&Entry(), &Entry().face1, 2271);
    const int32_t f2 = A().getRtHdrFaceLuminance(&Entry(), &Entry().face2, 2271);
    ASSERT_NE(f1, 0);
    ASSERT_NE(f2, 0);
    A().GetDelatEvRtHdrFaceAe(&Entry(), 2271, 0);
    const bool sameSign = (f1 < 0) == (f2 < 0);
    EXPECT_EQ(Dbg().rtHdrFaceError, sameSign ? std::max(f1, f2) : f1 + f2) << c.level1 << " " << c.level2;
  }
}

TEST_F(RtHdr, LongMeteringCurveFollowsTheMainEvInForce) {
  // Every cell half an EV below the target: x = -32 inside, a third at the
  // border, half of that one cell in; the mean w is -29.
  FillGrid(256);  // log 2048
  const int16_t target = 2176;
  struct Case {
    int16_t ev;
    int16_t settled;
  };
  const Case cases[] = {{2300, -24}, {2560, -24}, {2816, -144}, {3200, -144}};
  for (const Case& c : cases) {
    SetEv(c.ev);
    A().m_temporal.rtHdr.longDelta = {};
    EXPECT_NEAR(Settled([&] { return A().GetDelatEvRtHdrPatchLongDeltaEv(&Entry(), target); }), c.settled, 2)
        << c.ev;
  }
  // Between the two, a blend.
  SetEv(2688);
  A().m_temporal.rtHdr.longDelta = {};
  const int16_t mid = Settled([&] { return A().GetDelatEvRtHdrPatchLongDeltaEv(&Entry(), target); });
  EXPECT_LT(mid, -30);
  EXPECT_GT(mid, -140);
  // No grid: no dark cell, nothing to brighten.
  Entry().lumaGrid = nullptr;
  A().m_temporal.rtHdr.longDelta = {};
  EXPECT_EQ(A().GetDelatEvRtHdrPatchLongDeltaEv(&Entry(), target), 0);
}

TEST_F(RtHdr, PackedShortAndLongHalvesKeepTheirSigns) {
  FillGrid(256);
  Metering().targetLevel = 2176;
  SetEv(2816);
  SetHeldShortEv(1356);
  m_short[LinearBinOf(86)] = 5000;
  M().UpdateParameter();
  const uint32_t packed = M().GetRtHdrDeltaEv(1000, 1000, false);
  const int16_t s = A().m_temporal.rtHdr.shortDelta.prev, l = A().m_temporal.rtHdr.longDelta.prev;
  ASSERT_LT(s, 0);
  ASSERT_LT(l, 0);
  EXPECT_EQ(Fix::LowHalf(packed), s);
  EXPECT_EQ(Fix::HighHalf(packed), l);
}
