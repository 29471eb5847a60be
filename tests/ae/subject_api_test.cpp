// Face, touch, histogram-stretching and AI terms through the loaded library
// on the fake host: the face pre-gamma factors, the touch term of a dark
// window, the face count, the preview face term a diagram-5 capture keeps,
// boxes at and past the frame edges, the AI scene terms and the stretching
// term under the AWB-mode word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ae/ae_dl_host.h"
#include "ae_framework.h"
#include "host/ae_scene.h"

namespace {

using fakehost::AeScene;

#define AE_FN(name) lib.Get<decltype(name)>(#name)

constexpr int16_t kInitialEv = 2304;  // the built-in initial proper EV

SSubjectInfo Box(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, int32_t valid = 1) {
  return SSubjectInfo{x0, y0, x1, y1, 640, 480, valid};
}

class AeSubject : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    Restart();
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // A fresh library over a cleared buffer, in metering mode m.
  void Restart(int32_t mode = 0) {
    AE_FN(QvAeResource_Destory)();
    std::memset(work.Bytes(), 0, aehost::kWorkSize);
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
    AE_FN(QvAE_MeteringMode_set)(mode, 0);
  }
  SAeEntry* Entry() { return AE_FN(QvAeResource_GetAeEntry)(); }
  const SAeDebugInfo& Dbg() { return *AE_FN(QvAe_Get_DebugInfo)(); }
  const QvAe::CState& Wide() { return reinterpret_cast<SAeSensorBlock*>(work.Bytes())[0].state; }
  // Renders a mid-grey frame on target (the scene at the EV in force), lets
  // edit change the entry, and runs the state machine.
  template <typename Edit>
  void Frame(Edit edit) {
    scene.Hold(kInitialEv);
    scene.Render(Entry());
    edit(*Entry());
    AE_FN(QvAeState_Main)();
  }
  void Frame() {
    Frame([](SAeEntry&) {});
  }

  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
  AeScene scene{AeScene::kUniform, kInitialEv};
};

}  // namespace

TEST_F(AeSubject, FacePreGammaFactorsAreWrittenByTheFaceTerm) {
  EXPECT_EQ(AE_FN(QvAeGet_fdPreGammaFactor)(), 0.0f);
  EXPECT_EQ(AE_FN(QvAeGet_fdPreGainFactor)(), 0.0f);
  Restart(1);  // spot metering: no backlit value, no face
  AE_FN(QvAE_FaceDetectionMode_set)(1);
  Frame();
  EXPECT_EQ(AE_FN(QvAeGet_fdPreGammaFactor)(), 1.5f);
  EXPECT_EQ(AE_FN(QvAeGet_fdPreGainFactor)(), 1.0f);
}

TEST_F(AeSubject, DarkTouchWindowInAMidGreyFrame) {
  AE_FN(QvAE_TouchAeMode_set)(1);
  // Touch at cell (32, 24): its 7 x 10 window is rows 21..27, columns 28..37.
  Frame([&](SAeEntry& e) {
    for (int r = 21; r <= 27; ++r)
      for (int c = 28; c <= 37; ++c) scene.grid[r * 64 + c] = 0;
    e.touch = Box(320, 240, 330, 250);
  });
  EXPECT_EQ(Dbg().touchDeltaEv, -230);  // above the floor of -281 with no face
  EXPECT_EQ(Dbg().touchCell[0], 32);
  EXPECT_EQ(Dbg().touchCell[1], 24);
}

