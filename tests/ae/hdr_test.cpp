// MF-HDR and LL-HDR decisions, DRC strength and low contrast on hand-set
// statistics: the hysteresis of both HDR decisions, the EV gap under a base
// compensation, the EV floor of MF-HDR, the face limit of the DRC, and the
// ranges every value keeps on extreme and empty statistics.
#include "metering_fixture.h"

using namespace QvAe;

namespace {

class Hdr : public MeteringTest {
 public:
  void SetUp() override {
    MeteringTest::SetUp();
    A().UpdateParameter();
    Metering().hdrAutoThisFrame = 1;
    V().lastRemainingError = 0;
    V().exposure[0].m_factors.converged = 1;
  }
  static SHdrStateWords& W() { return M().m_words.hdr; }
  static int16_t Gap() { return static_cast<int16_t>(V().llHdrEvComp); }
  static int16_t Base() { return static_cast<int16_t>(V().llHdrBaseEvComp); }

  // Statistics of a wide-dynamic-range frame: a clipped fifth of the
  // pixels, dark low levels, dark border strips and many dark patches.
  static void WideRange() {
    CAlgorithm& a = A();
    for (uint32_t& b : a.m_histRGB) b = 0;
    a.m_histRGB[10] = 8192 - 1640;
    a.m_histRGB[127] = 1640;
    for (int i = 0; i < 256; ++i) a.m_logY[i] = (i / 16 <= 1 || i / 16 >= 14) ? 900 : 2000;
    for (uint32_t& b : a.m_darkPatchHist) b = 0;
    a.m_darkPatchHist[0] = 100;
    for (int k = 0; k < 4; ++k) a.m_pixelPercentiles.p20[k] = a.m_pixelPercentiles.p50[k] = 256;
    a.m_pixelPercentiles.maxRgb[4] = 256;
  }
  static void Ratio(int32_t ev) {
    SetEv(ev);
    A().getMFHdrRatio(static_cast<int16_t>(ev), 256, 256, 32512, 32512);
  }
};

}  // namespace

TEST_F(Hdr, LlHdrHysteresisOnAt204OffAt165) {
  struct Step {
    int16_t ratio;
    uint8_t on;
  };
  const Step steps[] = {{203, 0}, {204, 1}, {166, 1}, {165, 0}, {166, 0}, {256, 1}, {0, 0}};
  for (const Step& s : steps) {
    V().llHdrEvComp = 768;
    A().SetLLHdrControlFactor(s.ratio, 0);
    EXPECT_EQ(V().realLlHdr, s.on) << s.ratio;
    EXPECT_EQ(W().llHdrHysteresis, s.on) << s.ratio;
    EXPECT_EQ(Gap(), s.on ? 768 : 0) << s.ratio;
  }
}

TEST_F(Hdr, LlHdrGapShortensByTheBase) {
  V().llHdrEvComp = 768;
  A().SetLLHdrControlFactor(256, -100);
  EXPECT_EQ(V().realLlHdr, 1);
  EXPECT_EQ(Base(), -100);
  EXPECT_EQ(Gap(), 668);
  EXPECT_EQ(Dbg().llHdrEvGap, 668);
  // A zero gap word falls back to 768 before the shortening; a base of 0
  // keeps the full gap.
  V().llHdrEvComp = 0;
  A().SetLLHdrControlFactor(256, -20);
  EXPECT_EQ(Gap(), 748);
  V().llHdrEvComp = 768;
  A().SetLLHdrControlFactor(256, 0);
  EXPECT_EQ(Gap(), 768);
}

TEST_F(Hdr, LlHdrCaptureCodes) {
  V().llHdrEvComp = 768;
  A().SetLLHdrControlFactor(256, -60);  // held: base -60, gap 768
  // Code 2 restores the held base even without a ratio; code 1 clears all.
  State().m_live.captureInfoCode = 2;
  V().llHdrEvComp = 512;
  A().SetLLHdrControlFactor(0, -10);
  EXPECT_EQ(V().realLlHdr, 1);
  EXPECT_EQ(Base(), -60);
  EXPECT_EQ(Gap(), 512);
  State().m_live.captureInfoCode = 1;
  A().SetLLHdrControlFactor(256, -10);
  EXPECT_EQ(V().realLlHdr, 0);
  EXPECT_EQ(Gap(), 0);
  EXPECT_EQ(W().llHdrBaseHeld, 0);
}

