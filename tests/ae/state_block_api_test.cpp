// Exported AE entries whose effect shows in the sensor state blocks that the
// library keeps in the host's work buffer: host values at the ends of their
// range, the frame-buffer reset without seed, real-time HDR frames, leaving
// the live view, buffer synchronisation and the metering's per-frame words.
#include <gtest/gtest.h>

#include <climits>

#include "ae/ae_dl_host.h"
#include "ae_framework.h"
#include "host/ae_scene.h"

namespace {

using aehost::HostImage;
using aehost::Point;
using QvAe::CState;

#define AE_FN(name) lib.Get<decltype(name)>(#name)

class AeStateBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    ASSERT_EQ(&Block(0).param.entry, AE_FN(QvAeResource_GetAeEntry)()) << "block 0 is the wide sensor's";
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // Sensor blocks in the host's buffer: 0 wide, 1 tele, 2 super-wide.
  SAeSensorBlock& Block(int i) { return reinterpret_cast<SAeSensorBlock*>(work.Bytes())[i]; }
  CState& Wide() { return Block(0).state; }
  SAeProperty* Property() { return AE_FN(QvAeResource_GetAeProperty)(); }
  SAeDebugInfo* Debug() { return AE_FN(QvAe_Get_DebugInfo)(); }

  void BindHost(HostImage& image) {
    ASSERT_EQ(AE_FN(QvAe_SetAeTuningData)(image.data), 0);
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  }
  // A uniform frame at the level the metering aims for, then the state machine.
  int16_t Frame() {
    const int16_t target = Debug()->targetLogY;
    scene = fakehost::AeScene(fakehost::AeScene::kUniform, 0,
                              target != 0 ? target : Property()->metering.targetLevel, 0);
    // Highlights at the top of the range: nothing for the histogram
    // stretching to brighten.
    scene.SetHighlights(30);
    scene.Render(AE_FN(QvAeResource_GetAeEntry)());
    return static_cast<int16_t>(AE_FN(QvAeState_Main)() & 0xFFFF);
  }

  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
  fakehost::AeScene scene{fakehost::AeScene::kUniform, 0};  // buffers of the last frame
};

template <typename T, uint16_t N>
bool Holds(const QvAe::CFrameBuffer<T, N>& ring, T value) {
  for (T item : ring.m_items)
    if (item != value) return false;
  return true;
}

// EVs of the points: 476, 1500, 2500, 3500 (Sv offset 0).
const std::vector<Point> kHostProgram = {
    {500, 1000, 2304}, {500, 1000, 1280}, {500, 2000, 1280}, {500, 3000, 1280}};

}  // namespace

TEST_F(AeStateBlock, SuperNightFoldTakesTheLastRowForEveryFoldAboveItsStart) {
  // h = Sv' - Tv' + 768 reaches 34560 at the ends of the s16 range; results
  // past the range are held at its ends.
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  struct Case {
    EDualCamID id;
    bool onTripod;
    int16_t tv, sv, outTv, outSv;
  } cases[] = {
      {kCamWide, false, -30976, 1024, 256, 32256},      // h = 32768
      {kCamWide, false, -32768, 1024, 256, INT16_MAX},  // h = 34560
      {kCamWide, false, -32768, INT16_MAX, 256, INT16_MAX},
      {kCamWide, false, -2000, INT16_MAX, 256, INT16_MAX},  // Tv' held at -32768
      {kCamTele, false, -31000, 1024, 407, 32431},
      {kCamTele, false, -32768, 1024, 407, INT16_MAX},
      {kCamSuperWide, false, -32000, 0, 407, 32407},
      {kCamWide, true, -30976, 1024, 256, 32256},
      {kCamTele, true, -32768, 1024, 256, INT16_MAX},
      {kCamSuperWide, true, -31000, 1024, 256, 32280},
  };
  for (const Case& c : cases) {
    AE_FN(QvAeCamera_Select)(c.id);
    int16_t tv = c.tv, sv = c.sv;
    (c.onTripod ? AE_FN(QvAeSet_Ext_SuperNightExpDiagram_Tripod) : AE_FN(QvAeSet_Ext_SuperNightExpDiagram))(&tv, &sv);
    EXPECT_EQ(tv, c.outTv) << c.id << " " << c.tv << "/" << c.sv;
    EXPECT_EQ(sv, c.outSv) << c.id << " " << c.tv << "/" << c.sv;
  }
}

