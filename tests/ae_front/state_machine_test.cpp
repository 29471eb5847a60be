// The front state machine and context on the linked objects, with a metering
// double in place of the front metering: the test chooses the delta EV each
// live-view frame measures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ae_core/apex.h"
#include "ae_framework.h"
#include "frame_buffers.h"
#include "front_entry.h"
#include "qvae_api.h"
#include <qvlog/capture.h>

using namespace QvAe;

namespace {
int16_t g_delta = 0;
int32_t g_rtHdrDelta = 0;  // long delta << 16 | short delta
}  // namespace

// The metering double.
namespace QvAe {
int16_t CMetering::GetDeltaEv(int16_t) { return g_delta; }
int32_t CMetering::GetRtHdrDeltaEv(int16_t, int16_t, bool) { return g_rtHdrDelta; }
int16_t CMetering::GetDeltaEvStopState(int16_t) { return 0; }
uint16_t CMetering::AverageLuminance() const { return 0; }
uint16_t CMetering::AverageLuminanceStopState() const { return 0; }
}  // namespace QvAe

namespace {

constexpr int16_t kSeed = 1000;

class FrontStates : public ::testing::Test {
 protected:
  void SetUp() override {
    g_delta = 0;
    ASSERT_EQ(QvAeResource_Init(reinterpret_cast<uintptr_t>(buffer.data()), buffer.size()), 0);
    ASSERT_EQ(QvAeState_Init(), 0);
    st = CResourceManager::GetInstance()->GetContextInstance();
    p = QvAeResource_GetAeProperty();
    entry = QvAeResource_GetAeEntry();
    debug = QvAe_Get_DebugInfo();
    // The metering is settled at kSeed; filters off unless a case sets a speed.
    QvAeFrameBuffer_ModeChangeReset(kSeed, kSeed, kSeed - 1280, 0);
    p->control.convergenceSpeed = 256;
    p->control.videoSpeed = 256;
    // Past the start-up.
    st->m_firstFrame = 0;
    p->exposure.rtHdrFastAe = 0;
    UseWideProgram();
  }

  // Every program table becomes one Tv ramp from EV -4720 to 7280 with no
  // offset, frame-rate limit or flicker step, so the live-view clip passes
  // every EV these cases reach and the steps show unchanged.
  void UseWideProgram() {
    p->exposure.svOffset = 0;
    p->exposure.flickerMode = 0;
    p->exposure.frameRateLimitEnable = 0;
    table.assign(8, 0);
    table[0] = 2;
    for (int16_t tv : {-6000, 6000}) table.insert(table.end(), {0, static_cast<uint16_t>(tv), 0, 0});
    header = SEvpSceneHeader{};
    CEvProgram& program = CSceneKeeper::GetInstance()->m_psArea->evProgram;
    program.m_pSceneHeader = &header;
    for (const uint16_t*& t : program.m_pTables) t = table.data();
  }
  void TearDown() override { QvAeResource_Destory(); }

  int16_t Frame(int16_t delta) {
    g_delta = delta;
    return static_cast<int16_t>(QvAeState_Main());
  }
  int32_t Converged() const { return st->m_values.exposure[CExposure::kLiveview].m_factors.converged; }

