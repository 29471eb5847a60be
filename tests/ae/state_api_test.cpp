// AE state machine, exposure decisions and EXIF through the exported entries,
// on the built-in tuning and on host tuning images.
#include <gtest/gtest.h>

#include <climits>

#include "ae/ae_dl_host.h"
#include "host/ae_scene.h"

namespace {

using aehost::HostImage;
using aehost::Point;

#define AE_FN(name) lib.Get<decltype(name)>(#name)

class AeState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // Binds a host image to the wide sensor and initialises the states.
  void BindHost(HostImage& image) {
    ASSERT_EQ(AE_FN(QvAe_SetAeTuningData)(image.data), 0);
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  }
  // One frame as the host runs it: statistics into the current sensor's
  // entry, then the state machine. The frame is uniform at the target
  // luminance the metering aims for, so it meters no error whatever EV the
  // library asks for: what moves the EV is the state machine alone.
  int16_t Frame() {
    const int16_t target = AE_FN(QvAe_Get_DebugInfo)()->targetLogY;
    fakehost::AeScene onTarget(fakehost::AeScene::kUniform, 0,
                               target != 0 ? target : Property()->metering.targetLevel, 0);
    // Highlights at the top of the range: nothing for the histogram
    // stretching to brighten.
    onTarget.SetHighlights(30);
    onTarget.Render(AE_FN(QvAeResource_GetAeEntry)());
    rendered = std::move(onTarget);
    const int16_t ev = static_cast<int16_t>(AE_FN(QvAeState_Main)() & 0xFFFF);
    const SAeDebugInfo* d = AE_FN(QvAe_Get_DebugInfo)();
    if (AE_FN(QvAeGet_AeState)() == 1 && d->targetLogY != 0)
      EXPECT_NEAR(d->measuredLogY, d->targetLogY, 1) << "the host frame is not on target";
    return ev;
  }
  SAeProperty* Property() { return AE_FN(QvAeResource_GetAeProperty)(); }
  void SetComp(int32_t n, uint32_t num, uint32_t den) {
    AE_FN(QvAE_ExposureValue_set)(n, (uint64_t{den} << 32) | num);
  }

  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
  fakehost::AeScene rendered{fakehost::AeScene::kUniform, 0};  // buffers of the last frame
};

// EVs of the points: 476, 1500, 2500, 3500 (Sv offset 0).
const std::vector<Point> kHostProgram = {
    {500, 1000, 2304}, {500, 1000, 1280}, {500, 2000, 1280}, {500, 3000, 1280}};

std::vector<int16_t> Flicker50() {
  return {594, 613, 633, 654, 677, 701, 726, 753, 783, 815, 850, 889, 933, 982, 1039, 1106, 1189, 1295, 1445, 1701};
}
std::vector<int16_t> Flicker60() {
  return {662, 681, 701, 722, 744, 768, 794, 821, 850, 882, 918, 957, 1000, 1050, 1106, 1174, 1256, 1362, 1512, 1768};
}

}  // namespace

TEST_F(AeState, HandlersDoNothingBeforeTheStatesAreInitialised) {
  // The state id is -1 until QvAeState_Init: no handler runs, nothing indexes
  // the handler table.
  EXPECT_EQ(AE_FN(QvAeGet_AeState)(), -1);
  AE_FN(QvAE_stop)();
  AE_FN(QvAE_start)();
  for (EFlashSeq seq : {kFlashSeqPreFlashStart, kFlashSeqMainFlash, kFlashSeqEnd})
    AE_FN(QvAeFlashState_Change)(seq);
  EXPECT_EQ(AE_FN(QvAeState_Main)(), 0);
  EXPECT_EQ(AE_FN(QvAeGet_AeState)(), -1);
  EXPECT_EQ(AE_FN(QvAeFlash_GetState)(), kFlashIdle);
  EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)()->stopWord, 0);
  EXPECT_EQ(Property()->control.convergenceSpeed, 64);
}

