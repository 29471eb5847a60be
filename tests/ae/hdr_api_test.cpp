// HDR auto through the loaded library on the fake host: the user's HDR mode
// (seamless HDR on a bright scene, the dark-patch report with HDR off), the
// DRC strength by exposure diagram, the low-contrast condition and the
// capture codes of the capture-intent entries.
#include <gtest/gtest.h>

#include <cstring>

#include "ae/ae_loop_host.h"
#include "ae_framework.h"

namespace {

using fakehost::AeScene;

#define AE_FN(name) lib.Get<decltype(name)>(#name)

class AeHdr : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    Restart();
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // A fresh library with HDR auto on, centre metering.
  void Restart(int16_t initialEv = 2304) {
    AE_FN(QvAeResource_Destory)();
    std::memset(work.Bytes(), 0, aehost::kWorkSize);
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    Property()->control.initialProperEv = initialEv;
    Property()->metering.hdrAutoState[0] = 1;
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
    AE_FN(QvAE_MeteringMode_set)(0, 0);
  }
  SAeProperty* Property() { return AE_FN(QvAeResource_GetAeProperty)(); }
  const SAeDebugInfo& Dbg() { return *AE_FN(QvAe_Get_DebugInfo)(); }
  QvAe::CState& Wide() { return reinterpret_cast<SAeSensorBlock*>(work.Bytes())[0].state; }
  // Frames of scene s; returns the last live-view EV.
  int32_t Run(AeScene& s, int n) {
    aehost::AeLoop loop(lib);
    int32_t ev = 0;
    for (int f = 0; f < n; ++f) ev = loop.Frame(s).ev;
    return ev;
  }
  int16_t Drc() { return Wide().m_metering.m_algorithm.m_drcStrength; }
  void Diagram(int d, uint8_t video = 0) { AE_FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(d), video, 0); }

  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
};

}  // namespace

TEST_F(AeHdr, HdrModeOnTurnsSeamlessHdrOnAboveEv2611) {
  AeScene bright(AeScene::kUniform, 3072);
  Run(bright, 40);
  // Before the host sets the mode the word reads -1.
  EXPECT_EQ(Dbg().hdrModeUi, -1);
  EXPECT_EQ(AE_FN(QvAeGet_IsSeamlessHdr)(), 0);
  AE_FN(QvAe_SetHdrModeUI)(1);
  const int32_t ev = Run(bright, 1);
  ASSERT_GT(ev, 2611);
  EXPECT_EQ(AE_FN(QvAeGet_IsSeamlessHdr)(), 1);
  EXPECT_EQ(static_cast<int16_t>(AE_FN(QvAeGet_MFHDR_PLUS_EvCompensation)()), 128);
  EXPECT_EQ(static_cast<int16_t>(AE_FN(QvAeGet_MFHDR_MINUS_EvCompensation)()), -204);
  EXPECT_EQ(static_cast<int16_t>(AE_FN(QvAeGet_MFHDR_Base_EvCompensation)()), 0);
  EXPECT_EQ(Dbg().hdrModeUi, 1);
}

TEST_F(AeHdr, HdrModeOnLeavesDarkScenesAlone) {
  AeScene dim(AeScene::kUniform, 1792);
  Run(dim, 40);
  AE_FN(QvAe_SetHdrModeUI)(1);
  ASSERT_LE(Run(dim, 1), 2611);
  EXPECT_EQ(AE_FN(QvAeGet_IsSeamlessHdr)(), 0);
}

TEST_F(AeHdr, HdrModeOffReportsThePatchesBelowY64) {
  for (int n : {0, 17, 60}) {
    Restart();
    AeScene s(AeScene::kUniform, 2560);
    s.SetBlackPatches(n);
    AE_FN(QvAe_SetHdrModeUI)(0);
    Run(s, 3);
    EXPECT_EQ(Dbg().drcStrength, n) << n;
    EXPECT_EQ(Dbg().hdrModeUi, 0) << n;
  }
}

TEST_F(AeHdr, DrcStrengthByDiagram) {
  AeScene window(AeScene::kWindowLit, 2816);
  // Diagram 4 never compresses.
  Diagram(4);
  Run(window, 60);
  EXPECT_EQ(Drc(), 0);
  // The panorama diagrams compress at most a quarter of the strongest,
  // whatever the scene: the clipped window, a dark or a bright frame.
  for (int d : {37, 45}) {
    for (AeScene::Kind k : {AeScene::kWindowLit, AeScene::kDark, AeScene::kUniform}) {
      Restart();
      Diagram(d);
      AeScene s(k, 3072);
      s.SetBlackPatches(k == AeScene::kUniform ? 120 : 0);
      aehost::AeLoop loop(lib);
      for (int f = 0; f < 80; ++f) {
        loop.Frame(s);
        ASSERT_GE(Drc(), -256) << d << " " << k << " frame " << f;
        ASSERT_LE(Drc(), 0) << d << " " << k << " frame " << f;
      }
    }
  }
  // Elsewhere the window-lit interior is compressed.
  Restart();
  Diagram(32);
  Run(window, 60);
  EXPECT_LT(Drc(), -256);
}

