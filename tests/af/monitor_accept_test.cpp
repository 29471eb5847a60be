// A continuous AF through the loaded library, as the host sees it: the search
// completes (status 3), a steady scene leaves the lens alone, a brightness
// step or a moved subject makes it wait (status 1) and search again with the
// scene-change flag raised, and gyro shaking holds the wait until the camera
// is still.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/af_host.h"
#include "host/af_scene.h"

using fakehost::AfHost;
using fakehost::AfLibrary;
using fakehost::AfScene;
using fakehost::FvCurve;

namespace {

class CafThroughLibrary : public ::testing::TestWithParam<std::tuple<uint32_t, int>> {
 protected:
  uint32_t chip() const { return std::get<0>(GetParam()); }
  int cam() const { return std::get<1>(GetParam()); }
  void SetUp() override {
    host_.v.af_mode = 1;
    ASSERT_EQ(lib_.AfTableLink(host_.func(), host_.ref(), cam()), 1);
    ASSERT_EQ(lib_.BootingInit(cam()), 1);
    host_.v.lens_position = static_cast<uint16_t>(host_.cal.far_code);
    lib_.AlgorithmInit(cam());
  }
  // One frame; notes the status and the scene-change flag as they change.
  void Frame() {
    scene_.Update();
    lib_.ExecuteMain(cam());
    if (statuses_.empty() || statuses_.back() != host_.v.af_status) statuses_.push_back(host_.v.af_status);
    if (flags_.empty() || flags_.back() != host_.v.scene_change) flags_.push_back(host_.v.scene_change);
  }
  bool RunUntilStatus(uint16_t status, int budget) {
    for (int i = 0; i < budget; ++i) {
      Frame();
      if (host_.v.af_status == status) return true;
    }
    return false;
  }
  void Run(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Restart() {
    statuses_.clear();
    flags_.clear();
    host_.ClearCalls();
  }
  size_t LensMoves() const { return host_.CallsTo(chip() == 0 ? 0 : 1).size(); }
  // Runs until the refocus after a change has completed; true when it did.
  bool RunToFocus(int budget = 150) {
    for (int i = 0; i < budget; ++i) {
      Frame();
      if (statuses_.size() >= 3 && host_.v.af_status == 3) return true;
    }
    return false;
  }

  AfLibrary lib_;
  AfHost host_{cam(), chip()};
  AfScene scene_{host_, {FvCurve::kV, 260, 1000000, 60}};
  std::vector<uint16_t> statuses_;
  std::vector<int16_t> flags_;
};

TEST_P(CafThroughLibrary, SteadySceneKeepsTheFocusAndTheLens) {
  ASSERT_TRUE(RunUntilStatus(3, 150));
  EXPECT_EQ(host_.v.scene_change, 0);
  Run(3);  // the last moves of the completion
  Restart();
  Run(100);
  EXPECT_THAT(statuses_, ::testing::ElementsAre(3));
  EXPECT_THAT(flags_, ::testing::ElementsAre(0));
  EXPECT_EQ(LensMoves(), 0u);
}

TEST_P(CafThroughLibrary, BrightnessStepRefocuses) {
  ASSERT_TRUE(RunUntilStatus(3, 150));
  Run(10);
  Restart();
  host_.v.apex[3] = 900;
  ASSERT_TRUE(RunToFocus());
  EXPECT_THAT(statuses_, ::testing::ElementsAre(3, 1, 2, 3));
  EXPECT_THAT(flags_, ::testing::ElementsAre(0, 1, 0));
  EXPECT_GT(LensMoves(), 0u);
  EXPECT_NEAR(scene_.LensCode(), 260, 10);
}

TEST_P(CafThroughLibrary, MovedSubjectRefocusesOnItsNewPeak) {
  ASSERT_TRUE(RunUntilStatus(3, 150));
  Run(10);
  Restart();
  const int from = scene_.LensCode();
  scene_.SetCurve({FvCurve::kV, from + 60, 1000000, 60});
  ASSERT_TRUE(RunToFocus());
  EXPECT_THAT(statuses_, ::testing::ElementsAre(3, 1, 2, 3));
  EXPECT_THAT(flags_, ::testing::ElementsAre(0, 1, 0));
  EXPECT_NEAR(scene_.LensCode(), from + 60, 10);
}

TEST_P(CafThroughLibrary, GyroShakingHoldsTheWaitUntilStill) {
  ASSERT_TRUE(RunUntilStatus(3, 150));
  Run(10);
  Restart();
  host_.v.gyro[0] = 1.0f;
  Run(30);  // far longer than a scene-stable wait
  EXPECT_THAT(statuses_, ::testing::ElementsAre(3, 1));
  EXPECT_THAT(flags_, ::testing::ElementsAre(0)) << "no search while shaking";
  EXPECT_EQ(LensMoves(), 0u);
  host_.v.gyro[0] = 0.01f;
  Run(2);
  EXPECT_EQ(host_.v.scene_change, 1) << "the camera is still: the search restarts";
  ASSERT_TRUE(RunToFocus());
  EXPECT_THAT(statuses_, ::testing::ElementsAre(3, 1, 2, 3));
  EXPECT_NEAR(scene_.LensCode(), 260, 10);
}

INSTANTIATE_TEST_SUITE_P(Platforms, CafThroughLibrary,
                         ::testing::Combine(::testing::Values(0u, 1u), ::testing::Values(0, 1)), [](const auto& i) {
                           return std::string(std::get<0>(i.param) == 0 ? "Wrn" : "Qc") +
                                  (std::get<1>(i.param) == 0 ? "Wide" : "Tele");
                         });

}  // namespace