TEST_F(AeState, InitPutsEverySensorIntoLiveViewOnDiagram32) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  for (EDualCamID id : {kCamWide, kCamTele, kCamSuperWide}) {
    AE_FN(QvAeCamera_Select)(id);
    EXPECT_EQ(AE_FN(QvAeGet_AeState)(), 1) << id;
    EXPECT_EQ(AE_FN(QvAeResource_GetExposureDiagram)(), 32) << id;
    EXPECT_EQ(AE_FN(QvAeResouce_GetCurrentSceneNumber)(), 9u) << id;
    // On target (the metering answers no error): the initial proper EV holds.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(), 2304) << id;
    EXPECT_EQ(AE_FN(QvAeGet_AeState)(), 1) << id;
  }
}

TEST_F(AeState, HostSceneKeepsItsOnlySceneAndConvergesOnItsProgram) {
  HostImage image(kHostProgram);
  BindHost(image);
  EXPECT_EQ(AE_FN(QvAeGet_AeState)(), 1);
  EXPECT_EQ(AE_FN(QvAeResource_GetExposureDiagram)(), 32);
  EXPECT_EQ(AE_FN(QvAeResouce_GetCurrentSceneNumber)(), 0u);  // scene 9 is refused
  EXPECT_EQ(Frame(), 2000);
  const SExposureFactors* f = AE_FN(QvAeResource_GetValue)(0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->av, 500);
  EXPECT_EQ(f->tv, 1500);
  EXPECT_EQ(f->sv, 1280);
  EXPECT_EQ(f->ev, 2000);
  EXPECT_EQ(f->converged, 1);
  EXPECT_EQ(f->needFlash, 0);
}

TEST_F(AeState, StopHoldsTheEvAndMovesOnlyWithTheCompensation) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  EXPECT_EQ(Frame(), 2304);
  AE_FN(QvAE_start)();  // live view has no start handler
  EXPECT_EQ(AE_FN(QvAeGet_AeState)(), 1);
  AE_FN(QvAE_stop)();
  EXPECT_EQ(AE_FN(QvAeGet_AeState)(), 4);
  EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)()->stopWord, 1);
  EXPECT_EQ(Frame(), 2304);
  EXPECT_EQ(Frame(), 2304);
  // +1 EV: the offset ring (three frames outside video) walks it in.
  SetComp(1, 1, 1);
  ASSERT_EQ(Property()->control.evCompensation, 256);
  const int16_t expected[] = {2219, 2134, 2048, 2048};
  for (int16_t e : expected) EXPECT_EQ(Frame(), e);
  SetComp(0, 1, 1);
  AE_FN(QvAE_start)();
  EXPECT_EQ(AE_FN(QvAeGet_AeState)(), 1);
  EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)()->stopWord, 0);
  // The live view resumes from the stop EV.
  EXPECT_EQ(Frame(), 2048);
}

TEST_F(AeState, PreFlashSetsFlashSpeedsAndReturnsToLiveView) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  Frame();
  AE_FN(QvAeFlashState_Change)(kFlashSeqPreFlashStart);
  EXPECT_EQ(AE_FN(QvAeGet_AeState)(), 1);
  EXPECT_EQ(AE_FN(QvAeFlash_GetState)(), kFlashPreFlashLatched);
  const SControlProperty& c = Property()->control;
  EXPECT_EQ(c.convergenceSpeed, 160);
  EXPECT_EQ(c.rtHdrShortSpeed, 160);
  EXPECT_EQ(c.longSpeed, 160);
  EXPECT_EQ(c.hdrAutoSpeed, 160);
  EXPECT_EQ(c.videoSpeed, 160);
  EXPECT_EQ(c.word72, 64);
  // The end of a sequence in live view changes nothing.
  AE_FN(QvAeFlashState_Change)(kFlashSeqEnd);
  EXPECT_EQ(AE_FN(QvAeGet_AeState)(), 1);
  EXPECT_EQ(AE_FN(QvAeFlash_GetState)(), kFlashPreFlashLatched);
}

