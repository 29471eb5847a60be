// Metering corrections through the loaded library on the fake host: the
// backlit detection slots and its five-frame smart-auto report, the
// pixel-histogram state of the food metering, the night and darkest-patch
// terms' conditions, the bright-white slot of the meterings that clear it,
// and the bright white scene exposed brighter in the closed loop.
#include <gtest/gtest.h>

#include <cstring>

#include "ae/ae_loop_host.h"

namespace {

using fakehost::AeScene;

#define AE_FN(name) lib.Get<decltype(name)>(#name)

class AeCorrections : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    Restart();
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // A fresh library state over a cleared work buffer, metering mode m.
  void Restart(int32_t mode = 0, int16_t initialEv = 2304) {
    AE_FN(QvAeResource_Destory)();
    std::memset(work.Bytes(), 0, aehost::kWorkSize);
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    Property()->control.initialProperEv = initialEv;
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
    AE_FN(QvAE_MeteringMode_set)(mode, 0);
  }
  SAeProperty* Property() { return AE_FN(QvAeResource_GetAeProperty)(); }
  SAeEntry* Entry() { return AE_FN(QvAeResource_GetAeEntry)(); }
  const SAeDebugInfo& Dbg() { return *AE_FN(QvAe_Get_DebugInfo)(); }
  // Frames of scene s; returns the last live-view EV.
  int32_t Run(AeScene& s, int n) {
    aehost::AeLoop loop(lib);
    int32_t ev = 0;
    for (int f = 0; f < n; ++f) ev = loop.Frame(s).ev;
    return ev;
  }

  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
};

}  // namespace

TEST_F(AeCorrections, BacklitWordWithAllZeroPixelHistograms) {
  Property()->metering.switches[4] = 1;
  AeScene s(AeScene::kUniform, 2304);
  s.SetPixelsPerCell(0);  // present histograms, every count 0
  Run(s, 1);
  // No G levels and no shares: the spread is 0, the score 256.
  EXPECT_EQ(Dbg().pixelBacklit[0], 256);
  EXPECT_EQ(Dbg().pixelBacklit[1], 0);
  EXPECT_EQ(Dbg().pixelBacklit[2], 0);
  EXPECT_EQ(Dbg().pixelBacklit[3], 0);
  EXPECT_EQ(Dbg().smartAutoSpread, 1);
  EXPECT_EQ(Dbg().smartAutoLevels, 0);
  EXPECT_EQ(Dbg().smartAutoFlag, 0);
  EXPECT_EQ(Dbg().smartAutoFiveFrames, 0);
}

TEST_F(AeCorrections, SmartAutoReportsOnlyAfterFiveConsecutiveDetections) {
  Property()->metering.switches[4] = 1;
  // The sensor keeps the scenes' exposure: each frame shows them alike.
  AeScene backlit(AeScene::kBacklitSubject, 2560);
  AeScene plain(AeScene::kUniform, 2560);
  auto frame = [&](AeScene& s) {
    s.Hold(2560);
    Run(s, 1);
  };
  // Four detections, a frame without, then five in a row.
  for (int f = 0; f < 4; ++f) {
    frame(backlit);
    EXPECT_EQ(Dbg().smartAutoFlag, 1) << f;
    EXPECT_EQ(Dbg().smartAutoFiveFrames, 0) << f;
  }
  frame(plain);
  EXPECT_EQ(Dbg().smartAutoFlag, 0);
  for (int f = 0; f < 5; ++f) {
    frame(backlit);
    EXPECT_EQ(Dbg().smartAutoFiveFrames, f == 4 ? 1 : 0) << f;
  }
  EXPECT_GT(Dbg().backlitTerm, 0);  // the centre metering brightens it
}

TEST_F(AeCorrections, FoodAverageWithThePixelHistogramWordOffReportsState1) {
  Restart(2);
  AE_FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(41), 0, 0);
  Property()->metering.switches[3] = 0;
  AeScene s(AeScene::kCentreBright, 2304);
  Run(s, 2);
  EXPECT_EQ(Dbg().meteringType, 1);
  EXPECT_EQ(Dbg().negPixelHistCorrection, 0);
}

TEST_F(AeCorrections, NightTermNeedsTheHostsMotionIndicator) {
  // A dark frame at EV 768 whose point lights sit in the top bin: 4 % of
  // the pixels, so the 98 % and 99 % levels lie far above the 95 % one.
  for (int32_t motion : {1, 0}) {
    SCOPED_TRACE(motion);
    Restart(0, 768);
    AeScene s(AeScene::kUniform, 768);
    int16_t night = 0;
    for (int f = 0; f < 4; ++f) {
      s.Hold(768);
      s.Render(Entry());
      const uint32_t lights = 64 * 48 * 1000 / 24;
      s.redHist[127] += lights;
      s.greenHist[127] += lights;
      s.blueHist[127] += lights;
      Entry()->motionIndicator = motion;
      AE_FN(QvAeState_Main)();
      night = Dbg().nightTerm;
    }
    if (motion) {
      EXPECT_LT(night, 0);
    } else {
      EXPECT_EQ(night, 0);
    }
  }
}

TEST_F(AeCorrections, DarkestPatchTermStaysOffOutsideDiagram44) {
  Property()->metering.switches[1] = 1;  // the host's Bv stays
  AeScene s(AeScene::kBacklit, 2688);
  s.Hold(2688);
  Entry()->bv = 2688;
  Run(s, 5);
  EXPECT_EQ(Dbg().darkestPatchOutput, 0);
}

TEST_F(AeCorrections, SpotAndAverageClearTheBrightWhiteOutput) {
  Property()->metering.switches[1] = 1;
  AeScene s(AeScene::kUniform, 3660);
  s.Hold(3660);
  Entry()->bv = 3660;
  Run(s, 3);
  ASSERT_GT(Dbg().brightWhite[2], 0);
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    AE_FN(QvAE_MeteringMode_set)(0, 0);
    Run(s, 1);
    ASSERT_GT(Dbg().brightWhite[2], 0);
    AE_FN(QvAE_MeteringMode_set)(mode, 0);
    Run(s, 1);
    EXPECT_EQ(Dbg().brightWhite[2], 0);
  }
}

TEST_F(AeCorrections, BrightWhiteSceneSettlesBrighterAboveBv3149) {
  // The same white frame settles at a lower EV (brighter) when the host's
  // Bv lies above 3149 than when it lies below.
  int32_t settled[2];
  const int16_t bvs[2] = {3000, 3660};
  for (int k = 0; k < 2; ++k) {
    Restart();
    Property()->metering.switches[1] = 1;
    AeScene s(AeScene::kUniform, 2304);
    s.Hold(2304);
    Entry()->bv = bvs[k];
    settled[k] = Run(s, 40);
  }
  EXPECT_LT(settled[1], settled[0]);
}
