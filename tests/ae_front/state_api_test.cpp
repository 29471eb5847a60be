// The front state machine and context through dlopen, as the host drives
// them: start-up words, the value types, the frame-buffer resets, the
// per-frame flags, the ISO and flicker answers, and the allocations across
// frames.
#include <gtest/gtest.h>

#include "front_dl_host.h"
#include "front_entry.h"

using namespace frontae;

namespace {

#define FN(name) FRONT_FN(lib, name)

class FrontAeStates : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    ASSERT_EQ(FN(QvAeResource_Init)(work.Address(), kBlockSize), 0);
    ASSERT_EQ(FN(QvAeState_Init)(), 0);
    property = FN(QvAeResource_GetAeProperty)();
    entry = FN(QvAeResource_GetAeEntry)();
    debug = FN(QvAe_Get_DebugInfo)();
  }
  void TearDown() override { FN(QvAeResource_Destory)(); }

  // The two entries exported under their C++ names.
  void ModeChangeReset(int16_t ev, int16_t proper, int16_t factor) {
    lib.Get<void(int16_t, int16_t, int16_t, int32_t)>("_Z31QvAeFrameBuffer_ModeChangeResetsssi")(ev, proper,
                                                                                               factor, 0);
  }
  void IsoMode(EIsoSpeedMode m) { lib.Get<void(EIsoSpeedMode)>("_Z21QvAE_ISOSpeedMode_set13EIsoSpeedMode")(m); }

  Library lib;
  GuardedBuffer work{kBlockSize};
  SAeProperty* property = nullptr;
  SAeEntry* entry = nullptr;
  SAeDebugInfo* debug = nullptr;
};

TEST_F(FrontAeStates, InitWordsAndValueTypes) {
  EXPECT_EQ(debug->buildNumberLow, 50008);
  EXPECT_EQ(debug->buildNumberHigh, 471);
  EXPECT_EQ(entry->gyroStatus, 1);
  EXPECT_EQ(FN(QvAeResource_GetExposureDiagram)(), 0);
  for (int t = 0; t <= 5; ++t) EXPECT_NE(FN(QvAeResource_GetValue)(static_cast<EAeValueType>(t)), nullptr) << t;
  for (int t : {6, 9, -1}) EXPECT_EQ(FN(QvAeResource_GetValue)(static_cast<EAeValueType>(t)), nullptr) << t;
  for (int t = 0; t <= 5; ++t) EXPECT_NE(FN(QvAeResource_GetValueDbgOnly)(static_cast<EAeValueType>(t)), nullptr) << t;
  for (int t : {6, 9, -1}) EXPECT_EQ(FN(QvAeResource_GetValueDbgOnly)(static_cast<EAeValueType>(t)), nullptr) << t;
  const SExposureFactors* f = FN(QvAeResource_GetValue)(kValueLiveview);
  EXPECT_EQ(f->bv, f->properEv - 1280);
  EXPECT_EQ(debug->rtHdrEvGap, 0);
  // Every frame's live-view factors: the EV of the pair with the default Sv
  // offset (-178) taken out, Bv from the proper EV, and with real-time HDR
  // off the short and long copies agree.
  for (int frame = 0; frame < 5; ++frame) {
    FN(QvAeState_Main)();
    f = FN(QvAeResource_GetValue)(kValueLiveview);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ev, f->av + f->tv - f->sv + 1280 + 178) << frame;
    EXPECT_EQ(f->bv, f->properEv - 1280) << frame;
    EXPECT_EQ(f->rtHdrShort.tv, f->rtHdrLong.tv) << frame;
    EXPECT_EQ(f->rtHdrShort.sv, f->rtHdrLong.sv) << frame;
    EXPECT_EQ(debug->rtHdrEvGap, 0) << frame;
  }
}