TEST_F(AeState, MainFlashWaitsTheSceneFramesBeforeItsFactorsAreReady) {
  // Built-in: 7 frames before the early tests; the converged live view
  // makes the eighth wait the last.
  auto callsUntilReady = [&]() {
    int calls = 0;
    while (AE_FN(QvAeFlash_GetState)() != kFlashMainReady && calls < 40) {
      AE_FN(QvAeFlashState_Change)(kFlashSeqMainFlash);
      EXPECT_EQ(AE_FN(QvAeGet_AeState)(), 1);
      ++calls;
    }
    return calls;
  };
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  Frame();
  AE_FN(QvAeFlashState_Change)(kFlashSeqPreFlashStart);
  EXPECT_EQ(callsUntilReady(), 9);
  EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)()->mfFramesWaited, 8);

  struct Case {
    int16_t wait, most;
    int32_t mode;
    int calls;
  } cases[] = {{3, 5, kExposureProgram, 5}, {0, 0, kExposureProgram, 2}, {3, 5, kExposureManual, 1}};
  for (const Case& k : cases) {
    HostImage image(kHostProgram);
    image.data->wrapper.config.decision[7] = k.wait;
    image.data->wrapper.config.decision[8] = k.most;
    BindHost(image);
    AE_FN(QvAE_ExposureMode_set)(static_cast<EExposureMode>(k.mode));
    Frame();
    AE_FN(QvAeFlash_SetState)(kFlashIdle);
    AE_FN(QvAeFlashState_Change)(kFlashSeqPreFlashStart);
    EXPECT_EQ(callsUntilReady(), k.calls) << k.wait << " " << k.mode;
  }
}

TEST_F(AeState, ManualExposureReturnsTheFixedEvOfItsSettings) {
  HostImage image(kHostProgram);
  image.SetTable(0x250, Flicker50());
  BindHost(image);
  AE_FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(1), 0, 0);
  AE_FN(QvAE_SetFrameRate_Range)(7680, 7680, 1);
  AE_FN(QvAE_FlickerCompensationMode_set)(1);
  AE_FN(QvAE_ExposureMode_set)(kExposureManual);
  EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)()->exposureMode, 3);
  struct Case {
    int16_t tv, sv;
    int16_t storedSv;
  } cases[] = {{1256, 1024, 1024}, {2000, 1536, 1536}, {1000, 3000, 2815}, {1000, 0, 1024}};
  for (const Case& c : cases) {
    AE_FN(QvAE_ManualTv_set)(c.tv);
    AE_FN(QvAE_ManualSv_set)(c.sv);
    EXPECT_EQ(Property()->exposure.manualSv, c.storedSv);
    // Neither the flicker steps nor the frame-rate limit touch manual values.
    const int16_t ev = static_cast<int16_t>(500 + c.tv - c.storedSv + 1280);
    EXPECT_EQ(Frame(), ev) << c.tv;
    const SExposureFactors* f = AE_FN(QvAeResource_GetValue)(0, 0);
    EXPECT_EQ(f->av, 500);
    EXPECT_EQ(f->tv, c.tv);
    EXPECT_EQ(f->sv, c.storedSv);
    EXPECT_EQ(f->ev, ev);
  }
}