  alignas(8) std::vector<uint8_t> buffer = std::vector<uint8_t>(16712);
  std::vector<uint16_t> table;
  SEvpSceneHeader header{};
  CState* st = nullptr;
  SAeProperty* p = nullptr;
  SAeEntry* entry = nullptr;
  SAeDebugInfo* debug = nullptr;
};

TEST(FrontFir, RowSumsAndPolicySlots) {
  const uint8_t sums[4] = {3, 7, 6, 2};
  for (uint16_t r = 0; r < 4; ++r) EXPECT_EQ(FrameBuffer::FilterEv::getFirCoefSum(r), sums[r]) << r;
  EXPECT_EQ(FrameBuffer::sFilterdEvBufferFunc.getLength, nullptr);
  EXPECT_EQ(FrameBuffer::sFilterdEvBufferFunc.getOffset, nullptr);
  SFrameBuffers set{};
  FrameBuffer::SelfConstructorForFilterdBuffer(&set.filter, &set.video);
  EXPECT_EQ(set.filter.Length(), 16);
  // Row 3 (speed 192..255) averages the last two items.
  set.filter.Fill(1000);
  EXPECT_EQ(set.filter.PushAndFilter(0, 240), 500);
  // Row 0 weighs the last item twice the one before.
  set.filter.Fill(300);
  EXPECT_EQ(set.filter.PushAndFilter(0, 0), 100);
}

TEST_F(FrontStates, InitStartsLiveViewWithTheInitialWords) {
  EXPECT_EQ(st->m_eId, CState::kLiveview);
  EXPECT_EQ(debug->buildNumberLow, 50008);
  EXPECT_EQ(debug->buildNumberHigh, 471);
  EXPECT_EQ(entry->gyroStatus, 1);
  EXPECT_EQ(QvAeResource_GetExposureDiagram(), 0);
  EXPECT_EQ(st->m_values.exposure[CExposure::kStill].m_eType, 3);
  EXPECT_EQ(st->m_values.exposure[CExposure::kPreFlash].m_eType, 4);
  EXPECT_EQ(st->m_values.exposure[CExposure::kNoFlash].m_eType, 5);
  EXPECT_EQ(st->m_values.captureTimer[2], 7001u);
}

TEST_F(FrontStates, EntriesBeforeInitRunNoHandler) {
  QvAeResource_Destory();
  std::vector<uint8_t> fresh(16712);
  ASSERT_EQ(QvAeResource_Init(reinterpret_cast<uintptr_t>(fresh.data()), fresh.size()), 0);
  CState* s = CResourceManager::GetInstance()->GetContextInstance();
  ASSERT_EQ(s->m_eId, CState::kNone);
  EXPECT_EQ(QvAeState_Main(), 0);
  QvAE_start();
  QvAE_stop();
  QvAeFlashState_Change(kFlashSeqPreFlashStart);
  QvAeFlashState_Change(kFlashSeqMainFlash);
  EXPECT_EQ(s->m_eId, CState::kNone);
  EXPECT_EQ(QvAeFlash_GetState(), kFlashIdle);
}

// One live-view step from the settled kSeed with the filter off: the darker
// or brighter step each path allows.
TEST_F(FrontStates, LiveViewStepLimits) {
  struct Case {
    const char* name;
    int32_t diagram;
    bool startup, touch;
    int16_t delta, expected;
  };
  const Case cases[] = {
      {"normal limit", 0, false, false, -2000, kSeed - 1152},
      {"normal within", 0, false, false, -1152, kSeed - 1152},
      // Diagram 52: no limit, speed 0 (row 0: one part held, two parts new).
      {"diagram 52 unlimited", 52, false, false, -2000, (kSeed + 2 * (kSeed - 2000)) / 3},
      {"touch limit", 0, false, true, 1000, kSeed + 320},
      {"touch within", 0, false, true, 320, kSeed + 320},
      {"no touch", 0, false, false, 1000, kSeed + 1000},
      // Start-up filters at speed 240: the mean of the held and the new EV.
      {"start-up limit", 0, true, false, -3000, (kSeed + kSeed - 1152) / 2},
      // Fast AE under diagram 4: limit 1536, speed 240.
      {"fast AE limit", 4, true, false, -3000, (kSeed + kSeed - 1536) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvAeFrameBuffer_ModeChangeReset(kSeed, kSeed, kSeed - 1280, 0);
    st->m_firstFrame = c.startup;
    st->m_liveFrameCount2 = 0;
    st->m_fastAeDone = 0;
    st->m_values.expDiagram = c.diagram;
    p->exposure.rtHdrFastAe = c.startup ? 1 : 0;
    p->metering.switches[6] = c.touch;
    frontae::FillEntry(entry, frontae::EntryWords{.touch = c.touch});
    EXPECT_EQ(Frame(c.delta), c.expected);
  }
}

// The live-view window on the metering delta: converged when inside.
TEST_F(FrontStates, LiveViewWindows) {
  struct Case {
    const char* name;
    bool video;
    int32_t diagram, captureInfo;
    int16_t delta;
    int32_t converged;
  };
  const Case cases[] = {
      {"photo inside", false, 0, 0, 25, 1},   {"photo outside", false, 0, 0, 26, 0},
      {"photo low", false, 0, 0, -26, 0},     {"diagram 32 capture", false, 32, 3, 125, 1},
      {"diagram 32 beyond", false, 32, 3, 126, 0}, {"diagram 32 no capture", false, 32, 0, 26, 0},
      {"video inside", true, 0, 0, 76, 1},    {"video outside", true, 0, 0, 77, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvAeFrameBuffer_ModeChangeReset(kSeed, kSeed, kSeed - 1280, 0);
    st->m_values.exposure[CExposure::kLiveview].m_factors.converged = 0;
    st->m_values.expDiagram = c.diagram;
    st->m_values.captureInfo = c.captureInfo;
    st->m_live.windowWord = 0;
    st->m_live.irHoldCounter = 0;
    p->exposure.video = c.video;
    frontae::FillEntry(entry, frontae::EntryWords{.face = true});
    Frame(c.delta);
    EXPECT_EQ(Converged(), c.converged);
    EXPECT_EQ(debug->liveEvError, 0);
  }
}

// In video with the face-luminance, gyro and settle filters all true on a
// converged exposure the window widens to +-608; a moving gyro keeps +-76.
TEST_F(FrontStates, VideoWideWindow) {
  struct Case {
    const char* name;
    int32_t gyro;
    int16_t delta;
    int32_t converged;
  };
  const Case cases[] = {
      {"wide inside", 0, 608, 1},
      {"wide outside", 0, 609, 0},
      {"gyro moving", 1, 608, 0},
  };
  p->exposure.video = 1;
  st->m_values.faceLuminance = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvAeFrameBuffer_ModeChangeReset(kSeed, kSeed, kSeed - 1280, 0);
    // 13 settled frames with a face and a bright face; the gyro history
    // steady unless the case moves it.
    SStateRings& r = st->m_rings;
    r.faceDxo.Clear();
    for (int i = 0; i < 13; ++i) r.faceDxo.Push(true);
    for (CFrameBuffer<bool, 20>* ring : {&r.face, &r.gyro, &r.aeSettle}) {
      ring->Clear();
      for (int i = 0; i < 13; ++i) ring->Push(c.gyro == 0 || ring != &r.gyro);
    }
    st->m_live.smoothingReset = 0;
    st->m_live.irHoldCounter = 0;
    st->m_values.exposure[CExposure::kLiveview].m_factors.converged = 1;
    frontae::FillEntry(entry, frontae::EntryWords{.face = true, .gyroStatus = c.gyro});
    Frame(c.delta);
    EXPECT_EQ(st->m_live.windowWord, c.gyro == 0 ? 608 : 76);
    EXPECT_EQ(Converged(), c.converged);
  }
}

// In video the wide window needs the face, gyro and settle filters; an IR
// change with an EV error holds the settle ring cleared for 30 frames.
TEST_F(FrontStates, VideoIrHold) {
  p->exposure.video = 1;
  p->control.videoSpeed = 0;  // the video filter lags: an EV error remains
  frontae::FillEntry(entry, frontae::EntryWords{.face = true});
  st->m_values.irData = 1000;
  st->m_values.irWhiteData = 1000;
  Frame(0);
  EXPECT_EQ(st->m_live.windowWord, 76);
  EXPECT_EQ(st->m_live.irHoldCounter, 0);
  // The readings move to 1.5 times while the EV error is above 15.
  st->m_values.irData = 1500;
  Frame(200);
  EXPECT_EQ(st->m_live.irHoldCounter, 30);
  st->m_values.irData = 1500;
  st->m_rings.aeSettle.Push(true);
  Frame(0);
  EXPECT_EQ(st->m_live.irHoldCounter, 29);
  EXPECT_EQ(st->m_rings.aeSettle.Sum(), 0);
  // Outside video the hold does not apply.
  p->exposure.video = 0;
  Frame(0);
  EXPECT_EQ(st->m_live.irHoldCounter, 0);
}

// The real-time-HDR steps with their filters off: the short proper EV is
// capped by the brightness-weighted face term and the darkness offset above
// the proper EV; the long one lies within flash scalars 35/36 of it, its
// target at most the brightness offset below the short target.
TEST_F(FrontStates, RealTimeHdrShortAndLongSteps) {
  struct Case {
    int16_t seed, faceDelta, shortDelta, longDelta;
    int16_t shortTarget, longProper, longTarget;
  };
  const Case cases[] = {
      // Es 1000: weight 0, offset -138, cap 1000 - 138 + 256; the long
      // proper EV 1118 - 100 is held at 1000 + 16.
      {1000, 0, 500, -100, 1118, 1016, 1016},
      // Es 2000: weight 104, face term -25 -> -11, offset -89; the long
      // proper EV clamps at 2000 - 768 and its target at 2156 - 726.
      {2000, -100, 500, -1500, 2156, 1232, 1430},
  };
  p->metering.rtHdrThisFrame = 1;
  p->control.rtHdrShortSpeed = 256;
  p->control.longSpeed = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    QvAeFrameBuffer_ModeChangeReset(c.seed, c.seed, static_cast<int16_t>(c.seed - 1280), 0);
    debug->faceDeltaEv = c.faceDelta;
    g_rtHdrDelta = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(c.longDelta)) << 16 |
                                        static_cast<uint16_t>(c.shortDelta));
    EXPECT_EQ(Frame(0), c.shortTarget);
    EXPECT_EQ(st->m_live.shortProperEv, c.shortTarget);
    EXPECT_EQ(st->m_live.longProperEv, c.longProper);
    EXPECT_EQ(st->m_live.longTargetEv, c.longTarget);
    EXPECT_EQ(debug->liveShortTargetEv, c.shortTarget);
    EXPECT_EQ(debug->liveLongTargetEv, c.longTarget);
  }
}