TEST_F(AeStateBlock, ExifTimeOfLongManualShuttersIsHeldAtTheLargestTheSlotHolds) {
  HostImage image(kHostProgram);
  BindHost(image);
  AE_FN(QvAE_ExposureMode_set)(kExposureManual);
  struct Case {
    int16_t tv;
    int32_t time;
  } cases[] = {{7680, 1 << 30}, {7936, INT32_MAX}, {8000, INT32_MAX}, {16384, INT32_MAX},
               {20000, INT32_MAX}, {INT16_MAX, INT32_MAX}};
  for (const Case& c : cases) {
    AE_FN(QvAE_ManualTv_set)(c.tv);
    Frame();
    AE_FN(QvAeResource_GetValue)(0, 0);
    EXPECT_EQ(Debug()->exifTv, c.tv);
    EXPECT_EQ(Debug()->exifExposureTime, c.time) << c.tv;
  }
}

TEST_F(AeStateBlock, FrameBufferResetWithoutSeedRestartsTheSetsFromTheRawEv) {
  // Through the per-sensor entry, which passes the seed on: the sets restart
  // at the raw EV less the compensation, or at the program's first point.
  HostImage image(kHostProgram);
  BindHost(image);
  auto reset = lib.Get<void(int16_t, int16_t, int16_t, int32_t, EDualCamID)>(
      "_Z35QvAeFrameBuffer_Reset_SpecificCamIDsssi10EDualCamID");
  ASSERT_NE(reset, nullptr);
  // The switch word, which no entry sets, changes nothing of the reset.
  struct Case {
    int16_t comp, returned, switchWord;
  } cases[] = {{0, 2000, 1}, {256, 1744, 0}, {1792, 476, 0}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) Frame();
    CState& st = Wide();
    ASSERT_EQ(st.m_values.rawEv, 2000);
    Property()->control.evCompensation = c.comp;
    st.m_live.switchWord = c.switchWord;
    reset(100, 200, 300, 0, kCamWide);
    EXPECT_EQ(st.m_values.returnedEv, c.returned) << c.comp;
    EXPECT_EQ(st.m_values.rawEv, 2000) << c.comp;
    EXPECT_EQ(st.m_values.compInForce, c.comp);
    EXPECT_EQ(st.m_short.heldEv, c.returned);
    EXPECT_EQ(st.m_long.heldEv, c.returned);
    EXPECT_EQ(st.m_live.switchWord, 0);
    EXPECT_TRUE(Holds(st.m_main.evRing, c.returned)) << c.comp;
    EXPECT_TRUE(Holds(st.m_main.lvRing, int16_t{2000})) << c.comp;
    EXPECT_TRUE(Holds(st.m_long.buffers.evRing, c.returned)) << c.comp;
    Property()->control.evCompensation = 0;
    reset(0, 0, 0, 0, kCamWide);
  }
  // Another sensor than the current one restarts unconverged.
  CState& tele = Block(1).state;
  tele.m_values.exposure[QvAe::CExposure::kLiveview].m_factors.converged = 1;
  reset(0, 0, 0, 0, kCamTele);
  EXPECT_EQ(tele.m_values.exposure[QvAe::CExposure::kLiveview].m_factors.converged, 0);
  EXPECT_EQ(tele.m_values.returnedEv, tele.m_values.rawEv);
  EXPECT_EQ(Wide().m_values.exposure[QvAe::CExposure::kLiveview].m_factors.converged, 1);
}