TEST_F(AeState, SuperNightExposureFoldsByTheSensorTable) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  auto night = AE_FN(QvAeSet_Ext_SuperNightExpDiagram);
  auto tripod = AE_FN(QvAeSet_Ext_SuperNightExpDiagram_Tripod);
  struct Case {
    EDualCamID id;
    bool onTripod;
    int16_t tv, sv;      // host values
    int16_t outTv, outSv;
  } cases[] = {
      {kCamWide, false, 1000, 900, 1000, 900},    // short enough: unchanged
      {kCamWide, false, 1300, 1200, 1124, 1024},  // gain above 1024 folded into Tv
      {kCamWide, false, 600, 1024, 768, 1192},    // h = 1192
      {kCamWide, false, 800, 1500, 686, 1386},    // folded, h = 1468
      {kCamWide, false, 0, 1024, 512, 1536},      // h = 1792
      {kCamWide, false, -100, 1024, 512, 1636},   // h = 1892
      {kCamWide, false, -1008, 1024, 407, 2439},  // h = 2800
      {kCamWide, false, -2000, 1024, 256, 3280},  // h = 3792
      {kCamTele, false, 0, 1024, 768, 1792},
      {kCamTele, false, -300, 1024, 551, 1875},   // h = 2092
      {kCamSuperWide, false, 0, 1024, 628, 1652},
      {kCamSuperWide, false, -1000, 1024, 407, 2431},
      {kCamWide, true, 0, 1024, 362, 1386},
      {kCamWide, true, -200, 1024, 256, 1480},    // h = 1992
      {kCamTele, true, -232, 1024, 619, 1875},    // h = 2024
      {kCamSuperWide, true, -732, 1024, 256, 2012},
  };
  for (const Case& c : cases) {
    AE_FN(QvAeCamera_Select)(c.id);
    int16_t tv = c.tv, sv = c.sv;
    (c.onTripod ? tripod : night)(&tv, &sv);
    EXPECT_EQ(tv, c.outTv) << c.id << " " << c.tv << "/" << c.sv;
    EXPECT_EQ(sv, c.outSv) << c.id << " " << c.tv << "/" << c.sv;
  }
  night(nullptr, nullptr);
}

TEST_F(AeState, HostFlickerCompensationStepsToTheNextSafeShutter) {
  HostImage image(kHostProgram);
  image.SetTable(0x250, Flicker50());
  image.SetTable(0x260, Flicker60());
  BindHost(image);
  Frame();
  AE_FN(QvAeResource_GetValue)(0, 0);
  auto comp = AE_FN(QvAeSet_Ext_FlickerComp);
  struct Case {
    int32_t flickerMode;
    uint32_t iso;  // manual ISO, 0 = none
    int16_t tv, sv, outTv, outSv;
  } cases[] = {
      {1, 0, 1000, 1280, 1039, 1319}, {1, 0, 600, 1280, 613, 1293},   {1, 0, 1039, 1280, 1039, 1280},
      {1, 0, 594, 1280, 594, 1280},   {1, 0, 1701, 1280, 1701, 1280}, {1, 0, 2000, 1280, 2000, 1280},
      {0, 0, 990, 1280, 1000, 1290},  {2, 0, 1300, 1280, 1362, 1342},
      // A saturated manual gain keeps shutters past the second-last step.
      {1, 3200, 1500, 2560, 1500, 2560}, {1, 3200, 1000, 2560, 1039, 2599},
  };
  for (const Case& c : cases) {
    AE_FN(QvAE_FlickerCompensationMode_set)(c.flickerMode);
    AE_FN(QvAE_Manual_ISO_set)(c.iso);
    int16_t tv = c.tv, sv = c.sv;
    comp(&tv, &sv);
    EXPECT_EQ(tv, c.outTv) << c.flickerMode << " " << c.tv;
    EXPECT_EQ(sv, c.outSv) << c.flickerMode << " " << c.tv;
  }
  AE_FN(QvAE_ExposureMode_set)(kExposureManual);
  int16_t tv = 1000, sv = 1280;
  comp(&tv, &sv);
  EXPECT_EQ(tv, 1000);
}

TEST_F(AeState, HostFlickerTablesShorterThanTwoEntriesChangeNothing) {
  for (size_t n : {size_t{0}, size_t{1}}) {
    HostImage image(kHostProgram);
    std::vector<int16_t> t = Flicker50();
    t.resize(n);
    image.SetTable(0x250, t);
    BindHost(image);
    AE_FN(QvAE_FlickerCompensationMode_set)(1);
    int16_t tv = 1000, sv = 1280;
    AE_FN(QvAeSet_Ext_FlickerComp)(&tv, &sv);
    EXPECT_EQ(tv, 1000) << n;
    EXPECT_EQ(sv, 1280) << n;
    // The live factors keep the program's shutter too.
    const SExposureFactors* f = AE_FN(QvAeResource_GetValueDbgOnlyByExternalTargetEv)(0, 2000);
    EXPECT_EQ(f->tv, 1500) << n;
  }
}

