// Closed front AE loop on the fake host through the exported entries: every
// metering mode, photo and video, converges from 3 EV under and over within
// the frames the live view's filters allow, holds steady, and follows a
// scene step.
#include <gtest/gtest.h>


#include "front_loop_host.h"
#include "front_session.h"

namespace {

using fakehost::AeScene;
using namespace frontae;

#define FN(name) FRONT_FN(lib, name)

constexpr int32_t kSceneEv = 2304;
constexpr int kSteadyFrames = 20;
// The statistics of a frame were exposed with the EV returned three frames
// before: the item in force of the library's 3-entry EV ring.
constexpr int kRing = 3;
constexpr int kSensorDelay = kRing;
// Every frame the new EV is the scene's EV (the metering is log-linear on
// the fake frame). The filter output reaches it once the taps of its row
// hold it: 4 taps at the photo speed 64 (row 1, 1 1 2 3), the 18-tap tail of
// the video filter at speed 160; the statistics show it a ring later, when
// the metered error is 0. A frame that clips at the 12-bit top meters short:
// up to a ring of such frames passes before the first unclipped one.
constexpr int kPhotoTaps = 4;
constexpr int kVideoTaps = 18;
constexpr int kPhotoBound = kPhotoTaps + kRing + kRing;
constexpr int kVideoBound = kVideoTaps + kRing + kRing;
// A step is followed to the frame's rounding in photo; video converges
// anywhere inside its window (+-76 / 5) and holds there.
constexpr int kPhotoTolerance = 3;
constexpr int kVideoTolerance = 2 * (76 / 5) + kPhotoTolerance;
// The centre-weighted modes add the high-EV white term: a neutral frame near
// its target in this light is white to it (25 at these Bvs). When the term
// first comes in on the frame the loop converges on, the hold keeps that
// frame's EV (the term is its error and stays inside the +-25 hold window);
// when it comes in a few frames earlier, the loop settles on it, 25 off.
// The approach decides which.
constexpr int kHighEvWhite = 25;

struct Case {
  AeScene::Kind kind;
  EMeteringMode mode;
  bool video;
};

class FrontLoop : public FrontSession<::testing::TestWithParam<Case>> {
 protected:
  void SetUp() override {
    FrontSession::SetUp();
    FN(QvAE_MeteringMode_set)(GetParam().mode, GetParam().video ? 1 : 0);
    // The fixed target level: the loop settles where the frame meets it, so
    // a scene step moves the EV by the step.
    property->metering.switches[10] = 0;
  }
  // Frames until the live view reports converged, at most limit; -1 when it
  // never does.
  int Converge(AeScene& scene, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (loop.Frame(scene).converged == 1) return i;
    }
    return -1;
  }
  // The EV the converged loop holds for frames after settle frames, or -1
  // when it moves. In photo the converged flag holds throughout. In video
  // without a face the face-unlock IR hold clears the flag for 30 frames
  // after each converged one and the video filter then brings the EV the
  // last part of its window onto the scene's: its taps and the ring settle
  // it.
  int32_t Steady(AeScene& scene, int frames) {
    const bool video = GetParam().video;
    const int settle = video ? kVideoTaps + kRing : kRing;
    for (int i = 0; i < settle; ++i) {
      if (loop.Frame(scene).converged != 1 && !video) return -1;
    }
    const int32_t ev = loop.Frame(scene).ev;
    for (int i = 1; i < frames; ++i) {
      const SExposureFactors& f = loop.Frame(scene);
      if (f.ev != ev || (f.converged != 1 && !video)) return -1;
    }
    return ev;
  }

  AeLoop loop{lib};
};

TEST_P(FrontLoop, ConvergesHoldsAndFollows) {
  const Case& c = GetParam();
  const int bound = c.video ? kVideoBound : kPhotoBound;
  for (int32_t from : {kSceneEv - 768, kSceneEv + 768}) {
    SCOPED_TRACE(from);
    AeScene scene(c.kind, kSceneEv, 2271, kSensorDelay);
    scene.Hold(from);
    FN(QvAeFrameBuffer_Reset)(static_cast<int16_t>(from), static_cast<int16_t>(from), 0, 1);
    const int n = Converge(scene, 200);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, bound);
    const int32_t held = Steady(scene, kSteadyFrames);
    EXPECT_NE(held, -1);
    // A scene 2 EV brighter: the loop follows by 2 EV.
    scene.Step(512);
    const int m = Converge(scene, 200);
    EXPECT_GE(m, 0);
    EXPECT_LE(m, bound);
    const int32_t after = Steady(scene, kSteadyFrames);
    const bool centre = c.mode == kMeteringCentre || c.mode == kMeteringCentre2;
    EXPECT_NEAR(after - held, 512, (c.video ? kVideoTolerance : kPhotoTolerance) + (centre ? kHighEvWhite : 0));
  }
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (AeScene::Kind k : {AeScene::kUniform, AeScene::kCentreBright}) {
    for (EMeteringMode m : {kMeteringCentre, kMeteringSpot, kMeteringAverage, kMeteringCentre2, kMeteringVideo}) {
      for (bool video : {false, true}) cases.push_back(Case{k, m, video});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Modes, FrontLoop, ::testing::ValuesIn(Cases()), [](const auto& info) {
  const Case& c = info.param;
  return std::string(c.kind == AeScene::kUniform ? "Uniform" : "CentreBright") + "Mode" +
         std::to_string(c.mode) + (c.video ? "Video" : "Photo");
});

}  // namespace
