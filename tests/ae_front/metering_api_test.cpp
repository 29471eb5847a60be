// The front metering through dlopen on the fake host: the debug words of the
// base meterings by mode and diagram, the scene Bv and real-time-HDR frame
// words, the face box, saturation and convergence-speed lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_loop_host.h"
#include "front_session.h"
#include "qvlog/capture.h"

using namespace frontae;
using fakehost::AeScene;

namespace {

#define FN(name) FRONT_FN(lib, name)

constexpr uint32_t kFrontTag = 0xBDAC0706u;

class FrontMetering : public FrontSession<> {
 protected:
  // Uniform statistics: every grid cell and plane value at level.
  void Uniform(uint16_t level) {
    grid.assign(64 * 48, level);
    for (uint32_t* h : {redHist, greenHist, blueHist}) {
      for (int i = 0; i < 128; ++i) h[i] = i == (level >> 5) ? 3072 : 0;
    }
    entry->lumaGrid = entry->redPlane = entry->greenPlane = entry->bluePlane = grid.data();
    entry->redHist = redHist;
    entry->greenHist = greenHist;
    entry->blueHist = blueHist;
    entry->wbGainR = entry->wbGainB = 256;
  }
  // Fixed target level, face AE off, the given mode and diagram.
  void Fixed(EMeteringMode mode, int32_t diagram) {
    property->metering.switches[10] = 0;
    property->metering.faceDetectionMode = 0;
    FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(diagram), 0);
    FN(QvAE_MeteringMode_set)(mode, 0);
  }
  void Frame() { FN(QvAeState_Main)(); }

  std::vector<uint16_t> grid;
  uint32_t redHist[128] = {}, greenHist[128] = {}, blueHist[128] = {};
};

TEST_F(FrontMetering, SpotOnUniformPlanes) {
  Uniform(1024);
  Fixed(kMeteringSpot, 0);
  Frame();
  EXPECT_EQ(debug->versionTag, kFrontTag);
  EXPECT_EQ(debug->meteringType, 10);
  EXPECT_EQ(debug->measuredLogY, 2560);
  EXPECT_EQ(debug->targetLogY, 2353);  // built-in level 2381, white-balance target difference -28
  EXPECT_EQ(debug->meteringMode, 1);
}

TEST_F(FrontMetering, DiagramsFourAndFortyLiftTheTarget) {
  Uniform(1024);
  for (int32_t diagram : {40, 4}) {
    SCOPED_TRACE(diagram);
    Fixed(kMeteringSpot, diagram);
    Frame();
    EXPECT_EQ(debug->targetLogY, 2455);
  }
}

TEST_F(FrontMetering, MeteringKindByMode) {
  Uniform(1024);
  struct Case {
    EMeteringMode mode;
    int32_t diagram;
    int16_t kind;
  };
  for (const Case& c : {Case{kMeteringCentre, 0, 55}, Case{kMeteringCentre2, 0, 55},
                        Case{kMeteringManual, 0, 55}, Case{kMeteringAverage, 0, 20},
                        Case{kMeteringVideo, 0, 21}, Case{kMeteringCentre, 52, 18}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " diagram " << c.diagram);
    Fixed(c.mode, c.diagram);
    debug->faceDeltaEv = 99;
    Frame();
    EXPECT_EQ(debug->meteringType, c.kind);
    EXPECT_EQ(debug->faceDeltaEv, 0);  // face AE off
  }
}

TEST_F(FrontMetering, SceneBvFromTheEvUnlessTheHostKeepsIt) {
  Uniform(1024);
  for (int32_t keep : {0, 1}) {
    SCOPED_TRACE(keep);
    property->metering.switches[1] = keep;
    FN(QvAeFrameBuffer_Reset)(2000, 2000, 720, 1);
    entry->bv = 1234;
    Frame();
    EXPECT_EQ(entry->bv, keep ? 1234 : 2000);
  }
}

TEST_F(FrontMetering, RealTimeHdrFrameWords) {
  Uniform(1024);
  property->metering.rtHdrMode = 1;
  Frame();
  EXPECT_EQ(debug->meteringMode, 32);
  EXPECT_EQ(property->metering.rtHdrThisFrame, 1);
  EXPECT_EQ(debug->hdrFrameFlags, 0);  // written before the frame is marked
  Frame();
  EXPECT_EQ(debug->hdrFrameFlags, 1);
}

// The two frame words are the host's: the flags keep the low 16 bits of
// real-time HDR + 2 x HDR auto whatever their size.
TEST_F(FrontMetering, RealTimeHdrFrameWordsOfAnySize) {
  Uniform(1024);
  property->metering.rtHdrMode = 1;
  struct Case {
    int32_t rtHdr, hdrAuto;
    int16_t flags;
  };
  for (const Case& c : {Case{1, 0x7fffffff, -1}, Case{1, 0x40000000, 1}, Case{0x7fffffff, 1, 1}, Case{-1, INT32_MIN, -1}}) {
    SCOPED_TRACE(c.hdrAuto);
    property->metering.rtHdrThisFrame = c.rtHdr;
    property->metering.hdrAutoThisFrame = c.hdrAuto;
    Frame();
    EXPECT_EQ(debug->hdrFrameFlags, c.flags);
  }
}