TEST_F(AeState, StillSceneWithLongLowLightCaptureKeepsItsShutter) {
  HostImage image(kHostProgram);
  image.SetTable(0x260, Flicker60());
  BindHost(image);
  // Diagram 0 with a known camera client: the live view asks for capture 340.
  AE_FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(0), 0, 0);
  AE_FN(QvAe_SetCameraClientAppInfo)(2, 0);
  Frame();
  ASSERT_EQ(AE_FN(QvAeResource_GetValue)(0, 0)->lowLightMode, 340);
  int16_t tv = 990, sv = 1280;
  AE_FN(QvAeSet_Ext_FlickerComp)(&tv, &sv);
  EXPECT_EQ(tv, 990);
  // Motion in the scene: the shutter steps again.
  AE_FN(QvAeResource_GetAeEntry)()->motionIndicator = 5;
  Frame();
  AE_FN(QvAeSet_Ext_FlickerComp)(&tv, &sv);
  EXPECT_EQ(tv, 1000);
  EXPECT_EQ(sv, 1290);
}

TEST_F(AeState, FrameRateLimitFollowsTheDiagram) {
  // EVs of the points: 244, 1268, 2500, 3500; EV 1000 runs at Tv 768.
  HostImage image({{500, 768, 2304}, {500, 768, 1280}, {500, 2000, 1280}, {500, 3000, 1280}});
  BindHost(image);
  auto at1000 = [&]() { return *AE_FN(QvAeResource_GetValueDbgOnlyByExternalTargetEv)(0, 1000); };
  struct Case {
    int32_t diagram;
    bool limited;
  } cases[] = {{1, true}, {2, true}, {40, true}, {32, false}, {43, false}, {50, false}};
  for (const Case& c : cases) {
    AE_FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(c.diagram), 0, 0);
    AE_FN(QvAE_SetFrameRate_Range)(7680, 7680, 1);  // 30 fps
    EXPECT_EQ(Property()->exposure.frameRateMinTvLimit, 1256) << c.diagram;
    EXPECT_EQ(Property()->exposure.frameRateLimitEnable, c.limited ? 1 : 0) << c.diagram;
    EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)()->frameRateValue, 30 | (7680 & 0xFF00));
    const SExposureFactors f = at1000();
    EXPECT_EQ(f.tv, c.limited ? 1256 : 768) << c.diagram;
    EXPECT_EQ(f.sv, c.limited ? 1548 + 1256 - 768 : 1548) << c.diagram;
    EXPECT_EQ(f.ev, 1000) << c.diagram;
  }
  // The live-view factors carry the limit as well.
  AE_FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(1), 0, 0);
  AE_FN(QvAE_SetFrameRate_Range)(7680, 7680, 1);
  AE_FN(QvAeFrameBuffer_Reset)(1000, 1000, 0, 1);
  EXPECT_EQ(AE_FN(QvAeResource_GetValue)(0, 0)->tv, 1256);
  // A range with max below min removes the limit.
  AE_FN(QvAE_SetFrameRate_Range)(7680, 3840, 1);
  EXPECT_EQ(Property()->exposure.frameRateMinTvLimit, -32767);
  EXPECT_EQ(Property()->exposure.frameRateLimitEnable, 0);
  EXPECT_EQ(at1000().tv, 768);
  // Manual exposure takes no limit.
  AE_FN(QvAE_ExposureMode_set)(kExposureManual);
  AE_FN(QvAE_SetFrameRate_Range)(7680, 7680, 1);
  EXPECT_EQ(Property()->exposure.frameRateMinTvLimit, -32767);
  EXPECT_EQ(Property()->exposure.frameRateLimitEnable, 0);
}