TEST_F(Hdr, MfHdrNeedsEvAbove2303AndKeepsItsHysteresis) {
  V().expDiagram = static_cast<EExpDiagram>(32);
  WideRange();
  // Everything asks for MF-HDR, but not at EV 2303 or below.
  for (int32_t ev : {1024, 2303}) {
    Ratio(ev);
    EXPECT_EQ(State().m_live.mfHdr, 0) << ev;
    EXPECT_EQ(V().seamlessHdr, 0) << ev;
    EXPECT_EQ(W().mfHdrRatio, 0) << ev;
  }
  Ratio(2560);
  EXPECT_EQ(State().m_live.mfHdr, 1);
  EXPECT_EQ(V().seamlessHdr, 1);
  EXPECT_EQ(W().mfHdrHysteresis, 1);
  EXPECT_GE(W().mfHdrRatio, 512);
  // The base compensation of the dark strips raises both EVs of the pair.
  const int16_t b = static_cast<int16_t>(V().mfHdrBaseEvComp);
  EXPECT_GT(b, 0);
  EXPECT_EQ(static_cast<int16_t>(V().mfHdrPlusEvComp), 256 + b);
  EXPECT_EQ(static_cast<int16_t>(V().mfHdrMinusEvComp), -512 + b);
  // With the hysteresis set it stays on at EV 2420 (P = 232); a frame that
  // is not converged ends the hysteresis, and the next weak frame is off.
  Ratio(2420);
  EXPECT_EQ(State().m_live.mfHdr, 1);
  V().exposure[0].m_factors.converged = 0;
  Ratio(2420);
  EXPECT_EQ(W().mfHdrHysteresis, 0);
  V().exposure[0].m_factors.converged = 1;
  Ratio(2300);
  EXPECT_EQ(State().m_live.mfHdr, 0);
  // Capture code 3 forces it on, code 1 off.
  State().m_live.captureInfoCode = 3;
  Ratio(2300);
  EXPECT_EQ(V().seamlessHdr, 1);
  State().m_live.captureInfoCode = 1;
  Ratio(2560);
  EXPECT_EQ(V().seamlessHdr, 0);
}

TEST_F(Hdr, BasesReadTheMaxRgbMedianOfThePercentileRecord) {
  // Many dark patches with a bright middle of max(R,G,B) but dark R, G and
  // B maxima at their 50 % levels (a saturated colour): the MF-HDR and
  // LL-HDR bases follow the max(R,G,B) median, which leaves no room.
  CAlgorithm& a = A();
  for (int16_t& y : a.m_logY) y = 2000;  // no dark strip
  for (int k = 0; k < 4; ++k) a.m_pixelPercentiles.p50[k] = 512;
  SetEv(2560);
  Dbg().drcStrength = 64;  // dark count D4: f = 256
  struct Case {
    int16_t median;
    int16_t mfBase, llBase;
  };
  for (const Case c : {Case{512, 76, -76}, Case{4096, 0, 0}}) {
    a.m_pixelPercentiles.maxRgb[4] = c.median;
    EXPECT_EQ(a.getBaseEvMFHdr(), c.mfBase) << c.median;
    EXPECT_EQ(a.getBaseEvLLHdrForDxO(), c.llBase) << c.median;
  }
}

TEST_F(Hdr, MfHdrOffOutsideItsDiagramsAndInVideo) {
  WideRange();
  for (int d : {4, 37, 48}) {
    V().expDiagram = static_cast<EExpDiagram>(d);
    Ratio(2560);
    EXPECT_EQ(V().seamlessHdr, 0) << d;
    EXPECT_EQ(static_cast<int16_t>(V().mfHdrPlusEvComp), 256) << d;
    EXPECT_EQ(static_cast<int16_t>(V().mfHdrMinusEvComp), -512) << d;
  }
  V().expDiagram = static_cast<EExpDiagram>(32);
  Exposure().video = 1;
  Ratio(2560);
  EXPECT_EQ(V().seamlessHdr, 0);
}

TEST_F(Hdr, DrcFaceLimitAndDiagram4) {
  V().expDiagram = static_cast<EExpDiagram>(32);
  WideRange();
  for (int k = 0; k < 4; ++k) A().m_pixelPercentiles.p10[k] = 0;
  A().m_darkPatchHist[0] = 150;  // S = 128 x 5
  SetBv(2304);
  Entry().face1.valid = 1;
  for (int f = 0; f < 200; ++f) A().drcStrCalculation();
  // Strongest by the statistics (S = 640), limited by the face at LV 2304.
  EXPECT_GE(A().m_drcStrength, -594);
  EXPECT_LE(A().m_drcStrength, -580);
  Entry().face1.valid = 0;
  for (int f = 0; f < 200; ++f) A().drcStrCalculation();
  EXPECT_LE(A().m_drcStrength, -1020);
  V().expDiagram = static_cast<EExpDiagram>(4);
  for (int f = 0; f < 400; ++f) A().drcStrCalculation();
  EXPECT_EQ(A().m_drcStrength, 0);
  EXPECT_EQ(State().m_live.longOffset, 0);  // HDR auto on: carries the strength
}

