// Motion strength through the exported entries, on a closed AE loop over a
// host scene whose patches can form a checkerboard: moving patches vote, the
// votes need the host's motion indicator, and a brightness change of the
// whole scene is not motion.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ae/ae_loop_host.h"

namespace {

using aehost::HostImage;
using aehost::Point;

#define AE_FN(name) lib.Get<decltype(name)>(#name)

// A uniform scene of a given level, or a checkerboard of 16 x 16 patches at
// 4/3 and 2/3 of that level (2:1, the same mean) whose phase the host swaps.
// Frames show an exposure kDelay frames after the host applied it.
class PatchScene {
 public:
  static constexpr int kW = 64, kH = 48;

  PatchScene(int32_t sceneEv, int32_t grey)
      : grid_(kW * kH), hist_(128), sceneEv_(sceneEv), grey_(grey),
        pending_(aehost::kDelay, sceneEv) {}

  void Hold(int32_t ev) { pending_.assign(pending_.size(), ev); }
  void Apply(int32_t ev) { pending_.back() = ev; }
  void Checkerboard(bool on) { checker_ = on; }
  void Swap() { phase_ ^= 1; }
  // Scene level above its base, 1/256 EV.
  void Level(int32_t d) { level_ = d; }
  // The host's white-balance gain of red (256 = 1.0): it moves the patches'
  // white-balanced red, not their luminance.
  void RedGain(int16_t g) { redGain_ = g; }

  void Render(SAeEntry* e) {
    const int32_t ev = pending_.front();
    for (size_t i = 0; i + 1 < pending_.size(); ++i) pending_[i] = pending_[i + 1];
    const double mean = std::pow(2.0, (grey_ + level_ + sceneEv_ - ev) / 256.0);
    for (uint32_t& b : hist_) b = 0;
    for (int r = 0; r < kH; ++r) {
      for (int c = 0; c < kW; ++c) {
        // Patches of the library's 16 x 16 grid are 4 columns by 3 rows.
        const bool high = ((r / 3 + c / 4 + phase_) & 1) != 0;
        const double v = checker_ ? mean * (high ? 4.0 / 3.0 : 2.0 / 3.0) : mean;
        const uint16_t s = static_cast<uint16_t>(v > 4095 ? 4095 : std::floor(v));
        grid_[r * kW + c] = s;
        hist_[s >> 5] += 1000;
      }
    }
    e->lumaGrid = e->redPlane = e->greenPlane = e->bluePlane = grid_.data();
    e->redHist = e->greenHist = e->blueHist = hist_.data();
    e->wbGainR = redGain_;
    e->wbGainB = 256;
  }

 private:
  std::vector<uint16_t> grid_;
  std::vector<uint32_t> hist_;
  int32_t sceneEv_, grey_;
  std::vector<int32_t> pending_;
  bool checker_ = false;
  int phase_ = 0;
  int32_t level_ = 0;
  int16_t redGain_ = 256;
};

class AeMotion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // Live view at ev on a scene whose mid-grey sits on the metering's target.
  PatchScene Start(int32_t ev) {
    EXPECT_EQ(AE_FN(QvAeState_Init)(), 0);
    AE_FN(QvAE_MeteringMode_set)(kMeteringAverage, 0);
    PatchScene s(ev, AE_FN(QvAeResource_GetAeProperty)()->metering.targetLevel);
    s.Hold(ev);
    return s;
  }
  // One frame with the host's motion indicator; returns the motion flag,
  // checking that the debug slot +562 carries it too.
  int Frame(PatchScene& s, int32_t indicator) {
    SAeEntry* e = AE_FN(QvAeResource_GetAeEntry)();
    e->motionIndicator = indicator;
    s.Render(e);
    AE_FN(QvAeState_Main)();
    s.Apply(AE_FN(QvAeResource_GetValue)(0, 0)->ev);
    const int flag = AE_FN(QvAeGet_MotionDet)();
    EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)()->motionFlag, flag);
    return flag;
  }
  // Settles on the still, uniform scene; nothing moves.
  void Settle(PatchScene& s) {
    for (int f = 0; f < 12; ++f) ASSERT_EQ(Frame(s, 1), 0) << "settling frame " << f;
  }
  // Flags of n frames of the checkerboard swapping each frame.
  std::vector<int> Swapping(PatchScene& s, int n, int32_t indicator) {
    std::vector<int> flags;
    s.Checkerboard(true);
    for (int f = 0; f < n; ++f) {
      flags.push_back(Frame(s, indicator));
      s.Swap();
    }
    return flags;
  }

  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
};

constexpr int32_t kBrightEv = 2304;  // the built-in initial proper EV

}  // namespace

