// Front metering members over a library started in-process: the
// white-balance combine and the 64-bit pixel-histogram sums, the pass
// branches and their signs, the smart-auto backlit test, the multi-frame and
// low-light HDR hysteresis, and the patch brightness, patch colour and
// high-EV white corrections.
#include <gtest/gtest.h>

#include <vector>

#include "ae_framework.h"
#include "metering_fixture.h"
#include "qvae_api.h"

namespace {

using namespace QvAe;

using FrontMeteringII = FrontMeteringFixture;

TEST_F(FrontMeteringII, WhiteBalanceCombineSpreadsBinsByTheGain) {
  struct Case {
    int16_t gain;
    int bin;
    uint32_t count;
    std::vector<std::pair<int, uint32_t>> out;  // the non-zero target bins
  };
  const Case cases[] = {
      {256, 10, 1600, {{10, 200}}},            // only divided by 8
      {200, 10, 1600, {{10, 200}}},            // a gain below 1.0 is not applied
      {512, 10, 1600, {{20, 100}, {21, 100}}},  // half of the eighth in each of two bins
      {384, 10, 1536, {{15, 128}, {16, 64}}},  // one whole bin and half of the next
      {512, 100, 1600, {{127, 200}}},          // targets past the top land in it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " bin " << c.bin);
    uint32_t src[128] = {}, dst[128];
    src[c.bin] = c.count;
    a->wbCombinePixelHisto(src, dst, c.gain);
    uint32_t expected[128] = {};
    for (const auto& [b, v] : c.out) expected[b] += v;
    for (int b = 0; b < 128; ++b) EXPECT_EQ(dst[b], expected[b]) << "bin " << b;
  }
}

TEST_F(FrontMeteringII, PixelHistogramsFromHostCountsPastThirtyTwoBits) {
  // Half of the pixels in bin 32 and half in bin 96, each count near the
  // u32 maximum: scaled to 8192 their sums need 64 bits.
  uint32_t full[128] = {};
  full[32] = full[96] = 0xFFFFFFFFu;
  uint32_t empty[128] = {};
  struct Case {
    const uint32_t *r, *g, *b;
    int16_t p50, p92;   // max(R, G, B)
    int16_t gr93;       // max(G, R)
  };
  const Case cases[] = {
      {full, full, full, 32 * 256, 96 * 256, 96 * 256},
      {full, nullptr, full, 32 * 256, 96 * 256, 96 * 256},  // a null green histogram counts as zero
      {nullptr, nullptr, nullptr, 0, 0, 0},
      {empty, empty, empty, 0, 0, 0},
  };
  entry->wbGainR = entry->wbGainB = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.r ? "r" : "-") << (c.g ? "g" : "-") << (c.b ? "b" : "-"));
    entry->redHist = c.r;
    entry->greenHist = c.g;
    entry->blueHist = c.b;
    a->dataPreparationPixelHisto(entry);
    EXPECT_EQ(a->rgbMaxPercentile[2], c.p50);
    EXPECT_EQ(a->rgbMaxPercentile[3], c.p92);
    EXPECT_EQ(a->grMaxPercentile[0], c.gr93);
  }
  a->dataPreparationPixelHisto(nullptr);
  EXPECT_EQ(a->rgbMaxPercentile[0], 0);
  EXPECT_EQ(a->greenHighBin, 0);
}

// The pass fixture: target 2048 and a linear level of 256 make the target-
// to-measured ratio exactly 1.0, so the moved percentile K is the first
// percentile argument p; Bv 2000 puts the still threshold L at 19456.
class FrontPass : public FrontMeteringII {
 protected:
  void SetUp() override {
    FrontMeteringII::SetUp();
    mp->switches[3] = 1;
    NewestBv(2000);
  }
  static constexpr int16_t kTarget = 2048;
  static constexpr int16_t kLevel = 256;
};