TEST_F(AeSubject, FaceCountAndValidWord) {
  AE_FN(QvAE_FaceDetectionMode_set)(1);
  struct Case {
    SSubjectInfo f1, f2;
    int16_t count, valid;
  } cases[] = {
      {{}, {}, 0, 0},
      {Box(100, 100, 200, 220), {}, 1, 256},
      {Box(100, 100, 200, 220), Box(400, 100, 500, 220), 2, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Frame([&](SAeEntry& e) {
      e.face1 = c.f1;
      e.face2 = c.f2;
    });
    EXPECT_EQ(Dbg().faceCount, c.count);
    EXPECT_EQ(Dbg().faceValidWord, c.valid);
    EXPECT_EQ(Dbg().rtHdrFaceWidthShare, c.count ? 256 * 120 / 480 : 0);  // +456 height share
    EXPECT_EQ(Dbg().secondFaceHeightShare, c.count == 2 ? 256 * 120 / 480 : 0);
  }
}

// The host's valid word is any 32-bit value: the debug word keeps its low
// byte times 256 (found by fuzzing: the product overflowed).
TEST_F(AeSubject, ValidWordPastSixteenBitsKeepsItsLowByte) {
  AE_FN(QvAE_FaceDetectionMode_set)(1);
  for (int32_t valid : {0x01000001, 0x7fffffff, -1}) {
    SCOPED_TRACE(valid);
    Frame([&](SAeEntry& e) {
      e.face1 = Box(100, 100, 200, 220);
      e.face1.valid = valid;
    });
    EXPECT_EQ(Dbg().faceValidWord, static_cast<int16_t>((valid & 0xff) << 8));
  }
}

TEST_F(AeSubject, CaptureOfDiagram5KeepsThePreviewFaceTerm) {
  AE_FN(QvAE_FaceDetectionMode_set)(1);
  AE_FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(5), 0, 0);
  auto brightFace = [&](SAeEntry& e) {
    for (int r = 10; r <= 30; ++r)
      for (int c = 10; c <= 30; ++c) scene.grid[r * 64 + c] = 2000;
    e.face1 = Box(100, 100, 300, 300);
  };
  for (int f = 0; f < 3; ++f) Frame(brightFace);
  const int16_t preview = Dbg().faceDeltaEv;
  EXPECT_NE(preview, 0);
  // With the capture hint the face term repeats, whatever the frame shows.
  AE_FN(QvAe_SetBelvaneCaptureHint)(3);
  for (int f = 0; f < 3; ++f) {
    Frame([&](SAeEntry& e) { e.face1 = Box(100, 100, 300, 300); });
    EXPECT_EQ(Dbg().faceDeltaEv, preview);
  }
  // Without it the filter goes on from where the preview left it.
  AE_FN(QvAe_SetBelvaneCaptureHint)(0);
  Frame(brightFace);
  EXPECT_NE(Dbg().faceDeltaEv, preview);
}

TEST_F(AeSubject, BoxesAtAndPastTheFrameEdgesReadOnlyTheGrid) {
  AE_FN(QvAE_FaceDetectionMode_set)(1);
  AE_FN(QvAE_TouchAeMode_set)(1);
  const SSubjectInfo past[] = {
      Box(640, 0, 700, 480), Box(0, 480, 640, 600), Box(65000, 65000, 65535, 65535),
      Box(630, 470, 640, 480), {0, 0, 80, 80, 0, 480, 1}, {0, 0, 80, 80, 640, 0, 1},
  };
  for (const SSubjectInfo& b : past) {
    SCOPED_TRACE(testing::Message() << b.x0 << "," << b.y0 << " in " << b.frameWidth << "x" << b.frameHeight);
    Frame([&](SAeEntry& e) { e.face1 = e.face2 = e.touch = b; });
    // No face measured from such a box: the blended and filtered raw terms
    // are 0; a touch on the edge cells of an on-target frame adds nothing.
    EXPECT_EQ(Dbg().hdrSlot422, 0);
    EXPECT_EQ(Dbg().faceValue, 0);
    EXPECT_EQ(Dbg().secondFaceValue, 0);
    EXPECT_EQ(Dbg().touchDeltaEv, 0);
  }
  // Boxes that reach past the frame are cut at the grid's edge.
  for (const SSubjectInfo& b : {Box(600, 440, 65535, 65535), Box(0, 0, 65535, 65535)}) {
    Frame([&](SAeEntry& e) { e.face1 = e.touch = b; });
    EXPECT_LE(Dbg().brightCellBox[2], 63 * 256);
    EXPECT_LE(Dbg().brightCellBox[3], 47 * 256);
  }
}