TEST_F(AeMotion, MovingPatchesSetTheFlagOnTheThirdVoteAndHoldIt) {
  PatchScene s = Start(kBrightEv);
  Settle(s);
  // The first checkerboard frame already differs from the uniform one.
  EXPECT_EQ(Swapping(s, 10, 1), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
  // A still scene: the votes age out of the ten-frame ring.
  s.Checkerboard(false);
  std::vector<int> still;
  for (int f = 0; f < 10; ++f) still.push_back(Frame(s, 1));
  EXPECT_EQ(still, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
}

TEST_F(AeMotion, WithoutTheHostsIndicatorNothingMoves) {
  PatchScene s = Start(kBrightEv);
  for (int f = 0; f < 12; ++f) EXPECT_EQ(Frame(s, 0), 0);
  EXPECT_EQ(Swapping(s, 15, 0), std::vector<int>(15, 0));
  // Any indicator other than 1 does not confirm the votes either.
  EXPECT_EQ(Swapping(s, 5, 2), std::vector<int>(5, 0));
  // The votes were cast all the same: with the indicator the flag is back.
  EXPECT_EQ(Swapping(s, 1, 1), std::vector<int>{1});
}

TEST_F(AeMotion, DarkSceneNeedsFiveVotes) {
  // A host program that reaches down to EV 476, started at raw EV 600.
  HostImage image({{500, 1000, 2304}, {500, 1000, 1280}, {500, 2000, 1280}, {500, 3000, 1280}});
  image.data->property.control.initialProperEv = 600;
  image.data->property.metering.baseTargetLevel = image.data->property.metering.targetLevel;
  ASSERT_EQ(AE_FN(QvAe_SetAeTuningData)(image.data), 0);
  PatchScene s = Start(600);
  Settle(s);
  ASSERT_LT(AE_FN(QvAeResource_GetValue)(0, 0)->properEv, 768);
  EXPECT_EQ(Swapping(s, 8, 1), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
}

TEST_F(AeMotion, ColourChangesMoveOnlyBrightScenesAndClippedPatchesNever) {
  // The dark scene runs on a host program that reaches down to EV 476.
  HostImage image({{500, 1000, 2304}, {500, 1000, 1280}, {500, 2000, 1280}, {500, 3000, 1280}});
  image.data->property.metering.baseTargetLevel = image.data->property.metering.targetLevel;
  struct Case {
    const char* what;
    int32_t ev;
    bool checker;
    int16_t gainA, gainB;  // red gain of even and odd frames
    std::vector<int> flags;
  } cases[] = {
      // Red doubles and halves each frame at the same luminance: colour motion.
      {"bright, colour", kBrightEv, false, 512, 256, {0, 0, 1, 1, 1, 1, 1, 1}},
      // A dark scene weighs only the luminance change.
      {"dark, colour", 600, false, 512, 256, std::vector<int>(8, 0)},
      // White-balanced red beyond 3020 clips every patch: none is examined.
      {"bright, clipped red", kBrightEv, true, 8192, 8192, std::vector<int>(8, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AE_FN(QvAeResource_Destory)();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    if (c.ev < 768) {
      image.data->property.control.initialProperEv = static_cast<int16_t>(c.ev);
      ASSERT_EQ(AE_FN(QvAe_SetAeTuningData)(image.data), 0);
    }
    PatchScene s = Start(c.ev);
    Settle(s);
    ASSERT_EQ(AE_FN(QvAeResource_GetValue)(0, 0)->properEv < 768, c.ev < 768);
    s.Checkerboard(c.checker);
    std::vector<int> flags;
    for (int f = 0; f < 8; ++f) {
      s.RedGain(f % 2 ? c.gainB : c.gainA);
      flags.push_back(Frame(s, 1));
      s.Swap();
    }
    EXPECT_EQ(flags, c.flags);
  }
}

TEST_F(AeMotion, ABrightnessChangeOfTheWholeSceneCastsNoVote) {
  struct Case {
    bool checker;
    int32_t step;  // the scene level alternates between 0 and step
    int flagAfter;  // 0: never
  } cases[] = {
      {false, 128, 0},   // every patch changes by half an EV: a lighting change
      {false, -192, 0},
      {true, 80, 0},     // moving patches, but the scene brightness moved too
      {true, -64, 0},    // a quarter EV is enough
      {true, 40, 3},     // a smaller change leaves the votes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "checker " << c.checker << " step " << c.step);
    AE_FN(QvAeResource_Destory)();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    PatchScene s = Start(kBrightEv);
    Settle(s);
    s.Checkerboard(c.checker);
    std::vector<int> flags, expected;
    for (int f = 0; f < 10; ++f) {
      s.Level(f % 2 ? 0 : c.step);
      flags.push_back(Frame(s, 1));
      s.Swap();
      expected.push_back(c.flagAfter != 0 && f + 1 >= c.flagAfter ? 1 : 0);
    }
    EXPECT_EQ(flags, expected);
  }
}

TEST_F(AeMotion, VideoClearsTheFlag) {
  PatchScene s = Start(kBrightEv);
  Settle(s);
  ASSERT_EQ(Swapping(s, 3, 1).back(), 1);
  // Video: the live view does not measure motion and clears the flag.
  AE_FN(QvAE_MeteringMode_set)(kMeteringAverage, 1);
  SAeEntry* e = AE_FN(QvAeResource_GetAeEntry)();
  e->motionIndicator = 1;
  s.Render(e);
  AE_FN(QvAeState_Main)();
  EXPECT_EQ(AE_FN(QvAeGet_MotionDet)(), 0);
}