TEST_F(FrontPass, BranchesByTheMovedPercentile) {
  enum Form { kStill, kVideo, kRtHdr };
  struct Case {
    const char* name;
    Form form;
    int16_t p;
    int32_t passSwitch;
    int16_t result, kind;
  };
  // Over the top with p = q: M = 32767 gives Q = 230 and R = 76; Bv 2000
  // weighs it 109, so 109 x 76 >> 8 = 32.
  const Case cases[] = {
      {"still over", kStill, 29441, 1, 32, 5},
      {"still at the top limit", kStill, 29440, 1, 0, 1},
      {"still at L", kStill, 19456, 1, 0, 1},
      {"still with the pass off", kStill, 29441, 0, 0, 1},
      {"video over below its Bv", kVideo, 29441, 1, 0, 5},
      {"video under", kVideo, 1000, 1, 0, 1},
      {"real-time HDR over", kRtHdr, 29441, 1, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mp->switches[3] = c.passSwitch;
    int16_t r = 0;
    switch (c.form) {
      case kStill: r = a->calculatePass(kTarget, kLevel, c.p, c.p, c.p, c.p); break;
      case kVideo: r = a->calculatePassForVideo(kTarget, kLevel, c.p, c.p); break;
      case kRtHdr: r = a->calculatePassForRtHdr(kTarget, kLevel, c.p, c.p, c.p); break;
    }
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(a->passKind, c.kind);
    EXPECT_EQ(debug->passStatistic, c.p);
    EXPECT_EQ(debug->passMovedPercentile, c.p);
  }
}

TEST_F(FrontPass, UnderBranchSigns) {
  // The still form may only lift the frame back toward 0, the real-time-HDR
  // and food forms only brighten.
  bool stillPositive = false, rtHdrNegative = false, foodNegative = false;
  for (int16_t bv : {900, 1500, 2300, 3000}) {
    NewestBv(bv);
    for (int16_t dev : {0, 60, 80}) {
      a->redChromaDeviation = dev;
      for (int16_t colour : {-40, -30, 0}) {
        a->patchColorResult = colour;
        for (int p = 0; p < 19456; p += 1500) {
          for (int up : {0, 2000, 6000, 22000, 30000}) {
            const int16_t pp = static_cast<int16_t>(p);
            const int16_t r = static_cast<int16_t>(p + up > 32767 ? 32767 : p + up);
            SCOPED_TRACE(testing::Message() << "bv " << bv << " dev " << dev << " p " << p << " up " << up);
            const int16_t still = a->calculatePass(kTarget, kLevel, pp, pp, r, r);
            EXPECT_GE(still, 0);
            const int16_t rt = a->calculatePassForRtHdr(kTarget, kLevel, pp, r, r);
            EXPECT_LE(rt, 0);
            EXPECT_EQ(a->passKind, 3);
            const int16_t food = a->calculatePassForFood(kTarget, kLevel, pp, pp, r, r);
            EXPECT_LE(food, 0);
            stillPositive |= still > 0;
            rtHdrNegative |= rt < 0;
            foodNegative |= food < 0;
          }
        }
      }
    }
  }
  // The sweep reaches both signs' non-zero values.
  EXPECT_TRUE(stillPositive);
  EXPECT_TRUE(rtHdrNegative);
  EXPECT_TRUE(foodNegative);
}

TEST_F(FrontPass, StillAndFoodWrappersStandDownInAwbMode) {
  a->grMaxPercentile[0] = a->grMaxPercentile[1] = a->grMaxPercentile[2] = a->grMaxPercentile[3] = 29441;
  // linear(2048) = 256: the wrappers meet the over branch of the fixture.
  debug->awbMode = 0;
  EXPECT_EQ(a->getDeltaEvByPass(kTarget, 2048), 32);
  EXPECT_EQ(debug->passCorrection, -32);
  debug->awbMode = 1;
  for (bool food : {false, true}) {
    SCOPED_TRACE(food ? "food" : "still");
    debug->passCorrection = 77;
    EXPECT_EQ(food ? a->getDeltaEvByPassForFood(kTarget, 2048) : a->getDeltaEvByPass(kTarget, 2048), 0);
    EXPECT_EQ(debug->passCorrection, 0);
  }
  // The real-time-HDR wrapper does not look at the AWB mode.
  EXPECT_EQ(a->getDeltaEvByPassForRtHdr(kTarget, 2048), 0);
  EXPECT_EQ(a->passKind, 5);
}

TEST_F(FrontMeteringII, SmartAutoBacklit) {
  struct Case {
    uint32_t low, high, spread;
    int16_t bv;
    bool result;
  };
  const Case cases[] = {
      {0, 200, 34, 3000, false},  // the spread limit, whatever the levels
      {0, 255, 60, 3000, false},
      {0, 200, 0, 3000, true},
      {0, 200, 33, 3000, true},  // its level limit is 0
      {1, 200, 33, 3000, false},
      {10, 200, 10, 3000, true},  // level limit 11
      {11, 200, 0, 3000, false},
      {0, 139, 0, 3000, false},
      {0, 200, 0, 1919, false},
      {0, 200, 0, 1920, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " " << c.high << " " << c.spread << " " << c.bv);
    NewestBv(c.bv);
    EXPECT_EQ(a->backlitDetectionSmartAuto(c.low, c.high, c.spread), c.result);
    EXPECT_EQ(st->m_meteringWords.smartAutoBacklit, c.result ? 1 : 0);
    EXPECT_EQ(debug->smartAutoResult, c.result ? 1 : 0);
  }
}

// Multi-frame and low-light HDR: the log histogram's top bins against the
// share threshold, frame after frame through the hysteresis.
class FrontHdrDecision : public FrontMeteringII {
 protected:
  void Top(int32_t e) {
    for (int32_t& b : a->logLumaHistogram) b = 0;
    a->logLumaHistogram[127] = e;
  }
  struct Step {
    const char* name;
    int32_t e;
    int16_t liveDelta;
    int32_t captureInfo;
    bool on;
  };
  template <size_t N>
  void Run(const Step (&steps)[N], bool lowLight, const int16_t& on) {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      Top(s.e);
      st->m_live.liveDeltaEv = s.liveDelta;
      st->m_values.captureInfo = s.captureInfo;
      if (lowLight) {
        a->getLLHdrRatio();
      } else {
        a->getMfHdrRatio();
      }
      EXPECT_EQ(on, s.on ? 1 : 0);
      EXPECT_EQ(debug->hdrRatio, s.e);
    }
  }
};