TEST_F(AeHdr, LowContrastConditionOnlyInCloudyStillDiagrams) {
  // A bright neutral sky over dark ground: the cloudy term fires and few
  // pixels clip.
  struct Case {
    int diagram;
    uint8_t video;
    EFlashState flash;
    bool expected;
  };
  const Case cases[] = {
      {32, 0, kFlashIdle, true},          {43, 0, kFlashIdle, true},
      {4, 0, kFlashIdle, false},          {44, 0, kFlashIdle, false},
      {50, 0, kFlashIdle, false},         {32, 1, kFlashIdle, false},
      {32, 0, kFlashNoFlashLatched, false}, {43, 0, kFlashMainReady, false},
  };
  for (const Case& c : cases) {
    Restart();
    Diagram(c.diagram, c.video);
    AeScene cloudy(AeScene::kCloudy, 3328);
    Run(cloudy, 60);
    if (c.flash != kFlashIdle) {
      AE_FN(QvAeFlash_SetState)(c.flash);
      Run(cloudy, 1);
    }
    const uint16_t v = AE_FN(QvAeGet_IsLowContrastCondition)();
    if (c.expected) EXPECT_GT(v, 0) << c.diagram;
    else EXPECT_EQ(v, 0) << c.diagram << " video " << int{c.video} << " flash " << c.flash;
  }
}

TEST_F(AeHdr, CaptureIntentsSetTheCaptureCodes) {
  // The capture codes need the EV-compensation-table flag; 3 switches both
  // HDRs off, 105 and 106 restore the LL-HDR values, 108 switches MF-HDR on.
  Property()->exposure.evCompTableFlag = 1;
  AeScene s(AeScene::kUniform, 2560);
  Run(s, 40);
  AE_FN(QvAE_UpdateCaptureInfo)();  // remembers the zoom the intents are taken at
  struct Case {
    int16_t intent;
    int16_t code;
    int32_t seamless;
  };
  for (const Case c : {Case{3, 1, 0}, Case{105, 2, 0}, Case{106, 2, 0}, Case{108, 3, 1}}) {
    AE_FN(QvAe_SetCaptureIntentValue)(c.intent);
    AE_FN(QvAE_UpdateCaptureInfo)();
    EXPECT_EQ(Dbg().captureInfoCode, c.code) << c.intent;
    Run(s, 1);
    EXPECT_EQ(AE_FN(QvAeGet_IsSeamlessHdr)(), c.seamless) << c.intent;
    if (c.code != 3) {
      EXPECT_EQ(AE_FN(QvAeGet_IsRealLLHDR)(), c.code == 2 ? 1 : 0) << c.intent;
    }
  }
}

TEST_F(AeHdr, LlHdrFollowsTheFilteredRatioWithHysteresis) {
  // A mid-EV scene whose specular highlights come and go: the top-8 share
  // drives the LL-HDR ratio, whose eight-frame mean the control sees. The
  // flag turns on at a filtered ratio of 204, stays on above 165 and turns
  // off at 165 or below; the EV gap is the full 768 while it is on.
  AeScene s(AeScene::kUniform, 1792);
  Run(s, 40);
  aehost::AeLoop loop(lib);
  const uint32_t highlights[] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0};
  int16_t flag = 0;
  bool turnedOn = false, keptBetween = false, offBetween = false, turnedOff = false;
  for (uint32_t h : highlights) {
    s.SetHighlights(h);
    loop.Frame(s);
    const int16_t ratio = Dbg().llHdrRatio;
    const int16_t expected = ratio >= 204 || (flag != 0 && ratio > 165) ? 1 : 0;
    ASSERT_EQ(Dbg().llHdrHysteresis, expected) << "ratio " << ratio << " after " << flag;
    EXPECT_EQ(AE_FN(QvAeGet_IsRealLLHDR)(), expected) << ratio;
    EXPECT_EQ(AE_FN(QvAeGet_LLHDR_EvCompensation)(), expected ? 768 : 0) << ratio;
    if (ratio > 165 && ratio < 204) (flag ? keptBetween : offBetween) = true;
    if (expected && !flag) turnedOn = true;
    if (!expected && flag) turnedOff = true;
    flag = expected;
  }
  // Both edges and the band between them were crossed.
  EXPECT_TRUE(turnedOn && turnedOff && keptBetween && offBetween);
}

TEST_F(AeHdr, MfHdrNeedsACurrentEvAbove2303) {
  // The window-lit interior with dark patches asks for MF-HDR whatever its
  // brightness; below EV 2304 the value stays 0 and MF-HDR off. When it is
  // on, the base compensation of the dark strips raises both EVs of the
  // pair.
  struct Case {
    int32_t sceneEv;
    bool on;
  };
  for (const Case c : {Case{2048, false}, Case{2816, false}, Case{3072, true}, Case{3328, true}}) {
    Restart(static_cast<int16_t>(c.sceneEv));
    AeScene s(AeScene::kWindowLit, c.sceneEv);
    s.SetBlackPatches(40);
    const int32_t ev = Run(s, 60);
    if (c.on) {
      ASSERT_GE(ev, 2432) << c.sceneEv;
    } else {
      ASSERT_LE(ev, 2303) << c.sceneEv;
    }
    EXPECT_EQ(AE_FN(QvAeGet_IsSeamlessHdr)(), c.on ? 1 : 0) << ev;
    EXPECT_EQ(Dbg().mfHdrHysteresis, c.on ? 1 : 0) << ev;
    if (c.on) {
      EXPECT_GE(Dbg().mfHdrValue, 512) << ev;
    } else {
      EXPECT_EQ(Dbg().mfHdrValue, 0) << ev;
    }
    const int16_t b = static_cast<int16_t>(AE_FN(QvAeGet_MFHDR_Base_EvCompensation)());
    EXPECT_EQ(static_cast<int16_t>(AE_FN(QvAeGet_MFHDR_PLUS_EvCompensation)()), 256 + b) << ev;
    EXPECT_EQ(static_cast<int16_t>(AE_FN(QvAeGet_MFHDR_MINUS_EvCompensation)()), -512 + b) << ev;
  }
}
