// Front metering members over a library started in-process: the face-unlock
// gain, the real-time-HDR correction weights, the two-face sign rules, the
// luminance-saturation and spot/centre-mix curves and the face flash weight.
#include <gtest/gtest.h>

#include <vector>

#include "ae_framework.h"
#include "metering_fixture.h"
#include "qvae_api.h"

namespace {

using namespace QvAe;

class FrontMeteringUnit : public FrontMeteringFixture {
 protected:
  void SetUp() override {
    FrontMeteringFixture::SetUp();
    if (HasFatalFailure()) return;
    grid.assign(64 * 48, 1024);
    entry->lumaGrid = grid.data();
    entry->redHist = entry->greenHist = entry->blueHist = hist;
  }

  // Grid cells of a face box (grid rows r0..r1 - 1, columns c0..c1 - 1) at
  // level v; the record in a 64 x 48 frame.
  SSubjectInfo FaceBox(int r0, int c0, int r1, int c1, uint16_t v) {
    for (int r = r0; r < r1; ++r) {
      for (int c = c0; c < c1; ++c) grid[r * 64 + c] = v;
    }
    return SSubjectInfo{static_cast<uint16_t>(c0), static_cast<uint16_t>(r0), static_cast<uint16_t>(c1),
                        static_cast<uint16_t>(r1), 64, 48, 1};
  }

  std::vector<uint16_t> grid;
  uint32_t hist[128] = {};
};

TEST_F(FrontMeteringUnit, FaceUnlockGainByRingSum) {
  // Every cell at the top of the bright curve: 665 each, all 256 bright, so
  // the new entry is 665 and the gain follows the other three entries.
  for (int16_t& v : a->logLumaPlane) v = 3072;
  struct Case {
    int16_t others[3];  // the other three ring entries
    int32_t gain;
  };
  // Ring sums 2048, 3072 and 5120.
  for (const Case& c : {Case{{461, 461, 461}, 256}, Case{{802, 802, 803}, 243}, Case{{1485, 1485, 1485}, 243}}) {
    SCOPED_TRACE(665 + c.others[0] + c.others[1] + c.others[2]);
    SMeteringWords& w = st->m_meteringWords;
    w.faceUnlockRingIndex = 0;
    for (int i = 1; i < 4; ++i) w.faceUnlockRing[i] = c.others[i - 1];
    const int16_t u = a->dataPreparationFaceUnLock();
    EXPECT_EQ(w.faceUnlockRing[0], 665);
    EXPECT_EQ(w.faceUnlockRingIndex, 1);
    EXPECT_EQ(u, (c.gain * 665) >> 8);
  }
  // Fewer than 100 bright cells store 0, and the result stays 0.
  for (int i = 0; i < 256; ++i) a->logLumaPlane[i] = i < 99 ? 3072 : 2048;
  st->m_meteringWords.faceUnlockRingIndex = 3;
  EXPECT_EQ(a->dataPreparationFaceUnLock(), 0);
  EXPECT_EQ(st->m_meteringWords.faceUnlockRing[3], 0);
  EXPECT_EQ(st->m_meteringWords.faceUnlockRingIndex, 0);
}

TEST_F(FrontMeteringUnit, RtHdrCorrectionWeightsByNewestBv) {
  // A grid 2 EV below the target level: the long-exposure metering finds
  // every cell dark (its dark share 100 in debug 622) and a small long
  // delta, for which the long curve is 0; the dark-share curve is -89.
  mp->switches[10] = 0;
  mp->targetLevel = 1024;
  grid.assign(64 * 48, 256);
  struct Case {
    int16_t bv;
    int16_t correction;
  };
  for (const Case& c : {Case{2560, 0}, Case{3072, -89}}) {
    SCOPED_TRACE(c.bv);
    NewestBv(c.bv);
    debug->rtHdrDarkShare = 100;
    const uint32_t r = st->m_metering.GetRtHdrDeltaEv(3000, 0, false);
    EXPECT_EQ(debug->rtHdrShortCorrection, c.correction);
    EXPECT_EQ(static_cast<int16_t>(r >> 16), a->rtHdrLongOutput);  // the long delta unchanged
  }
}

TEST_F(FrontMeteringUnit, TwoFacesCombineBySign) {
  CExposure& live = st->m_values.exposure[CExposure::kLiveview];
  live.m_factors.av = 0;
  entry->bv = 1000;
  mp->targetLevel = 4000;
  const uint16_t bright = 2048, brighter = 4000, dark = 256, darker = 64;
  struct Case {
    uint16_t first, second;
  };
  // Target 2560 (1024): the faces meter above or below it.
  for (const Case& c : {Case{bright, dark}, Case{dark, bright}, Case{bright, brighter}, Case{dark, darker}}) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
    grid.assign(64 * 48, 1024);
    entry->face1 = FaceBox(4, 4, 24, 28, c.first);
    entry->face2 = FaceBox(24, 34, 44, 58, c.second);
    a->GetDeltaEvFace(entry, 2560, 0);
    const int16_t f0 = debug->face0DeltaEv, f1 = debug->face1DeltaEv;
    ASSERT_EQ(debug->faceCount, 2);
    ASSERT_NE(f0, 0);
    ASSERT_NE(f1, 0);
    const SMeteringWords& w = st->m_meteringWords;
    if ((f0 > 0) == (f1 > 0)) {
      EXPECT_EQ(a->faceCombined, std::max(f0, f1));  // the larger, or the one nearer 0
      EXPECT_EQ(w.faceOpposingDeltaEv, 0);
    } else {
      EXPECT_EQ(a->faceCombined, std::max(f0, f1));  // the positive one
      EXPECT_EQ(w.faceOpposingDeltaEv, std::min(f0, f1));
    }
  }
}

