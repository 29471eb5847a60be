// A whole flash capture through the loaded library on the fake host: live
// view without flash, the pre-flash and its frames, the main-flash calls
// until the factors are ready, and the capture the host exposes with them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ae/ae_loop_host.h"
#include "ae_framework.h"

namespace {

using fakehost::AeScene;

#define AE_FN(name) lib.Get<decltype(name)>(#name)

// Built-in flash scalars: the pre-flash and the main-flash intensity.
constexpr int32_t kPreFlash = 256;

struct Capture {
  SFlashCondition cond;
  int16_t noFlashTarget;  // the live view's target before the flash
  int32_t calls;          // main-flash calls until the factors were ready
  SAeDebugInfo dbg;       // as the main flash left it
};

class AeFlash : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    Init();
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // A fresh library state: the state machine back in its first live view.
  void Reinit() {
    AE_FN(QvAeResource_Destory)();
    Init();
  }
  void Init() {
    std::memset(work.Bytes(), 0, aehost::kWorkSize);
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    AE_FN(QvAeResource_GetAeProperty)()->control.initialProperEv = 1024;
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
    AE_FN(QvAE_MeteringMode_set)(0, 0);
  }

  // The host's flash capture: converged live view, the no-flash latch and
  // the pre-flash, live frames under the pre-flash and their latch, then the
  // main-flash calls, each after a pre-flash frame.
  Capture Run(AeScene& s) {
    aehost::AeLoop loop(lib);
    Capture c{};
    s.SetFlash(0);
    for (int f = 0; f < 60; ++f) loop.Frame(s);
    c.noFlashTarget = AE_FN(QvAe_Get_DebugInfo)()->targetLogY;
    AE_FN(QvAeFlash_SetState)(kFlashNoFlashLatched);
    AE_FN(QvAeFlashState_Change)(kFlashSeqPreFlashStart);
    s.SetFlash(kPreFlash);
    for (int f = 0; f < 30; ++f) loop.Frame(s);
    AE_FN(QvAeFlash_SetState)(kFlashPreFlashLatched);
    while (AE_FN(QvAeFlash_GetState)() != kFlashMainReady && c.calls < 40) {
      loop.Frame(s);
      AE_FN(QvAeFlashState_Change)(kFlashSeqMainFlash);
      ++c.calls;
    }
    c.cond = AE_FN(QvAeResource_GetFlashCon_MainFlash)();
    std::memcpy(&c.dbg, AE_FN(QvAe_Get_DebugInfo)(), sizeof c.dbg);
    return c;
  }
  // EV of the condition's exposure.
  int32_t Ev(const SFlashCondition& c) {
    return c.av + c.tv - c.sv - AE_FN(QvAeResource_GetAeProperty)()->exposure.svOffset + 1280;
  }
  // Log2 level (1/256 EV) of a cell in the capture the host takes with the
  // condition: its exposure and its intensity.
  int32_t CaptureLogY(AeScene& s, const SFlashCondition& c, int row, int col) {
    s.SetFlash(c.intensity);
    const uint16_t v = s.CellValue(row, col, Ev(c));
    return static_cast<int32_t>(std::lround(256.0 * std::log2(v < 1 ? 1.0 : double(v))));
  }
  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
};

}  // namespace

TEST_F(AeFlash, MainFlashRendersTheNearSubjectAtTheNoFlashTarget) {
  // Dark rooms (no-flash Bv about -1000 to -300) and pre-flashes from half to
  // twice the ambient light on the subject.
  const struct {
    int32_t ev, reach;
  } cases[] = {{300, 556}, {480, 480}, {700, 444}, {1000, 1000}};
  for (const auto& k : cases) {
    Reinit();
    AeScene s(AeScene::kFlashPortrait, k.ev);
    s.SetFlashReach(k.reach);
    const Capture c = Run(s);
    ASSERT_EQ(AE_FN(QvAeFlash_GetState)(), kFlashMainReady) << k.ev;
    EXPECT_EQ(c.cond.intensity, 1712);
    // The pre-flash brightened the frame: the flash contribution counts.
    EXPECT_GT(c.dbg.flashLn, 0);
    EXPECT_GE(c.dbg.flashBlend, c.dbg.flashLn);
    const int32_t subject = CaptureLogY(s, c.cond, 30, 32);
    EXPECT_NEAR(subject, c.noFlashTarget, 64) << k.ev << " " << k.reach;
    // The far background gets almost none of the flash.
    EXPECT_LT(CaptureLogY(s, c.cond, 2, 32), subject - 512) << k.ev;
  }
}

