// The front metering's histogram, HDR-auto, backlit, pass and cell terms
// through dlopen on the fake host: their debug words, the pre-gamma
// factors, the HDR capture code of the live-view factors and the backlit
// scene's exposure. Every frame must be metered by the dispatch (the
// version tag in the debug block): a frame it leaves unmetered fails.
#include <gtest/gtest.h>

#include <vector>

#include "front_session.h"
#include "host/ae_scene.h"

using namespace frontae;
using fakehost::AeScene;

namespace {

#define FN(name) FRONT_FN(lib, name)

constexpr uint32_t kFrontTag = 0xBDAC0706u;

class FrontMeteringTerms : public FrontSession<> {
 protected:
  // Planes of one level; each histogram with count in bin `bin` (or none).
  void Planes(uint16_t level) {
    grid.assign(64 * 48, level);
    entry->lumaGrid = entry->redPlane = entry->greenPlane = entry->bluePlane = grid.data();
    entry->redHist = redHist;
    entry->greenHist = greenHist;
    entry->blueHist = blueHist;
    entry->wbGainR = entry->wbGainB = 256;
  }
  static void Bin(uint32_t* h, int bin, uint32_t count) {
    for (int i = 0; i < 128; ++i) h[i] = i == bin ? count : 0;
  }
  // Runs one frame; true when the metering dispatch metered it.
  bool Frame() {
    debug->versionTag = 0;
    FN(QvAeState_Main)();
    return debug->versionTag == kFrontTag;
  }
  // One closed-loop frame on a fake-host scene: the live-view EV goes back
  // to the sensor.
  bool LoopFrame(AeScene& scene) {
    scene.Render(entry);
    const bool metered = Frame();
    scene.Apply(FN(QvAeResource_GetValue)(kValueLiveview)->ev);
    return metered;
  }