TEST_F(FrontStates, ConvergedWordHoldsWithinTheCompensationWindow) {
  Frame(0);
  ASSERT_EQ(Converged(), 1);
  for (int16_t comp : {25, -25}) {
    p->control.evCompensation = comp;
    Frame(0);
    EXPECT_EQ(Converged(), 1) << comp;
  }
  p->control.evCompensation = 26;
  Frame(0);
  EXPECT_EQ(Converged(), 0);
}

TEST_F(FrontStates, StopAndStartRestoreTheSetsShiftedByTheCompensation) {
  Frame(0);
  QvAE_stop();
  ASSERT_EQ(st->m_eId, CState::kStop);
  p->control.evCompensation = 256;
  EXPECT_EQ(QvAeState_Main(), kSeed - 256);
  QvAE_start();
  ASSERT_EQ(st->m_eId, CState::kLiveview);
  for (const SFrameBuffers* s : {&st->m_main, &st->m_shortSet, &st->m_longSet}) {
    EXPECT_EQ(InForce(s->evRing), kSeed - 256);
    EXPECT_EQ(s->filter.m_items[0], kSeed - 256);
  }
  EXPECT_EQ(st->m_live.stopValid, 0);
}

// Each flash-sequence change runs the new state's process once and returns
// to live view.
TEST_F(FrontStates, FlashSequence) {
  Frame(0);
  const int16_t videoSpeed = p->control.videoSpeed;
  // The metering's luminance (log2, 1/256) is latched linear: 8 EV, then 9.
  debug->measuredLogY = 8 * 256;
  QvAeFlashState_Change(kFlashSeqPreFlashStart);
  EXPECT_EQ(st->m_values.flashStats.noFlashY, 256);
  debug->measuredLogY = 9 * 256;
  EXPECT_EQ(st->m_eId, CState::kLiveview);
  EXPECT_EQ(QvAeFlash_GetState(), kFlashPreFlashLatched);
  EXPECT_EQ(p->control.convergenceSpeed, 240);
  EXPECT_EQ(p->control.videoSpeed, videoSpeed);
  const int16_t held = st->m_values.returnedEv;
  for (int i = 0; i < 4; ++i) {
    QvAeFlashState_Change(kFlashSeqMainFlash);
    EXPECT_EQ(st->m_values.returnedEv, held);
    EXPECT_EQ(QvAeFlash_GetState(), kFlashPreFlashLatched) << i;
  }
  QvAeFlashState_Change(kFlashSeqMainFlash);
  EXPECT_EQ(QvAeFlash_GetState(), kFlashMainDone);
  EXPECT_EQ(debug->mainFlashWait, 4);
  EXPECT_EQ(debug->noFlashY, 256);
  EXPECT_EQ(debug->preFlashY, 512);
  EXPECT_EQ(st->m_values.flashStats.mainFlashWait, 0);
  EXPECT_EQ(st->m_eId, CState::kLiveview);
  // Without real-time HDR the short and long proper EVs agree, so the
  // condition's two targets do; its Bv is its proper EV less 1280.
  const SFlashCondition& c = st->m_values.exposure[CExposure::kStill].m_flashCondition;
  EXPECT_EQ(c.targetEv2, c.targetEv);
  EXPECT_EQ(c.properEv, st->m_values.rawEv);
  EXPECT_EQ(c.properBv, c.properEv - 1280);
  EXPECT_EQ(debug->mainFlashEvDiff, c.targetEv2);
}