TEST_F(FrontAeStates, FullFrameBufferReset) {
  struct Case {
    int32_t diagram;
    int16_t target, proper, referenceBv;
  };
  // Under diagram 52 a first value below 512 resets from fixed values.
  for (const Case& c : {Case{0, 300, 0, 0}, Case{52, 512, 512, -768}}) {
    SCOPED_TRACE(c.diagram);
    FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(c.diagram), 0);
    FN(QvAeFrameBuffer_Reset)(300, 0, 0, 1);
    const SExposureFactors* f = FN(QvAeResource_GetValue)(kValueLiveview);
    EXPECT_EQ(f->targetEv, c.target);
    EXPECT_EQ(f->properEv, c.proper);
    EXPECT_EQ(f->wbBv, c.referenceBv);
  }
}

TEST_F(FrontAeStates, ModeChangeAndFlashResets) {
  ModeChangeReset(700, 900, -380);
  const SExposureFactors* f = FN(QvAeResource_GetValue)(kValueLiveview);
  EXPECT_EQ(f->targetEv, 700);
  EXPECT_EQ(f->properEv, 900);
  // The debug factors over the same EVs, in their own record.
  const SExposureFactors* d = FN(QvAeResource_GetValueDbgOnly)(kValueLiveview);
  ASSERT_NE(d, f);
  EXPECT_EQ(d->targetEv, 700);
  EXPECT_EQ(d->properEv, 900);
  EXPECT_EQ(d->wbBv, 900 - 1280);
  EXPECT_EQ(d->ev, f->ev);
  // EV 700 lies below the built-in program, so the frame steps up towards
  // its first point while the metering answers 0.
  EXPECT_GT(FN(QvAeState_Main)(), 700);
  EXPECT_EQ(FN(QvAeResource_GetValue)(kValueLiveview)->under, 1);
  // The flash reset takes the proper EV less the compensation.
  FN(QvAE_ExposureValue_set)(1, SEvRatio{1, 1});
  FN(QvAeFlash_FrameBuffer_Reset)(600, 500, 1000, -280);
  f = FN(QvAeResource_GetValue)(kValueLiveview);
  EXPECT_EQ(f->targetEv, 600);
  EXPECT_EQ(f->properEv, 1000 - 256);
  EXPECT_EQ(f->wbBv, -280);
}

TEST_F(FrontAeStates, FaceDetectedAndRgb2Y) {
  FillEntry(entry, EntryWords{.face = true});
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(FN(QvAeGet_FaceDetected)(), i == 7) << i;
  EXPECT_EQ(debug->faceDetectedSmoothed, 1);
  FillEntry(entry, EntryWords{});
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(FN(QvAeGet_FaceDetected)(), i < 14) << i;
  EXPECT_EQ(FN(QvAe_RGB2Y)(100, 2000, 100), 908);
  property->metering.rtHdrThisFrame = 1;
  EXPECT_EQ(FN(QvAe_RGB2Y)(100, 2000, 100), 1539);
}

TEST_F(FrontAeStates, IsoOfTheStepsAndOfAnSv) {
  const uint32_t iso[7] = {100, 200, 400, 800, 1600, 3200, 50};
  for (int step = 1; step <= 7; ++step) {
    FN(QvAE_ISOSpeedValue_set)(step);
    EXPECT_EQ(FN(QvAeResource_Sv2stdISO)(0, 1), iso[step - 1]) << step;
  }
  IsoMode(kIsoSpeedAuto);
  EXPECT_EQ(FN(QvAeResource_Sv2stdISO)(1458, 1), 100u);
  EXPECT_EQ(FN(QvAeResource_Sv2stdISO)(1714, 0), 200u);
}

TEST_F(FrontAeStates, FlickerDetection) {
  EXPECT_EQ(FN(QvAeFlickerDetectionUpdate)(4, 2, 120), 2);
  EXPECT_EQ(debug->flickerDetection[0], 1);
  EXPECT_EQ(debug->flickerDetection[1], 120);
  EXPECT_EQ(debug->flickerDetection[2], 1);
  EXPECT_EQ(debug->flickerDetectionExtra, property->exposure.rtHdrFastAe);
  EXPECT_EQ(FN(QvAeFlickerDetectionUpdate)(5, 1, 50), 2);
  EXPECT_EQ(debug->flickerDetection[0], 2);
  EXPECT_EQ(debug->flickerDetection[1], 50);
  EXPECT_EQ(debug->flickerDetection[2], 2);
  // Under diagram 3 in the dark the previous result holds.
  FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(3), 0);
  ModeChangeReset(500, 500, -780);
  EXPECT_EQ(FN(QvAeFlickerDetectionUpdate)(4, 2, 100), 2);
  ModeChangeReset(1024, 1024, -256);
  EXPECT_EQ(FN(QvAeFlickerDetectionUpdate)(4, 2, 100), 1);
}