TEST_F(FrontMeteringUnit, SpotCentreMixCurves) {
  for (uint16_t& y : stats->y) y = 1024;  // spot delta 0 at target 2560
  struct Case {
    int32_t rtHdr, hdrAuto;
    int16_t diff, bv, mix;
  };
  for (const Case& c : {Case{0, 0, 127, 2176, 0}, Case{0, 0, 204, 2176, 76}, Case{0, 0, 256, 2200, 128},
                        Case{0, 0, 409, 3000, 204}, Case{0, 0, 2000, 3000, 204}, Case{0, 0, 409, 1280, 60},
                        Case{0, 0, 409, 1000, 0}, Case{1, 0, 614, 2176, 89}, Case{1, 0, 2000, 2176, 148},
                        Case{0, 1, 332, 2176, 128}, Case{1, 1, 2000, 2176, 204}}) {
    SCOPED_TRACE(testing::Message() << c.diff << " at " << c.bv << " rt " << c.rtHdr << " auto " << c.hdrAuto);
    mp->rtHdrThisFrame = c.rtHdr;
    mp->hdrAutoThisFrame = c.hdrAuto;
    NewestBv(c.bv);
    EXPECT_EQ(a->spotCenterMixMeteringCorrection(c.diff, entry, 2560), c.mix);
    EXPECT_EQ(a->spotCenterMix, c.mix);
    EXPECT_EQ(debug->mixSpotDeltaEv, 0);
    EXPECT_EQ(debug->meteringType, 10);  // the spot metering ran again
  }
}

TEST_F(FrontMeteringUnit, LuminanceSaturationTerms) {
  // Centre area (classes 0..6) uniform; one bright peak.
  auto centre = [&](uint16_t y, int32_t peak) {
    for (int i = 0; i < 256; ++i) {
      stats->y[i] = y;
      a->peakPlane[i] = y;
    }
    a->peakPlane[119] = peak;
  };
  // Bright term: log average 2176 (wAvg 256), peak 640 above it (wDiff
  // -102) at 2816 (wPeak 256), scene Bv 2094 (wBv 256).
  centre(362, 2048);
  a->redChromaDeviation = a->blueChromaDeviation = 0;
  entry->bv = 2094;
  EXPECT_EQ(a->luminanceSatuationCorrection(entry, 0), -102);
  EXPECT_EQ(debug->saturationBrightTerm, -102);
  EXPECT_EQ(debug->saturationRangeTerm, 0);
  // Range term: log maximum 512 above the minimum (wRange -76), Bv 1280
  // (wBv2 256, bright weight 0), chroma deviation 25 (wF 256).
  for (int i = 0; i < 256; ++i) stats->y[i] = i == 119 ? 1024 : 256;
  a->redChromaDeviation = 25;
  entry->bv = 1280;
  EXPECT_EQ(a->luminanceSatuationCorrection(entry, 0), -76);
  EXPECT_EQ(debug->saturationBrightTerm, 0);
  EXPECT_EQ(debug->saturationRangeTerm, -76);
  EXPECT_EQ(debug->saturationMaxLogY - debug->saturationMinLogY, 512);
}

TEST_F(FrontMeteringUnit, FaceFlashWeight) {
  // A face curve of our own: the combined face delta EV passes unchanged.
  const int16_t identity[] = {-2048, -2048, 2048, 2048};
  scene->algorithm.tables[7] = SS16Table{4, {}, identity};
  entry->face1 = FaceBox(8, 8, 40, 56, 2048);
  entry->face2 = SSubjectInfo{};
  entry->bv = 1000;
  mp->targetLevel = 4000;
  CContext::GetInstance()->SetZornaFlashState(kFlashNoFlashLatched);
  struct Case {
    int16_t bv;
    bool weighted;  // false: 0; true: the unweighted output
  };
  for (const Case& c : {Case{1151, false}, Case{1100, false}, Case{1356, true}, Case{3000, true}}) {
    SCOPED_TRACE(c.bv);
    a->faceOutput = a->faceIntegral = 0;
    NewestBv(c.bv);
    const int16_t out = a->GetDeltaEvFace(entry, 2560, 0);
    const int32_t raw = debug->faceCurveOutput;
    ASSERT_GT(raw, 0);
    EXPECT_EQ(out, c.weighted ? ((25 * raw) >> 8) + ((20 * raw) >> 8) : 0);
  }
}

}  // namespace