TEST_F(AeFlash, APreFlashThatBrightensNothingGivesAUnitContribution) {
  AeScene s(AeScene::kFlashPortrait, 480);
  s.SetFlashReach(480 - 16 * 256);  // far out of reach
  const Capture c = Run(s);
  ASSERT_EQ(AE_FN(QvAeFlash_GetState)(), kFlashMainReady);
  EXPECT_EQ(c.dbg.flashLn, 0);
  EXPECT_EQ(c.dbg.flashLc, 0);
  EXPECT_EQ(c.dbg.flashRatio, 0);
  EXPECT_EQ(c.dbg.flashBlend, 1);
}

TEST_F(AeFlash, SpotMeteringComparesOnlyTheCentreClusters) {
  // The near object in the upper left brightens most under the pre-flash.
  AeScene s(AeScene::kFlashOffCentre, 480);
  s.SetFlashReach(480);
  Capture c = Run(s);
  const int16_t best = c.dbg.mfFlashStats[2];
  EXPECT_LT(best >> 4, 6) << best;
  EXPECT_LT(best & 15, 6) << best;
  Reinit();
  AE_FN(QvAE_MeteringMode_set)(kMeteringSpot, 0);
  AeScene spot(AeScene::kFlashOffCentre, 480);
  spot.SetFlashReach(480);
  c = Run(spot);
  ASSERT_EQ(AE_FN(QvAeFlash_GetState)(), kFlashMainReady);
  const int16_t centre = c.dbg.mfFlashStats[2];
  EXPECT_TRUE(centre == 119 || centre == 120 || centre == 135 || centre == 136) << centre;
}

TEST_F(AeFlash, AnSvPastTheHighestIsClippedAndLowersTheTargetBv) {
  // A very dark room and a weak pre-flash: no gain of the program reaches
  // the target.
  AeScene s(AeScene::kFlashPortrait, -1500);
  s.SetFlashReach(-2012);
  const Capture c = Run(s);
  ASSERT_EQ(AE_FN(QvAeFlash_GetState)(), kFlashMainReady);
  EXPECT_GT(c.cond.svExcess, 0);
  EXPECT_EQ(c.cond.targetBv, c.cond.targetEv - c.cond.svExcess - 1280);
  EXPECT_EQ(c.dbg.mfConditionEvDiff, c.cond.svExcess);
  // The tone-mapping lift of a dark scene is in the main-flash target.
  EXPECT_GT(c.dbg.mfFirstTargetChange, 0);
}

TEST_F(AeFlash, WithoutFlickerReductionTheMainFlashTvIsTheProgramsOwn) {
  // A dim room (no-flash Bv about 0) and a pre-flash gain well under 3 EV:
  // flicker reduction applies to the main flash.
  SFlashCondition byMode[3];
  for (int32_t mode : {0, 1, 2}) {
    Reinit();
    AE_FN(QvAE_FlickerCompensationMode_set)(mode);
    AeScene s(AeScene::kFlashPortrait, 1300);
    s.SetFlashReach(1044);
    byMode[mode] = Run(s).cond;
    ASSERT_EQ(AE_FN(QvAeFlash_GetState)(), kFlashMainReady) << mode;
  }
  // 50 Hz: 1/100 s; 60 Hz: 1/120 s; both the program's EV, the gain making
  // up the shorter time.
  EXPECT_EQ(byMode[1].tv, 1701);
  EXPECT_EQ(byMode[2].tv, 1768);
  for (int32_t mode : {1, 2}) {
    EXPECT_EQ(byMode[mode].tv - byMode[mode].sv, byMode[0].tv - byMode[0].sv) << mode;
    EXPECT_EQ(byMode[mode].tv2, byMode[mode].tv);
    EXPECT_LT(byMode[0].tv, byMode[mode].tv);
  }
}