  std::vector<uint16_t> grid;
  uint32_t redHist[128] = {}, greenHist[128] = {}, blueHist[128] = {};
};

#define METERED(frame) ASSERT_TRUE(frame) << "the metering dispatch did not meter the frame"

TEST_F(FrontMeteringTerms, SpotFrameRecordsTheHdrAutoPercentiles) {
  Planes(1024);
  for (uint32_t* h : {redHist, greenHist, blueHist}) Bin(h, 64, 8000);
  property->metering.hdrAutoState[0] = 1;
  FN(QvAE_MeteringMode_set)(kMeteringSpot, 0);
  METERED(Frame());
  for (int n = 0; n < 5; ++n) EXPECT_EQ(debug->hdrAutoPercentiles[n], 16384) << n;
}

TEST_F(FrontMeteringTerms, GreenLevelsAndPreGammaOfTheBacklitDetection) {
  Planes(1024);
  Bin(redHist, 0, 0);
  Bin(blueHist, 0, 0);
  Bin(greenHist, 64, 1024000);
  property->metering.switches[4] = 1;
  FN(QvAE_MeteringMode_set)(kMeteringCentre, 0);
  EXPECT_EQ(FN(QvAeGet_fdPreGammaFactor)(), 0.0f);  // no detection yet
  METERED(Frame());
  EXPECT_EQ(debug->greenLowBin, 126);
  EXPECT_EQ(debug->greenHighBin, 128);
  EXPECT_EQ(debug->backlitLikelihood, 0);  // the 20 % level is far from dark
  EXPECT_EQ(FN(QvAeGet_fdPreGammaFactor)(), 1.0f);
  EXPECT_EQ(FN(QvAeGet_fdPreGainFactor)(), 1.0f);
}

TEST_F(FrontMeteringTerms, HighEvWhiteByTheSceneBv) {
  Planes(1024);
  for (uint32_t* h : {redHist, greenHist, blueHist}) Bin(h, 32, 3072);
  FN(QvAE_MeteringMode_set)(kMeteringCentre, 1);
  property->metering.switches[10] = 0;
  property->metering.targetLevel = 2588;
  struct Case {
    int16_t bv;
    int16_t correction;
  };
  for (const Case& c : {Case{3000, 25}, Case{1000, 0}}) {
    SCOPED_TRACE(c.bv);
    FN(QvAeFrameBuffer_Reset)(3000, c.bv, 0, 1);
    METERED(Frame());
    EXPECT_EQ(debug->highEvWhiteShare, 256);
    EXPECT_EQ(debug->highEvWhiteBv, c.bv);
    EXPECT_EQ(debug->highEvWhiteCorrection, c.correction);
  }
}

TEST_F(FrontMeteringTerms, ColourChartLikelihoodByTheNewestBv) {
  AeScene chart(AeScene::kColourChart, 3000);
  FN(QvAE_MeteringMode_set)(kMeteringCentre, 0);
  struct Case {
    int16_t bv;
    bool chart;
  };
  for (const Case& c : {Case{1500, false}, Case{1000, true}}) {
    SCOPED_TRACE(c.bv);
    FN(QvAeFrameBuffer_Reset)(3000, c.bv, 0, 1);
    chart.Render(entry);
    METERED(Frame());
    if (c.chart) {
      EXPECT_GT(debug->colorChartLikelihood, 0);
    } else {
      EXPECT_EQ(debug->colorChartLikelihood, 0);
    }
  }
}

TEST_F(FrontMeteringTerms, AwbModeLeavesThePassAndPatchWordsAtZero) {
  FN(QvAE_AWBMode_set)(1);
  Planes(1024);
  for (uint32_t* h : {redHist, greenHist, blueHist}) Bin(h, 32, 3072);
  FN(QvAE_MeteringMode_set)(kMeteringCentre, 0);
  debug->patchCorrection = 77;
  debug->passCorrection = 77;
  METERED(Frame());
  EXPECT_EQ(debug->patchCorrection, 0);
  EXPECT_EQ(debug->passCorrection, 0);
}

TEST_F(FrontMeteringTerms, AwbModeStandsThePassDown) {
  // Highlights in the top bin of a frame at its target in bright light: the
  // centre metering's pass darkens it (over branch, 70 at Bv 3000), except
  // in AWB mode. In video no spot metering re-runs after it, so debug 10
  // shows the centre frame's pass.
  Planes(1024);
  for (uint32_t* h : {redHist, greenHist, blueHist}) Bin(h, 127, 3072);
  FN(QvAE_MeteringMode_set)(kMeteringCentre, 1);
  property->metering.switches[3] = 1;
  property->metering.switches[10] = 0;
  property->metering.targetLevel = 2588;
  for (int32_t awb : {0, 1}) {
    SCOPED_TRACE(awb);
    FN(QvAE_AWBMode_set)(awb);
    FN(QvAeFrameBuffer_Reset)(3000, 3000, 0, 1);
    METERED(Frame());
    EXPECT_EQ(debug->passCorrection, awb ? 0 : -70);
  }
}

TEST_F(FrontMeteringTerms, MultiFrameHdrCaptureForcesTheCode) {
  FN(QvAe_SetCameraClientAppInfo)(2, 0);
  property->metering.hdrAutoState[0] = 1;
  property->exposure.rtHdrFastAe = 1;
  FN(QvAE_MeteringMode_set)(kMeteringCentre, 0);
  // A dim uniform scene: the program raises the gain above its minimum.
  AeScene dim(AeScene::kUniform, 1200);
  for (int i = 0; i < 30; ++i) METERED(LoopFrame(dim));
  EXPECT_EQ(FN(QvAeResource_GetValue)(kValueLiveview)->lowLightMode, 340);
  FN(QvAe_SetCaptureIntentValue)(108);
  FN(QvAE_UpdateCaptureInfo)();
  METERED(LoopFrame(dim));
  EXPECT_EQ(FN(QvAeResource_GetValue)(kValueLiveview)->lowLightMode, 355);
}

TEST_F(FrontMeteringTerms, BacklitSceneMetersBrighterWithTheBacklitTerm) {
  // The same frame of a dark subject against a bright border in bright
  // light, metered without and with the backlit term: with it the proper
  // EV is lower (the frame wants more exposure).
  FN(QvAE_MeteringMode_set)(kMeteringCentre, 0);
  AeScene backlit(AeScene::kBacklitSubject, 4500);
  int16_t proper[2] = {};
  for (int on : {0, 1}) {
    SCOPED_TRACE(on);
    property->metering.switches[4] = on;
    FN(QvAeFrameBuffer_Reset)(4500, 3220, 0, 1);
    backlit.Hold(4500);
    backlit.Render(entry);
    METERED(Frame());
    proper[on] = FN(QvAeResource_GetValue)(kValueLiveview)->properEv;
    EXPECT_EQ(debug->backlitLikelihood, on ? 256 : 0);
  }
  EXPECT_LT(proper[1], proper[0]);
}

}  // namespace