TEST_F(FrontHdrDecision, MultiFrameHysteresis) {
  // Bv 1500: start bin 116, full Bv weight; threshold 0.04 x 8192 = 327.68.
  NewestBv(1500);
  st->m_values.mfHdrEvCompensation = 5;
  const Step steps[] = {
      {"all of the share", 426, 0, 0, true},
      {"a little above the threshold keeps it", 330, 0, 0, true},
      {"at the threshold", 328, 0, 0, false},
      {"a little above does not set it", 330, 0, 0, false},
      {"set again", 426, 0, 0, true},
      {"not converged", 426, 300, 0, false},
      {"capture info 3", 0, 0, 3, true},
      {"capture info 1", 426, 0, 1, false},
  };
  Run(steps, false, st->m_values.exposureWords.mfHdrOn);
  EXPECT_EQ(st->m_values.mfHdrEvCompensation, 0);  // cleared when set on
}

TEST_F(FrontHdrDecision, LowLightHysteresis) {
  // Bv 1000 and no faces: start bin 120, Bv weight 256, threshold 163.84.
  NewestBv(1000);
  const Step steps[] = {
      {"all of the share", 213, 0, 0, true},
      {"a little above the threshold keeps it", 170, 0, 0, true},
      {"at the threshold", 164, 0, 0, false},
      {"a little above does not set it", 170, 0, 0, false},
      {"capture info 2", 0, 0, 2, true},
      {"capture info 1", 213, 0, 1, false},
  };
  Run(steps, true, st->m_values.exposureWords.llHdrOn);
  // Too bright for a low-light capture.
  NewestBv(1473);
  Top(8192);
  st->m_values.captureInfo = 0;
  a->getLLHdrRatio();
  EXPECT_EQ(st->m_values.exposureWords.llHdrOn, 0);
}

TEST_F(FrontMeteringII, PatchBrightnessNeedsSpreadAndBrightCells) {
  // Bright cells 1.5 EV above a target of 2500 in Bv 4000 light, with
  // headroom below saturation: each weighs 128, the rest nothing.
  struct Case {
    int16_t spread;  // maximum unsaturated minus mean log2 level
    int bright;
    int16_t result;
  };
  const Case cases[] = {
      {512, 100, 50}, {384, 100, 0}, {300, 100, 0}, {0, 100, 0},
      {512, 50, 0},   {512, 64, 16},  // (64 - 51) x 256 / 25 = 133 of 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spread " << c.spread << " bright " << c.bright);
    a->saturationLogY = 3072;
    for (int i = 0; i < 256; ++i) a->logLumaPlane[i] = i < c.bright ? 2884 : 1800;
    a->meanLogY = 2000;
    a->maxUnsaturatedLogY = static_cast<int16_t>(2000 + c.spread);
    EXPECT_EQ(a->patchBrightnessCorrection(4000, 2500), c.result);
    EXPECT_EQ(debug->patchBrightness, c.result);
    EXPECT_EQ(debug->patchBrightCells, c.bright);
  }
}