// The main flash scales the pre-flash luminance to the no-flash exposure: 2^((pre-flash EV - no-flash EV)
// / 256).
TEST_F(FrontStates, MainFlashNormalisesThePreFlashLuminances) {
  Frame(0);
  debug->measuredLogY = 8 * 256;
  QvAeFlashState_Change(kFlashSeqPreFlashStart);
  debug->measuredLogY = 9 * 256;
  SStateValues& v = st->m_values;
  for (int i = 0; i < 4; ++i) QvAeFlashState_Change(kFlashSeqMainFlash);
  ASSERT_EQ(v.flashStats.preFlashY, 512);
  v.exposure[CExposure::kNoFlash].m_factors.ev = 1000;
  v.exposure[CExposure::kPreFlash].m_factors.ev = 1000 + 256;
  QvAeFlashState_Change(kFlashSeqMainFlash);
  ASSERT_EQ(QvAeFlash_GetState(), kFlashMainDone);
  EXPECT_EQ(debug->flashStats8, 2u * 512);
}

// The flash preparation and the partial buffer reset take their factors as
// the host does, through the value entry with its gyro scene switch.
TEST_F(FrontStates, FactorsOfTheFlashPreparationAndThePartialResetFollowTheGyro) {
  struct Case {
    const char* name;
    int32_t diagram, gyro;
    uint32_t from, to;
    bool flashPrep;
  };
  const Case cases[] = {
      {"flash preparation", 1, 1, 3, 2, true},
      {"partial reset", 32, 0, 9, 1, false},
  };
  CSceneKeeper* keeper = CSceneKeeper::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    st->m_values.expDiagram = c.diagram;
    ASSERT_EQ(keeper->SetScene(c.from), 0);
    entry->gyroStatus = c.gyro;
    if (c.flashPrep) QvAeFlashState_Change(kFlashSeqPreFlashStart);
    else QvAeFrameBuffer_Reset(kSeed, kSeed, 0, 0);
    EXPECT_EQ(keeper->GetSceneNumber(), c.to);
  }
}