// The short step takes the new mode and restarts its set; the long step
// comes after it and finds the change taken, so the long set only moves on by
// its own frame.
TEST_F(AeStateBlock, MeteringModeChangeOnRealTimeHdrFramesRestartsTheShortSet) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  Property()->metering.rtHdrMode = 1;
  for (int i = 0; i < 17; ++i) Frame();
  ASSERT_EQ(Property()->metering.rtHdrThisFrame, 1);
  CState& st = Wide();
  // Rings the restart must overwrite; the short exposure is 300 under, so
  // it does not converge and restart by itself this frame.
  for (QvAe::SFrameBuffers* set : {&st.m_short.buffers, &st.m_long.buffers})
    for (int16_t& item : set->lvRing.m_items) item = 7777;
  for (int16_t& item : st.m_short.buffers.evRing.m_items) item = static_cast<int16_t>(st.m_values.rawEv - 300);
  // Without a fast long filter the long set does not restart when it converges.
  Property()->control.longSpeed = 256;
  AE_FN(QvAE_MeteringMode_set)(kMeteringAverage, 0);
  Frame();
  EXPECT_EQ(Property()->metering.previousMeteringMode, kMeteringAverage);
  for (int16_t item : st.m_short.buffers.lvRing.m_items) EXPECT_NE(item, 7777);
  int kept = 0, items = 0;
  for (int16_t item : st.m_long.buffers.lvRing.m_items) kept += item == 7777, ++items;
  EXPECT_EQ(kept, items - 1) << "only this frame's push";
}

TEST_F(AeStateBlock, ConvergedShortExposureKeepsTheFramesRawEv) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  Property()->metering.rtHdrMode = 1;
  for (int i = 0; i < 5; ++i) Frame();
  CState& st = Wide();
  // The short exposure holds converged 100 above the main EV.
  const int16_t shortEv = static_cast<int16_t>(st.m_values.rawEv + 100);
  for (int16_t& item : st.m_short.buffers.evRing.m_items) item = shortEv;
  st.m_short.exposure[0].m_factors.converged = 1;
  const int16_t ev = Frame();
  ASSERT_EQ(st.m_short.exposure[0].m_factors.converged, 1);
  ASSERT_EQ(st.m_short.heldRawEv, shortEv);
  EXPECT_EQ(ev, st.m_short.heldEv);
  EXPECT_EQ(st.m_values.rawEv, st.m_values.evInForce + st.m_values.lastDeltaEv);
  EXPECT_TRUE(Holds(st.m_main.evRing, st.m_short.heldEv));
  EXPECT_TRUE(Holds(st.m_main.lvRing, shortEv));
}

TEST_F(AeStateBlock, LeavingLiveViewEarlyRestartsAtTheRawEvLessTheCurrentCompensation) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  for (int i = 0; i < 3; ++i) Frame();
  CState& st = Wide();
  ASSERT_EQ(st.m_values.rawEv, 2304);
  ASSERT_EQ(st.m_values.compInForce, 0);
  // The host raises the compensation and stops before the next frame.
  Property()->control.evCompensation = 256;
  AE_FN(QvAE_stop)();
  ASSERT_EQ(AE_FN(QvAeGet_AeState)(), 4);
  EXPECT_EQ(st.m_values.returnedEv, 2048);
  for (QvAe::SFrameBuffers* set : {&st.m_main, &st.m_short.buffers, &st.m_long.buffers})
    EXPECT_TRUE(Holds(set->evRing, int16_t{2048}));
  EXPECT_EQ(st.m_short.heldEv, 2048);
  EXPECT_EQ(st.m_long.heldEv, 2048);
  // The offset ring takes the compensation in force.
  EXPECT_TRUE(Holds(st.m_rings.offsetEv, int16_t{0}));
}

TEST_F(AeStateBlock, BufferSyncClearsTheTargetsNeighbourLowLightFlag) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  struct Case {
    EDualBufferSync direction;
    int target;  // block, -1: none
  } cases[] = {{static_cast<EDualBufferSync>(0), 1}, {static_cast<EDualBufferSync>(1), 0},
               {static_cast<EDualBufferSync>(3), 2}, {static_cast<EDualBufferSync>(6), -1}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) Block(i).state.m_live.neighbourLowLight = 1;
    AE_FN(QvAeCamera_BufferSync)(c.direction);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Block(i).state.m_live.neighbourLowLight, i == c.target ? 0 : 1) << c.direction << " " << i;
  }
}