TEST_F(FrontMeteringII, PatchColourWindowOverTheTarget) {
  // Weight 16 for the neutral chroma step, every cell at one distance from
  // the target.
  static int8_t table[1024] = {};
  table[15 * 32 + 15] = 16;
  scene->algorithm.tables[12].data = reinterpret_cast<const int16_t*>(table);
  struct Case {
    int16_t diff;
    int16_t result;
  };
  const Case cases[] = {{-769, 0}, {-768, 0}, {-672, 128}, {0, 256}, {448, 128}, {640, 0}, {641, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diff);
    for (int i = 0; i < 256; ++i) {
      a->logLumaPlane[i] = static_cast<int16_t>(2000 + c.diff);
      a->redChromaPlane[i] = a->blueChromaPlane[i] = 0;
    }
    EXPECT_EQ(a->patchColorCorrection(0, 2000), c.result);
    EXPECT_EQ(a->patchColorResult, c.result);
    EXPECT_EQ(debug->patchColour, c.result);
  }
}

TEST_F(FrontMeteringII, HighEvWhiteByBv) {
  // Every cell grey at the target: share 256 (e = 64).
  for (int i = 0; i < 256; ++i) {
    a->logLumaPlane[i] = 2500;
    a->redChromaPlane[i] = a->blueChromaPlane[i] = 0;
  }
  struct Case {
    int16_t bv;
    int16_t result;
  };
  const Case cases[] = {{1000, 0}, {1535, 0}, {1536, 0}, {1700, 13}, {1838, 25},
                        {3000, 25}, {3681, 76}, {5000, 76}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bv);
    const int16_t r = a->highEvWhiteCorrection(c.bv, 2500);
    EXPECT_EQ(r, c.result);
    EXPECT_LE(r, 76);
    EXPECT_EQ(debug->highEvWhiteShare, 256);
    EXPECT_EQ(debug->highEvWhiteBv, c.bv);
  }
  // Coloured cells are not white.
  for (int16_t& v : a->redChromaPlane) v = 77;
  EXPECT_EQ(a->highEvWhiteCorrection(5000, 2500), 0);
  EXPECT_EQ(debug->highEvWhiteShare, 0);
}

TEST_F(FrontMeteringII, CentreAreaLevelsStayInsideTheirDebugFields) {
  // A host class map that puts every cell in the centre area: only the 70
  // debug fields of the centre-area levels are written, not the words after
  // them.
  static int16_t allCentre[256] = {};
  scene->meteringPatch[2].data = allCentre;
  scene->meteringPatch[2].count = 256;
  for (int16_t& v : a->logLumaPlane) v = 1234;
  debug->liveNeedHdr = 77;
  a->dataPreparationLumColor(entry, 2000);
  EXPECT_EQ(debug->centreAreaLogY[69], 1234);
  EXPECT_EQ(debug->liveNeedHdr, 77);
  EXPECT_EQ(a->centreLogY, 1234);  // all cells are class 0
}

TEST_F(FrontMeteringII, StillDrcInTheDefaultDiagramSmoothsToZero) {
  st->m_values.expDiagram = 4;
  a->drcStrength = -300;
  a->drcStrengthIntegral = -2000;
  int32_t last = 300;
  for (int i = 0; i < 60; ++i) {
    const int32_t d = a->drcStrCalculationForStill(0, 0);
    EXPECT_LE(d < 0 ? -d : d, last) << i;
    last = d < 0 ? -d : d;
    EXPECT_EQ(st->m_live.hdrAutoState[0], 0);  // HDR auto is not on this frame
    EXPECT_EQ(st->m_meteringWords.drcStrengthCopy, d);
  }
  EXPECT_EQ(last, 0);
}

}  // namespace