TEST_F(FrontStates, FlashFactorsByValueType) {
  struct Case {
    int32_t type;
    int32_t object;
  };
  const Case cases[] = {{1, CExposure::kStill},    {3, CExposure::kStill},        {4, CExposure::kPreFlash},
                        {5, CExposure::kNoFlash},  {6, CExposure::kNoFlashStill}, {0, CExposure::kLiveview},
                        {7, CExposure::kLiveview}, {-1, CExposure::kLiveview}};
  CContext* c = CContext::GetInstance();
  for (const Case& k : cases)
    EXPECT_EQ(c->FlashExposureFactors(k.type), &st->m_values.exposure[k.object].m_factors) << k.type;
}

TEST_F(FrontStates, FaceAndGyroSmoothing) {
  frontae::FillEntry(entry, frontae::EntryWords{.face = true});
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(QvAeGet_FaceDetected(), i == 7) << i;
  EXPECT_EQ(debug->faceDetectedSmoothed, 1);
  frontae::FillEntry(entry, frontae::EntryWords{});
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(QvAeGet_FaceDetected(), i < 14) << i;
  CContext* c = CContext::GetInstance();
  for (int i = 1; i <= 6; ++i) {
    frontae::FillEntry(entry, frontae::EntryWords{.gyroStatus = i % 2 ? 0 : 2});
    EXPECT_EQ(c->applyGyroStatusSmoothFilter(), i == 6) << i;
  }
  EXPECT_EQ(debug->gyroStatus, 2);
}