TEST_F(AeSubject, AiSceneTerms) {
  // Scene 13 meters the frame half an EV brighter: the metered delta EV is
  // 128 lower than the same frame's without a scene.
  Frame([](SAeEntry& e) { e.aiSceneId = 0; });
  const int16_t plain = Wide().m_values.lastDeltaEv;
  Restart();
  Frame([](SAeEntry& e) { e.aiSceneId = 13; });
  EXPECT_EQ(Dbg().aiTerm, 128);
  EXPECT_EQ(Dbg().aiSceneType, 13);
  EXPECT_EQ(Wide().m_values.lastDeltaEv, plain - 128);
  for (int32_t id : {99, -2}) {
    Frame([&](SAeEntry& e) { e.aiSceneId = id; });
    EXPECT_EQ(Dbg().aiTerm, 0) << id;
    EXPECT_EQ(Dbg().aiSceneType, id);
  }
  // A green scene for the green factor: every patch at log R/G -100 and
  // log B/G -200 (cell (-3, -6)) is of class 1.
  Frame([&](SAeEntry& e) {
    e.aiSceneId = 5;
    for (size_t i = 0; i < scene.grid.size(); ++i) {
      scene.red[i] = static_cast<uint16_t>(std::lround(scene.green[i] * std::exp2(-100 / 256.0)));
      scene.blue[i] = static_cast<uint16_t>(std::lround(scene.green[i] * std::exp2(-200 / 256.0)));
    }
  });
  EXPECT_EQ(Dbg().aiClassCounts[0], 256);
  EXPECT_EQ(Dbg().aiSceneType, 5);
}

TEST_F(AeSubject, StretchingStaysZeroUnderTheAwbModeWord) {
  AE_FN(QvAE_AWBMode_set)(1);
  for (int f = 0; f < 10; ++f) {
    Frame();
    EXPECT_EQ(Dbg().stretchingOutput, 0) << f;
  }
}

TEST_F(AeSubject, TouchedSubjectMovingAwayFromItsLatchedLuminanceIsABrightnessChange) {
  AE_FN(QvAE_TouchAeMode_set)(1);
  const SSubjectInfo touch = Box(320, 240, 330, 250);
  // The touch window at level v (rows 21..27, columns 28..37).
  auto window = [&](uint16_t v) {
    return [&, v](SAeEntry& e) {
      for (int r = 21; r <= 27; ++r)
        for (int c = 28; c <= 37; ++c) scene.grid[r * 64 + c] = v;
      e.touch = touch;
    };
  };
  // The host reports its touch result: the window's luminance is latched.
  AE_FN(QvAeTouchAeResult)(1);
  Frame(window(470));
  AE_FN(QvAeGet_BvChanged)();
  AE_FN(QvAeTouchAeResult)(0);
  // Steady frames: once the first step has left the three-frame flag ring,
  // no change.
  int32_t changed = 1;
  for (int f = 0; f < 12; ++f) {
    Frame(window(470));
    changed = AE_FN(QvAeGet_BvChanged)() & 1;
  }
  EXPECT_EQ(changed, 0);
  // The subject 2 EV brighter than latched (the latch limit is about 1.3 EV
  // at this luminance): changed.
  Frame(window(1880));
  EXPECT_EQ(AE_FN(QvAeGet_BvChanged)() & 1, 1);
}

TEST_F(AeSubject, StretchingHeldAcrossAFlashSequenceIsRestoredAtFlashState0) {
  // A flat frame 200 over the grey: its 98 % level in bin 25 (a = 547) is
  // on the plateau where the centre metering's stretching brightens.
  scene = AeScene(AeScene::kUniform, kInitialEv, 2271 + 200);
  const auto& pair = Wide().m_metering.m_algorithm.m_temporal.subject.stretching;
  for (int f = 0; f < 5; ++f) Frame();
  const QvAe::SFilterPair idle = pair;
  EXPECT_LT(idle.prev, 0);
  EXPECT_EQ(Dbg().stretchingOutput, idle.prev);
  // The flash frames show highlights: no stretching, the filter runs back.
  scene.SetHighlights(30);
  for (EFlashState state : {kFlashNoFlashLatched, kFlashPreFlashLatched, kFlashMainReady, kFlashMainReady}) {
    AE_FN(QvAeFlash_SetState)(state);
    Frame();
  }
  EXPECT_GT(pair.prev, idle.prev);
  // The flash ends: the pair of the last idle frame is back.
  AE_FN(QvAeFlash_SetState)(kFlashIdle);
  Frame();
  EXPECT_EQ(pair.prev, idle.prev);
  EXPECT_EQ(pair.acc, idle.acc);
}