TEST_F(AeState, ExposureValueClampsItsIndexAndRefusesAZeroDenominator) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  const SAeDebugInfo* d = AE_FN(QvAe_Get_DebugInfo)();
  struct Case {
    int32_t n;
    uint32_t num, den;
    int16_t comp, index;
  } table[] = {
      {1, 1, 1, 256, 256},     {-1, 1, 3, -102, -102},  {2, 1, 2, 256, 256},
      {10, 1, 1, 768, 768},    {-10, 1, 1, -512, -512}, {INT32_MAX, 0x7FFFFFFF, 1, 768, 768},
      {1, 5, 0, 768, 768},  // zero denominator: unchanged
  };
  for (const Case& c : table) {
    SetComp(c.n, c.num, c.den);
    EXPECT_EQ(Property()->control.evCompensation, c.comp) << c.n << " " << c.num << "/" << c.den;
    EXPECT_EQ(d->evCompIndex, c.index) << c.n;
  }
  // Without the table: 1/256 EV, the index in tenths around 20.
  Property()->exposure.evCompTableFlag = 0;
  struct Case2 {
    int32_t n;
    uint32_t num, den;
    int16_t comp, index;
  } direct[] = {{1, 1, 2, 128, 25}, {-1, 1, 1, -256, 10}, {INT32_MAX, 0x7FFFFFFF, 1, 32767, 1299}};
  for (const Case2& c : direct) {
    SetComp(c.n, c.num, c.den);
    EXPECT_EQ(Property()->control.evCompensation, c.comp) << c.n;
    EXPECT_EQ(d->evCompIndex, c.index) << c.n;
  }
}

TEST_F(AeState, ExifTimeAndIsoOfTheFactors) {
  HostImage image(kHostProgram);
  BindHost(image);
  const SAeDebugInfo* d = AE_FN(QvAe_Get_DebugInfo)();
  auto byTarget = AE_FN(QvAeResource_GetValueDbgOnlyByExternalTargetEv);
  struct Case {
    int32_t target;
    int16_t tv;
    int32_t time;
    int16_t iso;
  } cases[] = {{2000, 1500, 58, 100}, {1000, 1000, 15, 400}, {1500, 1000, 15, 100}, {400, 1000, 15, 1600}};
  for (const Case& c : cases) {
    byTarget(0, c.target);
    EXPECT_EQ(d->exifTv, c.tv) << c.target;
    EXPECT_EQ(d->exifExposureTime, c.time) << c.target;
    EXPECT_EQ(d->exifIso, c.iso) << c.target;
  }
  // The per-frame factors carry the still EXIF values.
  Frame();
  AE_FN(QvAeResource_GetValue)(0, 0);
  EXPECT_EQ(d->exifTv, 1500);
  EXPECT_EQ(d->exifExposureTime, 58);
  EXPECT_EQ(d->exifIso, 100);
  // Manual exposure snaps the time to the nominal series; manual ISO wins.
  AE_FN(QvAE_ExposureMode_set)(kExposureManual);
  AE_FN(QvAE_ManualTv_set)(2294);
  AE_FN(QvAE_Manual_ISO_set)(800);
  Frame();
  AE_FN(QvAeResource_GetValue)(0, 0);
  EXPECT_EQ(d->exifExposureTime, 500);
  EXPECT_EQ(d->exifIso, 800);

  auto iso = AE_FN(QvAeResource_Sv2stdISO);
  AE_FN(QvAE_Manual_ISO_set)(0);
  struct IsoCase {
    int32_t sv, clip;
    uint32_t iso;
  } isos[] = {{1280, 1, 100}, {1536, 1, 200}, {1300, 0, 100}, {1300, 1, 100}, {2816, 1, 6400}, {1024, 1, 50}};
  for (const IsoCase& c : isos) EXPECT_EQ(iso(c.sv, c.clip), c.iso) << c.sv;
  // The built-in wide offset (-66) lowers the nominal ISO of Sv 1280.
  AE_FN(QvAeResourceSetTuningData)(kCamWide);
  EXPECT_EQ(iso(1280, 1), 80u);
}

TEST_F(AeState, FlashModeDecidesTheNeedFlashFlag) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  Frame();
  struct Case {
    int32_t mode, need;
  } cases[] = {{1, 1}, {0, 0}, {2, 0}, {1, 1}};
  for (const Case& c : cases) {
    AE_FN(QvAE_FlashMode_set)(c.mode);
    EXPECT_EQ(AE_FN(QvAeResource_GetValue)(0, 0)->needFlash, c.need) << c.mode;
  }
}