// Flash preparation sets only the photo convergence speed; the main flash
// holds the EV four times and computes its condition on the fifth change.
TEST_F(FrontAeStates, FlashSequence) {
  FN(QvAeFlashState_Change)(kFlashSeqPreFlashStart);
  EXPECT_EQ(FN(QvAeFlash_GetState)(), kFlashPreFlashLatched);
  EXPECT_EQ(property->control.convergenceSpeed, 240);
  EXPECT_EQ(property->control.videoSpeed, 160);
  const SExposureFactors held = *FN(QvAeResource_GetValue)(kValueLiveview);
  for (int i = 0; i < 4; ++i) {
    FN(QvAeFlashState_Change)(kFlashSeqMainFlash);
    EXPECT_EQ(FN(QvAeFlash_GetState)(), kFlashPreFlashLatched) << i;
    EXPECT_EQ(FN(QvAeResource_GetValue)(kValueLiveview)->targetEv, held.targetEv) << i;
  }
  FN(QvAeFlashState_Change)(kFlashSeqMainFlash);
  EXPECT_EQ(FN(QvAeFlash_GetState)(), kFlashMainDone);
  EXPECT_EQ(debug->mainFlashWait, 4);
  const SFlashCondition* c = FN(QvAeResource_GetFlashCon_MainFlash)();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->targetEv, c->targetEv2);
  EXPECT_EQ(c->properBv, c->properEv - 1280);
}

// A proper-EV step above 25 marks three calls as changed; 25 does not. The
// host moves the proper EV through the mode-change reset.
TEST_F(FrontAeStates, BvChangedOnAProperEvStep) {
  int16_t ev = 1000;
  for (int16_t step : {26, 25}) {
    SCOPED_TRACE(step);
    ModeChangeReset(ev, ev, static_cast<int16_t>(ev - 1280));
    for (int i = 0; i < 12; ++i) FN(QvAeGet_BvChanged)();
    ASSERT_EQ(FN(QvAeGet_BvChanged)(), 0);
    ev = static_cast<int16_t>(ev + step);
    ModeChangeReset(ev, ev, static_cast<int16_t>(ev - 1280));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FN(QvAeGet_BvChanged)(), step > 25) << i;
    EXPECT_EQ(FN(QvAeGet_BvChanged)(), 0);
  }
}

// Capture intent 108 gives the capture value 3 for 5 s of frames, and 0 at
// once when the EV moves by 129.
TEST_F(FrontAeStates, CaptureIntentHoldsForFiveSeconds) {
  property->exposure.rtHdrFastAe = 1;
  ModeChangeReset(1000, 1000, -280);
  const uint32_t ms = FN(QvAeResource_Tv2microSec)(FN(QvAeResource_GetValue)(kValueLiveview)->tv) / 1000;
  const uint32_t frame = ms >= 31 ? ms : 30;
  FN(QvAe_SetCaptureIntentValue)(108);
  for (uint32_t i = 0; i < (5000 + frame - 1) / frame; ++i) {
    FN(QvAE_UpdateCaptureInfo)();
    ASSERT_EQ(debug->captureInfoCode, 3) << i;
  }
  FN(QvAE_UpdateCaptureInfo)();
  EXPECT_EQ(debug->captureInfoCode, 0);
  FN(QvAe_SetCaptureIntentValue)(108);
  FN(QvAE_UpdateCaptureInfo)();
  ModeChangeReset(1000 + 129, 1000, -280);
  FN(QvAE_UpdateCaptureInfo)();
  EXPECT_EQ(debug->captureInfoCode, 0);
}

}  // namespace