TEST_F(AeStateBlock, CentreAndVideoMeteringTakeTheLiveDebugFactors) {
  // The post-tone histogram takes the live debug factors: their scene
  // detection (+580) and real-time HDR EV gap (+208) follow the frame.
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  struct Case {
    int32_t mode;
    uint32_t video;
    bool taken;
  } cases[] = {{kMeteringCentre, 0, true}, {kMeteringSpot, 0, false}, {kMeteringAverage, 0, false},
               {kMeteringVideo, 1, true}};
  for (const Case& c : cases) {
    AE_FN(QvAE_MeteringMode_set)(c.mode, c.video);
    Debug()->sceneDetectionCode = 0x5A5A;
    Debug()->rtHdrEvGap = 999;
    Frame();
    EXPECT_EQ(Debug()->sceneDetectionCode != 0x5A5A, c.taken) << c.mode;
    EXPECT_EQ(Debug()->rtHdrEvGap, c.taken ? 0 : 999) << c.mode;
  }
}

TEST_F(AeStateBlock, ManualMeteringWritesTheVersionTagOnceARegionIsInUse) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  AE_FN(QvAE_MeteringMode_set)(kMeteringManual, 0);
  SAeEntry* e = AE_FN(QvAeResource_GetAeEntry)();
  struct Case {
    uint16_t count, weight;
    bool tagged;
  } cases[] = {{0, 1, false}, {1, 0, true}, {1, 1, true}};
  for (const Case& c : cases) {
    e->regionCount = c.count;
    e->regionRangeX = 639;
    e->regionRangeY = 479;
    e->regions[0] = {220, 160, 419, 319, c.weight, {}};
    Debug()->versionTag = 0;
    Frame();
    EXPECT_EQ(Debug()->versionTag, c.tagged ? 0xBCA60812u : 0u) << c.count << " " << c.weight;
  }
}

TEST_F(AeStateBlock, HostPatchHistogramSharesStandAsGiven) {
  // A uniform frame: every patch in one bin of the patch log histogram.
  struct Case {
    int16_t low, high;
    bool given;  // percentiles at the histogram's ends
  } cases[] = {{0, 0, true}, {-256, -256, true}, {512, 512, false}};
  for (const Case& c : cases) {
    HostImage image(kHostProgram);
    image.data->wrapper.config.algorithm.scalars[0] = c.low;
    image.data->wrapper.config.algorithm.scalars[1] = c.high;
    BindHost(image);
    Frame();
    const QvAe::CAlgorithm& a = Wide().m_metering.m_algorithm;
    if (c.given) {
      EXPECT_EQ(a.m_patchLowPercentile, 12) << c.low;
      EXPECT_EQ(a.m_patchHighPercentile, 3060) << c.high;
    } else {
      EXPECT_EQ(a.m_patchLowPercentile, a.m_patchHighPercentile);
      EXPECT_NE(a.m_patchLowPercentile, 12);
    }
  }
  // The built-in tuning carries its own 2 % shares.
  AE_FN(QvAeResourceSetTuningData)(kCamWide);
  Frame();
  const QvAe::CAlgorithm& a = Wide().m_metering.m_algorithm;
  EXPECT_EQ(a.m_patchLowPercentile, a.m_patchHighPercentile);
}

TEST_F(AeStateBlock, FramesWithoutHdrAutoClearTheLongOffsetTheLiveViewReads) {
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  Frame();
  CState& st = Wide();
  st.m_live.longOffset = -600;
  Frame();
  EXPECT_EQ(st.m_live.longOffset, 0);
  // The long copy of the held EV carries no offset.
  EXPECT_EQ(st.m_long.heldEvCopy, st.m_short.heldEvCopy);
}