// Face AE on, a centre-weighted frame of a uniform grid with one face.
class FrontFaceMetering : public FrontMetering {
 protected:
  void SetUp() override {
    FrontMetering::SetUp();
    property->metering.switches[10] = 0;
    property->metering.faceDetectionMode = 1;
    FN(QvAE_MeteringMode_set)(kMeteringCentre, 0);
  }
  void Face(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, int32_t valid = 1) {
    entry->face1 = SSubjectInfo{x0, y0, x1, y1, 1920, 1440, valid};
    entry->face2 = SSubjectInfo{};
  }
};

TEST_F(FrontFaceMetering, MainFaceBoxOnTheGrid) {
  Uniform(1024);
  Face(640, 480, 1280, 960);
  Frame();
  EXPECT_EQ(debug->face0Valid, 256);
  EXPECT_EQ(debug->mainFaceBox[0], 6144);
  EXPECT_EQ(debug->mainFaceBox[1], 4608);
  EXPECT_EQ(debug->mainFaceBox[2], 9984);
  EXPECT_EQ(debug->mainFaceBox[3], 7424);
  EXPECT_EQ(debug->faceCount, 1);
}

// The valid word is the host's: debug 444 keeps the low 16 bits of it x 256
// whatever its size.
TEST_F(FrontFaceMetering, ValidWordOfAnySize) {
  Uniform(1024);
  struct Case {
    int32_t valid;
    int16_t debug444;
  };
  for (const Case& c : {Case{0x01000001, 256}, Case{-1, -256}, Case{INT32_MIN + 2, 512}}) {
    SCOPED_TRACE(c.valid);
    Face(640, 480, 1280, 960, c.valid);
    Frame();
    EXPECT_EQ(debug->face0Valid, c.debug444);
    EXPECT_EQ(debug->faceCount, 1);
  }
}

TEST_F(FrontFaceMetering, SaturatedFace) {
  Uniform(3000);
  property->metering.targetLevel = 500;
  Face(640, 480, 1280, 960);
  Frame();
  EXPECT_EQ(FN(QvAeGet_FaceSaturationPercentile)(), 100);
  EXPECT_EQ(debug->faceSaturated, 1);
}

TEST_F(FrontFaceMetering, NarrowAndMissingFaces) {
  Uniform(1024);
  Face(640, 480, 810, 960);  // 170 of 1920: below the size weight's first point
  Frame();
  EXPECT_EQ(debug->faceCount, 1);
  EXPECT_EQ(debug->face0DeltaEv, 0);
  Face(640, 480, 1280, 960, 0);
  Frame();
  EXPECT_EQ(debug->faceCount, 0);
  EXPECT_EQ(debug->face0DeltaEv, 0);
  EXPECT_EQ(debug->face1DeltaEv, 0);
  EXPECT_EQ(FN(QvAeGet_FaceSaturationPercentile)(), 0);
}

TEST_F(FrontFaceMetering, NoGridMetersNoFace) {
  Uniform(1024);
  Face(640, 480, 1280, 960);
  entry->lumaGrid = nullptr;
  Frame();
  EXPECT_EQ(debug->faceCount, 0);
  EXPECT_EQ(debug->face0DeltaEv, 0);
}

// Video with a face held: slow convergence once, normal again after the
// face timer ran out; none for client application 200.
class FrontConvergenceSpeed : public FrontMetering {
 protected:
  // Runs frames of a converged video loop with or without the face; returns
  // the CONV_SPEED lines logged.
  std::vector<std::string> Run(int frames, bool face) {
    if (face) {
      scene.SetFace(0, 12, 16, 36, 48, 0);
    } else {
      scene.ClearFace(0);
    }
    std::vector<std::string> lines;
    for (int i = 0; i < frames; ++i) {
      qvlog::StartCapture();
      loop.Frame(scene);
      for (const qvlog::Line& l : qvlog::Lines()) {
        if (l.text.rfind("CONV_SPEED", 0) == 0) lines.push_back(l.text);
      }
    }
    qvlog::StopCapture();
    return lines;
  }
  AeScene scene{AeScene::kUniform, 2304};
  AeLoop loop{lib};
};

TEST_F(FrontConvergenceSpeed, SlowWhileAFaceHolds) {
  FN(QvAE_MeteringMode_set)(kMeteringVideo, 1);
  scene.Hold(2304);
  FN(QvAeFrameBuffer_Reset)(2304, 2304, 0, 1);
  std::vector<std::string> lines = Run(60, true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "CONV_SPEED :: Slow \n");
  EXPECT_EQ(property->control.videoSpeed, 64);
  lines = Run(400, false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("CONV_SPEED :: Normal", 0), 0u);
  EXPECT_EQ(property->control.videoSpeed, 160);
}

TEST_F(FrontConvergenceSpeed, ClientApplication200KeepsNormalSpeed) {
  FN(QvAe_SetCameraClientAppInfo)(200, 0);
  FN(QvAE_MeteringMode_set)(kMeteringVideo, 1);
  scene.Hold(2304);
  FN(QvAeFrameBuffer_Reset)(2304, 2304, 0, 1);
  EXPECT_TRUE(Run(60, true).empty());
  EXPECT_TRUE(Run(400, false).empty());
}

}  // namespace
