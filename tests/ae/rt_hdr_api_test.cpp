// Real-time HDR frames through the loaded library on the fake host: the
// dispatcher's real-time HDR path and its average metering, the short
// metering's slots with and without the short-exposure histograms, and the
// short delta EV the state machine receives from the packed pair.
#include <gtest/gtest.h>

#include <cstring>

#include "ae/ae_loop_host.h"
#include "ae_framework.h"

namespace {

using fakehost::AeScene;

#define AE_FN(name) lib.Get<decltype(name)>(#name)

class AeRtHdr : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    std::memset(work.Bytes(), 0, aehost::kWorkSize);
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    AE_FN(QvAeResource_GetAeProperty)()->control.initialProperEv = 2304;
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
    AE_FN(QvAE_MeteringMode_set)(0, 0);
    AE_FN(QvAeResource_GetAeProperty)()->metering.rtHdrMode = 1;
    // A short exposure whose highlights sit well below the top.
    for (int i = 0; i < 128; ++i) shortHist[i] = i < 90 ? 500u : 0u;
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // The short statistics present or not; missing (0..4) names one of the
  // five the normal short metering needs that stays null.
  void Histograms(bool present, int missing = -1) {
    SAeEntry* e = AE_FN(QvAeResource_GetAeEntry)();
    const uint32_t* h = present ? shortHist : nullptr;
    auto unless = [&](int k) { return missing == k ? nullptr : h; };
    e->rtHdrShortFastLumaHist = h;
    e->rtHdrShortLumaHist = unless(0);
    e->rtHdrLongLumaHist = unless(1);
    e->rtHdrShortRedHist = unless(2);
    e->rtHdrShortGreenHist = unless(3);
    e->rtHdrShortBlueHist = unless(4);
  }
  template <typename T>
  T Slot(int offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(AE_FN(QvAe_Get_DebugInfo)()) + offset, sizeof v);
    return v;
  }
  // Runs n frames; returns the live-view factors of the last.
  // The wide sensor's state block in the host's buffer.
  QvAe::CState& Wide() { return reinterpret_cast<SAeSensorBlock*>(work.Bytes())[0].state; }
  // The short delta EV the state machine took from the metering's packed
  // pair: its short step leaves delta + short EV in force at +212.
  int32_t ReceivedShortDelta() { return Slot<int16_t>(212) - Wide().m_values.evInForceShort; }
  SExposureFactors Run(AeScene& s, int n) {
    aehost::AeLoop loop(lib);
    SExposureFactors f{};
    for (int i = 0; i < n; ++i) f = loop.Frame(s);
    return f;
  }

  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
  uint32_t shortHist[128];
};

}  // namespace

TEST_F(AeRtHdr, FramesTakeTheRealTimeHdrPathAndItsAverage) {
  AeScene scene(AeScene::kBacklit, 2304 + 256);
  Histograms(true);
  const SExposureFactors f = Run(scene, 20);
  EXPECT_EQ(f.needHdr, 1);
  EXPECT_EQ(AE_FN(QvAeResource_GetValue)(0, 0)->needHdr, 1);
  EXPECT_EQ(Slot<int16_t>(40), 32);
  EXPECT_EQ(Slot<int16_t>(4), 31);
  EXPECT_EQ(Slot<uint32_t>(0), 0xBCA60812u);
  // The short metering ran: the ten-percent bin of the short histogram.
  EXPECT_EQ(Slot<int32_t>(192), 9);
  EXPECT_NE(Slot<int16_t>(180), 0);
}

TEST_F(AeRtHdr, TheStateMachineReceivesTheShortDeltaWithItsSign) {
  // Short highlights far below their level and a dark backlit subject: both
  // halves of the packed pair ask for more exposure.
  for (int i = 0; i < 128; ++i) shortHist[i] = i < 24 ? 500u : 0u;
  AeScene scene(AeScene::kBacklit, 2304 + 256);
  Histograms(true);
  Run(scene, 10);
  const QvAe::CAlgorithm& a = Wide().m_metering.m_algorithm;
  ASSERT_LT(a.m_temporal.rtHdr.shortDelta.prev, 0);
  ASSERT_LT(a.m_temporal.rtHdr.longDelta.prev, 0);
  EXPECT_EQ(ReceivedShortDelta(), a.m_temporal.rtHdr.shortDelta.prev);
}

TEST_F(AeRtHdr, WithoutTheShortHistogramsTheShortSlotsStayUnwritten) {
  // Any one of the five statistics the normal short metering needs missing:
  // no short delta, its slots unwritten.
  for (int missing = 0; missing < 5; ++missing) {
    TearDown();
    SetUp();
    AeScene scene(AeScene::kBacklit, 2304 + 256);
    Histograms(true, missing);
    Run(scene, 20);
    EXPECT_EQ(Slot<int16_t>(40), 32) << missing;
    EXPECT_EQ(Slot<int32_t>(192), 0) << missing;
    EXPECT_EQ(Slot<int16_t>(176), 0) << missing;
    EXPECT_EQ(Slot<int16_t>(180), 0) << missing;
    EXPECT_EQ(ReceivedShortDelta(), 0) << missing;
  }
}

// The host may leave any 32-bit value in the real-time-HDR and HDR-auto
// frame words: the debug code keeps the low bits of their sum (found by
// fuzzing: the sum overflowed).
TEST_F(AeRtHdr, FrameWordsOfAnySizeKeepTheLowBitsOfTheirCode) {
  struct Case {
    int32_t rtHdr, hdrAuto;
    int16_t code;
  };
  for (const Case& c : {Case{1, 1, 3}, Case{-1, -1, -3}, Case{0x7fff0003, 0x40000002, 7}, Case{0, INT32_MAX, -2}}) {
    SCOPED_TRACE(testing::Message() << c.rtHdr << " " << c.hdrAuto);
    SAeProperty* p = AE_FN(QvAeResource_GetAeProperty)();
    p->metering.rtHdrThisFrame = c.rtHdr;
    p->metering.hdrAutoThisFrame = c.hdrAuto;
    AeScene scene(AeScene::kBacklit, 2304 + 256);
    Run(scene, 1);
    EXPECT_EQ(Slot<int16_t>(390), c.code);
  }
}
