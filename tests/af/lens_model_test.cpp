// Lens moves through the lens model: host callbacks, the lens-position,
// peer-hint and object-distance entries, on both platforms.
#include <gtest/gtest.h>

#include <cmath>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"

using fakehost::AfHost;

namespace {

class LensModel : public ::testing::TestWithParam<uint32_t> {
 protected:
  LensModel() : wide(0, GetParam()), tele(1, GetParam()) {}
  bool Wrn() const { return GetParam() == 0; }
  int K() const { return Wrn() ? 2 : 1; }

  void Boot() {
    ASSERT_EQ(AfLib_AfTableLink(wide.func(), wide.ref(), 0), 1);
    ASSERT_EQ(AfLib_AfTableLink(tele.func(), tele.ref(), 1), 1);
    ASSERT_EQ(AfLib_BootingInit(0), 1);
    ASSERT_EQ(AfLib_BootingInit(1), 1);
    wide.ClearCalls();
    tele.ClearCalls();
  }
  // The lens code the host received on its platform's callback.
  int64_t MovedTo(const AfHost& h) const {
    auto c = h.CallsTo(Wrn() ? 0 : 1);
    if (c.size() != 1) return -1;
    return c[0].args.back();
  }

  AfHost wide, tele;
};

TEST_P(LensModel, TargetsAreClampedAndScaledToThePlatform) {
  Boot();
  struct Case {
    int target, code;
  } cases[] = {{-5, 1}, {600, 511}, {250, 250}};
  for (const Case& c : cases) {
    wide.ClearCalls();
    set_g_lens_position(0, c.target, 0);
    EXPECT_EQ(MovedTo(wide), c.code * K()) << c.target;
    EXPECT_EQ(wide.v.lens_position, c.code * K()) << c.target;
  }
  if (!Wrn()) {
    auto call = wide.CallsTo(1).at(0);
    EXPECT_EQ(call.args[0], reinterpret_cast<int64_t>(wide.v.stats73));  // host context of entry 73
  }
}

TEST_P(LensModel, RequestAtTheHostPositionDoesNothing) {
  Boot();
  wide.v.lens_position = static_cast<uint16_t>(150 * K());
  set_g_lens_position(0, 150, 0);
  EXPECT_TRUE(wide.calls.empty());
  if (Wrn()) {  // 300 in platform units is not 150 in 9-bit units: it moves
    set_g_lens_position(0, 300, 0);
    EXPECT_EQ(MovedTo(wide), 600);
  }
}

// Wide calibration: far 200, near 400 (9-bit); the mapping's pair is
// (add_50 300, far 200) on both cameras.
TEST_P(LensModel, WideMoveReportsDistanceToBothCamerasAndTheTeleHint) {
  Boot();
  set_g_lens_position(0, 200, 0);  // far code: 0.94 m
  EXPECT_NEAR(wide.v.object_distance, 94.0f, 0.01f);
  EXPECT_NEAR(tele.v.object_distance, 94.0f, 0.01f);
  // The wide code of 0.94 m maps to the tele code of 0.94 m.
  EXPECT_EQ(wide.v.peer_lens_hint, 200 * K());
  set_g_lens_position(0, 400, 0);  // near code: 0.10 m
  EXPECT_NEAR(wide.v.object_distance, 10.0f, 0.01f);
  EXPECT_GT(wide.v.peer_lens_hint, 200 * K());
}

TEST_P(LensModel, TeleMoveOwnDistanceAndWideHint) {
  Boot();
  wide.v.object_distance = 0.0f;
  wide.v.wide_state = 1;  // QC: the wide distance is not copied
  set_g_lens_position(1, 200, 0);
  EXPECT_EQ(MovedTo(tele), 200 * K());
  EXPECT_NEAR(tele.v.object_distance, 94.0f, 0.01f);
  EXPECT_NEAR(wide.v.object_distance, 94.0f, 0.01f);
  EXPECT_EQ(tele.v.peer_lens_hint, 200 * K());
}

TEST_P(LensModel, TeleMoveInLumoraModeLeavesTheWideDistance) {
  Boot();
  tele.v.shooting_mode = Wrn() ? 124 : 21;
  wide.v.wide_state = 1;
  wide.v.object_distance = 55.0f;
  set_g_lens_position(1, 250, 0);
  EXPECT_EQ(wide.v.object_distance, 55.0f);
  EXPECT_GT(tele.v.object_distance, 0.0f);
}

TEST(LensModelQc, TeleMoveCopiesTheWideDistanceWhileTheWideCameraRuns) {
  AfHost wide(0, 1), tele(1, 1);
  ASSERT_EQ(AfLib_AfTableLink(wide.func(), wide.ref(), 0), 1);
  ASSERT_EQ(AfLib_AfTableLink(tele.func(), tele.ref(), 1), 1);
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  ASSERT_EQ(AfLib_BootingInit(1), 1);
  wide.v.wide_state = 0;
  wide.v.object_distance = 42.5f;
  set_g_lens_position(1, 250, 0);
  EXPECT_EQ(tele.v.object_distance, 42.5f);
  EXPECT_EQ(wide.v.object_distance, 42.5f);
}

TEST_P(LensModel, FactoryCalibrationReportsOneMetre) {
  wide.cal.far_code = 0;  // invalid far code: factory AF
  Boot();
  set_g_lens_position(0, 333, 0);
  EXPECT_EQ(wide.v.object_distance, 100.0f);
}

// Equal far and near codes span nothing: every code maps to the far point.
TEST_P(LensModel, EqualCalibrationCodesFallBackToTheFarPoint) {
  wide.SetCalibration(400 / (3 - K()), 600 / (3 - K()), 400 / (3 - K()));
  Boot();
  set_g_lens_position(0, 300, 0);
  EXPECT_TRUE(std::isfinite(wide.v.object_distance));
  EXPECT_NEAR(wide.v.object_distance, 94.0f, 0.01f);
  EXPECT_NEAR(GetObjectDistanceByLensCode(0, 450), 0.94f, 1e-4f);
}

TEST_P(LensModel, MissingEntriesSkipOnlyTheirWrites) {
  Boot();
  wide.ref()[9] = nullptr;
  wide.ref()[69] = nullptr;
  set_g_lens_position(0, 260, 0);
  EXPECT_EQ(MovedTo(wide), 260 * K());
  EXPECT_GT(tele.v.object_distance, 0.0f);
}

TEST_P(LensModel, SubCameraHandOverNeedsACentralWindowAndAHint) {
  Boot();
  tele.v.crop_width = 4032;
  tele.v.crop_height = 3024;
  tele.v.tele_state = 1;
  wide.v.wide_state = 0;
  wide.v.peer_lens_hint = 300;
  AfLib_AlgorithmInit(1);  // takes the tele Bv into the shared state
  EXPECT_EQ(IsValidSubCamAf2UsingMainCamPos(1, 48, 100), 1);
  EXPECT_EQ(IsValidSubCamAf2UsingMainCamPos(1, 118, 100), 1);
  EXPECT_EQ(IsValidSubCamAf2UsingMainCamPos(1, 49, 100), 0);
  EXPECT_EQ(IsValidSubCamAf2UsingMainCamPos(1, 48, 0), 0);  // Bv 0 is not below 0
  wide.v.peer_lens_hint = 0;
  EXPECT_EQ(IsValidSubCamAf2UsingMainCamPos(1, 48, 100), 0);
}

INSTANTIATE_TEST_SUITE_P(Platforms, LensModel, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "Qc"; });

}  // namespace