TEST_F(FrontStates, BvChangedOnAProperEvStep) {
  for (int16_t step : {26, 25}) {
    SCOPED_TRACE(step);
    // The 8 deltas and 3 flags of the history settle.
    for (int i = 0; i < 12; ++i) QvAeGet_BvChanged();
    ASSERT_EQ(QvAeGet_BvChanged(), 0);
    st->m_values.rawEv = static_cast<int16_t>(st->m_values.rawEv + step);
    const bool changed = step > 25;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(QvAeGet_BvChanged(), changed) << i;
    EXPECT_EQ(QvAeGet_BvChanged(), 0);
  }
}

TEST_F(FrontStates, CaptureIntentHoldsTheResultForFiveSeconds) {
  p->exposure.rtHdrFastAe = 1;
  const uint32_t t = QvAe::Fix::TvToXsec(st->m_values.exposure[CExposure::kLiveview].m_factors.tv, QvAe::Fix::kMilliSec);
  const uint32_t frame = t >= 31 ? t : 30;
  const uint32_t frames = (5000 + frame - 1) / frame;
  QvAe_SetCaptureIntentValue(108);
  for (uint32_t i = 0; i < frames; ++i) {
    QvAE_UpdateCaptureInfo();
    EXPECT_EQ(debug->captureInfoCode, 3) << i;
  }
  QvAE_UpdateCaptureInfo();
  EXPECT_EQ(debug->captureInfoCode, 0);
  QvAe_SetCaptureIntentValue(108);
  QvAE_UpdateCaptureInfo();
  ASSERT_EQ(debug->captureInfoCode, 3);
  st->m_values.returnedEv = static_cast<int16_t>(st->m_values.returnedEv + 129);
  QvAE_UpdateCaptureInfo();
  EXPECT_EQ(debug->captureInfoCode, 0);
}

TEST_F(FrontStates, ConvergenceSpeedLogLines) {
  p->exposure.video = 1;
  SLiveWords& w = st->m_live;
  CContext* c = CContext::GetInstance();
  w.convCounter = 31;
  w.convTimer = 301;
  w.liveDeltaEv = 0;
  qvlog::StartCapture();
  c->ConvSpeedCtrlChangeConvSpeed(&p->control, 512, 768);
  EXPECT_EQ(p->control.videoSpeed, 64);
  w.convTimer = 0;
  w.liveDeltaEv = 0;
  c->ConvSpeedCtrlChangeConvSpeed(&p->control, 512, 768);
  EXPECT_EQ(p->control.videoSpeed, 160);
  const auto lines = qvlog::Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "CONV_SPEED :: Slow \n");
  EXPECT_EQ(lines[1].text, "CONV_SPEED :: Normal PEv-TarEv=1.000 \n");
  EXPECT_EQ(st->m_main.video.m_items[63], 512);
  // The camera-client application 200 in video never enters slow mode.
  st->m_values.clientAppId = 200;
  w.convTimer = 301;
  c->ConvSpeedCtrlChangeConvSpeed(&p->control, 512, 768);
  EXPECT_EQ(w.convMode, 0);
}

}  // namespace
