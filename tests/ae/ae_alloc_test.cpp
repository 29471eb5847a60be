// The per-frame AE path allocates nothing: every heap allocation of the
// process is counted while the fake host drives frames through the loaded
// rear AE library.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/alloc_counter.h"
#include "ae/ae_loop_host.h"


#define AE_FN(name) lib.Get<decltype(name)>(#name)

TEST(AeAllocations, FramesAllocateNothing) {
  aehost::Library lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  aehost::GuardedBuffer work{aehost::kWorkSize};
  ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  // The scene's buffers are allocated before counting; the loop renders into them.
  fakehost::AeScene s(fakehost::AeScene::kBacklit, 2304 + 768, 2271, aehost::kDelay);
  s.Hold(2304);
  aehost::AeLoop loop(lib);
  // Every metering mode, then a stop, a whole flash capture and the tele
  // sensor at high zoom, where the bright-object blend runs.
  for (int32_t mode = 0; mode <= 5; ++mode) {
    AE_FN(QvAE_MeteringMode_set)(mode, 0);
    allocs::Start();
    for (int f = 0; f < 10; ++f) loop.Frame(s);
    EXPECT_EQ(allocs::Stop(), 0u) << mode;
  }
  allocs::Start();
  AE_FN(QvAE_stop)();
  for (int f = 0; f < 5; ++f) loop.Frame(s);
  AE_FN(QvAE_start)();
  AE_FN(QvAeFlash_SetState)(kFlashNoFlashLatched);
  AE_FN(QvAeFlashState_Change)(kFlashSeqPreFlashStart);
  for (int f = 0; f < 5; ++f) loop.Frame(s);
  // The main-flash calls, each after a frame, until its factors are ready.
  AE_FN(QvAeFlash_SetState)(kFlashPreFlashLatched);
  for (int f = 0; f < 40 && AE_FN(QvAeFlash_GetState)() != kFlashMainReady; ++f) {
    loop.Frame(s);
    AE_FN(QvAeFlashState_Change)(kFlashSeqMainFlash);
  }
  EXPECT_EQ(AE_FN(QvAeFlash_GetState)(), kFlashMainReady);
  EXPECT_EQ(allocs::Stop(), 0u) << "stop and flash";
  AE_FN(QvAeCamera_Select)(1);
  AE_FN(QvAeResource_GetAeProperty)()->exposure.zoom = 3000;
  allocs::Start();
  for (int f = 0; f < 10; ++f) loop.Frame(s);
  EXPECT_EQ(allocs::Stop(), 0u) << "tele";
  AE_FN(QvAeResource_Destory)();
}