TEST_F(Hdr, LowContrastOfACloudyFrame) {
  // Bright, unclipped, cloudy and neutral: every factor 256.
  A().m_topComplementRGB = 127;
  A().m_maxWRG = A().m_maxWBG = 0;
  Dbg().cloudyOutput = 102;
  SetBv(3200);
  int16_t v = 0;
  for (int f = 0; f < 100; ++f) v = A().detectLowContrastForCloudy();
  EXPECT_GE(v, 250);
  EXPECT_LE(v, 262);
  // A colourful frame has none.
  A().m_maxWRG = 204;
  for (int f = 0; f < 100; ++f) v = A().detectLowContrastForCloudy();
  EXPECT_EQ(v, 0);
}

TEST_F(Hdr, ExtremeAndEmptyStatisticsKeepTheRanges) {
  // Statistics at both ends of their types, and none at all.
  auto fill = [](int32_t v) {
    CAlgorithm& a = A();
    for (uint32_t& b : a.m_histRGB) b = static_cast<uint32_t>(v < 0 ? 0xFFFFFFFFu : v);
    for (uint32_t& b : a.m_darkPatchHist) b = static_cast<uint32_t>(v < 0 ? 0xFFFFFFFFu : v);
    for (uint32_t& b : a.m_linearCumHist) b = static_cast<uint32_t>(v < 0 ? 0xFFFFFFFFu : v);
    for (int16_t& y : a.m_logY) y = static_cast<int16_t>(v);
    for (int16_t& y : a.m_logRG) y = static_cast<int16_t>(v);
    for (int16_t& y : a.m_logBG) y = static_cast<int16_t>(v);
    for (int16_t& y : a.m_maxRgbPercentile) y = static_cast<int16_t>(v);
    for (int k = 0; k < 4; ++k)
      a.m_pixelPercentiles.p10[k] = a.m_pixelPercentiles.p20[k] = a.m_pixelPercentiles.p50[k] =
          static_cast<int16_t>(v);
    for (int16_t& y : a.m_pixelPercentiles.maxRgb) y = static_cast<int16_t>(v);
    a.m_pixelPercentiles.top8Share = static_cast<int16_t>(v);
    a.m_topComplementRGB = static_cast<int16_t>(v);
    a.m_maxWRG = a.m_maxWBG = static_cast<int16_t>(v);
    a.m_meanLogY = static_cast<int16_t>(v);
    Dbg().drcStrength = Dbg().cloudyOutput = static_cast<int16_t>(v);
  };
  for (int32_t v : {0, 32767, -32768, -1}) {
    for (int d : {0, 32, 44, 50, 37, 4}) {
      for (int32_t ev : {-32768, 0, 2560, 32767}) {
        fill(v);
        V().expDiagram = static_cast<EExpDiagram>(d);
        V().lastRemainingError = 0;
        SetEv(ev);
        SetBv(ev);
        V().hdrModeUi = (ev & 1) ? 1 : 0;
        for (int f = 0; f < 3; ++f) A().GetDeltaEvRgbHistHdrAuto(&Entry(), 2271, static_cast<int16_t>(v));
        SCOPED_TRACE(testing::Message() << "v " << v << " diagram " << d << " ev " << ev);
        EXPECT_GE(A().m_drcStrength, -1100);
        EXPECT_LE(A().m_drcStrength, 0);
        EXPECT_LE(W().llHdrHysteresis, 1);
        EXPECT_LE(W().mfHdrHysteresis, 1);
        EXPECT_LE(V().realLlHdr, 1);
        EXPECT_GE(W().mfHdrRatio, 0);
        EXPECT_LE(W().mfHdrRatio, 1024 * 460 / 256);
        EXPECT_GE(Dbg().llHdrRatio, 0);
        EXPECT_LE(Dbg().llHdrRatio, 256);
        EXPECT_LE(Gap(), 768);
        EXPECT_GE(Gap(), 0);
        EXPECT_LE(Base(), 0);
        EXPECT_GE(Base(), -76);
        const int16_t chart = A().detectSGColorChart();
        EXPECT_GE(chart, 0);
        EXPECT_LE(chart, 256);
      }
    }
  }
}
